/*
 * Turns each call into one VltIPCCommand, sends it with the inherited execCommand and reduces the
 * reply to an int. openFile sends two: it asks serverVersion first and picks the command by the
 * answer.
 */
#include "VltIPCVeltranoClient.h"

namespace VltHelper {

const QString VltIPCVeltranoClient::PROGRAM = QStringLiteral("veltrano");

VltIPCVeltranoClient::VltIPCVeltranoClient(const QString &sServerVersion, QObject *parent)
    : VltIPCClient(PROGRAM, sServerVersion, parent)
{
}

int VltIPCVeltranoClient::serverVersion()
{
    VltIPCCommand cmd;
    cmd.command = CMD_VERSION;
    if (!execCommand(cmd) || cmd.results.isEmpty())
        return -1;
    // A value that is no number converts to 0, which openFile then treats as an old peer.
    return cmd.results.first().toInt();
}

int VltIPCVeltranoClient::activateMainWindow()
{
    VltIPCCommand cmd;
    cmd.command = CMD_ACTIVATE;
    if (!execCommand(cmd))
        return -1;
    // On result 0 the first value is the peer's window handle; a window of
    // another process is not ours to raise here, the peer raises itself.
    return cmd.result;
}

int VltIPCVeltranoClient::openFileOld(const QString &file, const QString &title)
{
    VltIPCCommand cmd;
    cmd.command = CMD_OPEN_FILE_OLD;
    cmd.args = {file, title};
    if (!execCommand(cmd))
        return -1;
    return cmd.result;
}

int VltIPCVeltranoClient::openFile(const QString &file, bool flag1, bool flag2, const QString &title,
                                   QString *outText)
{
    const int version = serverVersion();
    if (version < 0)
        return -1;
    if (version < OPEN_FILE_VERSION) {
        // Set before sending, so the caller has the title even if the command fails. The old
        // command carries no flags, so flag1 and flag2 are dropped.
        if (outText)
            *outText = title;
        return openFileOld(file, title);
    }
    VltIPCCommand cmd;
    cmd.command = CMD_OPEN_FILE;
    cmd.args = {file, title, flag1, flag2};
    if (!execCommand(cmd))
        return -1;
    // With any other result outText keeps what it held.
    if (cmd.result == 0 && outText)
        *outText = cmd.results.isEmpty() ? QString() : cmd.results.first().toString();
    return cmd.result;
}

} // namespace VltHelper
