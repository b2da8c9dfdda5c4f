// The analysis tool as a user runs it: what it prints, its exit codes and the
// ".wpool" it writes.
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "AnalyzeRun.h"
#include "TestSupport.h"

using testing::marisco::makeTempDir;
using testing::marisco::runTool;

// Runs marisco-analyze on recordings that sox synthesises and checks the exit code, stderr, the
// JSON on stdout and the files it writes. Length, rate, tuning, key and melody are known from the
// sox arguments, so the expected values follow from them. The tests go from the wave and its
// spectrum through tuning and key to beats, notes and quantised voices; a table of bad command
// lines needs no recording at all. A sox run or a successful analysis is asserted before its
// result is read, since a failed one would leave only empty JSON to compare. No test reads a file
// that another test made.
TEST(AnalyzeTool, JsonOfAStereoWaveAndItsPool)
{
    const QString dir = makeTempDir("analyze");
    const QString wav = dir + "/x.wav";
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440"}));
    const ToolRun r = analyze({"--threads", "2", "--json", "--wpool", dir + "/x.wpool", wav});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = jsonOut(r);
    EXPECT_EQ(o["file"].toString(), wav);
    EXPECT_EQ(o["channels"].toInt(), 2);
    EXPECT_EQ(o["sampleRate"].toInt(), 44100);
    // Samples are counted per channel: 2 s at 44100 Hz give 88200, although the stereo wave holds
    // twice as many values.
    EXPECT_EQ(o["samples"].toInt(), 88200);
    EXPECT_TRUE(o["seconds"].toObject().contains("load"));
    EXPECT_TRUE(o["seconds"].toObject().contains("total"));
    EXPECT_GT(o["peakRssMiB"].toDouble(), 0.0);
    // Eight bytes, then two bytes per sample of the 88200, so 176408 in all. The stereo input
    // itself has four bytes per sample time, so the pool is not a plain copy of the wave data.
    EXPECT_EQ(QFileInfo(dir + "/x.wpool").size(), 8 + 2 * 88200);
    const QJsonObject spec = o["spectrum"].toObject();
    // A 2048-point transform of a real signal has 2048 / 2 + 1 = 1025 bins.
    EXPECT_EQ(spec["bins"].toInt(), 1025);
    // 22050 / 2048 = 10.7666015625. Dividing by a power of two is exact in binary, so the
    // comparison needs no tolerance.
    EXPECT_EQ(spec["binHz"].toDouble(), 10.7666015625);
    EXPECT_EQ(spec["waveRate"].toInt(), 22050);
    // The steps average 441 samples of the 44100 Hz wave, which is 10 ms. With a window of 4096
    // samples, (88200 - 4096) / 441 = 190.7, so 190 steps fit after the first window, 191 windows
    // in all.
    EXPECT_EQ(spec["samples"].toInt(), 191) << "2 s: windows start every 440 or 442 samples";
    EXPECT_TRUE(o["seconds"].toObject().contains("spectrum"));
}

TEST(AnalyzeTool, SpecDumpHasTheSizeOfItsForm)
{
    const QString dir = makeTempDir("analyze-spec");
    const QString wav = dir + "/m.wav";
    // Mono at 22050 Hz, half the rate of the other recordings; the bin count must still come out
    // as 1025.
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "1", "pluck", "220"}));
    const ToolRun r = analyze({"--json", "--spec", dir + "/m.spec", wav});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject spec = jsonOut(r)["spectrum"].toObject();
    // 64-bit counts keep the size product below in qint64, the type QFileInfo::size() returns.
    const qint64 S = spec["samples"].toInt(), B = spec["bins"].toInt();
    EXPECT_EQ(B, 1025);
    // A fixed part of 44 bytes, 12 bytes per bin, then for each spectrum sample 12 bytes and 4 per
    // bin. With 1025 bins that is 44 + 12300 = 12344 bytes plus 4112 for each sample. A change to
    // the dump's layout has to be carried over into this formula.
    EXPECT_EQ(QFileInfo(dir + "/m.spec").size(), 44 + 12 * B + S * (12 + 4 * B));
    // The recording is the one that just succeeded, so the missing output folder is the only
    // difference that can cause the failure.
    const ToolRun bad = analyze({"--spec", dir + "/no/such/folder/m.spec", wav});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.startsWith("marisco-analyze: cannot write")) << bad.err.toStdString();
}

