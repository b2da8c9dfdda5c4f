// The general slider with its marks, click modes, log mapping and mixed state, and
// the volume slider's wedge.
#include "vltHelper/QSliderX.h"
#include "vltHelper/VolumeSlider.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>

using namespace VltHelper;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The widget as it paints once polished (the first grab still polishes it).
QImage render(QWidget &w)
{
    // This image is thrown away; the call is made only for its polishing.
    w.grab();
    // RGB32 pixels read back fully opaque, as qRgb() builds its values, so the tests can compare
    // whole pixels with ==.
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// ---- logarithmic mapping

struct LogCase
{
    // Also becomes the suffix of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char *name;
    // The slider's own integer range, to which the real range below is mapped.
    int lo, hi;
    double logLo, logHi;
    double x;
    int expected;
};

// gtest finds this by the argument's type. Without it the struct would be printed as raw bytes.
void PrintTo(const LogCase &c, std::ostream *os)
{
    *os << c.name;
}

class QSliderXValueFromReal : public ::testing::TestWithParam<LogCase>
{
};

TEST_P(QSliderXValueFromReal, Maps)
{
    const LogCase &c = GetParam();
    QSliderX s;
    s.setRange(c.lo, c.hi);
    s.setLogRange(c.logLo, c.logHi);
    EXPECT_EQ(s.valueFromReal(c.x), c.expected);
}

// The position is the share of the logarithmic span: for 1.0 in 0.1 to 10 it is log(10) / log(100)
// = 0.5, so 50 of 100. For 2 in 1 to 4 it is again 0.5, which in the range -1 to 0 lands on -0.5.
// An empty slider range gives 0, even where the minimum is 7. In the full int range the span
// itself does not fit an int, so it has to be computed in a wider type.
INSTANTIATE_TEST_SUITE_P(
    QSliderX, QSliderXValueFromReal,
    ::testing::Values(LogCase{"One", 0, 100, 0.1, 10.0, 1.0, 50}, LogCase{"Bottom", 0, 100, 0.1, 10.0, 0.1, 0},
                      LogCase{"AboveTheTopIsMax", 0, 100, 0.1, 10.0, 20.0, 100},
                      LogCase{"ZeroIsMin", 0, 100, 0.1, 10.0, 0.0, 0},
                      // -0.5 rounds away from zero
                      LogCase{"HalfAwayFromZero", -1, 0, 1.0, 4.0, 2.0, -1},
                      LogCase{"MinEqualsMax", 7, 7, 0.1, 10.0, 1.0, 0},
                      // what must never reach the conversion to int: the minimum
                      LogCase{"NaN", 10, 110, 0.1, 10.0, kNaN, 10}, LogCase{"PlusInf", 10, 110, 0.1, 10.0, kInf, 10},
                      LogCase{"MinusInf", 10, 110, 0.1, 10.0, -kInf, 10},
                      LogCase{"Negative", 10, 110, 0.1, 10.0, -3.0, 10},
                      LogCase{"LoNotPositive", 10, 110, 0.0, 10.0, 1.0, 10},
                      LogCase{"HiNotPositive", 10, 110, 0.1, -1.0, 1.0, 10},
                      LogCase{"LoEqualsHi", 10, 110, 2.0, 2.0, 2.0, 10},
                      LogCase{"LogRangeNaN", 10, 110, kNaN, 10.0, 1.0, 10},
                      LogCase{"TinyX", 10, 110, 0.1, 10.0, 1e-300, 10},
                      LogCase{"HugeX", 10, 110, 0.1, 10.0, 1e300, 110},
                      LogCase{"FullIntRange", INT_MIN, INT_MAX, 0.1, 10.0, 1e300, INT_MAX}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QSliderX, RealFromValue)
{
    QSliderX s;
    // setLogRange() is not called, so the results also fix the default real range of 0.1 to 10:
    // the middle is 0.1 * 100^0.5 = 1.
    s.setRange(0, 100);
    EXPECT_DOUBLE_EQ(s.realFromValue(50), 1.0);
    EXPECT_DOUBLE_EQ(s.realFromValue(0), 0.1);
    EXPECT_DOUBLE_EQ(s.realFromValue(100), 10.0);
    EXPECT_DOUBLE_EQ(s.realFromValue(300), 10.0) << "clamped to the log range";
    // With minimum equal to maximum there is no span to divide by, and the result is 0 rather than
    // an end of the real range.
    s.setRange(5, 5);
    EXPECT_EQ(s.realFromValue(5), 0.0);
}

// ---- mixed state

TEST(QSliderX, SetValue3AndTheMixedState)
{
    QSliderX s;
    // The minimum lies above the mixed position 0, so that the clamping shows.
    s.setRange(10, 100);
    s.setValue3(40);
    // The spies are created after the first value is set, so they count only what follows.
    QSignalSpy value3(&s, &QSliderX::si_value3Changed);
    QSignalSpy valueChanged(&s, &QSlider::valueChanged);

    // Setting the current value again must be silent on both signals.
    s.setValue3(40);
    EXPECT_EQ(value3.count(), 0);
    EXPECT_EQ(valueChanged.count(), 0);

    // INT_MIN stands for "mixed". The handle moves from 40 to 10, but only si_value3Changed
    // reports it; valueChanged stays silent because 10 is no value the user chose.
    s.setValue3(INT_MIN);
    EXPECT_EQ(s.value(), 10) << "mixedPosition 0, clamped into the range";
    EXPECT_TRUE(s.isMixed());
    EXPECT_EQ(s.value3(), INT_MIN);
    // An assertion, because takeFirst() on an empty list is not allowed.
    ASSERT_EQ(value3.count(), 1);
    EXPECT_EQ(value3.takeFirst().at(0).toInt(), INT_MIN);
    EXPECT_EQ(valueChanged.count(), 0);
    s.setValue3(INT_MIN);
    EXPECT_EQ(value3.count(), 0);

    // The handle's own position is a real value again.
    s.setValue3(10);
    // value() was already 10 while mixed, so comparing plain values would miss this change;
    // leaving the mixed state has to count as a change of its own.
    EXPECT_FALSE(s.isMixed());
    EXPECT_EQ(s.value3(), 10);
    ASSERT_EQ(value3.count(), 1);
    EXPECT_EQ(value3.takeFirst().at(0).toInt(), 10);
    // This spy is never cleared, so the 1 covers the whole test so far: neither step into the
    // mixed state has added to it.
    EXPECT_EQ(valueChanged.count(), 1);

    s.setValue3(INT_MIN);
    // Drops the signal for entering the mixed state, so that the count below belongs to setValue()
    // alone.
    value3.clear();
    s.setValue(55); // a change by other means leaves the mixed state too
    EXPECT_FALSE(s.isMixed());
    EXPECT_EQ(s.value3(), 55);
    ASSERT_EQ(value3.count(), 1);
    EXPECT_EQ(value3.at(0).at(0).toInt(), 55);
}

// ---- mouse

struct ShownSlider
{
    std::unique_ptr<QSliderX> slider = std::make_unique<QSliderX>();

    // Click mode 1 jumps to the point clicked, 2 moves by one page. With 100 values on 300 pixels,
    // one value is roughly 3 pixels wide, which the click positions in the tests rely on.
    explicit ShownSlider(int clickMode)
    {
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setPageStep(10);
        slider->setClickMode(clickMode);
        slider->resize(300, 30);
        slider->show();
    }
    // Returns where the style puts the handle at this moment; it must be asked again after the
    // value changes. The option is filled by hand because QSlider::initStyleOption() is protected.
    QRect handle() const
    {
        QStyleOptionSlider opt;
        opt.initFrom(slider.get());
        opt.orientation = slider->orientation();
        opt.minimum = slider->minimum();
        opt.maximum = slider->maximum();
        opt.sliderPosition = slider->sliderPosition();
        opt.sliderValue = slider->value();
        return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider.get());
    }
};

TEST(QSliderX, DragEmitsPerStepAndAJumpingClickOnce)
{
    ShownSlider s(1);
    // The style's geometry and the mouse events need a window that is really shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.slider.get()));
    s.slider->setValue(0);
    QSignalSpy value3(s.slider.get(), &QSliderX::si_value3Changed);

    QTest::mouseClick(s.slider.get(), Qt::LeftButton, {}, QPoint(250, 15));
    ASSERT_EQ(value3.count(), 1);
    const int jumped = value3.takeFirst().at(0).toInt();
    // Pixel 250 of 300 is about 83 of 100; the loose bound leaves room for the handle's width,
    // which depends on the style.
    EXPECT_GT(jumped, 70);
    EXPECT_EQ(s.slider->value(), jumped);

    // Taken after the jump, since the drag has to begin on the handle: elsewhere in mode 1 the
    // press itself would move it.
    const QPoint start = s.handle().center();
    QTest::mousePress(s.slider.get(), Qt::LeftButton, {}, start);
    EXPECT_EQ(value3.count(), 0) << "a press on the handle moves nothing";
    int steps = 0, last = s.slider->value();
    for (int dx = -10; dx >= -120; dx -= 10) {
        // The event is built by hand so that it carries the held left button, which makes the move
        // a drag.
        QMouseEvent move(QEvent::MouseMove, start + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s.slider.get(), &move);
        // Only moves that change the value are counted, because only those may emit the signal.
        // Twelve moves of 10 pixels, about 3 values each, leave room for the bound of 10 below.
        if (s.slider->value() != last) {
            ++steps;
            last = s.slider->value();
        }
    }
    QTest::mouseRelease(s.slider.get(), Qt::LeftButton, {}, start + QPoint(-120, 0));
    EXPECT_GE(steps, 10);
    // Checked after the release, so it also shows that letting go of the handle emits nothing
    // more.
    EXPECT_EQ(value3.count(), steps);
    EXPECT_EQ(value3.last().at(0).toInt(), s.slider->value());
}

TEST(QSliderX, ClickModes)
{
    // Each button gets fresh sliders starting at 50, so that no click builds on the one before.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        ShownSlider absolute(1);
        absolute.slider->setValue(50);
        QTest::mouseClick(absolute.slider.get(), button, {}, QPoint(20, 15));
        EXPECT_LT(absolute.slider->value(), 10) << "mode 1 sets the value at the point, button " << button;

        ShownSlider paging(2);
        paging.slider->setValue(50);
        // The point is far to the right of the handle, yet the value rises by one page step of 10
        // only, from 50 to 60.
        QTest::mouseClick(paging.slider.get(), button, {}, QPoint(290, 15));
        EXPECT_EQ(paging.slider->value(), 60) << "mode 2 moves by a page, button " << button;
    }
}

