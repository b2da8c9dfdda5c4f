// The cached background of a scroll-zoom content widget: what is rendered
// again after a scroll, a zoom, a resize and a change of the device pixel
// ratio, and that the scrolled cache shows the same picture as a fresh one.
// The same tests run at a scale factor of 2 (test_gui_scrollzoom_scale2).
#include "ScrollZoomTestSupport.h"

#include "gui/views/ScrollZoomBackgrWidget.h"
#include "gui/views/ScrollZoomWidget.h"

#include <QPainter>
#include <QScreen>
#include <gtest/gtest.h>

#include <ostream>
#include <private/qhighdpiscaling_p.h>

#include <vector>

using namespace scrollZoomTest;

namespace {

// Paints a content-fixed pattern (a colour per content column and row)
// and records the rectangles it was asked to render.
class RecordingBackgr : public ScrollZoomBackgrWidget
{
public:
    using ScrollZoomBackgrWidget::ScrollZoomBackgrWidget;
    // The colour depends on the content position alone, that is widget position plus scroll
    // offset, so a pixel moved within the cache must match one rendered anew. Widget x 10 at
    // offset 100 is column 110: red 770 % 256 = 2, green 110 / 37 * 50 = 100.
    void paintBackgr(QPainter *painter, const QRect &rect) override
    {
        rendered.push_back(rect);
        QImage image(rect.size(), QImage::Format_RGB32);
        for (int y = 0; y < rect.height(); ++y) {
            const int cy = rect.top() + y + yOffset();
            for (int x = 0; x < rect.width(); ++x) {
                const int cx = rect.left() + x + xOffset();
                image.setPixel(x, y, qRgb((cx * 7) % 256, (cx / 37 * 50) % 256, (cy * 3) % 256));
            }
        }
        painter->drawImage(rect.topLeft(), image);
    }
    void paintForegr(QPainter *, const QRect &rect) override { foreground.push_back(rect); }

    // The union hides how the area was split or whether parts overlap, so tests compare what was
    // covered and not the number of calls.
    QRegion renderedRegion() const
    {
        QRegion r;
        for (const QRect &rc : rendered)
            r += rc;
        return r;
    }
    std::vector<QRect> rendered;
    std::vector<QRect> foreground;
};

class Backgr : public ::testing::Test
{
protected:
    // The bars get the same lengths as the widget's sides, 200 and 100, and the ranges are set
    // only once everything is shown. The final repaint fills the cache for this start position;
    // clearing the record afterwards leaves each test with just the rectangles its own change
    // causes.
    void SetUp() override
    {
        xBar = new ScrollZoomWidget(&window);
        yBar = new ScrollZoomWidget(&window);
        yBar->setOrientation(Qt::Vertical);
        widget = new RecordingBackgr(xBar, yBar, &window);
        xBar->setGeometry(0, 0, 200, 31);
        yBar->setGeometry(200, 31, 31, 100);
        widget->setGeometry(0, 31, 200, 100);
        ASSERT_TRUE(showAndWait(&window));
        xBar->setTotalX(0, 1000, 0);
        xBar->setX1ZoomF(100, 1); // one unit a pixel: 100..300 of 1000
        yBar->setX1ZoomF(100, 1); // 100..200 of 300
        widget->repaint();
        widget->rendered.clear();
    }
    // repaint() paints before it returns, so the recorded rectangles can be read right after this
    // call.
    void paintNow()
    {
        widget->repaint();
    }
    // Asked anew on each call, because one test changes the ratio while it runs.
    double ratio() const { return widget->devicePixelRatioF(); }