TEST(AnalyzeTool, UserFailuresExitWithTwo)
{
    const QString dir = makeTempDir("analyze-bad");
    // None of the named recordings is created. A row that expects an option message therefore also
    // demands that the option is refused before the missing file is reported, and the two suffix
    // rows demand the same of an unknown suffix. The --time rows cover a bad denominator, a beat
    // count of 0, one of 33 and a wrong separator; the --preset rows a number too high, one below
    // zero and a word.
    struct
    {
        QStringList args;
        const char *stderrStart;
    } cases[] = {
        {{dir + "/missing.wav"}, "Fehler beim Laden der Datei"},
        {{dir + "/a.aiff"}, "Fehler: Unbekannte Dateiendung 'aiff'."},
        {{dir + "/a.wmv"}, "Fehler: Unbekannte Dateiendung 'wmv'."},
        {{"--answer", "MAYBE", dir + "/a.wav"}, "marisco-analyze: --answer"},
        {{"--threads", "0", dir + "/a.wav"}, "marisco-analyze: --threads"},
        {{"--time", "3/5", dir + "/a.wav"}, "marisco-analyze: --time"},
        {{"--time", "0/4", dir + "/a.wav"}, "marisco-analyze: --time"},
        {{"--time", "33/4", dir + "/a.wav"}, "marisco-analyze: --time"},
        {{"--time", "6-8", dir + "/a.wav"}, "marisco-analyze: --time"},
        {{"--preset", "14", dir + "/a.wav"}, "marisco-analyze: --preset"},
        {{"--preset", "-1", dir + "/a.wav"}, "marisco-analyze: --preset"},
        {{"--preset", "x", dir + "/a.wav"}, "marisco-analyze: --preset"},
        {{}, "marisco-analyze: name a recording or a project"},
    };
    for (const auto &c : cases) {
        const ToolRun r = analyze(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(c.stderrStart)) << r.err.toStdString();
        // A refused run must leave stdout empty, so that a reader of the JSON never gets half a
        // result.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

namespace {

struct TuningCase
{
    const char *name;
    // Frequency the chord is tuned to and, at the same time, the expected answer of the tool.
    double a4Hz;
};

// Gtest finds this overload through the argument's namespace, so it has to stay beside TuningCase.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const TuningCase &c, std::ostream *os)
{
    *os << c.name;
}

class AnalyzeTuning : public ::testing::TestWithParam<TuningCase>
{
};

} // namespace

// A plucked major triad with its bass an octave below, tuned to the case's A4.
TEST_P(AnalyzeTuning, StandardPitchOfAPluckedChord)
{
    const double hz = GetParam().a4Hz;
    const QString dir = makeTempDir("analyze");
    const QString wav = dir + "/chord.wav";
    // Root, major third (4 semitones), fifth (7 semitones) and the root an octave down. For 440 Hz
    // these are 440, 554.365, 659.255 and 220 Hz. Synth puts each tone on a channel of its own, so
    // "channels 1" has to mix them before the level is set to -3 dB.
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", wav, "synth", "2", "pluck", QString::number(hz),
                                "pluck", QString::number(hz * std::pow(2.0, 4.0 / 12.0)), "pluck",
                                QString::number(hz * std::pow(2.0, 7.0 / 12.0)), "pluck", QString::number(hz / 2.0),
                                "channels", "1", "norm", "-3"}));
    const ToolRun r = analyze({"--json", wav});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = jsonOut(r);
    // Two hertz are about 8 cents here. The cases lie at least 6.4 Hz apart, so a fixed answer of
    // 440 would fail the other two.
    EXPECT_NEAR(o["stdPitchHz"].toDouble(), hz, 2.0);
    // The carpet has as many samples as the spectrum of a 2 s wave, see the 191 in the first test.
    EXPECT_EQ(o["carpet"].toObject()["samples"].toInt(), 191);
    EXPECT_GT(o["carpet"].toObject()["entries"].toDouble(), 0.0);
    EXPECT_TRUE(o["seconds"].toObject().contains("carpet"));
    EXPECT_TRUE(o["seconds"].toObject().contains("stdPitch"));
}

