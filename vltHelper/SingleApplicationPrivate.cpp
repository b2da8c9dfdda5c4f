#include "SingleApplicationPrivate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QtEndian>

#include "SingleApplication.h"
#include "platform/system/SystemUser.h"

namespace VltHelper {

namespace {

bool isConnectKind(char kind)
{
    return kind == SingleApplicationPrivate::KindNew || kind == SingleApplicationPrivate::KindSecondary
        || kind == SingleApplicationPrivate::KindReconnect;
}

} // namespace

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication *owner)
    : owner(owner)
{
    connect(&watchTimer, &QTimer::timeout, this, &SingleApplicationPrivate::watch);
}

SingleApplicationPrivate::~SingleApplicationPrivate()
{
    if (socket) {
        socket->close();
        delete socket;
        socket = nullptr;
    }
    watchTimer.stop();
    // Closing the accepted connections must not call back into a half-gone object.
    for (QLocalSocket *peer : connections.keys())
        peer->disconnect(this);
    for (QLocalSocket *peer : announcing.keys())
        peer->disconnect(this);
    connections.clear();
    announcing.clear();
    acceptedAt.clear();
    received.clear();
    if (memory) {
        const bool locked = memory->lock();
        if (server) {
            server->close();
            delete server;
            server = nullptr;
            if (InstanceBlock *b = block())
                b->primary = 0;
        }
        if (locked)
            memory->unlock();
        delete memory;
        memory = nullptr;
    }
}

QString SingleApplicationPrivate::makeGroupName(int options, const QString &appName, const QString &orgName,
                                                const QString &orgDomain, const QString &appVersion,
                                                const QString &exePath, const QString &userIdentity)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("SingleApplication", 17);
    hash.addData(appName.toUtf8());
    hash.addData(orgName.toUtf8());
    hash.addData(orgDomain.toUtf8());
    if (!(options & SingleApplication::ExcludeAppVersion))
        hash.addData(appVersion.toUtf8());
    if (!(options & SingleApplication::ExcludeAppPath))
        hash.addData(exePath.toLower().toUtf8());
    if (options & SingleApplication::PerUser)
        hash.addData(userIdentity.toUtf8());
    QString name = QString::fromLatin1(hash.result().toBase64());
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}

QString SingleApplicationPrivate::makeGroupName(int options)
{
    QString user;
    if (options & SingleApplication::PerUser) {
        user = systemUserName();
        if (user.isEmpty())
            user = QStandardPaths::standardLocations(QStandardPaths::HomeLocation).join(QString());
    }
    return makeGroupName(options, QCoreApplication::applicationName(), QCoreApplication::organizationName(),
                         QCoreApplication::organizationDomain(), QCoreApplication::applicationVersion(),
                         QCoreApplication::applicationFilePath(), user);
}

QByteArray SingleApplicationPrivate::checksumText(quint16 checksum)
{
    const auto digit = [](int d) { return char(quint8(d < 10 ? d + 48 : d + 87)); };
    if (checksum < 256)
        return QByteArray(1, digit(checksum));
    QByteArray text;
    text.append(digit(checksum >> 8));
    text.append(digit(checksum & 0xff));
    return text;
}

QByteArray SingleApplicationPrivate::connectMessage(const QString &groupName, char kind, quint32 number)
{
    QByteArray message = groupName.toLatin1();
    message.append(kind);
    char numberBytes[4];
    qToLittleEndian<quint32>(number, numberBytes);
    message.append(numberBytes, 4);
    message.append(checksumText(qChecksum(message.constData(), uint(message.size()))));
    return message;
}

InstanceBlock *SingleApplicationPrivate::block() const
{
    return memory ? static_cast<InstanceBlock *>(memory->data()) : nullptr;
}

