// The scroll-zoom bar: window normalisation on ascending and descending
// ranges, its invariants, layout, hover, drags, page clicks, the wheel, range
// visibility, content geometry, painting, the style sheet's colours and
// broken input.
#include "ScrollZoomTestSupport.h"

#include "ConstGui.h"
#include "ProgramClock.h"
#include "StyleManager.h"
#include "gui/app/Gui.h"
#include "gui/views/ScrollZoomWidget.h"

#include <QImage>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace scrollZoomTest;

namespace {

// Given to the setters and queries by the tests of broken input.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// A shown horizontal bar 301 pixels long: bar pixel p is axis value p on the
// default total range 0..300; the content view is 100 pixels long.
class Bar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A child, so that the mouse enters and leaves it as it moves.
        host.resize(301, bar.sizeHint().height());
        bar.setGeometry(0, 0, 301, bar.sizeHint().height());
        ASSERT_TRUE(showAndWait(&host));
        // With 301 pixels the 300 units of the default range span exactly 300 pixel steps, so
        // expected pixels and axis values can be written as the same number.
        ASSERT_EQ(bar.barPixLen(), 301);
    }
    void TearDown() override
    {
        // Leave no button held for the next test.
        if (bar.isDragging())
            mouseRelease(&bar, mid(bar.barStartPix()));
    }
    // A point at bar pixel p, half way across the thickness, so that only the position along the
    // axis matters.
    QPoint mid(int p) const { return QPoint(p, bar.height() / 2); }
    // Turns a wished window into a zoom: the view's 100 pixels over 200 - 100 units give 1. The
    // checks catch a window that the limits would change, but a failed ASSERT leaves only this
    // helper and not the calling test.
    void window(double x1, double x2)
    {
        bar.setX1ZoomF(x1, bar.viewPixLen() / std::abs(x2 - x1));
        ASSERT_DOUBLE_EQ(bar.x1(), x1);
        ASSERT_NEAR(bar.x2(), x2, 1e-9);
    }
    // The move comes first, so that the part under the mouse is already known when the button goes
    // down.
    void press(int p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouseMove(&bar, mid(p), mods);
        mousePress(&bar, mid(p), Qt::LeftButton, mods);
    }
    // Polls for up to about two seconds and lets the event loop run meanwhile, which the animation
    // needs to advance.
    void waitForAnimation()
    {
        for (int i = 0; i < 200 && bar.isAnimating(); ++i)
            QTest::qWait(10);
        ASSERT_FALSE(bar.isAnimating());
    }

    // Must be declared before the bar, whose initialiser takes its address. As the parent it also
    // deletes the bar, which is why a reference to an object made with new is enough.
    QWidget host;
    ScrollZoomWidget &bar = *new ScrollZoomWidget(&host);
};

// ---- window normalisation

struct WindowCase
{
    const char *name;
    // Runs on a fresh bar with the default range 0..300; the window it leaves is compared with x1
    // and x2.
    std::function<void(ScrollZoomWidget &)> ops;
    double x1, x2;
};

void PrintTo(const WindowCase &c, std::ostream *os) { *os << c.name; }

class Normalisation : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(Normalisation, GivesTheWindow)
{
    ScrollZoomWidget bar;
    bar.resize(301, 31);
    GetParam().ops(bar);
    EXPECT_NEAR(bar.x1(), GetParam().x1, 1e-9);
    EXPECT_NEAR(bar.x2(), GetParam().x2, 1e-9);
}

// Swaps the ends of the default range, so that a case can be repeated on a descending axis.
void desc(ScrollZoomWidget &b)
{
    b.setTotalX(300, 0, 0);
}

// The window length is 100 view pixels divided by the zoom, and the mode or the range then places
// it. Zoom 1 gives 100 units around the centre 150, so 100..200. Zoom 0.1 asks for 1000 units: cut
// to 0..300 with under-zoom 0, 0..1000 with mode 1, -700..300 with mode 2 and -350..650 with mode
// 3. The default zoom limits of 1000 and 1e-6 bound the length to between 0.1 and 1e8 units.
INSTANTIATE_TEST_SUITE_P(
    ScrollZoomWidget, Normalisation,
    ::testing::Values(
        WindowCase{"defaultWindowIsTheTotalRange", [](ScrollZoomWidget &) {}, 0, 300},
        WindowCase{"descendingSwapsTheEnds", desc, 300, 0},
        WindowCase{"zoomKeepsTheCentre", [](ScrollZoomWidget &b) { b.setZoomF(1); }, 100, 200},
        WindowCase{"zoomKeepsTheCentreDesc", [](ScrollZoomWidget &b) { desc(b), b.setZoomF(1); }, 200, 100},
        WindowCase{"negativeZoomCountsByMagnitude", [](ScrollZoomWidget &b) { b.setZoomF(-2); }, 125, 175},
        WindowCase{"x1KeepsTheLength", [](ScrollZoomWidget &b) { b.setZoomF(1), b.setX1(30); }, 30, 130},
        WindowCase{"x1PastTheEndShiftsBack", [](ScrollZoomWidget &b) { b.setZoomF(1), b.setX1(250); }, 200, 300},
        WindowCase{"x1BeforeTheStartShiftsForward", [](ScrollZoomWidget &b) { b.setZoomF(1), b.setX1(-50); }, 0,
                   100},
        WindowCase{"x1PastTheEndShiftsBackDesc", [](ScrollZoomWidget &b) { desc(b), b.setZoomF(1), b.setX1(50); },
                   100, 0},
        WindowCase{"x1BeforeTheStartDesc", [](ScrollZoomWidget &b) { desc(b), b.setZoomF(1), b.setX1(350); }, 300,
                   200},
        WindowCase{"x1ZoomF", [](ScrollZoomWidget &b) { b.setX1ZoomF(10, 2); }, 10, 60},
        WindowCase{"x1ZoomFDesc", [](ScrollZoomWidget &b) { desc(b), b.setX1ZoomF(290, 2); }, 290, 240},
        WindowCase{"x1ZoomFNegativeZoomFollowsTheRange", [](ScrollZoomWidget &b) { desc(b), b.setX1ZoomF(290, -2); },
                   290, 240},
        WindowCase{"x1ZoomZeroReachesTheEnd", [](ScrollZoomWidget &b) { b.setX1ZoomF(10, 0); }, 10, 300},
        WindowCase{"x1ZoomZeroReachesTheEndDesc", [](ScrollZoomWidget &b) { desc(b), b.setX1ZoomF(200, 0); }, 200, 0},
        // Zoomed out beyond the total range.
        WindowCase{"underZoomNoneStopsAtTheTotalRange", [](ScrollZoomWidget &b) { b.setZoomF(1), b.setZoomF(0.1); },
                   0, 300},
        WindowCase{"underZoomAlignStart", [](ScrollZoomWidget &b) { b.setUnderZoom(1), b.setZoomF(0.1); }, 0, 1000},
        WindowCase{"underZoomAlignEnd", [](ScrollZoomWidget &b) { b.setUnderZoom(2), b.setZoomF(0.1); }, -700, 300},
        WindowCase{"underZoomCentre", [](ScrollZoomWidget &b) { b.setUnderZoom(3), b.setZoomF(0.1); }, -350, 650},
        WindowCase{"underZoomAlignStartDesc", [](ScrollZoomWidget &b) { desc(b), b.setUnderZoom(1), b.setZoomF(0.1); },
                   300, -700},
        WindowCase{"underZoomAlignEndDesc", [](ScrollZoomWidget &b) { desc(b), b.setUnderZoom(2), b.setZoomF(0.1); },
                   1000, 0},
        WindowCase{"underZoomCentreDesc", [](ScrollZoomWidget &b) { desc(b), b.setUnderZoom(3), b.setZoomF(0.1); },
                   650, -350},
        // Under-zoomed windows cannot be scrolled away from the total range.
        WindowCase{"underZoomedWindowStaysAligned",
                   [](ScrollZoomWidget &b) { b.setUnderZoom(1), b.setZoomF(0.1), b.setX1(-200); }, 0, 1000},
        // Switching the under-zoom off again fits the window into the range.
        WindowCase{"underZoomOffAgain",
                   [](ScrollZoomWidget &b) { b.setUnderZoom(3), b.setZoomF(0.1), b.setUnderZoom(0); }, 0, 300},
        // The zoom limits: at most maxZoomF, at least minZoomF.
        WindowCase{"maxZoom", [](ScrollZoomWidget &b) { b.setZoomF(1e9); }, 149.95, 150.05},
        WindowCase{"minZoom", [](ScrollZoomWidget &b) { b.setUnderZoom(3), b.setZoomF(1e-9); }, 150 - 5e7, 150 + 5e7},
        // A lower maximum zoom lengthens the window by the mode.
        WindowCase{"maxZoomKeepStart", [](ScrollZoomWidget &b) { b.setX1ZoomF(100, 20), b.setMaxZoomF(10, 0); }, 100,
                   110},
        WindowCase{"maxZoomKeepEnd", [](ScrollZoomWidget &b) { b.setX1ZoomF(100, 20), b.setMaxZoomF(10, 1); }, 95,
                   105},
        WindowCase{"maxZoomKeepCentre", [](ScrollZoomWidget &b) { b.setX1ZoomF(100, 20), b.setMaxZoomF(10, 2); },
                   97.5, 107.5},
        WindowCase{"maxZoomKeepStartDesc",
                   [](ScrollZoomWidget &b) { desc(b), b.setX1ZoomF(200, 20), b.setMaxZoomF(10, 0); }, 200, 190},
        WindowCase{"maxZoomKeepEndDesc",
                   [](ScrollZoomWidget &b) { desc(b), b.setX1ZoomF(200, 20), b.setMaxZoomF(10, 1); }, 205, 195},
        WindowCase{"maxZoomKeepCentreDesc",
                   [](ScrollZoomWidget &b) { desc(b), b.setX1ZoomF(200, 20), b.setMaxZoomF(10, 2); }, 202.5, 192.5},
        // A smaller total range: the window keeps its start, end or centre and
        // is then pushed inside.
        WindowCase{"shorterTotalKeepStart", [](ScrollZoomWidget &b) { b.setZoomF(1), b.setTotalX(0, 180, 0); }, 80,
                   180},
        WindowCase{"shorterTotalShrinksKeepStart", [](ScrollZoomWidget &b) { b.setTotalX(0, 100, 0); }, 0, 100},
        WindowCase{"shorterTotalShrinksKeepEnd", [](ScrollZoomWidget &b) { b.setTotalX(200, 300, 1); }, 200, 300},
        WindowCase{"shorterTotalShrinksKeepCentre", [](ScrollZoomWidget &b) { b.setTotalX(100, 200, 2); }, 100, 200},
        WindowCase{"underZoomedTotalKeepsStart",
                   [](ScrollZoomWidget &b) { b.setUnderZoom(1), b.setZoomF(1), b.setTotalX(0, 50, 0); }, 0, 100},
        WindowCase{"underZoomedTotalAlignsEnd",
                   [](ScrollZoomWidget &b) { b.setUnderZoom(2), b.setZoomF(1), b.setTotalX(0, 50, 0); }, -50, 50}),
    [](const ::testing::TestParamInfo<WindowCase> &info) { return std::string(info.param.name); });