// Gtest allows only letters, digits and underscores in instance names, hence A446_4 for 446.4 Hz.
INSTANTIATE_TEST_SUITE_P(Tunings, AnalyzeTuning,
                         ::testing::Values(TuningCase{"A440", 440.0}, TuningCase{"A432", 432.0},
                                           TuningCase{"A446_4", 446.4}),
                         [](const ::testing::TestParamInfo<TuningCase> &i) { return std::string(i.param.name); });

TEST(AnalyzeTool, CarpetDumpIsTheSameWithOneAndEightThreads)
{
    const QString dir = makeTempDir("analyze");
    const QString wav = dir + "/x.wav";
    // Both runs read this one wave, so the thread count is the only thing that differs between the
    // dumps.
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", wav, "synth", "1", "pluck", "A4"}));
    ASSERT_EQ(analyze({"--threads", "1", "--carpet", dir + "/1.carpet", wav}).code, 0);
    ASSERT_EQ(analyze({"--threads", "8", "--carpet", dir + "/8.carpet", wav}).code, 0);
    QFile a(dir + "/1.carpet");
    QFile b(dir + "/8.carpet");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray da = a.readAll();
    // Two dumps without content would be equal as well; more than 8 bytes are required so that the
    // comparison means something.
    EXPECT_GT(da.size(), 8);
    // Compared as a bool, which keeps the binary content out of a failure message.
    EXPECT_TRUE(da == b.readAll());
}

namespace {

struct KeyPieceCase
{
    const char *name;
    int tonic; // MIDI pitch of the tonic in the lower octave
    // Place on the circle of fifths, as the JSON gives it: 0 for C major, 1 for G major.
    int fifths;
};

void PrintTo(const KeyPieceCase &c, std::ostream *os)
{
    *os << c.name;
}

class AnalyzeKey : public ::testing::TestWithParam<KeyPieceCase>
{
};

// Equal temperament with A4 = 69 at 440 Hz, as text for sox: 48 gives "130.813". The fixed format
// keeps three decimals whatever the pitch.
QString midiHz(int midi)
{
    return QString::number(440.0 * std::pow(2.0, (midi - 69) / 12.0), 'f', 3);
}

} // namespace

// Plucked cadence I-IV-V-I with a bass, as sox renders it; the key profiles'
// margins are thin, so the key must come first or second.
TEST_P(AnalyzeKey, RanksTheKeyOfAPluckedCadenceFirstOrSecond)
{
    const KeyPieceCase &c = GetParam();
    const QString dir = makeTempDir("analyzekey");
    // Semitones above the tonic, the bass first in each row. With tonic 48 the third row is 55,
    // 67, 71, 74, which is G3 under G4 B4 D5, the dominant of C major.
    const int chords[4][4] = {{0, 12, 16, 19}, {5, 17, 21, 24}, {7, 19, 23, 26}, {0, 12, 16, 19}};
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        const QString part = dir + QString("/c%1.wav").arg(i);
        QStringList args{"-n", "-r", "44100", "-b", "16", part, "synth", "0.6"};
        for (int st : chords[i])
            args << "pluck" << midiHz(c.tonic + st);
        // One channel in every part: sox joins its inputs end to end only if their rates and
        // channel counts agree.
        args << "channels" << "1";
        ASSERT_TRUE(runTool("sox", args));
        parts << part;
    }
    const QString wav = dir + "/piece.wav";
    // Several inputs are joined in order, 4 x 0.6 = 2.4 s. The level is set once over the whole
    // piece, so the chords keep their loudness relative to each other.
    ASSERT_TRUE(runTool("sox", parts + QStringList{wav, "norm", "-3"}));
    const ToolRun r = analyze({"--json", wav});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = jsonOut(r);
    const QJsonArray cands = o["keyCandidates"].toArray();
    // Fatal, because the loop below reads the first two candidates.
    ASSERT_GE(cands.size(), 2) << r.out.toStdString();
    EXPECT_LE(cands.size(), 3);
    bool found = false;
    for (int i = 0; i < 2; ++i) {
        const QJsonObject k = cands[i].toObject();
        // The mode has to be checked too: A minor has the same 0 fifths as C major.
        if (k["fifths"].toInt() == c.fifths && !k["minor"].toBool())
            found = true;
    }
    EXPECT_TRUE(found) << r.out.toStdString();
    EXPECT_EQ(cands[0].toObject()["score"].toDouble(), 1.0);
    const QJsonObject key = o["key"].toObject();
    // The reported key is the first candidate, even in a run where the cadence's own key comes
    // second.
    EXPECT_EQ(key["fifths"].toInt(), cands[0].toObject()["fifths"].toInt());
    EXPECT_EQ(key["name"].toString(), cands[0].toObject()["name"].toString());
    EXPECT_TRUE(o["seconds"].toObject().contains("key"));
}

