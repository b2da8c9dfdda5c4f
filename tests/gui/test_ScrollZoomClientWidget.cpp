// The scroll-zoom content widget: pixel geometry from its bars, scroll-only
// and full updates, resizing, wheel forwarding, zooming both axes by one
// factor, and the auto-scroll while a drag leaves the widget.
#include "ScrollZoomTestSupport.h"

#include "ToolsGui.h"
#include "gui/app/Gui.h"
#include "gui/views/ScrollZoomClientWidget.h"
#include "gui/views/ScrollZoomWidget.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace scrollZoomTest;

namespace {

// The arguments of one scrolled() call. A pure scroll carries its distance in pixels; the full
// updates expected below come as {false, 0, 0}.
struct ScrolledCall
{
    bool scrollOnly;
    int dx, dy;
    bool operator==(const ScrolledCall &o) const
    {
        return scrollOnly == o.scrollOnly && dx == o.dx && dy == o.dy;
    }
};

// Lets a failed comparison of call lists print the values instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const ScrolledCall &c)
{
    return os << "{" << c.scrollOnly << ", " << c.dx << ", " << c.dy << "}";
}

// Records what reaches it.
class RecordingClient : public ScrollZoomClientWidget
{
public:
    using ScrollZoomClientWidget::ScrollZoomClientWidget;
    // Records first and then hands the call on, so the widget still reacts as it would without the
    // recording.
    void scrolled(bool bScrollOnly, int dx, int dy) override
    {
        calls.push_back({bScrollOnly, dx, dy});
        ScrollZoomClientWidget::scrolled(bScrollOnly, dx, dy);
    }
    std::vector<ScrolledCall> calls;
    // Copies, because an event object is gone once its handler has returned.
    std::vector<QMouseEvent> moves;
    int presses = 0;

protected:
    // Does not call the base class: the tests need just the list of moves, both real ones and
    // those the auto-scroll sends.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        moves.emplace_back(*event);
    }
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// A client 200 x 100 in a window with its two bars; the x bar spans 0..300,
// the y bar the descending pitch range 120..20.
class Client : public ::testing::Test
{
protected:
    // The client is created with its bars before it gets its geometry, and the two length checks
    // confirm that its size has reached them. The calls caused by all this are dropped at the end,
    // so a test starts with an empty list.
    void SetUp() override
    {
        xBar = new ScrollZoomWidget(&window);
        yBar = new ScrollZoomWidget(&window);
        yBar->setOrientation(Qt::Vertical);
        yBar->setTotalX(120, 20, 0);
        client = new RecordingClient(xBar, yBar, &window);
        xBar->setGeometry(0, 0, 200, 31);
        yBar->setGeometry(200, 31, 31, 100);
        client->setGeometry(0, 31, 200, 100);
        ASSERT_TRUE(showAndWait(&window));
        ASSERT_EQ(xBar->viewPixLen(), 200);
        ASSERT_EQ(yBar->viewPixLen(), 100);
        client->calls.clear();
    }

