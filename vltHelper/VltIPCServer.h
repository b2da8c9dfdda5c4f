#pragma once
// The server side of the command channel: a program that offers commands
// registers itself (VltIPCRegistry.h) and listens under its server name for
// the user only. Every request that arrives is handed to si_execCommand, whose
// receiver fills the reply; one reply per request, in order.
//
// Frames are gathered from readyRead in a buffer per connection: the GUI
// thread never waits for the rest of one. A connection that sends a length
// outside the cap or a malformed payload is closed without a reply.
//
// One name, one live server: a name that another process still serves is left
// to it (nameServedElsewhere), and only a stale socket, one that nobody
// accepts on any more, is removed before listening.
//
// GUI thread only (the thread the object lives in).
#include <QHash>
#include <QObject>
#include <QString>

#include "VltIPCCommand.h"
#include "VltIPCFrame.h"

class QLocalServer;
class QLocalSocket;

namespace VltHelper {

class VltIPCServer : public QObject
{
    Q_OBJECT
public:
    // Registers the server of program and version with the running executable;
    // it does not listen yet.
    VltIPCServer(const QString &sPrg, const QString &sVersion, QObject *parent = nullptr);
    ~VltIPCServer() override;

    // True when listening (at once when it already was). False with lastError
    // when the name is served by another live process or listening failed.
    bool start();
    bool isListening() const;
    QString lastError() const { return m_lastError; }
    // True when the last start found the name served by another live process.
    bool nameServedElsewhere() const { return m_nameServedElsewhere; }
    QString serverName() const;

    // Replies that a peer does not read pile up in its connection; beyond this
    // the connection is closed.
    static constexpr qint64 MAX_UNREAD_REPLY_BYTES = 4 * (qint64(VLT_IPC_MAX_PAYLOAD) + 4);
    // How long start waits for a live server of the name to accept.
    static constexpr int PROBE_MS = 200;

signals:
    // Once per request; connect directly: the receiver fills result and
    // results before the reply is written.
    void si_execCommand(VltHelper::VltIPCCommand &cmd);

public slots:
    void on_newConnection();
    void on_handleIncomingData();

private:
    void dropConnection(QLocalSocket *peer);
    void forgetConnection();

    QString m_prg;
    QString m_version;
    QLocalServer *m_server = nullptr;
    QString m_lastError;
    bool m_nameServedElsewhere = false;
    QHash<QLocalSocket *, VltIPCFrameReader> m_readers;
};

} // namespace VltHelper
