// The program manager in the running program: its actions, the about
// information, the about-Qt box, and the online updater. No updater exists:
// without the plug-in, and with a "vltUpdater" that is no plug-in or has
// another interface, the about table shows an empty version, the start-up
// check is skipped and the update action says the plug-in is missing. A test
// plug-in proves the loading path: what it is handed, its signals, the check
// at the end of the start-up chain, and the quit request that the main window
// may refuse.
#include "PrgManager.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include "AppStatics.h"
#include "GuiFixture.h"
#include "IconManager.h"
#include "Stavira.h"
#include "ToolsGui.h"
#include "VltUpdaterInterface.h"
#include "gui/MainWindow.h"
#include "kernel/sound/SoundManager.h"

using namespace guiTest;

namespace {

enum class Plugin
{
    None,
    Updater,
    NoPlugin,
    OtherInterface,
};

// The module folder of the test, with the plug-in under the name the program
// asks for.
class PrgManagerFixture : public GuiFixture
{
protected:
    void beforeGui() override
    {
        moduleBefore = AppStatics::moduleDir();
        AppStatics::setModuleDir(testing::marisco::makeTempDir("module"));
        ASSERT_TRUE(QDir().mkpath(AppStatics::pluginsDir()));
        const QString target = AppStatics::pluginsDir() + "/libvltUpdater.so";
        switch (plugin()) {
        case Plugin::None:
            break;
        case Plugin::Updater:
            ASSERT_TRUE(QFile::copy(MARISCO_TEST_UPDATER, target));
            break;
        case Plugin::NoPlugin: {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("this is no shared library\n");
            break;
        }
        case Plugin::OtherInterface:
            ASSERT_TRUE(QFile::copy(MARISCO_OTHER_PLUGIN, target));
            break;
        }
    }
    void SetUp() override
    {
        GuiFixture::SetUp();
        prg = gui->prgManager();
        ASSERT_TRUE(prg);
    }
    void TearDown() override
    {
        GuiFixture::TearDown();
        AppStatics::setModuleDir(moduleBefore);
    }
    virtual Plugin plugin() const = 0;

    // Waits, keeping the events flowing, until the condition holds; false
    // when it does not within the (generous) bound.
    template <typename Condition>
    static bool waitFor(Condition condition, int boundMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > boundMs)
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return true;
    }

    QString moduleBefore;
    PrgManager *prg = nullptr;
};

class PrgManagerTest : public PrgManagerFixture
{
protected:
    Plugin plugin() const override { return Plugin::None; }
};

