// The interactive objects of a view and their manager: hit test, hover,
// cursor and status tip, press, drag with scroll offsets, the one drag of the
// program, cancelling, tool tips and leaving. Real widgets offscreen that get
// real events; the objects are scripted: their hits are given per rectangle
// and they log what the manager asks of them.
#include "gui/views/ManagedObj.h"
#include "gui/views/ObjManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

using Hit = ManagedObj::Hit;

// Stands in for the scroll-zoom content widget, which the toolbox's
// getScrollPos knows by class name and reads through the two properties.
class ScrollZoomClientWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int scrollPosX MEMBER scrollX)
    Q_PROPERTY(int scrollPosY MEMBER scrollY)
public:
    // Backing fields of the two properties. The tests set them directly, so no real scrolling
    // happens and a new value counts only when the properties are next read.
    int scrollX = 0;
    int scrollY = 0;
};

// A view that forwards its events to its manager, as the analysis views do,
// and remembers what the manager left to it.
class TestView : public ScrollZoomClientWidget
{
    Q_OBJECT
public:
    TestView()
    {
        // Every probe point of the tests lies inside this area: (150, 80) misses a 50 x 50 hit
        // rectangle but is still on the widget.
        resize(200, 100);
        // QApplication drops a move with no button down for a widget without mouse tracking, even
        // one passed to sendEvent. Without this line no test would ever see a hover.
        setMouseTracking(true);
    }
    // Never deleted here. The tests expect the manager to go with its view, also in the middle of
    // a drag.
    ObjManager *manager = new ObjManager(this);
    // Counts the presses for which the manager returned false. A press swallowed because of a
    // running drag counts as consumed, just like one an object handled.
    int unconsumedPresses = 0;

protected:
    void mouseMoveEvent(QMouseEvent *e) override { manager->mouseMove(e); }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (!manager->mousePress(e))
            ++unconsumedPresses;
    }
    // The results of release, double click and context menu are dropped in these handlers, so
    // tests that check them call the manager directly.
    void mouseReleaseEvent(QMouseEvent *e) override { manager->mouseRelease(e); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { manager->mouseDoubleClick(e); }
    void contextMenuEvent(QContextMenuEvent *e) override { manager->contextMenu(e); }
    void leaveEvent(QEvent *) override { manager->leave(); }
};

// An object whose answers are plain fields, set by the test before the event. All objects of a
// test write to one shared log, which is how the order of calls across objects, and the absence of
// calls, can be checked.
class ScriptedObj : public ManagedObj
{
    Q_OBJECT
public:
    // The log is borrowed, not owned, and has to outlive the object.
    ScriptedObj(const QString &name, QStringList *log) : name(name), log(log) {}

    QString name;
    QStringList *log;
    // Hits at every position inside the rectangle, in this order.
    QVector<QPair<QRect, Hit>> hits;
    // What mousePress answers: 0 is not handled, 1 is handled, 2 is handled and starts a drag.
    int pressResult = 0;
    // The answer to canCancelDrag: with false, cancelDrag has to leave the drag running.
    bool cancels = true;
    // With true, drag distances include how far the view scrolled since the press; with false,
    // they are pure widget distances.
    bool contentCoords = true;
    bool handlesDoubleClick = false;
    bool handlesContextMenu = false;
    QCursor ownCursor;
    bool hasCursor = false;
    QString tip, status;

