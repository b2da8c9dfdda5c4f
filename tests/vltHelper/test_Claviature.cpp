// The piano keyboard: its range, the key layout along the pitch axis, hit tests in
// every orientation, mouse and pedal signals, the status text, the C names and the
// painted keys from their pixmap caches.
#include "vltHelper/Claviature.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>

using VltHelper::Claviature;

// For the signal spy of si_keyClicked.
Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

// The answer of pitchAt beside the keys, also carried by the hover and mouse signals when they
// name no key. hoveredKey holds an index and not a pitch, and uses -1 for the same state.
const int kNoPitch = Claviature::noPitch;

// Shown without a window on the screen, so that resizing reaches the widget at once.
std::unique_ptr<Claviature> keyboard(int width = 880, int height = 100)
{
    // The attribute has to be set before show() to keep the window off the screen. The default of
    // 880 pixels for 88 keys makes one slice of the pitch axis 10 pixels, which the numbers in the
    // tests below build on.
    auto c = std::make_unique<Claviature>();
    c->setAttribute(Qt::WA_DontShowOnScreen);
    c->show();
    c->resize(width, height);
    return c;
}

// sendEvent delivers at once, so the signals have been emitted when this returns. As in Qt's own
// events, button is the one that caused the event and buttons are those down after it: a press
// includes its button, a release leaves it out, a move has no causing button.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton,
               Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void sendLeave(QWidget *w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

// A widget point inside a key: the middle of its part that no other key covers.
QPointF keyboardPointOf(const Claviature &c, int pitch)
{
    // The key vectors are indexed from the lowest pitch. A key less deep than the keyboard is a
    // black one, and its whole rectangle is free, so its centre will do. A white key is free
    // between the black keys' depth and the front: with depths 60 and 100 the point lies at 80,
    // for C4 at (398.5, 80).
    const int i = pitch - c.lowestPitch();
    const QRectF r = c.keyRects()[i];
    if (c.keyRects()[i].height() < c.keyboardDepth())
        return r.center();
    return QPointF(r.center().x(), (c.blackDepth() + c.keyboardDepth()) / 2);
}

// Keyboard coordinates to a widget pixel, written out per orientation.
QPoint widgetPixel(const Claviature &c, QPointF k)
{
    // Keyboard coordinates have x along the pitch and y away from the edge where the black keys
    // begin. Mirroring flips the depth and leaves the pitch direction alone; the vertical keyboard
    // has its lowest key at the bottom. C4's point (398.5, 80) becomes pixel (398, 20) when
    // mirrored, and (80, 481) on an upright widget of 100 x 880.
    const int w = c.width(), h = c.height();
    QPointF p;
    if (c.orientation() == Qt::Horizontal)
        p = c.isMirrored() ? QPointF(k.x(), h - k.y()) : k;
    else
        p = c.isMirrored() ? QPointF(w - k.y(), h - k.x()) : QPointF(k.y(), h - k.x());
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

QColor pixel(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// ---- construction and range

TEST(Claviature, Defaults)
{
    Claviature c;
    EXPECT_EQ(c.lowestPitch(), 21);
    EXPECT_EQ(c.highestPitch(), 108);
    EXPECT_EQ(c.keyCount(), 88);
    EXPECT_EQ(c.orientation(), Qt::Horizontal);
    EXPECT_FALSE(c.isMirrored());
    // Read by name to check that the properties are registered with the meta-object; further down
    // they are written by name and read back through the getters.
    EXPECT_EQ(c.property("topEdgeColor").value<QColor>(), QColor(64, 64, 64));
    EXPECT_EQ(c.property("octavSepColor").value<QColor>(), QColor(Qt::transparent));
    EXPECT_FALSE(c.property("cMarkerEnabled").toBool());
    EXPECT_EQ(c.cMarkerDefault().color, QColor(0, 0, 0, 128));
    EXPECT_FALSE(c.cMarkerDefault().italic);
    // The octave list and the marker list run in parallel: the one custom marker, red and italic,
    // belongs to octave 4.
    EXPECT_EQ(c.cMarkerOctaves(), QVector<int>({4}));
    ASSERT_EQ(c.cMarkers().size(), 1);
    EXPECT_EQ(c.cMarkers()[0].color, QColor(255, 0, 0));
    EXPECT_TRUE(c.cMarkers()[0].italic);
    EXPECT_EQ(c.keyColor(60), QColor(Qt::transparent));
    EXPECT_EQ(c.hoveredKey(), -1);
    EXPECT_EQ(c.labelPixelSize(), -1);
    EXPECT_TRUE(c.hasMouseTracking());
    // The single timer child runs from the start, every 100 ms; the pedal test relies on it to
    // notice the control key.
    const QList<QTimer *> timers = c.findChildren<QTimer *>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_TRUE(timers[0]->isActive());
    EXPECT_EQ(timers[0]->interval(), 100);

    EXPECT_TRUE(c.setProperty("topEdgeColor", QColor(1, 2, 3)));
    EXPECT_EQ(c.topEdgeColor(), QColor(1, 2, 3));
    EXPECT_TRUE(c.setProperty("cMarkerEnabled", true));
    EXPECT_TRUE(c.cMarkerEnabled());
}

struct RangeRow
{
    int lowest, highest;
    int wantLowest, wantHighest;
};

class ClaviatureRange : public ::testing::TestWithParam<RangeRow>
{
};

TEST_P(ClaviatureRange, BlackEndsMoveInwardThenTheMidiRangeLimits)
{
    // A black end moves one key inward: 22 becomes 23, and the range 1 to 3 shrinks from both
    // sides to the single key 2. Ends beyond the MIDI range stop at 0 and 127, which are both
    // white keys, so a limited end needs no further step.
    const RangeRow &row = GetParam();
    auto c = keyboard();
    c->setPitches(row.lowest, row.highest);
    EXPECT_EQ(c->lowestPitch(), row.wantLowest);
    EXPECT_EQ(c->highestPitch(), row.wantHighest);
    ASSERT_EQ(c->keyCount(), row.wantHighest - row.wantLowest + 1);
    EXPECT_EQ(c->keyRects().size(), c->keyCount());
    EXPECT_EQ(c->keyStarts().first(), 0.0);
    // Compared exactly, not within a tolerance: the last key must end on the widget's edge for
    // every range.
    EXPECT_EQ(c->keyEnds().last(), 880.0);
}

INSTANTIATE_TEST_SUITE_P(Claviature, ClaviatureRange,
                         ::testing::Values(RangeRow{22, 107, 23, 107}, RangeRow{21, 108, 21, 108},
                                           RangeRow{60, 60, 60, 60}, RangeRow{-20, 300, 0, 127},
                                           RangeRow{1, 3, 2, 2}, RangeRow{61, 63, 62, 62},
                                           RangeRow{INT_MIN, INT_MAX, 0, 127}));

TEST(Claviature, OneKeyFillsTheWholeLength)
{
    auto c = keyboard();
    c->setPitches(60, 60);
    EXPECT_EQ(c->keyRects()[0], QRectF(0, 0, 880, 100));
    EXPECT_EQ(c->pitchAt(QPoint(879, 99)), 60);
}

// EXPECT_EXIT runs each statement in a child process and wants exit code 1 together with the text
// on stderr. For the range 61 to 61 both ends are black, so the lowest moves up to 62 and the
// highest down to 60, and nothing is left. The last case gives two octaves but one marker.
TEST(ClaviatureDeath, EmptyRangeAndUnequalMarkerVectorsAreFatal)
{
    using ::testing::HasSubstr;
    EXPECT_EXIT(Claviature().setPitches(61, 61), ::testing::ExitedWithCode(1),
                HasSubstr("Claviature::setPitches - Invalid pitch range"));
    EXPECT_EXIT(Claviature().setPitches(80, 70), ::testing::ExitedWithCode(1),
                HasSubstr("Claviature::setPitches - Invalid pitch range"));
    EXPECT_EXIT(Claviature().setCMarkerCustom({4, 5}, {Claviature::CMarker()}), ::testing::ExitedWithCode(1),
                HasSubstr("Claviature::setCMarkerCustom - Invalid vector sizes"));
}

// ---- layout

TEST(Claviature, EightyEightKeysOn880Pixels)
{
    // A slice is 880 / 88 = 10 pixels. C4 has index 39 and starts at 390; its black neighbour has
    // index 40 and fills 400 to 410, over the end of C4. C4's width of 5/3 slices, 16.67, is
    // expected as 16.7, and in whole pixels its end 406.7 becomes 407, hence the 17 in keyRects.
    auto c = keyboard();
    EXPECT_DOUBLE_EQ(c->unit(), 10.0);
    EXPECT_EQ(c->blackDepth(), 60);
    const int c4 = 60 - 21, cis4 = 61 - 21, d4 = 62 - 21;
    EXPECT_DOUBLE_EQ(c->keyStarts()[c4], 390.0);
    EXPECT_NEAR(c->keyEnds()[c4], 406.7, 1e-9);
    EXPECT_DOUBLE_EQ(c->keyStarts()[cis4], 400.0);
    EXPECT_DOUBLE_EQ(c->keyEnds()[cis4], 410.0);
    EXPECT_NEAR(c->keyStarts()[d4], 406.7, 1e-9);
    EXPECT_EQ(c->keyRects()[c4], QRectF(390, 0, 17, 100));
    EXPECT_EQ(c->keyRects()[cis4], QRectF(400, 0, 10, 60));
    EXPECT_NEAR(c->exactKeyRects()[c4].width(), 16.7, 1e-9);
    EXPECT_EQ(c->exactKeyRects()[cis4], QRectF(400, 0, 10, 60));

    // C, D and E are 5/3 slices wide, F, G, A and H 7/4; black keys one slice.
    const double width[12] = {5.0 / 3, 1, 5.0 / 3, 1, 5.0 / 3, 7.0 / 4, 1, 7.0 / 4, 1, 7.0 / 4, 1, 7.0 / 4};
    // Three white keys of 5/3 and four of 7/4 slices add up to 12, as many as an octave has keys,
    // so the white keys close without gaps while each black key keeps its own slice. The loop
    // leaves out the lowest keys and the top C, where the keyboard's ends cut keys short: the top
    // C has just 870 to 880.
    for (int pitch = 24; pitch < 108; ++pitch) {
        const int i = pitch - 21;
        // Positions may be off by up to 0.05 from rounding to tenths, so a width, the difference
        // of two of them, may be off by 0.1.
        EXPECT_NEAR(c->keyEnds()[i] - c->keyStarts()[i], 10 * width[pitch % 12], 0.11) << pitch;
    }
}

TEST(Claviature, PixelPositionsRoundHalvesAwayFromZero)
{
    // 20 keys on 40 pixels: two pixels a slice, so G, H start on halves.
    auto c = keyboard(40, 10);
    // From C4, the three keys C to E take 5 slices and F takes 1.75, so G starts at 6.75 slices,
    // or 13.5 pixels. H starts at 10.25 slices, or 20.5 pixels. Rounding halves to even would give
    // 20 there instead of 21. The end of A is the same position as the start of H and must round
    // alike, or a seam would open.
    c->setPitches(60, 79);
    EXPECT_DOUBLE_EQ(c->keyStarts()[67 - 60], 13.5);
    EXPECT_EQ(c->keyStartsPx()[67 - 60], 14.0);
    EXPECT_DOUBLE_EQ(c->keyStarts()[71 - 60], 20.5);
    EXPECT_EQ(c->keyStartsPx()[71 - 60], 21.0);
    EXPECT_EQ(c->keyEndsPx()[69 - 60], 21.0);
    EXPECT_EQ(c->blackDepth(), 6);
}

TEST(Claviature, TheFirstKeyStartsAtZeroWhateverItsClass)
{
    auto c = keyboard();
    // One pitch for each of the seven white keys of the octave, since each class has another
    // offset within it.
    for (int lowest : {62, 64, 67, 69, 71, 60, 65}) {
        c->setPitches(lowest, 96);
        EXPECT_EQ(c->keyStarts()[0], 0.0) << lowest;
        // The next white key is the direct neighbour after E and H and otherwise lies one black
        // key further. The first key must end exactly where that one begins.
        const int next = c->keyRects()[1].height() == c->keyboardDepth() ? 1 : 2;
        EXPECT_DOUBLE_EQ(c->keyEnds()[0], c->keyStarts()[next]) << lowest;
        EXPECT_EQ(c->keyEnds().last(), 880.0);
    }
}

TEST(Claviature, DepthsAndTinyWidgets)
{
    // The black depth is 0.6 of the keyboard's, in whole pixels: 25 gives 15 and 4 gives 2. It
    // does not fall below 1, and a widget of size 0 counts as 1 pixel long and deep, so the
    // divisions by the size stay defined.
    for (const auto &[size, depth, blackDepth] :
         std::vector<std::tuple<QSize, double, int>>{{QSize(100, 25), 25, 15},
                                                     {QSize(100, 4), 4, 2},
                                                     {QSize(100, 1), 1, 1},
                                                     {QSize(0, 0), 1, 1}}) {
        auto c = keyboard(size.width(), size.height());
        EXPECT_EQ(c->keyboardDepth(), depth);
        EXPECT_EQ(c->blackDepth(), blackDepth);
        EXPECT_GE(c->keyboardLength(), 1.0);
        EXPECT_EQ(c->keyEnds().last(), c->keyboardLength());
    }
    auto c = keyboard(0, 0);
    EXPECT_EQ(c->keyboardLength(), 1.0);
    EXPECT_NEAR(c->unit(), 1.0 / 88, 1e-12);

    // Vertical: the length runs along the height.
    auto v = keyboard(50, 440);
    // The widget keeps its size and the axes change roles: 440 high is now the length, 50 wide the
    // depth, with 0.6 of it, 30, for the black keys.
    v->setOrientation(Qt::Vertical);
    EXPECT_EQ(v->keyboardLength(), 440.0);
    EXPECT_EQ(v->keyboardDepth(), 50.0);
    EXPECT_EQ(v->blackDepth(), 30);
}

// ---- hit test

TEST(Claviature, HitTestFindsEveryKeyInEveryOrientation)
{
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        for (bool mirrored : {false, true}) {
            // The long side goes along the pitch in both orientations, so the 10 pixels per slice
            // and the depth of 100 hold in all four combinations.
            auto c = orientation == Qt::Horizontal ? keyboard(880, 100) : keyboard(100, 880);
            c->setOrientation(orientation);
            c->setMirrored(mirrored);
            for (int pitch = 21; pitch <= 108; ++pitch) {
                const QPoint p = widgetPixel(*c, keyboardPointOf(*c, pitch));
                EXPECT_EQ(c->pitchAt(p), pitch) << orientation << " " << mirrored << " at " << p.x() << "," << p.y();
            }
            EXPECT_EQ(c->pitchAt(QPoint(-5, -5)), kNoPitch);
            EXPECT_EQ(c->pitchAt(QPoint(2000, 2000)), kNoPitch);
        }
    }
}

TEST(Claviature, HitTestEdgesAndBlackOverWhite)
{
    // The column x = 405 lies in both C4 (390 to 406.7) and the black key 61 (400 to 410). At
    // depth 5 the black key wins; at depth 95 it no longer reaches and C4 is found. Mirroring
    // swaps the two answers.
    auto c = keyboard();
    EXPECT_EQ(c->pitchAt(QPoint(405, 5)), 61) << "black keys are tested first";
    EXPECT_EQ(c->pitchAt(QPoint(405, 95)), 60);
    EXPECT_EQ(c->pitchAt(QPoint(0, 50)), 21);
    EXPECT_EQ(c->pitchAt(QPoint(879, 50)), 108);
    c->setMirrored(true);
    EXPECT_EQ(c->pitchAt(QPoint(405, 95)), 61) << "mirrored: black keys start at the bottom";
    EXPECT_EQ(c->pitchAt(QPoint(405, 5)), 60);

    auto v = keyboard(100, 880);
    v->setOrientation(Qt::Vertical);
    // On the upright keyboard the pitch position is the height minus y: 880 - 405 is the same
    // overlap of keys 60 and 61 as above, with x now as the depth.
    EXPECT_EQ(v->pitchAt(QPoint(80, 879)), 21) << "the bottom pixel row is the lowest key";
    EXPECT_EQ(v->pitchAt(QPoint(80, 0)), 108);
    EXPECT_EQ(v->pitchAt(QPoint(5, 880 - 405)), 61);
    EXPECT_EQ(v->pitchAt(QPoint(95, 880 - 405)), 60);
}

// ---- mouse, pedal, status

struct Spies
{
    // Called from the initialiser of typeId, so that the type is known to the meta-type system
    // before the spy on si_keyClicked looks up the types of its signal's arguments.
    static int registerButtonType() { return qRegisterMetaType<Qt::MouseButton>(); }

    explicit Spies(Claviature *c)
        : typeId(registerButtonType()), clicked(c, &Claviature::si_keyClicked), pressed(c, &Claviature::si_keyPressed),
          released(c, &Claviature::si_keyReleased), hover(c, &Claviature::si_keyHover),
          mouse(c, &Claviature::si_keyMouse)
    {
    }

    // "name(args)" of every signal since the last call, in no particular order across kinds.
    QStringList take()
    {
        // Collects kind by kind in the fixed order of the drain calls below, so an expected list
        // has to be written in that order whatever the order of emission. Arguments that convert
        // to int are printed as numbers: the left button shows as 1, the right one as 2. Each spy
        // is emptied, so the next call reports just what came later.
        QStringList out;
        auto drain = [&out](QSignalSpy &spy, const char *name) {
            for (const QList<QVariant> &args : spy) {
                QStringList parts;
                for (const QVariant &a : args)
                    parts << (a.canConvert<int>() ? QString::number(a.toInt()) : a.toString());
                out << QString("%1(%2)").arg(name, parts.join(","));
            }
            spy.clear();
        };
        drain(clicked, "clicked");
        drain(pressed, "pressed");
        drain(released, "released");
        drain(hover, "hover");
        drain(mouse, "mouse");
        return out;
    }
    // Must stay declared before the spies: members are initialised in the order of their
    // declaration, and the registration has to come first.
    int typeId;
    QSignalSpy clicked, pressed, released, hover, mouse;
};

// The whole list is compared at each step, so an unexpected signal fails as well as a missing one.
// No list names "pressed" or "released": mouse events do not emit those two signals.
TEST(Claviature, MouseSignals)
{
    auto c = keyboard();
    Spies spies(c.get());
    const QString none = QString::number(kNoPitch);
    // At depth 30 the column 405 is on the black key 61. At depth 80 there are only white keys:
    // 395 is on C4, and 412 is past 406.7 and so on D4.
    const QPoint on61(405, 30), on60(395, 80), on62(412, 80);

    sendMouse(c.get(), QEvent::MouseMove, on61);
    EXPECT_EQ(spies.take(), QStringList({"hover(61,0)", "mouse(61,0)"}));
    EXPECT_EQ(c->hoveredKey(), 61 - 21);
    // Still over the same key, so nothing is reported: hover tells of changes of key, not of
    // movement.
    sendMouse(c.get(), QEvent::MouseMove, on61 + QPoint(1, 1));
    EXPECT_EQ(spies.take(), QStringList());

    sendMouse(c.get(), QEvent::MouseButtonPress, on61, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(spies.take(), QStringList({"clicked(61,1,0)", "mouse(61,0)"}));
    sendMouse(c.get(), QEvent::MouseButtonPress, on61, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(spies.take(), QStringList({"clicked(61,2,0)"})) << "the left button is already down";
    // Dragging with the button down goes from key to key, and the mouse signal follows the hover.
    sendMouse(c.get(), QEvent::MouseMove, on62, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(spies.take(), QStringList({"hover(62,0)", "mouse(62,0)"}));
    sendMouse(c.get(), QEvent::MouseButtonRelease, on62, Qt::LeftButton);
    EXPECT_EQ(spies.take(), QStringList({"mouse(" + none + ",0)"}));
    sendMouse(c.get(), QEvent::MouseButtonRelease, on62, Qt::LeftButton);
    EXPECT_EQ(spies.take(), QStringList()) << "no button is down";

    // Pressed over a key but released outside: no key is named on release.
    sendMouse(c.get(), QEvent::MouseButtonPress, on60, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(spies.take(), QStringList({"clicked(60,1,0)", "mouse(60,0)"}));
    sendMouse(c.get(), QEvent::MouseButtonRelease, QPoint(-3, 50), Qt::LeftButton);
    EXPECT_EQ(spies.take(), QStringList());

    // The release outside did not change the hovered key, which is still the one from the drag;
    // only this move lets it go.
    sendMouse(c.get(), QEvent::MouseMove, QPoint(-3, 50));
    EXPECT_EQ(spies.take(), QStringList({"hover(" + none + ",0)", "mouse(" + none + ",0)"}));
    sendMouse(c.get(), QEvent::MouseButtonPress, QPoint(-3, 50), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(spies.take(), QStringList()) << "no key under the press";
    sendMouse(c.get(), QEvent::MouseButtonRelease, QPoint(-3, 50), Qt::LeftButton);

    sendMouse(c.get(), QEvent::MouseMove, on60);
    // Throws away what the move onto C4 reported, along with anything from the release before it,
    // so that the next list shows the leave event alone. Leaving reports the hover and no mouse
    // signal, and a second leave reports nothing.
    spies.take();
    sendLeave(c.get());
    EXPECT_EQ(spies.take(), QStringList({"hover(" + none + ",0)"}));
    EXPECT_EQ(c->hoveredKey(), -1);
    sendLeave(c.get());
    EXPECT_EQ(spies.take(), QStringList());
}

// The hovered key is an index into the key vectors. Key 61 had index 40, but the new range from 48
// to 72 has just 25 keys, so a kept index would point past their end. The button is forgotten too:
// the release after the change is silent.
TEST(Claviature, ARangeChangeForgetsTheHoveredKeyAndTheButton)
{
    auto c = keyboard();
    Spies spies(c.get());
    sendMouse(c.get(), QEvent::MouseMove, QPoint(405, 30));
    sendMouse(c.get(), QEvent::MouseButtonPress, QPoint(405, 30), Qt::LeftButton, Qt::LeftButton);
    spies.take();
    c->setPitches(48, 72);
    EXPECT_EQ(c->hoveredKey(), -1);
    sendMouse(c.get(), QEvent::MouseButtonRelease, QPoint(405, 30), Qt::LeftButton);
    EXPECT_EQ(spies.take(), QStringList());
}

TEST(Claviature, PedalFollowsTheControlKey)
{
    // Built without the helper, since the key presses need a window that is really shown and
    // exposed.
    auto c = std::make_unique<Claviature>();
    c->resize(880, 100);
    c->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.get()));
    QSignalSpy pedal(c.get(), &Claviature::si_pedalToggled);
    c->on_timer();
    EXPECT_EQ(pedal.count(), 0);

    QTest::keyPress(c.get(), Qt::Key_Control, Qt::ControlModifier);
    // The widget's own timer notices it.
    ASSERT_TRUE(pedal.wait(5000));
    ASSERT_EQ(pedal.count(), 1);
    EXPECT_TRUE(pedal[0][0].toBool());
    // Both the timer slot and a mouse move look at the control key. They must compare with the
    // last known state, or holding the key would report a toggle each time.
    c->on_timer();
    sendMouse(c.get(), QEvent::MouseMove, QPoint(10, 10));
    EXPECT_EQ(pedal.count(), 1) << "one toggle while it is held";

    QTest::keyRelease(c.get(), Qt::Key_Control, Qt::NoModifier);
    // The move notices the released key at once, without a wait for the timer as for the press.
    sendMouse(c.get(), QEvent::MouseMove, QPoint(20, 10));
    ASSERT_EQ(pedal.count(), 2);
    EXPECT_FALSE(pedal[1][0].toBool());
}

TEST(Claviature, StatusTextNamesTheHoveredKey)
{
    auto c = keyboard();
    QStatusBar bar;
    c->setStatusBar(&bar);
    sendMouse(c.get(), QEvent::MouseMove, QPoint(405, 30));
    EXPECT_EQ(bar.currentMessage(), "Taste: cis'/des'   MIDI-Nr: 61");
    sendMouse(c.get(), QEvent::MouseMove, QPoint(395, 80));
    EXPECT_EQ(bar.currentMessage(), "Taste: c'   MIDI-Nr: 60");
    sendLeave(c.get());
    EXPECT_EQ(bar.currentMessage(), "");

    // A status bar that goes away is forgotten.
    auto gone = std::make_unique<QStatusBar>();
    c->setStatusBar(gone.get());
    // Destroyed while still set on the keyboard. The next move must go through without touching
    // it; the hovered key shows that the move was handled.
    gone.reset();
    sendMouse(c.get(), QEvent::MouseMove, QPoint(405, 30));
    EXPECT_EQ(c->hoveredKey(), 61 - 21);
}

TEST(Claviature, KeyNamesAndColoursOnlyInsideTheRange)
{
    auto c = keyboard();
    EXPECT_EQ(c->keyName(61), "cis'/des'");
    EXPECT_EQ(c->keyName(21), QString(QChar(0x201E)) + "A");
    EXPECT_EQ(c->keyName(20), "");
    EXPECT_EQ(c->keyName(109), "");
    // One below and one above the range 21 to 108 are ignored, and so is INT_MIN, for which taking
    // off the lowest pitch before checking the range would overflow.
    c->setKeyColor(20, Qt::blue);
    c->setKeyColor(109, Qt::blue);
    c->setKeyColor(INT_MIN, Qt::blue);
    c->setKeyColor(64, Qt::blue);
    EXPECT_EQ(c->keyColor(64), QColor(Qt::blue));
    // Outside the range the answer is an invalid colour. A key inside it without a colour of its
    // own gives transparent, which is a valid one.
    EXPECT_FALSE(c->keyColor(20).isValid());
}

// ---- C names

TEST(Claviature, LabelRectanglesAndTheMiddleCSize)
{
    auto c = keyboard();
    // C4's key [390, 407] x [0, 100]: from the black keys' depth to 3 above the
    // front, less 20 % at each side and 10 % at each end.
    const QRectF label = c->labelRect(60 - 21);
    // The key is 17 wide, and 20 % is 3.4: 390 + 3.4 and 407 - 3.4. Along the key the space runs
    // from 60 to 97, 37 long, and 10 % is 3.7: 60 + 3.7 and 97 - 3.7.
    EXPECT_NEAR(label.left(), 393.4, 1e-9);
    EXPECT_NEAR(label.right(), 403.6, 1e-9);
    EXPECT_NEAR(label.top(), 63.7, 1e-9);
    EXPECT_NEAR(label.bottom(), 93.3, 1e-9);
    EXPECT_EQ(c->labelPixelSize(), -1) << "no C names";
    c->setCMarkerEnabled(true);
    // The size depends on the installed fonts: only its bounds are fixed.
    EXPECT_TRUE(c->labelPixelSize() == -1 || (c->labelPixelSize() >= 8 && c->labelPixelSize() <= 30));

    c->setMirrored(true);
    const QRectF mirrored = c->labelRect(60 - 21);
    EXPECT_NEAR(mirrored.top(), 100 - 93.3, 1e-9);
    EXPECT_NEAR(mirrored.bottom(), 100 - 63.7, 1e-9);

    auto v = keyboard(100, 880);
    v->setOrientation(Qt::Vertical);
    const QRectF upright = v->labelRect(60 - 21);
    // Upright, the depth gives left and right and the pitch runs upwards, so the right end 403.6
    // of the lying label becomes the top at 476.4.
    EXPECT_NEAR(upright.left(), 63.7, 1e-9);
    EXPECT_NEAR(upright.right(), 93.3, 1e-9);
    EXPECT_NEAR(upright.top(), 880 - 403.6, 1e-9);
    EXPECT_NEAR(upright.bottom(), 880 - 393.4, 1e-9);
}

// Paints the widget into an image at once, without waiting for a paint event. The fixed format
// without alpha makes whole images comparable with == and pixels readable as plain colours. At a
// device pixel ratio of 2 the image has twice the widget's width and height.
QImage grabbed(Claviature *c)
{
    return c->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Both ends of the loops belong to the area, as QRect's right and bottom are the last column and
// row inside it. The area must lie within the image.
bool anyPixel(const QImage &image, const QRect &area, const std::function<bool(QColor)> &test)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (test(pixel(image, x, y)))
                return true;
        }
    }
    return false;
}

TEST(Claviature, CNamesInsideTheRangeOnly)
{
    // C4 and C5 are the ends: no names at all.
    auto ends = keyboard(260, 100);
    ends->setPitches(60, 72);
    const QImage plain = grabbed(ends.get());
    ends->setCMarkerEnabled(true);
    EXPECT_EQ(grabbed(ends.get()), plain);

    // Inside the range: C4 in its custom marker (red), C5 in the default one.
    auto c = keyboard(500, 100);
    c->setPitches(55, 79);
    const QImage withoutNames = grabbed(c.get());
    c->setCMarkerEnabled(true);
    // The label size depends on the fonts of the machine; -1 says that none fits, and then there
    // is nothing painted to look for.
    if (c->labelPixelSize() < 0)
        GTEST_SKIP() << "no font fits middle C's label";
    const QImage withNames = grabbed(c.get());
    // Widened to whole pixels, so that no part of a label falls outside the area searched.
    const QRect c4 = c->labelRect(60 - 55).toAlignedRect(), c5 = c->labelRect(72 - 55).toAlignedRect();
    auto red = [](QColor p) { return p.red() > p.green() + 60; };
    // The default marker is black at about half opacity, which over a white key leaves a red value
    // near 127, well under 180. The same test on the picture without names finds nothing, so the
    // dark pixels do come from the text.
    auto darker = [](QColor p) { return p.red() < 180; };
    EXPECT_TRUE(anyPixel(withNames, c4, red));
    EXPECT_FALSE(anyPixel(withNames, c5, red));
    EXPECT_TRUE(anyPixel(withNames, c5, darker));
    EXPECT_FALSE(anyPixel(withoutNames, c5, darker));
}

// ---- painting

TEST(Claviature, PaintsGapsEdgeLineAndKeyFaces)
{
    auto c = keyboard();
    // Red for the edge line keeps it apart from the gaps: both would otherwise be (64, 64, 64).
    c->setTopEdgeColor(QColor(255, 0, 0));
    c->setKeyColor(64, QColor(0, 0, 255));
    c->setOctavSepColor(QColor(0, 255, 0));
    const QImage image = grabbed(c.get());
    ASSERT_EQ(image.size(), QSize(880, 100));

    for (int x = 20; x < 860; x += 7)
        EXPECT_EQ(pixel(image, x, 0), QColor(255, 0, 0)) << x;
    // The gap before every white key, below the black keys, and along the front.
    for (int pitch = 22; pitch <= 108; ++pitch) {
        // Looks at the first pixel column of a white key at depth 80, below the black keys, and at
        // the last row in the middle of the key. Black keys are told by their smaller depth.
        const int i = pitch - 21;
        // E4 has its overlay, C keys their octave line.
        if (c->keyRects()[i].height() < 100 || pitch == 64 || pitch % 12 == 0)
            continue;
        EXPECT_EQ(pixel(image, int(c->keyStartsPx()[i]), 80), QColor(64, 64, 64)) << pitch;
        EXPECT_EQ(pixel(image, int(c->keyRects()[i].center().x()), 99), QColor(64, 64, 64)) << pitch;
    }
    // Column 405 at depth 30 is on the black key 61, column 398 at depth 80 on C4's face. Their
    // shading is not fixed here, just a clear distance in brightness.
    const QColor black = pixel(image, 405, 30), white = pixel(image, 398, 80);
    EXPECT_LT(black.value() + 100, white.value());
    // E4 begins 10/3 slices after C4, at about 423.3, so column 428 is inside its face and clear
    // of the gap.
    EXPECT_EQ(pixel(image, 428, 80), QColor(0, 0, 255)) << "E4's overlay";
    // The octave line at the end of H3 (x = 390): three pixels wide.
    EXPECT_EQ(pixel(image, 389, 80), QColor(0, 255, 0));
    EXPECT_EQ(pixel(image, 390, 80), QColor(0, 255, 0));
    EXPECT_NE(pixel(image, 395, 80), QColor(0, 255, 0));
}

TEST(Claviature, EdgeLineFollowsOrientationAndMirror)
{
    const QColor red(255, 0, 0);
    auto m = keyboard();
    m->setTopEdgeColor(red);
    m->setMirrored(true);
    const QImage mirrored = grabbed(m.get());
    // Mirrored, the edge line is in the last row, and the black key shows at y = 70, a depth of
    // about 30. Upright, the line is in the first column and x is the depth.
    EXPECT_EQ(pixel(mirrored, 400, 99), red);
    EXPECT_NE(pixel(mirrored, 400, 0), red);
    EXPECT_EQ(pixel(mirrored, 395, 0), QColor(64, 64, 64)) << "the front gap is now at the top";
    EXPECT_LT(pixel(mirrored, 405, 70).value() + 100, pixel(mirrored, 398, 20).value());

    auto v = keyboard(100, 880);
    v->setOrientation(Qt::Vertical);
    v->setTopEdgeColor(red);
    const QImage vertical = grabbed(v.get());
    EXPECT_EQ(pixel(vertical, 0, 400), red);
    EXPECT_NE(pixel(vertical, 99, 400), red);
    EXPECT_LT(pixel(vertical, 30, 880 - 405).value() + 100, pixel(vertical, 80, 880 - 398).value());
}

// The user pointer comes back as it was given to setKeyPaintCallback and has to point to a vector
// of exactly this type, as the cast cannot check it. The filled corner covers part of the edge
// line and the first key, so its colour in the picture shows that the callback painted over them.
void paintCallback(void *user, Claviature *c, QPainter *painter, const QRect &updateRect)
{
    auto *calls = static_cast<std::vector<std::pair<Claviature *, QRect>> *>(user);
    calls->push_back({c, updateRect});
    painter->fillRect(QRect(0, 0, 4, 4), QColor(1, 2, 3));
}

TEST(Claviature, PaintCallbackDrawsLast)
{
    auto c = keyboard();
    std::vector<std::pair<Claviature *, QRect>> calls;
    c->setKeyPaintCallback(&calls, paintCallback);
    const QImage image = grabbed(c.get());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, c.get());
    EXPECT_EQ(calls[0].second, QRect(0, 0, 880, 100));
    EXPECT_EQ(pixel(image, 2, 2), QColor(1, 2, 3));
}

// Works out from the geometry which widths the caches should hold. Keys narrower than 2 pixels are
// left out, because they are painted without a pixmap.
std::set<int> keyWidths(const Claviature &c, bool black)
{
    std::set<int> widths;
    for (int i = 0; i < c.keyCount(); ++i) {
        const int w = int(c.keyEndsPx()[i] - c.keyStartsPx()[i]);
        if ((c.keyRects()[i].height() < c.keyboardDepth()) == black && w >= 2)
            widths.insert(w);
    }
    return widths;
}

std::set<int> asSet(const QVector<int> &v)
{
    return std::set<int>(v.begin(), v.end());
}

// Each key width is rendered once per geometry; at the screen's ratio (run again
// below with QT_SCALE_FACTOR=2).
void expectEachWidthRenderedOnce(const char *where)
{
    // 883 / 88 is a little over 10 pixels a slice, so keys of the same kind round to different
    // whole widths and the cache needs more than one pixmap for them.
    auto c = keyboard(883, 100);
    const int ratio = c->devicePixelRatio();
    const QImage first = grabbed(c.get());
    EXPECT_EQ(first.size(), QSize(883, 100) * ratio) << where;
    const int renders = c->keyPixmapRenderCount();
    EXPECT_EQ(asSet(c->cachedWhiteKeyWidths()), keyWidths(*c, false)) << where;
    EXPECT_EQ(asSet(c->cachedBlackKeyWidths()), keyWidths(*c, true)) << where;
    // Equal numbers mean that no width was rendered twice, although many keys share each one.
    EXPECT_EQ(renders, c->cachedWhiteKeyWidths().size() + c->cachedBlackKeyWidths().size()) << where;
    EXPECT_GE(c->cachedWhiteKeyWidths().size(), 2) << "883 pixels give white keys of two widths";

    EXPECT_EQ(grabbed(c.get()), first) << where;
    c->setMirrored(true);
    c->setTopEdgeColor(Qt::green);
    // Sets the same octave and markers again, which must not count as a change. The paint that
    // follows has to manage with the pixmaps already there.
    c->setCMarkerCustom({4}, c->cMarkers());
    grabbed(c.get());
    EXPECT_EQ(c->keyPixmapRenderCount(), renders) << where << ": no geometry change, no new pixmaps";

    // Another octave does count: the caches are empty as soon as the call returns, before anything
    // is painted.
    c->setCMarkerCustom({3}, c->cMarkers());
    EXPECT_TRUE(c->cachedWhiteKeyWidths().isEmpty()) << where << ": new markers, new geometry";
    c->resize(440, 100);
    grabbed(c.get());
    // The counter goes on from its old value and is not reset with the caches, so the new total is
    // the old one plus one rendering for each width now cached.
    EXPECT_EQ(c->keyPixmapRenderCount(),
              renders + c->cachedWhiteKeyWidths().size() + c->cachedBlackKeyWidths().size())
        << where;
}

TEST(Claviature, KeyPixmapsRenderedOncePerWidth)
{
    expectEachWidthRenderedOnce("ratio 1");
}

TEST(Claviature, KeyPixmapsAtPixelRatio2)
{
    // True in the child process started below, which runs this same test with the scale factor
    // set. The factor is read when the application starts, so this process cannot switch over by
    // itself.
    if (qApp->devicePixelRatio() == 2) {
        expectEachWidthRenderedOnce("ratio 2");
        return;
    }
    QProcess self;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", "2");
    self.setProcessEnvironment(env);
    self.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=Claviature.KeyPixmapsAtPixelRatio2"});
    ASSERT_TRUE(self.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(self.readAllStandardOutput());
    EXPECT_EQ(self.exitCode(), 0) << out.toStdString();
    // googletest also exits with 0 when the filter matches no test, so the output has to confirm
    // that one test ran and passed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

TEST(Claviature, NarrowKeysAreFilledWithoutPixmaps)
{
    // Under half a pixel a slice: no key is 2 pixels wide.
    auto c = keyboard(40, 8);
    // A slice is 40 / 88, about 0.45 pixels, and the widest white key, 7/4 of it, about 0.8. The
    // coloured key must still leave a bluish pixel although no pixmap is rendered.
    c->setKeyColor(60, Qt::blue);
    const QImage image = grabbed(c.get());
    EXPECT_EQ(image.size(), QSize(40, 8));
    EXPECT_EQ(c->keyPixmapRenderCount(), 0);
    EXPECT_TRUE(anyPixel(image, QRect(0, 0, 40, 8), [](QColor p) { return p.blue() > p.red() + 50; }));

    auto empty = keyboard(0, 0);
    empty->setCMarkerEnabled(true);
    empty->setOctavSepColor(Qt::green);
    // The empty keyboard is rendered onto an image of its own, filled first because a new QImage
    // has undefined contents. Names and octave lines are switched on so that their painting meets
    // the zero size too.
    QImage target(4, 4, QImage::Format_ARGB32);
    target.fill(Qt::white);
    empty->render(&target);
    EXPECT_EQ(empty->keyPixmapRenderCount(), 0);
}

TEST(Claviature, ResizeRecomputesAndSignals)
{
    auto c = keyboard();
    // Connected after the helper has done its own resizing, so the count covers the one resize
    // below. 440 / 88 gives 5 pixels a slice, and 0.6 of 50 gives the black depth of 30.
    QSignalSpy changed(c.get(), &Claviature::si_keyRectChanged);
    c->resize(440, 50);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(c->unit(), 5.0);
    EXPECT_EQ(c->blackDepth(), 30);
}

} // namespace
