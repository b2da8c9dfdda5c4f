// The widget probe's name tables and piano keyboard, as a user runs them.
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

// Both tests start marisco-probe through runBuiltTool, parse its standard output as JSON and
// compare entries with values written out here. The helper turns a JSON array into a QStringList,
// so that a whole table row is compared at once. Sizes are asserted before the tables are indexed
// by pitch, by semitones or by key. The keyboard test also loads the picture that the tool wrote
// and tries command lines that must end with exit code 2.
QStringList strings(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out << v.toString();
    return out;
}

TEST(ProbeTool, NameTables)
{
    const ToolRun r = runBuiltTool("marisco-probe", {"names"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();

    const QJsonArray pitches = o["pitchNames"].toArray();
    // The index is the MIDI number, and the table runs past MIDI's last pitch 127, up to 131.
    ASSERT_EQ(pitches.size(), 132);
    EXPECT_EQ(strings(pitches[60]), QStringList({"c'", "c'", "c'", "c'"}));
    // Columns 0 to 2 spell a black key as flat, as sharp and as both. The last column has one
    // usual name for each: cis' for 61, but b' for 70.
    EXPECT_EQ(strings(pitches[61]), QStringList({"des'", "cis'", "cis'/des'", "cis'"}));
    EXPECT_EQ(strings(pitches[70]), QStringList({"b'", "ais'", "ais'/b'", "b'"}));
    // The low octave's prefix is a low quotation mark, U+201A, not an ASCII comma, so it is built
    // from its code point.
    EXPECT_EQ(strings(pitches[24])[1], QString(QChar(0x201A)) + "C");
    EXPECT_EQ(strings(pitches[127])[1], "g\"\"\"");
    EXPECT_EQ(strings(pitches[131])[3], "h\"\"\"");

    const QJsonArray intervals = o["intervals"].toArray();
    // The index counts semitones: 14 is an octave (12) plus a major second (2), and 47 is three
    // octaves (36) plus a major seventh (11). Both ends, 0 and 48, have empty names.
    ASSERT_EQ(intervals.size(), 49);
    EXPECT_EQ(strings(intervals[0]), QStringList({"", ""}));
    EXPECT_EQ(strings(intervals[7]), QStringList({"Quinte", "Quinte"}));
    EXPECT_EQ(strings(intervals[14]), QStringList({"Okt. + gr. Sekunde", "Okt. + gr. Sek."}));
    EXPECT_EQ(strings(intervals[47])[0], "3 Okt. + gr. Septime");
    EXPECT_EQ(strings(intervals[48]), QStringList({"", ""}));

    const QJsonObject clefs = o["clefs"].toObject();
    EXPECT_EQ(clefs.size(), 16);
    EXPECT_EQ(clefs["88"].toString(), "Violinschlüssel");
    EXPECT_EQ(clefs["-1"].toString(), "Verschieden");
    EXPECT_EQ(clefs["-118"].toString(), "Bassschlüssel oktavierend nach unten");
    EXPECT_FALSE(clefs.contains("0"));
}

TEST(ProbeTool, PianoKeyboard)
{
    const QString dir = makeTempDir("probe-keyboard");
    const ToolRun r = runBuiltTool("marisco-probe", {"keyboard", dir + "/kb.png"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["size"].toArray(), QJsonArray({880, 100}));
    const QImage image(dir + "/kb.png");
    ASSERT_EQ(image.size(), QSize(880, 100));
    // pixel() returns alpha in the top byte, so the mask leaves red, green and blue to compare.
    EXPECT_EQ(image.pixel(440, 0) & 0xffffff, 0xff0000u) << "the red edge line";

    const QJsonArray keys = o["keys"].toArray();
    ASSERT_EQ(keys.size(), 88);
    EXPECT_EQ(keys.first()["pitch"].toInt(), 21);
    EXPECT_EQ(keys.last()["pitch"].toInt(), 108);
    EXPECT_EQ(keys.first()["start"].toDouble(), 0.0);
    EXPECT_EQ(keys.last()["end"].toDouble(), 880.0);
    // The keys start at pitch 21, hence the subtraction. Each of the 88 pitches gets 880 / 88 = 10
    // units, so pitch 60 starts at 39 * 10 = 390 and 61 at 400. The white key reaches on to 406.7,
    // under its black neighbour, and its pixel edge is rounded to 407.
    const QJsonObject c4 = keys[60 - 21].toObject(), cis4 = keys[61 - 21].toObject();
    EXPECT_EQ(c4["start"].toDouble(), 390.0);
    EXPECT_NEAR(c4["end"].toDouble(), 406.7, 1e-9);
    EXPECT_EQ(c4["startPx"].toDouble(), 390.0);
    EXPECT_EQ(c4["endPx"].toDouble(), 407.0);
    EXPECT_EQ(cis4["start"].toDouble(), 400.0);
    EXPECT_EQ(cis4["end"].toDouble(), 410.0);
    EXPECT_EQ(o["hover61"].toString(), "Taste: cis'/des'   MIDI-Nr: 61");

    const ToolRun bad = runBuiltTool("marisco-probe", {"keyboard", dir + "/missing/kb.png"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains("marisco-probe: cannot write")) << bad.err.toStdString();
    // A failed write must leave standard output empty, with no JSON that describes a picture which
    // does not exist.
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_EQ(runBuiltTool("marisco-probe", {"keyboard"}).code, 2);
    EXPECT_EQ(runBuiltTool("marisco-probe", {"names", "extra"}).code, 2);
}

} // namespace