// ---- painting

struct Bands
{
    // rows [top, bottom) of the band below the handle, and the image
    int top = 0, bottom = 0;
    QImage image;
};

// A mark-carrying slider as the sensitivity section has it.
std::unique_ptr<QSliderX> sharpnessSlider(const QVector<QSliderX::ScaleMark> &marks)
{
    // The tick position below makes room for the band in which the marks are painted, and the
    // doubled size hint leaves space between them. Value 0 keeps the handle at the left end, away
    // from the middle mark.
    auto s = std::make_unique<QSliderX>();
    s->setOrientation(Qt::Horizontal);
    s->setRange(0, 4);
    s->setValue(0);
    s->setTickPosition(QSlider::TicksBelow);
    s->setClickMode(1);
    s->setScaleMarks(marks);
    s->resize(s->sizeHint() * 2);
    return s;
}

// One mark per value from 0 to 4. Four keep the default width and colour; the one at 2 is set
// apart so that the test can tell it from the others.
QVector<QSliderX::ScaleMark> halfMarks()
{
    QVector<QSliderX::ScaleMark> marks;
    for (int v = 0; v <= 4; ++v) {
        QSliderX::ScaleMark m;
        m.value = v;
        m.fullHeight = false;
        if (v == 2) {
            m.width = 2;
            m.colour = Qt::black;
        }
        marks << m;
    }
    return marks;
}

