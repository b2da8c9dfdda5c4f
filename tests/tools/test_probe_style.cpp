// marisco-probe style as a user runs it: sizes and macros at two ratios, the expanded
// sheet, the icon files, a rendered icon and the exit codes.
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

// The screen ratio is set through QT_SCALE_FACTOR, which the started tool inherits and Qt reads at
// its start. The helper therefore changes this process's own environment around each run and puts
// the earlier value back afterwards, so one test's ratio does not reach the next. Without a factor
// the variable is removed, which keeps a setting in the user's shell from changing the results.
// The tests then check sizes, expanded style sheets and icons from the tool's output and files.
ToolRun probeStyle(const QStringList &args, const QByteArray &scaleFactor = QByteArray())
{
    const QByteArray before = qgetenv("QT_SCALE_FACTOR");
    if (scaleFactor.isEmpty())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", scaleFactor);
    const ToolRun r = runBuiltTool("marisco-probe", QStringList{"style"} + args);
    if (before.isEmpty())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", before);
    return r;
}

TEST(ProbeTool, StyleSizesFollowTheRatio)
{
    // toolBar and dpr depend on the ratio; the other sizes are the same in both rows. dpr is text
    // because the macros are substituted as text.
    struct Row
    {
        QByteArray scale;
        double ratio;
        int toolBar;
        const char *dpr;
    };
    // A ratio of 1.5 gives the DPR macro 2, a whole number, while devicePixelRatio still reports
    // 1.5.
    for (const Row &row : {Row{"1", 1.0, 20, "1"}, Row{"1.5", 1.5, 21, "2"}}) {
        const ToolRun r = probeStyle({"--sizes"}, row.scale);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        EXPECT_EQ(o["devicePixelRatio"].toDouble(), row.ratio);
        EXPECT_EQ(o["normal"].toInt(), 16);
        EXPECT_EQ(o["toolBar"].toInt(), row.toolBar);
        EXPECT_EQ(o["largeToolBar"].toInt(), 24);
        EXPECT_EQ(o["large"].toInt(), 32);
        // This factor is separate from the screen ratio and stays 1 in both rows, as does its
        // macro SCF.
        EXPECT_EQ(o["scaleFactor"].toDouble(), 1.0);
        const QJsonObject macros = o["macros"].toObject();
        EXPECT_EQ(macros["DPR"].toString(), row.dpr);
        EXPECT_EQ(macros["COL_PRG"].toString(), "#ff004d33");
        // Both %1 markers are replaced by the one arg() call, giving "21px 21px" at ratio 1.5.
        EXPECT_EQ(macros["TOOLBAR_ICON_SIZE"].toString(), QString("%1px %1px").arg(row.toolBar));
        EXPECT_EQ(macros["SCF"].toString(), "1.000");
    }
}

TEST(ProbeTool, StyleExpandsTheSheet)
{
    const ToolRun builtIn = probeStyle({"--expand", "--font-pt", "9"}, "2");
    ASSERT_EQ(builtIn.code, 0) << builtIn.err.toStdString();
    // Qt reports a sheet it cannot parse on standard error, so the absence of that word shows that
    // the expanded sheet is valid.
    EXPECT_FALSE(builtIn.err.contains("parse")) << builtIn.err.toStdString();
    // 16.2pt is 1.8 times the 9 points passed with --font-pt.
    EXPECT_TRUE(builtIn.out.contains("font-size: 16.2pt;"));
    EXPECT_TRUE(builtIn.out.contains("#ff004d33"));
    // No conditional and no INT( call may be left over in the expanded text.
    EXPECT_FALSE(builtIn.out.contains("ENDIF"));
    EXPECT_FALSE(builtIn.out.contains("INT("));
    // The block for high-resolution screens only at ratio 2.
    const ToolRun one = probeStyle({"--expand"}, "1");
    ASSERT_EQ(one.code, 0);
    EXPECT_GT(builtIn.out.count("width: 2px;"), one.out.count("width: 2px;"));

    const QString source = makeTempDir("probe-style") + "/sheet.css";
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // With SCF at 1, INT(SCF*4) becomes 4. The IS_MAC block must vanish together with its IF and
    // ENDIF lines, so the expected text holds for platforms other than macOS. The last rule lacks
    // its closing brace on purpose, to provoke Qt's parse message.
    f.write("QLabel { margin: INT(SCF*4)px; }\nIF(IS_MAC)\nQLabel { color: red; }\nENDIF\nQWidget { color: blue \n");
    // Closing flushes the sheet to disk before the tool opens it.
    f.close();
    const ToolRun own = probeStyle({"--expand", "--source", source});
    // A sheet that Qt cannot parse is still expanded and printed with exit code 0; the complaint
    // goes to standard error alone.
    ASSERT_EQ(own.code, 0);
    EXPECT_TRUE(own.out.startsWith("QLabel { margin: 4px; }\nQWidget { color: blue \n")) << own.out.toStdString();
    // Qt's own report of the unfinished rule.
    EXPECT_TRUE(own.err.contains("parse")) << own.err.toStdString();
}

