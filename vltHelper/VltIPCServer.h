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
// A request is taken out of its connection first and served after the
// socket's signal has returned, so a receiver may run a dialog or an event
// loop: no socket is ever deleted while one of its own signals runs.
// Connections end later (deleteLater), never inside their signals.
//
// Limits against a misbehaving peer: at most MAX_CONNECTIONS open connections
// (new ones beyond are closed at once), a connection that has not completed a
// frame within the idle time-out is closed (since it was accepted, or since
// the first byte of the frame in progress), and at most MAX_PENDING_REQUESTS
// requests wait per connection. A server whose socket went away (Qt's
// QLocalServer closes and removes it when accepting fails, for example when
// the process runs out of file descriptors) listens again.
//
// One name, one live server: a name that another process still serves is left
// to it (nameServedElsewhere), and only a stale socket, one that nobody
// accepts on any more, is removed before listening.
//
// GUI thread only (the thread the object lives in).
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTimer>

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
    // Open connections beyond this are closed at once.
    static constexpr int MAX_CONNECTIONS = 32;
    // Requests received while one is being served, per connection.
    static constexpr int MAX_PENDING_REQUESTS = 16;
    // Default time a connection may take to complete a frame.
    static constexpr int IDLE_TIMEOUT_MS = 10000;
    // How often the server looks at idle connections and at its socket.
    static constexpr int WATCH_MS = 500;

    void setIdleTimeoutMs(int ms) { m_idleTimeoutMs = ms; }
    // Open connections, and the bytes their unfinished frames hold.
    int connectionCount() const { return m_connections.size(); }
    qint64 bufferedBytes() const;
    // How often the server listened again after its socket went away.
    int reopenCount() const { return m_reopenCount; }

signals:
    // Once per request; connect directly: the receiver fills result and
    // results before the reply is written.
    void si_execCommand(VltHelper::VltIPCCommand &cmd);

public slots:
    void on_newConnection();
    void on_handleIncomingData();

private:
    struct Connection
    {
        VltIPCFrameReader reader;
        QQueue<VltIPCCommand> pending;
        // Since the accept or the last completed frame.
        QElapsedTimer idle;
        bool hadFrame = false;
        bool serving = false;
        // A malformed frame came: the requests before it are answered, then the connection ends.
        bool endAfterServing = false;
    };

    // True when another process accepts on the name.
    bool nameIsLive(const QString &name) const;
    void serve(QPointer<QLocalSocket> peer);
    void dropConnection(QLocalSocket *peer);
    void forgetConnection();
    void watch();

    QString m_prg;
    QString m_version;
    QLocalServer *m_server = nullptr;
    QString m_lastError;
    bool m_nameServedElsewhere = false;
    QHash<QLocalSocket *, Connection> m_connections;
    QTimer m_watch;
    int m_idleTimeoutMs = IDLE_TIMEOUT_MS;
    int m_reopenCount = 0;
};

} // namespace VltHelper