// ---- invariants and signals

void expectInvariants(const ScrollZoomWidget &b, const std::string &where)
{
    const double total = b.totalEnd() - b.totalStart();
    const double len = b.x2() - b.x1();
    // Both lengths keep their sign, so the product is positive for ascending as well as descending
    // ranges, and zero for an empty window, which is not allowed.
    EXPECT_GT(len * total, 0) << where << ": the window runs with the total range";
    // The shortest window, unless the total range itself is shorter and the
    // window may not reach beyond it.
    if (b.underZoom() != 0 || b.viewPixLen() / b.maxZoomF() <= std::abs(total)) {
        EXPECT_GE(std::abs(len), b.viewPixLen() / b.maxZoomF() * (1 - 1e-9)) << where;
    }
    EXPECT_LE(std::abs(len), b.viewPixLen() / b.minZoomF() * (1 + 1e-9)) << where;
    // Mirrors a descending range, so one set of comparisons serves both directions: for 300..0 a
    // start of 200 is checked as -200 >= -300.
    const double s = total > 0 ? 1 : -1;
    // The tolerance grows with the range, because rounding errors grow with the size of the
    // values.
    const double eps = 1e-9 * std::abs(total);
    if (b.underZoom() == 0) {
        EXPECT_GE(s * b.x1(), s * b.totalStart() - eps) << where;
        EXPECT_LE(s * b.x2(), s * b.totalEnd() + eps) << where;
    } else if (std::abs(len) >= std::abs(total)) {
        // An under-zoomed window covers the whole total range.
        EXPECT_LE(s * b.x1(), s * b.totalStart() + eps) << where;
        EXPECT_GE(s * b.x2(), s * b.totalEnd() - eps) << where;
    }
}

// Calls the setters in random order and checks the limits after each, which finds combinations
// that no single case lists.
TEST_F(Bar, InvariantsHoldAfterEveryPublicCallAndSignalsOnlyChanges)
{
    // A constant seed repeats the same sequence in each run, so the step number in a failure
    // message can be found again.
    std::mt19937 rng(53);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    QSignalSpy spy(&bar, &ScrollZoomWidget::si_update);
    for (int i = 0; i < 3000; ++i) {
        const int op = int(unit(rng) * 8);
        const double a = unit(rng);
        const double oldX1 = bar.x1();
        const double oldX2 = bar.x2();
        const int before = spy.count();
        std::string what;
        bool windowOp = true;
        switch (op) {
        case 0:
            what = "setX1";
            // The target runs from 20 % before the range to 20 % past it, so the shift back inside
            // is exercised at both ends.
            bar.setX1(bar.totalStart() + (a * 1.4 - 0.2) * (bar.totalEnd() - bar.totalStart()));
            break;
        case 1:
            what = "setZoomF";
            // From 1e-4 to 1e4, which goes beyond the highest zoom of 1000 and below the zoom that
            // shows the whole range.
            bar.setZoomF(std::pow(10.0, a * 8 - 4));
            break;
        case 2:
            what = "setX1ZoomF";
            // One random number sets both values, so a start near the total start comes with a
            // wide window and one near the end with a narrow window.
            bar.setX1ZoomF(bar.totalStart() + a * (bar.totalEnd() - bar.totalStart()), std::pow(10.0, a * 6 - 3));
            break;
        case 3:
            what = "setMaxZoomF";
            // Stays between 1 and 1000, since a maximum that is not positive ends the program.
            bar.setMaxZoomF(std::pow(10.0, a * 3), int(unit(rng) * 3));
            break;
        case 4: {
            what = "setTotalX";
            windowOp = false;
            const double x0 = a * 100 - 50;
            // At least 50 long, so the two ends can never be equal, which setTotalX() refuses.
            const double len = 50 + unit(rng) * 500;
            if (unit(rng) < 0.5)
                bar.setTotalX(x0, x0 + len, int(unit(rng) * 3));
            else
                bar.setTotalX(x0 + len, x0, int(unit(rng) * 3));
            break;
        }
        case 5:
            what = "setUnderZoom";
            windowOp = false;
            bar.setUnderZoom(int(a * 4));
            break;
        case 6:
            what = "setViewPixLen";
            windowOp = false;
            bar.setViewPixLen(1 + int(a * 400), unit(rng) < 0.5 ? 0 : 2);
            break;
        default:
            what = "animateX1";
            // A duration of zero exercises the path of the animation without waiting for it;
            // pending events are processed before the check.
            bar.animateX1(bar.totalStart() + a * (bar.totalEnd() - bar.totalStart()), 0, QEasingCurve::Linear);
            QCoreApplication::processEvents();
            windowOp = false;
            break;
        }
        expectInvariants(bar, what + " #" + std::to_string(i));
        // The setters of window and zoom must signal once for a change and not at all otherwise.
        // The remaining operations are left out of this count, since for example a new total range
        // is reported even when the window stays the same.
        if (windowOp) {
            const bool changed = bar.x1() != oldX1 || bar.x2() != oldX2;
            EXPECT_EQ(spy.count() - before, changed ? 1 : 0) << what << " #" << i;
        }
    }
}

