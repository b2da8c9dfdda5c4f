// The news feed: the input as the body of a feed, turned into the news
// table. Beyond not crashing, the table must hold no markup but its own: every
// '<' of the result opens one of the table's own tags, so nothing of the
// feed is laid out as rich text.
#include <QString>

#include "FuzzSupport.h"
#include "vltHelper/NewsFeed.h"

namespace {

// The length of the table's own tag (or tag run) at i, 0 when none is there.
int ownTagAt(const QString &news, int i)
{
    static const char *const OWN[] = {"<table cellpadding='0' cellspacing='0'>",
                                      "</table>",
                                      "<tr>",
                                      "</tr>",
                                      "<td width='100%' style='padding-bottom: 35px;'>",
                                      "</td>",
                                      "<a href='",
                                      "</a>",
                                      "<p style='margin-top: 0;'><b>",
                                      "</b></p>",
                                      "<p>",
                                      "</p>",
                                      "<div>",
                                      "</div>"};
    for (const char *tag : OWN) {
        const QLatin1String t(tag);
        if (QStringView(news).mid(i).startsWith(t))
            return t.size();
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QString news = VltHelper::NewsFeed::newsFromFeed(bytes);
    for (int i = news.indexOf(QLatin1Char('<')); i >= 0;) {
        const int n = ownTagAt(news, i);
        if (n == 0)
            __builtin_trap();
        i = news.indexOf(QLatin1Char('<'), i + n);
    }
    if (news.count(QLatin1String("<tr>")) > VltHelper::NewsFeed::MAX_ITEMS)
        __builtin_trap();
    return 0;
}
