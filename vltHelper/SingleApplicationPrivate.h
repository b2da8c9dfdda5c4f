#pragma once
// The single-instance machinery behind VltHelper::SingleApplication: the
// group's shared block, its local server (primary) or connection (secondary),
// and the connect message every connection to the primary starts with.
//
// The primary reads connect messages as their bytes come, never waiting for
// them, and hands what a connection brings on through the application's
// signals from the event loop, after the socket's own signal has returned:
// their receivers may run dialogs, and a connection that closes meanwhile is
// deleted later without pulling the ground from under a running signal.
// Limits against a misbehaving peer: MAX_CONNECTIONS open connections (new
// ones beyond are closed at once), CONNECT_MESSAGE_WAIT_MS for the connect
// message, MAX_MESSAGE_BYTES per connection. A server whose socket went away
// listens again while this instance is still the group's primary.
// GUI thread only.
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

class QLocalServer;
class QLocalSocket;
class QSharedMemory;

namespace VltHelper {

class SingleApplication;

// The group's shared block, guarded by the block's system-wide lock.
struct InstanceBlock
{
    quint8 primary;          // 1 while a primary instance runs
    quint8 padding[3];
    quint32 secondaryCount;  // secondary starts since the block was made or reset
};
static_assert(sizeof(InstanceBlock) == 8, "the block is shared between processes");

class SingleApplicationPrivate : public QObject
{
    Q_OBJECT
public:
    // Kinds of the connect message.
    static constexpr char KindNew = 'N';        // a start that will end
    static constexpr char KindSecondary = 'S';  // a secondary instance
    static constexpr char KindReconnect = 'R';  // a connection made for a message

    // Open connections of the primary (announced or still announcing).
    static constexpr int MAX_CONNECTIONS = 64;
    // Time from the accept to the whole connect message.
    static constexpr int CONNECT_MESSAGE_WAIT_MS = 1000;
    // Message bytes one connection may bring (a start hands over one file name).
    static constexpr qint64 MAX_MESSAGE_BYTES = 64 * 1024;
    // How often the primary looks at its socket and at announcing connections.
    static constexpr int WATCH_MS = 500;

    explicit SingleApplicationPrivate(SingleApplication *owner);
    ~SingleApplicationPrivate() override;

    // The group name: SHA-256 over "SingleApplication", the application,
    // organisation and domain names, the version unless ExcludeAppVersion, the
    // lower-cased executable path unless ExcludeAppPath and, with PerUser, the
    // user identity; Base64 with "/" written as "_".
    static QString makeGroupName(int options, const QString &appName, const QString &orgName,
                                 const QString &orgDomain, const QString &appVersion,
                                 const QString &exePath, const QString &userIdentity);
    // The same from this process's names; the user identity is the login name,
    // or the home locations joined when it is unknown.
    static QString makeGroupName(int options);

    // A checksum in base 256 without leading zero digits, most significant
    // first, each digit d as the byte d + 48 below 10, else d + 87 (mod 256).
    static QByteArray checksumText(quint16 checksum);
    // Group name (Latin-1), kind, number (4 bytes little-endian) and the
    // checksum text of the CRC-16 (ISO 3309) over those bytes.
    static QByteArray connectMessage(const QString &groupName, char kind, quint32 number);

    // Decides primary or secondary under the block's lock; false when this
    // start is not admitted (it must announce itself and end).
    bool join(bool allowSecondary, int timeoutMs);
    // Connects to the primary when not yet connected and sends the connect message.
    void connectToPrimaryInstance(int timeoutMs, char kind);

    QSharedMemory *memory = nullptr;
    SingleApplication *owner = nullptr;
    QLocalSocket *socket = nullptr;
    QLocalServer *server = nullptr;
    quint32 instanceNumber = 0;
    QString groupName;
    int options = 0;
    QMap<QLocalSocket *, quint32> connections;
    // Connections whose connect message is not complete yet: the bytes so far,
    // and since when (ms since the epoch).
    QHash<QLocalSocket *, QByteArray> announcing;
    QHash<QLocalSocket *, qint64> acceptedAt;
    // Message bytes received per announced connection.
    QHash<QLocalSocket *, qint64> received;
    // How often the primary listened again after its socket went away.
    int reopenCount = 0;

private slots:
    void slotConnectionEstablished();
    void slotDataAvailable();
    void slotClientConnectionClosed();

private:
    InstanceBlock *block() const;
    // True when the group's server accepts a connection (the block's primary lives).
    bool primaryAnswers(int timeoutMs) const;
    // Takes the primary's part; the block must be locked.
    void becomePrimary(bool reset);
    // Reads what the connect message still lacks; records the connection once
    // it is complete, drops it when it is wrong.
    void readConnectMessage(QLocalSocket *peer);
    // Hands the bytes waiting on an announced connection on, from the event loop.
    void takeMessage(QLocalSocket *peer);
    void dropConnection(QLocalSocket *peer);
    void watch();

    QTimer watchTimer;
};

} // namespace VltHelper
