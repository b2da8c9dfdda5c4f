// The main window with the parts it works with: its menus from the managers
// present, tool bar and central widget, the start-screen switch, the title
// after the current document, Escape, dropped files, closing with its
// settings and the banner's window buttons. Real widgets offscreen, the
// program's own application object, a real kernel for the documents.
#include "gui/MainWindow.h"

#include "gui/GuiDocAccess.h"
#include "gui/StartSideBar.h"
#include "gui/panels/SoundBar.h"
#include "kernel/AbstractDoc.h"
#include "kernel/DocManager.h"
#include "kernel/Kernel.h"
#include "gui/managers/EditStyleDlg.h"
#include "gui/managers/IconManager.h"
#include "gui/managers/StyleManager.h"

#include "ConstIdentity.h"
#include "ToolsGui.h"

#include <QBoxLayout>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// The GUI document manager's side as the window sees it: real actions, a
// recent-files list, and a record of what the window asked of it.
class TestDocs : public QObject, public GuiDocAccess
{
    Q_OBJECT
public:
    TestDocs()
    {
        // Indexes 0 to 10 exist. The File menu shows 0 to 3 and the work area's buttons show 0, 2,
        // 3 and 5, so a wrong index turns up as a wrong text. The actions are children of this
        // object, which the tests declare before the window so that it outlives it.
        for (int i = 0; i < 11; ++i)
            actions << new QAction(QString("doc %1").arg(i), this);
        for (int i = 0; i < 20; ++i)
            recent << new QAction(QString("recent %1").arg(i), this);
    }
    // QList::value() gives null for an index outside the list instead of asserting.
    QAction *action(int index) const override { return actions.value(index); }
    QList<QAction *> recentFileActions() const override { return recent; }
    QStringList recentFiles() const override { return files; }
    // Notes the name and returns null: the tests check what the window asked for, and no document
    // is made.
    AbstractDoc *openFile(const QString &fileName) override
    {
        opened << fileName;
        return nullptr;
    }
    // Stands for the save prompt: each call is counted, and allowClose = false plays the user's
    // cancel.
    bool askSaveAllDocs() override
    {
        ++prompts;
        return allowClose;
    }
    QWidget *currViewWidget() const override { return view; }

    void setRecentFiles(const QStringList &list)
    {
        // Stored before the signal goes out, so that a slot reading recentFiles() sees the same
        // list as the signal's argument.
        files = list;
        emit si_recentFilesChanged(list);
    }

    QList<QAction *> actions, recent;
    QStringList files, opened;
    int prompts = 0;
    bool allowClose = true;
    // Not owned. It stays null except in the Escape test, where it points at a button that is a
    // child of the window.
    QWidget *view = nullptr;

signals:
    void si_recentFilesChanged(QStringList files);
};

// The GUI object's start-screen flag and its signal.
class TestStartScreen : public QObject
{
    Q_OBJECT
public:
    void set(bool visible)
    {
        // Set before the signal, because the window's isStartScreenVisible function reads this
        // member and must agree with the argument when the slots run.
        this->visible = visible;
        emit si_startScreenVisibleChanged(visible);
    }
    bool visible = true;

signals:
    void si_startScreenVisibleChanged(bool bVis);
};

// Actions of a manager that does not exist as a class yet, by index.
struct ManagerActions
{
    // Makes three actions named after the manager, for example "edit 0", "edit 1" and "edit 2", so
    // a menu entry's text tells both its source and its index.
    explicit ManagerActions(const QString &name)
    {
        for (int i = 0; i < 3; ++i)
            actions.push_back(std::make_unique<QAction>(QString("%1 %2").arg(name).arg(i)));
    }
    MainWindow::ActionsByIndex byIndex() const
    {
        // The function captures this, so the object must stay alive and in place as long as a
        // window may call it. An index below 0 or past the last action gives null.
        return [this](int i) { return i >= 0 && i < int(actions.size()) ? actions[size_t(i)].get() : nullptr; };
    }
    std::vector<std::unique_ptr<QAction>> actions;
};

// The texts of a menu's entries, "-" for a separator.
QStringList entries(QMenu *menu)
{
    QStringList list;
    for (QAction *a : menu->actions())
        list << (a->isSeparator() ? QString("-") : a->text());
    return list;
}