    QWidget window;
    ScrollZoomWidget *xBar = nullptr;
    ScrollZoomWidget *yBar = nullptr;
    RecordingClient *client = nullptr;
};

TEST_F(Client, ScrollPositionIsReadThroughTheSharedHelper)
{
    xBar->setX1ZoomF(50, 2);  // 100 content pixels of the 600 scrolled away
    yBar->setX1ZoomF(100, 5); // 20 units * 5 = 100 pixels scrolled down
    EXPECT_EQ(client->scrollPos(), QPoint(100, 100));
    EXPECT_EQ(getScrollPos(client), QPoint(100, 100));
    EXPECT_EQ(client->property("scrollPosX").toInt(), 100);
    EXPECT_EQ(client->property("scrollPosY").toInt(), 100);
    // The content length is range times zoom: 300 * 2 = 600 and 100 * 5 = 500. The content
    // rectangle, in contrast, is the part of the widget covered by content and does not move with
    // the scroll position.
    EXPECT_EQ(client->xContentLen(), 600);
    EXPECT_EQ(client->yContentLen(), 500);
    EXPECT_EQ(client->contentRect(), QRect(0, 0, 200, 100));
}

TEST(ScrollZoomClientWidget, AxisWithoutABarIsUnscrolled)
{
    QWidget window;
    auto *xBar = new ScrollZoomWidget(&window);
    auto *none = new ScrollZoomClientWidget(nullptr, nullptr, &window);
    auto *xOnly = new ScrollZoomClientWidget(xBar, nullptr, &window);
    auto *empty = new ScrollZoomClientWidget(nullptr, nullptr, &window);
    window.resize(400, 300);
    ASSERT_TRUE(showAndWait(&window));
    none->setGeometry(0, 0, 120, 80);
    EXPECT_EQ(none->scrollPos(), QPoint(0, 0));
    EXPECT_EQ(none->contentRect(), QRect(0, 0, 120, 80));
    EXPECT_EQ(none->xEnd(), 120);
    EXPECT_EQ(none->yContentLen(), 80);

    xOnly->setGeometry(0, 100, 150, 60);
    // The axis with a bar takes its length from range and zoom, 300 * 2 = 600, the other one from
    // the widget's own height of 60.
    xBar->setZoomF(2);
    EXPECT_EQ(xOnly->contentRect(), QRect(0, 0, 150, 60));
    EXPECT_EQ(xOnly->yOffset(), 0);
    EXPECT_EQ(xOnly->yContentLen(), 60);
    EXPECT_EQ(xOnly->xContentLen(), 600);

    // A widget of no size counts as one pixel each way.
    empty->setGeometry(0, 200, 0, 0);
    EXPECT_EQ(empty->contentRect(), QRect(0, 0, 1, 1));
}

TEST_F(Client, ShortContentLiesWhereTheBarAlignsIt)
{
    xBar->setUnderZoom(2);
    xBar->setZoomF(0.5); // 300 units in 150 of the 200 pixels, at the view's end
    EXPECT_EQ(client->contentRect(), QRect(50, 0, 150, 100));
    xBar->setUnderZoom(1);
    EXPECT_EQ(client->contentRect(), QRect(0, 0, 150, 100));
}

TEST_F(Client, BarChangesScrollOrRepaint)
{
    // Zoomed in first, because a window showing the whole range could not be scrolled; the call
    // for this zoom is then cleared.
    xBar->setZoomF(2); // 600 pixels of content
    client->calls.clear();
    xBar->setX1(xBar->x1() + 10); // 20 pixels
    yBar->setZoomF(2);
    yBar->setX1(yBar->x1() - 5); // 10 pixels down the descending axis
    xBar->setZoomF(4);
    xBar->setX1(xBar->x1()); // no change: nothing
    // The distances are units times zoom: 10 * 2 = 20 along x, and 5 * 2 = 10 along y, positive
    // because a smaller value lies further down. Each zoom adds a full update, and the last
    // setX1() adds no fifth entry.
    const std::vector<ScrolledCall> expected = {{true, 20, 0}, {false, 0, 0}, {true, 0, 10}, {false, 0, 0}};
    EXPECT_EQ(client->calls, expected);
}

TEST_F(Client, ResizeFeedsTheViewLengthToTheBars)
{
    xBar->setX1ZoomF(50, 2);  // 50..150
    yBar->setX1ZoomF(100, 2); // 100..50, centre 75
    // At zoom 2 the new sizes show 300 / 2 = 150 and 60 / 2 = 30 units. The x window grows from
    // its start to 50..200, the y window shrinks around 75 to 90..60.
    client->resize(300, 60);
    EXPECT_EQ(xBar->viewPixLen(), 300);
    EXPECT_DOUBLE_EQ(xBar->x1(), 50) << "x keeps its start";
    EXPECT_NEAR(xBar->x2(), 200, 1e-9) << "and the zoom";
    EXPECT_EQ(yBar->viewPixLen(), 60);
    EXPECT_NEAR(yBar->x1(), 90, 1e-9) << "y keeps its centre";
    EXPECT_NEAR(yBar->x2(), 60, 1e-9);
    EXPECT_EQ(client->xEnd() - client->xOffset(), 300);
    EXPECT_EQ(client->yEnd() - client->yOffset(), 60);
}

TEST_F(Client, WheelScrollsXOrWithShiftY)
{
    Gui::configScrZoom(xBar);
    Gui::configScrZoom(yBar);
    xBar->setX1ZoomF(100, 2); // 100..200
    yBar->setX1ZoomF(100, 2); // 100..50
    // One notch scrolls 5 % of the window: 100 units along x give 5, and the 50 units along y give
    // 2.5 with Shift.
    EXPECT_TRUE(wheel(client, {0, -120}));
    EXPECT_DOUBLE_EQ(xBar->x1(), 105);
    EXPECT_DOUBLE_EQ(yBar->x1(), 100);
    EXPECT_TRUE(wheel(client, {0, -120}, Qt::ShiftModifier));
    EXPECT_DOUBLE_EQ(xBar->x1(), 105);
    EXPECT_DOUBLE_EQ(yBar->x1(), 97.5);
    // A touchpad scrolls both axes by pixels.
    EXPECT_TRUE(wheel(client, {0, 120}, Qt::NoModifier, {-20, 10}));
    // Pixel distances are divided by the zoom of 2: -20 pixels move x1 on by 10, and 10 pixels
    // move y1 back up by 5.
    EXPECT_DOUBLE_EQ(xBar->x1(), 115);
    EXPECT_DOUBLE_EQ(yBar->x1(), 97.5 + 5);
    // Only y takes part: it scrolls without Shift.
    xBar->setWheelScrollStep(0);
    EXPECT_TRUE(wheel(client, {0, -120}));
    EXPECT_DOUBLE_EQ(yBar->x1(), 100);
    // Neither: the event is left to others.
    yBar->setWheelScrollStep(0);
    EXPECT_FALSE(wheel(client, {0, -120}));
}

TEST_F(Client, CtrlWheelZoomsBothAxesByOneFactor)
{
    Gui::configScrZoom(xBar);
    Gui::configScrZoom(yBar);
    xBar->setZoomF(2);
    yBar->setZoomF(2);
    // Two notches of 120 each, hence the base 1.05 squared.
    EXPECT_TRUE(wheel(client, {0, 240}, Qt::ControlModifier));
    EXPECT_NEAR(xBar->zoomF(), 2 * 1.05 * 1.05, 1e-9);
    EXPECT_NEAR(yBar->zoomF(), 2 * 1.05 * 1.05, 1e-9);
    // The y bar allows only a little more: both get that little.
    yBar->setMaxZoomF(2.5, 0);
    const double before = xBar->zoomF();
    // Ten notches ask for a factor of about 1.63, but the y bar can go only from 2.205 to 2.5,
    // about 1.134. Both bars get this smaller factor, which keeps the proportion of the axes.
    EXPECT_TRUE(wheel(client, {0, 1200}, Qt::ControlModifier));
    EXPECT_NEAR(yBar->zoomF(), 2.5, 1e-9);
    EXPECT_NEAR(xBar->zoomF() / before, 2.5 / (2 * 1.05 * 1.05), 1e-9);
}

TEST_F(Client, ZoomByUsesTheMeanBase)
{
    xBar->setWheelZoomBase(1.1);
    yBar->setWheelZoomBase(1.3);
    xBar->setZoomF(2);
    yBar->setZoomF(2);
    // The mean of 1.1 and 1.3 is 1.2, and two steps give 1.2 * 1.2 = 1.44 for both bars, so 2
    // becomes 2.88.
    EXPECT_TRUE(client->zoomBy(2));
    EXPECT_NEAR(xBar->zoomF(), 2 * 1.2 * 1.2, 1e-9);
    EXPECT_NEAR(yBar->zoomF(), 2 * 1.2 * 1.2, 1e-9);
    // With no bar there is nothing to zoom: the call reports false and the wheel event is not
    // consumed.
    ScrollZoomClientWidget none(nullptr, nullptr);
    EXPECT_FALSE(none.zoomBy(1));
    EXPECT_FALSE(wheel(&none, {0, 120}, Qt::ControlModifier));
}

// ---- auto-scroll

QPoint g_cursor;
// Read through the callbacks set in AutoScroll::SetUp() in place of the real mouse and keyboard.
// Being global they outlast a test, so SetUp() puts buttons and modifiers back.
Qt::MouseButtons g_buttons = Qt::LeftButton;
Qt::KeyboardModifiers g_mods = Qt::NoModifier;

class AutoScroll : public Client
{
protected:
    void SetUp() override
    {
        Client::SetUp();
        ScrollZoomClientWidget::AutoScrollInput input;
        input.cursorPos = [] { return g_cursor; };
        input.mouseButtons = [] { return g_buttons; };
        input.keyboardModifiers = [] { return g_mods; };
        client->setAutoScrollInput(input);
        client->setAutoScrollButtons(Qt::LeftButton);
        g_buttons = Qt::LeftButton;
        g_mods = Qt::NoModifier;
        xBar->setX1ZoomF(100, 2); // 100..200, half a unit a pixel
        yBar->setX1ZoomF(100, 2); // 100..50
    }
    void TearDown() override
    {
        // Leave no button held for the next test.
        mouseRelease(client, QPoint(client->width() / 2, 50), Qt::LeftButton);
        mouseRelease(client, QPoint(client->width() / 2, 50), Qt::MiddleButton);
    }
    // The point is relative to the client and may lie outside it, such as x 219 with a width of
    // 200.
    void cursorAt(QPoint local) { g_cursor = client->mapToGlobal(local); }
    // Moves before pressing, so that the client is the widget under the mouse when the button goes
    // down. The middle is taken from the current width, since one test narrows the client.
    void pressInside()
    {
        const QPoint p(client->width() / 2, 50);
        mouseMove(client, p);
        mousePress(client, p);
    }
};

TEST_F(AutoScroll, StartsOnAPressOfItsButtonUnderTheMouse)
{
    auto *timer = client->findChild<QTimer *>();
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval(), 50);
    mouseMove(client, QPoint(100, 50));
    mousePress(client, QPoint(100, 50), Qt::RightButton);
    EXPECT_FALSE(client->isAutoScrolling()) << "not an auto-scroll button";
    mouseRelease(client, QPoint(100, 50), Qt::RightButton);
    // A press on another widget does not start it.
    mouseMove(xBar, QPoint(10, 10));
    mousePress(xBar, QPoint(10, 10));
    EXPECT_FALSE(client->isAutoScrolling());
    mouseRelease(xBar, QPoint(10, 10));
    pressInside();
    EXPECT_TRUE(client->isAutoScrolling());
    // The right and the left press on the client are counted; the press on the bar never reached
    // it.
    EXPECT_EQ(client->presses, 2) << "the filter consumes nothing";
}