TEST(ProbeTool, StyleListsAndRendersIcons)
{
    const ToolRun list = probeStyle({"--list-icons"});
    ASSERT_EQ(list.code, 0);
    // Splitting into lines makes contains() compare whole file names, so a longer name that
    // includes the wanted one does not count.
    const QList<QByteArray> files = list.out.split('\n');
    for (const char *file : {"soundPlay.svg", "warnField_20.png", "incl-accept.svg", "vltTrellune-light_1024.png"})
        EXPECT_TRUE(files.contains(file)) << file;

    const QString dir = makeTempDir("probe-icon");
    // The same icon is rendered twice, differing only in --disabled, so that the two pictures can
    // be compared at one pixel.
    for (bool disabled : {false, true}) {
        const QString out = dir + (disabled ? "/off.png" : "/on.png");
        QStringList args{"--icon", "soundPlay-green", "--size", "32x32", "--out", out};
        if (disabled)
            args << "--disabled";
        const ToolRun r = probeStyle(args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(r.out).object()["size"].toArray(), QJsonArray({32, 32}));
    }
    const QImage on(dir + "/on.png"), off(dir + "/off.png");
    ASSERT_EQ(on.size(), QSize(32, 32));
    // This pixel lies inside the icon's shape: fully opaque when enabled, and at 0.3 * 255 = 76.5
    // when disabled. The tolerance of 3 leaves room for rounding.
    const QPoint inside(14, 16);
    EXPECT_EQ(qAlpha(on.pixel(inside)), 255);
    EXPECT_NEAR(qAlpha(off.pixel(inside)), 0.3 * 255, 3);
}

TEST(ProbeTool, StyleBadArguments)
{
    const QString dir = makeTempDir("probe-style-bad");
    // The rows cover no action, two actions at once, malformed and zero sizes, an unwritable
    // picture, an unknown icon, a missing sheet, a font size that is no number, and --out without
    // an icon.
    for (const QStringList &args :
         {QStringList{}, QStringList{"--bogus"}, QStringList{"--sizes", "--expand"},
          QStringList{"--icon", "add", "--size", "3y3", "--out", dir + "/x.png"},
          QStringList{"--icon", "add", "--size", "0x3", "--out", dir + "/x.png"},
          QStringList{"--icon", "add", "--size", "16x16", "--out", dir + "/no/such/folder/x.png"},
          QStringList{"--icon", "noSuchIcon", "--size", "16x16", "--out", dir + "/x.png"},
          QStringList{"--expand", "--source", dir + "/missing.css"}, QStringList{"--expand", "--font-pt", "x"},
          QStringList{"--sizes", "--out", dir + "/x.png"}}) {
        const ToolRun r = probeStyle(args);
        EXPECT_EQ(r.code, 2) << args.join(" ").toStdString();
        // The prefix shows that the style subcommand itself refused the arguments.
        EXPECT_TRUE(r.err.contains("marisco-probe: style:")) << args.join(" ").toStdString();
    }
}

} // namespace
