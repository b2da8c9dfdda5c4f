#pragma once
// The client of the maker's notation program ("veltrano"): asks its command
// version, hands it a score file to open, and asks it to come to the front.
// Where the notation program answers the last request with a window handle,
// that handle is of no use on Linux: the peer raises its own window.
//
// GUI thread only (see VltIPCClient).
#include "VltIPCClient.h"

namespace VltHelper {

class VltIPCVeltranoClient : public VltIPCClient
{
    Q_OBJECT
public:
    // The notation program's program name in the registry and server name.
    static const QString PROGRAM;
    // Commands of the notation program.
    enum Command
    {
        CMD_VERSION = 0,
        CMD_ACTIVATE = 14,
        CMD_OPEN_FILE_OLD = 16,
        CMD_OPEN_FILE = 17,
    };
    // From this command version on, files are opened with CMD_OPEN_FILE.
    static constexpr int OPEN_FILE_VERSION = 18;

    explicit VltIPCVeltranoClient(const QString &sServerVersion, QObject *parent = nullptr);

    // The peer's command version; -1 when the command was not sent or no
    // value came back.
    int serverVersion();
    // Result code of command 14; -1 when not sent.
    int activateMainWindow();
    // Command 16 [file, title]; the result code, -1 when not sent.
    int openFileOld(const QString &file, const QString &title);
    // By the peer's version: below 18 command 16 (the out text becomes the
    // title), else command 17 [file, title, flag1, flag2] (on result 0 the out
    // text becomes the first value). -1 when a command was not sent.
    int openFile(const QString &file, bool flag1, bool flag2, const QString &title, QString *outText = nullptr);
};

} // namespace VltHelper
