// The news feed and its label: the news table byte for byte, dates, missing
// parts, links that may and may not become links, the feed's texts shown
// plainly, nesting and feed kinds, and reads from a local server (redirects,
// loops, lying lengths, silence, endless bodies, nasty feeds).
#include "vltHelper/NewsFeed.h"
#include "vltHelper/NewsFeedLabel.h"

#include "FeedServer.h"

#include <QDesktopServices>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using testing::marisco::FeedServer;
using VltHelper::NewsFeed;
using VltHelper::NewsFeedLabel;

// Readable failures of texts.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The opening tag alone. Tests add rows and then "</table>" themselves, so a channel without items
// is expected as kTable + "</table>" and not as an empty text.
const QString kTable = "<table cellpadding='0' cellspacing='0'>";
const QString kCell = "<tr><td width='100%' style='padding-bottom: 35px;'>";
// Begins with the quote that closes the href attribute: "<a href='" + address + kLinkStyle gives
// one complete opening tag.
const QString kLinkStyle = "' style='text-decoration: none; color: white;'>";

// Both arguments go into the document unescaped, so the caller must pass well-formed XML. The
// channel's own title stands outside the items and must never show up in the news table.
QByteArray feed(const QByteArray &language, const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>Veltrano</title>\n"
           "<language>"
        + language + "</language>\n" + items + "</channel>\n</rss>\n";
}

// The parts are inserted as they are, which lets a case pass CDATA or escaped markup. A bare "<"
// or "&" in an argument would break the document and turn the result into the error text.
QByteArray item(const QByteArray &link, const QByteArray &pubDate, const QByteArray &title = "Titel",
                const QByteArray &description = "Text")
{
    return "<item><title>" + title + "</title><link>" + link + "</link><pubDate>" + pubDate
        + "</pubDate><description>" + description + "</description></item>\n";
}

