// The GUI object: its managers and main window, the start-up chain with files
// from the command line and from later starts, the busy GUI that drops a
// handed-over file, the start-screen flag, the status-bar messages and the
// warning marks.
#include "gui/app/Gui.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "AppTestWorld.h"
#include "CBackgrWorkProtDlg.h"
#include "GuiFixture.h"
#include "IconManager.h"
#include "gui/MainWindow.h"
#include "kernel/AbstractDoc.h"

using namespace guiTest;

namespace {

constexpr int ANALYSIS_WAIT_MS = 120000;

class GuiTest : public GuiFixture
{
};

// The command line's file: the test main named world.startFile; here it is a
// real recording.
class GuiStartTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        QFile::remove(appTest::world.startFile);
        ASSERT_TRUE(QFile::copy(makeRecording(testing::marisco::makeTempDir("start"), "take.wav"),
                                appTest::world.startFile));
        GuiFixture::SetUp();
    }
    bool keepStartFile() const override { return true; }
};

void handOver(const QString &file) { theApp->on_receivedMessage(0, ("ACTIVATE\r" + file).toUtf8()); }

TEST_F(GuiTest, BuildsItsManagersAndShowsTheMainWindow)
{
    EXPECT_EQ(theGui, gui.get());
    EXPECT_TRUE(gui->iconManager());
    EXPECT_TRUE(gui->styleManager());
    EXPECT_TRUE(gui->guiDocManager());
    EXPECT_TRUE(gui->displayManager());
    // Not joined yet.
    EXPECT_EQ(gui->editManager(), nullptr);
    EXPECT_EQ(gui->configManager(), nullptr);
    EXPECT_EQ(gui->prgManager(), nullptr);
    EXPECT_EQ(gui->helpManager(), nullptr);
    EXPECT_EQ(gui->remoteManager(), nullptr);
    ASSERT_TRUE(gui->mainWindow());
    EXPECT_TRUE(gui->mainWindow()->isVisible());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_TRUE(gui->isStartScreenVisible());

    EXPECT_EQ(Gui::soundModuleIconIds(), (QList<int>{0, 1, 2, 3, 4, 5, 7, 9}));
    EXPECT_EQ(Gui::soundModuleIconNames(), (QStringList{"warnField", "helpField", "transposeDown", "transposeUp",
                                                        "transpose", "soundTest", "arrowRight", "delete"}));
    for (const QString &name : Gui::soundModuleIconNames())
        EXPECT_FALSE(gui->iconManager()->icon(name).isNull()) << name.toStdString();
    EXPECT_EQ(Gui::soundFontOfferTitle(), "Willkommen bei Veltrano Marisco 1");
    EXPECT_EQ(gui->soundFontOfferText(), "<p>Dies können Sie auch später tun.</p><p>Menü: Extras -- Einstellungen "
                                         "-- Sound -- Vorspiel -- Soundfont herunterladen.</p>");

    QSignalSpy ticks(gui.get(), &Gui::si_timer);
    EXPECT_TRUE(ticks.wait(5000));

    // The kernel's progress requests get dialogs on the main window.
    CBackgrWorkProt *prot = kernel->createBackgrWorkProt("Laden");
    auto *dlg = dynamic_cast<CBackgrWorkProtDlg *>(prot);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->dialog()->parentWidget(), gui->mainWindow());
    EXPECT_EQ(dlg->dialog()->labelText(), "Laden");
    delete prot;

    QPointer<MainWindow> window = gui->mainWindow();
    gui.reset();
    EXPECT_EQ(theGui, nullptr);
    EXPECT_TRUE(window.isNull());
}