QMenu *menuTitled(MainWindow &w, const QString &title)
{
    // The text is compared with its mnemonic ampersand, so "&Datei" matches and "Datei" does not.
    // The result is null when no title matches.
    for (QAction *a : w.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

struct MenuCase
{
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char *name;
    // Which members of MainWindow::Parts the test fills in. The others keep their defaults, which
    // stands for a manager that is not present.
    bool docs, edit, config, help, prg;
    // The titles whose menu action is visible, in menu bar order. All four menus are in the bar in
    // every case, and the missing managers only hide some of them.
    QStringList visibleMenus;
    // The Help menu from top to bottom, in the form entries() gives, with "-" for a separator.
    QStringList helpEntries;
};

class MainWindowMenus : public ::testing::TestWithParam<MenuCase>
{};

TEST_P(MainWindowMenus, HoldTheEntriesOfThePresentManagers)
{
    const MenuCase c = GetParam();
    TestDocs docs;
    ManagerActions edit("edit"), config("config"), help("help"), prg("prg");
    MainWindow::Parts parts;
    if (c.docs)
        parts.guiDocManager = &docs;
    if (c.edit)
        parts.editActions = edit.byIndex();
    if (c.config)
        parts.configActions = config.byIndex();
    if (c.help)
        parts.helpActions = help.byIndex();
    if (c.prg)
        parts.prgActions = prg.byIndex();
    // Built after the actions and documents above, and so destroyed before them.
    MainWindow w(parts);

    QStringList titles, visible;
    for (QAction *a : w.menuBar()->actions()) {
        titles << a->text();
        // QAction::isVisible() is the action's own flag, so it can be read without showing the
        // window.
        if (a->isVisible())
            visible << a->text();
    }
    EXPECT_EQ(titles, (QStringList{"&Datei", "&Bearbeiten", "E&xtras", "&Hilfe"}));
    EXPECT_EQ(visible, c.visibleMenus);

    // With documents the menu has 27 entries: 4 actions, a separator, 20 recent files, a separator
    // and the quit entry. Without them the quit entry stands alone, with no separator left over.
    QStringList file;
    if (c.docs) {
        file << "doc 0" << "doc 1" << "doc 2" << "doc 3" << "-";
        for (int i = 0; i < 20; ++i)
            file << QString("recent %1").arg(i);
        file << "-";
    }
    file << "&Beenden";
    EXPECT_EQ(entries(menuTitled(w, "&Datei")), file);
    // Index 1 of the edit actions is not expected in the menu, although the manager offers it.
    EXPECT_EQ(entries(menuTitled(w, "&Bearbeiten")),
              c.edit ? QStringList({"edit 0", "edit 2"}) : QStringList());
    EXPECT_EQ(entries(menuTitled(w, "E&xtras")), c.config ? QStringList({"config 0"}) : QStringList());
    EXPECT_EQ(entries(menuTitled(w, "&Hilfe")), c.helpEntries);
}

// The Help menu keeps its two separators whatever managers are present: help 0 to 2 come before
// the first, prg 2 between them, prg 0 and prg 1 after the second. With neither manager just the
// two separators remain, and the menu is hidden although it is not empty. Either manager alone is
// enough to show it.
INSTANTIATE_TEST_SUITE_P(
    Managers, MainWindowMenus,
    ::testing::Values(
        MenuCase{"All", true, true, true, true, true, {"&Datei", "&Bearbeiten", "E&xtras", "&Hilfe"},
                 {"help 0", "help 1", "help 2", "-", "prg 2", "-", "prg 0", "prg 1"}},
        MenuCase{"None", false, false, false, false, false, {"&Datei"}, {"-", "-"}},
        MenuCase{"HelpWithoutProgramManager", true, false, false, true, false, {"&Datei", "&Hilfe"},
                 {"help 0", "help 1", "help 2", "-", "-"}},
        MenuCase{"ProgramManagerOnly", false, false, false, false, true, {"&Datei", "&Hilfe"},
                 {"-", "prg 2", "-", "prg 0", "prg 1"}}),
    [](const ::testing::TestParamInfo<MenuCase> &i) { return i.param.name; });

TEST(MainWindow, FrameToolBarAndCentralWidget)
{
    // The braces matter: with round brackets the line would declare a function taking a function,
    // not a window.
    MainWindow w{MainWindow::Parts()};
    EXPECT_EQ(w.quitAction->text(), "&Beenden");
    EXPECT_EQ(w.quitAction->statusTip(), "Programm beenden");
    EXPECT_EQ(w.contextMenuPolicy(), Qt::PreventContextMenu);
    EXPECT_TRUE(w.acceptDrops());
    // The window is not shown in this test, so isVisible() would be false for any of its widgets
    // and prove nothing.
    EXPECT_TRUE(w.statusBar()->isHidden());
    EXPECT_EQ(w.windowTitle(), "Veltrano Marisco 1");

    SoundBar *bar = w.soundBar;
    EXPECT_EQ(bar->windowTitle(), "Vorspiel");
    EXPECT_EQ(bar->objectName(), "toolBarSound");
    EXPECT_FALSE(bar->isFloatable());
    EXPECT_FALSE(bar->isMovable());
    EXPECT_EQ(w.toolBarArea(bar), Qt::BottomToolBarArea);

    auto *outer = qobject_cast<QHBoxLayout *>(w.centralWidget()->layout());
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(outer->spacing(), 0);
    // Stops the test here on a wrong count, since itemAt() gives null past the end and the lines
    // below dereference its result.
    ASSERT_EQ(outer->count(), 2);
    EXPECT_EQ(outer->itemAt(1)->widget(), w.sideBar);
    // The stretch factors share the width 3 to 1: of 1200 pixels the left part gets about 900 and
    // the side bar 300, as far as their size limits allow.
    EXPECT_EQ(outer->stretch(0), 3);
    EXPECT_EQ(outer->stretch(1), 1);
    auto *inner = qobject_cast<QVBoxLayout *>(outer->itemAt(0)->widget()->layout());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->contentsMargins(), QMargins(20, 10, 20, 20));
    EXPECT_EQ(inner->spacing(), 10);
    ASSERT_EQ(inner->count(), 2);
    // Compared by the meta-object's class name, which needs no declaration of the widget's class
    // here.
    EXPECT_STREQ(inner->itemAt(0)->widget()->metaObject()->className(), "BannerWidget");
    EXPECT_STREQ(inner->itemAt(1)->widget()->metaObject()->className(), "MainWidgetLight");
}

TEST(MainWindow, SideBarWithTheStartScreenToolBarWithout)
{
    {
        // Without the GUI object the start screen stays.
        MainWindow w{MainWindow::Parts()};
        // isVisible() is true only when the window itself is shown too, so both checks need this
        // call.
        w.show();
        EXPECT_TRUE(w.sideBar->isVisible());
        EXPECT_FALSE(w.soundBar->isVisible());
    }
    TestStartScreen screen;
    // Written directly, without the signal: the window has to take its first state from
    // isStartScreenVisible. The later calls of set() test the signal.
    screen.visible = false;
    MainWindow::Parts parts;
    parts.gui = &screen;
    parts.isStartScreenVisible = [&screen] { return screen.visible; };
    MainWindow w(parts);
    w.show();
    EXPECT_FALSE(w.sideBar->isVisible());
    EXPECT_TRUE(w.soundBar->isVisible());
    screen.set(true);
    EXPECT_TRUE(w.sideBar->isVisible());
    EXPECT_FALSE(w.soundBar->isVisible());
    screen.set(false);
    EXPECT_FALSE(w.sideBar->isVisible());
    EXPECT_TRUE(w.soundBar->isVisible());
}

TEST(MainWindow, TitleFollowsTheCurrentDocument)
{
    const QString dir = makeTempDir("mainwindow-title");
    const QString wav = dir + "/short take.wav";
    // A real recording for the kernel to open: one second of a plucked C4, mono, 16 bits at 44100
    // Hz.
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", wav, "synth", "1", "pluck", "C4"}));
    Kernel kernel;
    MainWindow::Parts parts;
    parts.docManager = kernel.docManager();
    MainWindow w(parts);
    EXPECT_EQ(w.windowTitle(), "Veltrano Marisco 1");

    AbstractDoc *doc = kernel.docManager()->openDoc(wav);
    ASSERT_TRUE(doc) << kernel.docManager()->lastError().toStdString();
    // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as written, while
    // the title the user sees has "*" there when the window is modified and nothing otherwise.
    const QString title = doc->displayName() + "[*] - Veltrano Marisco 1";
    EXPECT_EQ(w.windowTitle(), title);
    EXPECT_EQ(effectiveWindowTitle(&w), doc->displayName() + " - Veltrano Marisco 1");
    // Compared with the document's own flag, so the test leaves open whether a freshly opened
    // recording counts as modified. The fixed values follow below.
    EXPECT_EQ(w.isWindowModified(), doc->isModified());
    doc->setModified(true);
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_EQ(effectiveWindowTitle(&w), doc->displayName() + "* - Veltrano Marisco 1");
    doc->setModified(false);
    EXPECT_FALSE(w.isWindowModified());
    doc->setFileName(dir + "/renamed.vltmr");
    doc->setNamed(true);
    // Checked after both calls, so the test does not settle which of the two updates the title.
    // The directory is not part of it.
    EXPECT_EQ(w.windowTitle(), "renamed.vltmr[*] - Veltrano Marisco 1");

    // The flag was cleared above. Setting it again lets the last check show that closing the
    // document resets the window's mark.
    doc->setModified(true);
    kernel.docManager()->closeDoc(doc);
    EXPECT_EQ(w.windowTitle(), "Veltrano Marisco 1");
    EXPECT_FALSE(w.isWindowModified());
}

struct EscapeCase
{
    const char *name;
    bool soundManager;
    // What soundState returns: 0 is stopped, and the cases use 1 for playing and 2 for sample
    // mode.
    int state;
    // Whether exactly one call of setSoundState(0) is expected. In these cases Escape does one
    // thing or the other, so stops and clears are never both true.
    bool stops;
    bool clears;
};

class MainWindowEscape : public ::testing::TestWithParam<EscapeCase>
{};

TEST_P(MainWindowEscape, StopsPlaybackOrClearsTheSelection)
{
    const EscapeCase c = GetParam();
    TestDocs docs;
    int clears = 0;
    QList<int> stateSets;
    MainWindow::Parts parts;
    parts.guiDocManager = &docs;
    parts.clearSelection = [&clears] { ++clears; };
    // Without a sound manager both functions stay unset, and Escape has to behave as it does when
    // playback is stopped.
    if (c.soundManager) {
        parts.soundState = [&c] { return c.state; };
        parts.setSoundState = [&stateSets](int s) { stateSets << s; };
    }
    MainWindow w(parts);
    auto *view = new QPushButton("view", w.centralWidget());
    view->setFocusPolicy(Qt::StrongFocus);
    docs.view = view;
    auto *other = new QPushButton("other", w.centralWidget());
    w.show();
    // A widget gets the keyboard focus only in the active window; before that setFocus() is merely
    // remembered.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The focus starts on another widget, so the last check proves that Escape moved it to the
    // view, in all four cases.
    other->setFocus();

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(stateSets, c.stops ? QList<int>{0} : QList<int>());
    EXPECT_EQ(clears, c.clears ? 1 : 0);
    EXPECT_TRUE(view->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(Escape, MainWindowEscape,
                         ::testing::Values(EscapeCase{"Playing", true, 1, true, false},
                                           EscapeCase{"SampleMode", true, 2, true, false},
                                           EscapeCase{"Stopped", true, 0, false, true},
                                           EscapeCase{"NoSoundManager", false, 0, false, true}),
                         [](const ::testing::TestParamInfo<EscapeCase> &i) { return i.param.name; });

// The caller owns the result; the tests hold it in a unique_ptr, as drag events do not take their
// data over.
QMimeData *urlData(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// A drag entering the window; the drag leaves again unless it is to be dropped.
bool dragEnterAccepted(MainWindow &w, const QMimeData *data, bool leave = true)
{
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    // After an accepted enter Qt remembers the window as the drag's target and sends the following
    // drop there. The leave clears that target, so one check does not carry over to the next.
    if (leave) {
        QDragLeaveEvent leaving;
        QApplication::sendEvent(&w, &leaving);
    }
    return enter.isAccepted();
}

TEST(MainWindow, DragEnterTakesOnlyALocalFirstFileWhileNoDialogIsOpen)
{
    TestDocs docs;
    MainWindow::Parts parts;
    parts.guiDocManager = &docs;
    MainWindow w(parts);
    w.show();
    std::unique_ptr<QMimeData> local(urlData({QUrl::fromLocalFile("/tmp/a.wav"), QUrl("https://example.org/b")}));
    std::unique_ptr<QMimeData> remoteFirst(
        urlData({QUrl("https://example.org/b"), QUrl::fromLocalFile("/tmp/a.wav")}));
    // Text that looks like a path is still not a URL, so it must be refused.
    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText("/tmp/a.wav");
    EXPECT_TRUE(dragEnterAccepted(w, local.get()));
    EXPECT_FALSE(dragEnterAccepted(w, remoteFirst.get()));
    EXPECT_FALSE(dragEnterAccepted(w, text.get()));

    QDialog modal(&w);
    // Set before show(), as a change of modality has no effect on a dialog that is already
    // visible.
    modal.setModal(true);
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    EXPECT_FALSE(dragEnterAccepted(w, local.get()));
    modal.hide();
    // The same data is accepted again, so the refusal came from the open dialog and not from the
    // data.
    EXPECT_TRUE(dragEnterAccepted(w, local.get()));

    // Nobody to open files: nothing is taken.
    MainWindow lone{MainWindow::Parts()};
    EXPECT_FALSE(dragEnterAccepted(lone, local.get()));
}

TEST(MainWindow, DropOpensOnlyTheFirstFileAfterTheDrop)
{
    TestDocs docs;
    MainWindow::Parts parts;
    parts.guiDocManager = &docs;
    MainWindow w(parts);
    w.show();
    std::unique_ptr<QMimeData> three(urlData(
        {QUrl::fromLocalFile("/tmp/one.wav"), QUrl::fromLocalFile("/tmp/two.wav"), QUrl::fromLocalFile("/tmp/3.wav")}));
    // The drag must not leave here: without a current target the drop below would not reach the
    // window.
    ASSERT_TRUE(dragEnterAccepted(w, three.get(), false));
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, three.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Not inside the drop itself.
    EXPECT_TRUE(docs.opened.isEmpty());
    // Runs the event loop until the postponed opening has happened, for at most five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(docs.opened.size(), 1, 5000);
    // One more round of events, so that a second opening already queued would show in the list
    // compared below.
    QCoreApplication::processEvents();
    EXPECT_EQ(docs.opened, QStringList{"/tmp/one.wav"});
}

// The window's geometry as stored.
bool geometryStored()
{
    // A default QSettings uses the application's own organisation and name. Instances in one
    // process share their values, so what the window has written is seen here at once.
    return QSettings().contains("gui/mainWindow/geometry");
}

TEST(MainWindow, CloseWritesSettingsFirstAndACancelKeepsTheWindow)
{
    TestDocs docs;
    QList<int> stateSets;
    MainWindow::Parts parts;
    parts.guiDocManager = &docs;
    parts.soundState = [] { return 1; };
    parts.setSoundState = [&stateSets](int s) { stateSets << s; };
    MainWindow w(parts);
    w.show();
    // Removes the whole group, geometry included, so that a geometry found later was written by
    // the closing under test.
    QSettings().remove("gui/mainWindow");

    docs.allowClose = false;
    // The quit action takes the same way as close(): the prompt is asked once, and its refusal
    // keeps the window.
    w.quitAction->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(docs.prompts, 1);
    // Playback is stopped and the settings are written even though the close was then cancelled,
    // so both come before the user's answer takes effect.
    EXPECT_EQ(stateSets, QList<int>{0});
    EXPECT_TRUE(geometryStored());

    // Cleared again, as the first attempt has already stored a geometry and would hide a missing
    // write in the second.
    QSettings().remove("gui/mainWindow");
    docs.allowClose = true;
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(docs.prompts, 2);
    EXPECT_TRUE(geometryStored());
}

TEST(MainWindow, GeometryFromTheSettingsOrTheSizeAtConstruction)
{
    // Without a stored geometry the window starts at its size hint, which the rest of the test
    // compares against.
    QSettings().remove("gui/mainWindow");
    QSize first;
    {
        MainWindow w{MainWindow::Parts()};
        first = w.size();
        EXPECT_EQ(first, w.sizeHint());
        // The hint stays the one taken at construction.
        w.menuBar()->addMenu("A much longer menu title than any of the program's own");
        EXPECT_EQ(w.sizeHint(), first);
        w.resize(640, 420);
        // Stores the geometry directly, without closing the window; the next one built must come
        // up at 640 by 420.
        w.writeSettings();
    }
    {
        MainWindow w{MainWindow::Parts()};
        EXPECT_EQ(w.size(), QSize(640, 420));
    }
    // QWidget::restoreGeometry() rejects bytes that are not in its own format, so the window must
    // fall back to the size hint.
    QSettings().setValue("gui/mainWindow/geometry", QByteArray("not a geometry"));
    MainWindow w{MainWindow::Parts()};
    EXPECT_EQ(w.size(), w.sizeHint());
    EXPECT_EQ(w.size(), first);
}

TEST(MainWindow, BannerButtonsMinimiseMaximiseAndToggleFullScreen)
{
    MainWindow w{MainWindow::Parts()};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto click = [&w](const char *name) {
        auto *button = w.findChild<QToolButton *>(name);
        // An ASSERT leaves only this lambda, not the test. The test goes on with the next check,
        // which then fails as well.
        ASSERT_TRUE(button) << name;
        button->click();
    };
    click("buWindMaximize");
    // windowState() is a set of flags, so the one in question is masked out instead of comparing
    // the whole value.
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    // The same button undoes its own state. Maximised and full screen are both left again before
    // the next button is tried.
    click("buWindMaximize");
    EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
    click("buWindFullScreen");
    EXPECT_TRUE(w.windowState() & Qt::WindowFullScreen);
    click("buWindFullScreen");
    EXPECT_FALSE(w.windowState() & Qt::WindowFullScreen);
    click("buWindMinimize");
    EXPECT_TRUE(w.windowState() & Qt::WindowMinimized);
}

TEST(MainWindow, WorkAreaOffersTheFileActionsAndOpensARecentFile)
{
    TestDocs docs;
    // Filled in before the window is built, so the list must take its first entries from
    // recentFiles(); later ones arrive by the signal.
    docs.files = QStringList{"/music/first.wav", "/music/second.vltmr"};
    MainWindow::Parts parts;
    parts.guiDocManager = &docs;
    MainWindow w(parts);
    QStringList buttons;
    for (int index : {0, 2, 3, 5}) {
        auto *button = w.findChild<QPushButton *>(QString("buDocAction%1").arg(index));
        ASSERT_TRUE(button) << index;
        buttons << button->text();
        EXPECT_TRUE(button->property("mainButton").toBool());
    }
    EXPECT_EQ(buttons, (QStringList{"doc 0", "doc 2", "doc 3", "doc 5"}));

    auto *list = w.findChild<QListWidget *>("liRecentFiles");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 2);
    // The list shows the file name alone, in the order given. The full path has to be kept beside
    // it, since opening the entry passes "/music/third.mp3" on.
    EXPECT_EQ(list->item(1)->text(), "second.vltmr");
    docs.setRecentFiles({"/music/third.mp3"});
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "third.mp3");
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    // Compared directly after the key press, without the wait that the drop test needs.
    EXPECT_EQ(docs.opened, QStringList{"/music/third.mp3"});
}

// Last: the style manager gives the whole application the program's style.
TEST(MainWindowProgramStyle, CarriesTheSheetEditorsActionAndClosesTheEditor)
{
    QPointer<IconManager> icons;
    QPointer<StyleManager> styles;
    // The constructor fills the pointer whose address it gets, which is why the new object's
    // result is not kept. The icon manager comes first because the style manager is given it.
    new IconManager(&icons);
    new StyleManager(&styles, icons);
    MainWindow::Parts parts;
    parts.styleManager = styles;
    {
        MainWindow w(parts);
        EXPECT_TRUE(w.actions().contains(styles->action(0)));
        w.show();
        // Action 0 opens the style sheet editor, a window of its own that must not stay open once
        // the main window closes.
        styles->action(0)->trigger();
        ASSERT_TRUE(styles->editDlg());
        EXPECT_TRUE(styles->editDlg()->isVisible());
        EXPECT_TRUE(w.close());
        // The dialog is still there after the close, merely hidden; the style manager keeps its
        // pointer.
        EXPECT_FALSE(styles->editDlg()->isVisible());
    }
    // Deleted after the window is gone, as that carried the style manager's action, and in reverse
    // order of creation.
    delete styles;
    delete icons;
}

} // namespace

#include "test_MainWindow.moc"
