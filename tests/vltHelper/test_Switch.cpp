// The animated switch: its check-box mode, its track geometry, mouse and keys in
// switch mode, and what it paints.
#include "vltHelper/Switch.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

using namespace VltHelper;

namespace {

// Reports a check box of a fixed height, as a style with large indicators would.
class CheckBoxHeightStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the base style it is given, so the Fusion style created here
    // is freed together with this proxy.
    explicit CheckBoxHeightStyle(int height)
        : QProxyStyle(QStyleFactory::create("Fusion"))
        , m_height(height)
    {
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        // Just the height is replaced, and just for check boxes. The width and the other content
        // types stay Fusion's, so the expected track sizes depend on m_height alone.
        if (type == CT_CheckBox)
            s.setHeight(m_height);
        return s;
    }

private:
    int m_height;
};

// Switches are built while the application style reports the given check-box
// height; the style the tests started with comes back afterwards.
class StyledSwitch
{
public:
    // The name is read in the initializer list, before setStyle() runs, because QApplication
    // deletes the old style when a new one is set.
    explicit StyledSwitch(int checkBoxHeight)
        : m_before(QApplication::style()->objectName())
    {
        QApplication::setStyle(new CheckBoxHeightStyle(checkBoxHeight));
    }
    // Restoring by name creates a new style object, and setting it also deletes the
    // CheckBoxHeightStyle that QApplication has owned until now.
    ~StyledSwitch() { QApplication::setStyle(m_before); }

private:
    QString m_before;
};

// Relies on the animation being a child object of the switch. The callers use the result without a
// null check.
QPropertyAnimation *animationOf(Switch &s)
{
    return s.findChild<QPropertyAnimation *>();
}

// Paints once and lets a started knob animation run to its end.
void settle(Switch &s)
{
    // repaint() paints at once instead of queueing. The paint is needed first because a state set
    // by program reaches the knob only when the switch paints, and that may start the animation.
    s.repaint();
    QPropertyAnimation *animation = animationOf(s);
    if (animation->state() == QAbstractAnimation::Running) {
        // Creating the spy after the state check loses no signal: the animation advances in the
        // event loop, which does not run again until wait().
        QSignalSpy finished(animation, &QAbstractAnimation::finished);
        // A failed ASSERT leaves only this helper. The calling test goes on and reports its own
        // failures as well.
        ASSERT_TRUE(finished.wait(5000));
    }
    s.repaint();
}

// Presses and releases at the same point, 2 pixels from the left edge at half height. The left
// button is merely the default; OtherButtonsChangeNothing passes others.
void leftRelease(Switch &s, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint at(2, s.height() / 2);
    QTest::mousePress(&s, button, Qt::NoModifier, at);
    QTest::mouseRelease(&s, button, Qt::NoModifier, at);
}

// ---- defaults and properties