TEST_F(GuiStartTest, OpensTheStartFileAtTheChainsSecondStepAndLaterOnesAtOnce)
{
    QCoreApplication::processEvents();
    EXPECT_LE(gui->chainStep(), int(Gui::CHAIN_REMOTE));
    EXPECT_TRUE(dm->docs().isEmpty());

    // Handed over before the chain's second step: it replaces the command
    // line's file and waits for that step.
    const QString early = makeRecording(dir, "early.wav");
    handOver(early);
    EXPECT_TRUE(dm->docs().isEmpty());

    QSignalSpy created(dm, &DocManager::si_docCreated);
    ASSERT_TRUE(created.wait(ANALYSIS_WAIT_MS));
    EXPECT_GE(gui->chainStep(), int(Gui::CHAIN_FILE));
    ASSERT_EQ(dm->docs().size(), 1);
    EXPECT_EQ(dm->currDoc()->fileName(), early);

    // From now on a handed-over file opens at once (closing the current
    // project first, without a prompt since it is unchanged).
    dm->currDoc()->setModified(false);
    handOver(recording);
    ASSERT_EQ(dm->docs().size(), 1);
    EXPECT_EQ(dm->currDoc()->fileName(), recording);
    EXPECT_TRUE(answers.shown().isEmpty());

    // "ACTIVATE" alone brings the window up, also out of the minimised state,
    // and opens nothing.
    gui->mainWindow()->showMinimized();
    theApp->on_receivedMessage(0, "ACTIVATE");
    EXPECT_FALSE(gui->mainWindow()->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(dm->currDoc()->fileName(), recording);
}

TEST_F(GuiTest, DropsAFileHandedOverWhileBusy)
{
    QSignalSpy step(gui.get(), &Gui::si_timer);
    while (gui->chainStep() < Gui::CHAIN_FILE)
        ASSERT_TRUE(step.wait(10000));
    const QString later = makeRecording(dir, "later.wav");

    // While a modal dialog is open.
    QDialog modal(gui->mainWindow());
    QTimer::singleShot(0, &modal, [&] {
        handOver(later);
        modal.reject();
    });
    modal.exec();
    EXPECT_TRUE(dm->docs().isEmpty());

    // While a recording becomes a project: its run lets the message through.
    bool handedOver = false;
    QTimer::singleShot(0, [&] {
        handOver(later);
        handedOver = true;
    });
    AbstractDoc *doc = docs->openFile(recording);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(handedOver);
    ASSERT_EQ(dm->docs().size(), 1);
    EXPECT_EQ(dm->currDoc(), doc);
    EXPECT_EQ(doc->fileName(), recording);
    EXPECT_FALSE(docs->isOpening());
}

TEST_F(GuiTest, StartScreenFlagSignalsOnlyChanges)
{
    QSignalSpy spy(gui.get(), &Gui::si_startScreenVisibleChanged);
    gui->setStartScreenVisible(true);
    EXPECT_EQ(spy.count(), 0);
    gui->setStartScreenVisible(false);
    gui->setStartScreenVisible(false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toBool(), false);
    EXPECT_FALSE(gui->isStartScreenVisible());
    gui->setStartScreenVisible(true);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(GuiTest, ShowsInfoOnlyWhileTheMainWindowIsVisible)
{
    QStatusBar *bar = gui->mainWindow()->statusBar();
    gui->showInfo("Analyse läuft");
    EXPECT_EQ(bar->currentMessage(), "Analyse läuft");
    gui->showInfo(QString());
    EXPECT_EQ(bar->currentMessage(), "");
    gui->mainWindow()->hide();
    gui->showInfo("versteckt");
    EXPECT_EQ(bar->currentMessage(), "");
}

TEST_F(GuiTest, MarksAndClearsWarnings)
{
    QLineEdit edit;
    Gui::setWarning(&edit, "Zu lang");
    EXPECT_EQ(edit.toolTip(), "Zu lang");
    // "background: <colour>;"
    const QString colour = edit.styleSheet().section(' ', 1).remove(';');
    EXPECT_EQ(QColor(colour), QColor("#ffc8c8")) << edit.styleSheet().toStdString();
    Gui::setWarning(&edit, QString());
    EXPECT_EQ(edit.toolTip(), "");
    EXPECT_EQ(edit.styleSheet(), "");
}

} // namespace
