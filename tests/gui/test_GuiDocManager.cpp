// The GUI document manager on real recordings and projects: its actions, the
// views and their windows, opening with one project at a time, the save
// prompt, saving with the proposal and its messages, damaged and foreign
// files, and the recent files with their store.
#include "GuiDocManager.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>

#include "GuiFixture.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogEditor.h"
#include "ToolsGui.h"
#include "ToolsText.h"
#include "gui/MainWindow.h"
#include "gui/views/AbstractView.h"
#include "gui/views/RecogView.h"
#include "kernel/AbstractDoc.h"
#include "gui/views/RecogViewGuiData.h"
#include "vltHelper/DropMdiArea.h"
#include "vltHelper/SplitMdiArea.h"

using namespace guiTest;

namespace {

using GuiDocManagerTest = GuiFixture;

// A recognition view's state, as the project file keeps it.
QVariant viewState()
{
    RecogViewGuiData d;
    d.valid = true;
    d.displayMode = 1;
    d.zooms = {1.5, 2.0, 0.5, 1.0};
    d.viewSettings.workRaster.denominator = 16;
    d.toneEditSettings.sync = false;
    d.splitterState = QByteArray("\x01\x02", 2);
    d.scrollPos = {3.25};
    return QVariant::fromValue(d);
}

QByteArray firstBytes(const QString &path, int n)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// ---------------------------------------------------------------- actions

struct ActionRow
{
    int index;
    const char *text;
    bool icon;
    QKeySequence::StandardKey key;
    const char *statusTip;
};

const ActionRow ACTION_ROWS[] = {
    {0, "Projekt &öffnen...", true, QKeySequence::Open,
     "Ein vorhandenes Projekt öffnen, oder ein neues aus Audio-Datei erstellen"},
    {1, "Projekt s&chließen", false, QKeySequence::UnknownKey, "Das aktive Projekt schließen"},
    {2, "Projekt &speichern", true, QKeySequence::Save, "Das aktive Projekt (unter vorhandenem Namen) speichern"},
    {3, "Projekt speichern &unter...", false, QKeySequence::SaveAs, "Das aktive Projekt unter neuem Namen speichern"},
    {4, "Forschungs-Dok öffnen...", false, QKeySequence::UnknownKey, "Ein Forschungs-Dok öffnen"},
    {5, "&Noten...", false, QKeySequence::UnknownKey, "Das Notenbild exportieren"},
    {6, "&Neues Fenster", false, QKeySequence::UnknownKey, "Ein weiteres Fenster für das aktive Projekt öffnen"},
    {7, "N&ebeneinander teilen", true, QKeySequence::UnknownKey,
     "Die Arbeitsfläche oder aktive Teilfläche in zwei Hälften nebeneinander aufteilen"},
    {8, "&Untereinander teilen", true, QKeySequence::UnknownKey,
     "Die Arbeitsfläche oder aktive Teilfläche in zwei Hälften untereinander aufteilen"},
    {9, "&Teilung aufheben", false, QKeySequence::UnknownKey,
     "Die Teilung aufheben. Die aktive Teilfläche bleibt dabei bestehen."},
    {10, "&Fenster...", false, QKeySequence::UnknownKey, "Dialog zum Verwalten aller Fenster"},
};

// Enabled states of actions 0 to 10.
QVector<bool> enabledStates(const GuiDocManager *docs)
{
    QVector<bool> out;
    for (int i = 0; i < GuiDocManager::NUM_ACTIONS; ++i)
        out << docs->action(i)->isEnabled();
    return out;
}

TEST_F(GuiDocManagerTest, ActionsCarryTheirTextsKeysAndRules)
{
    for (const ActionRow &row : ACTION_ROWS) {
        SCOPED_TRACE(row.index);
        QAction *act = docs->action(row.index);
        ASSERT_NE(act, nullptr);
        EXPECT_EQ(act->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(act->statusTip(), QString::fromUtf8(row.statusTip));
        EXPECT_EQ(!act->icon().isNull(), row.icon);
        const QList<QKeySequence> keys = row.key == QKeySequence::UnknownKey ? QList<QKeySequence>()
                                                                               : QKeySequence::keyBindings(row.key);
        EXPECT_EQ(act->shortcuts(), keys);
        if (!keys.isEmpty()) {
            EXPECT_TRUE(act->toolTip().contains(keys.first().toString(QKeySequence::NativeText)))
                << act->toolTip().toStdString();
        }
    }
    // The test main switched research mode on.
    EXPECT_TRUE(docs->action(4)->isVisible());
    EXPECT_EQ(enabledStates(docs), (QVector<bool>{true, false, false, false, true, false, false, false, false,
                                                  false, false}));
    ASSERT_TRUE(docs->openFile(recording));
    // The area can split now; nothing is split yet.
    EXPECT_EQ(enabledStates(docs), (QVector<bool>{true, true, true, true, true, true, true, true, true,
                                                  false, true}));
}

// The score export opens the dialog on the current project; the accepted
// settings become one undoable step, and the view keeps its selection.
TEST_F(GuiDocManagerTest, ScoreExportRecordsTheAcceptedSettingsAsOneStep)
{
    auto *doc = qobject_cast<RecogDoc *>(docs->openFile(recording));
    ASSERT_NE(doc, nullptr);
    auto *view = qobject_cast<RecogView *>(docs->currView());
    ASSERT_NE(view, nullptr);
    RecogSel sel;
    sel.setBeatMarks({0});
    // Shown with scrolling, so that the view keeps beat marks in its mode
    // (as far as the recording has any).
    view->setSelection(sel, true, 63);
    const RecogSel kept = view->selection();
    const int stepsBefore = doc->editor()->currentIndex();

    // Cancelled: nothing is recorded.
    answers.cancel();
    docs->action(GuiDocManager::ACT_EXPORT_SCORE)->trigger();
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.shown()[0].title, "Notenexport");
    EXPECT_EQ(doc->editor()->currentIndex(), stepsBefore);

    const QString target = dir + "/partitur";
    answers.clear();
    answers.answer([target](QWidget *w) {
        w->findChild<QLineEdit *>("edTitle")->setText("Aus dem Programm");
        w->findChild<QLineEdit *>("edFileName")->setText(target + ".musicxml");
        QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection);
    });
    docs->action(GuiDocManager::ACT_EXPORT_SCORE)->trigger();
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(target + ".musicxml"));
    EXPECT_EQ(doc->exportSettings().title, "Aus dem Programm");
    EXPECT_EQ(doc->editor()->currentIndex(), stepsBefore + 1);
    QString undo;
    ASSERT_TRUE(doc->editor()->undoName(&undo));
    EXPECT_EQ(undo, "Exporteinstellungen");
    EXPECT_TRUE(doc->isModified());
    EXPECT_TRUE(view->selection() == kept);
}

