#pragma once
// The client side of the command channel: finds a program in the registry
// (VltIPCRegistry.h), connects to its server, starts the program when it does
// not answer and waits for its server, and exchanges commands: one request
// frame, one reply frame.
//
// Every failing operation stores a translated text as lastError and returns
// false; nothing is thrown and no dialog is opened. A reply is read frame by
// frame as the server's requests are (VltIPCFrame.h); the wait for it ends
// when the server closes the connection, when the reply is malformed, or at an
// overall limit, so a hanging server cannot freeze the caller for good.
//
// GUI thread only; the waits block that thread (a connect up to 200 ms per
// try, a started server in 100 ms steps up to the caller's limit, a reply up
// to replyLimitMs).
#include <QList>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include "VltIPCCommand.h"
#include "VltIPCRegistry.h"

namespace VltHelper {

class VltIPCClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int CONNECT_MS = 200;
    static constexpr int SERVER_POLL_MS = 100;
    // One wait for reply bytes, and the limit of the whole wait for a reply.
    static constexpr int REPLY_STEP_MS = 30000;
    static constexpr int REPLY_LIMIT_MS = 60000;

    VltIPCClient(const QString &sServerPrg, const QString &sServerVersion, QObject *parent = nullptr);
    ~VltIPCClient() override;

    // "CurrentVersion" of the program; empty when it never registered.
    static QString readCurrentVersion(const QString &sServerPrg);
    // The registered versions (with includeCurrent, the current one added at
    // the end when not listed), each with its "ExePath" (backslashes as "/");
    // versions whose executable is not there are left out.
    static QList<VltIPCServerEntry> installedServers(const QString &sServerPrg, bool includeCurrent);
    // The entry of the current version, else the first entry; false when the
    // program has no current version or no entry.
    static bool findInstalledServer(const QString &sServerPrg, VltIPCServerEntry &entry, bool includeCurrent);

    bool ensureConnected(double seconds);
    bool tryConnect();
    bool startServerProgram();
    bool waitForServer(double seconds);
    // Sends the request and reads the reply into result and results.
    bool execCommand(VltIPCCommand &cmd);

    QString lastError() const { return m_lastError; }
    bool isConnected() const { return m_connected; }
    QString serverPrg() const { return m_serverPrg; }
    QString serverVersion() const { return m_serverVersion; }

    // The overall limit of a reply wait (REPLY_LIMIT_MS unless set).
    void setReplyLimitMs(int ms) { m_replyLimitMs = ms; }

signals:
    void si_connectedChanged(bool bConnected);

public slots:
    void on_socketStateChanged(QLocalSocket::LocalSocketState newState);

private:
    // Ends the connection after a failed exchange: a late reply must not be
    // taken for the answer to the next request.
    void failExchange(const QString &reason);

    QString m_serverPrg;
    QString m_serverVersion;
    QLocalSocket *m_socket = nullptr;
    bool m_connected = false;
    QString m_lastError;
    int m_replyLimitMs = REPLY_LIMIT_MS;
};

} // namespace VltHelper
