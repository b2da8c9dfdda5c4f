// marisco-probe scale-lines and scroll-zoom: the lines of an axis scale, and a
// scroll-zoom bar driven by setters, mouse and wheel, as the views see them.
#include "ProbeCommand.h"

#include "gui/views/CPixelScale.h"
#include "gui/views/ScrollZoomWidget.h"

// Mouse events through the window system, as a person's would come: hover,
// held buttons and modifiers as the bar sees them in the program.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {

// Holds two commands that check their arguments strictly and then hand them to one class of the
// views. scale-lines makes a single call to CPixelScale and prints its lines. scroll-zoom shows a
// real ScrollZoomWidget and lets BarDriver apply the ops one after another, as setter calls or as
// mouse and wheel events. The state between ops is in the bar itself, including the last mouse
// position, kept as a property. Nothing is printed as JSON until all ops have succeeded.
bool parseInt(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

bool parseNumber(const QString &text, double *value)
{
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && std::isfinite(*value);
}

// Works for element types that convert to a QJsonValue; here these are int and double.
template<typename T> QJsonArray toJson(const std::vector<T> &v)
{
    QJsonArray a;
    for (const T &x : v)
        a.append(x);
    return a;
}

// The nine arguments are read by position. They are all checked before the scale is made, so
// calcScaleLines() gets a pixel range that is not empty, an axis with two different ends,
// exponents in order and distances of at least 1.
int runScaleLines(const QStringList &args)
{
    if (args.size() != 9)
        return probeFail("scale-lines: needs PX0 PX1 X0 X1 MANTISSAS MINEXP MAXEXP MINHELP MINMAIN");
    int px0 = 0, px1 = 0, minExp = 0, maxExp = 0, minHelp = 0, minMain = 0;
    double x0 = 0.0, x1 = 0.0;
    if (!parseInt(args[0], &px0) || !parseInt(args[1], &px1))
        return probeFail("scale-lines: PX0 and PX1 must be integers");
    if (!parseNumber(args[2], &x0) || !parseNumber(args[3], &x1))
        return probeFail("scale-lines: X0 and X1 must be numbers");
    if (!parseInt(args[5], &minExp) || !parseInt(args[6], &maxExp))
        return probeFail("scale-lines: MINEXP and MAXEXP must be integers");
    if (!parseInt(args[7], &minHelp) || !parseInt(args[8], &minMain))
        return probeFail("scale-lines: MINHELP and MINMAIN must be integers");
    const QString mantissas = args[4];
    if (mantissas.isEmpty())
        return probeFail("scale-lines: MANTISSAS needs digits out of 1, 2 and 5");
    // Order and repetition do not matter, as only the presence of each digit is asked later: "521"
    // and "1125" both mean the same as "125".
    for (const QChar c : mantissas) {
        if (c != '1' && c != '2' && c != '5')
            return probeFail("scale-lines: MANTISSAS takes only the digits 1, 2 and 5, not " + QString(c));
    }
    if (px0 >= px1)
        return probeFail("scale-lines: PX0 must be below PX1");
    // Only equal ends are refused. X0 may lie above X1, which gives an axis whose values fall from
    // left to right.
    if (x0 == x1)
        return probeFail("scale-lines: X0 and X1 must differ");
    // Equal exponents are allowed and leave a single power of ten.
    if (maxExp < minExp)
        return probeFail("scale-lines: MAXEXP must not be below MINEXP");
    if (minHelp < 1 || minMain < 1)
        return probeFail("scale-lines: MINHELP and MINMAIN must be at least 1");

    CPixelScale scale;
    scale.init(px0, px1, x0, x1);
    std::vector<int> pixels, kinds;
    std::vector<double> values;
    int decimals = 0, mantissa = 0;
    // The last five arguments are filled by the call. Pixels, kinds and values are printed as
    // separate arrays, not joined into one object per line.
    scale.calcScaleLines(mantissas.contains('1'), mantissas.contains('2'), mantissas.contains('5'), minExp, maxExp,
                         minHelp, minMain, pixels, kinds, values, decimals, mantissa);
    probePrintJson(QJsonObject{{"pixels", toJson(pixels)},
                               {"kinds", toJson(kinds)},
                               {"values", toJson(values)},
                               {"decimals", decimals},
                               {"mantissa", mantissa}});
    return 0;
}

// One op of scroll-zoom, applied to the bar; an error text for a bad one.
struct BarDriver
{
    // Not owned; the bar must live as long as the driver.
    ScrollZoomWidget *bar;

    // Mouse positions are given by their horizontal pixel alone; half the height keeps them inside
    // the bar whatever its size hint is.
    QPoint at(int p) const { return QPoint(p, bar->height() / 2); }

    void mouse(QTest::MouseAction action, int p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // A move names no button of its own. Whether it drags or only hovers depends on an earlier
        // press that has not been released.
        const Qt::MouseButton button = action == QTest::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QTest::mouseEvent(action, bar, button, mods, at(p));
    }

    void wheel(double notches, Qt::KeyboardModifiers mods)
    {
        const QPoint pos = at(bar->width() / 2);
        // Qt counts 120 units per wheel notch, so 1.5 notches become 180 and -1 becomes -120. The
        // turn is vertical only, and the pixel delta is left empty so that the angle is all the
        // bar has to go by.
        QWheelEvent event(pos, bar->mapToGlobal(pos), QPoint(), QPoint(0, int(std::lround(notches * 120.0))),
                          Qt::NoButton, mods, Qt::NoScrollPhase, false);
        // sendEvent() delivers at once, so the bar has handled the wheel before the next op is
        // applied.
        QApplication::sendEvent(bar, &event);
    }

    // Applies one op of the form name or name:value and returns an empty string, or the message
    // for a bad one. Values are checked before the bar is touched, so a refused op leaves it as it
    // was.
    QString apply(const QString &op)
    {
        // Splits at the first colon only, so any later colon stays in the value and is refused by
        // the number parsers.
        const int colon = op.indexOf(':');
        const QString name = colon < 0 ? op : op.left(colon);
        const QString value = colon < 0 ? QString() : op.mid(colon + 1);
        const bool hasValue = colon >= 0;
        double v = 0.0;
        int p = 0;
        // The one op without a value. It releases at the pixel of the last mouse op, or at 0 if
        // there was none. With a value, as in "release:5", it falls through to the unknown ops.
        if (name == "release" && !hasValue) {
            mouse(QTest::MouseRelease, bar->property("probeLastPos").toInt());
            return QString();
        }
        if (!hasValue)
            return "op " + op + " needs a value";
        if (name == "total") {
            const QStringList parts = value.split(',');
            double a = 0.0, b = 0.0;
            int mode = ScrollZoomWidget::KeepStart;
            // "0,10" keeps the default mode KeepStart, "0,10,2" names one, and "0" alone or a
            // fourth part is refused. The ends may be given in falling order; only equal ends are
            // refused below.
            if (parts.size() < 2 || parts.size() > 3 || !parseNumber(parts[0], &a) || !parseNumber(parts[1], &b)
                || (parts.size() == 3 && (!parseInt(parts[2], &mode) || mode < 0 || mode > 2)))
                return "total takes A,B[,MODE] with numbers A and B and a mode 0, 1 or 2";
            if (a == b)
                return "total needs two different ends";
            bar->setTotalX(a, b, mode);
        } else if (name == "underzoom") {
            if (!parseInt(value, &p) || p < 0 || p > 3)
                return "underzoom takes 0, 1, 2 or 3";
            bar->setUnderZoom(p);
        } else if (name == "maxzoom") {
            if (!parseNumber(value, &v) || v <= 0.0)
                return "maxzoom takes a number above 0";
            bar->setMaxZoomF(v, ScrollZoomWidget::KeepStart);
        } else if (name == "wheelstep" || name == "wheelbase" || name == "zoom" || name == "x1") {
            if (!parseNumber(value, &v))
                return name + " takes a number";
            if (name == "wheelstep")
                bar->setWheelScrollStep(v);
            else if (name == "wheelbase")
                bar->setWheelZoomBase(v);
            else if (name == "zoom")
                bar->setZoomF(v);
            else
                bar->setX1(v);
        } else if (name == "press" || name == "move" || name == "ctrlmove" || name == "click") {
            // Checked against the bar's present width: a bar 301 pixels wide takes 0..300.
            if (!parseInt(value, &p) || p < 0 || p >= bar->width())
                return name + " takes a pixel of the bar, 0.." + QString::number(bar->width() - 1);
            // Remembered for the release that may follow, either as an op or at the end of the
            // run.
            bar->setProperty("probeLastPos", p);
            if (name == "move") {
                mouse(QTest::MouseMove, p);
            } else if (name == "ctrlmove") {
                mouse(QTest::MouseMove, p, Qt::ControlModifier);
            } else {
                // The pointer is moved there first, so the bar sees a hover at this pixel before
                // the press, as with a real mouse.
                mouse(QTest::MouseMove, p);
                mouse(QTest::MousePress, p);
                // A press leaves the button down so that following moves drag; a click lets go at
                // the same pixel.
                if (name == "click") {
                    mouse(QTest::MouseRelease, p);
                    QElapsedTimer clock;
                    clock.start();
                    // A click can start an animation, and the next op or the final output would
                    // otherwise see the bar halfway. The wait stops after about two seconds even
                    // if the animation still runs.
                    while (bar->isAnimating() && clock.elapsed() < 2000)
                        QTest::qWait(10);
                }
            }
        } else if (name == "wheel" || name == "ctrlwheel") {
            // The limit keeps the wheel angle within an int: 1,000,000 notches give 120,000,000
            // units.
            if (!parseNumber(value, &v) || std::abs(v) > 1.0e6)
                return name + " takes a number of notches";
            wheel(v, name == "ctrlwheel" ? Qt::ControlModifier : Qt::NoModifier);
        } else {
            return "unknown op " + op;
        }
        return QString();
    }
};

// Makes and shows the bar, applies the ops in order and prints the state it ends in. An op is
// checked only when its turn comes, so a bad one ends the command after the earlier ones have run.
// Without ops the output is the bar's initial state.
int runScrollZoom(const QStringList &args)
{
    int width = 301;
    QStringList ops = args;
    // Recognised only as the first argument; further back it would be taken for an op and refused.
    if (!ops.isEmpty() && ops.first() == "--width") {
        if (ops.size() < 2 || !parseInt(ops[1], &width) || width < 1 || width > 10000)
            return probeFail("scroll-zoom: --width takes a width of 1..10000 pixels");
        ops = ops.mid(2);
    }
    ScrollZoomWidget bar;
    bar.resize(width, bar.sizeHint().height());
    bar.show();
    // The mouse events go through the window system, so the window has to be on the screen before
    // the first op.
    if (!QTest::qWaitForWindowExposed(&bar))
        return probeFail("scroll-zoom: cannot show the bar");
    BarDriver driver{&bar};
    for (const QString &op : ops) {
        const QString error = driver.apply(op);
        if (!error.isEmpty())
            return probeFail("scroll-zoom: " + error);
    }
    // A press without a release would leave the bar in the middle of a drag. Letting go at the
    // last position ends it, so the printed values are those after the drag.
    if (bar.isDragging())
        driver.mouse(QTest::MouseRelease, bar.property("probeLastPos").toInt());
    int offset = 0, end = 0, contentLen = 0;
    // Fills the three numbers that are printed as geometry, in the same order: offset, end,
    // content length.
    bar.getPixGeometry(offset, end, contentLen);
    probePrintJson(QJsonObject{{"x1", bar.x1()},
                               {"x2", bar.x2()},
                               {"zoomF", bar.zoomF()},
                               {"barStartPix", bar.barStartPix()},
                               {"barEndPix", bar.barEndPix()},
                               {"geometry", QJsonArray{offset, end, contentLen}},
                               {"statusTip", bar.statusTip()}});
    return 0;
}

} // namespace

MARISCO_PROBE_COMMAND("scale-lines", "PX0 PX1 X0 X1 MANTISSAS MINEXP MAXEXP MINHELP MINMAIN",
                      "the main and help lines of an axis scale of X0..X1 over pixels PX0..PX1 (MANTISSAS: the "
                      "allowed digits of 1, 2 and 5, e.g. 125 or 1) as JSON {pixels, kinds, values, decimals, "
                      "mantissa}",
                      runScaleLines);
MARISCO_PROBE_COMMAND("scroll-zoom", "[--width W] OP...",
                      "a horizontal scroll-zoom bar W pixels wide (default 301; the content view 100 pixels long) "
                      "after the ops total:A,B[,MODE] underzoom:M maxzoom:V wheelstep:S wheelbase:B zoom:F x1:V "
                      "press:P move:P ctrlmove:P release click:P wheel:N ctrlwheel:N, as JSON {x1, x2, zoomF, "
                      "barStartPix, barEndPix, geometry, statusTip}",
                      runScrollZoom);