TEST_F(Bar, SettersSignalOnlyWhenTheWindowChanged)
{
    window(100, 200);
    QSignalSpy spy(&bar, &ScrollZoomWidget::si_update);
    bar.setX1(100);
    bar.setZoomF(1);
    bar.setX1ZoomF(100, 1);
    // A window of 100 units is far longer than the 100 / 20 = 5 units that this limit requires.
    bar.setMaxZoomF(20, 0); // the window fits already
    bar.setWheelScrollStep(0.1);
    bar.setWheelZoomBase(1.1);
    EXPECT_EQ(spy.count(), 0);
    bar.setX1(101);
    EXPECT_EQ(spy.count(), 1);
    // At most 0.5 pixels a unit means at least 100 / 0.5 = 200 units, so the window grows to
    // 100..300 with its start kept.
    bar.setMaxZoomF(0.5, 0); // the window must grow
    EXPECT_EQ(spy.count(), 2);
    EXPECT_NEAR(bar.x2() - bar.x1(), 200, 1e-9);
    // A changed total range or under-zoom always reports.
    bar.setTotalX(0, 400, 0);
    EXPECT_EQ(spy.count(), 3);
    // The same range again is no change and must stay silent.
    bar.setTotalX(0, 400, 0);
    EXPECT_EQ(spy.count(), 3);
    bar.setUnderZoom(1);
    EXPECT_EQ(spy.count(), 4);
}

TEST(ScrollZoomWidget, WheelSettingsOffAtOrBelowTheirNeutralValues)
{
    ScrollZoomWidget bar;
    EXPECT_EQ(bar.wheelScrollStep(), 0.0);
    EXPECT_EQ(bar.wheelZoomBase(), 1.0);
    // Values below the neutral ones are raised to them: a step of 0 scrolls nothing and a base of
    // 1 zooms nothing.
    bar.setWheelScrollStep(-0.5);
    bar.setWheelZoomBase(0.5);
    EXPECT_EQ(bar.wheelScrollStep(), 0.0);
    EXPECT_EQ(bar.wheelZoomBase(), 1.0);
    // The wheel tests below calculate with these values: 5 % of the window per notch and a factor
    // of 1.05.
    Gui::configScrZoom(&bar);
    EXPECT_EQ(bar.maxZoomF(), 9.99);
    EXPECT_EQ(bar.wheelScrollStep(), 0.05);
    EXPECT_EQ(bar.wheelZoomBase(), 1.05);
}

// ---- layout

TEST_F(Bar, BarPixelsFollowTheWindow)
{
    window(100, 200);
    EXPECT_EQ(bar.barStartPix(), 100);
    EXPECT_EQ(bar.barEndPix(), 200);
    window(100.5, 200.4);
    EXPECT_EQ(bar.barStartPix(), 101) << "halves away from zero";
    EXPECT_EQ(bar.barEndPix(), 200);
    // A descending range draws the same bar for the mirrored window.
    bar.setTotalX(300, 0, 0);
    // The start lies 300 - 200 = 100 units after the total start, so the pixels are those of the
    // window 100..200 on the ascending range.
    window(200, 100);
    EXPECT_EQ(bar.barStartPix(), 100);
    EXPECT_EQ(bar.barEndPix(), 200);
}

struct ShortBarCase
{
    const char *name;
    double centre;
    // The first and last pixel of the bar, both included, which is why the length below is end -
    // start + 1.
    int start, end;
};

void PrintTo(const ShortBarCase &c, std::ostream *os) { *os << c.name; }

class ShortBar : public Bar, public ::testing::WithParamInterface<ShortBarCase>
{
};

TEST_P(ShortBar, IsWidenedToFifteenPixelsInsideTheWidget)
{
    bar.setZoomF(1000); // 0.1 units: one pixel
    // The window is 0.1 units long, so half of that before the centre is its start.
    bar.setX1(GetParam().centre - 0.05);
    EXPECT_EQ(bar.barStartPix(), GetParam().start);
    EXPECT_EQ(bar.barEndPix(), GetParam().end);
    EXPECT_EQ(bar.barEndPix() - bar.barStartPix() + 1, 15);
}

