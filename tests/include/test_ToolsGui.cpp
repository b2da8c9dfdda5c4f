// The GUI toolbox on real widgets (offscreen).
#include "ConstIdentity.h"
#include "ProgramClock.h"
#include "TestSupport.h"
#include "ToolsGui.h"
#include "WaitCursor.h"
#include "WidgetHost.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using testing::marisco::makeTempDir;

// Override cursors form one stack for the whole application, so the test starts by requiring an
// empty one. WaitCursor may pop just the one entry it pushed, whether by restore() or by its
// destructor.
TEST(WaitCursor, InstallsAndRestoresOnce)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        WaitCursor wait(true);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // An outer cursor of the caller must survive the early restore and the destructor.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        QApplication::restoreOverrideCursor();
        wait.restore();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Pushed after the early restore: a destructor that popped a second time would take this
        // cursor away, and the check after the block would find none.
        QApplication::setOverrideCursor(Qt::CrossCursor);
    }
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QApplication::restoreOverrideCursor();
}

// A plain QObject cannot be the parent of a QWidget, so the host ties the lifetimes together in
// another way and parent() stays null. The pointers are checked right after the delete with no
// event loop in between, so a deferred deletion would fail.
TEST(WidgetHost, TheWidgetDiesWithItsParent)
{
    auto *manager = new QObject;
    QPointer<QWidget> w = WidgetHost::create(manager);
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(w->parent(), nullptr);
    // As a child of the hosted widget, the menu must go down with it.
    auto *child = new QMenu(w);
    QPointer<QMenu> menu = child;
    delete manager;
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(menu.isNull());
}