// Counts pixels, not marks: a mark two pixels wide adds 2.
int countColumnsOfColour(const QImage &image, int row, QRgb colour)
{
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += image.pixel(x, row) == colour;
    return n;
}

TEST(QSliderX, HalfMarksBelowTheGrooveInGreyAndTheirColour)
{
    auto s = sharpnessSlider(halfMarks());
    const QImage image = render(*s);
    const QRgb grey = qRgb(128, 128, 128), black = qRgb(0, 0, 0);
    // Find the rows that carry the grey marks: they lie in the lower part.
    int firstRow = -1, lastRow = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Exactly 4 means that all four grey marks cross this row, each one pixel wide.
        if (countColumnsOfColour(image, y, grey) == 4) {
            if (firstRow < 0)
                firstRow = y;
            lastRow = y;
        }
    }
    ASSERT_GE(firstRow, 0) << "four grey marks one pixel wide";
    EXPECT_GT(firstRow, image.height() / 3);
    EXPECT_EQ(countColumnsOfColour(image, firstRow, black), 2) << "the middle mark is 2 pixels wide and black";
    EXPECT_LT(lastRow, image.height() - 3) << "half marks leave the outer half of the band empty";
}

TEST(QSliderX, PaintsAsQSliderWithoutMarksOrWhenVertical)
{
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        // Two cases in one loop: horizontal without marks and vertical with marks. In the vertical
        // one the marks are set but must not change the picture.
        const bool withMarks = o == Qt::Vertical;
        QSliderX x;
        QSlider plain;
        // Both sliders get identical settings, so any differing pixel comes from QSliderX's own
        // painting.
        for (QSlider *s : {static_cast<QSlider *>(&x), &plain}) {
            s->setOrientation(o);
            s->setRange(0, 4);
            s->setValue(1);
            s->setTickPosition(QSlider::TicksBelow);
            s->resize(120, 120);
        }
        if (withMarks)
            x.setScaleMarks(halfMarks());
        EXPECT_EQ(render(x), render(plain)) << "orientation " << o;
    }
}

