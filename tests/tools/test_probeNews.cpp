// marisco-probe news against a local server: the label's last text, every text
// with --json (a redirect's own text first), and the refused arguments.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "FeedServer.h"
#include "TestSupport.h"

using testing::marisco::FeedServer;
using testing::marisco::ToolRun;

// Readable failures of texts.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Runs the probe while this process's event loop serves the feed.
ToolRun probeNews(const QStringList &args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/marisco-probe", QStringList{"news"} + args);
    ToolRun r;
    if (!p.waitForStarted())
        return r;
    // qWaitFor keeps this process's event loop running, which the server needs to answer; a
    // blocking waitForFinished() here would leave the probe without a reply. After 60 s the probe
    // is killed and waited for, so that no running process outlives the QProcess object.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash becomes -1, which can match neither the 0 nor the 2 the tests expect.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

const QByteArray kFeed = "<rss><channel><language>de</language><item><title>Neu</title>"
                         "<link>https://www.example.com/1</link><pubDate>Tue, 03 Nov 2020 10:00:00 GMT</pubDate>"
                         "<description>Text</description></item></channel></rss>";
// The exact markup for the one item of kFeed: the date is shown as 03.11.2020 and the plain
// description gets a paragraph of its own. The tests compare whole strings, so a change in the
// markup has to be made here too.
const QString kNews = "<table cellpadding='0' cellspacing='0'><tr><td width='100%' style='padding-bottom: 35px;'>"
                      "<a href='https://www.example.com/1' style='text-decoration: none; color: white;'>"
                      "<p style='margin-top: 0;'><b>Neu</b></p><p>03.11.2020</p><div><p>Text</p></div></a>"
                      "</td></tr></table>";
const QString kError = "Fehler beim Lesen der Neuigkeiten";

TEST(ProbeNews, PrintsTheLastText)
{
    FeedServer server;
    server.serve("/feed", kFeed);
    const ToolRun r = probeNews({server.url("/feed").toString()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), kNews + "\n");
    // The feed is fetched exactly once.
    EXPECT_EQ(server.requests(), QStringList{"/feed"});
}

TEST(ProbeNews, JsonHasEveryTextOfARedirectedRead)
{
    FeedServer server;
    // Two hops with different forms of target: an absolute path first, then the relative "b",
    // which resolves against /a to /b.
    server.redirect("/old", "/a", 301, "Moved");
    server.redirect("/a", "b", 302, "Moved");
    server.serve("/b", kFeed);
    const ToolRun r = probeNews({"--json", server.url("/old").toString()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray texts = QJsonDocument::fromJson(r.out).object()["texts"].toArray();
    // The body of each redirect, "Moved", is no feed and gives the error text, so two errors come
    // before the news.
    EXPECT_EQ(texts, QJsonArray({kError, kError, kNews})) << r.out.toStdString();
    EXPECT_EQ(server.requests(), QStringList({"/old", "/a", "/b"}));
}

TEST(ProbeNews, EndsOnARedirectLoopAndOnErrors)
{
    FeedServer server;
    // The two addresses point at each other. The probe shows one error text for /b and one for /c,
    // and ends instead of asking for /b again.
    server.redirect("/b", "/c", 302, "Moved");
    server.redirect("/c", "/b", 302, "Moved");
    ToolRun r = probeNews({"--json", server.url("/b").toString()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object()["texts"].toArray(), QJsonArray({kError, kError}));

    r = probeNews({server.url("/missing").toString()});
    // A failed read still exits with 0: the error text is the label's result, not a failure of the
    // probe.
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), kError + "\n");
}

TEST(ProbeNews, RefusedArguments)
{
    // No address, an option alone, two schemes that are not http, a relative name, an unknown
    // option and two addresses at once. No server runs in this test, so the refusal must come from
    // the arguments alone.
    for (const QStringList &args : {QStringList{}, QStringList{"--json"}, QStringList{"file:///etc/passwd"},
                                    QStringList{"ftp://127.0.0.1/feed"}, QStringList{"feed.xml"},
                                    QStringList{"--xml", "http://127.0.0.1:1/feed"},
                                    QStringList{"http://127.0.0.1:1/a", "http://127.0.0.1:1/b"}}) {
        const ToolRun r = probeNews(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("marisco-probe: news: ")) << r.err.toStdString();
    }
}

} // namespace
