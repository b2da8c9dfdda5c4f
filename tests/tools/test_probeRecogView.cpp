// The widget probe's recognition view and lane table, on a recording made with
// sox, as a user runs them: the modes' table with the display flags, the six
// pictures, the lanes of the recognised tones, and bad input.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "TestSupport.h"

using testing::marisco::makeTempDir;
using testing::marisco::runBuiltTool;
using testing::marisco::runTool;
using testing::marisco::ToolRun;

namespace {

// Each test gets its own temporary folder with a 1.5 second mono recording of two plucked tones,
// which sox synthesises in SetUp. The tests hand that recording to the recog-view and lanes
// subcommands of marisco-probe and check the JSON, the pictures and the exit codes. The
// expectations on lanes are relations between numbers, not fixed values, so they do not depend on
// exactly which tones are recognised.
class ProbeRecogView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = makeTempDir("proberecogview");
        wav = dir + "/two.wav";
        // With -n sox reads no input file and synth supplies the sound. If sox fails, the fatal
        // assertion in SetUp keeps googletest from running the test body, so no test works on a
        // missing recording.
        ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", wav, "synth", "1.5", "pluck", "C3",
                                    "pluck", "E4"}));
    }
    QString dir;
    QString wav;
};

TEST_F(ProbeRecogView, ShowsEachModeAsTabled)
{
    ToolRun r = runBuiltTool("marisco-probe", {"recog-view", wav, dir + "/plain"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject o = QJsonDocument::fromJson(r.out).object();
    const QJsonObject modes = o["modes"].toObject();
    ASSERT_EQ(modes.size(), 6);
    // QFileInfo::size() is 0 for a file that does not exist, so this one check catches both a
    // missing and an empty picture.
    for (int m = 0; m < 6; ++m)
        EXPECT_TRUE(QFileInfo(dir + QString("/plain/mode%1.png").arg(m)).size() > 0) << m;
    // The modes are keyed by their number as text. The checks take a few telling entries of each
    // mode, not the whole table.
    EXPECT_TRUE(modes["0"].toObject()["voicePanel"].toBool());
    EXPECT_FALSE(modes["0"].toObject()["analysis"].toBool());
    EXPECT_TRUE(modes["1"].toObject()["beatTitle"].toBool());
    EXPECT_TRUE(modes["2"].toObject()["pitchRanges"].toBool());
    EXPECT_TRUE(modes["3"].toObject()["split"].toBool());
    EXPECT_FALSE(modes["4"].toObject()["score"].toBool());
    EXPECT_EQ(modes["5"].toObject()["picture"].toString(), "spectrum");
    EXPECT_EQ(modes["5"].toObject()["scaleTitle"].toString(), QString::fromUtf8("↓ Frequenz"));
    for (const char *m : {"2", "3"})
        EXPECT_TRUE(modes[m].toObject()["tonesAction"].toBool());
    EXPECT_FALSE(modes["5"].toObject()["tonesAction"].toBool());
    EXPECT_EQ(o["sliders"].toArray(), (QJsonArray{120, 125, 100}));
    EXPECT_TRUE(o["guiData"].toObject()["valid"].toBool());
    EXPECT_FALSE(o["guiData"].toObject()["full"].toBool());

    // The second run gets its own output folder and differs in the three display flags. They must
    // reach modes 1 and 4, while mode 2 keeps its pitch scale in spite of the tempo curve.
    r = runBuiltTool("marisco-probe",
                     {"recog-view", wav, dir + "/flags", "--voices-always", "--barlines-always", "--tempo-curve"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject flagged = QJsonDocument::fromJson(r.out).object()["modes"].toObject();
    EXPECT_EQ(flagged["1"].toObject()["scale"].toString(), "tempo");
    EXPECT_EQ(flagged["1"].toObject()["scaleTitle"].toString(), QString::fromUtf8("↓ Tempo"));
    EXPECT_TRUE(flagged["4"].toObject()["voicePanel"].toBool());
    EXPECT_TRUE(flagged["4"].toObject()["beatStrip"].toBool());
    EXPECT_EQ(flagged["2"].toObject()["scale"].toString(), "pitch");
}

TEST_F(ProbeRecogView, LanesOfTheRecognisedTones)
{
    const ToolRun r = runBuiltTool("marisco-probe", {"lanes", wav, "--preset", "3"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray voices = QJsonDocument::fromJson(r.out).object()["voices"].toArray();
    // Without this check an empty result would pass, since the loops below would have nothing to
    // test.
    ASSERT_FALSE(voices.isEmpty());
    for (const QJsonValue &v : voices) {
        for (const QJsonValue &t : v.toArray()) {
            const QJsonObject tone = t.toObject();
            // Each pair holds the number of lanes and then the tone's own lane, counted from 0. So
            // {2, 1} passes, {2, 2} fails, and a single lane allows just {1, 0}. The size is
            // asserted first because the next lines index the pair.
            for (const char *k : {"frameLane", "quantLane"}) {
                const QJsonArray pair = tone[k].toArray();
                ASSERT_EQ(pair.size(), 2);
                EXPECT_GE(pair[0].toInt(), 1);
                EXPECT_GE(pair[1].toInt(), 0);
                EXPECT_LT(pair[1].toInt(), pair[0].toInt());
            }
            // Equal frames are allowed, for a tone that lasts a single frame.
            EXPECT_LE(tone["startFrame"].toInt(), tone["endFrame"].toInt());
        }
    }
}

TEST_F(ProbeRecogView, BadInputExitsWithTwo)
{
    // Each row is one full command line: a missing recording, a preset out of range or not a
    // number, absent arguments, and an unknown flag. The rows that use wav name a recording that
    // exists, so the refusal must come from the other arguments.
    const QList<QStringList> bad = {{"lanes", dir + "/missing.wav"},
                                    {"lanes", wav, "--preset", "14"},
                                    {"lanes", wav, "--preset", "x"},
                                    {"lanes"},
                                    {"recog-view", dir + "/missing.wav", dir + "/out"},
                                    {"recog-view", wav},
                                    {"recog-view", wav, dir + "/out", "--bogus"}};
    for (const QStringList &args : bad) {
        const ToolRun r = runBuiltTool("marisco-probe", args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        // The wording of the message is left open; it just has to be there.
        EXPECT_FALSE(r.err.isEmpty());
    }
}

} // namespace