    // Reads the hover state at the time of the call, so the log also proves that the manager
    // updated it before calling. On losing the hover the data is empty, hence entries such as "A
    // hover 0 " with a trailing space.
    void hoverChanged() override
    {
        *log << QString("%1 hover %2 %3").arg(name).arg(isHovered()).arg(hoverHit().data.toString());
    }
    // Returns every hit at the position, not just the best, and keeps their order, because the
    // manager has to settle ties by it. QRect(0, 0, 50, 50) contains 0 to 49 in both directions.
    QVector<Hit> hitTest(const QPoint &pos) override
    {
        QVector<Hit> at;
        for (const auto &h : hits)
            if (h.first.contains(pos))
                at << h.second;
        return at;
    }
    // Leaves the cursor argument untouched when it returns false; the view is then expected to get
    // the manager's normal cursor.
    bool cursor(const Hit &, QCursor &c) override
    {
        if (hasCursor)
            c = ownCursor;
        return hasCursor;
    }
    QString toolTip(const Hit &) override { return tip; }
    QString statusTip(const Hit &) override { return status; }
    int mousePress(QMouseEvent *) override
    {
        *log << name + " press";
        return pressResult;
    }
    void dragMove(int dx, int dy) override { *log << QString("%1 move %2 %3").arg(name).arg(dx).arg(dy); }
    void dragEnd(int dx, int dy) override { *log << QString("%1 end %2 %3").arg(name).arg(dx).arg(dy); }
    bool usesContentCoords() override { return contentCoords; }
    bool canCancelDrag() override { return cancels; }
    // Logs before answering, so a call that the object declines is still visible in the log. The
    // context menu works the same way.
    bool mouseDoubleClick(QMouseEvent *) override
    {
        *log << name + " double";
        return handlesDoubleClick;
    }
    bool contextMenu(QContextMenuEvent *) override
    {
        *log << name + " menu";
        return handlesContextMenu;
    }
    // Only the width is logged, which is enough to tell that the caller's rectangle arrived.
    void paint(QPainter *, const QRect &r) override
    {
        *log << QString("%1 paint %2").arg(name).arg(r.width());
    }
};

Hit hit(int prio, const QString &data) { return Hit{prio, data}; }

// Delivers the event synchronously: when this returns, the handlers have run and the log can be
// checked at once.
void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    // Qt reports the button that caused an event apart from those held down. A move has no causing
    // button, even during a drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
// A move without a button hovers; drag() below sends the same event with the left button held.
void move(QWidget *w, QPoint pos) { send(w, QEvent::MouseMove, pos); }
void press(QWidget *w, QPoint pos) { send(w, QEvent::MouseButtonPress, pos, Qt::LeftButton); }
void drag(QWidget *w, QPoint pos) { send(w, QEvent::MouseMove, pos, Qt::LeftButton); }
// No buttons are passed, since Qt gives the state after the event, when the left button is already
// up.
void release(QWidget *w, QPoint pos) { send(w, QEvent::MouseButtonRelease, pos); }
void doubleClick(QWidget *w, QPoint pos) { send(w, QEvent::MouseButtonDblClick, pos, Qt::LeftButton); }
void contextMenu(QWidget *w, QPoint pos)
{
    QContextMenuEvent e(QContextMenuEvent::Mouse, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &e);
}

class ObjManagerTest : public ::testing::Test
{
protected:
    // The object is handed over to the manager, which becomes its parent, so tests must not delete
    // it except to try out exactly that.
    ScriptedObj *addObj(TestView &view, const QString &name)
    {
        auto *obj = new ScriptedObj(name, &log);
        view.manager->add(obj);
        return obj;
    }
    // Runs before the members are destroyed. Later would be too late, as the end of the view also
    // ends its drag and would hide one left behind.
    void TearDown() override
    {
        // No test leaves a drag behind for the next.
        EXPECT_EQ(ObjManager::dragManager(), nullptr);
    }

    // Declared before the view and therefore destroyed after it: the view's objects hold a pointer
    // to this log for as long as they live.
    QStringList log;
    TestView view;
};

// ---------------------------------------------------------------- hit test

struct HitCase
{
    // Also becomes part of the test's name, so it must be unique in its suite and made of letters
    // and digits.
    const char *name;
    // The hits of the objects A, B, C at the probed point (empty: none).
    QVector<QVector<Hit>> objectHits;
    // The winner's name and hit data, "" for none.
    QString winner;
    QString data;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const HitCase &c, std::ostream *os) { *os << c.name; }

// Adds only the parameter interface, because ObjManagerTest already derives from Test;
// TestWithParam would bring in a second Test base.
class ObjManagerHitTest : public ObjManagerTest, public ::testing::WithParamInterface<HitCase>
{};