TEST_F(GuiDocManagerTest, OpenFilterListsEveryLoadableSuffixFirst)
{
    const QStringList filters = GuiDocManager::openFilter().split(";;");
    ASSERT_GE(filters.size(), 2);
    EXPECT_EQ(filters.first(), "Alle ladbaren Dateien (*.vltmr *.mp3 *.wav *.wma)");
    EXPECT_EQ(filters.mid(1), AbstractDoc::fileTypes(0, false).openFilters);
}

// ---------------------------------------------------------------- opening and saving

TEST_F(GuiDocManagerTest, RecordingBecomesAProjectSavedBesideItAndOpenedAgain)
{
    AbstractDoc *doc = docs->openFile(recording);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(docs->recentFiles().first(), recording);
    ASSERT_EQ(docs->viewsOfDoc(doc).size(), 1);
    AbstractView *view = docs->currView();
    ASSERT_EQ(view, docs->viewsOfDoc(doc).first());
    EXPECT_NE(qobject_cast<RecogView *>(view), nullptr);
    EXPECT_EQ(GuiDocManager::subWindowOf(view)->windowTitle(), "REC.wav [*]");
    EXPECT_TRUE(gui->mainWindow()->windowTitle().contains("REC.wav"));

    // The first save asks where, beside the recording, and says that the
    // recording belongs to the project.
    view->setGuiData(viewState());
    answers.chooseFile();
    answers.pressButton(QMessageBox::Ok);
    docs->action(GuiDocManager::ACT_FILE_SAVE)->trigger();
    const QString project = dir + "/REC.vltmr";
    ASSERT_EQ(answers.shown().size(), 2);
    EXPECT_EQ(answers.shown()[0].kind, "file");
    EXPECT_EQ(answers.shown()[0].file, project);
    EXPECT_EQ(answers.shown()[1].title, "Wichtiger Hinweis zum Projekt");
    EXPECT_TRUE(answers.shown()[1].text.contains("<b>REC.vltmr</b>")) << answers.shown()[1].text.toStdString();
    EXPECT_TRUE(answers.shown()[1].text.contains("<b>REC.wav</b>"));
    EXPECT_EQ(firstBytes(project, 4), QByteArray("\x55\xFD\xAB\x30", 4));
    EXPECT_EQ(doc->fileName(), project);
    EXPECT_FALSE(doc->isModified());
    // The project keeps the view's own state, which took the settings.
    EXPECT_EQ(doc->userData(), view->guiData());
    EXPECT_EQ(qvariant_cast<RecogViewGuiData>(doc->userData()).viewSettings.workRaster.denominator, 16);
    EXPECT_EQ(docs->recentFiles().first(), project);
    EXPECT_FALSE(docs->recentFiles().contains(recording));
    EXPECT_EQ(GuiDocManager::subWindowOf(view)->windowTitle(), "REC.vltmr [*]");
    EXPECT_EQ(GuiDocManager::subWindowOf(view)->windowFilePath(), project);

    // Saved again under its name: no dialog, no message.
    answers.clear();
    EXPECT_TRUE(docs->saveDoc(doc, false));
    EXPECT_TRUE(answers.shown().isEmpty());
    // Save as asks again; a cancel saves nothing.
    answers.cancel();
    EXPECT_FALSE(docs->saveDoc(doc, true));
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.shown()[0].file, project);

    // The open project opened again only becomes current and moves up.
    answers.clear();
    EXPECT_EQ(docs->openFile(project), doc);
    EXPECT_TRUE(answers.shown().isEmpty());

    // Closed and opened from the project file.
    docs->action(GuiDocManager::ACT_FILE_CLOSE)->trigger();
    EXPECT_TRUE(dm->docs().isEmpty());
    EXPECT_EQ(docs->currView(), nullptr);
    AbstractDoc *reopened = docs->openFile(project);
    ASSERT_NE(reopened, nullptr) << dm->lastError().toStdString();
    EXPECT_EQ(reopened->fileName(), project);
    EXPECT_EQ(qvariant_cast<RecogViewGuiData>(docs->currView()->guiData()).viewSettings.workRaster.denominator, 16);

    // Quitting through the file menu stores the recent files: the project
    // first, the recording gone, the examples last.
    QAction *quit = gui->mainWindow()->findChild<QAction *>("actQuit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), "&Beenden");
    quit->trigger();
    EXPECT_FALSE(gui->mainWindow()->isVisible());
    theApp->writeSettings();
    const QStringList stored = QSettings().value("gui/guiDocManager/recentFiles").toStringList();
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(stored.first(), project);
    EXPECT_FALSE(stored.contains(recording));
    EXPECT_EQ(stored.mid(stored.size() - examplePaths().size()), examplePaths());
    EXPECT_TRUE(answers.shown().isEmpty());
}

