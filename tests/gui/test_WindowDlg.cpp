// The window list dialog on the GUI document manager of the running program,
// with two projects made from short recordings, the first shown in two
// windows: its form, activating, saving and closing windows, and windows that
// go while the dialog is open.
#include "gui/WindowDlg.h"

#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTest>
#include <QVBoxLayout>

#include "GuiFixture.h"
#include "Rounding.h"
#include "ToolsGui.h"
#include "gui/MainWindow.h"
#include "gui/views/AbstractView.h"
#include "kernel/AbstractDoc.h"

using namespace guiTest;

namespace {

// Drives a real WindowDlg over three windows and scripts the modal boxes that it raises. SetUp
// gives docA the rows 0 and 1 and docB row 2. The save and close tests set the modified marks,
// build the dialog, select rows, queue one answer for each expected prompt and click a button. The
// answers must be queued before the click, because the checks right after it expect them to be
// used up. Results are read from the list's texts, the windows in the area and the two document
// pointers, which become null when a project is deleted.
enum Answer
{
    CHOOSE, // take the proposed file
    REJECT, // cancel a file dialog
    OK,
    CANCEL,
    DISCARD,
};

class WindowDlgTest : public GuiFixture
{
protected:
    // The order here fixes the row numbers that the tables below use: "REC.wav:1", "REC.wav:2",
    // then "other.wav". The base SetUp runs first because docs, dm, dir and answers come from it.
    // A failed ASSERT here keeps the test body from running, so the tests can use docA and docB
    // without checking them.
    void SetUp() override
    {
        GuiFixture::SetUp();
        docA = docs->openFile(recording);
        ASSERT_FALSE(docA.isNull());
        // Must run while docA is still the only project, so that the extra window belongs to it
        // and not to docB.
        docs->on_windowNew();
        // A second project beside the first, as the kernel opens it.
        const QString other = makeRecording(dir, "other.wav");
        ASSERT_FALSE(other.isEmpty());
        docB = dm->openDoc(other);
        ASSERT_FALSE(docB.isNull());
        ASSERT_EQ(docs->splitArea()->subWindowList().size(), 3);
        // Opening docB has made its view the current one. The form test relies on this for row 2,
        // and the activate tests because the rows they pick are then not current yet.
        ASSERT_EQ(docs->currView(), docs->viewsOfDoc(docB).first());
        // The tests compare answers.shown() with exact counts, so nothing from opening the
        // projects may be left in it.
        answers.clear();
    }

    // Turns the table's answers into calls on the fixture, in the order in which the dialogs will
    // appear. REJECT and CANCEL are not interchangeable: the first dismisses a file dialog, the
    // second presses the Cancel button of a message box.
    void queue(const QVector<Answer> &list)
    {
        for (Answer a : list) {
            switch (a) {
            case CHOOSE:
                answers.chooseFile();
                break;
            case REJECT:
                answers.cancel();
                break;
            case OK:
                answers.pressButton(QMessageBox::Ok);
                break;
            case CANCEL:
                answers.pressButton(QMessageBox::Cancel);
                break;
            case DISCARD:
                answers.pressButton(QMessageBox::Discard);
                break;
            }
        }
    }

    // The widgets are looked up by object name, so renaming one in the dialog makes this return
    // null.
    static QListWidget *list(WindowDlg &dlg) { return dlg.findChild<QListWidget *>("listWnd"); }
    static QPushButton *button(WindowDlg &dlg, const char *name) { return dlg.findChild<QPushButton *>(name); }
    static QStringList texts(WindowDlg &dlg)
    {
        QStringList out;
        for (int row = 0; row < list(dlg)->count(); ++row)
            out << list(dlg)->item(row)->text();
        return out;
    }
    // Replaces the selection, since a new dialog already has the current view's item selected. It
    // changes the selection only; the list's current row stays where it was. An empty vector
    // leaves nothing selected.
    static void select(WindowDlg &dlg, const QVector<int> &rows)
    {
        list(dlg)->clearSelection();
        for (int row : rows)
            list(dlg)->item(row)->setSelected(true);
    }
    // Reads the expected texts from the area itself. Comparing the whole list with texts()
    // therefore checks titles, number and order of the rows at once.
    QStringList windowTitles() const
    {
        QStringList out;
        for (QMdiSubWindow *wnd : docs->splitArea()->subWindowList())
            out << effectiveWindowTitle(wnd);
        return out;
    }