bool SingleApplicationPrivate::join(bool allowSecondary, int timeoutMs)
{
    memory = new QSharedMemory(groupName);
    const bool created = memory->create(int(sizeof(InstanceBlock)));
    if (!created && !memory->attach())
        return false;
    if (!memory->lock())
        return false;
    InstanceBlock *b = block();
    // The block survives a crashed primary (and one ended by the fatal error
    // report, which runs no destructors): a primary byte is believed only when
    // the primary's server still accepts. The decision is made under the lock,
    // so two starts never both take over, and a primary shutting down clears
    // the byte under the same lock after closing its server.
    if (b->primary == 0 || !primaryAnswers(timeoutMs)) {
        becomePrimary(created);
        memory->unlock();
        return true;
    }
    if (allowSecondary) {
        b->secondaryCount += 1;
        instanceNumber = b->secondaryCount;
        if (options & SingleApplication::NotifyPrimaryOfSecondary)
            connectToPrimaryInstance(timeoutMs, KindSecondary);
        memory->unlock();
        return true;
    }
    memory->unlock();
    return false;
}

bool SingleApplicationPrivate::primaryAnswers(int timeoutMs) const
{
    // A live primary's server accepts at once, even while its event loop is busy:
    // the connection waits in the listen queue. No socket or a refusal means
    // nobody is there.
    QLocalSocket probe;
    probe.connectToServer(groupName);
    const bool answers = probe.state() == QLocalSocket::ConnectedState || probe.waitForConnected(timeoutMs);
    probe.abort();
    return answers;
}

void SingleApplicationPrivate::becomePrimary(bool reset)
{
    QLocalServer::removeServer(groupName);
    server = new QLocalServer(this);
    server->setSocketOptions((options & SingleApplication::PerUser) ? QLocalServer::UserAccessOption
                                                                     : QLocalServer::WorldAccessOption);
    server->listen(groupName);
    connect(server, &QLocalServer::newConnection, this, &SingleApplicationPrivate::slotConnectionEstablished);
    InstanceBlock *b = block();
    b->primary = 1;
    if (reset)
        b->secondaryCount = 0;
    instanceNumber = 0;
    watchTimer.start(WATCH_MS);
}

void SingleApplicationPrivate::connectToPrimaryInstance(int timeoutMs, char kind)
{
    if (!socket)
        socket = new QLocalSocket(this);
    if (socket->state() == QLocalSocket::ConnectedState)
        return;
    if (socket->state() == QLocalSocket::ClosingState)
        socket->abort();
    if (socket->state() == QLocalSocket::UnconnectedState)
        socket->connectToServer(groupName, QIODevice::ReadWrite);
    if (socket->state() == QLocalSocket::ConnectingState)
        socket->waitForConnected(timeoutMs);
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->write(connectMessage(groupName, kind, instanceNumber));
        socket->flush();
        socket->waitForBytesWritten(timeoutMs);
    }
}

void SingleApplicationPrivate::slotConnectionEstablished()
{
    while (server && server->hasPendingConnections()) {
        QLocalSocket *peer = server->nextPendingConnection();
        if (!peer)
            return;
        if (connections.size() + announcing.size() >= MAX_CONNECTIONS) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        announcing.insert(peer, QByteArray());
        connect(peer, &QLocalSocket::aboutToClose, this, &SingleApplicationPrivate::slotClientConnectionClosed);
        connect(peer, &QLocalSocket::disconnected, this, &SingleApplicationPrivate::slotClientConnectionClosed);
        connect(peer, &QLocalSocket::readyRead, this, &SingleApplicationPrivate::slotDataAvailable);
        // The connect message has its time from now; the watch ends a connection that overstays it.
        acceptedAt.insert(peer, QDateTime::currentMSecsSinceEpoch());
        if (peer->bytesAvailable() > 0)
            readConnectMessage(peer);
    }
}

void SingleApplicationPrivate::readConnectMessage(QLocalSocket *peer)
{
    QByteArray &head = announcing[peer];
    const QByteArray expectedName = groupName.toLatin1();
    const int fixed = expectedName.size() + 1 + 4;
    // Only as many bytes as the connect message still lacks; the checksum's
    // length follows from the bytes before it. Nothing here is sized by the peer.
    while (peer->bytesAvailable() > 0) {
        int want = fixed - head.size();
        if (want <= 0)
            want = fixed + checksumText(qChecksum(head.constData(), uint(fixed))).size() - head.size();
        if (want <= 0)
            break;
        head += peer->read(qMin<qint64>(want, peer->bytesAvailable()));
        const bool nameWrong = !expectedName.startsWith(head.left(expectedName.size()));
        const bool kindWrong = head.size() > expectedName.size() && !isConnectKind(head.at(expectedName.size()));
        if (nameWrong || kindWrong) {
            dropConnection(peer);
            return;
        }
    }
    if (head.size() < fixed)
        return;
    const QByteArray sum = checksumText(qChecksum(head.constData(), uint(fixed)));
    if (head.size() < fixed + sum.size())
        return;
    if (head.mid(fixed) != sum) {
        dropConnection(peer);
        return;
    }
    const char kind = head.at(expectedName.size());
    const quint32 id = qFromLittleEndian<quint32>(head.constData() + expectedName.size() + 1);
    announcing.remove(peer);
    acceptedAt.remove(peer);
    connections.insert(peer, id);
    received.insert(peer, 0);
    if (kind == KindNew || (kind == KindSecondary && (options & SingleApplication::NotifyPrimaryOfSecondary))) {
        SingleApplication *app = owner;
        QMetaObject::invokeMethod(this, [app] { emit app->instanceStarted(); }, Qt::QueuedConnection);
    }
    takeMessage(peer);
}

