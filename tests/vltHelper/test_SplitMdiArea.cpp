// The split document area: its splitter structure after every split and unsplit,
// the panes that go by themselves, one activation across all panes, Ctrl+Tab,
// the window list and tab options, and the tab drag's drop decision, indicator
// and drop.
#include "vltHelper/DropMdiArea.h"
#include "vltHelper/SplitMdiArea.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <memory>
#include <ostream>

using namespace VltHelper;

namespace {

// Builds real SplitMdiArea widgets with makeArea and addWindow, drives them by direct calls or
// synthetic events, and reads the outcome from titles, tab texts, properties and signal counts.
// structureHolds is the shared check of the widget tree; it and splitterLevels recognise the
// area's splitters by this object name. Removal of a pane and deletion of a closed window happen
// on a later turn of the event loop, so such tests call settle before they check. The drop
// position and indicator are tested first as plain functions, then through events sent to a pane
// or tab bar, and at the end with a drag on a real display.
const char *const SPLITTER_NAME = "SplitMdiAreaSplitter";

// An area set up as the document manager sets it up, shown in an active window.
std::unique_ptr<SplitMdiArea> makeArea(int depth)
{
    auto area = std::make_unique<SplitMdiArea>(depth);
    area->setViewMode(QMdiArea::TabbedView);
    area->setTabsMovable(true);
    area->setTabsClosable(true);
    area->setTabDragEnabled(true);
    area->resize(1200, 900);
    area->show();
    area->activateWindow();
    // Focus is part of what is tested, and QApplication::focusWidget() stays null while the
    // program has no active window. The wait also runs the event loop, so the tab bars have their
    // layout before a test measures them.
    EXPECT_TRUE(QTest::qWaitForWindowActive(area.get()));
    return area;
}

// A sub-window as the document manager makes one, titled, into the pane (the
// active one for null), then made active.
QMdiSubWindow *addWindow(SplitMdiArea *area, const QString &title, QMdiArea *pane = nullptr, int index = -1)
{
    auto *window = new QMdiSubWindow;
    window->setWidget(new QLabel(title));
    // Closing such a window deletes it later, through the event loop. A test that closes windows
    // therefore holds them in a QPointer and calls settle before it looks.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    // The window joins the area before it is shown; shown without a parent it would open as a
    // window of its own. An index of -1 puts the tab at the end.
    area->addSubWindow(window, Qt::WindowFlags(), pane, index);
    window->show();
    // Activating a window also makes its pane the active one, so adding a window to pane 1 leaves
    // pane 1 active. A test that wants to act on another pane has to activate one of that pane's
    // windows again afterwards.
    area->setActiveSubWindow(window);
    return window;
}

QStringList titles(const QList<QMdiSubWindow *> &windows)
{
    QStringList out;
    for (QMdiSubWindow *w : windows)
        out << w->windowTitle();
    return out;
}

QStringList tabTexts(QMdiArea *pane)
{
    QStringList out;
    QTabBar *bar = DropMdiArea::tabBarOf(pane);
    // A pane without a tab bar gives an empty list, since the null pointer ends the loop before
    // its first round.
    for (int i = 0; bar && i < bar->count(); ++i)
        out << bar->tabText(i);
    return out;
}

// Runs what the last step left queued. Deferred deletions are sent explicitly because
// processEvents, called outside a running event loop, leaves them waiting. A deletion can queue a
// check of its pane, and that check can queue another deletion, so the pair runs three times.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Walks from the pane's parent up to the area, which is not counted, and counts the named
// splitters on the way. Links that hold a single child count too, so the result does not depend on
// how often the area was split: with depth 5 a lone pane and one of 32 panes both give 5.
int splitterLevels(QWidget *pane, QWidget *area)
{
    int levels = 0;
    for (QWidget *w = pane->parentWidget(); w && w != area; w = w->parentWidget()) {
        if (qobject_cast<QSplitter *>(w) && w->objectName() == SPLITTER_NAME)
            ++levels;
    }
    return levels;
}

// Remembers the orientation each two-child splitter had when it was made, so
// that a later step cannot turn it.
struct MadeSplit
{
    // Becomes null when the splitter is deleted, and structureHolds then passes over the entry.
    QPointer<QSplitter> splitter;
    Qt::Orientation orientation;
};

// The structure the area promises after every operation.
::testing::AssertionResult structureHolds(SplitMdiArea *area, const QVector<MadeSplit> &made)
{
    // Gives a fresh failure to stream a message into, so that a broken rule is reported with its
    // own text and values.
    const auto fail = [] { return ::testing::AssertionFailure(); };
    if (area->layout()->count() != 1)
        return fail() << "the area's layout holds " << area->layout()->count() << " items";
    auto *top = qobject_cast<QSplitter *>(area->layout()->itemAt(0)->widget());
    if (!top || top->objectName() != SPLITTER_NAME)
        return fail() << "the layout does not hold a splitter chain";
    // The search is recursive, so the rules below apply to splitters at every level, the top one
    // included.
    const QList<QSplitter *> splitters = area->findChildren<QSplitter *>();
    for (QSplitter *s : splitters) {
        if (s->objectName() != SPLITTER_NAME)
            return fail() << "a splitter without its name";
        if (s->childrenCollapsible())
            return fail() << "a collapsible splitter";
        // One child is a link of the chain that is not split yet, two are a split. An empty
        // splitter would be a leftover of a removed pane.
        if (s->count() < 1 || s->count() > 2)
            return fail() << "a splitter with " << s->count() << " widgets";
        for (int i = 0; i < s->count(); ++i) {
            QWidget *child = s->widget(i);
            if (!qobject_cast<QSplitter *>(child) && !qobject_cast<DropMdiArea *>(child))
                return fail() << "a splitter holds something else than a splitter or a pane";
        }
    }
    for (const MadeSplit &m : made) {
        // The orientation counts just while two children are there. A splitter back at one child
        // may be split anew the other way, so it is passed over here.
        if (m.splitter && m.splitter->count() == 2 && m.splitter->orientation() != m.orientation)
            return fail() << "a split changed its orientation";
    }
    const QList<DropMdiArea *> found = area->findChildren<DropMdiArea *>();
    // Equal sizes here, together with the test below that each listed pane is found, show that
    // list and widget tree hold the same panes. Either test alone would miss a pane that is known
    // to one side but not to the other.
    if (found.size() != area->numAreas())
        return fail() << found.size() << " panes in the widgets, " << area->numAreas() << " in the list";
    for (DropMdiArea *pane : area->panes()) {
        if (!found.contains(pane))
            return fail() << "a listed pane is not in the area";
        const int levels = splitterLevels(pane, area);
        // The depth is the same for every pane, split or not. A split uses a level that was
        // already there instead of adding one, and this is what limits an area of depth d to 2^d
        // panes.
        if (levels != area->depth())
            return fail() << "a pane lies " << levels << " splitters deep instead of " << area->depth();
        if (!qobject_cast<QSplitter *>(pane->parentWidget()))
            return fail() << "a pane without a splitter above it";
    }
    if (area->activePaneIndex() < 0 || area->activePaneIndex() >= area->numAreas())
        return fail() << "the active pane index " << area->activePaneIndex() << " designates no pane";
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------- split and unsplit

// One step of a sequence and what holds after it. Ops: "h", "v" split; "u"
// unsplit; "w" a window into the active pane; "w:K" a window into pane K;
// "a:K" activate pane K's first window; "fill" split every pane as long as any
// can split.
struct Step
{
    // The step itself; the fields after it are what has to hold once it is done. canSplit and
    // canUnsplit are asked for the pane that is active at that moment, so an "a:K" step can change
    // them without changing the number of panes.
    const char *op;
    int panes;
    bool canSplit;
    bool canUnsplit;
    bool nullSplit = false; // the split of this step returned null
};

struct SequenceCase
{
    const char *name;
    int depth;
    std::vector<Step> steps;
};

// GoogleTest finds this function through the argument's type and prints the name in its messages;
// without it a case would be shown as raw bytes.
void PrintTo(const SequenceCase &c, std::ostream *os) { *os << c.name; }

class SplitMdiAreaSequence : public ::testing::TestWithParam<SequenceCase>
{
};

TEST_P(SplitMdiAreaSequence, StructureHoldsAfterEveryStep)
{
    const SequenceCase &c = GetParam();
    auto area = makeArea(c.depth);
    QVector<MadeSplit> made;
    // Numbers the titles and is also the number of windows expected after each step. No operation
    // closes a window, so an unsplit that lost one would show as a difference.
    int windows = 0;
    ASSERT_TRUE(structureHolds(area.get(), made));
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step &step = c.steps[i];
        const QString op = QString::fromLatin1(step.op);
        SCOPED_TRACE(testing::Message() << "step " << i << " " << step.op);
        bool nullSplit = false;
        // An ASSERT in here leaves the lambda and not the test; the loop then goes on to the
        // checks at the end of the step.
        const auto doSplit = [&](Qt::Orientation o) {
            QMdiArea *pane = area->split(o);
            if (!pane) {
                nullSplit = true;
                return;
            }
            auto *s = qobject_cast<QSplitter *>(pane->parentWidget());
            // The new pane may hang below links with one child. With depth 5, after the first
            // split, it still has to lie five splitters deep. The first splitter upwards that
            // holds two children is the one this split has filled.
            while (s && s->count() == 1)
                s = qobject_cast<QSplitter *>(s->parentWidget());
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->orientation(), o);
            const QList<int> sizes = s->sizes();
            ASSERT_EQ(sizes.size(), 2);
            // An odd number of pixels cannot be halved, so the two sides may differ by one.
            EXPECT_LE(qAbs(sizes[0] - sizes[1]), 1) << sizes[0] << " : " << sizes[1];
            // A splitter joined again and split anew takes the new orientation.
        for (MadeSplit &m : made) {
            if (m.splitter == s)
                m.splitter = nullptr;
        }
        // Recorded with the orientation asked for. structureHolds compares it after each later
        // step, so a split deeper in the tree cannot turn this one unnoticed.
        made.append({s, o});
        };
        if (op == "h" || op == "v") {
            doSplit(op == "h" ? Qt::Horizontal : Qt::Vertical);
        } else if (op == "u") {
            area->unsplit();
        } else if (op == "w") {
            addWindow(area.get(), QString("w%1").arg(++windows));
        } else if (op.startsWith("w:")) {
            // The number follows the two characters of the prefix: "w:1" gives pane 1. value()
            // returns null for a number beyond the list, and addWindow takes null as the active
            // pane.
            addWindow(area.get(), QString("w%1").arg(++windows), area->panes().value(op.mid(2).toInt()));
        } else if (op.startsWith("a:")) {
            DropMdiArea *pane = area->panes().value(op.mid(2).toInt());
            // Activation goes through a window, so a step "a:K" needs a pane that exists and
            // already holds one.
            ASSERT_TRUE(pane && !pane->subWindowList().isEmpty());
            area->setActiveSubWindow(pane->subWindowList().first());
            EXPECT_EQ(area->activePane(), pane);
        } else if (op == "fill") {
            // Goes over the panes until one whole pass makes no split. numAreas is read again in
            // each round of the inner loop, so panes made during a pass are visited in the same
            // pass.
            for (bool any = true; any;) {
                any = false;
                for (int p = 0; p < area->numAreas(); ++p) {
                    DropMdiArea *pane = area->panes()[p];
                    // canSplit and split work on the active pane, and a pane becomes active here
                    // through one of its windows. A pane that came empty out of a split therefore
                    // gets a window first.
                    if (pane->subWindowList().isEmpty())
                        addWindow(area.get(), QString("w%1").arg(++windows), pane);
                    area->setActiveSubWindow(pane->subWindowList().first());
                    while (area->canSplit()) {
                        doSplit(p % 2 ? Qt::Vertical : Qt::Horizontal);
                        any = true;
                    }
                }
            }
        } else {
            FAIL() << "unknown op";
        }
        // Stops the test, since the checks of later steps would say nothing about a tree that is
        // already broken. The counts below use EXPECT, so one run shows all of them for a step.
        ASSERT_TRUE(structureHolds(area.get(), made));
        EXPECT_EQ(area->numAreas(), step.panes);
        EXPECT_EQ(area->canSplit(), step.canSplit);
        EXPECT_EQ(area->canUnsplit(), step.canUnsplit);
        EXPECT_EQ(nullSplit, step.nullSplit);
        // Windows only leave the area when it closes them.
        EXPECT_EQ(area->subWindowList().size(), windows);
    }
}