// One pixel lacks 14, seven on each side: 150 becomes 143..157. Near an end the widened bar is
// shifted instead of cut: 3 would give -4..10 and becomes 0..14, and 300 would give 293..307 and
// becomes 286..300.
INSTANTIATE_TEST_SUITE_P(ScrollZoomWidget, ShortBar,
                         ::testing::Values(ShortBarCase{"middle", 150, 143, 157},
                                           ShortBarCase{"atTheStart", 0.05, 0, 14},
                                           ShortBarCase{"nearTheStart", 3, 0, 14},
                                           ShortBarCase{"atTheEnd", 299.95, 286, 300}),
                         [](const ::testing::TestParamInfo<ShortBarCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(Bar, TwoPixelBarWidensOneBackAndOneMoreForward)
{
    // 1 unit = 1 pixel: 149.6..150.6 covers pixels 150 and 151; the shortfall
    // of 13 moves the start back by 6 and the end forward by 7.
    bar.setZoomF(100);
    bar.setX1(149.6);
    EXPECT_EQ(bar.barStartPix(), 144);
    EXPECT_EQ(bar.barEndPix(), 158);
}

TEST_F(Bar, StripFollowsAWindowBeyondTheTotalRange)
{
    // While the window is longer than the total range, the strip shows the window's extent, so the
    // bar fills all of it. Back at zoom 1 the strip again spans the total range.
    bar.setUnderZoom(3);
    bar.setZoomF(0.1); // window -350..650
    EXPECT_TRUE(bar.reachesBeyondTotal());
    EXPECT_EQ(bar.pixScale().x0(), -350);
    EXPECT_EQ(bar.pixScale().x1(), 650);
    EXPECT_EQ(bar.barStartPix(), 0);
    EXPECT_EQ(bar.barEndPix(), 300);
    bar.setZoomF(1);
    EXPECT_FALSE(bar.reachesBeyondTotal());
    EXPECT_EQ(bar.pixScale().x0(), 0);
    EXPECT_EQ(bar.pixScale().x1(), 300);
}

TEST(ScrollZoomWidget, SizeHintsAcrossAndAlongTheAxis)
{
    ScrollZoomWidget bar;
    // Across the axis the strip's thickness counts with a margin of 3 pixels on both sides: 25 + 6
    // = 31.
    EXPECT_EQ(bar.sizeHint(), QSize(0, 31));
    EXPECT_EQ(bar.minimumSizeHint(), QSize(50, 31));
    EXPECT_EQ(bar.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(bar.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // Turning the bar swaps the two directions of the hints and also of the size policy, so a
    // layout stretches it along its axis only.
    bar.setOrientation(Qt::Vertical);
    EXPECT_EQ(bar.sizeHint(), QSize(31, 0));
    EXPECT_EQ(bar.minimumSizeHint(), QSize(31, 50));
    EXPECT_EQ(bar.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(bar.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

TEST(ScrollZoomWidget, AnsweredPictureSetsTheStripThickness)
{
    ScrollZoomWidget bar;
    bar.resize(200, 31);
    ASSERT_TRUE(showAndWait(&bar));
    int asked = -1;
    // The bar asks for its background by a signal whose pointer argument is a reference, so the
    // connected function answers by assigning a picture of exactly the asked length.
    QObject::connect(&bar, &ScrollZoomWidget::si_getBackgrPixmap, [&](int b, QPixmap *&pixmap) {
        asked = b;
        pixmap = new QPixmap(b, 40);
        pixmap->fill(Qt::red);
    });
    bar.forceNewBackground();
    EXPECT_EQ(asked, 200);
    EXPECT_EQ(bar.thickness(), 40);
    // The 40 pixels of the picture plus the margin of 3 on each side.
    EXPECT_EQ(bar.sizeHint().height(), 46);
}

// ---- hover, cursors and drags

struct HoverCase
{
    int pos;
    // -1 stands for no part, 0 for the body, 1 for the border at the start and 2 for the one at
    // the end.
    int part;
};

void PrintTo(const HoverCase &c, std::ostream *os) { *os << "at " << c.pos; }

class Hover : public Bar, public ::testing::WithParamInterface<HoverCase>
{
};

TEST_P(Hover, PartByTheTwoAndAHalfPixelRule)
{
    window(100, 200);
    mouseMove(&bar, mid(GetParam().pos));
    EXPECT_EQ(bar.hoverPart(), GetParam().part) << "at " << GetParam().pos;
    // Indexed by part + 1, because the parts begin at -1.
    const Qt::CursorShape shapes[] = {Qt::ArrowCursor, Qt::ClosedHandCursor, Qt::SizeHorCursor, Qt::SizeHorCursor};
    EXPECT_EQ(bar.cursor().shape(), shapes[GetParam().part + 1]);
}

// The borders are at pixels 100 and 200 and reach two and a half pixels each way, which for whole
// pixels means 98..102 and 198..202. Between them lies the body, and outside nothing is hit.
INSTANTIATE_TEST_SUITE_P(ScrollZoomWidget, Hover,
                         ::testing::Values(HoverCase{50, -1}, HoverCase{97, -1}, HoverCase{98, 1}, HoverCase{100, 1},
                                           HoverCase{102, 1}, HoverCase{103, 0}, HoverCase{150, 0},
                                           HoverCase{197, 0}, HoverCase{198, 2}, HoverCase{200, 2},
                                           HoverCase{202, 2}, HoverCase{203, -1}, HoverCase{290, -1}));

TEST(ScrollZoomWidget, StartBorderWinsOnlyWhenItIsNotFarther)
{
    // A bar 4 pixels long: both borders lie within reach of every pixel.
    ScrollZoomWidget bar;
    bar.resize(4, 31);
    ASSERT_TRUE(showAndWait(&bar));
    // The window shows the whole range, so the bar fills the widget and its borders are only three
    // pixels apart.
    ASSERT_EQ(bar.barStartPix(), 0);
    ASSERT_EQ(bar.barEndPix(), 3);
    // Pixel 1 is one away from the start and two from the end, so the start wins; at pixel 2 it is
    // the other way round.
    const int expected[] = {1, 1, 2, 2};
    for (int p = 0; p < 4; ++p) {
        mouseMove(&bar, QPoint(p, 15));
        EXPECT_EQ(bar.hoverPart(), expected[p]) << p;
    }
}

TEST_F(Bar, BodyDragScrolls)
{
    window(100, 200);
    QSignalSpy spy(&bar, &ScrollZoomWidget::si_update);
    const double t0 = getTimeSec();
    press(150);
    ASSERT_TRUE(bar.isDragging());
    EXPECT_GE(bar.getLastUserTime(), t0) << "now while dragging";
    mouseMove(&bar, mid(170));
    // A drag turns a distance into units by the bar's full length, 300 units over 301 pixels, so
    // 20 pixels are about 19.93 units and not 20.
    const double d = 20 * 300.0 / 301.0;
    EXPECT_NEAR(bar.x1(), 100 + d, 1e-9);
    EXPECT_NEAR(bar.x2(), 200 + d, 1e-9);
    EXPECT_EQ(spy.count(), 1);
    // 150 pixels from the press would take the window past the end; it stops at 200..300 and keeps
    // its length.
    mouseMove(&bar, mid(300));
    EXPECT_DOUBLE_EQ(bar.x1(), 200);
    EXPECT_DOUBLE_EQ(bar.x2(), 300);
    mouseMove(&bar, mid(0));
    EXPECT_DOUBLE_EQ(bar.x1(), 0);
    const double t1 = getTimeSec();
    mouseRelease(&bar, mid(0));
    EXPECT_FALSE(bar.isDragging());
    EXPECT_GE(bar.getLastUserTime(), t1);
    // The window is now 0..100 and the mouse is at pixel 0, which is the start border and no
    // longer the body.
    EXPECT_EQ(bar.hoverPart(), 1) << "hover recomputed at the release";
}

TEST_F(Bar, BodyDragOnADescendingRangeFollowsTheMouse)
{
    bar.setTotalX(300, 0, 0);
    window(200, 100);
    press(150);
    mouseMove(&bar, mid(170));
    const double d = 20 * 300.0 / 301.0;
    // Moving right leads toward the total end, where the values are lower, so both ends go down.
    EXPECT_NEAR(bar.x1(), 200 - d, 1e-9);
    EXPECT_NEAR(bar.x2(), 100 - d, 1e-9);
    mouseRelease(&bar, mid(170));
}

TEST_F(Bar, BorderDragZoomsSymmetricallyAndCannotCrossTheCentre)
{
    window(100, 200);
    press(100);
    ASSERT_EQ(bar.hoverPart(), 1);
    // Without a modifier the opposite end moves as far the other way, so the centre stays at 150.
    mouseMove(&bar, mid(120));
    const double d = 20 * 300.0 / 301.0;
    EXPECT_NEAR(bar.x1(), 100 + d, 1e-9);
    EXPECT_NEAR(bar.x2(), 200 - d, 1e-9);
    mouseMove(&bar, mid(80));
    EXPECT_NEAR(bar.x1(), 100 - d, 1e-9);
    EXPECT_NEAR(bar.x2(), 200 + d, 1e-9);
    // Past the centre: both ends meet there, widened to the shortest window.
    mouseMove(&bar, mid(190));
    EXPECT_NEAR(bar.x1(), 150 - 0.05, 1e-9);
    EXPECT_NEAR(bar.x2(), 150 + 0.05, 1e-9);
    mouseRelease(&bar, mid(190));

    // The end border, dragged inward.
    window(100, 200);
    press(200);
    ASSERT_EQ(bar.hoverPart(), 2);
    mouseMove(&bar, mid(180));
    EXPECT_NEAR(bar.x1(), 100 + d, 1e-9);
    EXPECT_NEAR(bar.x2(), 200 - d, 1e-9);
    mouseRelease(&bar, mid(180));
}

struct OneSidedCase
{
    const char *name;
    int pressAt, moveTo;
    // Held during the move and the release but not at the press, so it is the move that has to
    // evaluate it.
    Qt::KeyboardModifier mod;
    double x1, x2;
};

void PrintTo(const OneSidedCase &c, std::ostream *os) { *os << c.name; }

class OneSided : public Bar, public ::testing::WithParamInterface<OneSidedCase>
{
};

TEST_P(OneSided, ModifierPinsTheOtherEnd)
{
    const OneSidedCase &c = GetParam();
    window(100, 200);
    press(c.pressAt);
    mouseMove(&bar, mid(c.moveTo), c.mod);
    EXPECT_NEAR(bar.x1(), c.x1, 1e-9);
    EXPECT_NEAR(bar.x2(), c.x2, 1e-9);
    mouseRelease(&bar, mid(c.moveTo), Qt::LeftButton, c.mod);
}

// What a drag of 20 pixels amounts to, about 19.93 units.
const double D20 = 20 * 300.0 / 301.0;

INSTANTIATE_TEST_SUITE_P(
    ScrollZoomWidget, OneSided,
    ::testing::Values(OneSidedCase{"ctrlStartInward", 100, 120, Qt::ControlModifier, 100 + D20, 200},
                      OneSidedCase{"ctrlStartOutward", 100, 80, Qt::ControlModifier, 100 - D20, 200},
                      OneSidedCase{"shiftStartInward", 100, 120, Qt::ShiftModifier, 100 + D20, 200},
                      OneSidedCase{"ctrlEndInward", 200, 180, Qt::ControlModifier, 100, 200 - D20},
                      OneSidedCase{"shiftEndOutward", 200, 220, Qt::ShiftModifier, 100, 200 + D20},
                      // The start border stops at the end, which keeps the
                      // shortest window back from there.
                      OneSidedCase{"ctrlStartPastTheEnd", 100, 260, Qt::ControlModifier, 199.9, 200}),
    [](const ::testing::TestParamInfo<OneSidedCase> &info) { return std::string(info.param.name); });

TEST(ScrollZoomWidget, VerticalBarDragsAlongY)
{
    ScrollZoomWidget bar;
    bar.setOrientation(Qt::Vertical);
    bar.resize(31, 301);
    ASSERT_TRUE(showAndWait(&bar));
    bar.setTotalX(120, 20, 0); // a pitch axis, high at the top
    bar.setZoomF(2);           // 50 units of 100 -> pixels 75..225
    // A view of 100 pixels at zoom 2 shows 50 units around the centre 70, so 95..45. The start
    // lies 25 units below the top, a quarter of the strip's 300 pixel steps, which is pixel 75.
    ASSERT_DOUBLE_EQ(bar.x1(), 95);
    EXPECT_EQ(bar.barStartPix(), 75);
    EXPECT_EQ(bar.barEndPix(), 225);
    mouseMove(&bar, QPoint(15, 75));
    EXPECT_EQ(bar.hoverPart(), 1);
    EXPECT_EQ(bar.cursor().shape(), Qt::SizeVerCursor);
    mouseMove(&bar, QPoint(15, 150));
    mousePress(&bar, QPoint(15, 150));
    mouseMove(&bar, QPoint(15, 180));
    // Down is toward lower values: 30 pixels of 301 take about 9.97 units off the start.
    EXPECT_NEAR(bar.x1(), 95 - 30 * 100.0 / 301.0, 1e-9);
    mouseRelease(&bar, QPoint(15, 180));
}

// ---- page clicks and the animation

TEST_F(Bar, PageClickAnimatesX1)
{
    window(100, 200);
    const double t0 = getTimeSec();
    // A click beside the bar scrolls one page toward the mouse.
    press(250);
    mouseRelease(&bar, mid(250));
    ASSERT_TRUE(bar.isAnimating());
    EXPECT_GE(bar.getLastUserTime(), t0);
    auto *animation = bar.findChild<QPropertyAnimation *>();
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->propertyName(), QByteArray("x1"));
    EXPECT_EQ(animation->duration(), 300);
    EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InOutQuad);
    // A page is nine tenths of the window here: 100 + 0.9 * 100 = 190, which leaves a tenth of the
    // old view visible.
    EXPECT_DOUBLE_EQ(animation->endValue().toDouble(), 190);
    waitForAnimation();
    EXPECT_DOUBLE_EQ(bar.x1(), 190);
    EXPECT_DOUBLE_EQ(bar.x2(), 290);
    // The next page stops at the end of the range.
    press(10);
    mouseRelease(&bar, mid(10));
    waitForAnimation();
    EXPECT_NEAR(bar.x1(), 100, 1e-9);
    press(295);
    mouseRelease(&bar, mid(295));
    waitForAnimation();
    EXPECT_DOUBLE_EQ(bar.x1(), 190);
    press(295);
    mouseRelease(&bar, mid(295));
    waitForAnimation();
    // 190 + 90 = 280 would lie past the last possible start, so the window ends at 200..300.
    EXPECT_NEAR(bar.x1(), 200, 1e-9);
    EXPECT_DOUBLE_EQ(bar.x2(), 300);
}

TEST_F(Bar, PageClickOnADescendingRange)
{
    bar.setTotalX(300, 0, 0);
    window(200, 100);
    press(250); // toward the total end
    mouseRelease(&bar, mid(250));
    waitForAnimation();
    // The page goes toward the total end, where the values are lower: 200 - 90 = 110.
    EXPECT_DOUBLE_EQ(bar.x1(), 110);
    EXPECT_DOUBLE_EQ(bar.x2(), 10);
}

TEST_F(Bar, NoPageWhileTheWindowReachesPastTheRangeOrWithoutAStep)
{
    bar.setUnderZoom(3);
    bar.setZoomF(0.2); // -100..400
    ASSERT_TRUE(bar.reachesBeyondTotal());
    // The window of 500 units already covers the whole range, so there is nowhere to scroll and
    // the call must not start an animation.
    bar.animateX1(100, 0.3, QEasingCurve::InOutQuad);
    EXPECT_FALSE(bar.isAnimating());
    EXPECT_DOUBLE_EQ(bar.x1(), -100);

    bar.setUnderZoom(0);
    window(100, 200);
    bar.setPageStep(0);
    press(250);
    mouseRelease(&bar, mid(250));
    EXPECT_FALSE(bar.isAnimating());
    EXPECT_DOUBLE_EQ(bar.x1(), 100);
    // A click without any effect must not count as use of the bar either.
    EXPECT_EQ(bar.getLastUserTime(), 0.0) << "nothing happened";
}

TEST_F(Bar, StepOfAtMostOneContentPixelIsSetAtOnce)
{
    window(100, 200); // one unit is one content pixel
    QSignalSpy spy(&bar, &ScrollZoomWidget::si_update);
    bar.animateX1(101, 0.3, QEasingCurve::InOutQuad);
    EXPECT_FALSE(bar.isAnimating());
    EXPECT_DOUBLE_EQ(bar.x1(), 101);
    EXPECT_EQ(spy.count(), 1);
    // Half a percent of 100 units is half a unit. That is below one content pixel, so the click
    // sets the start at once, from 101 to 101.5.
    bar.setPageStep(0.005); // half a content pixel
    press(250);
    mouseRelease(&bar, mid(250));
    EXPECT_FALSE(bar.isAnimating());
    EXPECT_DOUBLE_EQ(bar.x1(), 101.5);
    // 48.5 content pixels are enough for an animation, which can then be stopped half way.
    bar.animateX1(150, 0.3, QEasingCurve::InOutQuad);
    ASSERT_TRUE(bar.isAnimating());
    bar.stopAnimation();
    EXPECT_FALSE(bar.isAnimating());
}

// ---- the wheel

struct WheelCase
{
    const char *name;
    // The wheel's turn, 120 for one notch; pixels holds the finer distance a touchpad sends and is
    // empty for a plain wheel.
    QPoint angle;
    QPoint pixels;
    Qt::KeyboardModifiers mods;
    double x1, x2;
};

void PrintTo(const WheelCase &c, std::ostream *os) { *os << c.name; }

class Wheel : public Bar, public ::testing::WithParamInterface<WheelCase>
{
};

TEST_P(Wheel, ScrollsOrZooms)
{
    const WheelCase &c = GetParam();
    // Switches the wheel on, since it is off by default.
    Gui::configScrZoom(&bar);
    window(100, 200);
    const double t0 = getTimeSec();
    EXPECT_TRUE(wheel(&bar, c.angle, c.mods, c.pixels));
    EXPECT_NEAR(bar.x1(), c.x1, 1e-9);
    EXPECT_NEAR(bar.x2(), c.x2, 1e-9);
    EXPECT_GE(bar.getLastUserTime(), t0);
}

// A notch is 120, and each scrolls 5 % of the 100 units in view, so -240 adds 10 to the start. Of
// two components the larger counts, and x when they are equal. Given pixels take the place of
// notches, by the component along the bar: -7 adds 7. With Ctrl the length is divided by 1.05 per
// notch around the centre 150.
INSTANTIATE_TEST_SUITE_P(
    ScrollZoomWidget, Wheel,
    ::testing::Values(WheelCase{"oneNotchBack", {0, 120}, {}, Qt::NoModifier, 95, 195},
                      WheelCase{"twoNotchesForward", {0, -240}, {}, Qt::NoModifier, 110, 210},
                      WheelCase{"xWinsATie", {120, -120}, {}, Qt::NoModifier, 95, 195},
                      WheelCase{"largerComponentWins", {30, -240}, {}, Qt::NoModifier, 110, 210},
                      // A high-resolution wheel: half a notch scrolls half a step.
                      WheelCase{"partNotch", {0, -60}, {}, Qt::NoModifier, 102.5, 202.5},
                      WheelCase{"shiftScrollsTooOnTheBar", {0, 120}, {}, Qt::ShiftModifier, 95, 195},
                      // A touchpad: pixels along the axis, one content pixel a unit here.
                      WheelCase{"pixelDelta", {0, 120}, {-7, 30}, Qt::NoModifier, 107, 207},
                      WheelCase{"ctrlZoomsIn", {0, 120}, {}, Qt::ControlModifier, 150 - 50 / 1.05, 150 + 50 / 1.05},
                      WheelCase{"ctrlZoomsOut", {0, -240}, {}, Qt::ControlModifier, 150 - 50 * 1.05 * 1.05,
                                150 + 50 * 1.05 * 1.05}),
    [](const ::testing::TestParamInfo<WheelCase> &info) { return std::string(info.param.name); });

TEST_F(Bar, WheelIsOffByDefault)
{
    window(100, 200);
    // With a step of 0 and a base of 1 the events are not consumed, so a parent can still use
    // them.
    EXPECT_FALSE(wheel(&bar, {0, 120}));
    EXPECT_FALSE(wheel(&bar, {0, 120}, Qt::ControlModifier));
    EXPECT_DOUBLE_EQ(bar.x1(), 100);
    EXPECT_DOUBLE_EQ(bar.x2(), 200);
    EXPECT_EQ(bar.getLastUserTime(), 0.0);
}

TEST_F(Bar, WheelScrollsNothingWhileTheWindowReachesPastTheRange)
{
    Gui::configScrZoom(&bar);
    bar.setMaxZoomF(1000, 0);
    bar.setUnderZoom(3);
    bar.setZoomF(0.2);
    const double x1 = bar.x1();
    // The event is consumed although the window cannot move, so the wheel does not suddenly scroll
    // something else.
    EXPECT_TRUE(wheel(&bar, {0, 120}));
    EXPECT_DOUBLE_EQ(bar.x1(), x1);
}

TEST_F(Bar, WheelDeltasOfAnySizeStayInsideTheLimits)
{
    Gui::configScrZoom(&bar);
    // The extremes of int, and the smallest step. INT_MIN matters because its negative does not
    // fit into an int, so calculating with whole numbers could overflow. Each value is tried as a
    // scroll, a zoom and a pixel distance.
    for (const QPoint angle : {QPoint(0, INT_MAX), QPoint(0, INT_MIN), QPoint(INT_MIN, 0), QPoint(1, 0)}) {
        wheel(&bar, angle);
        expectInvariants(bar, "scroll");
        wheel(&bar, angle, Qt::ControlModifier);
        expectInvariants(bar, "zoom");
        wheel(&bar, {0, 120}, Qt::NoModifier, angle);
        expectInvariants(bar, "pixels");
    }
    // Zooming in by far too much ends at the configured maximum, and zooming out ends at the whole
    // range, as under-zoom is off.
    wheel(&bar, {0, INT_MAX}, Qt::ControlModifier);
    EXPECT_NEAR(bar.zoomF(), 9.99, 1e-9);
    wheel(&bar, {0, INT_MIN}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(bar.x1(), 0);
    EXPECT_DOUBLE_EQ(bar.x2(), 300);
}

// ---- range visibility, zoom limits, content geometry

struct ShowCase
{
    const char *name;
    bool descending;
    double a, b;
    // If set, visibility is judged from the window start given below, and otherwise from the bar's
    // current window.
    bool fromGiven;
    double given;
    int margin;
    // True if a scroll is needed. The expected x1 is then the start to scroll to, and otherwise
    // the start the query began from, within the limits.
    bool result;
    double x1;
};

void PrintTo(const ShowCase &c, std::ostream *os) { *os << c.name; }

class ShowRange : public Bar, public ::testing::WithParamInterface<ShowCase>
{
};

TEST_P(ShowRange, GivesTheScrollTarget)
{
    const ShowCase &c = GetParam();
    if (c.descending) {
        bar.setTotalX(300, 0, 0);
        window(200, 100);
    } else {
        window(100, 200);
    }
    // Goes in as the given start and comes back as the scroll target.
    double x1 = c.given;
    EXPECT_EQ(bar.calcX1ToShow(c.a, c.b, x1, c.fromGiven, c.margin), c.result);
    EXPECT_NEAR(x1, c.x1, 1e-9);
    // Only a query: the window stays.
    EXPECT_DOUBLE_EQ(bar.x1(), c.descending ? 200 : 100);
}

// The window moves no further than needed. To show 250..260 its end goes to 260, so the start is
// 160, or 170 with a margin of 10 pixels. A margin past the total end is cut: 305 becomes 300 and
// the start 200. A range longer than the window shows its start. A given start of 250 counts as
// 200, the last one possible.
INSTANTIATE_TEST_SUITE_P(
    ScrollZoomWidget, ShowRange,
    ::testing::Values(ShowCase{"visibleAlready", false, 120, 130, false, 0, 0, false, 100},
                      ShowCase{"after", false, 250, 260, false, 0, 0, true, 160},
                      ShowCase{"before", false, 50, 60, false, 0, 0, true, 50},
                      ShowCase{"withMargin", false, 250, 260, false, 0, 10, true, 170},
                      ShowCase{"negativeMarginCountsAsNone", false, 250, 260, false, 0, -10, true, 160},
                      ShowCase{"longerThanTheWindowShowsItsStart", false, 150, 400, false, 0, 0, true, 150},
                      ShowCase{"outsideTheTotalRange", false, 400, 500, false, 0, 0, false, 100},
                      ShowCase{"marginClippedAtTheEnd", false, 280, 295, false, 0, 10, true, 200},
                      ShowCase{"fromAGivenStart", false, 120, 130, true, 250, 0, true, 120},
                      ShowCase{"fromAGivenStartVisible", false, 220, 230, true, 250, 0, false, 200},
                      ShowCase{"descendingAfter", true, 60, 50, false, 0, 0, true, 150},
                      ShowCase{"descendingBefore", true, 260, 250, false, 0, 0, true, 260},
                      ShowCase{"descendingVisible", true, 150, 140, false, 0, 0, false, 200}),
    [](const ::testing::TestParamInfo<ShowCase> &info) { return std::string(info.param.name); });

TEST_F(Bar, ZoomLimits)
{
    window(100, 200);
    EXPECT_DOUBLE_EQ(bar.clampPpu(5000), 1000);
    // 100 pixels over all 300 units: without under-zoom a smaller scale would show more than the
    // total range.
    EXPECT_DOUBLE_EQ(bar.clampPpu(0.01), 100.0 / 300.0) << "not beyond the total range";
    EXPECT_DOUBLE_EQ(bar.clampPpu(3), 3);
    // The current zoom is 1, so the allowed multiplier equals the zoom it leads to.
    EXPECT_DOUBLE_EQ(bar.clampZoomMul(2), 2);
    EXPECT_DOUBLE_EQ(bar.clampZoomMul(5000), 1000);
    EXPECT_DOUBLE_EQ(bar.clampZoomMul(0.1), 1.0 / 3.0);
    bar.setUnderZoom(1);
    // With under-zoom the total range no longer limits the scale, and the minimum zoom of 1e-6
    // takes over.
    EXPECT_DOUBLE_EQ(bar.clampPpu(0.01), 0.01);
    EXPECT_DOUBLE_EQ(bar.clampPpu(1e-9), 1e-6);
    bar.setMaxZoomF(9.99, 0);
    EXPECT_DOUBLE_EQ(bar.clampPpu(50), 9.99);
}

struct GeometryCase
{
    const char *name;
    bool descending;
    int underZoom;
    double zoom;
    double x1;
    // In content pixels, counted from the total start. The offset is negative if the view begins
    // before the content.
    int offset, end, contentLen;
    // In view pixels: the stretch of the view that the content covers.
    int contentFrom, contentTo;
};

void PrintTo(const GeometryCase &c, std::ostream *os) { *os << c.name; }

class PixGeometry : public Bar, public ::testing::WithParamInterface<GeometryCase>
{
};

TEST_P(PixGeometry, OfTheContent)
{
    const GeometryCase &c = GetParam();
    if (c.descending)
        bar.setTotalX(300, 0, 0);
    bar.setUnderZoom(c.underZoom);
    bar.setZoomF(c.zoom);
    // Set last, because changing the zoom keeps the centre and would move a start given before.
    bar.setX1(c.x1);
    int offset = 0, end = 0, len = 0;
    bar.getPixGeometry(offset, end, len);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(len, c.contentLen);
    int from = 0, to = 0;
    bar.getContentPix(from, to);
    EXPECT_EQ(from, c.contentFrom);
    EXPECT_EQ(to, c.contentTo);
}

// The offset is the distance from the total start times the zoom, (250 - 0) * 2 = 500, or (300 -
// 200) * 1 = 100 on the descending range. A zoom of 0.001 is raised until the range fills the
// view. At 0.1 the content has only 30 pixels, so in the view of 100 there are 70 left over:
// behind it with mode 1, before it with mode 2, and 35 on each side with mode 3.
INSTANTIATE_TEST_SUITE_P(
    ScrollZoomWidget, PixGeometry,
    ::testing::Values(GeometryCase{"inside", false, 0, 1, 100, 100, 200, 300, 0, 100},
                      GeometryCase{"insideDesc", true, 0, 1, 200, 100, 200, 300, 0, 100},
                      GeometryCase{"wholeRange", false, 0, 0.001, 0, 0, 100, 100, 0, 100},
                      GeometryCase{"atTheEnd", false, 0, 2, 250, 500, 600, 600, 0, 100},
                      GeometryCase{"roundedByQt", false, 0, 1, 100.5, 101, 201, 300, 0, 100},
                      // Under-zoomed: content shorter than the view, placed by the mode.
                      GeometryCase{"alignedStart", false, 1, 0.1, 0, 0, 100, 30, 0, 30},
                      GeometryCase{"alignedEnd", false, 2, 0.1, 0, -70, 30, 30, 70, 100},
                      GeometryCase{"centred", false, 3, 0.1, 0, -35, 65, 30, 35, 65},
                      GeometryCase{"centredDesc", true, 3, 0.1, 0, -35, 65, 30, 35, 65}),
    [](const ::testing::TestParamInfo<GeometryCase> &info) { return std::string(info.param.name); });

TEST_F(Bar, GeometryKeepsTheViewInsideTheContent)
{
    // Repeats the same random cases in each run, so the index in a message identifies the case.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 2000; ++i) {
        bar.setUnderZoom(int(unit(rng) * 4));
        bar.setTotalX(0, 1 + unit(rng) * 999, 0);
        bar.setViewPixLen(1 + int(unit(rng) * 500), 0);
        bar.setZoomF(std::pow(10.0, unit(rng) * 5 - 3));
        bar.setX1(unit(rng) * 1000 - 100);
        int offset = 0, end = 0, len = 0;
        bar.getPixGeometry(offset, end, len);
        // Must hold exactly: if both ends were rounded on their own, the difference could be one
        // pixel off the view length.
        ASSERT_EQ(end - offset, bar.viewPixLen());
        if (!bar.reachesBeyondTotal()) {
            // A window within the range: the view may not begin before the content or end behind
            // it, even by one rounded pixel.
            EXPECT_GE(len, bar.viewPixLen()) << i;
            EXPECT_GE(offset, 0) << i;
            EXPECT_LE(end, len) << i;
        } else {
            // The opposite case: the content fits into the view and lies inside it, and it keeps
            // at least one pixel however far the zoom goes out.
            EXPECT_GE(len, 1) << i;
            EXPECT_LE(len, bar.viewPixLen()) << i;
            EXPECT_GE(end, len) << i;
            EXPECT_LE(offset, 0) << i;
        }
    }
}

// ---- status tip, painting, style sheet

TEST(ScrollZoomWidget, StatusTipNamesTheCtrlKey)
{
    ScrollZoomWidget bar;
    EXPECT_EQ(bar.statusTip(),
              QString::fromUtf8("Scrollen: Balken ziehen.  Zoom: Ränder des Balkens ziehen (auch mit Ctrl)."));
}

class Painting : public Bar
{
protected:
    // The bar, its under-zoom areas, the arrows and the lines each get a colour of their own, so a
    // single pixel tells what was painted there. The area colours are transparent, since they
    // would otherwise tint the bar beneath.
    void SetUp() override
    {
        Bar::SetUp();
        bar.setBackgrCol(Qt::white);
        bar.setBarNormalCol(Qt::green);
        bar.setBarUnderZoomCol(Qt::blue);
        bar.setAreaBorderCol(Qt::transparent);
        bar.setAreaNormalCol(Qt::transparent);
        bar.setAreaHoverCol(Qt::transparent);
        bar.setArrowCol(Qt::red);
        bar.setLine0Col(Qt::black);
        bar.setLine1Col(Qt::magenta);
    }
    QImage picture() { return bar.grab().toImage(); }
};

TEST_F(Painting, StripAndEdgeLines)
{
    bar.setUnderZoom(3);
    bar.setZoomF(0.1); // window -350..650: the total range lies at pixels 105..195
    const QImage img = picture();
    EXPECT_EQ(QColor(img.pixel(150, 0)), QColor(Qt::black)) << "line0 along the top";
    EXPECT_EQ(QColor(img.pixel(150, img.height() - 1)), QColor(Qt::magenta)) << "line1 along the bottom";
    EXPECT_EQ(QColor(img.pixel(150, 1)), QColor(Qt::white)) << "background above the strip";
    // 350 of the window's 1000 units come before the range, and 350 / 1000 * 300 = 105. The pixels
    // on both sides of each border are checked, so a shift by one is noticed.
    EXPECT_EQ(QColor(img.pixel(104, 15)), QColor(Qt::blue));
    EXPECT_EQ(QColor(img.pixel(105, 15)), QColor(Qt::green));
    EXPECT_EQ(QColor(img.pixel(195, 15)), QColor(Qt::green));
    EXPECT_EQ(QColor(img.pixel(196, 15)), QColor(Qt::blue));
    EXPECT_EQ(QColor(img.pixel(150, 3)), QColor(Qt::green)) << "the strip starts at the margin";
    EXPECT_EQ(QColor(img.pixel(150, 2)), QColor(Qt::white));
}

TEST_F(Painting, ArrowsOnlyWhileTheMouseIsInside)
{
    window(100, 200);
    const int y = 15; // the strip's middle: 25 / 2 + 3
    // Outward arrows beside the borders, inward ones inside, two at the middle.
    const int arrowPixels[] = {97, 103, 203, 197, 148, 152};
    // Taken before the mouse has moved onto the bar.
    QImage img = picture();
    for (int x : arrowPixels)
        EXPECT_NE(QColor(img.pixel(x, y)), QColor(Qt::red)) << "outside, at " << x;
    // Inside the widget but beside the bar: the arrows depend on the mouse being in the widget and
    // not on the part it hovers.
    mouseMove(&bar, mid(250));
    img = picture();
    for (int x : arrowPixels)
        EXPECT_EQ(QColor(img.pixel(x, y)), QColor(Qt::red)) << "inside, at " << x;
    // A bar shorter than 40 pixels keeps only the outward arrows.
    window(100, 130);
    img = picture();
    EXPECT_EQ(QColor(img.pixel(97, y)), QColor(Qt::red));
    EXPECT_EQ(QColor(img.pixel(133, y)), QColor(Qt::red));
    EXPECT_NE(QColor(img.pixel(103, y)), QColor(Qt::red));
    EXPECT_NE(QColor(img.pixel(127, y)), QColor(Qt::red));
    EXPECT_NE(QColor(img.pixel(114, y)), QColor(Qt::red));
}

TEST(ScrollZoomWidget, StyleSheetReachesTheColourProperties)
{
    StyleManager::MacroInput in;
    // The sizes are only input for the macro table; none of the checks below depends on them.
    in.normalIconSize = QSize(16, 16);
    in.toolBarIconSize = QSize(20, 20);
    in.largeToolBarIconSize = QSize(24, 24);
    in.largeIconSize = QSize(32, 32);
    const QString sheet =
        StyleManager::expandStyleSheet(StyleManager::builtInStyleSheetSource(), StyleManager::macroTable(in));
    // Guards the checks below: without a rule for the bar they would only compare its own
    // defaults.
    ASSERT_TRUE(sheet.contains("ScrollZoomWidget"));
    QWidget parent;
    parent.setStyleSheet(sheet);
    auto *bar = new ScrollZoomWidget(&parent);
    // Style sheet properties are set when a widget is polished, which normally happens as it is
    // first shown. This bar is not shown, so it has to be asked for.
    bar->ensurePolished();
    EXPECT_EQ(bar->backgrCol(), COL_GRAY5);
    // Only the transparency is compared, since the other components of a fully transparent colour
    // cannot be seen.
    EXPECT_EQ(bar->barNormalCol().alpha(), 0);
    EXPECT_EQ(bar->barUnderZoomCol(), COL_UNDERZOOM_BACKR);
    EXPECT_EQ(bar->areaBorderCol(), COL_PRG);
    EXPECT_EQ(bar->areaNormalCol().alpha(), 0);
    EXPECT_EQ(bar->areaHoverCol().alpha(), 0);
    EXPECT_EQ(bar->arrowCol(), COL_PRG_TR2);
    EXPECT_EQ(bar->line0Col(), COL_GRAY2);
    // Not in the sheet: the bar's own defaults.
    EXPECT_EQ(bar->line1Col().alpha(), 0);
    EXPECT_EQ(bar->markBorderCol(), QColor(0, 0, 0, 64));
    EXPECT_EQ(bar->funnel0Col(), QColor(230, 230, 230, 230));
    EXPECT_EQ(bar->funnel1Col(), QColor(0, 0, 255, 100));
}

// ---- broken input

TEST_F(Bar, NotANumberLeavesTheWindow)
{
    window(100, 200);
    QSignalSpy spy(&bar, &ScrollZoomWidget::si_update);
    bar.setX1(NaN);
    bar.setZoomF(NaN);
    bar.setX1ZoomF(NaN, 1);
    bar.setX1ZoomF(50, NaN);
    bar.setTotalX(NaN, 10, 0);
    bar.setX1(std::numeric_limits<double>::infinity());
    // A target that is no number must not start an animation at all.
    bar.animateX1(NaN, 0.3, QEasingCurve::InOutQuad);
    EXPECT_FALSE(bar.isAnimating());
    // Here the target is valid and only the duration is not, so the window may move. The test
    // therefore waits until nothing runs and sets the start back itself before comparing.
    bar.animateX1(150, NaN, QEasingCurve::InOutQuad);
    waitForAnimation();
    bar.setX1(100);
    EXPECT_DOUBLE_EQ(bar.x1(), 100);
    EXPECT_DOUBLE_EQ(bar.x2(), 200);
    // Neither a start nor a range that is no number may lead to a scroll.
    double x1 = NaN;
    EXPECT_FALSE(bar.calcX1ToShow(10, 20, x1, true, 0));
    EXPECT_FALSE(bar.calcX1ToShow(NaN, NaN, x1, false, 0));
    expectInvariants(bar, "after NaN");
}

TEST(ScrollZoomWidget, ZeroSizeWidgetStillLaysOutAndPaints)
{
    QWidget window;
    window.resize(100, 100);
    ASSERT_TRUE(showAndWait(&window));
    // A child of a window already shown, so that it can really have a size of zero.
    ScrollZoomWidget &bar = *new ScrollZoomWidget(&window);
    bar.setGeometry(0, 0, 0, 0);
    bar.show();
    bar.setZoomF(3);
    // The length counts as at least 2 pixels, so that the scale between pixels and units never
    // divides by zero.
    EXPECT_EQ(bar.barPixLen(), 2);
    EXPECT_GE(bar.barStartPix(), 0);
    // The bar is still widened to as many as 15 pixels, so its end may lie beyond the widget.
    EXPECT_LE(bar.barEndPix(), 1 + 14);
    bar.setViewPixLen(0, 0);
    EXPECT_EQ(bar.viewPixLen(), 1);
    expectInvariants(bar, "zero size");
    QImage img(1, 1, QImage::Format_ARGB32);
    // Painting needs no particular result here; it only has to get through without a crash.
    bar.render(&img);
    int offset = 0, end = 0, len = 0;
    bar.getPixGeometry(offset, end, len);
    EXPECT_EQ(end - offset, 1);
}

using ScrollZoomWidgetDeathTest = ::testing::Test;

TEST(ScrollZoomWidgetDeathTest, RefusesEqualEndsAndNonPositiveMaximumZoom)
{
    ScrollZoomWidget bar;
    // The statement runs in a process of its own, which must end with code 1 and print the
    // message. The bar of this process is untouched, so the next checks can go on using it.
    EXPECT_EXIT(bar.setTotalX(5, 5, 0), ::testing::ExitedWithCode(1), "ScrollZoomWidget::setTotalX - Invalid range");
    EXPECT_EXIT(bar.setMaxZoomF(0, 0), ::testing::ExitedWithCode(1), "ScrollZoomWidget::setMaxZoomF - Invalid value");
    EXPECT_EXIT(bar.setMaxZoomF(-1, 0), ::testing::ExitedWithCode(1),
                "ScrollZoomWidget::setMaxZoomF - Invalid value");
    // Answers with a picture one pixel longer than asked, which the bar must refuse, because the
    // background would no longer match its pixels.
    QObject::connect(&bar, &ScrollZoomWidget::si_getBackgrPixmap,
                     [](int b, QPixmap *&pixmap) { pixmap = new QPixmap(b + 1, 20); });
    EXPECT_EXIT(bar.forceNewBackground(), ::testing::ExitedWithCode(1),
                "ScrollZoomWidget::forceNewBackground - Pixmap has invalid width");
}

} // namespace