INSTANTIATE_TEST_SUITE_P(Pieces, AnalyzeKey,
                         ::testing::Values(KeyPieceCase{"CMajor", 48, 0}, KeyPieceCase{"GMajor", 43, 1}),
                         [](const ::testing::TestParamInfo<KeyPieceCase> &i) { return std::string(i.param.name); });

namespace {

// A file that cannot be opened gives an empty list, just as an empty file does. Empty parts are
// skipped so that the newline at the end does not count as a line.
QStringList readLines(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// A plucked C3 lead-in of 1 s, then C4 D4 E4 F4 G4 every 0.5 s.
QString pluckedMelody(const QString &dir)
{
    QStringList parts;
    const char *notes[] = {"C3", "C4", "D4", "E4", "F4", "G4"};
    for (int i = 0; i < 6; ++i) {
        const QString part = dir + QString("/m%1.wav").arg(i);
        if (!runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", part, "synth", i == 0 ? "1.0" : "0.5",
                             "pluck", notes[i]}))
            return QString();
        parts << part;
    }
    const QString wav = dir + "/melody.wav";
    return runTool("sox", parts + QStringList{wav}) ? wav : QString();
}

} // namespace

// The whole road on a melody with the one-voice preset: every listing and every
// stage in the JSON, and the melody written as C D E F G on one note value.
TEST(AnalyzeTool, PluckedMelodyRunsToTheQuantisedVoices)
{
    const QString dir = makeTempDir("analyze-road");
    const QString wav = pluckedMelody(dir);
    ASSERT_FALSE(wav.isEmpty());
    const ToolRun r = analyze({"--json", "--preset", "10", "--beats", dir + "/b.txt", "--notes", dir + "/n.txt",
                               "--quantised", dir + "/q.txt", wav});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = jsonOut(r);
    const QJsonObject secs = o["seconds"].toObject();
    for (const char *stage : {"load", "checksum", "spectrum", "carpet", "stdPitch", "key", "toneAreas", "beats",
                              "notes", "beatsFile", "notesFile", "quantisedFile"})
        EXPECT_TRUE(secs.contains(stage)) << stage;
    EXPECT_DOUBLE_EQ(o["spectrum"].toObject()["windowSec"].toDouble(), 4096.0 / 44100.0);

    const QJsonObject areas = o["toneAreas"].toObject();
    ASSERT_EQ(areas["levels"].toArray().size(), 5);
    // The third of the five levels is the one reported as the number of area starts.
    EXPECT_EQ(areas["areaStarts"].toInt(), areas["levels"].toArray()[2].toInt());
    // Six tones were plucked, the lead-in included, so at least six areas have to start.
    EXPECT_GE(areas["areaStarts"].toInt(), 6);

    const QJsonObject beats = o["beats"].toObject();
    const QStringList beatLines = readLines(dir + "/b.txt");
    EXPECT_EQ(beats["count"].toInt(), beatLines.size());
    EXPECT_GE(beats["count"].toInt(), 4);
    EXPECT_EQ(beats["time"].toString(), "4/4");
    int barLines = 0;
    // Starts below zero so that a first beat at 0 s passes the strictly rising check.
    double last = -1.0;
    for (const QString &line : beatLines) {
        const QStringList f = line.split(' ');
        ASSERT_EQ(f.size(), 2) << line.toStdString();
        EXPECT_GT(f[0].toDouble(), last);
        last = f[0].toDouble();
        // The second column is 1 on a bar line and adds nothing otherwise, so the sum is the
        // number of bar lines.
        barLines += f[1].toInt();
    }
    EXPECT_EQ(beats["bars"].toInt(), barLines);
    EXPECT_GT(beats["bpm"].toDouble(), 40.0);
    EXPECT_GE(beats["firstBeatSec"].toDouble(), 0.0);
    EXPECT_FALSE(beats["upbeat"].toString().isEmpty());

    const QJsonArray voices = o["voices"].toArray();
    ASSERT_EQ(voices.size(), 1);
    const QStringList noteLines = readLines(dir + "/n.txt");
    EXPECT_EQ(voices[0].toObject()["tones"].toInt(), noteLines.size());
    const double stdHz = o["stdPitchHz"].toDouble();
    QVector<int> pitches;
    for (const QString &line : noteLines) {
        const QStringList f = line.split(' ');
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        EXPECT_LT(f[0].toDouble(), f[1].toDouble());
        EXPECT_EQ(f[3], "0");
        // Columns are start, end, frequency and voice. The pitch is taken relative to the tool's
        // own standard pitch, so a slightly different tuning does not shift it: 261.63 Hz against
        // 440 Hz gives 69 + 12 x (-0.75) = 60.
        pitches << int(std::lround(69 + 12 * std::log2(f[2].toDouble() / stdHz)));
    }
    // C4 D4 E4 F4 G4. Further pitches such as the lead-in's 48 are allowed and the order is left
    // to the quantised list below.
    EXPECT_TRUE(pitches.contains(60) && pitches.contains(62) && pitches.contains(64) && pitches.contains(65) &&
                pitches.contains(67))
        << r.out.toStdString();

    // Voice, start, duration, then the notes: the melody follows the lead-in.
    const QStringList q = readLines(dir + "/q.txt");
    QStringList melody;
    QStringList values;
    for (const QString &line : q) {
        const QStringList f = line.split(' ');
        ASSERT_GE(f.size(), 4) << line.toStdString();
        EXPECT_EQ(f[0], "0");
        // Rests and the lead-in are dropped, which leaves the melody tones and their note values
        // in step.
        if (f[3] != "rest" && f[3] != "C3") {
            melody << f[3];
            values << f[2];
        }
    }
    EXPECT_EQ(melody.mid(0, 5), (QStringList{"C4", "D4", "E4", "F4", "G4"})) << q.join('\n').toStdString();
    // One value for the first four; the last may run on to the end.
    ASSERT_GE(values.size(), 4);
    // Half a second is a quarter at 120 beats a minute and an eighth at 60, so either reading of
    // the tempo is accepted as long as it is kept.
    EXPECT_TRUE(values[0] == "1/4" || values[0] == "1/8") << values[0].toStdString();
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(values[i], values[0]);
}

