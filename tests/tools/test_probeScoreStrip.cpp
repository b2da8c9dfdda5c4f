// The widget probe's score strip as a person runs it: pages where the time axis
// has them, the pages announced per render, system times, filled notes on
// their pages, a drawn range, clefs' middle octaves, and exit code 2 for bad
// values and an unwritable picture.
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"

using testing::marisco::makeTempDir;
using testing::marisco::runBuiltTool;
using testing::marisco::ToolRun;

namespace {

// Each test lays out a score strip by running marisco-probe score-strip with durations, widths and
// further options, then checks the JSON it prints. The helper puts the subcommand first and the
// picture path last, and records a failure unless the exit code is 0. Calls that are meant to fail
// therefore go to runBuiltTool directly. Expected page edges are worked out here from the summed
// widths, the zoom and the scroll position, with a pixel of tolerance.
QJsonObject strip(const QStringList &args, const QString &out)
{
    const ToolRun r = runBuiltTool("marisco-probe", QStringList{"score-strip"} + args + QStringList{out});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out).object();
}

// Flattens a JSON array for comparison with a list. toInt() gives 0 for an entry that is not a
// number, so a wrong type shows up as a wrong value.
QList<int> ints(const QJsonValue &v)
{
    QList<int> out;
    for (const QJsonValue &x : v.toArray())
        out << x.toInt();
    return out;
}

TEST(ProbeScoreStrip, PagesStandWhereTheTimeAxisHasThem)
{
    const QString dir = makeTempDir("probe-strip");
    // Nine widths for eight durations: the first belongs to the lead-in before the first bar.
    const QList<int> widths = {1500, 5300, 5311, 4999, 6002, 5300, 5300, 5450, 5123};
    QStringList w;
    for (int x : widths)
        w << QString::number(x);
    // The zoom stands here twice, as the text passed on the command line and as the number used in
    // the expectations; the two must agree.
    struct Row
    {
        const char *zoom;
        double z;
        int scroll;
    };
    for (const Row &row : {Row{"1", 1.0, 0}, Row{"1.37", 1.37, 100}, Row{"0.5", 0.5, 3}}) {
        SCOPED_TRACE(row.zoom);
        const QJsonObject o = strip({"--durations", "1536,1536,1536,1536,1536,1536,1536,1536", "--widths", w.join(','),
                                     "--zoom", row.zoom, "--scroll", QString::number(row.scroll)},
                                    dir + "/strip.png");
        EXPECT_EQ(o["systems"].toInt(), 9);
        EXPECT_EQ(o["zoom"].toDouble(), row.z);
        const QJsonArray pages = o["pages"].toArray();
        ASSERT_EQ(pages.size(), 9);
        qint64 sum = 0;
        QList<int> visible;
        for (int i = 0; i < 9; ++i) {
            const QJsonObject p = pages[i].toObject();
            // Edges are scaled from the running sum of widths, so rounding errors do not add up
            // from page to page. The factor is a hundredth of the 3.7795 pixels per millimetre
            // used for the bottom edge. At zoom 1 the first page ends at 1500 * 0.0378 = 56.7.
            const double left = sum * 0.03779527559055119 * row.z - row.scroll;
            sum += widths[i];
            const double right = sum * 0.03779527559055119 * row.z - row.scroll;
            EXPECT_NEAR(p["left"].toDouble(), left, 1.0) << i;
            EXPECT_NEAR(p["right"].toDouble(), right, 1.0) << i;
            // The system stands 10 mm below the page's top.
            EXPECT_NEAR(p["top"].toDouble(), 0.0, 1.0);
            EXPECT_NEAR(p["bottom"].toDouble(), 63.20 * 3.7795275590551185 * row.z, 1.0);
            // A page counts as visible if it overlaps the 800 pixel wide picture. At zoom 1.37 and
            // scroll 100 the first page ends at 77.7 - 100 = -22.3 and drops out, which leaves
            // pages 1 to 4. At zoom 0.5 all nine show.
            if (right > 0 && left < 800)
                visible << i;
        }
        // Drawn pages announce themselves once, and again after the invalidation.
        const QJsonArray drawing = o["pageDrawing"].toArray();
        ASSERT_EQ(drawing.size(), 3);
        EXPECT_EQ(ints(drawing[0]), visible);
        EXPECT_TRUE(drawing[1].toArray().isEmpty());
        EXPECT_EQ(ints(drawing[2]), visible);
        EXPECT_EQ(QImage(dir + "/strip.png").size(), QSize(800, 300));
    }
}