// One path from the top allows as many splits as the depth: at depth 5 a chain goes from 1 to 6
// panes and the sixth split returns null, while filling every branch gives 2^5 = 32. In
// depth2SplitSibling, pane 0 lies beside a half that was split again. It has one level left, so
// canSplit is true there, and its unsplit takes in both panes of the other half, from 3 to 1.
INSTANTIATE_TEST_SUITE_P(
    Depths, SplitMdiAreaSequence,
    ::testing::Values(
        SequenceCase{"depth1", 1,
                     {{"u", 1, true, false},
                      {"h", 2, false, true},
                      {"v", 2, false, true, true},
                      {"u", 1, true, false},
                      {"v", 2, false, true},
                      {"u", 1, true, false}}},
        SequenceCase{"depthBelowOneCountsAsOne", 0, {{"h", 2, false, true}, {"h", 2, false, true, true}}},
        SequenceCase{"depth2", 2,
                     {{"w", 1, true, false},
                      {"h", 2, true, true},
                      {"v", 3, false, true},
                      {"h", 3, false, true, true},
                      {"u", 2, true, true},
                      {"u", 1, true, false}}},
        // The sibling region is itself split: unsplit gathers every window of it.
        SequenceCase{"depth2SplitSibling", 2,
                     {{"w", 1, true, false},
                      {"h", 2, true, true},
                      {"w:1", 2, true, true},
                      {"a:1", 2, true, true},
                      {"v", 3, false, true},
                      {"w:2", 3, false, true},
                      {"a:0", 3, true, true},
                      {"u", 1, true, false}}},
        SequenceCase{"depth5Chain", 5,
                     {{"w", 1, true, false},
                      {"h", 2, true, true},
                      {"v", 3, true, true},
                      {"h", 4, true, true},
                      {"v", 5, true, true},
                      {"h", 6, false, true},
                      {"v", 6, false, true, true},
                      {"u", 5, true, true},
                      {"u", 4, true, true},
                      {"u", 3, true, true},
                      {"u", 2, true, true},
                      {"u", 1, true, false}}},
        SequenceCase{"depth5Full", 5, {{"fill", 32, false, true}, {"h", 32, false, true, true}}}),
    [](const ::testing::TestParamInfo<SequenceCase> &info) { return std::string(info.param.name); });

