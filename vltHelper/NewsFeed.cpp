#include "NewsFeed.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>

#include <vector>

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

namespace {

// The parts of one news item as read from the feed.
struct FeedItem
{
    QString link, title, date, description;
    bool hasLink = false, hasTitle = false, hasDate = false, hasDescription = false;
};

enum class FeedKind
{
    Rss,  // <rss>: the items are children of the root's first child element
    Rdf,  // RSS 1.0 <rdf:RDF>: the items are children of the root
    Atom, // <feed>: the entries are children of the root
};

// Appends text up to a bound: the feed is bounded in bytes, but an item's text
// is shown in a label and a long one is no news of ours.
void appendBounded(QString &to, QStringView text, int maxChars)
{
    const int room = maxChars - to.size();
    if (room > 0)
        to.append(text.left(room).toString());
}

bool isBlockTag(QStringView name)
{
    static const char *const BLOCK[] = {"br", "p", "div", "li", "tr", "td", "th", "h1", "h2", "h3", "h4", "h5",
                                        "h6", "ul", "ol", "table", "blockquote", "hr", "dd", "dt"};
    for (const char *b : BLOCK)
        if (name.compare(QLatin1String(b), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The entity at text[i] ('&'), decoded into out; the characters it took, 0
// when it is none we know (the '&' then stands for itself).
int decodeEntity(QStringView text, int i, QString &out)
{
    const int semi = text.indexOf(QLatin1Char(';'), i + 1);
    if (semi < 0 || semi - i > 10)
        return 0;
    const QStringView name = text.mid(i + 1, semi - i - 1);
    static const struct
    {
        const char *name;
        ushort ch;
    } NAMED[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xa0}};
    for (const auto &n : NAMED)
        if (name == QLatin1String(n.name)) {
            out += QChar(n.ch);
            return semi - i + 1;
        }
    if (name.size() >= 2 && name[0] == QLatin1Char('#')) {
        bool ok = false;
        const uint code = (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'))
                              ? name.mid(2).toString().toUInt(&ok, 16)
                              : name.mid(1).toString().toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return 0;
        const char32_t c = char32_t(code);
        out += QString::fromUcs4(&c, 1);
        return semi - i + 1;
    }
    return 0;
}

} // namespace

QString NewsFeed::plainText(const QString &feedText, int maxChars)
{
    // Markup inside a feed's text (HTML written as escaped text or CDATA) is
    // dropped rather than laid out: a tag is '<' followed by a letter, '/',
    // '!' or '?', up to the next '>'. Block tags leave a blank so that words
    // do not run together; blanks collapse to one.
    QString out;
    const QStringView text(feedText);
    const int n = text.size();
    bool blank = false;
    auto put = [&](QChar c) {
        if (c.isSpace() || c == QChar(0xa0)) {
            blank = true;
            return;
        }
        if (blank && !out.isEmpty())
            out += QLatin1Char(' ');
        blank = false;
        out += c;
    };
    // One character beyond the bound tells that the text was cut.
    for (int i = 0; i < n && out.size() <= maxChars; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('<') && i + 1 < n
            && (text[i + 1].isLetter() || text[i + 1] == QLatin1Char('/') || text[i + 1] == QLatin1Char('!')
                || text[i + 1] == QLatin1Char('?'))) {
            const int close = text.indexOf(QLatin1Char('>'), i + 1);
            if (close < 0)
                break; // an unfinished tag ends the text
            int nameStart = i + 1 + (text[i + 1] == QLatin1Char('/') ? 1 : 0);
            int nameEnd = nameStart;
            while (nameEnd < close && text[nameEnd].isLetterOrNumber())
                ++nameEnd;
            if (isBlockTag(text.mid(nameStart, nameEnd - nameStart)))
                blank = true;
            i = close;
            continue;
        }
        if (c == QLatin1Char('&')) {
            QString decoded;
            const int used = decodeEntity(text, i, decoded);
            if (used > 0) {
                for (const QChar d : qAsConst(decoded))
                    put(d);
                i += used - 1;
                continue;
            }
        }
        put(c);
    }
    if (out.size() > maxChars) {
        out.truncate(maxChars);
        out += QChar(0x2026);
    }
    return out.toHtmlEscaped();
}

QString NewsFeed::newsFromFeed(const QByteArray &bytes)
{
    // A stream reader: no recursion per nesting level, and the nesting is
    // bounded before it can cost anything. The whole document is read, so a
    // truncated or otherwise broken feed is the error text as before.
    QXmlStreamReader xml(bytes);
    FeedKind kind = FeedKind::Rss;
    int depth = 0;
    bool haveChannel = false;  // RSS: the root's first child element was seen
    bool inChannel = false;    // inside the RSS channel, or the RDF "channel"
    bool inItem = false;
    bool haveLanguage = false;
    QString language;
    std::vector<FeedItem> items;
    int itemCount = 0;
    // The text content of the element being read into target, all its
    // descendants' text included (as a DOM element's text()).
    QString *target = nullptr;
    int targetDepth = 0;
    int targetMax = 0;
    QString languageText;

    auto itemLevel = [&]() { return kind == FeedKind::Rss ? 3 : 2; };

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > MAX_NESTING)
                return errorText();
            const QStringRef name = xml.qualifiedName();
            if (depth == 1) {
                const QStringRef local = xml.name();
                if (name == QLatin1String("rss"))
                    kind = FeedKind::Rss;
                else if (local == QLatin1String("RDF"))
                    kind = FeedKind::Rdf;
                else if (local == QLatin1String("feed"))
                    kind = FeedKind::Atom;
                else
                    return errorText();
                if (kind == FeedKind::Atom) {
                    language = xml.attributes().value(QLatin1String("xml:lang")).toString();
                    haveLanguage = !language.isEmpty();
                }
                continue;
            }
            if (target)
                continue;
            if (depth == 2) {
                if (kind == FeedKind::Rss && !haveChannel) {
                    haveChannel = inChannel = true;
                    continue;
                }
                if (kind == FeedKind::Rdf && name == QLatin1String("channel")) {
                    inChannel = true;
                    continue;
                }
            }
            if (inChannel && depth == 3 && !haveLanguage
                && (name == QLatin1String("language") || name == QLatin1String("dc:language"))) {
                haveLanguage = true;
                languageText.clear();
                target = &languageText;
                targetDepth = depth;
                targetMax = 64;
                continue;
            }
            const bool itemParentOk = kind == FeedKind::Rss ? inChannel : !inChannel;
            if (depth == itemLevel() && itemParentOk
                && name == QLatin1String(kind == FeedKind::Atom ? "entry" : "item")) {
                inItem = true;
                ++itemCount;
                if (int(items.size()) < MAX_ITEMS)
                    items.emplace_back();
                continue;
            }
            if (inItem && depth == itemLevel() + 1 && itemCount <= MAX_ITEMS) {
                FeedItem &it = items.back();
                auto capture = [&](QString &to, bool &has, int maxChars) {
                    if (has)
                        return;
                    has = true;
                    target = &to;
                    targetDepth = depth;
                    targetMax = maxChars;
                };
                // Markup counts against no bound here (a title may be mostly
                // tags); the body's own bound keeps the text bounded.
                const int rawMax = int(MAX_BODY_BYTES);
                if (kind == FeedKind::Atom) {
                    const QStringRef local = xml.name();
                    if (local == QLatin1String("title")) {
                        capture(it.title, it.hasTitle, rawMax);
                    } else if (local == QLatin1String("summary") || local == QLatin1String("content")) {
                        capture(it.description, it.hasDescription, rawMax);
                    } else if (local == QLatin1String("published") || local == QLatin1String("updated")) {
                        capture(it.date, it.hasDate, 64);
                    } else if (local == QLatin1String("link") && !it.hasLink) {
                        const QXmlStreamAttributes a = xml.attributes();
                        const QStringRef rel = a.value(QLatin1String("rel"));
                        if (rel.isEmpty() || rel == QLatin1String("alternate")) {
                            it.hasLink = true;
                            it.link = a.value(QLatin1String("href")).left(MAX_LINK_CHARS).toString();
                        }
                    }
                } else if (name == QLatin1String("link")) {
                    capture(it.link, it.hasLink, MAX_LINK_CHARS);
                } else if (name == QLatin1String("title")) {
                    capture(it.title, it.hasTitle, rawMax);
                } else if (name == QLatin1String(kind == FeedKind::Rss ? "pubDate" : "dc:date")) {
                    capture(it.date, it.hasDate, 64);
                } else if (name == QLatin1String("description")) {
                    capture(it.description, it.hasDescription, rawMax);
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (target && depth == targetDepth)
                target = nullptr;
            if (depth == itemLevel())
                inItem = false;
            if (depth == 2)
                inChannel = false;
            --depth;
        } else if (token == QXmlStreamReader::Characters) {
            if (target)
                appendBounded(*target, xml.text(), targetMax);
        }
    }
    if (xml.hasError())
        return errorText();
    if (kind == FeedKind::Rss && !haveChannel)
        return QString();
    if (!languageText.isEmpty())
        language = languageText;

    const QLocale english(QLocale::English);
    const QLocale dateLocale(language.trimmed().left(2));
    const QString dateFormat = tr("dd.MM.yyyy");

    QString news = QStringLiteral("<table cellpadding='0' cellspacing='0'>");
    for (const FeedItem &item : items) {
        const QString link = item.link.trimmed();
        const QDateTime published =
            kind == FeedKind::Rss
                ? english.toDateTime(item.date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                : QDateTime::fromString(item.date.trimmed(), Qt::ISODate);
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
        news += QLatin1String("<p style='margin-top: 0;'><b>") + plainText(item.title, MAX_TITLE_CHARS)
            + QLatin1String("</b></p>");
        news += QLatin1String("<p>") + date + QLatin1String("</p>");
        news += QLatin1String("<div>");
        news += QLatin1String("<p>") + plainText(item.description, MAX_TEXT_CHARS) + QLatin1String("</p>");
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
