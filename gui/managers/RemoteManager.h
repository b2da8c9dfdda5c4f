#pragma once
// Runs the program's own command server, so that other programs of the maker
// find it ("veltrano-software.Veltrano Marisco.1") and can ask it for its
// interface version and its main window. Commands answered:
//   0  result 0, one int: 3 (the interface version of this server)
//   1  result 1, nothing
//   2  result 0, one unsigned 64-bit value: the main window's effective window id
//   any other: result 1, nothing
// A start that fails shows a warning box and the program goes on without a
// server; a name that another running instance already serves is left to it
// without a box. GUI thread only.
#include <QObject>
#include <QPointer>

namespace VltHelper {
class VltIPCServer;
struct VltIPCCommand;
} // namespace VltHelper

class RemoteManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int INTERFACE_VERSION = 3;

    // Enters itself into the owner's guarded pointer, creates, registers and
    // starts the server.
    explicit RemoteManager(QPointer<RemoteManager> *guardedPtr);
    ~RemoteManager() override;

    VltHelper::VltIPCServer *server() const { return m_server; }

public slots:
    void on_execCommand(VltHelper::VltIPCCommand &cmd);

private:
    VltHelper::VltIPCServer *m_server = nullptr;
};