    // QPointer becomes null when the document is deleted, so isNull() tells the close tests that a
    // project has gone.
    QPointer<AbstractDoc> docA, docB;
};

// ---------------------------------------------------------------- form

TEST_F(WindowDlgTest, FormListsTheWindowsInTheAreasOrder)
{
    WindowDlg dlg(docs, gui->mainWindow());
    EXPECT_EQ(dlg.objectName(), "WindowDlg");
    EXPECT_EQ(dlg.windowTitle(), "Fenster");
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowContextHelpButtonHint);
    const QSize hint = dlg.sizeHint();
    // The dialog starts at one and a half times its size hint, each side rounded by itself with
    // halves going up: a hint 101 wide gives 151.5 and so 152.
    EXPECT_EQ(dlg.size(), QSize(roundHalfAway(hint.width() * 1.5), roundHalfAway(hint.height() * 1.5)));

    const QVector<QPair<const char *, const char *>> buttons = {{"buAct", "&Aktivieren"},
                                                                {"buSave", "&Speichern"},
                                                                {"buWndClose", "&Fenster schließen"},
                                                                {"buFinished", "Fertig"}};
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.first);
        ASSERT_NE(button(dlg, b.first), nullptr);
        // The literals are UTF-8, which matters for the ß. text() keeps the ampersands, so the
        // shortcut letters are checked together with the labels.
        EXPECT_EQ(button(dlg, b.first)->text(), QString::fromUtf8(b.second));
    }
    EXPECT_TRUE(button(dlg, "buAct")->isDefault());
    // The button column: three buttons, a spacer that takes the height, the last button.
    auto *column = dlg.findChild<QVBoxLayout *>("verticalLayout");
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->count(), 5);
    // spacerItem() is null for an item that holds a widget, so the assertion below also proves
    // that the spacer is the fourth item and not a button.
    QSpacerItem *spacer = column->itemAt(3)->spacerItem();
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->sizeHint(), QSize(20, 40));
    EXPECT_EQ(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);

    // The tab order: list, activate, save, close, finished.
    const QStringList order = {"buAct", "buSave", "buWndClose", "buFinished"};
    QStringList seen;
    QWidget *w = list(dlg);
    // The focus chain is a ring that also runs through inner widgets such as the list's viewport,
    // so only the four button names are collected. The limit of 100 steps ends the walk when a
    // button is missing from the ring.
    for (int i = 0; i < 100 && seen.size() < order.size(); ++i) {
        w = w->nextInFocusChain();
        if (order.contains(w->objectName()))
            seen << w->objectName();
    }
    EXPECT_EQ(seen, order);

    QListWidget *lw = list(dlg);
    EXPECT_EQ(lw->selectionMode(), QAbstractItemView::ExtendedSelection);
    const QList<QMdiSubWindow *> windows = docs->splitArea()->subWindowList();
    ASSERT_EQ(lw->count(), windows.size());
    EXPECT_EQ(texts(dlg), windowTitles());
    // A title ends in a space when the project is unchanged and in a star when it is modified. The
    // number appears only while a project has more than one window, so "other.wav" has none.
    EXPECT_EQ(texts(dlg), (QStringList{"REC.wav:1 ", "REC.wav:2 ", "other.wav "}));
    for (int row = 0; row < lw->count(); ++row) {
        // Each item carries the pointer of its window as user data, and that ties a row to a
        // window even when titles change.
        EXPECT_EQ(lw->item(row)->data(Qt::UserRole).value<QMdiSubWindow *>(), windows[row]);
        EXPECT_TRUE(lw->item(row)->icon().isNull());
    }
    // The current view's item is current (and so the one selected).
    EXPECT_EQ(lw->currentRow(), 2);
    EXPECT_EQ(lw->selectedItems(), QList<QListWidgetItem *>{lw->item(2)});
    // The change is looked at through a newly built dialog, so this check says nothing about an
    // open dialog following the current view.
    docs->setCurrView(docs->viewsOfDoc(docA).first());
    WindowDlg second(docs, gui->mainWindow());
    EXPECT_EQ(list(second)->currentRow(), 0);

    // A modified project shows its mark.
    docA->setModified(true);
    WindowDlg third(docs, gui->mainWindow());
    EXPECT_EQ(texts(third), (QStringList{"REC.wav:1 *", "REC.wav:2 *", "other.wav "}));

    // Finished closes the dialog as cancelled.
    dlg.show();
    QTest::mouseClick(button(dlg, "buFinished"), Qt::LeftButton);
    // Rejected is 0, which is also the result of a dialog that was never closed. Only this check
    // proves that the button closed it.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// The window action opens the dialog modally over the main window.