TEST_P(ObjManagerHitTest, TheLowestPriorityWinsAndTiesGoToTheLaterHit)
{
    const HitCase &c = GetParam();
    // Limits a case to three objects, since the names are taken by index.
    const QStringList names{"A", "B", "C"};
    QVector<ScriptedObj *> objs;
    for (int i = 0; i < c.objectHits.size(); ++i) {
        ScriptedObj *obj = addObj(view, names[i]);
        // All hits share one rectangle, so the probe at (10, 10) meets every one of them and only
        // priority and order decide. With a at 3, b at 3 and c at 4, the tie between a and b goes
        // to b.
        for (const Hit &h : c.objectHits[i])
            obj->hits << qMakePair(QRect(0, 0, 50, 50), h);
        objs << obj;
    }
    move(&view, QPoint(10, 10));
    ManagedObj *hovered = view.manager->hoveredObj();
    if (c.winner.isEmpty()) {
        EXPECT_EQ(hovered, nullptr);
        // With no winner, no object may be told anything, not even that it is not hovered.
        EXPECT_TRUE(log.isEmpty()) << log.join(" | ").toStdString();
        return;
    }
    ASSERT_NE(hovered, nullptr);
    // The cast holds because this manager was given nothing but ScriptedObj instances.
    EXPECT_EQ(static_cast<ScriptedObj *>(hovered)->name, c.winner);
    EXPECT_EQ(hovered->hoverHit().data.toString(), c.data);
    EXPECT_TRUE(hovered->isHovered());
    for (ScriptedObj *obj : objs)
        EXPECT_EQ(obj->isHovered(), obj == hovered) << obj->name.toStdString();

    // Outside every hit the hover is cleared.
    move(&view, QPoint(150, 80));
    EXPECT_EQ(view.manager->hoveredObj(), nullptr);
    EXPECT_FALSE(hovered->isHovered());
    // The stored hit goes back to the default as well, so no data of the old hover lingers in the
    // object.
    EXPECT_EQ(hovered->hoverHit(), Hit());
}