    QWidget window;
    ScrollZoomWidget *xBar = nullptr;
    ScrollZoomWidget *yBar = nullptr;
    RecordingBackgr *widget = nullptr;
};

TEST_F(Backgr, CacheHoldsDevicePixels)
{
    const QPixmap &cache = widget->backgrCache();
    EXPECT_EQ(cache.devicePixelRatioF(), ratio());
    EXPECT_EQ(cache.size(), QSize(qRound(200 * ratio()), qRound(100 * ratio())));
    // Makes sure that the scaled run really is scaled; at a ratio of 1 the size checks above would
    // pass as well.
    if (qgetenv("QT_SCALE_FACTOR") == "2") {
        EXPECT_EQ(ratio(), 2.0);
    }
    EXPECT_TRUE(widget->dirtyRegion().isEmpty());
}

TEST_F(Backgr, FirstPaintRendersEverything)
{
    widget->invalidateBackgr();
    paintNow();
    EXPECT_EQ(widget->renderedRegion(), QRegion(widget->rect()));
    EXPECT_FALSE(widget->foreground.empty());
}

struct ScrollCase
{
    const char *name;
    // A positive step moves the picture toward the start, so the new strip appears at the far
    // side: dx 10 exposes x 190..199, dy -3 the rows 0..2.
    double dx, dy;  // units = pixels
    QRect exposed;  // in the 200 x 100 widget
};

void PrintTo(const ScrollCase &c, std::ostream *os) { *os << c.name; }

class BackgrScroll : public Backgr, public ::testing::WithParamInterface<ScrollCase>
{
};

TEST_P(BackgrScroll, RendersOnlyTheExposedStrip)
{
    const ScrollCase &c = GetParam();
    // Both axes are moved before the one repaint, so the strips of a case are collected in a
    // single paint.
    xBar->setX1(xBar->x1() + c.dx);
    yBar->setX1(yBar->x1() + c.dy);
    paintNow();
    EXPECT_EQ(widget->renderedRegion(), QRegion(c.exposed));
    for (const QRect &r : widget->rendered)
        EXPECT_TRUE(widget->rect().contains(r));
}

// A step of 250 is longer than the 200 pixels in view, so nothing of the cache can be reused and
// the whole widget is expected. The window then is 350..550, still inside 0..1000, so the range
// does not shorten the step.
INSTANTIATE_TEST_SUITE_P(ScrollZoomBackgrWidget, BackgrScroll,
                         ::testing::Values(ScrollCase{"forward", 10, 0, QRect(190, 0, 10, 100)},
                                           ScrollCase{"back", -25, 0, QRect(0, 0, 25, 100)},
                                           ScrollCase{"down", 0, 7, QRect(0, 93, 200, 7)},
                                           ScrollCase{"up", 0, -3, QRect(0, 0, 200, 3)},
                                           ScrollCase{"beyondTheView", 250, 0, QRect(0, 0, 200, 100)}),
                         [](const ::testing::TestParamInfo<ScrollCase> &info) { return std::string(info.param.name); });

TEST_F(Backgr, ScrolledCacheShowsTheSamePictureAsAFreshOne)
{
    // The steps add up without reaching an end of a range: x1 runs 113, 73, 73, 76 and y1 100,
    // 105, 96, 98. The scrolled picture has to be grabbed before the cache is invalidated, since
    // the second grab renders it again at the same position.
    for (const QPoint step : {QPoint(13, 0), QPoint(-40, 5), QPoint(0, -9), QPoint(3, 2)}) {
        xBar->setX1(xBar->x1() + step.x());
        yBar->setX1(yBar->x1() + step.y());
        QCoreApplication::processEvents();
        const QImage scrolled = widget->grab().toImage();
        widget->invalidateBackgr();
        const QImage fresh = widget->grab().toImage();
        ASSERT_EQ(scrolled.size(), fresh.size());
        EXPECT_TRUE(scrolled == fresh) << "after a scroll by " << step.x() << ", " << step.y();
    }
}

TEST_F(Backgr, ZoomAndResizeRenderEverything)
{
    xBar->setZoomF(2);
    paintNow();
    EXPECT_EQ(widget->renderedRegion(), QRegion(widget->rect()));
    widget->rendered.clear();
    // The record was cleared after the zoom, so the region checked next comes from the resize
    // alone.
    widget->resize(150, 80);
    paintNow();
    EXPECT_EQ(widget->renderedRegion(), QRegion(widget->rect()));
    EXPECT_EQ(widget->backgrCache().size(), QSize(qRound(150 * ratio()), qRound(80 * ratio())));
}

TEST_F(Backgr, NothingDirtyNothingRendered)
{
    paintNow();
    EXPECT_TRUE(widget->rendered.empty());
    xBar->setX1(xBar->x1()); // no change
    paintNow();
    EXPECT_TRUE(widget->rendered.empty());
}

TEST_F(Backgr, DevicePixelRatioChangeRebuildsTheCache)
{
    QScreen *screen = widget->window()->windowHandle()->screen();
    const double before = ratio();
    QHighDpiScaling::setScreenFactor(screen, 2.0);
    const double after = ratio();
    paintNow();
    // Put back before the assertion, because a failed ASSERT leaves the test at once and the
    // factor would stay changed for the tests that follow.
    QHighDpiScaling::setScreenFactor(screen, 1.0);
    ASSERT_NE(after, before) << "the screen factor changed the ratio";
    EXPECT_EQ(widget->renderedRegion(), QRegion(widget->rect()));
    EXPECT_EQ(widget->backgrCache().devicePixelRatioF(), after);
    widget->rendered.clear();
    paintNow();
    EXPECT_EQ(widget->renderedRegion(), QRegion(widget->rect())) << "and back";
    EXPECT_EQ(widget->backgrCache().devicePixelRatioF(), before);
}

// A widget without bars and without area: it must ask for no background and hold no cache, and
// neither invalidating nor scrolling it may leave a dirty region behind.
TEST(ScrollZoomBackgrWidget, EmptyWidgetPaintsNothing)
{
    QWidget window;
    window.resize(50, 50);
    auto *widget = new RecordingBackgr(nullptr, nullptr, &window);
    widget->setGeometry(0, 0, 0, 0);
    ASSERT_TRUE(showAndWait(&window));
    widget->repaint();
    EXPECT_TRUE(widget->rendered.empty());
    EXPECT_TRUE(widget->backgrCache().isNull());
    widget->invalidateBackgr();
    widget->scrolled(true, 5, 5);
    widget->scrolled(false, 0, 0);
    EXPECT_TRUE(widget->dirtyRegion().isEmpty());
}

} // namespace