TEST(Switch, DefaultsAndPropertiesRepaint)
{
    Switch s;
    EXPECT_TRUE(s.property("checkbox").toBool());
    EXPECT_TRUE(s.property("showingKnobInTristate").toBool());
    EXPECT_EQ(s.property("offset").toInt(), 0);
    EXPECT_EQ(s.property("gap").toInt(), 6);
    EXPECT_EQ(s.property("brush").value<QBrush>().color(), QColor("#0058b0"));
    EXPECT_EQ(s.property("knobBrush").value<QBrush>().color(), QColor("white"));
    EXPECT_EQ(s.property("brushOff").value<QBrush>().color(), QColor("#f7f7f7"));
    EXPECT_EQ(s.shownState(), 0);

    s.setCheckbox(false);
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    int paints = 0;
    struct Counter : QObject
    {
        int *n;
        // Returning false lets the event travel on to the switch, so counting does not suppress
        // the painting. The comparison adds 1 for a paint event and 0 otherwise.
        bool eventFilter(QObject *, QEvent *e) override
        {
            *n += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    counter.n = &paints;
    s.installEventFilter(&counter);
    // The checkbox row writes the value set just above, so it expects a paint even where nothing
    // changes. The other rows write values that differ from the defaults.
    const std::pair<const char *, QVariant> writes[] = {
        {"checkbox", false},        {"showingKnobInTristate", false}, {"offset", 3},
        {"gap", 8},                 {"brush", QBrush(Qt::red)},       {"knobBrush", QBrush(Qt::green)},
        {"brushOff", QBrush(Qt::gray)},
    };
    for (const auto &[name, value] : writes) {
        paints = 0;
        // setProperty() returns true just for a property declared in the class. A misspelled name
        // would create a dynamic property and return false, which stops the test here.
        ASSERT_TRUE(s.setProperty(name, value)) << name;
        EXPECT_EQ(s.property(name), value) << name;
        // Lets a queued update turn into a paint event. The counter was reset before the write, so
        // each property has to earn its own paint.
        QCoreApplication::processEvents();
        // At least one, not exactly one, since the window system may ask for further paints.
        EXPECT_GE(paints, 1) << name;
    }
}

TEST(Switch, CheckboxModeLooksExactlyLikeACheckBox)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *sw = new Switch("Schalter");
    auto *box = new QCheckBox("Schalter");
    sw->setChecked(true);
    box->setChecked(true);
    layout->addWidget(sw);
    layout->addWidget(box);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(sw->sizeHint(), box->sizeHint());
    // The layout may have stretched the two widgets differently. Both get their own size hint,
    // just found equal, so that the images can be compared pixel by pixel.
    sw->resize(sw->sizeHint());
    box->resize(box->sizeHint());
    EXPECT_EQ(sw->grab().toImage(), box->grab().toImage());

    // A press and release toggles as a check box does.
    QSignalSpy clicked(sw, &QAbstractButton::clicked);
    QTest::mouseClick(sw, Qt::LeftButton, Qt::NoModifier, QPoint(5, sw->height() / 2));
    EXPECT_FALSE(sw->isChecked());
    EXPECT_EQ(clicked.count(), 1);
}

// ---- track geometry

struct TrackCase
{
    int styleHeight;
    // The style's height, capped at 24: 30 gives 24, while 15 stays 15.
    int trackHeight;
    // 1.7 times the track height, rounded: 24 gives 40.8 and so 41, 13 gives 22.1 and so 22.
    int trackWidth;
    // Half of the knob's way, with the fraction dropped: (41 - 24) / 2 = 8 and (26 - 15) / 2 = 5.
    int halfTarget;
};

// GoogleTest finds this function through the argument's namespace and prints the parameter with
// it, instead of the raw bytes of the struct.
void PrintTo(const TrackCase &c, std::ostream *os)
{
    *os << "height" << c.styleHeight;
}

class SwitchTrack : public ::testing::TestWithParam<TrackCase>
{
};

TEST_P(SwitchTrack, SizesFromTheStylesCheckBoxHeight)
{
    const TrackCase &c = GetParam();
    // Declared before the switch and therefore destroyed after it, so the old style returns once
    // the switch is gone.
    StyledSwitch styled(c.styleHeight);
    Switch s;
    EXPECT_EQ(s.trackHeight(), c.trackHeight);
    EXPECT_EQ(s.trackWidth(), c.trackWidth);
    EXPECT_EQ(s.knobTarget(Qt::Unchecked), 0);
    EXPECT_EQ(s.knobTarget(Qt::PartiallyChecked), c.halfTarget);
    // The knob is as wide as the track is high, so its way ends at width minus height: 41 - 24 =
    // 17.
    EXPECT_EQ(s.knobTarget(Qt::Checked), c.trackWidth - c.trackHeight);

    // Without text the size hint is the track with its margins, and no gap.
    s.setCheckbox(false);
    EXPECT_EQ(s.sizeHint(), QSize(c.trackWidth, c.trackHeight + 4));
    // A style that reports no height still gives a switch that paints and clicks.
    s.setChecked(true);
    // For height 0 the hint is 0 x 4, and expandedTo() makes it 1 x 4, so that the widget has an
    // area.
    s.resize(s.sizeHint().expandedTo(QSize(1, 1)));
    settle(s);
    leftRelease(s);
    EXPECT_FALSE(s.isChecked());
}

INSTANTIATE_TEST_SUITE_P(Switch, SwitchTrack,
                         ::testing::Values(TrackCase{30, 24, 41, 8},   // 24 x 1.7 = 40.8, capped height
                                           TrackCase{24, 24, 41, 8},
                                           TrackCase{15, 15, 26, 5},   // 25.5 rounds away from zero
                                           TrackCase{13, 13, 22, 4},   // 22.1
                                           TrackCase{0, 0, 0, 0}));

TEST(Switch, SizeHintWithTextAddsGapAndText)
{
    StyledSwitch styled(24);
    Switch s("Schalter");
    s.setCheckbox(false);
    // As a check box measures its text.
    const QSize text = s.style()->itemTextRect(s.fontMetrics(), QRect(), Qt::TextShowMnemonic, false, "Schalter").size();
    EXPECT_EQ(s.sizeHint().width(), 41 + 6 + text.width());
    // 28 is the track height of 24 plus the margins of 4. A taller text would set the height
    // instead.
    EXPECT_EQ(s.sizeHint().height(), std::max(28, text.height()));
    s.setGap(10);
    EXPECT_EQ(s.sizeHint().width(), 41 + 10 + text.width());
}

// ---- switch mode: mouse, keys, animation

class SwitchMode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sw = new Switch;
        sw->setCheckbox(false);
        sw->resize(sw->sizeHint());
        sw->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sw));
    }
    // GoogleTest also calls this after a failed assertion in SetUp(). Deleting is fine even then,
    // since sw starts as null.
    void TearDown() override { delete sw; }

    // As a member it is constructed before SetUp() creates the switch and destroyed after
    // TearDown() deletes it, so the switch lives entirely under this style.
    StyledSwitch styled{24};
    Switch *sw = nullptr;
};