TEST_F(WindowDlgTest, WindowActionRunsTheDialog)
{
    QAction *act = docs->action(GuiDocManager::ACT_WINDOW_DLG);
    ASSERT_TRUE(act->isEnabled());
    // The start values cannot pass for real ones: if the callback stops early, the checks on items
    // and parent below fail as well.
    int items = -1;
    QWidget *parent = nullptr;
    // Has to be registered before trigger(), because the callback runs inside the dialog's modal
    // loop, while trigger() has not returned yet.
    answers.answer([&](QWidget *w) {
        auto *dlg = qobject_cast<WindowDlg *>(w);
        ASSERT_NE(dlg, nullptr);
        items = list(*dlg)->count();
        parent = dlg->parentWidget();
        // Ends the modal loop; without this click trigger() would not come back.
        button(*dlg, "buFinished")->click();
    });
    act->trigger();
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.shown()[0].title, "Fenster");
    EXPECT_EQ(items, 3);
    EXPECT_EQ(parent, gui->mainWindow());
}

struct ButtonRow
{
    const char *name;
    QVector<int> rows;
    // Expected enabled states: activating needs exactly one selected window, saving and closing
    // need at least one.
    bool act, save, close;
};

// Rows print as their names in the test list.
void PrintTo(const ButtonRow &row, std::ostream *os) { *os << row.name; }

class WindowDlgButtons : public WindowDlgTest, public ::testing::WithParamInterface<ButtonRow>
{
};

// The states are read straight after select() with no event loop in between, so the dialog has to
// update its buttons directly on the selection change. Finished does not depend on the selection.
TEST_P(WindowDlgButtons, FollowTheSelection)
{
    WindowDlg dlg(docs, gui->mainWindow());
    select(dlg, GetParam().rows);
    EXPECT_EQ(button(dlg, "buAct")->isEnabled(), GetParam().act);
    EXPECT_EQ(button(dlg, "buSave")->isEnabled(), GetParam().save);
    EXPECT_EQ(button(dlg, "buWndClose")->isEnabled(), GetParam().close);
    EXPECT_TRUE(button(dlg, "buFinished")->isEnabled());
}