// Chooses an action of the menu that is open at the time, by keyboard.
void chooseInOpenMenu(QMenu *menu, QAction *action, QPoint *openedAt)
{
    // Queue this before opening the menu: the call that opens it blocks, and the timer fires in
    // the menu's event loop. With the menu as context, the timer is dropped if the menu is
    // destroyed first.
    QTimer::singleShot(0, menu, [menu, action, openedAt] {
        *openedAt = menu->pos();
        // Return triggers the active action, so it has to be set first.
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

TEST(Menus, GuardBlocksReopeningWithinPointTwoSeconds)
{
    QWidget button;
    button.setGeometry(40, 300, 80, 24);
    button.show();
    QMenu menu;
    QAction *first = menu.addAction("Eins");
    QAction *second = menu.addAction("Zwei");
    QSignalSpy shown(&menu, &QMenu::aboutToShow);

    // Closed 0.1 s ago is within the limit of 0.2 s, so the call returns null and the menu never
    // emits aboutToShow.
    lastMenuCloseTime = getTimeSec() - 0.1;
    EXPECT_EQ(execMenuAtWidget(&button, &menu, true, 2), nullptr);
    EXPECT_EQ(shown.count(), 0);

    // Closed 0.2 s ago lets the menu open again.
    lastMenuCloseTime = getTimeSec() - 0.2;
    QPoint openedAt;
    chooseInOpenMenu(&menu, second, &openedAt);
    const double before = getTimeSec();
    EXPECT_EQ(execMenuAtWidget(&button, &menu, true, 2), second);
    EXPECT_EQ(shown.count(), 1);
    // The button is 24 high and the gap is 2, so the menu's top edge lies 26 below the button's
    // top.
    EXPECT_EQ(openedAt, button.mapToGlobal(QPoint(0, 24 + 2)));
    // Closing the menu stamps the time anew, which is what makes the next guarded call return
    // null.
    EXPECT_GE(lastMenuCloseTime, before);

    // Right after it closed, the guard holds again.
    EXPECT_EQ(execMenuAtWidget(&button, &menu), nullptr);

    // Above the widget: its bottom edge gap pixels above the widget's top.
    chooseInOpenMenu(&menu, first, &openedAt);
    // The menu closed a moment ago, yet this call opens it: popupMenuAtWidget does not apply the
    // guard that execMenuAtWidget has just shown.
    EXPECT_EQ(popupMenuAtWidget(&button, &menu, false, 3), first);
    // The menu is placed by its top left corner, so its height is subtracted along with the gap of
    // 3.
    EXPECT_EQ(openedAt, button.mapToGlobal(QPoint(0, -3 - menu.sizeHint().height())));
}

// The items mix int and string data, so lookups are tested on both types. Index 0 is selected
// before a test attaches its spy and so is not counted.
class Combo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box.addItem("a", 10);
        box.addItem("b", 20);
        box.addItem("c", QString("Dur"));
        box.setCurrentIndex(0);
    }
    QComboBox box;
};

// Two ways to select by data: setComboCurrentData emits no currentIndexChanged, selectComboData
// does. The spy count must stay 0 until the latter is called.
TEST_F(Combo, SilentSelectionAndTheMissingValue)
{
    QSignalSpy changed(&box, QOverload<int>::of(&QComboBox::currentIndexChanged));
    setComboCurrentData(&box, 20);
    EXPECT_EQ(box.currentIndex(), 1);
    setComboCurrentData(&box, QString("Dur"));
    EXPECT_EQ(box.currentIndex(), 2);
    // The last argument decides what a value not in the list does: false keeps the selection, true
    // clears it to -1. "dur" does not match "Dur", so index 2 stays.
    setComboCurrentData(&box, QString("dur"), false); // case-sensitive
    EXPECT_EQ(box.currentIndex(), 2);
    setComboCurrentData(&box, 99, false);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(changed.count(), 0);
    setComboCurrentData(&box, 99, true);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(changed.count(), 0);
    // The silent setter must lift its own signal block again.
    EXPECT_FALSE(box.signalsBlocked());
    // Nothing is selected at index -1, so the caller's fallback comes back.
    EXPECT_EQ(comboCurrentData(&box, "none"), QVariant("none"));

    selectComboData(&box, 10);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(comboCurrentData(&box), QVariant(10));
    // With a role given, the item's text is read in place of its user data.
    EXPECT_EQ(comboCurrentData(&box, QVariant(), Qt::DisplayRole), QVariant("a"));

    // A box whose signals the caller blocked stays blocked.
    box.blockSignals(true);
    // The setter has to put back the earlier block state; simply unblocking at the end would undo
    // the caller's block.
    setComboCurrentData(&box, 20);
    EXPECT_TRUE(box.signalsBlocked());
}

// A separator is a row of its own, here index 3 after three items. Qt marks it through the
// accessible description role, which is how it can be told from a normal item.
TEST_F(Combo, SeparatorGoesAfterTheLastItem)
{
    addComboSeparator(&box);
    ASSERT_EQ(box.count(), 4);
    EXPECT_EQ(box.itemData(3, Qt::AccessibleDescriptionRole).toString(), "separator");
}

TEST(Shortcuts, ToolTipsShowTheKeys)
{
    QAction open("Öffnen");
    open.setToolTip("Öffnen");
    open.setShortcuts({QKeySequence("Ctrl+O"), QKeySequence("F3")});
    QAction none("Nichts");
    none.setToolTip("Nichts");
    QAction related("Verwandt");
    related.setToolTip("Verwandt");

    // The limit of 1 keeps the first of the two shortcuts, so F3 is left out.
    appendShortcutsToToolTip(&open, QString(), 1);
    EXPECT_EQ(open.toolTip(), "Öffnen [Ctrl+O]");
    // Without a shortcut the extra text is dropped too, and the tool tip stays as it was.
    appendShortcutsToToolTip(&none, "Doppelklick");
    EXPECT_EQ(none.toolTip(), "Nichts");
    // The keys come from the second action, the tool tip changed is that of the first. With no
    // limit given, both keys appear, followed by the extra text.
    appendShortcutsToToolTipFrom(&related, &open, "Doppelklick");
    EXPECT_EQ(related.toolTip(), "Verwandt [Ctrl+O; F3; Doppelklick]");

    QString text = "x";
    // An empty key list leaves a plain string untouched as well.
    appendShortcutsText(text, {}, "extra");
    EXPECT_EQ(text, "x");
}

TEST(Keys, ModifierNames)
{
    EXPECT_EQ(modifierKeyText(Qt::ControlModifier), "Ctrl");
    EXPECT_EQ(modifierKeyText(Qt::ShiftModifier), "Shift");
    EXPECT_EQ(currentKeyboardModifiers(), Qt::NoModifier);
}

TEST(ToolBars, ButtonsActionsAndVisibility)
{
    QToolBar bar;
    QAction repeat("Weiter");
    // The trailing 1 turns on auto-repeat for the button; the call for the plain action below
    // omits it and gets none.
    addToolBarAction(&bar, &repeat, Qt::ToolButtonTextBesideIcon, 1);
    auto *button = qobject_cast<QToolButton *>(bar.widgetForAction(&repeat));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_TRUE(button->autoRepeat());
    QAction plain("Normal");
    addToolBarAction(&bar, &plain);
    auto *plainButton = qobject_cast<QToolButton *>(bar.widgetForAction(&plain));
    // With no style given, the button has the bar's own style.
    EXPECT_EQ(plainButton->toolButtonStyle(), bar.toolButtonStyle());
    EXPECT_FALSE(plainButton->autoRepeat());

    auto *edit = new QLabel("Feld");
    // A toolbar wraps an added widget in an action, and that action governs whether the widget is
    // shown. setVisibleInToolBar therefore has to find and switch the action.
    QAction *holder = bar.addWidget(edit);
    setVisibleInToolBar(edit, false);
    EXPECT_FALSE(holder->isVisible());
    setVisibleInToolBar(edit, true);
    EXPECT_TRUE(holder->isVisible());

    // This widget has no toolbar and so no holder action; the call must still leave it hidden.
    QWidget outside;
    setVisibleInToolBar(&outside, false);
    EXPECT_TRUE(outside.isHidden());

    // The action is enabled again before it is hidden, so the second call tests visibility alone.
    // Neither call may trigger; the third, enabled and visible, must.
    QSignalSpy triggered(&plain, &QAction::triggered);
    plain.setEnabled(false);
    triggerIfEnabled(&plain);
    plain.setEnabled(true);
    plain.setVisible(false);
    triggerIfEnabled(&plain);
    EXPECT_EQ(triggered.count(), 0);
    plain.setVisible(true);
    triggerIfEnabled(&plain);
    EXPECT_EQ(triggered.count(), 1);
}

struct TitleCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char *name;
    const char *title;
    bool modified;
    const char *expected;
};

