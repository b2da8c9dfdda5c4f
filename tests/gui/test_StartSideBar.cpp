// The start side bar: its form and links, lines a translation switches off,
// help links that reach the help and not the browser, the news read again
// after each showing, and the desktop program asking the system proxy for
// the news.
#include "gui/StartSideBar.h"

#include "AppStatics.h"
#include "ConstIdentity.h"
#include "IconManager.h"
#include "gui/HelpRequests.h"
#include "vltHelper/IconLabel.h"
#include "vltHelper/NewsFeedLabel.h"

#include "FeedServer.h"
#include "LineProcess.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include <memory>

using testing::marisco::FeedServer;

// Readable failures of texts.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Searches the whole tree below the bar and gives null when no QLabel has that name. Callers
// dereference the result at once, so a renamed label has to be renamed here too.
QLabel *label(StartSideBar &bar, const char *name)
{
    return bar.findChild<QLabel *>(QLatin1String(name));
}

// Finds the name on any kind of widget, which lets one list cover areas, lines, icons and labels.
QWidget *widget(StartSideBar &bar, const char *name)
{
    return bar.findChild<QWidget *>(QLatin1String(name));
}

QString hrefOf(const QString &markup)
{
    return QRegularExpression("href='([^']*)'").match(markup).captured(1);
}

// ---- form and links

