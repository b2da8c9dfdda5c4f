// The help manager in the running program: the viewer configured from the
// program's folders and language, its three actions, every way a help
// request comes in (targets, "help:" links, the GUI's help requests, the sound
// module), the PDF manual through the desktop, requests that would smuggle a
// second command to the viewer, and the collections the build wrote.
#include "HelpManager.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHelpEngineCore>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QUrl>

#include "AppStatics.h"
#include "FakeHelpViewer.h"
#include "GuiFixture.h"
#include "HelpFiles.h"
#include "MessageCatcher.h"
#include "ToolsGui.h"
#include "gui/HelpRequests.h"
#include "gui/MainWindow.h"
#include "kernel/sound/SoundManager.h"
#include "vltHelper/QtAssistant.h"

using namespace guiTest;
using testing::marisco::FakeHelpViewer;

namespace {

// Catches what the desktop would open for a "file" URL.
class FileUrlCatcher : public QObject
{
    Q_OBJECT
public:
    FileUrlCatcher() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~FileUrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

QString address(const QString &lang, const QString &target)
{
    return "qthelp://com.veltrano.vltTrellune-light-" + lang + "/doc/vltTrellune-light-" + lang + ".html#" + target;
}

class HelpManagerTest : public GuiFixture
{
protected:
    void beforeGui() override
    {
        languageBefore = AppStatics::language();
        AppStatics::setLanguage(language());
    }
    void SetUp() override
    {
        GuiFixture::SetUp();
        help = gui->helpManager();
        ASSERT_TRUE(help);
        viewer = std::make_unique<FakeHelpViewer>(dir);
        help->assistant()->setDir(FakeHelpViewer::dir());
        help->assistant()->setProgramName(FakeHelpViewer::programName());
    }
    void TearDown() override
    {
        GuiFixture::TearDown();
        AppStatics::setLanguage(languageBefore);
    }
    virtual QString language() const { return "de"; }

    QString languageBefore;
    HelpManager *help = nullptr;
    std::unique_ptr<FakeHelpViewer> viewer;
};

TEST_F(HelpManagerTest, ConfiguresTheViewerAndOffersItsActions)
{
    VltHelper::QtAssistant *launcher = gui->helpManager()->assistant();
    // The set-up above pointed the launcher at the fake viewer; a fresh
    // manager shows the program's own configuration.
    QPointer<HelpManager> second;
    new HelpManager(&second);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->assistant()->dir(), QLibraryInfo::location(QLibraryInfo::BinariesPath));
    EXPECT_EQ(second->assistant()->programName(), "assistant");
    EXPECT_EQ(second->assistant()->language(), "de");
    EXPECT_EQ(second->assistant()->collectionFile(), App::helpDir() + "/vltMarisco-de.qhc");
    EXPECT_EQ(second->assistant()->cacheDirName(), "veltrano-software/Veltrano Marisco 1/doc");
    EXPECT_EQ(second->assistant()->dirSettingsKey(), "lastQtAssistantDir");
    EXPECT_FALSE(second->assistant()->startHint().isEmpty());
    delete second;
    EXPECT_TRUE(launcher);

    struct Row
    {
        const char *text, *statusTip;
        QList<QKeySequence> shortcuts;
    };
    const Row rows[] = {
        {"I&nhalt", "Inhaltsverzeichnis der Hilfe anzeigen", QKeySequence::keyBindings(QKeySequence::HelpContents)},
        {"&Stichwortsuche", "Stichwortsuche (Index) der Hilfe anzeigen", {}},
        {"&PDF-Handbuch", "Das Handbuch als PDF-Dokument anzeigen", {}},
    };
    for (int i = 0; i < 3; ++i) {
        QAction *a = help->action(i);
        ASSERT_TRUE(a) << i;
        EXPECT_EQ(a->text(), rows[i].text);
        EXPECT_EQ(a->statusTip(), rows[i].statusTip);
        EXPECT_EQ(a->shortcuts(), rows[i].shortcuts);
        QString tip = QString(rows[i].text).remove('&');
        appendShortcutsText(tip, rows[i].shortcuts);
        EXPECT_EQ(a->toolTip(), tip);
        EXPECT_EQ(a->parent(), help);
    }
    EXPECT_FALSE(rows[0].shortcuts.isEmpty());
    EXPECT_EQ(help->action(3), nullptr);
    EXPECT_EQ(help->action(-1), nullptr);