// Nine levels of ten references each: a billion characters if expanded.
QByteArray entityBomb()
{
    // Level 1 declares e1 as ten references to e0, level 2 declares e2 as ten references to e1,
    // and so on. The document itself stays well below a kilobyte, so only a reader that expands
    // the entities pays for it.
    QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [\n<!ENTITY e0 \"ha\">\n";
    for (int level = 1; level <= 9; ++level) {
        doc += "<!ENTITY e" + QByteArray::number(level) + " \"";
        for (int i = 0; i < 10; ++i)
            doc += "&e" + QByteArray::number(level - 1) + ";";
        doc += "\">\n";
    }
    return doc + "]>\n<rss><channel><item><title>&e9;</title></item></channel></rss>\n";
}

// This form, with English names and a zone of GMT, is shown as 03.11.2020. The same moment written
// with +0000 is expected to show no date at all.
const QByteArray kDate = "Tue, 03 Nov 2020 10:00:00 GMT";

// ---- the news text of a document

TEST(NewsFeedText, TableByteForByte)
{
    // The first item carries markup inside CDATA, of which only the words remain. The second has a
    // numeric zone, so its date paragraph stays empty, and an ampersand that the XML reader
    // decodes and the table has to escape again.
    const QByteArray doc =
        feed("de-de", item("https://www.example.com/news/1.html", kDate, "Neue Version",
                           "<![CDATA[Mit <i>mehr</i> Noten.]]>")
                          + item("http://www.example.com/news/2.html", "Tue, 03 Nov 2020 10:00:00 +0000",
                                 "Zweite &amp; letzte", "Text"));
    // Spelled out in full instead of using kTable, kCell and kLinkStyle, so this test also pins
    // the very text that the other tests build from those constants.
    const QString expected =
        "<table cellpadding='0' cellspacing='0'>"
        "<tr><td width='100%' style='padding-bottom: 35px;'>"
        "<a href='https://www.example.com/news/1.html' style='text-decoration: none; color: white;'>"
        "<p style='margin-top: 0;'><b>Neue Version</b></p><p>03.11.2020</p><div><p>Mit mehr Noten.</p></div>"
        "</a></td></tr>"
        "<tr><td width='100%' style='padding-bottom: 35px;'>"
        "<a href='http://www.example.com/news/2.html' style='text-decoration: none; color: white;'>"
        "<p style='margin-top: 0;'><b>Zweite &amp; letzte</b></p><p></p><div><p>Text</p></div>"
        "</a></td></tr>"
        "</table>";
    EXPECT_EQ(NewsFeed::newsFromFeed(doc), expected);
}

struct DocCase
{
    // Becomes the last part of the test's name, so googletest accepts only letters, digits and
    // underscores here, and each name may occur once per instantiation.
    const char *name;
    QByteArray doc;
    QString expected;
};

// Found by googletest through argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as the raw bytes of the object.
void PrintTo(const DocCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewsFeedDocument : public ::testing::TestWithParam<DocCase>
{
};

TEST_P(NewsFeedDocument, GivesItsText)
{
    EXPECT_EQ(NewsFeed::newsFromFeed(GetParam().doc), GetParam().expected);
}

// Three outcomes are kept apart: a channel without items gives the empty table, an rss root
// without a channel gives an empty text, and another root or a document that cannot be read gives
// the error text. "Truncated" keeps 90 bytes, which ends inside the closing tag of the channel's
// title. An item without parts still gets its row, with empty paragraphs and no link.
INSTANTIATE_TEST_SUITE_P(
    Shapes, NewsFeedDocument,
    ::testing::Values(
        DocCase{"NoItem", feed("de", ""), kTable + "</table>"},
        DocCase{"NoChannel", "<rss version=\"2.0\"/>", ""},
        DocCase{"RootWithTextOnly", "<rss>just text</rss>", ""},
        DocCase{"AnotherRoot", "<html><body><p>Hallo</p></body></html>", NewsFeed::errorText()},
        DocCase{"ChannelWithoutRss", "<channel><item><title>x</title></item></channel>", NewsFeed::errorText()},
        DocCase{"ItemWithoutParts", feed("de", "<item/>"),
                kTable + kCell + "<p style='margin-top: 0;'><b></b></p><p></p><div><p></p></div></td></tr></table>"},
        DocCase{"ItemWithTitleOnly", feed("de", "<item><title>Nur Titel</title></item>"),
                kTable + kCell
                    + "<p style='margin-top: 0;'><b>Nur Titel</b></p><p></p><div><p></p></div></td></tr></table>"},
        DocCase{"NoLanguage", "<rss><channel>" + item("https://a.example/", kDate) + "</channel></rss>",
                kTable + kCell + "<a href='https://a.example/" + kLinkStyle
                    + "<p style='margin-top: 0;'><b>Titel</b></p><p>03.11.2020</p><div><p>Text</p></div></a></td></tr>"
                      "</table>"},
        DocCase{"Truncated", feed("de", item("https://a.example/", kDate)).left(90), NewsFeed::errorText()},
        DocCase{"NotXml", "Moved Permanently", NewsFeed::errorText()},
        DocCase{"Empty", "", NewsFeed::errorText()},
        DocCase{"TwoRoots", "<rss/><rss/>", NewsFeed::errorText()},
        DocCase{"EntityBomb", entityBomb(), NewsFeed::errorText()}),
    [](const ::testing::TestParamInfo<DocCase> &info) { return std::string(info.param.name); });

// ---- nesting: a stream reader, bounded

// An RSS feed of one item whose description holds elements nested so deep
// that the whole document nests `depth` levels (rss, channel, item and
// description are the first four).
QByteArray nestedFeed(int depth)
{
    // The depth must be at least 4. A depth of 5 gives a single <x>, a depth of 256 gives 252 of
    // them.
    const int inner = depth - 4;
    QByteArray open, close;
    // Three bytes for each "<x>" and four for each "</x>", so the largest case, with 199,996 inner
    // elements, is built without growing the buffers again and again.
    open.reserve(inner * 3);
    close.reserve(inner * 4);
    for (int i = 0; i < inner; ++i) {
        open += "<x>";
        close += "</x>";
    }
    // The word stands in the innermost element, so finding it in the table proves that the text of
    // nested elements is collected for the description. The item has no link and no date.
    return "<rss><channel><item><title>Tief</title><description>" + open + "unten" + close
        + "</description></item></channel></rss>";
}

struct DepthCase
{
    const char *name;
    int depth;
    // True if the table is expected, false if the error text is.
    bool read;
};

void PrintTo(const DepthCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewsFeedNesting : public ::testing::TestWithParam<DepthCase>
{
};

TEST_P(NewsFeedNesting, DeepFeedsAreTheErrorText)
{
    const QString news = NewsFeed::newsFromFeed(nestedFeed(GetParam().depth));
    // The bound itself still counts as readable: 256 levels give the table, 257 give the error
    // text for the whole feed, not a table without the deep item.
    if (GetParam().read)
        EXPECT_EQ(news, kTable + kCell + "<p style='margin-top: 0;'><b>Tief</b></p><p></p><div><p>unten</p></div>"
                            "</td></tr></table>");
    else
        EXPECT_EQ(news, NewsFeed::errorText());
}

// 30,000 and 200,000 levels ended the program through the stack of a
// recursive parser.
INSTANTIATE_TEST_SUITE_P(Depths, NewsFeedNesting,
                         ::testing::Values(DepthCase{"Shallow", 5, true}, DepthCase{"AtTheBound", 256, true},
                                           DepthCase{"OneBeyond", 257, false}, DepthCase{"Deep", 30000, false},
                                           DepthCase{"VeryDeep", 200000, false}),
                         [](const ::testing::TestParamInfo<DepthCase> &info) { return std::string(info.param.name); });

// ---- feed kinds

TEST(NewsFeedKinds, AtomAndRdfFeedsGiveTheSameTable)
{
    // One expectation for both kinds. The second entry has only a title, so its row has no link,
    // while the empty date and text paragraphs stay in place.
    const QString expected = kTable + kCell + "<a href='https://a.example/1" + kLinkStyle
        + "<p style='margin-top: 0;'><b>Eins</b></p><p>03.11.2020</p><div><p>Erster Text</p></div></a></td></tr>"
        + kCell + "<p style='margin-top: 0;'><b>Zwei</b></p><p></p><div><p></p></div></td></tr></table>";
    // The first link has the relation "edit" and must be passed over for the one without a
    // relation, which Atom treats as the page itself. The ISO date in "updated" is read here,
    // although the same form in an RSS pubDate shows nothing. The language stands on the root as
    // xml:lang.
    const QByteArray atom =
        "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\" xml:lang=\"de\"><title>Veltrano</title>"
        "<entry><title>Eins</title><link rel=\"edit\" href=\"https://a.example/edit\"/>"
        "<link href=\"https://a.example/1\"/><updated>2020-11-03T10:00:00Z</updated>"
        "<summary type=\"html\">Erster &lt;b&gt;Text&lt;/b&gt;</summary></entry>"
        "<entry><title>Zwei</title></entry></feed>";
    EXPECT_EQ(NewsFeed::newsFromFeed(atom), expected);
    // In RDF feeds the items are siblings of the channel, not its children, and date and language
    // come from the Dublin Core elements. A reader that looks for items only inside the channel
    // would give an empty table.
    const QByteArray rdf =
        "<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
        "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<channel><title>Veltrano</title><dc:language>de</dc:language></channel>"
        "<item><title>Eins</title><link>https://a.example/1</link><dc:date>2020-11-03T10:00:00+00:00</dc:date>"
        "<description>Erster Text</description></item><item><title>Zwei</title></item></rdf:RDF>";
    EXPECT_EQ(NewsFeed::newsFromFeed(rdf), expected);
}

// ---- the feed's texts are plain text

struct PlainCase
{
    const char *name;
    QByteArray title; // as written into the feed
    // Already escaped for the table: a quote in the text is expected as &quot;, for example.
    QString shown;    // as it stands in the table
};

void PrintTo(const PlainCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewsFeedPlain : public ::testing::TestWithParam<PlainCase>
{
};

TEST_P(NewsFeedPlain, TitleAndDescriptionAreNoMarkup)
{
    // The same text serves as title and description, so one case checks that both are cleaned by
    // the same rules.
    const QString news = NewsFeed::newsFromFeed(feed("de", item("https://a.example/", kDate, GetParam().title,
                                                                GetParam().title)));
    const QString body = "<p style='margin-top: 0;'><b>" + GetParam().shown + "</b></p><p>03.11.2020</p><div><p>"
        + GetParam().shown + "</p></div>";
    EXPECT_EQ(news, kTable + kCell + "<a href='https://a.example/" + kLinkStyle + body + "</a></td></tr></table>");
}

QByteArray nestedLists(int n)
{
    // The tags are escaped, so to the XML reader this is one flat text and the nesting bound does
    // not apply. Only dropping the tags keeps 20,000 open lists out of the table. None of them is
    // closed, so the cleaning cannot rely on pairs.
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += "&lt;ul&gt;&lt;li&gt;";
    return out + "x";
}

// The texts are decoded twice: the XML reader turns "&amp;quot;" into "&quot;", the cleaning turns
// that into a quote, and the table escapes it again. An unknown name such as &bogus; stays as
// text. A "<" followed by a blank is an ordinary character, but "<b" without an end swallows the
// rest of the text. A line break or paragraph tag leaves a blank, so that words do not run
// together.
INSTANTIATE_TEST_SUITE_P(
    Texts, NewsFeedPlain,
    ::testing::Values(
        PlainCase{"Plain", "Neue Version", "Neue Version"},
        PlainCase{"EscapedTable", "&lt;table cellpadding=999999&gt;&lt;tr&gt;&lt;td&gt;A&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;",
                  "A"},
        PlainCase{"CdataMarkup", "<![CDATA[<b>fett</b> und <a href='file:///etc'>los</a>]]>", "fett und los"},
        PlainCase{"BlockTagsKeepWordsApart", "<![CDATA[eins<br>zwei</p><p>drei]]>", "eins zwei drei"},
        PlainCase{"LessThanAlone", "a &lt; b &amp;&amp; c &gt; d", "a &lt; b &amp;&amp; c &gt; d"},
        PlainCase{"EntitiesInsideTheText", "&amp;quot;Zitat&amp;quot; &amp;#8364; &amp;#x263A; &amp;bogus;",
                  "&quot;Zitat&quot; \u20ac \u263a &amp;bogus;"},
        PlainCase{"BlanksCollapse", "  viel \n\t  Raum  ", "viel Raum"},
        PlainCase{"UnfinishedTag", "vorher &lt;b nie zu", "vorher"},
        PlainCase{"ScriptText", "&lt;script&gt;alert(1)&lt;/script&gt;", "alert(1)"},
        PlainCase{"NestedLists", nestedLists(20000), "x"},
        PlainCase{"NestedTables", QByteArray("&lt;table&gt;&lt;tr&gt;&lt;td&gt;").repeated(3000) + "y", "y"}),
    [](const ::testing::TestParamInfo<PlainCase> &info) { return std::string(info.param.name); });

TEST(NewsFeedPlainText, LongTextsAreCutAndItemsCounted)
{
    // Both lengths are derived from the limits of NewsFeed, so the test still goes beyond them
    // when the limits change.
    const QByteArray longTitle(NewsFeed::MAX_TITLE_CHARS + 500, 'T');
    const QByteArray longText(NewsFeed::MAX_TEXT_CHARS * 10, 'D');
    QByteArray items;
    // Only the first item has long texts; the other 99,999 are empty elements, which keeps the
    // document small while the number of items far exceeds the limit.
    for (int i = 0; i < 100000; ++i)
        items += i == 0 ? item("https://a.example/", kDate, longTitle, longText) : QByteArray("<item/>");
    const QString news = NewsFeed::newsFromFeed(feed("de", items));
    // Each item gives exactly one row, so counting "<tr>" counts the items that were kept.
    EXPECT_EQ(news.count("<tr>"), NewsFeed::MAX_ITEMS);
    // The cut leaves exactly the permitted number of characters and then adds the ellipsis, so the
    // shown text is one character longer than the limit.
    EXPECT_TRUE(news.contains("<b>" + QString(NewsFeed::MAX_TITLE_CHARS, 'T') + QChar(0x2026) + "</b>"));
    EXPECT_TRUE(news.contains("<p>" + QString(NewsFeed::MAX_TEXT_CHARS, 'D') + QChar(0x2026) + "</p>"));
}

// ---- dates

struct DateCase
{
    const char *name;
    QByteArray language;
    QByteArray pubDate;
    // Empty if the date is to be left out.
    QString shown;
};

void PrintTo(const DateCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewsFeedDate : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(NewsFeedDate, ShowsTheDayOrNothing)
{
    const QString news = NewsFeed::newsFromFeed(feed(GetParam().language, item("https://a.example/", GetParam().pubDate)));
    // The surrounding tags are part of the search. With an empty expectation only an empty date
    // paragraph matches, while a search for the empty text alone would succeed in any news.
    EXPECT_TRUE(news.contains("</b></p><p>" + GetParam().shown + "</p><div>")) << news.toStdString();
}

// The language does not change the form: even an unknown one gives day.month.year. A date is taken
// whole or not at all, so an hour of 25 empties it although the hour is never shown, and 31 Feb is
// not moved on into March. Month names in another language and text after the zone are refused
// too.
INSTANTIATE_TEST_SUITE_P(
    Dates, NewsFeedDate,
    ::testing::Values(DateCase{"German", "de", kDate, "03.11.2020"},
                      DateCase{"GermanRegion", "de-at", kDate, "03.11.2020"},
                      DateCase{"Finnish", "fi", kDate, "03.11.2020"},
                      DateCase{"UnknownLanguage", "xx", kDate, "03.11.2020"},
                      DateCase{"NumericZone", "de", "Tue, 03 Nov 2020 10:00:00 +0000", ""},
                      DateCase{"Empty", "de", "", ""},
                      DateCase{"NoSuchDay", "de", "Sat, 31 Feb 2020 10:00:00 GMT", ""},
                      DateCase{"NoSuchHour", "de", "Tue, 03 Nov 2020 25:00:00 GMT", ""},
                      DateCase{"GermanMonth", "de", "Di, 03 Okt 2020 10:00:00 GMT", ""},
                      DateCase{"IsoDate", "de", "2020-11-03T10:00:00Z", ""},
                      DateCase{"Trailing", "de", "Tue, 03 Nov 2020 10:00:00 GMT later", ""}),
    [](const ::testing::TestParamInfo<DateCase> &info) { return std::string(info.param.name); });

// ---- links

struct LinkCase
{
    const char *name;
    QByteArray link;
    // As it stands in the attribute, after escaping.
    QString href; // empty: the item is no link
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewsFeedLink : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(NewsFeedLink, OnlyWebAddressesBecomeLinks)
{
    const QString news = NewsFeed::newsFromFeed(feed("de", item(GetParam().link, kDate)));
    const QString body = "<p style='margin-top: 0;'><b>Titel</b></p><p>03.11.2020</p><div><p>Text</p></div>";
    // A refused address costs the item only its link; title, date and text are still shown.
    if (GetParam().href.isEmpty()) {
        EXPECT_EQ(news, kTable + kCell + body + "</td></tr></table>");
    } else {
        EXPECT_EQ(news, kTable + kCell + "<a href='" + GetParam().href + kLinkStyle + body + "</a></td></tr></table>");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, NewsFeedLink,
    ::testing::Values(
        LinkCase{"Https", "https://www.example.com/a.html", "https://www.example.com/a.html"},
        LinkCase{"HttpUpperCaseScheme", "HTTP://www.example.com/a", "http://www.example.com/a"},
        LinkCase{"SurroundingSpace", "\n  https://www.example.com/a\n", "https://www.example.com/a"},
        LinkCase{"QuoteCannotLeaveTheAttribute", "https://www.example.com/a'onclick='x",
                 "https://www.example.com/a&#39;onclick=&#39;x"},
        LinkCase{"AmpersandEscaped", "https://www.example.com/?a=1&amp;b=2", "https://www.example.com/?a=1&amp;b=2"},
        LinkCase{"AngleBrackets", "https://www.example.com/&lt;b&gt;", ""},
        LinkCase{"File", "file:///etc/passwd", ""},
        LinkCase{"Help", "help:///a%0Ashow%20index", ""},
        LinkCase{"Script", "javascript:alert(1)", ""},
        LinkCase{"Mail", "mailto:news@example.com", ""},
        LinkCase{"Relative", "/news/1.html", ""},
        LinkCase{"NoHost", "https:///news", ""},
        LinkCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

// ---- the label opens only web links

class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Called by Qt through its name, as given to setUrlHandler, so it must remain a slot with this
    // signature.
    void open(const QUrl &url) { opened << url; }
};

class NewsFeedLabelLinks : public ::testing::Test
{
protected:
    // The handlers hold for the whole process. While they are set, an address with one of these
    // schemes lands in the recorder instead of starting a browser or another program.
    void SetUp() override
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }
    // Runs before the recorder member is destroyed, so no handler is left pointing at it.
    void TearDown() override
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Refused schemes are listed as well. Without a handler for them, a link opened by mistake
    // would go to the desktop and the recorder would stay empty.
    static constexpr const char *kSchemes[] = {"http", "https", "file", "help", "mailto", "javascript", "ftp"};
    LinkRecorder recorder;
};

TEST_F(NewsFeedLabelLinks, OpensOnlyHttpAndHttps)
{
    NewsFeedLabel label;
    // With this property set, QLabel would open links by itself instead of emitting linkActivated,
    // and the label's own check of the address would be bypassed.
    EXPECT_FALSE(label.openExternalLinks());
    EXPECT_TRUE(label.textInteractionFlags() & Qt::LinksAccessibleByMouse);
    // Besides other schemes, the list holds addresses without a scheme and a web scheme without a
    // host.
    const QStringList refused = {"file:///etc/passwd", "help:///a;show%20index", "mailto:a@example.com",
                                 "javascript:alert(1)", "ftp://example.com/x", "/relative", "", "https://"};
    for (const QString &link : refused)
        emit label.linkActivated(link);
    EXPECT_TRUE(recorder.opened.isEmpty()) << recorder.opened.value(0).toString().toStdString();

    emit label.linkActivated("https://www.example.com/a");
    emit label.linkActivated("http://www.example.com/b");
    // Must be fatal, because the next lines index into the list.
    ASSERT_EQ(recorder.opened.size(), 2);
    EXPECT_EQ(recorder.opened[0], QUrl("https://www.example.com/a"));
    EXPECT_EQ(recorder.opened[1], QUrl("http://www.example.com/b"));
}

TEST(NewsFeedLabelForm, PlaceholderAndLook)
{
    NewsFeedLabel label;
    EXPECT_EQ(label.text(), "Neuigkeiten");
    EXPECT_EQ(label.alignment(), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_TRUE(label.wordWrap());
    EXPECT_EQ(label.parent(), nullptr);
    // The blank is stored in its encoded form, as the comparison with %20 shows.
    label.setFeedUrl("http://127.0.0.1:8/feed path");
    EXPECT_EQ(label.newsFeed().url(), QUrl("http://127.0.0.1:8/feed%20path"));
}

// ---- reads from a local server

class NewsFeedRead : public ::testing::Test
{
protected:
    // A failed assertion here keeps googletest from running the test body. The signals are
    // connected before any read starts, so texts holds every newsRead in order, including the ones
    // that a redirect later replaces.
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        label = std::make_unique<NewsFeedLabel>();
        QObject::connect(&label->newsFeed(), &NewsFeed::newsRead, [this](const QString &news) { texts << news; });
        QObject::connect(&label->newsFeed(), &NewsFeed::si_allRequestsDone, [this] { ++done; });
    }

    // Reads the path and waits until no request of the read is outstanding.
    bool read(const QString &path)
    {
        label->setFeedUrl(server.url(path).toString());
        // Taken before the read starts, so that a read which ends at once is noticed as well.
        // Comparing with the earlier count, not with zero, lets one test read several times.
        const int before = done;
        label->readNews();
        // Runs the event loop while waiting, which the requests need to make progress. False means
        // that a minute passed without an end, so callers assert on the result.
        return QTest::qWaitFor([&] { return done > before; }, 60000);
    }

    // Tests append paths that begin with a slash. The port belongs to the running server, so the
    // address can only be asked for inside a test.
    QByteArray base() const { return server.url("").toString().toLatin1(); }

    // Declared before the label and therefore destroyed after it, so the requests of the label end
    // while the server still exists.
    FeedServer server;
    std::unique_ptr<NewsFeedLabel> label;
    QStringList texts;
    // Counts the moments at which nothing is outstanding any more, not the requests: a chain of
    // redirects, or two overlapping reads, adds one.
    int done = 0;
};

// Built from kDate during static initialisation. Within one source file that runs from top to
// bottom, so this line has to stay below kDate.
const QByteArray kGoodFeed = feed("de", item("https://www.example.com/1", kDate, "Gute Nachricht"));

TEST_F(NewsFeedRead, NewsReachTheLabel)
{
    server.serve("/feed", kGoodFeed);
    ASSERT_TRUE(read("/feed"));
    EXPECT_EQ(server.requests(), QStringList{"/feed"});
    // One request, one text: the news are announced once and are exactly what newsFromFeed makes
    // of the body.
    EXPECT_EQ(texts, QStringList{NewsFeed::newsFromFeed(kGoodFeed)});
    EXPECT_EQ(label->text(), NewsFeed::newsFromFeed(kGoodFeed));
    EXPECT_EQ(label->newsFeed().pendingRequests(), 0);
}

TEST_F(NewsFeedRead, EmptyChannelShowsTheEmptyTable)
{
    server.serve("/feed", feed("de", ""));
    ASSERT_TRUE(read("/feed"));
    EXPECT_EQ(label->text(), kTable + "</table>");
}

struct FailCase
{
    const char *name;
    // A plain function pointer, so the lambdas below may capture nothing. They can use kGoodFeed
    // only because it is not a local variable.
    void (*setUp)(FeedServer &server);
};

void PrintTo(const FailCase &c, std::ostream *os)
{
    *os << c.name;
}

// Uses WithParamInterface because NewsFeedRead is already a googletest fixture; TestWithParam
// would bring in the Test base a second time.
class NewsFeedReadFails : public NewsFeedRead, public ::testing::WithParamInterface<FailCase>
{
};

TEST_P(NewsFeedReadFails, ShowsTheErrorText)
{
    GetParam().setUp(server);
    ASSERT_TRUE(read("/feed"));
    EXPECT_EQ(texts, QStringList{NewsFeed::errorText()});
    EXPECT_EQ(label->text(), "Fehler beim Lesen der Neuigkeiten");
}

// "NotFound" prepares nothing, so the path is unknown to the server. "LyingLength" hands over 40
// bytes together with the size of the whole feed. Each of them must end in exactly one error text,
// without a partial table before it.
INSTANTIATE_TEST_SUITE_P(
    Answers, NewsFeedReadFails,
    ::testing::Values(FailCase{"NotFound", [](FeedServer &) {}},
                      FailCase{"BadXml", [](FeedServer &s) { s.serve("/feed", "<rss><channel><item>"); }},
                      FailCase{"HtmlPage", [](FeedServer &s) { s.serve("/feed", "<html><br></html>", "text/html"); }},
                      FailCase{"LyingLength",
                               [](FeedServer &s) { s.truncated("/feed", kGoodFeed.left(40), kGoodFeed.size()); }}),
    [](const ::testing::TestParamInfo<FailCase> &info) { return std::string(info.param.name); });

// Feeds that ended the program or held the GUI thread for minutes: made here,
// served over HTTP, and the label shows the error or plain text.
TEST_F(NewsFeedRead, NastyFeedsReachTheLabelHarmlessly)
{
    // The markup goes in as the title. Dropping the tags removes the style with its huge padding
    // as well, and only "Hallo" remains.
    const QByteArray padded = feed("de", item("https://a.example/", kDate,
                                              "&lt;table&gt;&lt;tr&gt;&lt;td style='padding: 100000000px'&gt;"
                                              "Hallo&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;"));
    server.serve("/deep", nestedFeed(30000));
    server.serve("/padded", padded);
    server.serve("/html", "<html><body><table><tr><td>kein Feed</td></tr></table></body></html>");
    // The padded feed is read last, so that the label still holds its table when the layout is
    // forced below.
    ASSERT_TRUE(read("/deep"));
    EXPECT_EQ(label->text(), NewsFeed::errorText());
    ASSERT_TRUE(read("/html"));
    EXPECT_EQ(label->text(), NewsFeed::errorText());
    ASSERT_TRUE(read("/padded"));
    EXPECT_EQ(label->text(), kTable + kCell + "<a href='https://a.example/" + kLinkStyle
                                 + "<p style='margin-top: 0;'><b>Hallo</b></p><p>03.11.2020</p><div><p>Text</p></div>"
                                   "</a></td></tr></table>");
    // Setting the text alone need not lay it out. Showing the label and asking for its size does,
    // and that is where an enormous padding would be felt.
    label->resize(300, 200);
    label->show();
    EXPECT_GT(label->sizeHint().height(), 0);
}

TEST_F(NewsFeedRead, RefusedConnectionShowsTheErrorText)
{
    // Does not use read(), which builds its address from the test server. Nothing was read before
    // in this test, so waiting for a count above zero is enough.
    label->setFeedUrl(QStringLiteral("http://127.0.0.1:1/feed"));
    label->readNews();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done > 0; }, 60000));
    EXPECT_EQ(label->text(), NewsFeed::errorText());
}

// ---- redirects

struct RedirectCase
{
    const char *name;
    int status;
    QByteArray location; // "{base}" stands for http://127.0.0.1:PORT
    QString newPath;     // where the news then come from
};

void PrintTo(const RedirectCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewsFeedRedirect : public NewsFeedRead, public ::testing::WithParamInterface<RedirectCase>
{
};

TEST_P(NewsFeedRedirect, NewAddressAnswers)
{
    // The read starts in a subdirectory so that relative targets can be told apart: from
    // /dir/feed, "other" leads to /dir/other and "../up/feed" to /up/feed.
    const RedirectCase &c = GetParam();
    QByteArray location = c.location;
    location.replace("{base}", base());
    server.redirect("/dir/feed", location, c.status, "Moved");
    server.serve(c.newPath, kGoodFeed);
    ASSERT_TRUE(read("/dir/feed"));
    EXPECT_EQ(server.requests(), QStringList({"/dir/feed", c.newPath}));
    // The redirect's own text shows until the new address answers.
    EXPECT_EQ(texts, QStringList({NewsFeed::errorText(), NewsFeed::newsFromFeed(kGoodFeed)}));
    EXPECT_EQ(label->text(), NewsFeed::newsFromFeed(kGoodFeed));
}

INSTANTIATE_TEST_SUITE_P(
    Locations, NewsFeedRedirect,
    ::testing::Values(RedirectCase{"Absolute302", 302, "{base}/new/feed", "/new/feed"},
                      RedirectCase{"Absolute301", 301, "{base}/new/feed", "/new/feed"},
                      RedirectCase{"Absolute307", 307, "{base}/new/feed", "/new/feed"},
                      RedirectCase{"Absolute308", 308, "{base}/new/feed", "/new/feed"},
                      RedirectCase{"RootRelative", 302, "/new/feed", "/new/feed"},
                      RedirectCase{"Relative", 302, "other", "/dir/other"},
                      RedirectCase{"DotDot", 302, "../up/feed", "/up/feed"}),
    [](const ::testing::TestParamInfo<RedirectCase> &info) { return std::string(info.param.name); });

TEST_F(NewsFeedRead, RedirectLoopEndsAfterEachAddressOnce)
{
    // One target is absolute and the other relative, so the loop is found only if addresses are
    // compared after they are resolved. /b leads to /c, /c leads back to /b, which was already
    // asked, and the read ends there. Both answers announce their own error text.
    server.redirect("/b", base() + "/c", 302, "Moved");
    server.redirect("/c", "/b", 302, "Moved");
    ASSERT_TRUE(read("/b"));
    EXPECT_EQ(server.requests(), QStringList({"/b", "/c"}));
    EXPECT_EQ(texts, QStringList({NewsFeed::errorText(), NewsFeed::errorText()}));
    // A second read may ask again.
    ASSERT_TRUE(read("/b"));
    // The list of addresses already asked belongs to a single read. The server's record runs on
    // through both reads, hence four entries.
    EXPECT_EQ(server.requests(), QStringList({"/b", "/c", "/b", "/c"}));
}

TEST_F(NewsFeedRead, RedirectToItselfIsNotFollowed)
{
    server.redirect("/a", "/a", 301, "Moved");
    ASSERT_TRUE(read("/a"));
    EXPECT_EQ(server.requests(), QStringList{"/a"});
}

TEST_F(NewsFeedRead, EndlessChainOfNewAddressesStops)
{
    // No address comes twice, so the loop check cannot end this chain and only the count of
    // redirects can. The chain has to stay longer than MAX_REDIRECTS, or it would end by itself.
    for (int i = 0; i < 40; ++i)
        server.redirect(QString("/r%1").arg(i), QString("/r%1").arg(i + 1).toLatin1(), 302, "Moved");
    ASSERT_TRUE(read("/r0"));
    // The first request is no redirect, which is why one is added.
    EXPECT_EQ(server.requests().size(), NewsFeed::MAX_REDIRECTS + 1);
}

TEST_F(NewsFeedRead, RedirectOnlyToWebAddresses)
{
    for (const QByteArray &target : {QByteArray("file:///etc/passwd"), QByteArray("ftp://127.0.0.1/feed"),
                                     QByteArray("data:text/xml,<rss/>"), QByteArray("help:///_help_pdf_")}) {
        // Sets a new target for the same path in each round. The collected texts are cleared, but
        // the server's record is not, so the four requests counted at the end are one for each
        // target and none beyond.
        server.redirect("/a", target, 302, "Moved");
        texts.clear();
        ASSERT_TRUE(read("/a")) << target.constData();
        EXPECT_EQ(texts, QStringList{NewsFeed::errorText()}) << target.constData();
    }
    EXPECT_EQ(server.requests().size(), 4);
}

// ---- servers that do not end

TEST_F(NewsFeedRead, EndlessBodyIsAbortedAtTheBound)
{
    server.endless("/feed");
    ASSERT_TRUE(read("/feed"));
    EXPECT_EQ(texts, QStringList{NewsFeed::errorText()});
    // Our bound, not the server's own limit, ended it.
    EXPECT_GT(server.endlessBytesWritten(), NewsFeed::MAX_BODY_BYTES);
    // The upper bound is loose because the server can write ahead into socket buffers before the
    // client has read that much and given up.
    EXPECT_LT(server.endlessBytesWritten(), 16 * NewsFeed::MAX_BODY_BYTES);
    // The server learns of the abort through the event loop, so the closing has to be waited for.
    // A connection left open would mean that the download was not really dropped.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; }, 30000));
}

TEST_F(NewsFeedRead, SilentServerEndsInTheErrorAfterTheTransferTimeout)
{
    server.silent("/feed");
    // Must be set before the read, and keeps the test from waiting for the ordinary timeout.
    label->newsFeed().setTransferTimeoutMs(200);
    // The event loop keeps running while the request waits.
    bool ticked = false;
    // Fires only once control is back in the event loop. If readNews blocked until the timeout,
    // qWaitFor would find the read already finished and return without running this timer.
    QTimer::singleShot(0, [&] { ticked = true; });
    ASSERT_TRUE(read("/feed"));
    EXPECT_TRUE(ticked);
    EXPECT_EQ(texts, QStringList{NewsFeed::errorText()});
}

TEST_F(NewsFeedRead, ClosingWhileTheServerIsSilentDoesNotWait)
{
    server.silent("/feed");
    label->setFeedUrl(server.url("/feed").toString());
    label->readNews();
    // Without this wait the label could be destroyed before the request has reached the server,
    // and an open connection would not be tested at all.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(label->newsFeed().pendingRequests(), 1);
    EXPECT_EQ(label->text(), "Neuigkeiten");
    // Destroying the label drops the request; the server sees the connection go.
    label.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; }, 30000));
    // A request dropped with its label announces nothing, not even the error text.
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(NewsFeedRead, EachShowingReadsAgain)
{
    server.serve("/feed", kGoodFeed);
    label->setFeedUrl(server.url("/feed").toString());
    label->readNews();
    label->readNews();
    // The second call neither cancels the first nor is merged with it, so two texts must arrive.
    // Waiting for done would not show that, since it says nothing about how many answers came.
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts.size() == 2 && label->newsFeed().pendingRequests() == 0; }, 60000));
    EXPECT_EQ(server.requests(), QStringList({"/feed", "/feed"}));
    // Both requests are outstanding together, and the signal comes only when the last of them has
    // ended.
    EXPECT_EQ(done, 1);
}

} // namespace

#include "test_NewsFeed.moc"