TEST(ProbeScoreStrip, SystemTimesNotesRangesAndClefs)
{
    const QString dir = makeTempDir("probe-strip");
    // 3/4 with a quarter's upbeat: the lead-in, the short first bar, two bars.
    QJsonObject o = strip({"--meter", "3/4", "--durations", "768,1152,1152", "--widths", "2000,4000,6000,6000",
                           "--times", "0,767,768,3072,5000,-5", "--midi-base", "88,74,81,73,152,138,83,92"},
                          dir + "/times.png");
    // The lead-in takes no time, so it and the first bar both start at 0; the next starts add the
    // durations: 768, then 768 + 1152 = 1920.
    EXPECT_EQ(ints(o["systemStart"]), QList<int>({0, 0, 768, 1920}));
    QList<QList<int>> times;
    for (const QJsonValue &v : o["sysTimes"].toArray())
        times << ints(v);
    // Each pair is a system and the time within it. Time 0 belongs to system 1, not to the
    // lead-in, and 768 already opens system 2. Times past the end stay in the last system, 5000 -
    // 1920 = 3080, and the negative time is held at the start.
    EXPECT_EQ(times, QList<QList<int>>({{1, 0}, {1, 767}, {2, 0}, {3, 1152}, {3, 3080}, {1, 0}}));
    QList<QList<int>> bases;
    for (const QJsonValue &v : o["midiBase"].toArray())
        bases << ints(v);
    // Each pair repeats the value passed in, followed by the base found for it. The bases are all
    // multiples of 12: 36, 48 or 60.
    EXPECT_EQ(bases, QList<QList<int>>({{88, 60}, {74, 48}, {81, 60}, {73, 48}, {152, 48}, {138, 36}, {83, 60}, {92, 60}}));

    // Filled when drawn: the first voice's quarters on their pages, in order.
    o = strip({"--durations", "1536,1536,1536", "--widths", "1000,6000,6000,6000", "--fill"}, dir + "/fill.png");
    const QJsonArray pages = o["pages"].toArray();
    const QJsonArray rects = o["noteRects"].toArray();
    // Three bars of four quarters give twelve rectangles.
    ASSERT_EQ(rects.size(), 12);
    for (const QJsonValue &v : rects) {
        const QJsonObject r = v.toObject();
        // A rectangle names its page by index, and the lead-in counts as page 0. The strict
        // comparisons below keep a note from touching the page's edges.
        const QJsonObject page = pages[r["page"].toInt()].toObject();
        EXPECT_GT(r["left"].toDouble(), page["left"].toDouble());
        EXPECT_LT(r["right"].toDouble(), page["right"].toDouble());
    }
    // A range that a caller sets on an empty selection is drawn under cursor flags 0.
    o = strip({"--durations", "1536,1536,1536", "--widths", "1000,6000,6000,6000", "--fill", "--range", "1:1,2:2"},
              dir + "/range.png");
    EXPECT_GT(o["rangePixels"].toInt(), 1000);
    // The same position at both ends makes an empty range, a mere caret, which must colour
    // nothing.
    o = strip({"--durations", "1536,1536,1536", "--widths", "1000,6000,6000,6000", "--fill", "--range", "1:1,1:1"},
              dir + "/caret.png");
    EXPECT_EQ(o["rangePixels"].toInt(), 0);
}

TEST(ProbeScoreStrip, BadZoomsKeepTheLastGoodOneAndBadValuesEndWithCode2)
{
    const QString dir = makeTempDir("probe-strip");
    // These texts all parse as numbers but cannot serve as a zoom. The tool ignores them and still
    // exits with 0, unlike "abc" in the list further down, which is refused.
    for (const char *zoom : {"0", "1.7976931348623157e308", "nan", "-3"}) {
        SCOPED_TRACE(zoom);
        const QJsonObject o = strip({"--durations", "1536", "--widths", "3000,3000", "--zoom", zoom}, dir + "/z.png");
        EXPECT_EQ(o["zoom"].toDouble(), 1.0);
        const QJsonObject p = o["pages"].toArray()[1].toObject();
        // The layout must use the zoom of 1 as well, not just report it: 3000 * 0.0378 = 113.4.
        EXPECT_NEAR(p["left"].toDouble(), 3000 * 0.03779527559055119, 1.0);
    }
    // Widths summing beyond the int range.
    const QJsonObject o =
        strip({"--durations", "1536,1536,1536", "--widths", "2147483647,2147483647,2147483647,2147483647"},
              dir + "/wide.png");
    const QJsonArray pages = o["pages"].toArray();
    ASSERT_EQ(pages.size(), 4);
    // Each oversized width counts as 500000, so the fourth page starts at 1500000 * 0.0378, about
    // 56693, instead of at a wrapped negative sum.
    EXPECT_NEAR(pages[3].toObject()["left"].toDouble(), 3 * 500000 * 0.03779527559055119, 1.0);

    // Each row joins the subcommand and a picture path. In the last one that path directly follows
    // --zoom, where its value belongs. The scroll value is a valid number but too large for an
    // int.
    const QList<QStringList> bad = {
        {"--zoom", "abc"},       {"--widths", "0"},          {"--widths", "3000,-1"}, {"--widths", "1,x"},
        {"--size", "0x10"},      {"--size", "800"},          {"--meter", "3/5"},      {"--meter", "0/4"},
        {"--durations", "-1"},   {"--range", "1:0"},         {"--times", "1.5"},      {"--midi-base", "256"},
        {"--scroll", "9999999999"}, {"--frobnicate", "1"},   {"--zoom"},
    };
    for (const QStringList &args : bad) {
        const ToolRun r = runBuiltTool("marisco-probe", QStringList{"score-strip"} + args + QStringList{dir + "/b.png"});
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("score-strip")) << r.err.toStdString();
    }
    EXPECT_EQ(runBuiltTool("marisco-probe", {"score-strip"}).code, 2);
    // The path alone is a complete command line, so the failure comes from writing the picture and
    // not from the arguments.
    const ToolRun unwritable = runBuiltTool("marisco-probe", {"score-strip", dir + "/missing/folder/x.png"});
    EXPECT_EQ(unwritable.code, 2);
    EXPECT_TRUE(unwritable.err.contains("cannot write")) << unwritable.err.toStdString();
}

} // namespace
