/*
 * Takes in local connections, cuts their bytes into requests and answers each one in turn. Data
 * runs from on_newConnection, which makes the record of a peer, through on_handleIncomingData,
 * which queues parsed requests, to serve, which emits si_execCommand and writes the reply. They
 * share m_connections: a peer that is no longer in it is finished, so the handlers look it up
 * before they touch its record. The timer set going by a successful start drops slow connections
 * and reopens a lost socket.
 */
#include "VltIPCServer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtDebug>

#include "VltIPCRegistry.h"

namespace VltHelper {

VltIPCServer::VltIPCServer(const QString &sPrg, const QString &sVersion, QObject *parent)
    : QObject(parent), m_prg(sPrg), m_version(sVersion)
{
    // Written before any attempt to listen, so a registered version is no proof of a running
    // server.
    ipcRegisterServer(m_prg, m_version, QCoreApplication::applicationFilePath());
    connect(&m_watch, &QTimer::timeout, this, &VltIPCServer::watch);
}

VltIPCServer::~VltIPCServer()
{
    m_watch.stop();
    // The connections are children of the server; none may call back.
    for (QLocalSocket *peer : m_connections.keys())
        peer->disconnect(this);
    m_connections.clear();
    // Null when start was never called or failed, which delete accepts.
    delete m_server; // closing removes our socket
}

QString VltIPCServer::serverName() const { return ipcServerName(m_prg, m_version); }

bool VltIPCServer::isListening() const { return m_server && m_server->isListening(); }

qint64 VltIPCServer::bufferedBytes() const
{
    qint64 bytes = 0;
    for (const Connection &c : m_connections)
        bytes += c.reader.bufferedBytes();
    return bytes;
}

bool VltIPCServer::nameIsLive(const QString &name) const
{
    QLocalSocket probe;
    probe.connectToServer(name);
    // The connection may already stand when connectToServer returns, so the state is read first;
    // otherwise the thread blocks here for at most PROBE_MS.
    const bool live = probe.state() == QLocalSocket::ConnectedState || probe.waitForConnected(PROBE_MS);
    probe.abort();
    return live;
}

bool VltIPCServer::start()
{
    // Without this return a second start would probe the name, reach our own server and report the
    // name as served elsewhere.
    if (isListening())
        return true;
    m_nameServedElsewhere = false;
    const QString name = serverName();
    // With an access option, Qt's listen renames its socket over the name and
    // would silently take it from a live server: ask first whether anybody
    // accepts there, and remove the socket only when nobody does.
    if (nameIsLive(name)) {
        m_nameServedElsewhere = true;
        m_lastError = tr("Fehler beim Starten des IPC-Servers von '%1 %2': %3")
                          .arg(m_prg, m_version,
                               tr("Ein anderes laufendes Programm bedient den Namen '%1' bereits.").arg(name));
        qDebug().noquote() << "VltIPCServer::start: another process serves" << name << "- no server here";
        return false;
    }
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    // Has to precede listen, which applies the access rights while creating the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &VltIPCServer::on_newConnection);
    if (!m_server->listen(name)) {
        m_lastError = tr("Fehler beim Starten des IPC-Servers von '%1 %2': %3")
                          .arg(m_prg, m_version, m_server->errorString());
        // The error text is copied before this. With the pointer null again, isListening and watch
        // see no server.
        delete m_server;
        m_server = nullptr;
        return false;
    }
    m_watch.start(WATCH_MS);
    return true;
}

void VltIPCServer::on_newConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *peer = m_server->nextPendingConnection();
        if (!peer)
            return;
        qDebug("VltIPCServer::on_newConnection");
        // With 32 connections open, the next one is still taken from the server's queue and then
        // aborted, so it does not stay pending.
        if (m_connections.size() >= MAX_CONNECTIONS) {
            qDebug("VltIPCServer::on_newConnection: too many connections, closed");
            peer->abort();
            peer->deleteLater();
            continue;
        }
        Connection &c = m_connections[peer];
        // Started before any byte arrives, so a peer that connects and stays silent times out too.
        c.idle.start();
        connect(peer, &QLocalSocket::readyRead, this, &VltIPCServer::on_handleIncomingData);
        connect(peer, &QLocalSocket::disconnected, this, &VltIPCServer::forgetConnection);
    }
}

