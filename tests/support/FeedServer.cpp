/*
 * Answers HTTP requests on a loopback port from a table of prepared replies. Tests fill the table
 * by path, and the heads of those replies are built at that moment, so answering is a lookup and a
 * write. A connection's bytes gather in m_pending until an empty line ends the header; then the
 * first line is recorded and answer picks the reply. All of it runs in slots on the event loop, so
 * a test has to keep that loop turning while it waits.
 */
#include "FeedServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

namespace testing::marisco {

namespace {

// An endless answer stops here even when the client never gives up, so a
// broken client fails its test instead of filling the machine.
const qint64 kEndlessLimit = qint64(256) * 1024 * 1024;
// Serves twice: as the least size of one write and as the backlog above which feedEndless holds
// back.
const int kEndlessChunk = 64 * 1024;

// A status outside the list still gets a complete status line, with a neutral word as its text.
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    default: return "Status";
    }
}

// The result ends with the empty line, so a body can be appended to it directly.
QByteArray head(int status, const QList<QByteArray> &headers)
{
    QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    for (const QByteArray &line : headers)
        h += line + "\r\n";
    return h + "\r\n";
}

} // namespace

FeedServer::FeedServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &FeedServer::on_newConnection);
    // Port 0 lets the system pick a free port, so servers running side by side do not collide;
    // port() tells which one it was.
    m_server.listen(QHostAddress::LocalHost, 0);
}

FeedServer::~FeedServer()
{
    // Done while the members still exist: deleting a connected socket emits disconnected, and that
    // lambda touches m_pending. Sockets already gone are null here, which delete accepts.
    for (const QPointer<QTcpSocket> &s : m_sockets)
        delete s.data();
}

QUrl FeedServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void FeedServer::serve(const QString &path, const QByteArray &body, const QByteArray &contentType)
{
    // Assigning by path replaces an earlier answer, so a test can change what a path gives between
    // two requests.
    m_answers[path] = {Kind::Body,
                       head(200, {"Content-Type: " + contentType, "Content-Length: " + QByteArray::number(body.size()),
                                  "Connection: close"}),
                       body};
}

void FeedServer::redirect(const QString &path, const QByteArray &location, int status, const QByteArray &body)
{
    m_answers[path] = {Kind::Body,
                       head(status, {"Location: " + location, "Content-Type: text/html",
                                     "Content-Length: " + QByteArray::number(body.size()), "Connection: close"}),
                       body};
}

void FeedServer::truncated(const QString &path, const QByteArray &body, int claimedLength)
{
    // With a body of 100 bytes and a claimed length of 500, the client is still waiting for 400
    // bytes when the connection closes.
    m_answers[path] = {Kind::Truncated,
                       head(200, {"Content-Type: application/rss+xml",
                                  "Content-Length: " + QByteArray::number(claimedLength), "Connection: close"}),
                       body};
}

void FeedServer::silent(const QString &path)
{
    m_answers[path] = {Kind::Silent, {}, {}};
}

void FeedServer::endless(const QString &path)
{
    // Without a Content-Length the client cannot know the size beforehand; only the closing of the
    // connection ends the body.
    m_answers[path] = {Kind::Endless, head(200, {"Content-Type: application/rss+xml", "Connection: close"}), {}};
}

bool FeedServer::waitForRequests(int n, int timeoutMs)
{
    // qWaitFor processes events between its checks, which lets the slots that fill m_requests run.
    // The count starts at construction, so n includes requests that earlier steps made.
    return QTest::qWaitFor([&] { return m_requests.size() >= n; }, timeoutMs);
}

int FeedServer::openConnections() const
{
    int n = 0;
    for (const QPointer<QTcpSocket> &s : m_sockets)
        if (s && s->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

void FeedServer::on_newConnection()
{
    // One newConnection signal can stand for several waiting connections, so the queue is emptied
    // each time.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_sockets << socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_readyRead(socket); });
        // A client that leaves in the middle of its header takes its partial bytes with it.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { m_pending.remove(socket); });
    }
}

void FeedServer::on_readyRead(QTcpSocket *socket)
{
    // A header may arrive in pieces: after "GET /a HT" no empty line is found, the bytes stay
    // here, and the next readyRead continues from them.
    QByteArray &pending = m_pending[socket];
    pending += socket->readAll();
    const int end = pending.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray firstLine = pending.left(pending.indexOf("\r\n"));
    // This is the last use of the reference into m_pending: answer may close the socket, which
    // removes the entry. Clearing also drops whatever followed the header.
    pending.clear();
    const QList<QByteArray> parts = firstLine.split(' ');
    // value() gives an empty text for a missing part, so a malformed first line ends in the 404
    // branch instead of reading past the list.
    const QString method = QString::fromLatin1(parts.value(0));
    const QString target = QString::fromLatin1(parts.value(1));
    m_requestLines << QString::fromLatin1(firstLine);
    m_requests << target;
    answer(socket, method, target);
}

void FeedServer::answer(QTcpSocket *socket, const QString &method, const QString &target)
{
    if (method == QLatin1String("CONNECT")) {
        // Not a proxy: the request is recorded, the tunnel refused.
        socket->write(head(404, {"Content-Length: 0", "Connection: close"}));
        socket->disconnectFromHost();
        return;
    }
    const auto it = m_answers.constFind(QUrl(target).path());
    if (it == m_answers.constEnd()) {
        const QByteArray body = "not found";
        socket->write(head(404, {"Content-Length: " + QByteArray::number(body.size()), "Connection: close"}) + body);
        socket->disconnectFromHost();
        return;
    }
    const Answer &a = it.value();
    switch (a.kind) {
    case Kind::Body:
    case Kind::Truncated:
        socket->write(a.head + a.body);
        // disconnectFromHost closes only after the queued bytes are written, so the reply is not
        // cut short here.
        socket->disconnectFromHost();
        break;
    // The connection stays open with nothing written until the client gives up or the server is
    // destroyed.
    case Kind::Silent:
        break;
    case Kind::Endless:
        socket->write(a.head);
        // Each batch that leaves the socket asks for more, so the client's reading sets the pace.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feedEndless(socket); });
        feedEndless(socket);
        break;
    }
}

void FeedServer::feedEndless(QTcpSocket *socket)
{
    // A slow client holds the feed back: with at most 64 KiB queued before a write, the backlog
    // stays near two chunks.
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > kEndlessChunk)
        return;
    // The count covers all endless answers of this object, not one connection.
    if (m_endlessBytes >= kEndlessLimit) {
        socket->disconnectFromHost();
        return;
    }
    // Items without end: well-formed up to wherever the client stops.
    QByteArray chunk;
    if (m_endlessBytes == 0)
        chunk = "<rss><channel>";
    // Whole items are added, so a chunk may pass the mark but does not stop inside one: the first
    // has 14 bytes of opening and 2048 items of 32 bytes, 65550 in all.
    while (chunk.size() < kEndlessChunk)
        chunk += "<item><title>more</title></item>";
    socket->write(chunk);
    m_endlessBytes += chunk.size();
}

} // namespace testing::marisco