TEST(StartSideBarForm, ObjectsAndTexts)
{
    StartSideBar bar;
    EXPECT_EQ(bar.objectName(), "StartSideBar");
    for (const char *name : {"wiAreaInfos", "lbInfos", "wiInfo0", "wiInfo1", "wiInfo2", "wiInfo3", "wiInfo4", "wiInfo5",
                             "icInfoMyVlt", "icInfoHelp", "icInfoHelpPdf", "icInfoVideos", "icInfoPrg", "lbInfoMyVlt",
                             "lbInfoHelp", "lbInfoHelpPdf", "lbInfoVideos", "lbInfoPrg", "lbInfoNewsletter", "lbNews",
                             "scrollArea_2", "wiAreaNews", "lbNewsFeed"})
        EXPECT_NE(widget(bar, name), nullptr) << name;
    EXPECT_EQ(label(bar, "lbInfos")->text(), "Informationen");
    EXPECT_EQ(label(bar, "lbNews")->text(), "Neuigkeiten");
    EXPECT_EQ(label(bar, "lbNewsFeed")->text(), "Neuigkeiten");
    EXPECT_TRUE(label(bar, "lbInfoNewsletter")->wordWrap());
    // The bar is never shown here, so isVisible would be false for its children anyway. isHidden
    // tells whether the line itself was hidden.
    EXPECT_FALSE(widget(bar, "wiInfo0")->isHidden());
    EXPECT_FALSE(widget(bar, "wiInfo3")->isHidden());
    EXPECT_FALSE(widget(bar, "wiInfo5")->isHidden());

    auto *scroll = bar.findChild<QScrollArea *>("scrollArea_2");
    EXPECT_EQ(scroll->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(scroll->widgetResizable());
    EXPECT_EQ(scroll->sizePolicy().verticalStretch(), 1);
    EXPECT_EQ(scroll->widget(), widget(bar, "wiAreaNews"));
    EXPECT_EQ(bar.newsLabel()->parentWidget(), widget(bar, "wiAreaNews"));
    EXPECT_EQ(bar.newsLabel(), widget(bar, "lbNewsFeed"));
}

struct LinkCase
{
    const char *label;
    const char *markup;
};

TEST(StartSideBarForm, LinksInGerman)
{
    // The expected markup is German and the language setting is shared by the whole process; a
    // different value stops the test before it reports a row of misleading differences.
    ASSERT_EQ(AppStatics::language(), "de");
    StartSideBar bar;
    const LinkCase cases[] = {
        {"lbInfoMyVlt", "<a href='https://www.veltrano.com/my_veltrano_de.cfm' style='text-decoration: none; "
                        "color: white;'>Mein Veltrano</a>"},
        {"lbInfoHelp", "<a href='help:///_help_contents_' style='text-decoration: none; color: white;'>Hilfe</a>"},
        {"lbInfoHelpPdf",
         "<a href='help:///_help_pdf_' style='text-decoration: none; color: white;'>Handbuch (PDF)</a>"},
        {"lbInfoVideos", "<a href='https://www.veltrano.com/veltrano_marisco_videos_de.cfm' "
                         "style='text-decoration: none; color: white;'>Videos</a>"},
        {"lbInfoPrg", "<a href='https://www.veltrano.com/veltrano_marisco_de.cfm' style='text-decoration: none; "
                      "color: white;'>Marisco Webseite</a>"},
    };
    for (const LinkCase &c : cases) {
        EXPECT_EQ(label(bar, c.label)->text(), c.markup) << c.label;
        // A QLabel that opens external links does so itself and does not emit linkActivated, so
        // help links would never reach the handler of the bar.
        EXPECT_FALSE(label(bar, c.label)->openExternalLinks()) << c.label;
    }
    EXPECT_EQ(hrefOf(label(bar, "lbInfoNewsletter")->text()), "https://www.veltrano.com/newsletter_de.cfm");
    EXPECT_EQ(bar.newsLabel()->newsFeed().url(), QUrl("https://www.veltrano.com/feed-marisco-de"));
}

TEST(StartSideBarForm, AddressesFollowTheConfiguredLanguage)
{
    AppStatics::setLanguage("fi");
    StartSideBar bar;
    // Set back before the first check, because other tests in this process count on "de". It also
    // shows that the addresses are fixed while the bar is built: they still say "fi" although the
    // setting has changed again.
    AppStatics::setLanguage("de");
    EXPECT_EQ(hrefOf(label(bar, "lbInfoMyVlt")->text()), "https://www.veltrano.com/my_veltrano_fi.cfm");
    EXPECT_EQ(hrefOf(label(bar, "lbInfoVideos")->text()), "https://www.veltrano.com/veltrano_marisco_videos_fi.cfm");
    EXPECT_EQ(hrefOf(label(bar, "lbInfoPrg")->text()), "https://www.veltrano.com/veltrano_marisco_fi.cfm");
    EXPECT_EQ(hrefOf(label(bar, "lbInfoNewsletter")->text()), "https://www.veltrano.com/newsletter_fi.cfm");
    // The help target carries no language, so it stays the same as in German.
    EXPECT_EQ(hrefOf(label(bar, "lbInfoHelp")->text()), "help:///_help_contents_");
    EXPECT_EQ(bar.newsLabel()->newsFeed().url(), QUrl("https://www.veltrano.com/feed-marisco-fi"));
}

TEST(StartSideBarForm, IconsFromTheIconManager)
{
    QPointer<IconManager> icons;
    // The manager gets the address of the pointer and is reached through it from here on; no other
    // handle to it is kept.
    new IconManager(&icons);
    {
        // The inner block destroys the bar before the icon manager is deleted below.
        StartSideBar bar;
        for (const char *name : {"icInfoMyVlt", "icInfoHelp", "icInfoHelpPdf", "icInfoVideos", "icInfoPrg"}) {
            auto *icon = bar.findChild<VltHelper::IconLabel *>(name);
            ASSERT_NE(icon, nullptr) << name;
            EXPECT_EQ(icon->iconSize(), icons->toolBarIconSize()) << name;
            EXPECT_FALSE(icon->icon().isNull()) << name;
        }
    }
    delete icons.data();
}

// ---- a translation switches lines off

class NoTranslator : public QTranslator
{
public:
    explicit NoTranslator(QStringList offTexts) : m_offTexts(std::move(offTexts)) {}
    // With no file loaded, the base class would report an empty translator, which
    // installTranslator does not accept as a success.
    bool isEmpty() const override { return false; }
    // A null string means "no translation here", and Qt goes on to other translators and finally
    // to the source text. So texts of other contexts and texts not listed keep their German
    // wording, while a listed one becomes "no", the word that switches its line off.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "StartSideBar") != 0)
            return QString();
        // Listed texts must match the whole source text, except "Newsletter", which matches any
        // source text containing that word.
        const QString text = QString::fromUtf8(sourceText);
        for (const QString &off : m_offTexts)
            if (text == off || (off == "Newsletter" && text.contains(off)))
                return QStringLiteral("no");
        return QString();
    }

private:
    QStringList m_offTexts;
};

// The hidden lines are listed apart from the texts because the two need not match: a text may be
// translated to "no" and its line still stay.
struct OffCase
{
    const char *name;
    QStringList offTexts;
    QStringList hidden;
};