// Unsplit with a split sibling region: every window moves into the active pane,
// one structure report per move and one more, and the active window stays.
TEST(SplitMdiAreaUnsplit, GathersTheSiblingRegionIntoTheActivePane)
{
    auto area = makeArea(3);
    QMdiSubWindow *a = addWindow(area.get(), "a");
    QMdiArea *right = area->split(Qt::Horizontal);
    addWindow(area.get(), "b", right);
    addWindow(area.get(), "c", right);
    // Splits the right pane, because adding "c" made it the active one. Pane 0 now has a sibling
    // region of two panes: "b" and "c" in the upper, "d" in the lower.
    QMdiArea *lower = area->split(Qt::Vertical);
    ASSERT_NE(lower, nullptr);
    addWindow(area.get(), "d", lower);
    QMdiSubWindow *a2 = addWindow(area.get(), "a2", area->panes()[0]);
    // "a2" was added last and is active at this point. Activating "a" makes the window that has to
    // stay active a different one from the last added and the last moved.
    area->setActiveSubWindow(a);
    ASSERT_EQ(area->activePaneIndex(), 0);
    ASSERT_EQ(area->numAreas(), 3);

    // Set up after the preparation, so the splits and additions above are not counted.
    QSignalSpy structure(area.get(), &SplitMdiArea::si_structureChanged);
    QSignalSpy activated(area.get(), &SplitMdiArea::subWindowActivated);
    area->unsplit();
    EXPECT_EQ(area->numAreas(), 1);
    // The three moves are those of "b", "c" and "d"; "a" and "a2" are in the active pane already.
    // The fourth report belongs to the unsplit itself.
    EXPECT_EQ(structure.count(), 3 + 1);
    // The pane's own windows keep their places in front, and those of the sibling region follow
    // pane by pane.
    EXPECT_EQ(titles(area->panes()[0]->subWindowList()), (QStringList{"a", "a2", "b", "c", "d"}));
    EXPECT_EQ(area->activeSubWindow(), a);
    EXPECT_EQ(area->panes()[0]->activeSubWindow(), a);
    // The moves have emptied two panes that are gone by now. Checks queued for them run here and
    // must leave the remaining pane and the active window as they are.
    settle();
    EXPECT_EQ(area->numAreas(), 1);
    EXPECT_EQ(area->activeSubWindow(), a);
    (void)a2;
    ASSERT_TRUE(structureHolds(area.get(), {}));
}

// ---------------------------------------------------------------- panes that go by themselves

struct EmptyingCase
{
    const char *name;
    const char *how; // "close", "delete", "move"
    // 0 makes "stay" active, so the pane that empties is not the active one; 1 makes "leave"
    // active, so the activation has to pass to the other pane.
    int activePaneBefore;
};

void PrintTo(const EmptyingCase &c, std::ostream *os) { *os << c.name; }

class SplitMdiAreaAutoUnsplit : public ::testing::TestWithParam<EmptyingCase>
{
};

// Pane 1 loses its only window; it goes on the next turn of the event loop and
// the other pane's window is the active and focused one.
TEST_P(SplitMdiAreaAutoUnsplit, EmptiedPaneGoesOnTheNextTurn)
{
    const EmptyingCase &c = GetParam();
    auto area = makeArea(5);
    QMdiSubWindow *stay = addWindow(area.get(), "stay");
    QMdiArea *second = area->split(Qt::Horizontal);
    QPointer<QMdiSubWindow> leave = addWindow(area.get(), "leave", second);
    area->setActiveSubWindow(c.activePaneBefore == 0 ? stay : leave.data());
    // Turns null when the pane object is destroyed. The number of panes alone would not show
    // whether a pane taken out of the list was also deleted.
    QPointer<QMdiArea> guardedSecond(second);
    QSignalSpy structure(area.get(), &SplitMdiArea::si_structureChanged);

    const QString how = QString::fromLatin1(c.how);
    if (how == "close") {
        // The window has WA_DeleteOnClose, so it is deleted in settle and not here. The delete in
        // the next branch takes effect at once; in both cases the pane has to outlive this turn.
        leave->close();
    } else if (how == "delete") {
        delete leave.data();
    } else {
        // The drop of the pane's only tab into the other pane.
        area->setActiveSubWindow(leave);
        auto *target = area->panes()[0];
        // Stands in for a finished drag: the pending position is what a drag leaves on the pane,
        // and performDrop moves the area's active window. That is why "leave" is activated first,
        // even though it lies in the pane to be emptied.
        target->setPendingDrop(DropMdiArea::DROP_MOVE);
        target->performDrop();
        EXPECT_EQ(structure.count(), 1);
        EXPECT_EQ(area->activeSubWindow(), leave.data());
    }
    EXPECT_EQ(area->numAreas(), 2) << "the pane goes only on the next turn";
    settle();
    EXPECT_TRUE(guardedSecond.isNull());
    EXPECT_EQ(area->numAreas(), 1);
    // The move reports once at the drop and once more when the emptied pane goes. For a closed or
    // deleted window the removal of the pane is enough.
    EXPECT_GE(structure.count(), how == "move" ? 2 : 1);
    QMdiSubWindow *expected = how == "move" ? leave.data() : stay;
    EXPECT_EQ(area->activeSubWindow(), expected);
    // isAncestorOf is false for the widget itself, so focus on the sub-window is asked for
    // separately from focus on something inside it.
    EXPECT_TRUE(expected->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == expected);
    // The mark of the active pane has to move along, even though the pane that carried it before
    // was removed and not just deactivated.
    EXPECT_TRUE(DropMdiArea::tabBarOf(area->panes()[0])->property("activeArea").toBool());
    ASSERT_TRUE(structureHolds(area.get(), {}));
}

INSTANTIATE_TEST_SUITE_P(Ways, SplitMdiAreaAutoUnsplit,
                         ::testing::Values(EmptyingCase{"closedWhileActive", "close", 1},
                                           EmptyingCase{"closedInTheOtherPane", "close", 0},
                                           EmptyingCase{"deleted", "delete", 1},
                                           EmptyingCase{"draggedIntoTheOtherPane", "move", 1}),
                         [](const ::testing::TestParamInfo<EmptyingCase> &info) {
                             return std::string(info.param.name);
                         });

