/*
 * Shows a placeholder until the feed's first result replaces the label text, and checks clicked
 * links before the system opens them. setFeedUrl has to come before readNews, which reads whatever
 * address is set by then.
 */
#include "NewsFeedLabel.h"

#include <QDebug>
#include <QDesktopServices>
#include <QUrl>

namespace VltHelper {

NewsFeedLabel::NewsFeedLabel()
{
    setText(tr("Neuigkeiten"));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    // Links open through our check, never through Qt's own opening.
    setOpenExternalLinks(false);
    // The keyboard flag lets a link be reached without a mouse; both ways end in linkActivated.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(this, &QLabel::linkActivated, this, &NewsFeedLabel::on_linkActivated);
    connect(&feed, &NewsFeed::newsRead, this, &QLabel::setText);
}

void NewsFeedLabel::setFeedUrl(const QString &url)
{
    feed.setUrl(QUrl(url, QUrl::TolerantMode));
}

void NewsFeedLabel::readNews()
{
    feed.read();
}

void NewsFeedLabel::on_linkActivated(const QString &link)
{
    const QUrl url(link, QUrl::TolerantMode);
    if (!NewsFeed::isWebUrl(url)) {
        qDebug() << "news: link not opened (no web address):" << link;
        return;
    }
    QDesktopServices::openUrl(url);
}

} // namespace VltHelper
