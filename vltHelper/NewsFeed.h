#pragma once
// Reads the maker's RSS feed over HTTP and turns its items into one rich-text
// table for a label. The feed (RSS 2.0, RSS 1.0 or Atom) is read by a stream
// reader with its nesting bounded; the table is ours, the feed's texts go into
// it as plain text (markup dropped, escaped) and only so many items and
// characters of them, so nothing from the network is laid out as rich text. Redirects are followed by hand (Qt is left to its manual
// policy): only to http or https addresses, each address at most once per
// read and at most a few steps, a relative target resolved against the reply
// that named it. A body beyond a bound of ours is aborted, and a request that
// receives nothing for a while fails, so a broken server ends in the error
// text instead of filling memory or waiting for ever. GUI thread only.
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace VltHelper {

class NewsFeed : public QObject
{
    Q_OBJECT
public:
    // A feed holds a few dozen items; anything beyond this is no feed of ours.
    static constexpr qint64 MAX_BODY_BYTES = 4 * 1024 * 1024;
    // Redirect steps followed in one read.
    static constexpr int MAX_REDIRECTS = 10;
    // A request that receives nothing for this long fails.
    static constexpr int DEFAULT_TRANSFER_TIMEOUT_MS = 30000;
    // Element nesting beyond this is no feed: the error text.
    static constexpr int MAX_NESTING = 256;
    // Items shown; later ones are left out.
    static constexpr int MAX_ITEMS = 50;
    // Characters shown of a title and of a description (cut with an ellipsis),
    // and read of a link.
    static constexpr int MAX_TITLE_CHARS = 300;
    static constexpr int MAX_TEXT_CHARS = 2000;
    static constexpr int MAX_LINK_CHARS = 2000;

    NewsFeed();
    ~NewsFeed() override;
    NewsFeed(const NewsFeed &) = delete;
    NewsFeed &operator=(const NewsFeed &) = delete;

    void setUrl(const QUrl &url);
    QUrl url() const { return m_url; }
    // Sends a GET request for the URL; every answer of the read, the
    // redirected ones too, is reported through newsRead.
    void read();

    // 0: no time-out. Applies to the requests sent after the call.
    void setTransferTimeoutMs(int ms) { m_transferTimeoutMs = ms; }
    int transferTimeoutMs() const { return m_transferTimeoutMs; }
    // Requests sent and not answered yet, of all reads.
    int pendingRequests() const { return m_reads.size(); }

    // The news text of a feed document: the news table, an empty text when
    // the RSS root has no child element, the error text when the bytes are no
    // well-formed XML, nest deeper than MAX_NESTING or are no RSS or Atom feed.
    static QString newsFromFeed(const QByteArray &bytes);
    // A feed's text as rich text that shows it plainly: tags dropped (block
    // tags leave a blank), the common entities decoded, blanks collapsed, cut
    // at maxChars with an ellipsis, then escaped.
    static QString plainText(const QString &feedText, int maxChars);
    // The error text shown for a failed read.
    static QString errorText();
    // Only these links are made into links or opened: http and https with a host.
    static bool isWebUrl(const QUrl &url);

signals:
    void newsRead(QString news);
    // The last outstanding request was answered (after its newsRead).
    void si_allRequestsDone();

public slots:
    void newsFinished(QNetworkReply *reply);

private slots:
    void on_downloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    // What one read has done so far: the addresses requested and the redirect
    // steps followed.
    struct ReadState
    {
        QSet<QUrl> requested;
        int redirects = 0;
    };
    void sendRequest(const QUrl &url, const std::shared_ptr<ReadState> &state);
    static QUrl normalized(const QUrl &url);

    QNetworkAccessManager *m_manager;
    QUrl m_url;
    int m_transferTimeoutMs = DEFAULT_TRANSFER_TIMEOUT_MS;
    QHash<QNetworkReply *, std::shared_ptr<ReadState>> m_reads;
};

} // namespace VltHelper