void PrintTo(const OffCase &c, std::ostream *os)
{
    *os << c.name;
}

class StartSideBarTranslation : public ::testing::TestWithParam<OffCase>
{
};

// The translator is installed just for the construction, when the bar reads its texts, and removed
// before the checks so that later tests see German again. All six lines are compared in both
// directions: a line hidden without being listed fails as well as a listed one left showing.
TEST_P(StartSideBarTranslation, NoHidesItsLine)
{
    NoTranslator translator(GetParam().offTexts);
    QCoreApplication::installTranslator(&translator);
    StartSideBar bar;
    QCoreApplication::removeTranslator(&translator);
    for (const char *line : {"wiInfo0", "wiInfo1", "wiInfo2", "wiInfo3", "wiInfo4", "wiInfo5"})
        EXPECT_EQ(widget(bar, line)->isHidden(), GetParam().hidden.contains(line)) << line;
}

// In "Everything" six texts turn into "no" but three lines hide; wiInfo1, wiInfo2 and wiInfo4 must
// remain. The names become part of the test names, so they may hold letters and digits but no
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Lines, StartSideBarTranslation,
    ::testing::Values(OffCase{"Nothing", {}, {}},
                      OffCase{"MyVeltrano", {"Mein Veltrano"}, {"wiInfo0"}},
                      OffCase{"Videos", {"Videos"}, {"wiInfo3"}},
                      OffCase{"Newsletter", {"Newsletter"}, {"wiInfo5"}},
                      // Help, manual and web page stay whatever a translation says.
                      OffCase{"Everything",
                              {"Mein Veltrano", "Hilfe", "Handbuch (PDF)", "Videos", "%1 Webseite", "Newsletter"},
                              {"wiInfo0", "wiInfo3", "wiInfo5"}}),
    [](const ::testing::TestParamInfo<OffCase> &info) { return std::string(info.param.name); });

// ---- clicking the links

class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, given as a string in SetUp. It therefore has to
    // stay a slot of a Q_OBJECT class, and a rename must be made in both places.
    void open(const QUrl &url) { opened << url; }
};

// Replaces both ways out of the side bar: what goes to the desktop services lands in
// browser.opened, what goes to the help lands in helpTargets. A test can then check that a link
// took one way and not the other.
class StartSideBarLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "help" is registered too, so a help link wrongly passed to the desktop services shows up
        // in the recorder instead of being handed to the system.
        for (const char *scheme : {"http", "https", "file", "help"})
            QDesktopServices::setUrlHandler(scheme, &browser, "open");
        setHelpTargetHandler([this](const QString &target) { helpTargets << target; });
    }
    // Both registrations outlive a test but refer to members of this fixture, so they must be gone
    // before it is destroyed.
    void TearDown() override
    {
        setHelpTargetHandler({});
        for (const char *scheme : {"http", "https", "file", "help"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Activates the link the label shows, as a click on it does.
    void click(const char *name)
    {
        QLabel *l = label(bar, name);
        // Emits the signal directly with the address now in the text, so the bar needs no showing
        // and no mouse position over the link.
        emit l->linkActivated(hrefOf(l->text()));
    }

    LinkRecorder browser;
    QStringList helpTargets;
    StartSideBar bar;
};

TEST_F(StartSideBarLinks, HelpLinksReachTheHelpNotTheBrowser)
{
    click("lbInfoHelpPdf");
    click("lbInfoHelp");
    EXPECT_EQ(helpTargets, QStringList({"_help_pdf_", "_help_contents_"}));
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(StartSideBarLinks, WebLinksOpenInTheBrowser)
{
    for (const char *name : {"lbInfoMyVlt", "lbInfoVideos", "lbInfoPrg", "lbInfoNewsletter"})
        click(name);
    EXPECT_EQ(browser.opened, QList<QUrl>({QUrl(URL_MY_ACCOUNT.arg("de")), QUrl(URL_VIDEOS.arg("de")),
                                           QUrl(URL_PRODUCT.arg("de")), QUrl(URL_NEWSLETTER.arg("de"))}));
    EXPECT_TRUE(helpTargets.isEmpty());
}

// ---- news after each showing

TEST(StartSideBarNews, EachShowingReadsTheNewsAgain)
{
    FeedServer server;
    ASSERT_TRUE(server.isListening());
    const QByteArray feed = "<rss><channel><language>de</language><item><title>Neu</title>"
                            "<link>https://www.example.com/1</link></item></channel></rss>";
    server.serve("/feed", feed);
    StartSideBar bar;
    bar.newsLabel()->setFeedUrl(server.url("/feed").toString());
    // Neither building the bar nor setting the address reads the feed; the requests counted below
    // come from showings.
    EXPECT_TRUE(server.requests().isEmpty());

    // Shown, hidden and shown again within a second: two reads.
    bar.show();
    bar.hide();
    bar.show();
    // The three calls above run without the event loop between them, so both reads start from here
    // on. Two requests must arrive; merging the showings into one read would fail.
    ASSERT_TRUE(server.waitForRequests(2));
    const QString news = VltHelper::NewsFeed::newsFromFeed(feed);
    // The server having seen the requests does not mean the answers were handled. The text is
    // compared once no request is pending.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.newsLabel()->newsFeed().pendingRequests() == 0; }, 30000));
    EXPECT_EQ(bar.newsLabel()->text(), news);
    EXPECT_EQ(server.requests(), QStringList({"/feed", "/feed"}));

    // Destroyed before its timer ran: no read, no crash.
    {
        StartSideBar late;
        late.newsLabel()->setFeedUrl(server.url("/feed").toString());
        // The block ends without the event loop running, so this bar goes away with its read still
        // due.
        late.show();
    }
    // Showing a visible widget again does nothing, so it has to be hidden first to count as a new
    // showing.
    bar.hide();
    bar.show();
    ASSERT_TRUE(server.waitForRequests(3));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.newsLabel()->newsFeed().pendingRequests() == 0; }, 30000));
    // Two earlier reads and this one make three. Checked after the waits, so that a stray read
    // from the destroyed bar would have had time to arrive and make it four.
    EXPECT_EQ(server.requests().size(), 3);
}