TEST_F(PrgManagerTest, OffersItsActionsAndTheAboutInformation)
{
    struct Row
    {
        const char *text, *statusTip;
        QAction::MenuRole role;
        bool icon;
    };
    const Row rows[] = {
        {"&Info über Veltrano Marisco...", "Info über das Programm anzeigen", QAction::AboutRole, true},
        {"Info über &Qt...", "Info zur Oberflächen-Bibliothek Qt anzeigen", QAction::AboutQtRole, true},
        {"&Online-Aktualisierung...", "Einstellungen zur kostenlosen Online-Aktualisierung", QAction::NoRole, false},
    };
    for (int i = 0; i < 3; ++i) {
        QAction *a = prg->action(i);
        ASSERT_TRUE(a) << i;
        EXPECT_EQ(a->text(), rows[i].text);
        EXPECT_EQ(a->statusTip(), rows[i].statusTip);
        EXPECT_EQ(a->menuRole(), rows[i].role);
        EXPECT_EQ(!a->icon().isNull(), rows[i].icon) << i;
        EXPECT_TRUE(a->shortcuts().isEmpty());
        // Qt's own tool tip: the text without "&" and the trailing dots; no
        // shortcuts to append.
        EXPECT_EQ(a->toolTip(), QString(rows[i].text).remove('&').remove("..."));
    }
    EXPECT_EQ(prg->action(3), nullptr);
    EXPECT_EQ(prg->action(-1), nullptr);

    EXPECT_EQ(PrgManager::aboutHeading(), "Veltrano Marisco 1.0 - 00");
    const QVector<QPair<QString, QString>> expected = {
        {"Veltrano Marisco", "1.0.0.2"},
        {"Stavira", Stavira::version()},
        {"QuaZIP", ""},
        {"RtfEmfLib", ""},
        {"PythonSupport", ""},
        {"veltrano-tune", theKernel->soundManager()->soundModuleVersion()},
        {"vltUpdater", ""},
        {"Qt Runtime", qVersion()},
    };
    EXPECT_EQ(prg->aboutRows(), expected);
    EXPECT_FALSE(Stavira::version().isEmpty());
    // The acknowledgements name what the program really uses, with licences.
    for (const char *name : {"Qt 5.15", "Qt Assistant", "FluidSynth", "LAME", "FFmpeg", "Bravura",
                             "FluidR3_GM.sf2", "Lesser General Public License", "SIL Open Font License",
                             "MIT"})
        EXPECT_TRUE(PrgManager::acknowledgementsText().contains(name)) << name;

    // The about box on the main window shows heading, credits and table.
    ShownDialog shown;
    QWidget *parent = nullptr;
    QString details;
    answers.answer([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_TRUE(box);
        parent = box->parentWidget();
        shown.title = box->windowTitle();
        shown.text = box->text();
        details = box->detailedText();
        box->accept();
    });
    prg->action(PrgManager::ACT_INFO)->trigger();
    EXPECT_EQ(parent, gui->mainWindow());
    EXPECT_EQ(shown.title, "Info über Veltrano Marisco");
    EXPECT_EQ(shown.text, prg->aboutText());
    EXPECT_TRUE(shown.text.contains("<h3>Veltrano Marisco 1.0 - 00</h3>"));
    EXPECT_TRUE(shown.text.contains("<td>Qt Runtime</td><td>&nbsp;&nbsp;" + QString(qVersion()) + "</td>"));
    EXPECT_TRUE(shown.text.contains(PrgManager::creditsText()));
    EXPECT_EQ(details, PrgManager::acknowledgementsText());

    // The about-Qt box.
    answers.cancel();
    prg->action(PrgManager::ACT_INFO_QT)->trigger();
    ASSERT_EQ(answers.shown().size(), 2);
    EXPECT_TRUE(answers.shown()[1].text.contains("Qt")) << answers.shown()[1].text.toStdString();

    // The main window's help menu holds the three.
    QList<QAction *> menuActions;
    for (QAction *menu : gui->mainWindow()->menuBar()->actions())
        if (menu->menu())
            menuActions += menu->menu()->actions();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(menuActions.contains(prg->action(i))) << i;

    // Nothing named vltUpdater lies in the program's plug-in folder.
    const QDir built(QStringLiteral(MARISCO_BIN_DIR) + "/plugins");
    EXPECT_TRUE(built.entryList({"*vltUpdater*"}).isEmpty());

    QPointer<PrgManager> guarded = prg;
    gui.reset();
    EXPECT_TRUE(guarded.isNull());
}

// Without a usable plug-in: no updater, an empty version, the start-up check
// skipped, and the update action's box on the main window.
class PrgManagerWithoutUpdater : public PrgManagerFixture, public ::testing::WithParamInterface<Plugin>
{
protected:
    Plugin plugin() const override { return GetParam(); }
};