void SingleApplicationPrivate::takeMessage(QLocalSocket *peer)
{
    if (peer->bytesAvailable() <= 0)
        return;
    qint64 &count = received[peer];
    if (count + peer->bytesAvailable() > MAX_MESSAGE_BYTES) {
        dropConnection(peer);
        return;
    }
    const QByteArray bytes = peer->readAll();
    count += bytes.size();
    // Out of the socket's signal: the receiver may open a box or a dialog.
    SingleApplication *app = owner;
    const quint32 id = connections.value(peer);
    QMetaObject::invokeMethod(this, [app, id, bytes] { emit app->receivedMessage(id, bytes); },
                              Qt::QueuedConnection);
}

void SingleApplicationPrivate::slotDataAvailable()
{
    auto *peer = qobject_cast<QLocalSocket *>(sender());
    if (!peer)
        return;
    if (announcing.contains(peer))
        readConnectMessage(peer);
    else if (connections.contains(peer))
        takeMessage(peer);
}

void SingleApplicationPrivate::slotClientConnectionClosed()
{
    auto *peer = qobject_cast<QLocalSocket *>(sender());
    if (!peer || (!connections.contains(peer) && !announcing.contains(peer)))
        return;
    if (announcing.contains(peer))
        readConnectMessage(peer);
    if (connections.contains(peer))
        takeMessage(peer);
    // Whatever the above did, the connection goes now; deleted from the event loop.
    if (connections.contains(peer) || announcing.contains(peer)) {
        connections.remove(peer);
        announcing.remove(peer);
        acceptedAt.remove(peer);
        received.remove(peer);
        peer->disconnect(this);
        peer->deleteLater();
    }
}

void SingleApplicationPrivate::dropConnection(QLocalSocket *peer)
{
    connections.remove(peer);
    announcing.remove(peer);
    acceptedAt.remove(peer);
    received.remove(peer);
    peer->disconnect(this);
    peer->abort();
    peer->deleteLater();
}

void SingleApplicationPrivate::watch()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (QLocalSocket *peer : announcing.keys()) {
        if (now - acceptedAt.value(peer) < CONNECT_MESSAGE_WAIT_MS)
            continue;
        // Bytes that came while the program was busy count.
        readConnectMessage(peer);
        if (announcing.contains(peer))
            dropConnection(peer);
    }

    // Qt closes the server and removes its socket when accepting fails (no file
    // descriptors left, say) and tells nobody; later starts would then take the
    // primary's part beside this one.
    if (!server || (server->isListening() && QFileInfo::exists(server->fullServerName())))
        return;
    if (!memory || !memory->lock())
        return;
    InstanceBlock *b = block();
    if (!primaryAnswers(CONNECT_MESSAGE_WAIT_MS / 10)) {
        server->close();
        QLocalServer::removeServer(groupName);
        // Tried again at the next look while listening fails.
        if (server->listen(groupName)) {
            ++reopenCount;
            b->primary = 1;
        }
    } else {
        // Another start took the primary's part meanwhile: this one keeps running as a
        // secondary and leaves the block to it.
        qWarning("SingleApplication: another instance became the primary");
        for (QLocalSocket *peer : connections.keys() + announcing.keys())
            dropConnection(peer);
        watchTimer.stop();
        server->deleteLater();
        server = nullptr;
    }
    memory->unlock();
}

} // namespace VltHelper