TEST_F(AutoScroll, StepsByTheOvershoot)
{
    pressInside();
    ASSERT_TRUE(client->isAutoScrolling());
    client->moves.clear();
    // 19 pixels right of the widget: overshoot 219 + 10 - 200 + 1 = 30, step 15.
    cursorAt(QPoint(219, 50));
    client->on_autoScrollTimer();
    EXPECT_DOUBLE_EQ(xBar->x1(), 100 + 15 * 0.5);
    EXPECT_DOUBLE_EQ(yBar->x1(), 100);
    ASSERT_EQ(client->moves.size(), 1u);
    EXPECT_EQ(client->moves[0].pos(), QPoint(219, 50));
    EXPECT_EQ(client->moves[0].buttons(), Qt::LeftButton);
    // Above the top edge: overshoot -5 - 10 = -15, step qRound(-7.5) = -7.
    cursorAt(QPoint(100, -5));
    client->on_autoScrollTimer();
    // Seven pixels at half a unit each are added, since higher values lie above: y1 goes from 100
    // to 103.5.
    EXPECT_DOUBLE_EQ(yBar->x1(), 100 - 7 * -0.5) << "a descending axis scrolls up";
    // Inside the margin zone: overshoot 3 - 10 = -7, step qRound(-3.5) = -3.
    cursorAt(QPoint(3, 50));
    const double x1 = xBar->x1();
    client->on_autoScrollTimer();
    EXPECT_DOUBLE_EQ(xBar->x1(), x1 - 3 * 0.5);
    // In the middle nothing moves and no synthetic move is sent.
    const size_t movesBefore = client->moves.size();
    cursorAt(QPoint(100, 50));
    client->on_autoScrollTimer();
    EXPECT_EQ(client->moves.size(), movesBefore);
}

