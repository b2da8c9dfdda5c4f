// The news feed: the input as the body of a feed, turned into the news
// table. Beyond not crashing, the table must hold no markup but its own: every
// '<' of the result opens one of the table's own tags, so nothing of the
// feed is laid out as rich text.
#include <QString>

#include "FuzzSupport.h"
#include "vltHelper/NewsFeed.h"

namespace {

bool ownTagAt(const QString &news, int i)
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
    for (const char *tag : OWN)
        if (QStringView(news).mid(i).startsWith(QLatin1String(tag)))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QString news = VltHelper::NewsFeed::newsFromFeed(bytes);
    for (int i = news.indexOf(QLatin1Char('<')); i >= 0; i = news.indexOf(QLatin1Char('<'), i + 1))
        if (!ownTagAt(news, i))
            __builtin_trap();
    if (news.count(QLatin1String("<tr>")) > VltHelper::NewsFeed::MAX_ITEMS)
        __builtin_trap();
    return 0;
}