// The queued check may find its pane already gone: an unsplit removed it first.
TEST(SplitMdiAreaAutoUnsplitGuard, PaneRemovedBeforeTheQueuedCheck)
{
    auto area = makeArea(2);
    addWindow(area.get(), "a");
    QMdiArea *second = area->split(Qt::Horizontal);
    QPointer<QMdiSubWindow> b = addWindow(area.get(), "b", second);
    // Unsplit keeps the active pane and removes the other side. With pane 0 active, the pane that
    // goes is the one whose check is queued by the deletion below.
    area->setActiveSubWindow(area->panes()[0]->subWindowList().first());
    delete b.data(); // queues the check of the emptied pane
    area->unsplit(); // removes the pane before the check runs
    settle();
    EXPECT_EQ(area->numAreas(), 1);
    ASSERT_TRUE(structureHolds(area.get(), {}));
}

// ---------------------------------------------------------------- activation

TEST(SplitMdiAreaActivation, OneSignalForTheWholeArea)
{
    auto area = makeArea(5);
    QSignalSpy activated(area.get(), &SplitMdiArea::subWindowActivated);
    QMdiSubWindow *a = addWindow(area.get(), "a");
    // Adding a window shows it and then activates it, and the two together give one announcement.
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.last().first().value<QMdiSubWindow *>(), a);

    QMdiArea *second = area->split(Qt::Horizontal);
    // Built by hand because addWindow would activate it. The window has to be in the second pane
    // while "a" is the active one.
    auto *b = new QMdiSubWindow;
    b->setWidget(new QLabel("b"));
    area->addSubWindow(b, Qt::WindowFlags(), second);
    b->show();
    area->setActiveSubWindow(a);
    activated.clear();

    // Activating it moves the active pane; activating it again says nothing.
    area->setActiveSubWindow(b);
    // The activation goes from one pane to the other, which concerns two QMdiArea objects, yet the
    // area speaks once.
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(area->activePane(), second);
    area->setActiveSubWindow(b);
    EXPECT_EQ(activated.count(), 1);

    // Focus moving into the other pane's window makes that pane active.
    activated.clear();
    // A QLabel has the policy Qt::NoFocus by default; with StrongFocus it behaves like an editor
    // that the user clicks into.
    a->widget()->setFocusPolicy(Qt::StrongFocus);
    a->widget()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(area->activePaneIndex(), 0);
    // The way the focus takes may cause more than one announcement, so at least one is asked for,
    // and the last one has to name the window that was reached.
    ASSERT_GE(activated.count(), 1);
    EXPECT_EQ(activated.last().first().value<QMdiSubWindow *>(), a);

    // Clearing: one null announcement.
    activated.clear();
    area->setActiveSubWindow(nullptr);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.last().first().value<QMdiSubWindow *>(), nullptr);

    // A new window after the announced one was deleted is announced, whatever
    // address it gets.
    area->setActiveSubWindow(a);
    // The new window may be allocated at the address of the deleted one. A comparison with a
    // stored plain pointer would then take it for the window announced last and stay silent.
    delete a;
    settle();
    activated.clear();
    // The list is read again here: deleting "a" emptied its pane, and settle gave the area the
    // turn on which such a pane goes.
    QMdiSubWindow *c = addWindow(area.get(), "c", area->panes()[0]);
    ASSERT_GE(activated.count(), 1);
    EXPECT_EQ(activated.last().first().value<QMdiSubWindow *>(), c);
}

// The style counts the polish calls of tab bars.
class PolishCounter : public QProxyStyle
{
public:
    using QProxyStyle::polish;
    void polish(QWidget *widget) override
    {
        if (qobject_cast<QTabBar *>(widget))
            ++tabBarPolishes;
        QProxyStyle::polish(widget);
    }
    int tabBarPolishes = 0;
};

TEST(SplitMdiAreaActivation, ActiveAreaPropertyAndTabToolTips)
{
    auto area = makeArea(5);
    QMdiSubWindow *a = addWindow(area.get(), "a");
    a->setWindowFilePath("/tmp/projects/song.vltp");
    QMdiArea *second = area->split(Qt::Vertical);
    QMdiSubWindow *b = addWindow(area.get(), "b", second);
    QMdiSubWindow *b2 = addWindow(area.get(), "b2", second);
    b2->setWindowFilePath("/tmp/other/take two.vltp");
    (void)b;

    // One flag per pane, in the order of the list. "b2" was added last, so the second pane starts
    // as the active one.
    const auto activeFlags = [&] {
        QVector<bool> out;
        for (DropMdiArea *pane : area->panes())
            out << DropMdiArea::tabBarOf(pane)->property("activeArea").toBool();
        return out;
    };
    EXPECT_EQ(activeFlags(), (QVector<bool>{false, true}));
    area->setActiveSubWindow(a);
    EXPECT_EQ(activeFlags(), (QVector<bool>{true, false}));

    auto *style = new PolishCounter;
    QTabBar *bar0 = DropMdiArea::tabBarOf(area->panes()[0]);
    bar0->setStyle(style);
    // Setting a style polishes the widget at once. Those calls are dropped here, so the counter
    // shows what the area does from now on.
    style->tabBarPolishes = 0;
    area->adaptTabBars();
    area->setActiveSubWindow(a);
    // "a" was active already, so neither call changes a property. Repolishing without a change
    // would cost a restyling on each activation.
    EXPECT_EQ(style->tabBarPolishes, 0) << "no change, no polish";
    area->setActiveSubWindow(b2);
    // The active pane changes, so the property of the first tab bar goes from true to false. A
    // style sheet that depends on it takes effect after a new polish.
    EXPECT_GE(style->tabBarPolishes, 1);

    EXPECT_EQ(bar0->tabToolTip(0), QDir::toNativeSeparators("/tmp/projects/song.vltp"));
    QTabBar *bar1 = DropMdiArea::tabBarOf(area->panes()[1]);
    // "b" has no file path, so its tab gets an empty tool tip and not its title.
    EXPECT_EQ(bar1->tabToolTip(0), QString());
    EXPECT_EQ(bar1->tabToolTip(1), QDir::toNativeSeparators("/tmp/other/take two.vltp"));
    // A widget does not own a style set on it. The tab bar has to let go of the style before it is
    // deleted.
    bar0->setStyle(nullptr);
    delete style;
}

// ---------------------------------------------------------------- Ctrl+Tab

struct CycleCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *from;
    const char *expected; // the active window after the key
};

void PrintTo(const CycleCase &c, std::ostream *os) { *os << c.name; }

class SplitMdiAreaCycle : public ::testing::TestWithParam<CycleCase>
{
};