TEST_F(AutoScroll, ModifierChangeSendsAMoveWithoutScrolling)
{
    pressInside();
    client->moves.clear();
    cursorAt(QPoint(100, 50));
    g_mods = Qt::ControlModifier;
    // The cursor is in the middle, so no scroll step is due; the changed modifier alone causes the
    // move. The next step finds the same modifiers and sends nothing.
    client->on_autoScrollTimer();
    ASSERT_EQ(client->moves.size(), 1u);
    EXPECT_EQ(client->moves[0].modifiers(), Qt::ControlModifier);
    client->on_autoScrollTimer();
    EXPECT_EQ(client->moves.size(), 1u) << "unchanged modifiers, no step";
}

TEST_F(AutoScroll, MovesGoToTheTargetWidget)
{
    RecordingClient target(nullptr, nullptr, &window);
    target.setGeometry(0, 0, 50, 20);
    client->setAutoScrollWidget(&target);
    pressInside();
    client->moves.clear();
    cursorAt(QPoint(219, 50));
    client->on_autoScrollTimer();
    EXPECT_TRUE(client->moves.empty());
    ASSERT_EQ(target.moves.size(), 1u);
    // Compared in global coordinates, because the position relative to the target differs from
    // that relative to the client.
    EXPECT_EQ(target.moves[0].globalPos(), g_cursor);
}

