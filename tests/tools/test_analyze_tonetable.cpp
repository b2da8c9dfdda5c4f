// The analysis tool's view of the tone table on a held chord: the archive
// bytes it writes read back into the same table, the range queries it prints
// are the table's own, and the notes listing follows the tone lists.
#include "AnalyzeRun.h"
#include "ArchiveSupport.h"
#include "TestSupport.h"
#include "kernel/recogDoc/RecogToneTable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>

using testing::marisco::makeTempDir;
using testing::marisco::runTool;

namespace {

// A plucked C3 for 1 s, then C4 E4 G4 together for 2 s.
QString heldChord(const QString &dir)
{
    const QString lead = dir + "/lead.wav";
    const QString chord = dir + "/chord.wav";
    const QString wav = dir + "/held.wav";
    // Both parts are 44100 Hz mono because sox joins only files of equal rate and channel count.
    // In the chord, remix - mixes the three plucked channels into one and gain -n -3 sets its peak
    // to -3 dB. The && chain stops at the first run that fails.
    const bool ok = runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", lead, "synth", "1", "pluck", "C3"}) &&
                    runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", chord, "synth", "2", "pluck", "C4",
                                    "pluck", "E4", "pluck", "G4", "remix", "-", "gain", "-n", "-3"}) &&
                    runTool("sox", {lead, chord, wav});
    // An empty path reports a failed sox run; the test asserts on it before it starts the tool.
    return ok ? wav : QString();
}

// Turns a JSON array of arrays into one vector of ints per voice, so that it compares directly
// with the result of a range query on the table. A missing key or a value that is no array gives
// an empty result, which the size checks against voiceCount() catch.
std::vector<std::vector<int>> voiceLists(const QJsonValue &v)
{
    std::vector<std::vector<int>> out;
    for (const QJsonValue &list : v.toArray()) {
        // The vector is added before its numbers, so a voice without tones keeps its place:
        // [[3,4],[]] gives two vectors, the second one empty.
        out.emplace_back();
        for (const QJsonValue &t : list.toArray())
            out.back().push_back(t.toInt());
    }
    return out;
}

} // namespace