// Windows w1, w2 in pane 0 and w3, w4 in pane 1.
TEST_P(SplitMdiAreaCycle, CtrlTabCrossesPanesAndWraps)
{
    const CycleCase &c = GetParam();
    auto area = makeArea(5);
    addWindow(area.get(), "w1");
    addWindow(area.get(), "w2");
    QMdiArea *second = area->split(Qt::Horizontal);
    addWindow(area.get(), "w3", second);
    addWindow(area.get(), "w4", second);
    for (QMdiSubWindow *w : area->subWindowList()) {
        if (w->windowTitle() == c.from)
            area->setActiveSubWindow(w);
    }
    // Makes sure the starting window was found; a misspelt title would otherwise leave the window
    // added last, "w4", active.
    ASSERT_EQ(area->activeSubWindow()->windowTitle(), c.from);
    // The key goes where the system would send it, to the focused widget inside a document, so the
    // area has to catch it before that widget uses it for moving the focus.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : area.get();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QApplication::sendEvent(focus, &press);
    // Without Control the key is an ordinary Tab, and whether the focused widget accepts it is
    // left open.
    if (c.modifiers & Qt::ControlModifier) {
        EXPECT_TRUE(press.isAccepted());
    }
    ASSERT_NE(area->activeSubWindow(), nullptr);
    EXPECT_EQ(area->activeSubWindow()->windowTitle(), c.expected);
}

// The order is w1, w2, w3, w4 across both panes and closes to a ring: forward from w4 comes w1,
// backward from w1 comes w4. Backtab goes backward with or without Shift in the modifiers, and Tab
// goes backward with Shift.
INSTANTIATE_TEST_SUITE_P(
    Keys, SplitMdiAreaCycle,
    ::testing::Values(CycleCase{"nextInPane", Qt::Key_Tab, Qt::ControlModifier, "w1", "w2"},
                      CycleCase{"nextAcrossPanes", Qt::Key_Tab, Qt::ControlModifier, "w2", "w3"},
                      CycleCase{"nextWraps", Qt::Key_Tab, Qt::ControlModifier, "w4", "w1"},
                      CycleCase{"shiftTabBack", Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, "w3", "w2"},
                      CycleCase{"backtabBack", Qt::Key_Backtab, Qt::ControlModifier, "w3", "w2"},
                      CycleCase{"backtabWraps", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "w1",
                                "w4"},
                      CycleCase{"tabWithoutControl", Qt::Key_Tab, Qt::NoModifier, "w1", "w1"}),
    [](const ::testing::TestParamInfo<CycleCase> &info) { return std::string(info.param.name); });

// While a modal dialog or a popup is up, Ctrl+Tab belongs to it.
TEST(SplitMdiAreaCycleBlocked, ModalWidgetOrPopupKeepsTheKey)
{
    auto area = makeArea(5);
    QMdiSubWindow *w1 = addWindow(area.get(), "w1");
    addWindow(area.get(), "w2");
    area->setActiveSubWindow(w1);
    for (const char *kind : {"modal", "popup"}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<QWidget> blocker;
        if (QString(kind) == "modal") {
            auto *dialog = new QDialog;
            dialog->setModal(true);
            blocker.reset(dialog);
        } else {
            blocker.reset(new QMenu);
            static_cast<QMenu *>(blocker.get())->addAction("x");
        }
        blocker->show();
        QCoreApplication::processEvents();
        // Shows that the blocker is really up. Otherwise an unchanged active window below would
        // prove nothing.
        ASSERT_TRUE(QApplication::activeModalWidget() || QApplication::activePopupWidget());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
        QApplication::sendEvent(area.get(), &press);
        EXPECT_EQ(area->activeSubWindow(), w1);
        blocker->hide();
        QCoreApplication::processEvents();
    }
    // The same key on the same area now moves from "w1" to "w2", so it was the blocker that held
    // it back before.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::sendEvent(area.get(), &press);
    EXPECT_EQ(area->activeSubWindow()->windowTitle(), "w2");
}

// ---------------------------------------------------------------- window list and tab options

struct IndexCase
{
    int index;
    QStringList expected; // the pane's tabs after adding "new" to a, b, c
};

void PrintTo(const IndexCase &c, std::ostream *os) { *os << "index " << c.index; }

class SplitMdiAreaAddIndex : public ::testing::TestWithParam<IndexCase>
{
};

TEST_P(SplitMdiAreaAddIndex, NewTabGoesToItsPosition)
{
    auto area = makeArea(5);
    for (const char *t : {"a", "b", "c"})
        addWindow(area.get(), t);
    addWindow(area.get(), "new", nullptr, GetParam().index);
    EXPECT_EQ(tabTexts(area->panes()[0]), GetParam().expected);
    // The window list follows the tabs.
    EXPECT_EQ(titles(area->subWindowList()), GetParam().expected);
}

// Three tabs are there before, so 3 is the position after the last one and 7 lies beyond the end;
// both append, as -1 does. Index 2 puts the new tab in front of "c".
INSTANTIATE_TEST_SUITE_P(Indexes, SplitMdiAreaAddIndex,
                         ::testing::Values(IndexCase{-1, {"a", "b", "c", "new"}}, IndexCase{0, {"new", "a", "b", "c"}},
                                           IndexCase{2, {"a", "b", "new", "c"}},
                                           IndexCase{3, {"a", "b", "c", "new"}},
                                           IndexCase{7, {"a", "b", "c", "new"}}));

TEST(SplitMdiAreaWindows, ListGoesPaneByPane)
{
    auto area = makeArea(5);
    addWindow(area.get(), "a1");
    QMdiArea *second = area->split(Qt::Horizontal);
    addWindow(area.get(), "b1", second);
    addWindow(area.get(), "a2", area->panes()[0]);
    addWindow(area.get(), "b2", second);
    // The windows were added as a1, b1, a2, b2. The list goes by pane and then by tab, not by the
    // time of adding.
    EXPECT_EQ(titles(area->subWindowList()), (QStringList{"a1", "a2", "b1", "b2"}));
    EXPECT_EQ(area->activeSubWindow()->windowTitle(), "b2");
}

TEST(SplitMdiAreaWindows, ClosableFalseHidesEveryCloseButton)
{
    auto area = makeArea(5);
    addWindow(area.get(), "a");
    addWindow(area.get(), "b");
    QMdiArea *second = area->split(Qt::Vertical);
    addWindow(area.get(), "c", second);
    const auto visibleButtons = [&] {
        int n = 0;
        for (DropMdiArea *pane : area->panes()) {
            QTabBar *bar = DropMdiArea::tabBarOf(pane);
            for (int i = 0; i < bar->count(); ++i) {
                // The style decides on which side of a tab the close button sits, so both sides
                // are asked.
                for (auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
                    QWidget *b = bar->tabButton(i, side);
                    // A missing button adds 0. isVisibleTo asks whether the button would show with
                    // its tab bar, so the result does not depend on the bar itself being on the
                    // screen.
                    n += b && b->isVisibleTo(bar);
                }
            }
        }
        return n;
    };
    EXPECT_EQ(visibleButtons(), 3);
    area->setTabsClosable(false);
    EXPECT_EQ(visibleButtons(), 0);
    // The setting also has to hold for tabs made later, and not just for those there when it was
    // switched.
    addWindow(area.get(), "d", second);
    EXPECT_EQ(visibleButtons(), 0);
    area->setTabsClosable(true);
    // The buttons come back on the tabs of both panes: "a", "b", "c" and also "d", which was added
    // while they were off.
    EXPECT_EQ(visibleButtons(), 4);
}