TEST_F(AutoScroll, NothingAlongAnAxisAtMostThreeMarginsLong)
{
    client->resize(30, 100); // x: 30 = 3 * 10
    xBar->setX1ZoomF(100, 0.5);
    const double x1 = xBar->x1();
    pressInside();
    cursorAt(QPoint(-50, 50));
    client->on_autoScrollTimer();
    EXPECT_DOUBLE_EQ(xBar->x1(), x1);
    // A margin of 5 makes the limit 15, so the 30 pixels now have an edge zone and the same cursor
    // position scrolls back.
    client->setAutoScroll(5, 1.0); // 15 < 30 now
    client->on_autoScrollTimer();
    EXPECT_LT(xBar->x1(), x1);
}

TEST_F(AutoScroll, StopsOnTheReleaseOfTheLastButtonEvenOutside)
{
    client->setAutoScrollButtons(Qt::LeftButton | Qt::MiddleButton);
    pressInside();
    mousePress(client, QPoint(100, 50), Qt::MiddleButton);
    mouseRelease(client, QPoint(100, 50), Qt::LeftButton);
    EXPECT_TRUE(client->isAutoScrolling()) << "the middle button is still held";
    // Released over another window.
    QWidget other;
    other.resize(50, 50);
    ASSERT_TRUE(showAndWait(&other));
    mouseRelease(&other, QPoint(10, 10), Qt::MiddleButton);
    EXPECT_FALSE(client->isAutoScrolling());
    // A step of a stopped timer does nothing.
    const double x1 = xBar->x1();
    cursorAt(QPoint(219, 50));
    client->on_autoScrollTimer();
    EXPECT_DOUBLE_EQ(xBar->x1(), x1);
}

TEST_F(AutoScroll, RunsByItsTimer)
{
    pressInside();
    cursorAt(QPoint(219, 50));
    const double x1 = xBar->x1();
    // Waits at most about a second for the timer of 50 ms and stops as soon as the window has
    // moved.
    for (int i = 0; i < 100 && xBar->x1() == x1; ++i)
        QTest::qWait(10);
    EXPECT_GT(xBar->x1(), x1);
}

TEST(ScrollZoomClientWidget, BarDeletedFirstIsForgotten)
{
    // Has no parent, so the test may delete it while the client still refers to it. The client
    // must then behave as if it had been made without a bar.
    auto *bar = new ScrollZoomWidget;
    ScrollZoomClientWidget client(bar, nullptr);
    delete bar;
    client.resize(80, 40);
    ASSERT_TRUE(showAndWait(&client));
    EXPECT_EQ(client.xBar(), nullptr);
    EXPECT_EQ(client.contentRect(), QRect(0, 0, 80, 40));
    EXPECT_FALSE(client.zoomBy(1));
}

} // namespace
