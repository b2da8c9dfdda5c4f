#include "VltIPCServer.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtDebug>

#include "VltIPCRegistry.h"

namespace VltHelper {

VltIPCServer::VltIPCServer(const QString &sPrg, const QString &sVersion, QObject *parent)
    : QObject(parent), m_prg(sPrg), m_version(sVersion)
{
    ipcRegisterServer(m_prg, m_version, QCoreApplication::applicationFilePath());
}

VltIPCServer::~VltIPCServer()
{
    // The connections are children of the server; none may call back.
    for (QLocalSocket *peer : m_readers.keys())
        peer->disconnect(this);
    m_readers.clear();
    delete m_server; // closing removes our socket
}

QString VltIPCServer::serverName() const { return ipcServerName(m_prg, m_version); }

bool VltIPCServer::isListening() const { return m_server && m_server->isListening(); }

bool VltIPCServer::start()
{
    if (isListening())
        return true;
    m_nameServedElsewhere = false;
    const QString name = serverName();
    // With an access option, Qt's listen renames its socket over the name and
    // would silently take it from a live server: ask first whether anybody
    // accepts there, and remove the socket only when nobody does.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        const bool live = probe.state() == QLocalSocket::ConnectedState || probe.waitForConnected(PROBE_MS);
        probe.abort();
        if (live) {
            m_nameServedElsewhere = true;
            m_lastError = tr("Fehler beim Starten des IPC-Servers von '%1 %2': %3")
                              .arg(m_prg, m_version,
                                   tr("Ein anderes laufendes Programm bedient den Namen '%1' bereits.").arg(name));
            qDebug().noquote() << "VltIPCServer::start: another process serves" << name << "- no server here";
            return false;
        }
    }
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &VltIPCServer::on_newConnection);
    if (!m_server->listen(name)) {
        m_lastError = tr("Fehler beim Starten des IPC-Servers von '%1 %2': %3")
                          .arg(m_prg, m_version, m_server->errorString());
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

void VltIPCServer::on_newConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *peer = m_server->nextPendingConnection();
        if (!peer)
            return;
        qDebug("VltIPCServer::on_newConnection");
        m_readers.insert(peer, VltIPCFrameReader());
        connect(peer, &QLocalSocket::readyRead, this, &VltIPCServer::on_handleIncomingData);
        connect(peer, &QLocalSocket::disconnected, this, &VltIPCServer::forgetConnection);
    }
}

void VltIPCServer::on_handleIncomingData()
{
    auto *peer = qobject_cast<QLocalSocket *>(sender());
    if (!peer || !m_readers.contains(peer))
        return;
    QPointer<QLocalSocket> guard(peer);
    for (;;) {
        QByteArray payload;
        const VltIPCFrameReader::Status status = m_readers[peer].readFrom(*peer, payload);
        if (status == VltIPCFrameReader::NeedMore)
            return;
        VltIPCCommand cmd;
        if (status == VltIPCFrameReader::Bad || !vltIPCParseRequest(payload, cmd)) {
            dropConnection(peer);
            return;
        }
        emit si_execCommand(cmd);
        // The receiver may have run an event loop in which the peer went.
        if (!guard || !m_readers.contains(peer) || peer->state() != QLocalSocket::ConnectedState)
            return;
        peer->write(vltIPCFrame(vltIPCReplyPayload(cmd)));
        peer->flush();
        if (peer->bytesToWrite() > MAX_UNREAD_REPLY_BYTES) {
            dropConnection(peer);
            return;
        }
    }
}

void VltIPCServer::dropConnection(QLocalSocket *peer)
{
    m_readers.remove(peer);
    peer->disconnect(this);
    peer->abort();
    peer->deleteLater();
}

void VltIPCServer::forgetConnection()
{
    auto *peer = qobject_cast<QLocalSocket *>(sender());
    if (!peer || !m_readers.contains(peer))
        return;
    m_readers.remove(peer);
    peer->disconnect(this);
    peer->deleteLater();
}

} // namespace VltHelper