TEST_F(SwitchMode, LeftReleaseTogglesEmitsOnceAndAnimates)
{
    QSignalSpy clicked(sw, &QAbstractButton::clicked);
    QTest::mousePress(sw, Qt::LeftButton, Qt::NoModifier, QPoint(2, 10));
    EXPECT_FALSE(sw->isChecked()) << "a press does nothing";
    EXPECT_EQ(clicked.count(), 0);
    // The spy must exist before the release, because the release is what starts the animation.
    QSignalSpy finished(animationOf(*sw), &QAbstractAnimation::finished);
    QTest::mouseRelease(sw, Qt::LeftButton, Qt::NoModifier, QPoint(2, 10));
    EXPECT_TRUE(sw->isChecked());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_TRUE(clicked[0][0].toBool());
    // shownState() holds the Qt::CheckState as a number, so 2 stands for Checked. Unlike a change
    // by program, a click does not wait for the next paint.
    EXPECT_EQ(sw->shownState(), 2) << "a click moves the knob at once";
    EXPECT_EQ(animationOf(*sw)->duration(), 120);
    EXPECT_EQ(animationOf(*sw)->endValue().toInt(), 41 - 24);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(sw->offset(), 41 - 24);
}

TEST_F(SwitchMode, TristateCyclesLikeACheckBox)
{
    sw->setTristate(true);
    QSignalSpy clicked(sw, &QAbstractButton::clicked);
    const Qt::CheckState expected[] = {Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked};
    for (Qt::CheckState state : expected) {
        leftRelease(*sw);
        EXPECT_EQ(sw->checkState(), state);
        EXPECT_EQ(sw->shownState(), int(state));
        ASSERT_FALSE(clicked.isEmpty());
        // The signal carries true just for the fully checked state; partially checked reports
        // false. takeLast() also empties the spy for the next round, and needs the non-empty check
        // above.
        EXPECT_EQ(clicked.takeLast()[0].toBool(), state == Qt::Checked);
    }
    // The three clicks follow one another without waiting for the knob, so the offset is compared
    // after the last animation has ended.
    settle(*sw);
    EXPECT_EQ(sw->offset(), 0);
}

TEST_F(SwitchMode, OtherButtonsChangeNothing)
{
    QSignalSpy clicked(sw, &QAbstractButton::clicked);
    leftRelease(*sw, Qt::RightButton);
    leftRelease(*sw, Qt::MiddleButton);
    EXPECT_FALSE(sw->isChecked());
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(sw->shownState(), 0);
}