TEST(AnalyzeToneTable, BytesQueriesAndNotesOfAHeldChord)
{
    const QString dir = makeTempDir("analyze-tonetable");
    const QString wav = heldChord(dir);
    ASSERT_FALSE(wav.isEmpty());
    // Frame 200 and rhythm time 1/2 lie in the chord; the reversed and the
    // early ranges find nothing.
    const ToolRun r = analyze({"--json", "--tonetable", dir + "/t.bin", "--notes", dir + "/n.txt", "--sounding",
                               "200:200", "--sounding", "-100:-50", "--sounding", "250:120", "--sounding", "0:100000",
                               "--sounding-time", "1/2:1/2", "--sounding-time", "3/4:1/4", "--sounding-time",
                               "-1:0/3", wav});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = jsonOut(r);

    QFile f(dir + "/t.bin");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    RecogToneTable table;
    // The table loaded here is the reference for the checks below, so a failed read ends the test.
    ASSERT_EQ(testing::marisco::loadArchive(table, bytes), QDataStream::Ok);
    // Written again, the table gives the tool's bytes.
    EXPECT_EQ(testing::marisco::storeArchive(table), bytes);

    const QJsonArray voices = o["voices"].toArray();
    // Asserted rather than expected, since the loop indexes the table's voices by the JSON count.
    ASSERT_EQ(table.voiceCount(), voices.size());
    for (int v = 0; v < voices.size(); ++v)
        EXPECT_EQ(int(table.tones(v).size()), voices[v].toObject()["tones"].toInt()) << v;

    const QJsonObject tt = o["toneTable"].toObject();
    const QJsonArray flags = tt["offRaster"].toArray();
    ASSERT_EQ(flags.size(), table.voiceCount());
    for (int v = 0; v < table.voiceCount(); ++v)
        EXPECT_EQ(flags[v].toBool(), table.isOffRaster(v));
    EXPECT_EQ(tt["tonesOffQuant"].toInt(), table.tonesOffQuant().size());

    // One entry per --sounding option, in command-line order: 0 is 200:200, 1 is -100:-50, 2 is
    // 250:120 and 3 is 0:100000. The checks below pick entries by these indices.
    const QJsonArray frames = o["soundingFrames"].toArray();
    ASSERT_EQ(frames.size(), 4);
    for (const QJsonValue &q : frames) {
        const int from = q.toObject()["from"].toInt();
        const int to = q.toObject()["to"].toInt();
        const auto lists = voiceLists(q.toObject()["voices"]);
        ASSERT_EQ(int(lists.size()), table.voiceCount());
        for (int v = 0; v < table.voiceCount(); ++v)
            EXPECT_EQ(lists[size_t(v)], table.frameMap(v).query(from, to)) << from << ".." << to;
    }
    // At 0.01 s per frame, the step the onset check below uses, frame 200 is 2.0 s, midway through
    // the chord that lasts from 1 s to 3 s. Its three notes give the lower bound; further tones
    // are accepted.
    size_t sounding = 0;
    for (const auto &list : voiceLists(frames[0].toObject()["voices"]))
        sounding += list.size();
    EXPECT_GE(sounding, 3u) << "the held chord's tones overlap";
    for (int i : {1, 2})
        for (const auto &list : voiceLists(frames[i].toObject()["voices"]))
            EXPECT_TRUE(list.empty()) << i;
    // Frames 0 to 100000 span 1000 s, far beyond the 3 s recording, so this query must list as
    // many tones as all voices hold together.
    size_t all = 0;
    for (const auto &list : voiceLists(frames[3].toObject()["voices"]))
        all += list.size();
    size_t toneCount = 0;
    for (int v = 0; v < table.voiceCount(); ++v)
        toneCount += table.tones(v).size();
    EXPECT_EQ(all, toneCount);

    const QJsonArray times = o["soundingTime"].toArray();
    ASSERT_EQ(times.size(), 3);
    // The third range was given as -1:0/3. The tool prints it in lowest terms with an explicit
    // denominator, so -1 becomes -1/1 and 0/3 becomes 0/1.
    EXPECT_EQ(times[2].toObject()["from"].toString(), "-1/1");
    EXPECT_EQ(times[2].toObject()["to"].toString(), "0/1");
    // The three --sounding-time ranges as doubles, in command-line order; row i belongs to
    // times[i].
    const double bounds[][2] = {{0.5, 0.5}, {0.75, 0.25}, {-1.0, 0.0}};
    for (int i = 0; i < 3; ++i) {
        const auto lists = voiceLists(times[i].toObject()["voices"]);
        ASSERT_EQ(int(lists.size()), table.voiceCount());
        for (int v = 0; v < table.voiceCount(); ++v)
            EXPECT_EQ(lists[size_t(v)], table.timeMap(v).query(bounds[i][0], bounds[i][1])) << i;
    }
    for (const auto &list : voiceLists(times[1].toObject()["voices"]))
        EXPECT_TRUE(list.empty());

    // Line k of voice v is tone k: same pitch and onset frame.
    QFile nf(dir + "/n.txt");
    ASSERT_TRUE(nf.open(QIODevice::ReadOnly | QIODevice::Text));
    // Skipping empty parts drops the empty string after a final newline, so that the line count
    // can equal the tone count.
    const QStringList lines = QString::fromUtf8(nf.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(size_t(lines.size()), toneCount);
    const double stdHz = o["stdPitchHz"].toDouble();
    // Index of the next unread tone of each voice. With one counter per voice the lines of
    // different voices may be interleaved, as long as each voice's own lines keep the order of its
    // tone list.
    std::vector<int> next(size_t(table.voiceCount()), 0);
    for (const QString &line : lines) {
        // Field 0 is the onset in seconds, field 2 the frequency in Hz and field 3 the voice;
        // field 1 is not compared.
        const QStringList fields = line.split(' ');
        ASSERT_EQ(fields.size(), 4);
        const int v = fields[3].toInt();
        ASSERT_LT(v, table.voiceCount());
        const RecogTone &t = table.tones(v)[size_t(next[size_t(v)]++)];
        // Converts the frequency to a MIDI note number, where 69 is the A at stdHz and an octave
        // is 12 steps. With stdHz at 440, 261.63 Hz gives 69 - 9 = 60.
        EXPECT_EQ(int(std::lround(69 + 12 * std::log2(fields[2].toDouble() / stdHz))), t.pitch) << line.toStdString();
        // The tolerance is just over half a 0.01 s frame: it allows for rounding in the text,
        // while an onset one whole frame off fails.
        EXPECT_NEAR(fields[0].toDouble(), t.startFrame * 0.01, 0.0051) << line.toStdString();
    }
}

TEST(AnalyzeToneTable, MalformedRangesAndUnwritableFilesExitWithTwo)
{
    const QString dir = makeTempDir("analyze-tonetable-bad");
    const QString wav = dir + "/a.wav";
    // A readable recording, so that only the option under test can cause the failure.
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "1", "pluck", "A3"}));
    // Each case pairs the arguments with the start of the last error line. They cover a missing or
    // extra colon, a bound that is empty, no number or too big for a 32-bit int, a zero or
    // negative denominator, and a bad range after a good one.
    struct
    {
        QStringList args;
        const char *stderrStart;
    } cases[] = {
        {{"--sounding", "5"}, "marisco-analyze: --sounding needs"},
        {{"--sounding", "1:2:3"}, "marisco-analyze: --sounding needs"},
        {{"--sounding", "a:9"}, "marisco-analyze: --sounding needs"},
        {{"--sounding", "1:99999999999"}, "marisco-analyze: --sounding needs"},
        {{"--sounding", "0:5", "--sounding", ":5"}, "marisco-analyze: --sounding needs"},
        {{"--sounding-time", "1/4"}, "marisco-analyze: --sounding-time needs"},
        {{"--sounding-time", "1/0:1/2"}, "marisco-analyze: --sounding-time needs"},
        {{"--sounding-time", "1/4:1/-2"}, "marisco-analyze: --sounding-time needs"},
        {{"--sounding-time", "1/2/3:1"}, "marisco-analyze: --sounding-time needs"},
        {{"--tonetable", dir + "/no/such/folder/t.bin"}, "marisco-analyze: cannot write"},
    };
    for (const auto &c : cases) {
        const ToolRun r = analyze(c.args + QStringList{wav});
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        // The analysis may log before a file fails: the message ends the output.
        EXPECT_TRUE(r.err.trimmed().split('\n').last().startsWith(c.stderrStart)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}