// "None" is a real change too, because select() first removes the row that was selected when the
// dialog was built.
INSTANTIATE_TEST_SUITE_P(Selections, WindowDlgButtons,
                         ::testing::Values(ButtonRow{"None", {}, false, false, false},
                                           ButtonRow{"One", {1}, true, true, true},
                                           ButtonRow{"Two", {0, 2}, false, true, true},
                                           ButtonRow{"All", {0, 1, 2}, false, true, true}),
                         [](const ::testing::TestParamInfo<ButtonRow> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- activate

struct ActivateRow
{
    const char *name;
    // True goes through mouse events on the list, false calls the button's slot.
    bool doubleClick;
    int row; // -1: nothing selected
};

// Rows print as their names in the test list.
void PrintTo(const ActivateRow &row, std::ostream *os) { *os << row.name; }

class WindowDlgActivate : public WindowDlgTest, public ::testing::WithParamInterface<ActivateRow>
{
};

TEST_P(WindowDlgActivate, MakesTheWindowCurrentAndAccepts)
{
    const ActivateRow &p = GetParam();
    // Taken before the dialog acts, so that p.row still names the same window afterwards.
    const QList<QMdiSubWindow *> windows = docs->splitArea()->subWindowList();
    AbstractView *before = docs->currView();
    WindowDlg dlg(docs, gui->mainWindow());
    // Needed for both ways: the item's rectangle comes from a laid out list, and the checks on
    // isVisible() mean something only for a dialog that was open.
    dlg.show();
    QListWidget *lw = list(dlg);
    select(dlg, p.row >= 0 ? QVector<int>{p.row} : QVector<int>{});
    if (p.doubleClick) {
        // visualItemRect() is in the viewport's coordinates, so the clicks go to the viewport and
        // not to the list widget.
        const QRect rect = lw->visualItemRect(lw->item(p.row));
        // A double click as the window system delivers it: press and release, then the second press.
        QTest::mouseClick(lw->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QTest::mouseDClick(lw->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    } else {
        // Also without a selection, where the disabled button cannot be clicked.
        dlg.on_buAct_clicked();
    }
    // Without a selection the slot must leave all as it was: the dialog open, the result at its
    // start value 0, the same view current.
    if (p.row < 0) {
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_EQ(docs->currView(), before);
        return;
    }
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The choice has to arrive at three places: the area's active window, the GUI manager's
    // current view and the document manager's current project.
    EXPECT_EQ(docs->splitArea()->activeSubWindow(), windows[p.row]);
    EXPECT_EQ(docs->currView(), windows[p.row]->widget());
    EXPECT_EQ(dm->currDoc(), qobject_cast<AbstractView *>(windows[p.row]->widget())->doc());
}

// Row 1 is the second window of docA, so going to the right project is not enough; the chosen
// window itself must become active.
INSTANTIATE_TEST_SUITE_P(Ways, WindowDlgActivate,
                         ::testing::Values(ActivateRow{"Button", false, 0}, ActivateRow{"ButtonSecondWindow", false, 1},
                                           ActivateRow{"DoubleClick", true, 1}, ActivateRow{"NoSelection", false, -1}),
                         [](const ::testing::TestParamInfo<ActivateRow> &info) {
                             // The name becomes part of the test's name, where gtest accepts only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- save

struct SaveRow
{
    const char *name;
    QVector<int> rows;
    QVector<Answer> answers;
    bool savedA, savedB;
    // Number of dialogs that may appear. Checked together with allAnswered(), it shows that the
    // loop stopped at the right window and neither asked more nor left an answer over.
    int dialogs;
};

// Rows print as their names in the test list.
void PrintTo(const SaveRow &row, std::ostream *os) { *os << row.name; }

class WindowDlgSave : public WindowDlgTest, public ::testing::WithParamInterface<SaveRow>
{
};

TEST_P(WindowDlgSave, SavesEachSelectedProjectUntilTheFirstFailure)
{
    const SaveRow &p = GetParam();
    // Both projects start modified, so one that the loop did not reach can be told by its mark.
    docA->setModified(true);
    docB->setModified(true);
    WindowDlg dlg(docs, gui->mainWindow());
    select(dlg, p.rows);
    queue(p.answers);
    QTest::mouseClick(button(dlg, "buSave"), Qt::LeftButton);
    EXPECT_TRUE(answers.allAnswered());
    EXPECT_EQ(answers.shown().size(), p.dialogs);
    EXPECT_EQ(!docA->isModified(), p.savedA);
    EXPECT_EQ(!docB->isModified(), p.savedB);
    // A saved project takes the name of its new project file beside the recording; one that was
    // not saved keeps the recording's name.
    EXPECT_EQ(docA->fileName() == dir + "/REC.vltmr", p.savedA);
    EXPECT_EQ(docB->fileName() == dir + "/other.vltmr", p.savedB);
    // The texts follow: the new names, the modified marks gone.
    EXPECT_EQ(texts(dlg), windowTitles());
    EXPECT_EQ(texts(dlg)[0], p.savedA ? "REC.vltmr:1 " : "REC.wav:1 *");
    EXPECT_EQ(texts(dlg)[2], p.savedB ? "other.vltmr " : "other.wav *");
    EXPECT_EQ(list(dlg)->count(), 3);
}

// Traced for "CancelAfterTwoWindowsOfOneProject": row 0 takes CHOOSE and OK, row 1 asks nothing,
// row 2 takes REJECT, which makes three dialogs with A saved and B not. In "OneWindow" only row 1
// is selected, yet the text of row 0 changes too, because both windows show the same project.
INSTANTIATE_TEST_SUITE_P(
    Loops, WindowDlgSave,
    ::testing::Values(
        // Each new project asks where, and says that its recording belongs to it.
        SaveRow{"BothProjects", {0, 2}, {CHOOSE, OK, CHOOSE, OK}, true, true, 4},
        SaveRow{"CancelStopsTheLoop", {0, 2}, {REJECT}, false, false, 1},
        // The second window's project has a project file by then: saved without a dialog.
        SaveRow{"CancelAfterTwoWindowsOfOneProject", {0, 1, 2}, {CHOOSE, OK, REJECT}, true, false, 3},
        SaveRow{"OneWindow", {1}, {CHOOSE, OK}, true, false, 2}),
    [](const ::testing::TestParamInfo<SaveRow> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- close

struct CloseRow
{
    const char *name;
    bool modifiedA, modifiedB;
    QVector<int> rows;
    QVector<Answer> answers;
    QStringList remaining;
    // A project goes only with its last window, so closing one of docA's two windows leaves this
    // false.
    bool closedA, closedB;
};

// Rows print as their names in the test list.
void PrintTo(const CloseRow &row, std::ostream *os) { *os << row.name; }

class WindowDlgClose : public WindowDlgTest, public ::testing::WithParamInterface<CloseRow>
{
};

TEST_P(WindowDlgClose, ClosesEachSelectedWindowUntilACancel)
{
    const CloseRow &p = GetParam();
    docA->setModified(p.modifiedA);
    docB->setModified(p.modifiedB);
    WindowDlg dlg(docs, gui->mainWindow());
    // What the list showed when the first project went.
    QStringList atClose;
    // The dialog is the context object, so the connection ends with it and the lambda cannot run
    // on a dialog that is gone.
    QObject::connect(dm, &DocManager::si_docClosed, &dlg, [&](AbstractDoc *doc) {
        // Matches only while docA is not null yet, so the signal has to come before the document
        // is deleted.
        if (doc == docA)
            atClose = texts(dlg);
    });
    select(dlg, p.rows);
    queue(p.answers);
    QTest::mouseClick(button(dlg, "buWndClose"), Qt::LeftButton);
    EXPECT_TRUE(answers.allAnswered());
    EXPECT_EQ(answers.shown().size(), p.answers.size());
    EXPECT_EQ(texts(dlg), p.remaining);
    EXPECT_EQ(texts(dlg), windowTitles());
    EXPECT_EQ(docA.isNull(), p.closedA);
    EXPECT_EQ(docB.isNull(), p.closedB);
    // Removing rows must not mix up the rest: each remaining item still has to lead to the window
    // at its own place in the area.
    for (int row = 0; row < list(dlg)->count(); ++row)
        EXPECT_EQ(dlg.subWindowOf(list(dlg)->item(row)), docs->splitArea()->subWindowList()[row]);
    // Applies only where both windows of docA were selected and went. By then the first row is
    // already removed, so the former "REC.wav:2" stands in row 0 without its number. value(0)
    // gives an empty text if the list is empty, so a wrong state fails the comparison and does not
    // end the test run.
    if (p.closedA && p.rows.size() >= 2 && p.rows[0] == 0 && p.rows[1] == 1) {
        // The first close renumbered the second window before it went.
        EXPECT_EQ(atClose.value(0), p.modifiedA ? "REC.wav *" : "REC.wav ");
    }
}

// Traced for "DiscardClosesEverything": row 0 goes silently because docA still has another window,
// row 1 asks for docA and row 2 for docB, so two answers serve three windows. In
// "CancelAtTheLastWindow" docA is unchanged and goes without a prompt; the one Cancel keeps docB.
INSTANTIATE_TEST_SUITE_P(
    Loops, WindowDlgClose,
    ::testing::Values(
        CloseRow{"TwoWindowsOfAnUnchangedProject", false, false, {0, 1}, {}, {"other.wav "}, true, false},
        CloseRow{"OneOfTwoWindows", false, false, {1}, {}, {"REC.wav ", "other.wav "}, false, false},
        // The first window goes without a prompt, the project's last one asks.
        CloseRow{"CancelStopsAtThatWindow", true, false, {0, 1, 2}, {CANCEL}, {"REC.wav *", "other.wav "}, false,
                 false},
        CloseRow{"DiscardClosesEverything", true, true, {0, 1, 2}, {DISCARD, DISCARD}, {}, true, true},
        CloseRow{"CancelAtTheLastWindow", false, true, {0, 1, 2}, {CANCEL}, {"other.wav *"}, true, false}),
    [](const ::testing::TestParamInfo<CloseRow> &info) { return std::string(info.param.name); });

TEST_F(WindowDlgTest, AfterClosingTheCurrentViewsItemIsCurrent)
{
    docs->setCurrView(docs->viewsOfDoc(docA).last());
    WindowDlg dlg(docs, gui->mainWindow());
    ASSERT_EQ(list(dlg)->currentRow(), 1);
    select(dlg, {1});
    QTest::mouseClick(button(dlg, "buWndClose"), Qt::LeftButton);
    ASSERT_EQ(list(dlg)->count(), 2);
    // Which window becomes current after the close is not laid down here. The test asks the
    // manager and expects the list to agree with it.
    QMdiSubWindow *curr = GuiDocManager::subWindowOf(docs->currView());
    ASSERT_NE(curr, nullptr);
    ASSERT_NE(list(dlg)->currentItem(), nullptr);
    EXPECT_EQ(dlg.subWindowOf(list(dlg)->currentItem()), curr);
}

// ---------------------------------------------------------------- windows that go meanwhile

TEST_F(WindowDlgTest, ItemsOfWindowsThatWentAreSkipped)
{
    WindowDlg dlg(docs, gui->mainWindow());
    dlg.show();
    // The second project goes behind the dialog's back.
    ASSERT_TRUE(docs->closeView(docs->viewsOfDoc(docB).first()));
    ASSERT_TRUE(docB.isNull());
    // The item stays in the open dialog after its window has gone. subWindowOf() must then answer
    // null and not hand out the pointer of a deleted window.
    QListWidgetItem *gone = list(dlg)->item(2);
    EXPECT_EQ(dlg.subWindowOf(gone), nullptr);

    // Activating it does nothing; saving it asks nothing.
    select(dlg, {2});
    QTest::mouseClick(button(dlg, "buAct"), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    QTest::mouseClick(button(dlg, "buSave"), Qt::LeftButton);
    EXPECT_TRUE(answers.shown().isEmpty());
    // With no window left to ask for a title, the row keeps its last text.
    EXPECT_EQ(texts(dlg).value(2), "other.wav ");

    // Closing it with another window removes both items and closes only that window.
    select(dlg, {1, 2});
    QTest::mouseClick(button(dlg, "buWndClose"), Qt::LeftButton);
    EXPECT_TRUE(answers.shown().isEmpty());
    EXPECT_EQ(texts(dlg), (QStringList{"REC.wav "}));
    EXPECT_EQ(texts(dlg), windowTitles());
    EXPECT_FALSE(docA.isNull());
}

} // namespace