// Googletest finds this through the argument's namespace. Without it, failures would print the
// struct's raw bytes, pointers included.
void PrintTo(const TitleCase &c, std::ostream *os)
{
    *os << c.name;
}

class WindowTitle : public ::testing::TestWithParam<TitleCase>
{};

TEST_P(WindowTitle, Placeholder)
{
    const TitleCase &c = GetParam();
    QWidget w;
    w.setWindowTitle(c.title);
    w.setWindowModified(c.modified);
    EXPECT_EQ(effectiveWindowTitle(&w), c.expected);
}

// "[*]" turns into "*" when the window is modified and vanishes otherwise: "Doc[*] - X" gives
// "Doc* - X" or "Doc - X". Each placeholder is replaced, and a title without one shows no mark
// even when modified.
INSTANTIATE_TEST_SUITE_P(Cases, WindowTitle,
                         ::testing::Values(TitleCase{"modified", "Doc[*] - X", true, "Doc* - X"},
                                           TitleCase{"unmodified", "Doc[*] - X", false, "Doc - X"},
                                           TitleCase{"twice", "[*]a[*]", true, "*a*"},
                                           TitleCase{"none", "Plain", true, "Plain"}),
                         [](const ::testing::TestParamInfo<TitleCase> &info) { return std::string(info.param.name); });

TEST(Windows, ContextHelpButtonFollowsWhatsThisHelp)
{
    QWidget dialog(nullptr, Qt::Dialog);
    auto *label = new QLabel("x", &dialog);
    updateContextHelpButton(&dialog);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    // Placed below the label and not directly in the dialog, so the search for help texts has to
    // go through all levels.
    auto *inner = new QWidget(label);
    inner->setWhatsThis("Hilfe");
    updateContextHelpButton(&dialog);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    // Takes the button away even though the help text is still there.
    removeContextHelpButton(&dialog);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
}

struct ScreenCase
{
    const char *name;
    QPoint pos;
    QSize size;
    QRect area;
    QPoint expected;
};

