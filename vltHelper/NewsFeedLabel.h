#pragma once
// A label that shows the news of a feed (the start side bar's news area). The
// feed's markup is rendered, so the label opens only web links itself: a link
// with any other scheme, one inside an item's text as well, is not followed.
// GUI thread only.
#include <QLabel>
#include <QString>

#include "vltHelper/NewsFeed.h"

namespace VltHelper {

class NewsFeedLabel : public QLabel
{
    Q_OBJECT
public:
    // Without a parent: the layout that takes it in becomes its parent.
    NewsFeedLabel();

    // The text is parsed in tolerant mode.
    void setFeedUrl(const QString &url);
    NewsFeed &newsFeed() { return feed; }

public slots:
    void readNews();
    // Opens an http or https link with the system's handler; ignores others.
    void on_linkActivated(const QString &link);

private:
    NewsFeed feed;
};

} // namespace VltHelper