// ---- the desktop program and the system proxy

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // ASSERT macros return from the function they stand in, which must be void. A failure ends
    // this helper, not the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// With the system proxy switched on in the settings, the program asks the
// proxy named in https_proxy for the news once its window shows.
TEST(StartSideBarProgram, NewsThroughTheSystemProxy)
{
    // The feed server plays the proxy: it need not forward anything, since the first request line
    // it receives is enough.
    FeedServer proxy;
    ASSERT_TRUE(proxy.isListening());
    QTemporaryDir tmp("/tmp/marisco-bar-XXXXXX");
    ASSERT_TRUE(tmp.isValid());
    const QString root = testing::marisco::makeTempDir("sidebar-proxy");
    // In the INI format of QSettings a backslash separates nested groups, so this sets
    // app/config/useSystemProxy. The directory lies below the XDG_CONFIG_HOME given to the
    // program.
    writeFile(root + "/config/veltrano-software/Veltrano Marisco/1.conf", "[app]\nconfig\\useSystemProxy=true\n");
    // Own temporary, home and configuration directories keep the settings of the user out, and the
    // offscreen platform needs no display. The port is known only now that the proxy listens.
    QProcessEnvironment env = testing::marisco::childEnvironment(
        {"TMPDIR=" + tmp.path(), "HOME=" + root + "/home", "XDG_CONFIG_HOME=" + root + "/config",
         "QT_QPA_PLATFORM=offscreen", QString("https_proxy=http://127.0.0.1:%1").arg(proxy.port())});
    // Any of these inherited from the surroundings could exempt the host from the proxy or name a
    // different one.
    for (const char *name : {"no_proxy", "NO_PROXY", "http_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"})
        env.remove(name);

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationDirPath() + "/marisco", QStringList());
    ASSERT_TRUE(program.waitForStarted());
    // The answer is kept and judged further down, so that the program is stopped whatever it is.
    // By then its error output is complete for the failure message.
    const bool asked = proxy.waitForRequests(1, 60000);
    program.kill();
    program.waitForFinished();
    ASSERT_TRUE(asked) << program.readAllStandardError().toStdString();
    // HTTPS goes through a proxy as a tunnel, so the proxy sees host and port but no path. Section
    // 0 to 1 keeps the first two words and drops the protocol version.
    EXPECT_EQ(proxy.requestLines().value(0).section(' ', 0, 1), "CONNECT www.veltrano.com:443");
}

} // namespace

#include "test_StartSideBar.moc"
