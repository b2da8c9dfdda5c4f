#include "NewsFeed.h"

#include <QDateTime>
#include <QDebug>
#include <QDomDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace VltHelper {

namespace {

// For a single-quoted attribute: a quote in a feed's link must not end it.
QString escapeAttribute(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString childText(const QDomElement &parent, const QString &name)
{
    return parent.firstChildElement(name).text();
}

} // namespace

NewsFeed::NewsFeed() : m_manager(new QNetworkAccessManager(this))
{
    connect(m_manager, &QNetworkAccessManager::finished, this, &NewsFeed::newsFinished);
}

NewsFeed::~NewsFeed() = default;

void NewsFeed::setUrl(const QUrl &url)
{
    m_url = url;
}

void NewsFeed::read()
{
    auto state = std::make_shared<ReadState>();
    sendRequest(m_url, state);
}

bool NewsFeed::isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QString NewsFeed::errorText()
{
    return tr("Fehler beim Lesen der Neuigkeiten");
}

QUrl NewsFeed::normalized(const QUrl &url)
{
    return url.adjusted(QUrl::NormalizePathSegments | QUrl::RemoveFragment);
}

void NewsFeed::sendRequest(const QUrl &url, const std::shared_ptr<ReadState> &state)
{
    state->requested.insert(normalized(url));
    QNetworkRequest request(url);
    // Redirects are ours to follow (see newsFinished), as with Qt's default.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (m_transferTimeoutMs > 0)
        request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply *reply = m_manager->get(request);
    m_reads.insert(reply, state);
    connect(reply, &QNetworkReply::downloadProgress, this, &NewsFeed::on_downloadProgress);
}

void NewsFeed::on_downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (reply && (bytesReceived > MAX_BODY_BYTES || bytesTotal > MAX_BODY_BYTES)) {
        qDebug() << "news feed: body beyond" << MAX_BODY_BYTES << "bytes, aborted:" << reply->url();
        reply->abort();
    }
}

void NewsFeed::newsFinished(QNetworkReply *reply)
{
    const auto it = m_reads.find(reply);
    if (it == m_reads.end()) {
        // Not a request of ours (or reported twice): nothing to show.
        reply->deleteLater();
        return;
    }
    const std::shared_ptr<ReadState> state = it.value();
    m_reads.erase(it);

    // Step 1: a redirect is followed; this reply is still shown until the
    // new address answers.
    QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!target.isEmpty()) {
        target = reply->url().resolved(target);
        if (!isWebUrl(target))
            qDebug() << "news feed: redirect to a non-web address ignored:" << target;
        else if (state->requested.contains(normalized(target)))
            qDebug() << "news feed: redirect to an address already requested ignored:" << target;
        else if (state->redirects >= MAX_REDIRECTS)
            qDebug() << "news feed: too many redirects, stopped at:" << target;
        else {
            ++state->redirects;
            sendRequest(target, state);
        }
    }

    QString news;
    if (reply->error() != QNetworkReply::NoError || reply->bytesAvailable() > MAX_BODY_BYTES)
        news = errorText();
    else
        news = newsFromFeed(reply->readAll());

    emit newsRead(news);
    reply->deleteLater();
    if (m_reads.isEmpty())
        emit si_allRequestsDone();
}

QString NewsFeed::newsFromFeed(const QByteArray &bytes)
{
    QDomDocument doc;
    if (!doc.setContent(bytes))
        return errorText();
    const QDomElement channel = doc.documentElement().firstChildElement();
    if (channel.isNull())
        return QString();

    const QLocale english(QLocale::English);
    const QLocale dateLocale(childText(channel, QStringLiteral("language")).left(2));
    const QString dateFormat = tr("dd.MM.yyyy");

    QString news = QStringLiteral("<table cellpadding='0' cellspacing='0'>");
    for (QDomElement item = channel.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item"))) {
        const QString link = childText(item, QStringLiteral("link")).trimmed();
        const QString title = childText(item, QStringLiteral("title"));
        const QString description = childText(item, QStringLiteral("description"));
        const QDateTime published = english.toDateTime(childText(item, QStringLiteral("pubDate")),
                                                       QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
        const QString date = published.isValid() ? dateLocale.toString(published, dateFormat) : QString();

        // Only a web address becomes a link: the label would open anything else.
        const QUrl linkUrl(link, QUrl::StrictMode);
        const bool isLink = isWebUrl(linkUrl);
        news += QLatin1String("<tr>");
        news += QLatin1String("<td width='100%' style='padding-bottom: 35px;'>");
        if (isLink) {
            news += QLatin1String("<a href='") + escapeAttribute(linkUrl.toString(QUrl::FullyEncoded))
                + QLatin1String("' style='text-decoration: none; color: white;'>");
        }
        news += QLatin1String("<p style='margin-top: 0;'><b>") + title + QLatin1String("</b></p>");
        news += QLatin1String("<p>") + date + QLatin1String("</p>");
        news += QLatin1String("<div>");
        news += QLatin1String("<p>") + description + QLatin1String("</p>");
        news += QLatin1String("</div>");
        if (isLink)
            news += QLatin1String("</a>");
        news += QLatin1String("</td>");
        news += QLatin1String("</tr>");
    }
    news += QLatin1String("</table>");
    return news;
}

} // namespace VltHelper
