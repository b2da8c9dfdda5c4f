// The widget probe's axis scale lines and scroll-zoom bar, as a user runs them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "TestSupport.h"

using testing::marisco::runBuiltTool;
using testing::marisco::ToolRun;

namespace {

// Both subcommands, scale-lines and scroll-zoom, are driven by command-line words and answer with
// JSON. The helper runs one command line, records a failure unless it exits with 0, and returns
// the parsed answer; the refusal tests call runBuiltTool directly because they expect code 2. Each
// call is a new process, so a list of scroll-zoom operations starts from the default state and
// takes effect in the order given.
QJsonObject run(const QStringList &args)
{
    const ToolRun r = runBuiltTool("marisco-probe", args);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out).object();
}

// Makes pixel and kind lists comparable in one check, including their length and order.
QList<int> ints(const QJsonValue &v)
{
    QList<int> out;
    for (const QJsonValue &x : v.toArray())
        out << x.toInt();
    return out;
}

TEST(ProbeTool, ScaleLines)
{
    // The first four arguments are the pixel range and the value range. Here 100 pixels cover 0 to
    // 1, so the line at pixel 50, index 5, stands for 0.5.
    QJsonObject o = run({"scale-lines", "0", "100", "0", "1", "125", "-3", "3", "5", "40"});
    EXPECT_EQ(ints(o["pixels"]), QList<int>({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(ints(o["kinds"]), QList<int>({0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(o["mantissa"].toInt(), 5);
    EXPECT_EQ(o["decimals"].toInt(), 1);
    EXPECT_DOUBLE_EQ(o["values"].toArray()[5].toDouble(), 0.5);
    // The value range runs downwards, so pixel 0 now has the value 1. The fifth argument, 1
    // instead of 125, changes the kinds of the inner lines.
    o = run({"scale-lines", "0", "100", "1", "0", "1", "-3", "3", "5", "40"});
    EXPECT_EQ(ints(o["kinds"]), QList<int>({0, 2, 2, 2, 2, 1, 2, 2, 2, 2, 0}));
    EXPECT_DOUBLE_EQ(o["values"].toArray()[0].toDouble(), 1.0);
    o = run({"scale-lines", "0", "100", "0", "1e6", "125", "-3", "1", "5", "40"});
    // Finding no lines is a valid answer: run() still expects exit code 0.
    EXPECT_TRUE(o["pixels"].toArray().isEmpty());
}

TEST(ProbeTool, ScaleLinesRefusesWhatTheScaleWould)
{
    // Each row departs from the first good call of the test above in one respect: an empty pixel
    // or value range, swapped limits, a zero, an unknown 13, a word for a number, or too few
    // arguments.
    const QList<QStringList> bad = {
        {"100", "100", "0", "1", "125", "-3", "3", "5", "40"}, {"0", "100", "1", "1", "125", "-3", "3", "5", "40"},
        {"0", "100", "0", "1", "125", "3", "-3", "5", "40"},   {"0", "100", "0", "1", "125", "-3", "3", "0", "40"},
        {"0", "100", "0", "1", "125", "-3", "3", "5", "0"},    {"0", "100", "0", "1", "13", "-3", "3", "5", "40"},
        {"0", "100", "0", "x", "125", "-3", "3", "5", "40"},   {"0", "100", "0", "1"}};
    for (const QStringList &args : bad) {
        const ToolRun r = runBuiltTool("marisco-probe", QStringList{"scale-lines"} + args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        // Nothing may reach standard output on a refusal, so a caller cannot take a partial answer
        // for a result.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(ProbeTool, ScrollZoomSettersAndMouse)
{
    QJsonObject o = run({"scroll-zoom"});
    EXPECT_EQ(o["x1"].toDouble(), 0.0);
    EXPECT_EQ(o["x2"].toDouble(), 300.0);
    EXPECT_EQ(o["barStartPix"].toInt(), 0);
    EXPECT_EQ(o["barEndPix"].toInt(), 300);
    EXPECT_EQ(ints(o["geometry"]), QList<int>({0, 100, 100}));
    // The Ctrl key by its native name, as the program's translation of Qt names
    // it ("Strg" in German, "Ctrl" without a translation).
    const QString tip = o["statusTip"].toString();
    EXPECT_TRUE(tip == QString::fromUtf8("Scrollen: Balken ziehen.  Zoom: Ränder des Balkens ziehen (auch mit Strg).")
                || tip == QString::fromUtf8("Scrollen: Balken ziehen.  Zoom: Ränder des Balkens ziehen (auch mit Ctrl)."))
        << tip.toStdString();

    // A body drag, a page click that stops at the end, a one-sided zoom with Ctrl.
    o = run({"scroll-zoom", "zoom:1", "press:150", "move:170", "release"});
    // After zoom:1 the window is 100 to 200. The bar spans pixels 0 to 300, which are 301 pixels
    // for 300 units, so 20 pixels move it by 20 * 300 / 301 = 19.93.
    EXPECT_NEAR(o["x1"].toDouble(), 100 + 20 * 300.0 / 301.0, 1e-9);
    o = run({"scroll-zoom", "zoom:1", "x1:150", "click:290"});
    // A page is the window's width of 100. From 150 it would reach 250, but the window must end at
    // 300, so the start stops at 200.
    EXPECT_NEAR(o["x1"].toDouble(), 200.0, 1e-9);
    EXPECT_EQ(ints(o["geometry"]), QList<int>({200, 300, 300}));
    // Pixel 100 is the window's left edge. With Ctrl just that edge follows the mouse, and the
    // right one stays at exactly 200.
    o = run({"scroll-zoom", "zoom:1", "press:100", "ctrlmove:120", "release"});
    EXPECT_NEAR(o["x1"].toDouble(), 100 + 20 * 300.0 / 301.0, 1e-9);
    EXPECT_EQ(o["x2"].toDouble(), 200.0);
    // The wheel is off until switched on.
    o = run({"scroll-zoom", "zoom:1", "wheel:1"});
    EXPECT_EQ(o["x1"].toDouble(), 100.0);
    o = run({"scroll-zoom", "zoom:1", "wheelstep:0.05", "wheel:-2", "wheelbase:1.05", "ctrlwheel:1"});
    // The sum is twice the window's centre. Two wheel steps of 0.05 * 100 = 5 move the centre from
    // 150 to 160, and the zoom by Ctrl and wheel keeps it there while the factor becomes 1.05.
    EXPECT_NEAR(o["x1"].toDouble() + o["x2"].toDouble(), 2 * 160.0, 1e-9);
    EXPECT_NEAR(o["zoomF"].toDouble(), 1.05, 1e-9);
    // Under-zoom on a descending range in a narrower bar.
    o = run({"scroll-zoom", "--width", "101", "total:300,0", "underzoom:3", "zoom:0.1"});
    // Zoom 1 shows 100 units, so 0.1 shows 1000, far more than the total of 300. Centred on 150
    // that gives 650 and -350, in descending order like the total range.
    EXPECT_EQ(o["x1"].toDouble(), 650.0);
    EXPECT_EQ(o["x2"].toDouble(), -350.0);
    EXPECT_EQ(ints(o["geometry"]), QList<int>({-35, 65, 30}));
    EXPECT_EQ(o["barEndPix"].toInt(), 100);
}

TEST(ProbeTool, ScrollZoomRefusesUnknownOpsAndValues)
{
    // Besides unknown names and missing values, the rows hold values that parse but do not fit: an
    // empty total range, a press beyond the bar's last pixel 300, and three limits where two
    // belong.
    for (const QStringList &args :
         QList<QStringList>{{"jump:5"}, {"zoom:x"}, {"total:5,5"}, {"total:1"}, {"maxzoom:0"}, {"underzoom:4"},
                            {"press:400"}, {"x1"}, {"--width", "0"}, {"total:0,1,3"}}) {
        const ToolRun r = runBuiltTool("marisco-probe", QStringList{"scroll-zoom"} + args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

} // namespace