// INT_MAX and a negative value are ordinary priorities here: a search that used INT_MAX as its
// mark for "nothing found" would fail LargestPrioStillBeatsNoHit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjManagerHitTest,
    ::testing::Values(HitCase{"LowerPrioOfALaterObject", {{hit(5, "a")}, {hit(3, "b")}}, "B", "b"},
                      HitCase{"LowerPrioOfAnEarlierObject", {{hit(2, "a")}, {hit(7, "b")}}, "A", "a"},
                      HitCase{"TieGoesToTheLaterObject", {{hit(3, "a")}, {hit(3, "b")}, {hit(4, "c")}}, "B", "b"},
                      HitCase{"TieWithinOneObjectGoesToItsLaterHit",
                              {{hit(3, "a1"), hit(3, "a2"), hit(9, "a3")}, {hit(4, "b")}},
                              "A",
                              "a2"},
                      HitCase{"LowestWithinOneObject", {{hit(8, "a1"), hit(1, "a2"), hit(5, "a3")}}, "A", "a2"},
                      HitCase{"LargestPrioStillBeatsNoHit", {{}, {hit(INT_MAX, "b")}, {}}, "B", "b"},
                      HitCase{"NegativePrio", {{hit(INT_MAX, "a")}, {hit(-4, "b")}}, "B", "b"},
                      HitCase{"NoHitAnywhere", {{}, {}}, "", ""}),
    [](const ::testing::TestParamInfo<HitCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- hover

TEST_F(ObjManagerTest, HoverMovesOldObjectFirstAndRepeatsOnlyOnAChangedHit)
{
    ScriptedObj *a = addObj(view, "A");
    ScriptedObj *b = addObj(view, "B");
    a->hits << qMakePair(QRect(0, 0, 50, 100), hit(5, "a"));
    // Overlaps the first hit from x = 20 to 49 with equal priority. At x = 30 both are returned
    // and the later one, "a-inner", wins, which changes the hit without changing the object.
    a->hits << qMakePair(QRect(20, 0, 30, 100), hit(5, "a-inner"));
    b->hits << qMakePair(QRect(100, 0, 50, 100), hit(5, "b"));

    move(&view, QPoint(10, 10));
    move(&view, QPoint(12, 10)); // the same hit: no new call
    move(&view, QPoint(30, 10)); // the same object, other data
    move(&view, QPoint(110, 10));
    EXPECT_EQ(log, QStringList({"A hover 1 a", "A hover 1 a-inner", "A hover 0 ", "B hover 1 b"}));

    // Only the priority changes: again a call.
    log.clear();
    // Changes the script in place. Object and data stay the same at x = 111, so the repeated call
    // shows that the priority is part of the comparison.
    b->hits[0].second.prio = 6;
    move(&view, QPoint(111, 10));
    EXPECT_EQ(log, QStringList({"B hover 1 b"}));
    EXPECT_EQ(b->hoverHit().prio, 6);

    // setHover with an object of another manager or none, while nothing is
    // hovered, does nothing at all.
    view.manager->leave();
    // Needed because leave() has just logged the end of B's hover.
    log.clear();
    // A marker: neither the objects nor the manager use this shape, so finding it unchanged below
    // proves that setHover did not touch the cursor.
    view.setCursor(Qt::WaitCursor);
    ScriptedObj stranger("S", &log);
    view.manager->setHover(&stranger, hit(1, "s"));
    view.manager->setHover(nullptr, Hit());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(stranger.isHovered());
    EXPECT_EQ(view.cursor().shape(), Qt::WaitCursor);
}

TEST_F(ObjManagerTest, CursorAndStatusTipFollowTheHoveredObject)
{
    QStatusBar bar;
    view.manager->setStatusBar(&bar);
    // Differs from the widget's default arrow, so the check for B cannot pass merely because no
    // cursor was set.
    view.manager->setNormalCursor(Qt::CrossCursor);
    view.setStatusTip("Ansicht");
    ScriptedObj *a = addObj(view, "A");
    ScriptedObj *b = addObj(view, "B");
    a->hits << qMakePair(QRect(0, 0, 50, 100), hit(5, "a"));
    a->hasCursor = true;
    a->ownCursor = Qt::SizeHorCursor;
    a->status = "Tonanfang verschieben";
    b->hits << qMakePair(QRect(100, 0, 50, 100), hit(5, "b"));

    move(&view, QPoint(10, 10));
    EXPECT_EQ(view.cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(bar.currentMessage(), "Tonanfang verschieben");
    // No cursor and no status tip of its own: the normal cursor and the widget's tip.
    move(&view, QPoint(110, 10));
    EXPECT_EQ(view.cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(bar.currentMessage(), "Ansicht");

    // Goes back to A first, so that the cursor and text kept after leaving are A's and can be told
    // from the normal ones.
    move(&view, QPoint(10, 10));
    // Leaving clears the hover but keeps cursor and status text.
    log.clear();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(log, QStringList({"A hover 0 "}));
    EXPECT_EQ(view.manager->hoveredObj(), nullptr);
    EXPECT_EQ(view.cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(bar.currentMessage(), "Tonanfang verschieben");
    // Nothing hovered and nothing to hover: the hover is not set again.
    move(&view, QPoint(180, 90));
    // Still A's cursor. Setting the hover to nothing again would be expected to bring the normal
    // cross cursor instead.
    EXPECT_EQ(view.cursor().shape(), Qt::SizeHorCursor);
    // The next hovered object sets both again.
    move(&view, QPoint(110, 10));
    EXPECT_EQ(view.cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(bar.currentMessage(), "Ansicht");
}

// ---------------------------------------------------------------- press and drag

struct PressCase
{
    const char *name;
    int result;
    bool consumed;
    bool drags;
};

void PrintTo(const PressCase &c, std::ostream *os) { *os << c.name; }

class ObjManagerPress : public ObjManagerTest, public ::testing::WithParamInterface<PressCase>
{};

TEST_P(ObjManagerPress, ResultOfTheObjectDecides)
{
    const PressCase &c = GetParam();
    ScriptedObj *a = addObj(view, "A");
    a->hits << qMakePair(QRect(0, 0, 50, 100), hit(5, "a"));
    a->pressResult = c.result;
    // The press goes to the hovered object, so a move has to come first; its hover entry is then
    // cleared from the log.
    move(&view, QPoint(10, 10));
    log.clear();
    press(&view, QPoint(10, 10));
    EXPECT_EQ(view.unconsumedPresses, c.consumed ? 0 : 1);
    EXPECT_EQ(view.manager->isDragging(), c.drags);
    // The drag manager is shared by the whole program, not kept per view, so it must name this
    // view's manager or be null.
    EXPECT_EQ(ObjManager::dragManager(), c.drags ? view.manager : nullptr);
    release(&view, QPoint(10, 10));
    // Only a drag gets an end call, with distance 0 0 here because nothing moved between press and
    // release.
    EXPECT_EQ(log, c.drags ? QStringList({"A press", "A end 0 0"}) : QStringList({"A press"}));
    EXPECT_FALSE(view.manager->isDragging());
}

INSTANTIATE_TEST_SUITE_P(Results, ObjManagerPress,
                         ::testing::Values(PressCase{"NotHandled", 0, false, false},
                                           PressCase{"Handled", 1, true, false},
                                           PressCase{"HandledAndDrag", 2, true, true}),
                         [](const ::testing::TestParamInfo<PressCase> &i) { return std::string(i.param.name); });

TEST_F(ObjManagerTest, PressWithoutAHoveredObjectIsNotConsumed)
{
    ScriptedObj *a = addObj(view, "A");
    // Would start a drag if asked, but the object has no hits and so is never hovered.
    a->pressResult = 2;
    press(&view, QPoint(10, 10));
    EXPECT_EQ(view.unconsumedPresses, 1);
    EXPECT_TRUE(log.isEmpty());
}

struct DragCase
{
    const char *name;
    bool contentCoords;
    // Scroll offset at the press, at the first and at the second move.
    QPoint scrollPress, scrollMove1, scrollMove2;
    // Expected distances from the press, plus the scroll change in content coordinates.
    // AutoScrollInContentCoords: the first move gives 15 - 10 + 130 - 100 = 35 and 12 - 10 + 0 =
    // 2, the second 30 + 60 = 90 and 20 + 0 - 7 = 13.
    QPoint wantMove1, wantMove2;
};

void PrintTo(const DragCase &c, std::ostream *os) { *os << c.name; }

class ObjManagerDrag : public ObjManagerTest, public ::testing::WithParamInterface<DragCase>
{};

// Press at (10, 10), move to (15, 12), then to (40, 30), release at (90, 90).
TEST_P(ObjManagerDrag, DistancesIncludeTheScrollOffsetAndTheReleaseUsesTheLastMove)
{
    const DragCase &c = GetParam();
    ScriptedObj *a = addObj(view, "A");
    a->hits << qMakePair(QRect(0, 0, 200, 100), hit(5, "a"));
    a->pressResult = 2;
    a->contentCoords = c.contentCoords;
    move(&view, QPoint(10, 10));
    log.clear();
    auto scrollTo = [&](QPoint p) {
        view.scrollX = p.x();
        view.scrollY = p.y();
    };
    // Has to be in place before the press, because the later offsets are measured against this
    // one.
    scrollTo(c.scrollPress);
    press(&view, QPoint(10, 10));
    scrollTo(c.scrollMove1);
    drag(&view, QPoint(15, 12));
    scrollTo(c.scrollMove2);
    drag(&view, QPoint(40, 30));
    // Scrolled further after the last move: the release does not look.
    scrollTo(QPoint(999, 999));
    // The release point would give 80 80 even without scrolling; the expected end repeats the last
    // move instead, 30 20 in the NoScroll case.
    release(&view, QPoint(90, 90));
    const QString m1 = QString("A move %1 %2").arg(c.wantMove1.x()).arg(c.wantMove1.y());
    const QString m2 = QString("A move %1 %2").arg(c.wantMove2.x()).arg(c.wantMove2.y());
    const QString end = QString("A end %1 %2").arg(c.wantMove2.x()).arg(c.wantMove2.y());
    EXPECT_EQ(log, QStringList({"A press", m1, m2, end}));
    EXPECT_FALSE(view.manager->isDragging());
    // The hover stays after the drag.
    EXPECT_EQ(view.manager->hoveredObj(), a);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ObjManagerDrag,
    ::testing::Values(DragCase{"NoScroll", true, {0, 0}, {0, 0}, {0, 0}, {5, 2}, {30, 20}},
                      // An auto-scroll during the drag counts as movement.
                      DragCase{"AutoScrollInContentCoords", true, {100, 7}, {130, 7}, {160, 0}, {35, 2}, {90, 13}},
                      DragCase{"WidgetCoordsIgnoreTheScroll", false, {100, 7}, {130, 7}, {160, 0}, {5, 2}, {30, 20}}),
    [](const ::testing::TestParamInfo<DragCase> &i) { return std::string(i.param.name); });

TEST_F(ObjManagerTest, WhileOneManagerDragsEveryManagedWidgetSwallowsPressesDoubleClicksAndMenus)
{
    ScriptedObj *a = addObj(view, "A");
    a->hits << qMakePair(QRect(0, 0, 200, 100), hit(5, "a"));
    a->pressResult = 2;
    TestView other;
    auto *b = new ScriptedObj("B", &log);
    other.manager->add(b);
    b->hits << qMakePair(QRect(0, 0, 200, 100), hit(5, "b"));
    b->pressResult = 1;
    b->handlesDoubleClick = b->handlesContextMenu = false;
    // Both views get a hovered object before the press, so B would answer if its manager asked it
    // during the drag.
    move(&other, QPoint(10, 10));
    move(&view, QPoint(10, 10));
    press(&view, QPoint(10, 10));
    ASSERT_EQ(ObjManager::dragManager(), view.manager);
    log.clear();

    // Built by hand and passed to the managers directly, because the return values matter here.
    QMouseEvent pressEvent(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10));
    for (TestView *v : {&view, &other}) {
        EXPECT_TRUE(v->manager->mousePress(&pressEvent));
        EXPECT_TRUE(v->manager->mouseDoubleClick(&dbl));
        EXPECT_TRUE(v->manager->contextMenu(&menu));
    }
    // The other manager has no drag of its own: its release passes, its
    // moves still hover.
    EXPECT_FALSE(other.manager->mouseRelease(&pressEvent));
    // This is the real proof for the press: B's own answer of 1 would make mousePress return true
    // as well, but would leave "B press" in the log.
    EXPECT_TRUE(log.isEmpty()) << log.join(" | ").toStdString();
    EXPECT_FALSE(other.manager->isDragging());
    EXPECT_EQ(other.unconsumedPresses, 0);

    release(&view, QPoint(10, 10));
    EXPECT_EQ(ObjManager::dragManager(), nullptr);
    // Afterwards the other view's objects answer again.
    log.clear();
    // No new move is needed, as B has stayed hovered since before the drag.
    doubleClick(&other, QPoint(10, 10));
    contextMenu(&other, QPoint(10, 10));
    EXPECT_EQ(log, QStringList({"B double", "B menu"}));
    // The same calls returned true during the drag; now B's own refusal comes through.
    EXPECT_FALSE(other.manager->mouseDoubleClick(&dbl));
    EXPECT_FALSE(other.manager->contextMenu(&menu));
}

TEST_F(ObjManagerTest, DoubleClickAndContextMenuGoToTheHoveredObject)
{
    ScriptedObj *a = addObj(view, "A");
    a->hits << qMakePair(QRect(0, 0, 50, 100), hit(5, "a"));
    a->handlesDoubleClick = true;
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10));
    // With nothing hovered both return false without asking the object, although it would accept
    // the double click.
    EXPECT_FALSE(view.manager->mouseDoubleClick(&dbl));
    EXPECT_FALSE(view.manager->contextMenu(&menu));
    EXPECT_TRUE(log.isEmpty());
    move(&view, QPoint(10, 10));
    log.clear();
    EXPECT_TRUE(view.manager->mouseDoubleClick(&dbl));
    // False for another reason than above: the object was asked, as the log shows, and declined.
    EXPECT_FALSE(view.manager->contextMenu(&menu));
    EXPECT_EQ(log, QStringList({"A double", "A menu"}));
}

// ---------------------------------------------------------------- cancel

TEST_F(ObjManagerTest, CancelGivesZeroMoveAndEndUnlessTheObjectRefuses)
{
    ScriptedObj *a = addObj(view, "A");
    a->hits << qMakePair(QRect(0, 0, 200, 100), hit(5, "a"));
    a->pressResult = 2;
    a->cancels = false;
    move(&view, QPoint(10, 10));
    press(&view, QPoint(10, 10));
    drag(&view, QPoint(30, 10));
    log.clear();
    ObjManager::dragManager()->cancelDrag();
    // A refused cancel makes no move or end call at all.
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(view.manager->isDragging());
    drag(&view, QPoint(40, 10));
    // Still measured from the press, 40 - 10 = 30, so the refused cancel did not reset the
    // starting point.
    EXPECT_EQ(log, QStringList({"A move 30 0"}));

    a->cancels = true;
    log.clear();
    ObjManager::dragManager()->cancelDrag();
    // The move to 0 0 comes first, so the object is back at its start before the drag ends there.
    EXPECT_EQ(log, QStringList({"A move 0 0", "A end 0 0"}));
    EXPECT_FALSE(view.manager->isDragging());
    EXPECT_EQ(ObjManager::dragManager(), nullptr);
    // The release after the cancel ends nothing more.
    log.clear();
    release(&view, QPoint(40, 10));
    EXPECT_TRUE(log.isEmpty());
    // Cancel without a drag does nothing.
    view.manager->cancelDrag();
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ObjManagerTest, AManagerOrObjectDestroyedMidDragEndsTheDrag)
{
    {
        // Lives in a block of its own, so the view and its manager are destroyed at the closing
        // brace while the drag is still running.
        auto other = std::make_unique<TestView>();
        auto *b = new ScriptedObj("B", &log);
        other->manager->add(b);
        b->hits << qMakePair(QRect(0, 0, 200, 100), hit(5, "b"));
        b->pressResult = 2;
        move(other.get(), QPoint(10, 10));
        press(other.get(), QPoint(10, 10));
        ASSERT_EQ(ObjManager::dragManager(), other->manager);
    }
    EXPECT_EQ(ObjManager::dragManager(), nullptr);

    // Presses in the remaining view work again.
    ScriptedObj *a = addObj(view, "A");
    a->hits << qMakePair(QRect(0, 0, 200, 100), hit(5, "a"));
    a->pressResult = 2;
    move(&view, QPoint(10, 10));
    press(&view, QPoint(10, 10));
    // Not enough alone, since a press swallowed by a leftover drag is consumed too; the next check
    // shows that this view really started its own.
    EXPECT_EQ(view.unconsumedPresses, 0);
    ASSERT_EQ(ObjManager::dragManager(), view.manager);

    // The dragged object deleted by its owner: no drag, no hover left.
    QPointer<ScriptedObj> gone(a);
    // Deleted directly, without telling the manager first: the object has to vanish from the
    // manager's list, hover and drag all the same.
    delete a;
    EXPECT_FALSE(view.manager->isDragging());
    EXPECT_EQ(ObjManager::dragManager(), nullptr);
    EXPECT_EQ(view.manager->hoveredObj(), nullptr);
    EXPECT_TRUE(view.manager->objects().isEmpty());
    // Cancel and release must both cope with the drag being gone already and must not reach the
    // deleted object.
    view.manager->cancelDrag();
    release(&view, QPoint(10, 10));
}

// ---------------------------------------------------------------- tips and painting

TEST_F(ObjManagerTest, ToolTipOfTheHoveredHitIsShownElseThePassesOn)
{
    view.show();
    ScriptedObj *a = addObj(view, "A");
    a->hits << qMakePair(QRect(0, 0, 50, 100), hit(5, "a"));
    a->tip = "<b>Taktstrich</b>";
    view.setToolTip("Eigener Tipp");
    // Sends the tool tip request that Qt otherwise makes once the pointer rests. TestView forwards
    // no such event, so the manager has to pick it up from the widget by itself.
    auto helpAt = [&](QPoint pos) {
        QHelpEvent e(QEvent::ToolTip, pos, view.mapToGlobal(pos));
        QApplication::sendEvent(&view, &e);
    };

    move(&view, QPoint(10, 10));
    helpAt(QPoint(10, 10));
    EXPECT_TRUE(QToolTip::isVisible());
    // The widget has a tip of its own by now, so this also shows that the object's tip goes first.
    EXPECT_EQ(QToolTip::text(), "<b>Taktstrich</b>");

    // An empty tip: the shown one is hidden and the widget handles the event
    // itself (here with its own tool tip).
    a->tip.clear();
    helpAt(QPoint(10, 10));
    EXPECT_EQ(QToolTip::text(), "Eigener Tipp");

    // Removes the widget's own tip, so that it can neither satisfy nor disturb the checks that
    // follow.
    view.setToolTip(QString());
    a->tip = "Tipp";
    helpAt(QPoint(10, 10));
    EXPECT_EQ(QToolTip::text(), "Tipp");
    // Without a hovered object and without a tip of the widget the tip goes
    // (Qt hides it after a short delay).
    move(&view, QPoint(150, 10));
    helpAt(QPoint(150, 10));
    // Polls with events running for up to 5 seconds, as a check made at once would still find the
    // tip visible.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}

TEST_F(ObjManagerTest, PaintCallsEveryObjectInTheOrderOfAdding)
{
    addObj(view, "A");
    addObj(view, "B");
    addObj(view, "C");
    EXPECT_EQ(view.manager->objects().size(), 3);
    EXPECT_EQ(view.manager->objects()[1]->manager(), view.manager);
    // The manager is the QObject parent and so deletes its objects with itself.
    EXPECT_EQ(view.manager->objects()[1]->parent(), view.manager);
    QPixmap pix(10, 10);
    // Declared after the pixmap and so destroyed first; a painter must not outlive the device it
    // paints on.
    QPainter p(&pix);
    view.manager->paint(&p, QRect(0, 0, 7, 7));
    EXPECT_EQ(log, QStringList({"A paint 7", "B paint 7", "C paint 7"}));
}

} // namespace

#include "test_ObjManager.moc"
