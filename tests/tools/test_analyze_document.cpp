// The analysis tool's run through the recognition document: the document's
// values in the JSON, the new-project answers (--first, --last, --singing,
// --karaoke), the cancels of every step (--cancel-at) and refused answers.
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "AnalyzeRun.h"
#include "TestSupport.h"

using testing::marisco::makeTempDir;
using testing::marisco::runTool;

namespace {

// A plucked melody, mono, 44.1 kHz, 2 s.
QString melody(const QString &dir)
{
    // Four notes of half a second each, so 4 * 0.5 * 44100 = 88200 samples. The sample numbers in
    // the tests below depend on this length.
    const QString wav = dir + "/tune.wav";
    const bool ok = runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", wav, "synth", "0.5", "pluck", "C4",
                                    ":", "synth", "0.5", "pluck", "E4", ":", "synth", "0.5", "pluck", "G4", ":",
                                    "synth", "0.5", "pluck", "C5"});
    // An empty string reports that sox failed; each caller asserts on it before it runs the tool.
    return ok ? wav : QString();
}

TEST(AnalyzeTool, DocumentOfANewProjectInTheJson)
{
    const QString dir = makeTempDir("analyze-doc");
    const QString wav = melody(dir);
    ASSERT_FALSE(wav.isEmpty());
    // Named by a relative path: the document keeps the absolute folder.
    const QString relative = QDir::current().relativeFilePath(wav);
    // relativeFilePath() may return an absolute path, for instance for another drive on Windows.
    // The test would then no longer cover relative names.
    ASSERT_TRUE(QDir::isRelativePath(relative));
    const ToolRun r = analyze({"--json", relative});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = jsonOut(r);
    const QJsonObject doc = o["document"].toObject();
    const QJsonObject ci = doc["contentInfo"].toObject();
    EXPECT_TRUE(ci["accepted"].toBool());
    EXPECT_EQ(ci["fileName"].toString(), "tune.wav");
    EXPECT_EQ(ci["absDir"].toString(), QDir(dir).absolutePath());
    EXPECT_EQ(ci["relDir"].toString(), "");
    // An MD5 sum has 16 bytes, written as 32 hex digits.
    EXPECT_EQ(ci["md5"].toString().size(), 32);
    EXPECT_EQ(ci["channels"].toInt(), 1);
    EXPECT_EQ(ci["numSamples"].toInt(), 88200);
    EXPECT_EQ(ci["sampleRate"].toInt(), 44100);
    EXPECT_FALSE(ci["singing"].toBool());
    EXPECT_EQ(ci["firstSample"].toInt(), 0);
    // The last sample is inclusive, so the whole recording of 88200 samples ends at 88199.
    EXPECT_EQ(ci["lastSample"].toInt(), 88199);
    EXPECT_EQ(ci["karaoke"].toInt(), 0);
    EXPECT_EQ(ci["numChannels"].toInt(), 1);
    EXPECT_EQ(ci["windowSec"].toDouble(), 0.1);
    EXPECT_EQ(ci["frameRate"].toDouble(), 100.0);
    EXPECT_EQ(ci["maxFrq"].toDouble(), 10000.0);
    EXPECT_EQ(ci["frameCount"].toInt(), doc["frameCount"].toInt());
    EXPECT_EQ(ci["binCount"].toInt(), 1025);
    EXPECT_EQ(doc["numChannels"].toInt(), 1);
    // The 2 s of the recording less the window of 0.1 s. At 100 frames per second the tolerance
    // amounts to two frames.
    EXPECT_NEAR(doc["duration"].toDouble(), 1.9, 0.02);
    EXPECT_EQ(doc["lowestPitch"].toInt(), 21);
    EXPECT_EQ(doc["highestPitch"].toInt(), 108);
    // Both limits count: 108 - 21 + 1 = 88.
    EXPECT_EQ(doc["numKeys"].toInt(), 88);
    // The standard pitch is determined from the sound, hence the wide tolerance around 440 Hz.
    EXPECT_NEAR(doc["stdPitchFrq"].toDouble(), 440.0, 15.0);
    EXPECT_EQ(doc["playCursor"].toDouble(), 0.0);
    EXPECT_EQ(doc["playStart"].toDouble(), 0.0);
    EXPECT_EQ(doc["voices"].toInt(), 2);
    const QJsonObject exp = doc["exportSettings"].toObject();
    // The title is taken from the recording's file name without its extension.
    EXPECT_EQ(exp["title"].toString(), "tune");
    EXPECT_TRUE(exp["fileName"].toString().endsWith("/tune")) << exp["fileName"].toString().toStdString();

    EXPECT_EQ(o["loadProtocol"].toObject()["text"].toString(), "Lade Audio-Datei...");
    const QJsonArray group = o["workGroup"].toArray();
    const char *steps[] = {"SPEC", "CARPET", "TUNE", "KEY", "ONSETS"};
    // Fatal, because the loop below indexes five entries. Their order is checked as well, not just
    // their presence.
    ASSERT_EQ(group.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(group[i].toObject()["name"].toString(), steps[i]);
        EXPECT_EQ(group[i].toObject()["progress"].toDouble(), 1.0) << steps[i];
    }
    EXPECT_EQ(group[0].toObject()["text"].toString(), "Berechne Spektrum...");
    const QJsonObject fin = o["finishing"].toObject();
    EXPECT_EQ(fin["runs"].toInt(), 1);
    EXPECT_EQ(fin["progress"].toDouble(), 1.0);
    // The list holds exactly one entry, which appears in the JSON as the decimal number 48.
    EXPECT_EQ(fin["changed"].toArray(), QJsonArray({0x30}));
    // Only the presence of each stage is checked, since the measured times differ from run to run.
    const QJsonObject secs = o["seconds"].toObject();
    for (const char *stage : {"load", "spectrum", "carpet", "stdPitch", "key", "toneAreas", "beats", "notes", "total"})
        EXPECT_TRUE(secs.contains(stage)) << stage;
}