void PrintTo(const ScreenCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeepOnScreen : public ::testing::TestWithParam<ScreenCase>
{};

TEST_P(KeepOnScreen, Placement)
{
    const ScreenCase &c = GetParam();
    EXPECT_EQ(keepOnScreen(c.pos, c.size, c.area), c.expected);
}

// A window of 300x200 in an area of 1920x1040 can sit at most at x = 1920 - 300 = 1620 and y =
// 1040 - 200 = 840. One of 2000x1200 does not fit: its right and bottom edges stay inside, so it
// starts at 1920 - 2000 = -80 and 1040 - 1200 = -160. The offset area shows that the limits count
// from the area's own corner, not from zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepOnScreen,
    ::testing::Values(ScreenCase{"left_of_area", {-50, 10}, {300, 200}, {0, 0, 1920, 1040}, {0, 10}},
                      ScreenCase{"far_outside", {5000, 5000}, {300, 200}, {0, 0, 1920, 1040}, {1620, 840}},
                      ScreenCase{"inside_unchanged", {100, 100}, {300, 200}, {0, 0, 1920, 1040}, {100, 100}},
                      ScreenCase{"offset_area", {0, 0}, {300, 200}, {1920, 30, 1280, 994}, {1920, 30}},
                      ScreenCase{"larger_than_area", {0, 0}, {2000, 1200}, {0, 0, 1920, 1040}, {-80, -160}}),
    [](const ::testing::TestParamInfo<ScreenCase> &info) { return std::string(info.param.name); });

TEST(Windows, KeepOnScreenUsesTheWidgetsScreen)
{
    QWidget w;
    const QRect area = w.screen()->availableGeometry();
    // QRect::right() is left + width - 1, so the expected position is built from left() + width()
    // to avoid being off by one.
    EXPECT_EQ(keepOnScreen(QPoint(area.right() + 500, area.top() - 5), QSize(100, 50), &w),
              QPoint(area.left() + area.width() - 100, area.top()));
}

// Counts how often widgets are polished.
class CountingStyle : public QProxyStyle
{
public:
    using QProxyStyle::polish;
    // Overriding this one overload hides the others of the base class, hence the using declaration
    // above.
    void polish(QWidget *w) override
    {
        ++polished;
        QProxyStyle::polish(w);
    }
    int polished = 0;
};

TEST(Style, PropertyChangesRepolishOnlyWhenTheValueChanges)
{
    // setStyle does not take ownership, so the test deletes the style itself.
    auto *style = new CountingStyle;
    QWidget parent;
    parent.setStyle(style);
    auto *label = new QLabel("x", &parent);
    // A style set on a parent does not reach its children, so each widget gets it separately in
    // order to be counted.
    label->setStyle(style);
    auto *grandChild = new QLabel("y", label);
    grandChild->setStyle(style);
    // The selector reads the property when a widget is polished, so a changed value shows up only
    // after a repolish.
    parent.setStyleSheet("QLabel[warn=\"true\"] { color: #ff0000; }");
    parent.show();

    // Setting the style sheet and showing the window may polish as well, so the count starts here.
    style->polished = 0;
    setPropertyRepolish(label, "warn", true);
    // One polish means that the label was refreshed without its child.
    EXPECT_EQ(style->polished, 1);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor("#ff0000"));
    setPropertyRepolish(label, "warn", true);
    EXPECT_EQ(style->polished, 1);

    style->polished = 0;
    // With true the children are included at every depth: parent, label and grandchild make 3.
    repolish(&parent, true);
    EXPECT_EQ(style->polished, 3);

    // The first two hex digits are the alpha value, which must survive in the style sheet.
    setStyleSheetBackground(label, QColor("#80004d33"));
    EXPECT_EQ(label->styleSheet(), "background: #80004d33;");
    delete style;
}

// Qt ignores setChecked(false) on the checked button of an exclusive group. The setter has to get
// past that rule, leave the group with nothing checked, and keep both the exclusivity and the
// silence intact.
TEST(Buttons, UncheckTheCheckedButtonOfAnExclusiveGroupSilently)
{
    QWidget w;
    auto *a = new QRadioButton("a", &w);
    auto *b = new QRadioButton("b", &w);
    a->setChecked(true);
    QSignalSpy toggled(a, &QRadioButton::toggled);
    setButtonCheckedSilently(a, false);
    EXPECT_FALSE(a->isChecked());
    EXPECT_FALSE(b->isChecked());
    EXPECT_TRUE(a->autoExclusive());
    setButtonCheckedSilently(b, true);
    EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(toggled.count(), 0);
}

