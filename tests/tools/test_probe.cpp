// The widget probe as a user runs it: its pictures, its JSON and its exit codes.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "TestSupport.h"

using testing::marisco::makeTempDir;
using testing::marisco::runBuiltTool;
using testing::marisco::ToolRun;

namespace {

ToolRun probe(const QStringList &args)
{
    return runBuiltTool("marisco-probe", args);
}

// Reads a scene's reported [width, height]. Anything but a two-element array gives the invalid
// QSize(-1, -1), which no loaded picture can equal, so a missing size fails the comparison.
QSize sizeOf(const QJsonObject &scene)
{
    const QJsonArray a = scene["size"].toArray();
    return a.size() == 2 ? QSize(a[0].toInt(), a[1].toInt()) : QSize();
}

// Counts the pixels in one row that have exactly this colour. The mask drops the alpha byte on
// both sides, so only red, green and blue decide.
int columnsOfColour(const QImage &image, int row, QRgb colour)
{
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += (image.pixel(x, row) & 0xffffff) == (colour & 0xffffff);
    return n;
}

TEST(ProbeTool, WidgetScenes)
{
    // The nested folder does not exist yet; the probe has to create both levels.
    const QString dir = makeTempDir("probe") + "/new/folder";
    const ToolRun r = probe({"widgets", dir});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    // QJsonObject returns its keys sorted, so the expected names stand in alphabetical order
    // whatever order the probe wrote them in.
    EXPECT_EQ(o.keys(), QStringList({"slider-marks", "spin-scale", "volume", "volume-disabled"}));
    for (const QString &scene : o.keys()) {
        const QImage image(dir + "/" + scene + ".png");
        ASSERT_FALSE(image.isNull()) << scene.toStdString();
        EXPECT_EQ(image.size(), sizeOf(o[scene].toObject())) << scene.toStdString();
    }

    // Twice the volume slider's preferred size.
    const QSize volume = sizeOf(o["volume"].toObject());
    EXPECT_EQ(volume.width(), 140);
    EXPECT_GE(volume.height(), 32);
    EXPECT_EQ(volume.height() % 2, 0);
    EXPECT_EQ(sizeOf(o["volume-disabled"].toObject()), volume);
    const QImage enabled(dir + "/volume.png"), disabled(dir + "/volume-disabled.png");
    // Counted from the right and bottom edges because only the width is fixed. At width 140 the
    // point lies at x = 137.
    const QPoint inWedge(volume.width() - 3, volume.height() - 5);
    EXPECT_EQ(enabled.pixel(inWedge) & 0xffffff, 0x00b4ffu) << "(0, 180, 255)";
    EXPECT_EQ(disabled.pixel(inWedge) & 0xffffff, QColor(162, 180, 188).rgb() & 0xffffff);

    // Five half-height marks below the groove: four grey, the middle one black and 2 wide.
    const QImage marks(dir + "/slider-marks.png");
    // Finds the topmost row with exactly four grey pixels, which is one per grey mark. Rows with
    // any other count are passed over, and -1 remains if no row fits, which the assertion below
    // reports.
    int markRow = -1;
    for (int y = 0; y < marks.height() && markRow < 0; ++y) {
        if (columnsOfColour(marks, y, qRgb(128, 128, 128)) == 4)
            markRow = y;
    }
    ASSERT_GE(markRow, 0);
    EXPECT_EQ(columnsOfColour(marks, markRow, qRgb(0, 0, 0)), 2);

    // The raw values are hundredths of the millimetres shown: typing 297 gives 29700, one step up
    // adds 100, which is 1 mm, and typing 0.5 gives 50.
    const QJsonObject spin = o["spin-scale"].toObject();
    EXPECT_EQ(spin["shown"].toString(), "210.00 mm");
    EXPECT_EQ(spin["typed297"].toDouble(), 29700.0);
    EXPECT_EQ(spin["stepUp"].toDouble(), 29800.0);
    EXPECT_EQ(spin["typedHalf"].toDouble(), 50.0) << "0.5 mm lies inside the shown range";
}

TEST(ProbeTool, UsageErrorsAndUnwritableOutput)
{
    const ToolRun none = probe({});
    EXPECT_EQ(none.code, 2);
    EXPECT_TRUE(none.err.contains("marisco-probe: no subcommand"));
    EXPECT_TRUE(none.err.contains("widgets OUTDIR")) << "the usage lists the subcommands";

    const ToolRun unknown = probe({"gadgets"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains("unknown subcommand gadgets"));

    // The subcommand exists but its output folder is missing.
    EXPECT_EQ(probe({"widgets"}).code, 2);

    const QString dir = makeTempDir("probe-bad");
    // A plain file stands where a folder is needed, so creating a folder beneath it fails whatever
    // rights the user has.
    QFile blocker(dir + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ToolRun bad = probe({"widgets", dir + "/file/sub"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains("marisco-probe: cannot create")) << bad.err.toStdString();
    EXPECT_TRUE(bad.out.isEmpty());

    // A folder where a picture should go.
    ASSERT_TRUE(QDir().mkpath(dir + "/out/volume.png"));
    const ToolRun blocked = probe({"widgets", dir + "/out"});
    EXPECT_EQ(blocked.code, 2);
    EXPECT_TRUE(blocked.err.contains("marisco-probe: cannot write")) << blocked.err.toStdString();
    // A run that fails while writing its pictures prints no JSON either.
    EXPECT_TRUE(blocked.out.isEmpty());
}

TEST(ProbeTool, ButtonScenes)
{
    const QString dir = makeTempDir("probe-buttons") + "/out";
    const ToolRun r = probe({"buttons", dir});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["switchClicks"].toArray(), QJsonArray{true});
    // The default of true makes a missing key fail here; without it, an absent value would read as
    // false and pass.
    EXPECT_EQ(o["checkedAfterRightClick"].toBool(true), false);
    EXPECT_EQ(o["triggersPerClick"].toInt(), 1) << "binding twice must not trigger twice";
    EXPECT_EQ(o["pushText"].toString(), "Speichern");

    // Without a style sheet the switch is a check box, pixel for pixel.
    const QImage asCheckBox(dir + "/checkbox.png"), plain(dir + "/qcheckbox.png");
    // One null check is enough: if only the other picture failed to load, the comparison below
    // would fail.
    ASSERT_FALSE(asCheckBox.isNull());
    EXPECT_EQ(asCheckBox, plain);

    const QJsonArray hint = o["switchSizeHint"].toArray();
    ASSERT_EQ(hint.size(), 2);
    const QSize size(hint[0].toInt(), hint[1].toInt());
    // Fusion's check box is 15 high: a 15 x 26 track (25.5 rounded away from zero), 2 above and below.
    EXPECT_EQ(size, QSize(26, 19));
    for (const char *name : {"on", "off", "half", "disabled"}) {
        const QImage image(dir + "/" + name + ".png");
        ASSERT_EQ(image.size(), size) << name;
    }
    // The middle row, 19 / 2 = 9, crosses both track and knob, so one x per check tells them
    // apart.
    const int mid = size.height() / 2;
    // Loads the picture anew for each sample and drops the alpha byte, so the results compare with
    // plain RGB numbers.
    auto rgb = [&](const char *name, int x) { return QImage(dir + "/" + name + ".png").pixel(x, mid) & 0xffffff; };
    EXPECT_EQ(rgb("on", 4), 0x0058b0u) << "track in the switch colour";
    // The knob samples mirror each other in the 26 wide picture: x = 18 when on, x = 7 when off,
    // each 7 pixels from its own end.
    EXPECT_EQ(rgb("on", 26 - 8), 0xffffffu) << "white knob at the far end";
    EXPECT_EQ(rgb("off", 26 - 4), 0xf7f7f7u);
    EXPECT_EQ(rgb("off", 7), 0xffffffu);
    EXPECT_EQ(rgb("half", 13), 0xf7f7f7u) << "no knob in the middle";
    EXPECT_EQ(rgb("disabled", 26 - 8), 0xbdbdbdu);

    const QString blocked = makeTempDir("probe-buttons-bad") + "/file";
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Here the output folder itself is an existing file.
    const ToolRun bad = probe({"buttons", blocked});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains("marisco-probe: cannot create")) << bad.err.toStdString();
    EXPECT_EQ(probe({"buttons"}).code, 2);
}

} // namespace