void VltIPCServer::on_handleIncomingData()
{
    auto *peer = qobject_cast<QLocalSocket *>(sender());
    if (!peer || !m_connections.contains(peer))
        return;
    // The reference holds because this slot returns right after dropConnection and adds nothing to
    // the hash.
    Connection &c = m_connections[peer];
    if (c.endAfterServing)
        return;
    // A frame begun after a pause has its own time from its first byte.
    if (c.hadFrame && !c.reader.inFrame())
        c.idle.start();
    // Set when this call added a request. While serve is running nothing is posted, since its loop
    // picks up new requests by itself.
    bool queued = false;
    for (;;) {
        QByteArray payload;
        // One readyRead may cover several frames or only part of one, so frames are taken until
        // the reader needs more.
        const VltIPCFrameReader::Status status = c.reader.readFrom(*peer, payload);
        if (status == VltIPCFrameReader::NeedMore)
            break;
        VltIPCCommand cmd;
        // Checked before the payload is parsed: with 16 requests waiting, a further frame ends the
        // connection and those 16 go unanswered.
        if (c.pending.size() >= MAX_PENDING_REQUESTS) {
            dropConnection(peer);
            return;
        }
        if (status == VltIPCFrameReader::Bad || !vltIPCParseRequest(payload, cmd)) {
            // The request being served has already left pending, so serving is asked as well
            // before the connection is cut without a reply.
            if (c.pending.isEmpty() && !c.serving) {
                dropConnection(peer);
                return;
            }
            c.endAfterServing = true;
            break;
        }
        c.pending.enqueue(cmd);
        c.hadFrame = true;
        c.idle.start();
        queued = true;
    }
    // Served after this signal has returned: the receiver may open a box.
    if (queued && !c.serving)
        QMetaObject::invokeMethod(this, [this, guard = QPointer<QLocalSocket>(peer)] { serve(guard); },
                                  Qt::QueuedConnection);
}

// Works until the queue is empty, including requests that arrive during the signal. If two calls
// were posted before the first ran, the serving flag or the empty queue ends the second.
void VltIPCServer::serve(QPointer<QLocalSocket> peer)
{
    if (!peer || !m_connections.contains(peer) || m_connections[peer].serving)
        return;
    m_connections[peer].serving = true;
    while (peer && m_connections.contains(peer) && !m_connections[peer].pending.isEmpty()) {
        // Copied out, and the peer looked up anew each time: connections accepted during the
        // receiver's event loop can rehash m_connections and invalidate references into it.
        VltIPCCommand cmd = m_connections[peer].pending.dequeue();
        emit si_execCommand(cmd);
        // The receiver may have run an event loop in which the peer went.
        if (!peer || !m_connections.contains(peer))
            return;
        if (peer->state() != QLocalSocket::ConnectedState) {
            dropConnection(peer);
            return;
        }
        peer->write(vltIPCFrame(vltIPCReplyPayload(cmd)));
        // Flushed before the check, so only bytes the socket did not accept count against the
        // limit.
        peer->flush();
        if (peer->bytesToWrite() > MAX_UNREAD_REPLY_BYTES) {
            dropConnection(peer);
            return;
        }
    }
    if (!peer || !m_connections.contains(peer))
        return;
    m_connections[peer].serving = false;
    if (m_connections[peer].endAfterServing)
        dropConnection(peer);
}

void VltIPCServer::dropConnection(QLocalSocket *peer)
{
    m_connections.remove(peer);
    // Disconnected before abort, whose disconnected signal would otherwise call forgetConnection.
    peer->disconnect(this);
    peer->abort();
    peer->deleteLater();
}

// The peer went by itself: its waiting requests vanish with the record, and a serve still on the
// stack finds it missing and returns.
void VltIPCServer::forgetConnection()
{
    auto *peer = qobject_cast<QLocalSocket *>(sender());
    if (!peer || !m_connections.contains(peer))
        return;
    m_connections.remove(peer);
    peer->disconnect(this);
    peer->deleteLater();
}

void VltIPCServer::watch()
{
    // Collected first, because dropConnection removes from the hash being iterated.
    QList<QLocalSocket *> expired;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        const Connection &c = it.value();
        // A connection resting between whole frames never expires. A silent new one goes at the
        // first look after 10000 ms by default, so up to about WATCH_MS late.
        if ((!c.hadFrame || c.reader.inFrame()) && c.pending.isEmpty() && !c.serving
            && c.idle.hasExpired(m_idleTimeoutMs))
            expired << it.key();
    }
    for (QLocalSocket *peer : expired) {
        qDebug("VltIPCServer: a connection without a whole frame timed out");
        dropConnection(peer);
    }

    // Qt closes the server and removes its socket when accepting fails (no
    // file descriptors left, say) without telling anybody; a socket removed
    // by someone else leaves the server deaf as well.
    if (!m_server || m_nameServedElsewhere
        || (m_server->isListening() && QFileInfo::exists(m_server->fullServerName())))
        return;
    const QString name = serverName();
    if (m_server->isListening()) {
        qWarning().noquote() << "VltIPCServer: the socket of" << name << "went away (" << m_server->errorString()
                             << ") - listening again";
        // listen refuses a server that is still listening. Peers in m_connections stay connected.
        m_server->close();
    }
    // Tried again at the next look while listening fails.
    if (nameIsLive(name)) {
        // From now on watch only looks after the existing connections, until start is called
        // again.
        m_nameServedElsewhere = true;
        return;
    }
    QLocalServer::removeServer(name);
    if (m_server->listen(name))
        ++m_reopenCount;
}

} // namespace VltHelper