TEST(Lists, SelectedItemsInRowOrder)
{
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    for (int i = 0; i < 5; ++i)
        list.addItem(QString::number(i));
    // Row 3 is selected before row 1, so a result in selection order would fail.
    list.item(3)->setSelected(true);
    list.item(1)->setSelected(true);
    const QList<QListWidgetItem *> items = selectedListItems(&list);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "1");
    EXPECT_EQ(items[1]->text(), "3");
}

// Stands in for the analysis views' scroll-zoom client, which the toolbox knows only
// by class name and properties.
class ScrollZoomClientWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int scrollPosX MEMBER x)
    Q_PROPERTY(int scrollPosY MEMBER y)
public:
    // Reached from outside through the property scrollPosX, which reads the field directly.
    int x = 0;
    int y = 0;
};

// Has a class name of its own, so comparing just the object's exact class name would miss it; the
// base classes must be searched too.
class DerivedScrollZoomClient : public ScrollZoomClientWidget
{
    Q_OBJECT
};

TEST(Scroll, PositionsOfScrollAreasAndScrollZoomClients)
{
    QScrollArea area;
    area.resize(100, 100);
    auto *content = new QWidget;
    // Much larger than the 100x100 area, because scroll bars clamp to their range and 120 and 45
    // must lie within it.
    content->resize(1000, 800);
    area.setWidget(content);
    area.show();
    setScrollPos(&area, QPoint(120, 45));
    EXPECT_EQ(area.horizontalScrollBar()->value(), 120);
    EXPECT_EQ(getScrollAreaPos(&area), QPoint(120, 45));
    EXPECT_EQ(getScrollPos(&area), QPoint(120, 45));

    DerivedScrollZoomClient client;
    client.x = 300;
    client.y = 7;
    EXPECT_EQ(getScrollPos(&client), QPoint(300, 7));

    // A widget that is neither kind, and a null pointer, both give the origin.
    QWidget plain;
    EXPECT_EQ(getScrollPos(&plain), QPoint(0, 0));
    EXPECT_EQ(getScrollPos(nullptr), QPoint(0, 0));
}

TEST(Files, UniqueNumberedFilePath)
{
    const QDir dir(makeTempDir("unique"));
    EXPECT_EQ(uniqueNumberedFilePath(dir, "a", ".txt"), dir.filePath("a0.txt"));
    // Opening for writing creates the file. With a0 and a1 taken, the count from 0 stops at a2.
    for (const char *name : {"a0.txt", "a1.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(uniqueNumberedFilePath(dir, "a", ".txt"), dir.filePath("a2.txt"));
}

// Answers the file dialog that is open at the time: records its folder, then
// chooses the file (or cancels when choose is empty).
struct DialogAnswer
{
    QString choose;
    QString shownFolder;
    QString shownFile;
};

// Call this before the dialog opens, since that call blocks until the timer here answers it. The
// answer must stay alive until then.
void answerFileDialog(DialogAnswer *answer)
{
    QTimer::singleShot(0, [answer] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        // Read before selectFile, because selecting an absolute path can move the dialog to
        // another folder.
        answer->shownFolder = dlg->directory().absolutePath();
        const QStringList selected = dlg->selectedFiles();
        answer->shownFile = selected.isEmpty() ? QString() : selected.first();
        if (answer->choose.isEmpty()) {
            dlg->reject();
            return;
        }
        dlg->selectFile(answer->choose);
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dlg, "accept");
    });
}

class RememberedDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A settings file of this test's own: ctest runs the tests of this binary
        // side by side.
        QCoreApplication::setOrganizationName(ORG_NAME);
        // A default QSettings takes its file from the organization and application names, so
        // putting the test's name in gives each test its own file.
        QCoreApplication::setApplicationName(
            QString("toolsgui-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Has to come after the names are set, and clears what an earlier run may have left.
        QSettings().remove(SETTINGS_KEY_LAST_DOC_DIR);
        root = makeTempDir("remembered");
        QDir(root).mkpath("docs");
        QDir(root).mkpath("defaults");
        docs = root + "/docs";
        defaults = root + "/defaults";
        // The open dialog accepts existing files only, so the one to choose is created here.
        QFile f(docs + "/song.vltm");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void TearDown() override
    {
        // These names are global to the process and would otherwise carry over into later tests.
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QString());
    }
    QString stored() const { return QSettings().value(SETTINGS_KEY_LAST_DOC_DIR).toString(); }

    QString root, docs, defaults;
};