TEST(AnalyzeTool, NewProjectAnswers)
{
    const QString dir = makeTempDir("analyze-answers");
    const QString wav = melody(dir);
    ASSERT_FALSE(wav.isEmpty());
    // Both ends are included: 66149 - 22050 + 1 = 44100 samples, exactly one second from the
    // middle of the recording.
    const ToolRun r = analyze({"--json", "--first", "22050", "--last", "66149", "--karaoke", wav});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject doc = jsonOut(r)["document"].toObject();
    const QJsonObject ci = doc["contentInfo"].toObject();
    EXPECT_EQ(ci["firstSample"].toInt(), 22050);
    EXPECT_EQ(ci["lastSample"].toInt(), 66149);
    // Karaoke implies singing; a mono recording keeps the answer as given.
    EXPECT_TRUE(ci["singing"].toBool());
    EXPECT_EQ(ci["karaoke"].toInt(), 1);
    // The chosen second less the 0.1 s window, as with the 1.9 s of the whole recording.
    EXPECT_NEAR(doc["duration"].toDouble(), 0.9, 0.02);

    const ToolRun singing = analyze({"--json", "--singing", wav});
    ASSERT_EQ(singing.code, 0) << singing.err.toStdString();
    const QJsonObject ci2 = jsonOut(singing)["document"].toObject()["contentInfo"].toObject();
    EXPECT_TRUE(ci2["singing"].toBool());
    // The implication goes one way: karaoke switches singing on, but singing alone leaves karaoke
    // off.
    EXPECT_EQ(ci2["karaoke"].toInt(), 0);
    // Without --first and --last the range covers the whole recording.
    EXPECT_EQ(ci2["lastSample"].toInt(), 88199);
}

TEST(AnalyzeTool, RefusedAnswersAndBadValuesExitWithTwo)
{
    const QString dir = makeTempDir("analyze-refused");
    const QString wav = melody(dir);
    ASSERT_FALSE(wav.isEmpty());
    // The first four rows hold proper numbers that do not fit this recording: below 0, beyond
    // 88199, or a first sample that is not before the last. The other three cannot be read as
    // option values at all.
    const struct
    {
        QStringList args;
        const char *stderrStart;
        // True where the answer is refused for this recording; the error then has to appear in the
        // JSON too. For values that are already unreadable as options, stdout is not checked.
        bool json;
    } rows[] = {
        {{"--first", "-1"}, "marisco-analyze: --first and --last", true},
        {{"--last", "88200"}, "marisco-analyze: --first and --last", true},
        {{"--first", "100", "--last", "100"}, "marisco-analyze: --first and --last", true},
        {{"--first", "500", "--last", "100"}, "marisco-analyze: --first and --last", true},
        {{"--first", "x"}, "marisco-analyze: --first", false},
        {{"--last", "1e3"}, "marisco-analyze: --last", false},
        {{"--cancel-at", "NOTES"}, "marisco-analyze: --cancel-at", false},
    };
    for (const auto &row : rows) {
        const ToolRun r = analyze(QStringList{"--json"} + row.args + QStringList{wav});
        EXPECT_EQ(r.code, 2) << row.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(row.stderrStart)) << r.err.toStdString();
        if (row.json) {
            EXPECT_TRUE(jsonOut(r).contains("error")) << r.out.toStdString();
        }
    }
}

// The parameter is the name of a step as --cancel-at takes it. Every step gets its own run with a
// newly made recording.
class AnalyzeCancel : public ::testing::TestWithParam<const char *>
{
};

TEST_P(AnalyzeCancel, CancelAtAStepExitsWithTwo)
{
    const QString dir = makeTempDir("analyze-cancel");
    const QString wav = melody(dir);
    ASSERT_FALSE(wav.isEmpty());
    const ToolRun r = analyze({"--json", "--cancel-at", GetParam(), wav});
    EXPECT_EQ(r.code, 2);
    // Nothing but this word may stand on stderr, and the JSON has to carry the same text as its
    // error.
    EXPECT_EQ(r.err.trimmed(), "CANCEL");
    EXPECT_EQ(jsonOut(r)["error"].toString(), "CANCEL");
}

// LOAD and DIALOG are accepted in addition to the five steps of the work group. NOTES is missing
// on purpose: the test of bad values expects it to be rejected. The names double as test name
// suffixes.
INSTANTIATE_TEST_SUITE_P(Steps, AnalyzeCancel,
                         ::testing::Values("LOAD", "DIALOG", "SPEC", "CARPET", "TUNE", "KEY", "ONSETS"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