    // The main window's help menu holds them.
    QList<QAction *> menuActions;
    for (QAction *menu : gui->mainWindow()->menuBar()->actions())
        if (menu->menu())
            menuActions += menu->menu()->actions();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(menuActions.contains(help->action(i))) << i;

    // Gone with the GUI.
    QPointer<HelpManager> guarded = help;
    gui.reset();
    EXPECT_TRUE(guarded.isNull());
}

TEST_F(HelpManagerTest, EveryRequestReachesOneViewer)
{
    FileUrlCatcher files;
    // A "help:" link opened anywhere takes its turn in the event loop.
    const auto viaDesktop = [](const char *link) {
        EXPECT_TRUE(QDesktopServices::openUrl(QUrl(link)));
        QCoreApplication::processEvents();
    };
    help->openTarget("tabStart");
    ASSERT_TRUE(viewer->waitForCommand("setSource " + address("de", "tabStart")));
    // Later requests, from every way in, reuse the running viewer.
    help->openTarget("_help_contents_");
    help->action(HelpManager::ACT_INDEX)->trigger();
    viaDesktop("help:///configExpert");
    viaDesktop("help:///_help_contents_");
    openHelpTarget("singing");
    openHelpLink("help:///useSpleeter");
    emit theKernel->soundManager()->si_help("soundFontDlg");
    // The PDF manual goes to the desktop, not to the viewer.
    viaDesktop("help:///_help_pdf_");
    help->openTarget("tabExport");
    ASSERT_TRUE(viewer->waitForCommand("setSource " + address("de", "tabExport")));

    EXPECT_EQ(viewer->starts().size(), 1);
    EXPECT_EQ(viewer->commands(),
              (QStringList{"setSource " + address("de", "tabStart"), "show contents", "show index",
                           "setSource " + address("de", "configExpert"), "show contents",
                           "setSource " + address("de", "singing"), "setSource " + address("de", "useSpleeter"),
                           "setSource " + address("de", "configPlayback"), "setSource " + address("de", "tabExport")}));
    EXPECT_EQ(files.urls, QList<QUrl>{QUrl::fromLocalFile(App::helpDir() + "/vltMarisco-de.pdf")});
}

TEST_F(HelpManagerTest, ThePdfManualStartsNoViewer)
{
    FileUrlCatcher files;
    help->action(HelpManager::ACT_PDF)->trigger();
    help->openTarget("_help_pdf_");
    EXPECT_EQ(files.urls.size(), 2);
    for (const QUrl &url : files.urls)
        EXPECT_EQ(url, QUrl::fromLocalFile(App::helpDir() + "/vltMarisco-de.pdf"));
    EXPECT_FALSE(help->assistant()->isRunning());
    EXPECT_TRUE(viewer->lines().isEmpty());
}

// The viewer ends a command at a line break or NUL and splits a line at ";":
// a help link holding one must not reach it.
TEST_F(HelpManagerTest, TargetsThatWouldChainCommandsAreNotSent)
{
    testing::marisco::MessageCatcher messages;
    for (const char *link : {"help:///a%0Ashow%20index", "help:///a;show%20index", "help:///a%0Dshow%20index",
                             "help:///a%00show%20index", "help:///a%3Bshow%20index"})
        QDesktopServices::openUrl(QUrl(link));
    help->openTarget("a\nshow index");
    QCoreApplication::processEvents();
    EXPECT_FALSE(help->assistant()->isRunning());
    EXPECT_EQ(messages.messages().size(), 6);

    help->openTarget("tabTempo");
    ASSERT_TRUE(viewer->waitForCommand("setSource " + address("de", "tabTempo")));
    EXPECT_EQ(viewer->commands(), QStringList{"setSource " + address("de", "tabTempo")});
    // Other odd characters travel encoded, inside the address.
    help->openTarget("a b#c");
    ASSERT_TRUE(viewer->waitForCommand("setSource " + address("de", "a%20b%23c")));
}

// The configured language picks the collection, the manual and the viewer's
// LANG.
struct LanguageCase
{
    const char *language, *helpLanguage, *lang;
};

class HelpManagerLanguage : public HelpManagerTest, public ::testing::WithParamInterface<LanguageCase>
{
protected:
    QString language() const override { return GetParam().language; }
};

TEST_P(HelpManagerLanguage, PicksCollectionManualAndViewerLanguage)
{
    const LanguageCase &c = GetParam();
    FileUrlCatcher files;
    QDesktopServices::openUrl(QUrl("help:///_help_pdf_"));
    QCoreApplication::processEvents();
    EXPECT_EQ(files.urls,
              QList<QUrl>{QUrl::fromLocalFile(App::helpDir() + "/vltMarisco-" + c.helpLanguage + ".pdf")});

    help->on_helpUrl(QUrl("help:///configPlayback"));
    ASSERT_TRUE(viewer->waitForCommand("setSource " + address(c.helpLanguage, "configPlayback")));
    EXPECT_EQ(viewer->args(), (QStringList{"-collectionFile",
                                           App::helpDir() + "/vltMarisco-" + c.helpLanguage + ".qhc",
                                           "-enableRemoteControl"}));
    EXPECT_TRUE(viewer->lines().contains(QString("LANG ") + c.lang));
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpManagerLanguage,
                         ::testing::Values(LanguageCase{"de", "de", "de"}, LanguageCase{"un", "us", "en"},
                                           LanguageCase{"gb", "gb", "en"}, LanguageCase{"fi", "fi", "fi"}),
                         [](const auto &info) { return std::string(info.param.language); });

// Every help language's collection that the build wrote resolves every
// target's address to its page, with the target as an anchor; the manual is
// a PDF beside it.
TEST(HelpCollections, ResolveEveryTargetInEveryLanguage)
{
    const QString scratch = testing::marisco::makeTempDir("helpcollections");
    for (const QString &lang : helpFiles::languages()) {
        const QString base = QStringLiteral(MARISCO_HELP_DIR) + "/vltMarisco-" + lang;
        QFile pdf(base + ".pdf");
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << lang.toStdString();
        EXPECT_TRUE(pdf.read(5) == "%PDF-") << lang.toStdString();

        // The engine may write to its collection: read a copy, with the
        // compressed help beside it as in the help folder.
        const QString copyDir = scratch + "/" + lang;
        ASSERT_TRUE(QDir().mkpath(copyDir));
        ASSERT_TRUE(QFile::copy(base + ".qhc", copyDir + "/vltMarisco-" + lang + ".qhc"));
        ASSERT_TRUE(QFile::copy(base + ".qch", copyDir + "/vltMarisco-" + lang + ".qch"));
        QHelpEngineCore engine(copyDir + "/vltMarisco-" + lang + ".qhc");
        ASSERT_TRUE(engine.setupData()) << engine.error().toStdString();
        EXPECT_EQ(engine.registeredDocumentations(), QStringList{"com.veltrano.vltTrellune-light-" + lang});
        for (const QString &target : helpFiles::targets()) {
            const QUrl url(address(lang, target));
            EXPECT_TRUE(engine.findFile(url).isValid()) << url.toString().toStdString();
            const QString page = QString::fromUtf8(engine.fileData(url));
            EXPECT_TRUE(page.contains("<a name=\"" + target + "\">")) << url.toString().toStdString();
            EXPECT_TRUE(page.contains(lang == "de" ? "Einstellungen" : "Settings")) << lang.toStdString();
        }
    }
}

} // namespace

#include "test_HelpManager.moc"