TEST_F(GuiDocManagerTest, SavePromptGuardsAChangedProject)
{
    AbstractDoc *doc = docs->openFile(recording);
    ASSERT_NE(doc, nullptr);
    doc->setModified(true);
    const QStringList recentBefore = docs->recentFiles();
    const QString other = makeRecording(dir, "other.wav");

    answers.pressButton(QMessageBox::Cancel);
    EXPECT_EQ(docs->openFile(other), nullptr);
    ASSERT_EQ(answers.shown().size(), 1);
    const ShownDialog &prompt = answers.shown()[0];
    EXPECT_EQ(prompt.title, "Veltrano Marisco 1");
    EXPECT_EQ(prompt.text, "Das Projekt 'REC.wav' wurde verändert.");
    EXPECT_EQ(prompt.informativeText, "Möchten Sie die Änderungen speichern?");
    EXPECT_EQ(prompt.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_EQ(prompt.defaultButton, QMessageBox::Save);
    EXPECT_EQ(dm->currDoc(), doc);
    EXPECT_EQ(docs->recentFiles(), recentBefore);

    // The last view's close button asks too; Discard closes the project.
    QSignalSpy closed(dm, &DocManager::si_docClosed);
    answers.pressButton(QMessageBox::Discard);
    GuiDocManager::subWindowOf(docs->currView())->close();
    ASSERT_TRUE(closed.wait(10000));
    EXPECT_TRUE(dm->docs().isEmpty());
    EXPECT_EQ(answers.shown().size(), 2);
    // Nothing modified: no prompt before quitting.
    EXPECT_TRUE(docs->askSaveAllDocs());
}

// A file that cannot be opened: the box, no document, and the file leaves the
// recent files.
struct BadFile
{
    const char *name;
    QByteArray bytes; // null: a folder
    bool exists;
};

class GuiDocManagerBadFile : public GuiFixture, public ::testing::WithParamInterface<BadFile>
{
protected:
    void beforeGui() override
    {
        path = QDir(dir).filePath(GetParam().name);
        if (!GetParam().exists) {
        } else if (GetParam().bytes.isNull()) {
            QDir().mkpath(path);
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(GetParam().bytes);
        }
        storeRecentFiles({dir + "/kept.vltmr", path});
    }
    QString path;
};

TEST_P(GuiDocManagerBadFile, ShowsTheBoxAndLeavesTheRecentFiles)
{
    ASSERT_TRUE(docs->recentFiles().contains(path));
    EXPECT_EQ(docs->openFile(path), nullptr);
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.shown()[0].title, "Datei öffnen");
    EXPECT_EQ(answers.shown()[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(answers.shown()[0].text.isEmpty());
    EXPECT_TRUE(dm->docs().isEmpty());
    EXPECT_TRUE(docs->viewsOfDoc(nullptr).isEmpty());
    EXPECT_EQ(docs->splitArea()->subWindowList().size(), 0);
    EXPECT_FALSE(docs->recentFiles().contains(path));
    EXPECT_EQ(docs->recentFiles().first(), dir + "/kept.vltmr");
}

INSTANTIATE_TEST_SUITE_P(
    Files, GuiDocManagerBadFile,
    ::testing::Values(BadFile{"truncated.vltmr", QByteArray("\x55\xFD\xAB\x30\x01\x00", 6), true},
                      BadFile{"foreign.vltmr", QByteArray("<?xml version=\"1.0\"?><score/>"), true},
                      BadFile{"notes.txt", QByteArray("text"), true},
                      BadFile{"folder.wav", QByteArray(), true},
                      BadFile{"empty.wav", QByteArray(""), true}, BadFile{"missing.wav", QByteArray("x"), false}),
    [](const ::testing::TestParamInfo<BadFile> &info) {
        return QString::fromLatin1(info.param.name).replace('.', '_').toStdString();
    });

TEST_F(GuiDocManagerTest, DamagedProjectClosesTheCurrentOneFirst)
{
    ASSERT_TRUE(docs->openFile(recording));
    const QString damaged = dir + "/damaged.vltmr";
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x55\xFD\xAB\x30", 4);
    f.close();
    EXPECT_EQ(docs->openFile(damaged), nullptr);
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.shown()[0].title, "Datei öffnen");
    EXPECT_TRUE(dm->docs().isEmpty());
    EXPECT_EQ(docs->currView(), nullptr);
    EXPECT_EQ(docs->recentFiles().first(), recording);
}

// ---------------------------------------------------------------- views and windows

TEST_F(GuiDocManagerTest, WindowsOfOneProjectAreNumberedListedAndClosed)
{
    AbstractDoc *doc = docs->openFile(recording);
    ASSERT_NE(doc, nullptr);
    AbstractView *first = docs->currView();
    first->setGuiData(viewState());
    QSignalSpy created(docs, &GuiDocManager::si_viewCreated);
    docs->action(GuiDocManager::ACT_WINDOW_NEW)->trigger();
    ASSERT_EQ(created.count(), 1);
    const QVector<AbstractView *> views = docs->viewsOfDoc(doc);
    ASSERT_EQ(views.size(), 2);
    AbstractView *second = views[1];
    EXPECT_EQ(docs->currView(), second);
    EXPECT_EQ(docs->currViewOfDoc(doc), second);
    EXPECT_EQ(qvariant_cast<RecogViewGuiData>(second->guiData()).viewSettings.workRaster.denominator, 16);
    EXPECT_EQ(GuiDocManager::subWindowOf(first)->windowTitle(), "REC.wav:1 [*]");
    EXPECT_EQ(GuiDocManager::subWindowOf(second)->windowTitle(), "REC.wav:2 [*]");
    const QList<QAction *> windowSlots = docs->windowActions();
    EXPECT_TRUE(windowSlots[0]->isVisible() && windowSlots[1]->isVisible());
    EXPECT_FALSE(windowSlots[2]->isVisible());
    EXPECT_EQ(windowSlots[1]->text(), "&2 " + effectiveWindowTitle(GuiDocManager::subWindowOf(second)));
    EXPECT_FALSE(windowSlots[0]->isChecked());
    EXPECT_TRUE(windowSlots[1]->isChecked());

    // A window action makes its window current.
    windowSlots[0]->trigger();
    EXPECT_EQ(docs->currView(), first);

    // Closing the current window makes the other one current and takes the
    // number from the title.
    GuiDocManager::subWindowOf(first)->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(docs->viewsOfDoc(doc).size(), 1);
    EXPECT_EQ(docs->currView(), second);
    EXPECT_EQ(docs->currViewOfDoc(doc), second);
    EXPECT_EQ(GuiDocManager::subWindowOf(second)->windowTitle(), "REC.wav [*]");
    EXPECT_EQ(dm->currDoc(), doc);

    // Beyond nine windows the dialog action says so and the current window
    // keeps the last slot.
    for (int i = 0; i < 10; ++i)
        docs->on_windowNew();
    EXPECT_EQ(docs->splitArea()->subWindowList().size(), 11);
    EXPECT_EQ(docs->action(GuiDocManager::ACT_WINDOW_DLG)->text(), "Weitere &Fenster...");
    AbstractView *newest = docs->viewsOfDoc(doc).last();
    EXPECT_EQ(docs->currView(), newest);
    EXPECT_TRUE(windowSlots[8]->isChecked());
    EXPECT_EQ(windowSlots[8]->text(), "&9 " + effectiveWindowTitle(GuiDocManager::subWindowOf(newest)));
    EXPECT_EQ(windowSlots[8]->text(), "&9 REC.wav:11 ");

    // The last window asks before it closes the changed project.
    while (docs->viewsOfDoc(doc).size() > 1)
        EXPECT_TRUE(docs->closeView(docs->viewsOfDoc(doc).last()));
    EXPECT_EQ(docs->action(GuiDocManager::ACT_WINDOW_DLG)->text(), "&Fenster...");
    doc->setModified(true);
    answers.pressButton(QMessageBox::Cancel);
    EXPECT_FALSE(docs->closeView(docs->currView()));
    EXPECT_EQ(dm->currDoc(), doc);
    EXPECT_EQ(answers.shown().size(), 1);
}

// The area is the split one as the program uses it; a split puts a new view of
// the current project into the new pane and keeps the current view; unsplit
// gathers the windows into the active pane; a pane whose last window closes
// goes. Every change of the panes reports their number.
TEST_F(GuiDocManagerTest, SplitActionsMakePanesAndReportTheirNumber)
{
    VltHelper::SplitMdiArea *area = docs->splitArea();
    EXPECT_EQ(area->depth(), 5);
    EXPECT_EQ(area->viewMode(), QMdiArea::TabbedView);
    EXPECT_TRUE(area->tabsMovable() && area->tabsClosable() && area->tabDragEnabled());
    EXPECT_EQ(docs->numSplitAreas(), 1);

    AbstractDoc *doc = docs->openFile(recording);
    ASSERT_NE(doc, nullptr);
    AbstractView *first = docs->currView();
    QSignalSpy numPanes(docs, &GuiDocManager::si_numSplitAreasChanged);
    QSignalSpy currChanged(docs, &GuiDocManager::si_currViewChanged);
    const auto paneOf = [&](AbstractView *view) {
        auto *pane = qobject_cast<VltHelper::DropMdiArea *>(GuiDocManager::subWindowOf(view)->mdiArea());
        return area->panes().indexOf(pane);
    };

    docs->action(GuiDocManager::ACT_WINDOW_SPLIT_H)->trigger();
    ASSERT_EQ(docs->numSplitAreas(), 2);
    ASSERT_FALSE(numPanes.isEmpty());
    EXPECT_EQ(numPanes.last().first().toInt(), 2);
    ASSERT_EQ(docs->viewsOfDoc(doc).size(), 2);
    AbstractView *second = docs->viewsOfDoc(doc)[1];
    EXPECT_EQ(docs->currView(), first);
    EXPECT_EQ(currChanged.count(), 0);
    EXPECT_EQ(paneOf(first), 0);
    EXPECT_EQ(paneOf(second), 1);
    EXPECT_TRUE(docs->action(GuiDocManager::ACT_WINDOW_SPLIT_V)->isEnabled());
    EXPECT_TRUE(docs->action(GuiDocManager::ACT_WINDOW_UNSPLIT)->isEnabled());

    // The first pane's region split once more, one above the other; then the
    // active pane's splitter holds two and cannot split again.
    docs->action(GuiDocManager::ACT_WINDOW_SPLIT_V)->trigger();
    ASSERT_EQ(docs->numSplitAreas(), 3);
    EXPECT_EQ(numPanes.last().first().toInt(), 3);
    ASSERT_EQ(docs->viewsOfDoc(doc).size(), 3);
    EXPECT_EQ(paneOf(docs->viewsOfDoc(doc)[2]), 2);
    EXPECT_EQ(docs->currView(), first);
    for (int i = 0; i < 4; ++i)
        docs->action(GuiDocManager::ACT_WINDOW_SPLIT_H)->trigger();
    EXPECT_FALSE(docs->action(GuiDocManager::ACT_WINDOW_SPLIT_H)->isEnabled());
    EXPECT_FALSE(docs->action(GuiDocManager::ACT_WINDOW_SPLIT_V)->isEnabled());
    const int panesFull = docs->numSplitAreas();
    EXPECT_EQ(panesFull, 6);

    // Unsplitting step by step gathers every view into the first pane.
    while (docs->action(GuiDocManager::ACT_WINDOW_UNSPLIT)->isEnabled()) {
        docs->action(GuiDocManager::ACT_WINDOW_UNSPLIT)->trigger();
    }
    EXPECT_EQ(docs->numSplitAreas(), 1);
    EXPECT_EQ(numPanes.last().first().toInt(), 1);
    EXPECT_EQ(area->panes()[0]->subWindowList().size(), docs->viewsOfDoc(doc).size());
    EXPECT_EQ(docs->currView(), first);
    EXPECT_EQ(area->activeSubWindow(), GuiDocManager::subWindowOf(first));

    // Ctrl+Tab goes to the next window, unseen in the hidden area.
    ASSERT_EQ(area->subWindowList().first(), GuiDocManager::subWindowOf(first));
    QKeyEvent ctrlTab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QCoreApplication::sendEvent(area, &ctrlTab);
    EXPECT_EQ(GuiDocManager::subWindowOf(docs->currView()), area->subWindowList()[1]);
    docs->setCurrView(first);
    EXPECT_EQ(docs->currView(), first);

    // A view alone in its pane closes: the pane goes on the next turn.
    docs->action(GuiDocManager::ACT_WINDOW_SPLIT_H)->trigger();
    ASSERT_EQ(docs->numSplitAreas(), 2);
    AbstractView *lone = docs->viewsOfDoc(doc).last();
    ASSERT_EQ(paneOf(lone), 1);
    EXPECT_TRUE(docs->closeView(lone));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(docs->numSplitAreas(), 1);
    EXPECT_EQ(numPanes.last().first().toInt(), 1);
    EXPECT_EQ(docs->currView(), first);
    EXPECT_FALSE(docs->action(GuiDocManager::ACT_WINDOW_UNSPLIT)->isEnabled());
}

// ---------------------------------------------------------------- recent files

struct StoredList
{
    const char *name;
    QStringList stored; // "EX0".."EX2" stand for the example files
    QStringList expected;
};

QStringList numbered(const QString &prefix, int from, int to)
{
    QStringList out;
    for (int i = from; i < to; ++i)
        out << QStringLiteral("/music/%1%2.vltmr").arg(prefix).arg(i);
    return out;
}

class GuiDocManagerRecentFiles : public GuiFixture, public ::testing::WithParamInterface<StoredList>
{
protected:
    static QStringList withExamples(const QStringList &list)
    {
        const QStringList examples = examplePaths();
        QStringList out;
        for (const QString &s : list)
            out << (s.startsWith("EX") ? examples[s.mid(2).toInt()] : s);
        return out;
    }
    void beforeGui() override { storeRecentFiles(withExamples(GetParam().stored)); }
};

TEST_P(GuiDocManagerRecentFiles, StoredListComesBackCutWithTheExamplesLast)
{
    EXPECT_EQ(docs->recentFiles(), withExamples(GetParam().expected));
    theApp->writeSettings();
    EXPECT_EQ(QSettings().value("gui/guiDocManager/recentFiles").toStringList(), docs->recentFiles());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, GuiDocManagerRecentFiles,
    ::testing::Values(StoredList{"Empty", {}, {"EX0", "EX1", "EX2"}},
                      StoredList{"TooLong", numbered("p", 0, 25), numbered("p", 0, 17) + QStringList{"EX0", "EX1", "EX2"}},
                      StoredList{"ExamplesInTheMiddle",
                                 QStringList{"/a.vltmr", "EX1", "/b.vltmr", "EX0"},
                                 {"/a.vltmr", "/b.vltmr", "EX0", "EX1", "EX2"}},
                      StoredList{"DuplicatesAndBlanks",
                                 QStringList{"/a.vltmr", "", "/b.vltmr", "/a.vltmr"} + numbered("q", 0, 20),
                                 QStringList{"/a.vltmr", "/b.vltmr"} + numbered("q", 0, 15) +
                                     QStringList{"EX0", "EX1", "EX2"}}),
    [](const ::testing::TestParamInfo<StoredList> &info) { return std::string(info.param.name); });

TEST_F(GuiDocManagerTest, RecentFileSlotsNumberElideAndOpen)
{
    const QString longName = dir + "/" + QString(70, 'x') + ".wav";
    ASSERT_TRUE(QFile::copy(recording, longName));
    QSignalSpy changed(docs, &GuiDocManager::si_recentFilesChanged);
    ASSERT_TRUE(docs->openFile(longName));
    ASSERT_EQ(changed.count(), 1);
    // A failure with a file that is not listed changes nothing.
    answers.pressButton(QMessageBox::Ok);
    dm->currDoc()->setModified(false);
    EXPECT_EQ(docs->openFile(dir + "/unlisted.txt"), nullptr);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(docs->openFile(longName));
    EXPECT_EQ(changed.count(), 1);

    const QList<QAction *> recentSlots = docs->recentFileActions();
    ASSERT_EQ(recentSlots.size(), 20);
    const QStringList files = docs->recentFiles();
    ASSERT_EQ(files.size(), 1 + examplePaths().size());
    EXPECT_TRUE(recentSlots[0]->isVisible());
    EXPECT_EQ(recentSlots[0]->text(), "&1 " + elideMiddle(QString(70, 'x') + ".wav", 60, "..."));
    EXPECT_EQ(recentSlots[0]->text().size(), 3 + 60);
    EXPECT_EQ(recentSlots[0]->statusTip(), "Öffnen: " + QDir::toNativeSeparators(longName));
    EXPECT_EQ(recentSlots[0]->data().toString(), longName);
    EXPECT_EQ(recentSlots[1]->text(), "&2 Beispiel 1 - Frühling.mp3");
    EXPECT_FALSE(recentSlots[files.size()]->isVisible());

    // A recent-file action opens its file (here: a new project, after the
    // current one closes).
    dm->currDoc()->setModified(false);
    // Guarded: the new project may well live at the closed one's address.
    QPointer<AbstractDoc> before = dm->currDoc();
    QSignalSpy closed(dm, &DocManager::si_docClosed);
    recentSlots[0]->trigger();
    EXPECT_EQ(closed.count(), 1);
    ASSERT_NE(dm->currDoc(), nullptr);
    EXPECT_TRUE(before.isNull());
    EXPECT_EQ(dm->currDoc()->fileName(), longName);
}

} // namespace
