#pragma once
// A small HTTP server on 127.0.0.1 for the news-feed tests: each path answers
// in one way (a body, a redirect, a lying length, silence, an endless body)
// and every request line that arrives is recorded. It runs on the test's own
// event loop; wait with waitForRequests or QTest::qWaitFor (the time-outs only
// keep a broken run from hanging).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace testing::marisco {

class FeedServer : public QObject
{
    Q_OBJECT
public:
    FeedServer();
    ~FeedServer() override;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // http://127.0.0.1:PORT + path
    QUrl url(const QString &path) const;

    // 200 with the body.
    void serve(const QString &path, const QByteArray &body,
               const QByteArray &contentType = "application/rss+xml; charset=utf-8");
    // A redirect (status 301, 302, 307, ...) to the location as written, with a body.
    void redirect(const QString &path, const QByteArray &location, int status = 302,
                  const QByteArray &body = "<html><body>moved</body></html>");
    // Claims a longer body than it sends, then closes the connection.
    void truncated(const QString &path, const QByteArray &body, int claimedLength);
    // Reads the request and never answers.
    void silent(const QString &path);
    // 200 without a length, then data for as long as the client reads.
    void endless(const QString &path);
    // Any other path: 404.

    // The paths (or CONNECT targets) requested, in the order they arrived.
    QStringList requests() const { return m_requests; }
    // The complete first lines ("GET /feed HTTP/1.1").
    QStringList requestLines() const { return m_requestLines; }
    // Waits until at least n requests arrived; false when the time ran out.
    bool waitForRequests(int n, int timeoutMs = 30000);
    // Connections the server still holds open.
    int openConnections() const;
    // Bytes written by endless answers so far.
    qint64 endlessBytesWritten() const { return m_endlessBytes; }

private:
    enum class Kind
    {
        Body,
        Silent,
        Endless,
        Truncated,
    };
    struct Answer
    {
        Kind kind = Kind::Body;
        QByteArray head; // status line and headers, ending with the empty line
        QByteArray body;
    };
    void on_newConnection();
    void on_readyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &method, const QString &target);
    void feedEndless(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QStringList m_requests;
    QStringList m_requestLines;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<QPointer<QTcpSocket>> m_sockets;
    qint64 m_endlessBytes = 0;
};

} // namespace testing::marisco