TEST(QSliderX, NoTickMarksOfTheStyleBesideItsOwn)
{
    QSliderX::ScaleMark outside;
    outside.value = 99; // out of range: not painted, yet the slider carries marks
    auto s = sharpnessSlider({outside});
    QSlider plain(Qt::Horizontal);
    plain.setRange(0, 4);
    plain.setTickPosition(QSlider::TicksBelow);
    // Equal sizes, so that the same coordinates mean the same place in both images.
    plain.resize(s->size());
    const QImage mine = render(*s), theirs = render(plain);
    // The bottom left corner serves as the background colour for both images.
    const QRgb ground = mine.pixel(0, mine.height() - 1);
    // The lowest rows: the style's ticks are there in a plain slider, nothing in ours.
    int plainInk = 0, ownInk = 0;
    for (int y = mine.height() - 4; y < mine.height(); ++y) {
        for (int x = 0; x < mine.width(); ++x) {
            plainInk += theirs.pixel(x, y) != ground;
            ownInk += mine.pixel(x, y) != ground;
        }
    }
    // Without ink in the plain slider, an empty band in the other would prove nothing.
    ASSERT_GT(plainInk, 0) << "premise: the style draws tick marks there";
    EXPECT_EQ(ownInk, 0);
}

// ---- VolumeSlider

TEST(VolumeSlider, SizesAndDefaults)
{
    VolumeSlider v;
    QSlider base(Qt::Horizontal);
    EXPECT_EQ(v.orientation(), Qt::Horizontal);
    // The width is fixed; the height follows the style's own slider but does not go below 16.
    EXPECT_EQ(v.sizeHint(), QSize(70, std::max(base.sizeHint().height(), 16)));
    EXPECT_EQ(v.minimumSizeHint(), QSize(50, std::max(base.minimumSizeHint().height(), 16)));
    EXPECT_EQ(v.numAreas(), 4);
    EXPECT_FALSE(v.symmetric());
    EXPECT_EQ(v.colorTriangle(), QColor(0, 180, 255));
}