TEST_F(SwitchMode, EnterShowsThePointingHand)
{
    EXPECT_NE(sw->cursor().shape(), Qt::PointingHandCursor);
    // The event is sent by hand, so the result does not depend on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(sw, &enter);
    EXPECT_EQ(sw->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(SwitchMode, ProgrammaticAndKeyChangesFollowAtTheNextPaint)
{
    sw->setChecked(true);
    // setChecked() alone leaves the shown state behind at 0; the paint inside settle() makes it
    // catch up and moves the knob.
    EXPECT_EQ(sw->shownState(), 0);
    settle(*sw);
    EXPECT_EQ(sw->shownState(), 2);
    EXPECT_EQ(sw->offset(), 41 - 24);

    sw->setFocus();
    QTest::keyClick(sw, Qt::Key_Space); // the button repaints as it takes the key
    EXPECT_FALSE(sw->isChecked());
    settle(*sw);
    EXPECT_EQ(sw->shownState(), 0);
    EXPECT_EQ(sw->offset(), 0);
}

// ---- painting

QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Compares red, green and blue separately and ignores alpha. A difference of exactly the tolerance
// still passes: 0x20 against 0x23 is accepted, against 0x24 it is not.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The message after EXPECT_TRUE is evaluated just on failure, and then evaluates the argument a
// second time. With picture() inside, that means settling and grabbing again.
#define EXPECT_COLOUR(actual, expected)                                                                            \
    EXPECT_TRUE(near(actual, expected)) << (actual).name().toStdString() << " != " << QColor(expected).name().toStdString()

class SwitchPaint : public SwitchMode
{
protected:
    void SetUp() override
    {
        SwitchMode::SetUp();
        // Three clearly different colours, so that a pixel tells which brush painted it.
        sw->setBrush(QColor("#204080"));
        sw->setBrushOff(QColor("#d0d0d0"));
        sw->setKnobBrush(QColor("#ffff00"));
    }
    QImage picture()
    {
        // Without settling, the grab could catch the knob halfway, and the fixed pixel positions
        // of the tests would be wrong.
        settle(*sw);
        return sw->grab().toImage();
    }
    // The middle of the track's left and right ends, and of the knob.
    int midY() const { return (sw->height() - 24) / 2 + 12; }
};

TEST_F(SwitchPaint, CheckedAndUnchecked)
{
    sw->setChecked(true);
    QImage on = picture();
    // The switch is 28 high, so midY() is 2 + 12 = 14. The checked knob reaches from x = 17 to 41,
    // which leaves x = 8 on the bare track.
    EXPECT_COLOUR(pixel(on, 8, midY()), "#204080");           // track, left of the knob
    EXPECT_COLOUR(pixel(on, 17 + 12, midY()), "#ffff00");    // knob at the far end
    EXPECT_COLOUR(pixel(on, 17 + 1, midY()), "#204080");      // its outline

    sw->setChecked(false);
    QImage off = picture();
    EXPECT_COLOUR(pixel(off, 41 - 8, midY()), "#d0d0d0");     // track, right of the knob
    // The knob brush belongs to the checked state: unchecked, the knob is white although the knob
    // brush is yellow. Its outline, tested next, keeps the colour of the on brush.
    EXPECT_COLOUR(pixel(off, 12, midY()), "white");           // knob at the start
    EXPECT_COLOUR(pixel(off, 1, midY()), "#204080");
}

TEST_F(SwitchPaint, PartiallyCheckedKnobOnlyWhenAsked)
{
    sw->setTristate(true);
    sw->setCheckState(Qt::PartiallyChecked);
    // The half target 8 plus the knob's radius 12.
    const int knobCentre = 8 + 12;
    EXPECT_COLOUR(pixel(picture(), knobCentre, midY()), "white");
    sw->setShowingKnobInTristate(false);
    // With the knob left out, the off colour of the track shows at the same place.
    EXPECT_COLOUR(pixel(picture(), knobCentre, midY()), "#d0d0d0");
}

TEST_F(SwitchPaint, DisabledIsFaint)
{
    sw->setChecked(true);
    sw->setEnabled(false);
    const QImage image = picture();
    const QColor background = sw->palette().color(QPalette::Window);
    // 88 percent of the window colour per channel, so a channel of 240 becomes 211. Neither the
    // brush nor the knob brush counts while the switch is disabled.
    const QColor faint(qRound(background.red() * 0.88), qRound(background.green() * 0.88),
                       qRound(background.blue() * 0.88));
    EXPECT_COLOUR(pixel(image, 8, midY()), faint);
    EXPECT_COLOUR(pixel(image, 17 + 12, midY()), "#BDBDBD");
    // A disabled widget gets no mouse input at all.
    QSignalSpy clicked(sw, &QAbstractButton::clicked);
    QTest::mouseClick(sw, Qt::LeftButton, Qt::NoModifier, QPoint(2, 10));
    EXPECT_TRUE(sw->isChecked());
}

TEST(Switch, StyleSheetRuleTurnsSwitchMode)
{
    QWidget window;
    // In a style sheet's type selector Qt writes the :: of a namespace as two hyphens. The
    // qproperty values are set when the widget is polished, so the test reads them after showing
    // the window.
    window.setStyleSheet("VltHelper--Switch { qproperty-checkbox: false; qproperty-brush: #123456;"
                         " qproperty-brushOff: #e0e0e0; qproperty-knobBrush: white; }");
    auto *sw = new Switch(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(sw->isCheckbox());
    EXPECT_EQ(sw->brush().color(), QColor("#123456"));
    EXPECT_EQ(sw->brushOff().color(), QColor("#e0e0e0"));
    EXPECT_EQ(sw->knobBrush().color(), QColor("white"));
    // The application's own style is in use here, so the size is compared with the switch's own
    // track and not with fixed numbers.
    EXPECT_EQ(sw->sizeHint(), QSize(sw->trackWidth(), sw->trackHeight() + 4));
}

} // namespace