TEST_P(PrgManagerWithoutUpdater, ReportsTheMissingPluginOnlyWhenAsked)
{
    EXPECT_EQ(prg->updater(), nullptr);
    EXPECT_EQ(prg->aboutRows().value(6), (QPair<QString, QString>{"vltUpdater", ""}));
    // The whole start-up chain runs without a box.
    ASSERT_TRUE(waitFor([&] { return gui->chainStep() == Gui::CHAIN_WELCOME; }));
    prg->scheduleUpdateCheck();
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.shown().isEmpty());

    QWidget *parent = nullptr;
    answers.answer([&](QWidget *w) {
        parent = w->parentWidget();
        qobject_cast<QDialog *>(w)->accept();
    });
    prg->action(PrgManager::ACT_UPDATE)->trigger();
    ASSERT_EQ(answers.shown().size(), 1);
    const ShownDialog &box = answers.shown()[0];
    EXPECT_EQ(box.title, "Online-Aktualisierung");
    EXPECT_EQ(box.text, "Das Plugin für die Online-Aktualisierung ist nicht verfügbar.");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(parent, gui->mainWindow());
}

INSTANTIATE_TEST_SUITE_P(Plugins, PrgManagerWithoutUpdater,
                         ::testing::Values(Plugin::None, Plugin::NoPlugin, Plugin::OtherInterface),
                         [](const auto &info) {
                             switch (info.param) {
                             case Plugin::None:
                                 return "Missing";
                             case Plugin::NoPlugin:
                                 return "NoPlugin";
                             case Plugin::OtherInterface:
                                 return "OtherInterface";
                             default:
                                 return "Updater";
                             }
                         });

class PrgManagerUpdater : public PrgManagerFixture
{
protected:
    Plugin plugin() const override { return Plugin::Updater; }
    QStringList calls() const { return root()->property("calls").toStringList(); }
    QObject *root() const { return prg->updater()->object(); }
};

// Refuses to close, as the window does when the user cancels a save prompt.
class CloseRefusal : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        return true;
    }
};

TEST_F(PrgManagerUpdater, AttachesTheUpdaterAndFollowsItsSignals)
{
    ASSERT_TRUE(prg->updater());
    EXPECT_EQ(prg->aboutRows().value(6), (QPair<QString, QString>{"vltUpdater", "2.4.1 (test)"}));
    // Attached once the main window showed.
    EXPECT_EQ(calls(), (QStringList{"setLanguage " + AppStatics::language(), "setProductName Veltrano Marisco",
                                    "attachToWindow"}));
    EXPECT_EQ(root()->property("window").value<quintptr>(), reinterpret_cast<quintptr>(gui->mainWindow()));

    // Its own signal reaches its own dialog.
    QMetaObject::invokeMethod(root(), "emitUpdateFound");
    EXPECT_EQ(calls().mid(3), QStringList{"showUpdateDialog"});

    // The update action shows its settings, no box.
    prg->action(PrgManager::ACT_UPDATE)->trigger();
    EXPECT_EQ(calls().mid(4), QStringList{"showSettings"});
    EXPECT_TRUE(answers.shown().isEmpty());

    // The check follows the end of the start-up chain, once.
    ASSERT_TRUE(waitFor([&] { return calls().contains("check"); }));
    EXPECT_EQ(gui->chainStep(), int(Gui::CHAIN_WELCOME));
    EXPECT_EQ(calls().count("check"), 1);
    // Scheduled, not called at once.
    prg->scheduleUpdateCheck();
    EXPECT_EQ(calls().count("check"), 1);
    ASSERT_TRUE(waitFor([&] { return calls().count("check") == 2; }));
}

TEST_F(PrgManagerUpdater, AQuitRequestClosesTheMainWindowUnlessItRefuses)
{
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    MainWindow *window = gui->mainWindow();
    ASSERT_TRUE(window->isVisible());

    CloseRefusal refusal;
    window->installEventFilter(&refusal);
    bool answer = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(root(), "askQuit", Q_RETURN_ARG(bool, answer)));
    EXPECT_FALSE(answer);
    EXPECT_TRUE(window->isVisible());
    window->removeEventFilter(&refusal);

    ASSERT_TRUE(QMetaObject::invokeMethod(root(), "askQuit", Q_RETURN_ARG(bool, answer)));
    EXPECT_TRUE(answer);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(calls().mid(3), (QStringList{"quit answered false", "quit answered true"}));
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
}

} // namespace