// Refuses every close.
class CloseRefuser : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        // Both parts are needed. A close event starts out accepted, so without ignore() the close
        // would go through, and returning true keeps the window's own handler from accepting it
        // again.
        event->ignore();
        return true;
    }
};

TEST(SplitMdiAreaWindows, CloseAllStopsAtTheFirstRefusal)
{
    auto area = makeArea(5);
    QPointer<QMdiSubWindow> a = addWindow(area.get(), "a");
    QMdiArea *second = area->split(Qt::Horizontal);
    QPointer<QMdiSubWindow> b = addWindow(area.get(), "b", second);
    QPointer<QMdiSubWindow> c = addWindow(area.get(), "c", second);
    CloseRefuser refuser;
    b->installEventFilter(&refuser);
    // The windows are asked in the order a, b, c. "a" closes, "b" refuses, and "c" is still there
    // afterwards because the round ended at "b".
    EXPECT_FALSE(area->closeAllSubWindows());
    settle();
    EXPECT_TRUE(a.isNull());
    EXPECT_FALSE(b.isNull());
    EXPECT_FALSE(c.isNull());
    b->removeEventFilter(&refuser);
    EXPECT_TRUE(area->closeAllSubWindows());
    settle();
    EXPECT_TRUE(area->subWindowList().isEmpty());
    // An area keeps one pane even when its last window is gone.
    EXPECT_EQ(area->numAreas(), 1);
}

// ---------------------------------------------------------------- tab drag

struct DropCase
{
    const char *name;
    bool fromThisPane;
    int subWindows;
    // The number of widgets in the splitter right above the pane: 1 while that level is free, 2
    // once it is split.
    int parentChildren;
    QRect tabBar;
    QPoint point;
    // The drop position: -1 for no drop, 0 for a move into this pane, 1 for a split with the new
    // half at the right, 2 for one with the new half below.
    int expected;
};

void PrintTo(const DropCase &c, std::ostream *os) { *os << c.name; }

class DropMdiAreaPosition : public ::testing::TestWithParam<DropCase>
{
};

// Pane 200 x 100 (centre (99, 49)), tab bar 0,0 120 x 20.
TEST_P(DropMdiAreaPosition, FromPointAndPane)
{
    const DropCase &c = GetParam();
    EXPECT_EQ(DropMdiArea::dropPositionFor(c.fromThisPane, c.subWindows, c.parentChildren, c.tabBar, c.point,
                                           QSize(200, 100)),
              c.expected);
}

// Covers x 0 to 119 and y 0 to 19. The point (50, 10) is on it and gives no drop, while (150, 5)
// is beside it in the same strip and counts as the upper half.
const QRect BAR(0, 0, 120, 20);

// Over its own pane the upper half gives 1 and the lower left quarter 2; row 49 already counts as
// lower. In the lower right quarter the nearer edge decides: (190, 60) is about 10 from the right
// and 40 from the bottom, so 1; (110, 95) is about 90 and 5 away, so 2; at (190, 90) both are
// equal and the bottom wins. Over another pane it is 0 wherever the pointer is.
INSTANTIATE_TEST_SUITE_P(
    Cases, DropMdiAreaPosition,
    ::testing::Values(DropCase{"upperLeft", true, 2, 1, BAR, {10, 30}, 1},
                      DropCase{"upperRight", true, 2, 1, BAR, {190, 30}, 1},
                      DropCase{"upperHalfBesideTheTabs", true, 2, 1, BAR, {150, 5}, 1},
                      DropCase{"lowerLeft", true, 2, 1, BAR, {10, 90}, 2},
                      DropCase{"lowerLeftAtCentreColumn", true, 2, 1, BAR, {98, 49}, 2},
                      DropCase{"lowerRightNearerRight", true, 2, 1, BAR, {190, 60}, 1},
                      DropCase{"lowerRightNearerBottom", true, 2, 1, BAR, {110, 95}, 2},
                      DropCase{"lowerRightEqualDistance", true, 2, 1, BAR, {190, 90}, 2},
                      DropCase{"insideTheTabBar", true, 2, 1, BAR, {50, 10}, -1},
                      DropCase{"oneSubWindow", true, 1, 1, BAR, {10, 90}, -1},
                      DropCase{"splitterHoldsTwo", true, 3, 2, BAR, {10, 90}, -1},
                      DropCase{"noTabBar", true, 2, 1, QRect(), {10, 90}, -1},
                      DropCase{"otherPane", false, 0, 2, BAR, {50, 10}, 0},
                      DropCase{"otherPaneAnywhere", false, 5, 1, QRect(), {190, 90}, 0}),
    [](const ::testing::TestParamInfo<DropCase> &info) { return std::string(info.param.name); });

struct IndicatorCase
{
    int position;
    QSize pane;
    QRect expected;
};

void PrintTo(const IndicatorCase &c, std::ostream *os) { *os << "position " << c.position; }

class DropMdiAreaIndicator : public ::testing::TestWithParam<IndicatorCase>
{
};

TEST_P(DropMdiAreaIndicator, RectangleWithIntegerHalves)
{
    EXPECT_EQ(DropMdiArea::indicatorRect(GetParam().position, GetParam().pane), GetParam().expected);
}

// The half starts at the integer quotient and takes the rest, so no line is left bare at the edge.
// For 101 x 51 the right half starts at 101 / 2 = 50 and is 51 wide, and the lower half starts at
// 51 / 2 = 25 and is 26 high.
INSTANTIATE_TEST_SUITE_P(Cases, DropMdiAreaIndicator,
                         ::testing::Values(IndicatorCase{0, {101, 51}, {0, 0, 101, 51}},
                                           IndicatorCase{1, {101, 51}, {50, 0, 51, 51}},
                                           IndicatorCase{2, {101, 51}, {0, 25, 101, 26}},
                                           IndicatorCase{1, {100, 50}, {50, 0, 50, 50}},
                                           IndicatorCase{2, {100, 50}, {0, 25, 100, 25}}));