TEST(AnalyzeTool, TimeSignatureAndPresetChangeBeatsAndVoices)
{
    const QString dir = makeTempDir("analyze-time");
    const QString wav = pluckedMelody(dir);
    ASSERT_FALSE(wav.isEmpty());
    const ToolRun r = analyze({"--json", "--time", "3/4", "--beats", dir + "/b.txt", wav});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = jsonOut(r);
    EXPECT_EQ(o["beats"].toObject()["time"].toString(), "3/4");
    // Bar lines every third beat; the default preset has two voices.
    const QStringList lines = readLines(dir + "/b.txt");
    int prevBar = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].endsWith(" 1")) {
            if (prevBar >= 0) {
                EXPECT_EQ(i - prevBar, 3) << lines.join('\n').toStdString();
            }
            prevBar = i;
        }
    }
    EXPECT_GE(prevBar, 0);
    // No --preset was given, so this pins the default.
    EXPECT_EQ(o["preset"].toInt(), 3);
    EXPECT_EQ(o["voices"].toArray().size(), 2);

    // The same wave with preset 9 has to yield five voices: the number follows the preset, not the
    // music.
    const ToolRun q = analyze({"--json", "--preset", "9", wav});
    ASSERT_EQ(q.code, 0) << q.err.toStdString();
    EXPECT_EQ(jsonOut(q)["voices"].toArray().size(), 5);

    for (const char *opt : {"--beats", "--notes", "--quantised"}) {
        const ToolRun bad = analyze({opt, dir + "/no/such/folder/x.txt", wav});
        EXPECT_EQ(bad.code, 2) << opt;
        // Searched anywhere in stderr, so other output may come before the message.
        EXPECT_TRUE(bad.err.contains("marisco-analyze: cannot write")) << bad.err.toStdString();
    }
}