TEST_F(RememberedDialogs, StartsInTheRememberedFolderAndStoresTheChoice)
{
    QSettings().setValue(SETTINGS_KEY_LAST_DOC_DIR, docs);
    DialogAnswer answer{docs + "/song.vltm", {}, {}};
    answerFileDialog(&answer);
    const QString result =
        getOpenFileNameRemembered(nullptr, "Öffnen", "", "*.vltm", SETTINGS_KEY_LAST_DOC_DIR, defaults);
    EXPECT_EQ(answer.shownFolder, docs);
    EXPECT_EQ(result, docs + "/song.vltm");
    // What is stored is the folder of the chosen file, not its path.
    EXPECT_EQ(stored(), docs);
}

TEST_F(RememberedDialogs, DefaultFolderWhenNothingOrAMissingFolderIsStored)
{
    DialogAnswer answer{docs + "/song.vltm", {}, {}};
    answerFileDialog(&answer);
    getOpenFileNameRemembered(nullptr, "Öffnen", "", "", SETTINGS_KEY_LAST_DOC_DIR, defaults);
    EXPECT_EQ(answer.shownFolder, defaults);

    // The first dialog has just stored docs, so that value is overwritten with a folder that does
    // not exist.
    QSettings().setValue(SETTINGS_KEY_LAST_DOC_DIR, root + "/gone");
    answer = DialogAnswer{docs + "/song.vltm", {}, {}};
    answerFileDialog(&answer);
    getOpenFileNameRemembered(nullptr, "Öffnen", "", "", SETTINGS_KEY_LAST_DOC_DIR, defaults);
    EXPECT_EQ(answer.shownFolder, defaults);
    // A new choice replaces the stale entry.
    EXPECT_EQ(stored(), docs);
}

// The folder in the given name wins over the stored one: defaults is stored, docs is shown. The
// choice lies in root, so root is stored afterwards.
TEST_F(RememberedDialogs, AbsoluteNameIgnoresTheSettingsButStillStores)
{
    QSettings().setValue(SETTINGS_KEY_LAST_DOC_DIR, defaults);
    DialogAnswer answer{root + "/new.vltm", {}, {}};
    answerFileDialog(&answer);
    const QString result = getSaveFileNameRemembered(nullptr, "Speichern", docs + "/song.vltm", "",
                                                     SETTINGS_KEY_LAST_DOC_DIR, defaults);
    EXPECT_EQ(answer.shownFolder, docs);
    EXPECT_EQ(result, root + "/new.vltm");
    EXPECT_EQ(stored(), root);
}

TEST_F(RememberedDialogs, RelativeNameIsTakenInsideTheRememberedFolder)
{
    QSettings().setValue(SETTINGS_KEY_LAST_DOC_DIR, docs);
    DialogAnswer answer{docs + "/other.vltm", {}, {}};
    answerFileDialog(&answer);
    getSaveFileNameRemembered(nullptr, "Speichern", "other.vltm", "", SETTINGS_KEY_LAST_DOC_DIR, defaults);
    EXPECT_EQ(answer.shownFolder, docs);
    // The file need not exist; the relative name is joined to the stored folder and preselected.
    EXPECT_EQ(answer.shownFile, docs + "/other.vltm");
}

// Cancelling returns an empty string and leaves the stored folder as it was.
TEST_F(RememberedDialogs, CancelStoresNothing)
{
    QSettings().setValue(SETTINGS_KEY_LAST_DOC_DIR, docs);
    DialogAnswer answer{QString(), {}, {}};
    answerFileDialog(&answer);
    EXPECT_EQ(getOpenFileNameRemembered(nullptr, "Öffnen", "", "", SETTINGS_KEY_LAST_DOC_DIR, defaults), "");
    EXPECT_EQ(stored(), docs);
}

TEST_F(RememberedDialogs, NeverTouchesTheUsersSettings)
{
    // The test main points the settings store at a scratch folder.
    QSettings s;
    EXPECT_TRUE(s.fileName().startsWith(testing::marisco::testTempRoot())) << s.fileName().toStdString();
}

} // namespace

#include "test_ToolsGui.moc"