TEST(DropMdiAreaDrag, DataStartAndRefusal)
{
    std::unique_ptr<QMimeData> data(SplitMdiArea::createTabDragData());
    EXPECT_EQ(data->formats(), QStringList{"TAB_DRAG"});
    // The format alone marks a tab drag. What gets moved is the area's active window, so there is
    // nothing to carry along.
    EXPECT_TRUE(data->data("TAB_DRAG").isEmpty());
    QObject source;
    EXPECT_TRUE(SplitMdiArea::isTabDrag(data.get(), &source));
    EXPECT_FALSE(SplitMdiArea::isTabDrag(data.get(), nullptr)) << "dragged in from another program";
    QMimeData other;
    // Here the word is the content of plain text and not the name of a format, so text dragged
    // from an editor is not taken for a tab.
    other.setText("TAB_DRAG");
    EXPECT_FALSE(SplitMdiArea::isTabDrag(&other, &source));

    // One pane with one tab has nowhere to go; a second tab needs room to split.
    EXPECT_FALSE(SplitMdiArea::tabDragAllowed(1, 1, true));
    EXPECT_TRUE(SplitMdiArea::tabDragAllowed(1, 2, true));
    EXPECT_FALSE(SplitMdiArea::tabDragAllowed(1, 2, false));
    EXPECT_TRUE(SplitMdiArea::tabDragAllowed(2, 1, false));

    // A tab drag from another program (no source) is refused by the pane.
    auto area = makeArea(5);
    addWindow(area.get(), "a");
    DropMdiArea *pane = area->panes()[0];
    std::unique_ptr<QMimeData> foreign(SplitMdiArea::createTabDragData());
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, foreign.get(), Qt::LeftButton, Qt::NoModifier);
    // Starts as refused, so that accepted afterwards could only come from the pane. No drag of
    // this program is running, and the event therefore has no source.
    enter.setAccepted(false);
    QApplication::sendEvent(pane, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(QPoint(10, 60), Qt::MoveAction, foreign.get(), Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(false);
    QApplication::sendEvent(pane, &move);
    EXPECT_FALSE(move.isAccepted());
    EXPECT_EQ(pane->dropPosition(), -1);
    EXPECT_EQ(pane->indicator(), nullptr);
    // Translucent blue in the form the style sheet takes.
    EXPECT_EQ(DropMdiArea::indicatorColour().name(QColor::HexArgb), "#400000ff");
}

// Whether pressing a tab and leaving the tab bar with the button held starts a
// drag, through the area's filter of the tab bar. Offscreen the drag returns at
// once; the drag object stays until the event loop deletes it.
struct StartCase
{
    const char *name;
    int tabs;
    bool secondPane;
    bool dragEnabled;
    bool onTab;   // the press hits a tab (else beside the tabs)
    bool leave;   // the pointer leaves the tab bar
    bool started;
};

void PrintTo(const StartCase &c, std::ostream *os) { *os << c.name; }

class SplitMdiAreaDragStart : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(SplitMdiAreaDragStart, OnlyWithSomewhereToGo)
{
    const StartCase &c = GetParam();
    auto area = makeArea(5);
    area->setTabDragEnabled(c.dragEnabled);
    QMdiSubWindow *last = nullptr;
    for (int i = 0; i < c.tabs; ++i)
        last = addWindow(area.get(), QString("t%1").arg(i));
    // Gives the document a known state to compare with after the drag; a plain QLabel would not
    // accept drops.
    last->widget()->setAcceptDrops(true);
    if (c.secondPane) {
        QMdiArea *other = area->split(Qt::Horizontal);
        addWindow(area.get(), "other", other);
        // Adding "other" made the second pane active. The press has to happen in pane 0, whose
        // first window is also the last one in the case with two panes.
        area->setActiveSubWindow(area->panes()[0]->subWindowList().first());
    }
    QCoreApplication::processEvents();
    DropMdiArea *pane = area->panes()[0];
    QTabBar *bar = DropMdiArea::tabBarOf(pane);
    const int tab = c.tabs - 1;
    const QPoint press = c.onTab ? bar->tabRect(tab).center() : QPoint(bar->width() - 2, bar->height() / 2);
    // The point beside the tabs is taken two pixels from the right end of the bar. It has to be
    // free of tabs, or the case would test the same as a press on a tab.
    ASSERT_TRUE(c.onTab || bar->tabAt(press) < 0);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, press);
    // Leaving means 40 pixels below the bar in the same column. Otherwise the pointer moves three
    // pixels sideways and stays on the bar.
    const QPoint to = c.leave ? QPoint(press.x(), bar->height() + 40) : press + QPoint(3, 0);
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    // The drag object is a child of the pane. It has to be looked for before the event loop runs
    // again, because settle would delete it.
    EXPECT_EQ(!pane->findChildren<QDrag *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), c.started);
    if (c.onTab) {
        EXPECT_EQ(area->activeSubWindow(), last) << "the pressed tab's window is the active one";
    }
    // Drops inside the panes are back as they were.
    EXPECT_TRUE(last->widget()->acceptDrops());
    EXPECT_EQ(pane->dropPosition(), -1);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
    settle();
    // A drag that ends without a drop leaves the panes as they were.
    EXPECT_EQ(area->numAreas(), c.secondPane ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitMdiAreaDragStart,
    ::testing::Values(StartCase{"onePaneOneTab", 1, false, true, true, true, false},
                      StartCase{"onePaneTwoTabs", 2, false, true, true, true, true},
                      StartCase{"twoPanesOneTab", 1, true, true, true, true, true},
                      StartCase{"dragSwitchedOff", 2, false, false, true, true, false},
                      StartCase{"insideTheTabBar", 2, false, true, true, false, false},
                      StartCase{"pressBesideTheTabs", 2, false, true, false, true, false}),
    [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

struct PerformCase
{
    const char *name;
    // The drop position as in the table above: 0 moves into the target pane, 1 and 2 split it
    // first.
    int pending;
    int panesAfter;
    Qt::Orientation orientation; // of the split made, when one is
};

void PrintTo(const PerformCase &c, std::ostream *os) { *os << c.name; }

class DropMdiAreaPerform : public ::testing::TestWithParam<PerformCase>
{
};

// Pane 0 holds a and b (b active); the drop lands on pane 0 itself for the
// halves, and on a second pane for the whole-pane move.
TEST_P(DropMdiAreaPerform, MovesTheActiveWindow)
{
    const PerformCase &c = GetParam();
    auto area = makeArea(5);
    addWindow(area.get(), "a");
    QMdiSubWindow *b = addWindow(area.get(), "b");
    DropMdiArea *target = area->panes()[0];
    if (c.pending == DropMdiArea::DROP_MOVE) {
        target = qobject_cast<DropMdiArea *>(area->split(Qt::Horizontal));
        addWindow(area.get(), "c", target);
        // Adding "c" made it the active window, and performDrop would move that one instead of
        // "b".
        area->setActiveSubWindow(b);
    }
    QSignalSpy structure(area.get(), &SplitMdiArea::si_structureChanged);
    target->setPendingDrop(c.pending);
    target->performDrop();
    settle();
    EXPECT_EQ(area->numAreas(), c.panesAfter);
    ASSERT_TRUE(structureHolds(area.get(), {}));
    EXPECT_EQ(area->activeSubWindow(), b);
    DropMdiArea *holder = qobject_cast<DropMdiArea *>(b->mdiArea());
    ASSERT_NE(holder, nullptr);
    if (c.pending == DropMdiArea::DROP_MOVE) {
        EXPECT_EQ(holder, target);
        EXPECT_EQ(titles(target->subWindowList()), (QStringList{"c", "b"}));
        // The move alone: pane 0 still holds "a", so no pane is removed and no second report
        // follows.
        EXPECT_EQ(structure.count(), 1);
    } else {
        // A new pane, beside or below, holding only b.
        EXPECT_EQ(holder, area->panes().last());
        EXPECT_EQ(titles(holder->subWindowList()), QStringList{"b"});
        EXPECT_EQ(titles(area->panes()[0]->subWindowList()), QStringList{"a"});
        auto *s = qobject_cast<QSplitter *>(holder->parentWidget());
        while (s && s->count() == 1)
            s = qobject_cast<QSplitter *>(s->parentWidget());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->orientation(), c.orientation);
        EXPECT_EQ(s->indexOf(s->widget(1)), 1);
        // With depth 5 the new pane can lie below further links of one child, so it may be inside
        // the second half and not the half itself.
        EXPECT_TRUE(s->widget(1) == holder || s->widget(1)->isAncestorOf(holder)) << "the new half comes second";
        EXPECT_EQ(structure.count(), 2); // the split and the move
    }
    // The tab bars came back after the move in window mode.
    for (DropMdiArea *pane : area->panes())
        EXPECT_EQ(tabTexts(pane).size(), pane->subWindowList().size());
}

INSTANTIATE_TEST_SUITE_P(Positions, DropMdiAreaPerform,
                         ::testing::Values(PerformCase{"wholeOtherPane", 0, 2, Qt::Horizontal},
                                           PerformCase{"rightHalf", 1, 2, Qt::Horizontal},
                                           PerformCase{"lowerHalf", 2, 2, Qt::Vertical}),
                         [](const ::testing::TestParamInfo<PerformCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(DropMdiAreaPerformNothing, NoActiveWindowNoDrop)
{
    auto area = makeArea(5);
    DropMdiArea *pane = area->panes()[0];
    QSignalSpy structure(area.get(), &SplitMdiArea::si_structureChanged);
    // The area has one pane and no window. A pending half must not split it, since there would be
    // nothing to put into the new pane.
    for (int pending : {0, 1, 2}) {
        pane->setPendingDrop(pending);
        pane->performDrop();
    }
    EXPECT_EQ(area->numAreas(), 1);
    EXPECT_EQ(structure.count(), 0);
}

// ---------------------------------------------------------------- a real drag

// Offscreen, QDrag::exec returns at once; on a real display (Xvfb) the drag
// runs its own loop, which takes input from the window system. The input comes
// from timers through the window-system interface, as the X server's would.
TEST(SplitMdiAreaRealDrag, TabDroppedOnTheLowerLeftQuadrantSplitsItsPane)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real display: run under Xvfb with QT_QPA_PLATFORM=xcb";
    auto area = makeArea(5);
    addWindow(area.get(), "a");
    QMdiSubWindow *b = addWindow(area.get(), "b");
    QCoreApplication::processEvents();
    DropMdiArea *pane = area->panes()[0];
    QTabBar *bar = DropMdiArea::tabBarOf(pane);
    ASSERT_EQ(bar->count(), 2);
    QWindow *window = area->windowHandle();
    ASSERT_NE(window, nullptr);

    const QPoint tab = bar->tabRect(1).center();
    // A quarter across and three quarters down is well inside the lower left quadrant and away
    // from the tab bar, which gives the position for a split below.
    const QPoint target = QPoint(pane->width() / 4, pane->height() * 3 / 4);
    const QPoint targetInWindow = pane->mapTo(area.get(), target);
    const auto systemMove = [&](const QPoint &inWindow, Qt::MouseButtons buttons, Qt::MouseButton button,
                                QEvent::Type type) {
        QWindowSystemInterface::handleMouseEvent(window, inWindow, window->mapToGlobal(inWindow), buttons, button,
                                                 type);
    };

    // Seen while the drag is over the pane.
    int positionSeen = -2;
    QRect indicatorSeen;
    QSize paneSizeSeen;
    QString indicatorStyle;
    bool cancelled = false;
    // The timers are set before the press because the drag runs a loop of its own inside the event
    // that starts it; the test function does not go on until the drag has ended.
    QTimer::singleShot(100, [&] { systemMove(targetInWindow, Qt::LeftButton, Qt::NoButton, QEvent::MouseMove); });
    QTimer::singleShot(200, [&] {
        // One pixel further in both directions, so that the drag sees a second, real change of
        // position over the pane.
        systemMove(targetInWindow + QPoint(1, 1), Qt::LeftButton, Qt::NoButton, QEvent::MouseMove);
    });
    QTimer::singleShot(400, [&] {
        // Read before the release below, since the indicator is gone once the drag has ended. The
        // start value -2 is not among the positions, so it would show that this timer did not run.
        positionSeen = pane->dropPosition();
        paneSizeSeen = pane->size();
        if (pane->indicator()) {
            indicatorSeen = pane->indicator()->geometry();
            indicatorStyle = pane->indicator()->styleSheet();
        }
        systemMove(targetInWindow + QPoint(1, 1), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    });
    // Never hang: a drag that did not take the input is cancelled.
    QTimer::singleShot(5000, [&] {
        cancelled = true;
        QDrag::cancel();
    });

    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, tab);
    EXPECT_EQ(area->activeSubWindow(), b);
    // Out of the tab bar with the button held: the drag starts and runs its loop.
    const QPoint outside(tab.x(), bar->height() + 40);
    QMouseEvent move(QEvent::MouseMove, outside, bar->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // Returns after the drag's loop has ended, with the timers above already run.
    QApplication::sendEvent(bar, &move);
    settle();
    // Gives work that the drop left for later turns, also from the window system, time to arrive
    // before the results are read.
    QTest::qWait(50);
    settle();

    ASSERT_FALSE(cancelled) << "the drag did not receive the window system's input";
    EXPECT_EQ(positionSeen, DropMdiArea::DROP_BOTTOM);
    // Compared with the size the pane had during the drag. The split has made the pane smaller by
    // now, and its present size would give another rectangle.
    EXPECT_EQ(indicatorSeen, DropMdiArea::indicatorRect(DropMdiArea::DROP_BOTTOM, paneSizeSeen));
    EXPECT_EQ(indicatorStyle, "background: #400000ff;");
    ASSERT_EQ(area->numAreas(), 2);
    EXPECT_EQ(b->mdiArea(), area->panes()[1]);
    EXPECT_EQ(area->activeSubWindow(), b);
    auto *s = qobject_cast<QSplitter *>(area->panes()[1]->parentWidget());
    // As after other splits, links with one child are skipped to reach the splitter that was
    // divided.
    while (s && s->count() == 1)
        s = qobject_cast<QSplitter *>(s->parentWidget());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->orientation(), Qt::Vertical);
    EXPECT_EQ(pane->indicator(), nullptr) << "the indicator goes with the drag";
    ASSERT_TRUE(structureHolds(area.get(), {}));
}

} // namespace
