/*
 * Carries out blocking request and reply exchanges over one local socket, and can start the server
 * program when nobody answers. ensureConnected first tries to connect, then launches the
 * executable registered for the wanted version, then polls until the server accepts. These calls
 * do not set m_connected themselves: it follows the socket's state signal, and execCommand checks
 * it before sending. A failed exchange aborts the socket, so the caller has to connect again
 * before the next command.
 */
#include "VltIPCClient.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include "VltIPCFrame.h"

namespace VltHelper {

VltIPCClient::VltIPCClient(const QString &sServerPrg, const QString &sServerVersion, QObject *parent)
    : QObject(parent), m_serverPrg(sServerPrg), m_serverVersion(sServerVersion), m_socket(new QLocalSocket(this))
{
    connect(m_socket, &QLocalSocket::stateChanged, this, &VltIPCClient::on_socketStateChanged);
}

VltIPCClient::~VltIPCClient()
{
    // Detached first, so that the abort below cannot call the slot and emit si_connectedChanged
    // from an object being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
    delete m_socket;
}

QString VltIPCClient::readCurrentVersion(const QString &sServerPrg)
{
    return ipcSettings(sServerPrg)->value(QStringLiteral("CurrentVersion")).toString();
}

QList<VltIPCServerEntry> VltIPCClient::installedServers(const QString &sServerPrg, bool includeCurrent)
{
    QStringList versions = ipcRegisteredVersions(*ipcSettings(sServerPrg));
    if (includeCurrent) {
        const QString current = readCurrentVersion(sServerPrg);
        // With "1.0" and "1.1" registered and "1.2" current, the list becomes 1.0, 1.1, 1.2; a
        // current version already listed is not repeated.
        if (!current.isEmpty() && !versions.contains(current))
            versions.append(current);
    }
    QList<VltIPCServerEntry> entries;
    for (const QString &version : versions) {
        QString exe = ipcSettings(sServerPrg, version)->value(QStringLiteral("ExePath")).toString();
        exe.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (exe.isEmpty() || !QFileInfo::exists(exe))
            continue;
        entries.append({version, exe});
    }
    return entries;
}

// If the current version's executable is gone but 1.0 and 1.1 are still there, the entry becomes
// 1.0. On false, entry keeps its old content.
bool VltIPCClient::findInstalledServer(const QString &sServerPrg, VltIPCServerEntry &entry, bool includeCurrent)
{
    const QString current = readCurrentVersion(sServerPrg);
    if (current.isEmpty())
        return false;
    const QList<VltIPCServerEntry> entries = installedServers(sServerPrg, includeCurrent);
    if (entries.isEmpty())
        return false;
    for (const VltIPCServerEntry &e : entries) {
        if (e.version == current) {
            entry = e;
            return true;
        }
    }
    entry = entries.first();
    return true;
}

// The seconds limit only the polling after the start; the first connection attempt comes on top of
// it.
bool VltIPCClient::ensureConnected(double seconds)
{
    if (m_connected || tryConnect())
        return true;
    return startServerProgram() && waitForServer(seconds);
}

bool VltIPCClient::tryConnect()
{
    if (m_connected)
        return true;
    // A connection the server has just closed may still be winding down.
    if (m_socket->state() != QLocalSocket::UnconnectedState)
        m_socket->abort();
    m_socket->connectToServer(ipcServerName(m_serverPrg, m_serverVersion), QIODevice::ReadWrite);
    // A local connection can already stand when connectToServer returns; otherwise this waits up
    // to CONNECT_MS.
    if (m_socket->state() == QLocalSocket::ConnectedState || m_socket->waitForConnected(CONNECT_MS))
        return true;
    // Fetched before abort, so that the text describes the failed connection attempt.
    const QString reason = m_socket->errorString();
    m_socket->abort();
    m_lastError = tr("Fehler beim Verbinden mit IPC-Server '%1 %2': %3").arg(m_serverPrg, m_serverVersion, reason);
    return false;
}

bool VltIPCClient::startServerProgram()
{
    // Takes the exact version only, without the fallback of findInstalledServer: the version is
    // part of the server name, so another version would not be found under the name this client
    // connects to.
    for (const VltIPCServerEntry &e : installedServers(m_serverPrg, true)) {
        if (e.version != m_serverVersion)
            continue;
        // Success means only that the process was launched; whether its server listens is found
        // out by waitForServer.
        if (!QProcess::startDetached(e.exePath, QStringList())) {
            m_lastError = tr("Fehler beim Starten von '%1 %2'.").arg(m_serverPrg, m_serverVersion);
            return false;
        }
        return true;
    }
    m_lastError =
        tr("Fehler beim Starten des IPC-Servers '%1 %2: Kann exe-Pfad nicht ermitteln.").arg(m_serverPrg, m_serverVersion);
    return false;
}

bool VltIPCClient::waitForServer(double seconds)
{
    QElapsedTimer clock;
    clock.start();
    const double limitMs = seconds * 1000.0;
    // The limit is checked after each try and pause, so there is at least one try even for 0
    // seconds. If tries fail at once, a limit of 0.25 s gives three, at about 0, 100 and 200 ms,
    // and the check at about 300 ms ends the loop.
    do {
        if (tryConnect())
            return true;
        QThread::msleep(SERVER_POLL_MS);
    } while (double(clock.elapsed()) < limitMs);
    m_lastError = tr("Fehler beim Warten auf IPC-Server '%1 %2': Time-Out.").arg(m_serverPrg, m_serverVersion);
    return false;
}

// On failure cmd keeps its earlier result and results, because vltIPCParseReply writes them only
// after the whole payload has been parsed.
bool VltIPCClient::execCommand(VltIPCCommand &cmd)
{
    if (!m_connected) {
        m_lastError = tr("Fehler beim Senden eines Kommandos an IPC-Server '%1 %2': Keine Verbindung.")
                          .arg(m_serverPrg, m_serverVersion);
        return false;
    }
    if (m_socket->write(vltIPCFrame(vltIPCRequestPayload(cmd))) < 0) {
        failExchange(tr("Die Verbindung wurde getrennt."));
        return false;
    }
    m_socket->flush();

    // A new reader for each command, so no part of an earlier reply can mix with this one.
    VltIPCFrameReader reader;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QByteArray payload;
        const VltIPCFrameReader::Status status = reader.readFrom(*m_socket, payload);
        if (status == VltIPCFrameReader::Frame) {
            if (!vltIPCParseReply(payload, cmd)) {
                failExchange(tr("Die Antwort ist fehlerhaft."));
                return false;
            }
            return true;
        }
        if (status == VltIPCFrameReader::Bad) {
            failExchange(tr("Die Antwort ist fehlerhaft."));
            return false;
        }
        // A server may answer and close at once; bytes that already arrived are still read before
        // the lost connection counts as a failure.
        if (m_socket->state() != QLocalSocket::ConnectedState && m_socket->bytesAvailable() == 0) {
            failExchange(tr("Die Verbindung wurde getrennt."));
            return false;
        }
        // The clock runs over the whole reply and does not restart when some bytes arrive. With
        // the default limit, after 45 s there are 15000 ms left, and the next wait is min(15000,
        // 30000) = 15000 ms.
        const qint64 left = m_replyLimitMs - clock.elapsed();
        if (left <= 0) {
            failExchange(tr("Time-Out."));
            return false;
        }
        // The return value is not needed: the next pass looks at the bytes, the socket state and
        // the clock anyway.
        m_socket->waitForReadyRead(int(qMin<qint64>(left, REPLY_STEP_MS)));
    }
}

void VltIPCClient::failExchange(const QString &reason)
{
    m_socket->abort();
    m_lastError = tr("Fehler beim Empfangen der Antwort von IPC-Server '%1 %2': %3")
                      .arg(m_serverPrg, m_serverVersion, reason);
}

void VltIPCClient::on_socketStateChanged(QLocalSocket::LocalSocketState newState)
{
    // The connecting and closing states leave the flag as it is, so the signal is emitted only
    // when the flag really changes.
    bool connected = m_connected;
    if (newState == QLocalSocket::ConnectedState)
        connected = true;
    else if (newState == QLocalSocket::UnconnectedState)
        connected = false;
    if (connected == m_connected)
        return;
    // Stored before the signal, so that a slot asking isConnected() gets the new value.
    m_connected = connected;
    emit si_connectedChanged(m_connected);
}

} // namespace VltHelper
