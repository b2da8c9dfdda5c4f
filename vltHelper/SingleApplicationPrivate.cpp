#include "SingleApplicationPrivate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QtEndian>

#include "SingleApplication.h"
#include "platform/system/SystemUser.h"

namespace VltHelper {

namespace {

// How long the primary waits for a new connection's connect message.
constexpr int CONNECT_MESSAGE_WAIT_MS = 100;

bool isConnectKind(char kind)
{
    return kind == SingleApplicationPrivate::KindNew || kind == SingleApplicationPrivate::KindSecondary
        || kind == SingleApplicationPrivate::KindReconnect;
}

// Reads exactly n bytes, waiting for them until the deadline; nothing is sized
// by what the peer sends, only by our own group name and checksum.
bool readExactly(QLocalSocket *peer, int n, const QElapsedTimer &clock, QByteArray &out)
{
    while (peer->bytesAvailable() < n) {
        const qint64 left = CONNECT_MESSAGE_WAIT_MS - clock.elapsed();
        if (left <= 0 || !peer->waitForReadyRead(int(left)))
            return false;
    }
    out = peer->read(n);
    return out.size() == n;
}

} // namespace

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication *owner)
    : owner(owner)
{
}

SingleApplicationPrivate::~SingleApplicationPrivate()
{
    if (socket) {
        socket->close();
        delete socket;
        socket = nullptr;
    }
    // Closing the accepted connections must not call back into a half-gone object.
    for (QLocalSocket *peer : connections.keys())
        peer->disconnect(this);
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
    QLocalSocket *peer = server->nextPendingConnection();
    if (!peer)
        return;
    QElapsedTimer clock;
    clock.start();
    const QByteArray expectedName = groupName.toLatin1();
    QByteArray name, kind, number, sum;
    bool valid = readExactly(peer, expectedName.size(), clock, name) && name == expectedName
        && readExactly(peer, 1, clock, kind) && isConnectKind(kind.at(0))
        && readExactly(peer, 4, clock, number);
    if (valid) {
        const QByteArray head = name + kind + number;
        const QByteArray expectedSum = checksumText(qChecksum(head.constData(), uint(head.size())));
        valid = readExactly(peer, expectedSum.size(), clock, sum) && sum == expectedSum;
    }
    if (!valid) {
        peer->abort();
        peer->deleteLater();
        return;
    }
    const quint32 id = qFromLittleEndian<quint32>(number.constData());
    connections.insert(peer, id);
    connect(peer, &QLocalSocket::aboutToClose, this, &SingleApplicationPrivate::slotClientConnectionClosed);
    connect(peer, &QLocalSocket::disconnected, this, &SingleApplicationPrivate::slotClientConnectionClosed);
    connect(peer, &QLocalSocket::readyRead, this, &SingleApplicationPrivate::slotDataAvailable);
    const char k = kind.at(0);
    if (k == KindNew || (k == KindSecondary && (options & SingleApplication::NotifyPrimaryOfSecondary)))
        emit owner->instanceStarted();
    if (peer->bytesAvailable() > 0)
        emit owner->receivedMessage(id, peer->readAll());
}

void SingleApplicationPrivate::slotDataAvailable()
{
    auto *peer = qobject_cast<QLocalSocket *>(sender());
    if (!peer || !connections.contains(peer))
        return;
    const QByteArray bytes = peer->readAll();
    if (!bytes.isEmpty())
        emit owner->receivedMessage(connections.value(peer), bytes);
}

void SingleApplicationPrivate::slotClientConnectionClosed()
{
    auto *peer = qobject_cast<QLocalSocket *>(sender());
    if (!peer || !connections.contains(peer))
        return;
    if (peer->bytesAvailable() > 0)
        emit owner->receivedMessage(connections.value(peer), peer->readAll());
    connections.remove(peer);
    peer->disconnect(this);
    peer->deleteLater();
}

} // namespace VltHelper