TEST(VolumeSlider, StyleSheetPropertiesReachIt)
{
    QWidget parent;
    // In a Qt style sheet the "::" of a class name is written as "--", so this selects
    // VltHelper::VolumeSlider.
    parent.setStyleSheet("VltHelper--VolumeSlider { qproperty-numAreas: 6; qproperty-symmetric: true; "
                         "qproperty-colorTriangle: #c00000; }");
    auto *v = new VolumeSlider(&parent);
    // The qproperty values are applied when the widget is polished, which otherwise happens only
    // when it is first shown.
    v->ensurePolished();
    EXPECT_EQ(v->numAreas(), 6);
    EXPECT_TRUE(v->symmetric());
    EXPECT_EQ(v->colorTriangle(), QColor("#c00000"));
}

struct WedgeCase
{
    const char *name;
    bool enabled;
    bool symmetric;
    // Counts the areas of the whole slider, both halves together when it is symmetric.
    int numAreas;
};

void PrintTo(const WedgeCase &c, std::ostream *os)
{
    *os << c.name;
}

class VolumeSliderWedge : public ::testing::TestWithParam<WedgeCase>
{
};

TEST_P(VolumeSliderWedge, FillAndSeparators)
{
    const WedgeCase &c = GetParam();
    QWidget parent;
    QPalette pal = parent.palette();
    // An unusual window colour, inherited by the slider, so that a separator can be told from the
    // fill and from the style's own colours.
    pal.setColor(QPalette::Window, QColor(250, 240, 230));
    parent.setPalette(pal);
    auto *v = new VolumeSlider(&parent);
    v->setNumAreas(c.numAreas);
    v->setSymmetric(c.symmetric);
    v->setEnabled(c.enabled);
    // Puts the handle at the left end, where it covers as little as possible of what is sampled.
    v->setValue(v->minimum());
    v->resize(v->sizeHint() * 2);
    const QImage image = render(*v);
    const int w = image.width(), h = image.height();
    // A row near the lower edge; the samples are taken just above it, where the wedge is filled
    // even close to its low end.
    const int bottom = h - 3;
    const QRgb fill = c.enabled ? qRgb(0, 180, 255) : qRgb(162, 180, 188);
    const QRgb window = qRgb(250, 240, 230);

    // Inside the wedge near the high end(s), outside near the low end's top.
    EXPECT_EQ(image.pixel(w - 2, bottom - 2), fill);
    // A symmetric wedge is high at both sides and low in the middle, so both edges are filled and
    // the top of the middle is not.
    if (c.symmetric) {
        EXPECT_EQ(image.pixel(1, bottom - 2), fill);
        EXPECT_NE(image.pixel(w / 2, 4), fill);
    } else {
        EXPECT_NE(image.pixel(w - 2, 1), fill) << "the wedge ends 3 pixels below the top";
    }

    // Separators of the right (or only) wedge, right of the handle.
    const int n = c.symmetric ? (c.numAreas + 1) / 2 : c.numAreas;
    const int xLow = c.symmetric ? w / 2 : 0;
    for (int i = 1; i < n; ++i) {
        // At the doubled hint the width is 140: four areas put separators at 35, 70 and 105, and a
        // symmetric slider with four has one at 70 + 70 / 2 = 105. Positions are cut, not rounded,
        // so with six areas the first is 23, which is skipped because it lies left of 35.
        const int x = int(std::trunc(xLow + double(w - xLow) * i / n));
        if (x < w / 4)
            continue; // under the handle at the minimum
        EXPECT_EQ(image.pixel(x, bottom - 1), window) << "separator " << i << " at " << x;
        // Two pixels further on the fill must be back, which limits how wide a separator may be.
        EXPECT_EQ(image.pixel(x + 2, bottom - 1), fill) << "area right of separator " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(VolumeSlider, VolumeSliderWedge,
                         ::testing::Values(WedgeCase{"Defaults", true, false, 4},
                                           WedgeCase{"Disabled", false, false, 4},
                                           WedgeCase{"SixAreas", true, false, 6},
                                           WedgeCase{"Symmetric", true, true, 4},
                                           WedgeCase{"SymmetricOdd", true, true, 5},
                                           WedgeCase{"OneArea", true, false, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
