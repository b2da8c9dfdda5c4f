// marisco-analyze --play: the project played through the sound manager as the
// tool renders it (the recording's resynthesis, the notes through the sound
// module, the metronome), its files, its JSON figures and its failures.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "AnalyzeRun.h"
#include "AudioCheck.h"
#include "DocTestSupport.h"
#include "SoundTestSupport.h"
#include "TestSupport.h"
#include "wave/CAudioFileIO.h"
#include "wave/CWavePool.h"

using namespace testing::marisco;
using testing::marisco::runTool;

namespace {

TEST(AnalyzeToolPlay, RendersTheResynthesisAtItsPitchAndReportsPositionsAfterTheLatency)
{
    const QString dir = makeTempDir("analyze-play");
    const QString wav = dir + "/a.wav";
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1.5", "sine", "440"}));
    const ToolRun r = analyze({"--json", "--play", dir + "/p", wav}, 120000);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = jsonOut(r);
    const QJsonObject play = o["play"].toObject();
    const int specSamples = o["spectrum"].toObject()["samples"].toInt();
    EXPECT_EQ(play["sampleRate"].toInt(), 22050);
    EXPECT_EQ(play["channels"].toInt(), 1);
    EXPECT_EQ(play["latencySec"].toDouble(), 0.2);
    EXPECT_NEAR(play["lastCursorSec"].toDouble(), (specSamples - 1) / 100.0, 1e-9);
    EXPECT_GT(play["cpuSec"].toDouble(), 0.0);
    EXPECT_TRUE(o["seconds"].toObject().contains("play"));

    // The wave: what the mixer handed to the device, the 440 Hz tone inside.
    CWavePool *p1 = nullptr, *p2 = nullptr;
    QString msg;
    ASSERT_TRUE(CAudioFileIO::createWavePoolFromAudioFile(dir + "/p-wave.wav", true, p1, p2, msg, nullptr))
        << msg.toStdString();
    std::unique_ptr<CWavePool> pool(p1);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(pool->getSampleRate(), 22050);
    EXPECT_EQ(pool->numSamples(), play["frames"].toInt());
    const std::vector<double> x(pool->samples.begin(), pool->samples.end());
    ASSERT_GT(int(x.size()), 22050 + 11025);
    // After the 0.2 s pre-roll, the middle of the 1.5 s tone.
    EXPECT_NEAR(soundtest::peakFrequency(x, 22050 / 2, 11025, 22050, 400.0, 480.0), 440.0, 1.0);

    // One line per signal: seconds on the captures' time base (0: the sound at
    // the cursor is heard), then what. The state goes to 1 at the start (before
    // 0) and back to 0 at the end; between them the position reports, each shown
    // no earlier than its sample is heard.
    QFile events(dir + "/p-events.txt");
    ASSERT_TRUE(events.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList lines = QString::fromUtf8(events.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.first().endsWith(" state 1")) << lines.first().toStdString();
    EXPECT_TRUE(lines.last().endsWith(" state 0")) << lines.last().toStdString();
    EXPECT_TRUE(play["finished"].toBool());
    EXPECT_EQ(play["endState"].toInt(), 0);
    EXPECT_EQ(play["noteOns"].toInt(), 0);
    lines = lines.mid(1, lines.size() - 2);
    EXPECT_EQ(lines.size(), play["cursorReports"].toInt());
    ASSERT_GT(lines.size(), 10);
    double lastPos = -1.0;
    for (const QString &line : lines) {
        const QStringList f = line.split(' ');
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        EXPECT_EQ(f[1], "cursor");
        const double t = f[0].toDouble(), pos = f[2].toDouble();
        EXPECT_GT(pos, lastPos);
        EXPECT_GE(t, pos - 0.005) << line.toStdString();
        lastPos = pos;
    }
    EXPECT_NEAR(lastPos, play["lastCursorSec"].toDouble(), 1e-3);
}

TEST(AnalyzeToolPlay, APrefixItCannotWriteExitsWithTwo)
{
    const QString dir = makeTempDir("analyze-play-bad");
    const QString wav = dir + "/a.wav";
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "440"}));
    const ToolRun r = analyze({"--play", dir + "/no/such/folder/p", wav});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("marisco-analyze: cannot write")) << r.err.toStdString();
}

// Notes and metronome: the melody's notes sound through the module into its
// capture, one "on" line per note start with the recognised pitch; the clicks
// are in the wave.
TEST(AnalyzeToolPlay, PlaysTheNotesAndTheMetronomeAligned)
{
    const QString dir = makeTempDir("analyze-play-notes");
    const QString wav = melodyRecording(dir);
    ASSERT_FALSE(wav.isEmpty());
    const ToolRun r = analyze({"--json", "--play", dir + "/p", "--sound-settings", "mixer=50", "--sound-settings",
                               "metronome=1", "--sound-config", "midiOutLatMs=190", wav},
                              120000);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject play = jsonOut(r)["play"].toObject();
    EXPECT_EQ(play["endState"].toInt(), 0);
    EXPECT_EQ(play["startSec"].toDouble(), 0.0);
    EXPECT_NEAR(play["waveLeadSec"].toDouble(), 0.0, 1e-12);
    EXPECT_NEAR(play["midiLeadSec"].toDouble(), 0.01, 1e-12);
    EXPECT_EQ(play["latencySec"].toDouble(), 0.2);
    EXPECT_EQ(play["pitchShift"].toInt(), 0);
    EXPECT_FALSE(play["moduleVersion"].toString().isEmpty());
    EXPECT_TRUE(play["device"].toString().startsWith("FluidSynth")) << play["device"].toString().toStdString();
    EXPECT_GT(play["noteOns"].toInt(), 3);

    QFile events(dir + "/p-events.txt");
    ASSERT_TRUE(events.open(QIODevice::ReadOnly | QIODevice::Text));
    int ons = 0;
    for (const QString &line : QString::fromUtf8(events.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(' ');
        if (f.value(1) != "on")
            continue;
        ASSERT_EQ(f.size(), 7) << line.toStdString();
        ++ons;
        EXPECT_EQ(f[2], "0");
        // C4 E4 G4 C5 A4 F4 D4.
        EXPECT_TRUE(QStringList({"60", "64", "67", "72", "69", "65", "62"}).contains(f[3])) << line.toStdString();
        // Reported when heard, not before the tone is heard in the recording.
        EXPECT_GE(f[0].toDouble() + 0.01, f[5].toDouble()) << line.toStdString();
    }
    EXPECT_EQ(ons, play["noteOns"].toInt());

    PcmAudio notes, wave;
    QString why;
    ASSERT_TRUE(readPcmWave(dir + "/p-notes.wav", &notes, &why)) << why.toStdString();
    EXPECT_GT(countStrikes(notes.mono(), notes.rate, 0.01), 3);
    ASSERT_TRUE(readPcmWave(dir + "/p-wave.wav", &wave, &why)) << why.toStdString();
    EXPECT_GT(wave.frames(), wave.rate * 2);
}

// Levels of a recording in 2 ms hops (the RMS of 4 ms from each hop on).
std::vector<double> hopLevels(const std::vector<double> &x, int rate)
{
    const int hop = std::max(1, rate / 500);
    std::vector<double> levels;
    for (int i = 0; i + 2 * hop <= int(x.size()); i += hop)
        levels.push_back(soundtest::rms(x, i, 2 * hop));
    return levels;
}

// Where the sound near expectSec rises to half of its peak of the 150 ms after:
// the onset as an energy rise, in seconds; -1 when nothing sounds there. The
// search starts 60 ms before, past the tail of a note half a second earlier.
double riseNear(const std::vector<double> &levels, double expectSec)
{
    const double hopSec = 0.002;
    const int from = std::max(0, int(std::lround((expectSec - 0.06) / hopSec)));
    const int to = std::min(int(levels.size()), int(std::lround((expectSec + 0.15) / hopSec)));
    double peak = 0.0;
    for (int i = from; i < to; ++i)
        peak = std::max(peak, levels[size_t(i)]);
    if (peak < 1e-3)
        return -1.0;
    for (int i = from; i < to; ++i)
        if (levels[size_t(i)] >= 0.5 * peak)
            return i * hopSec;
    return -1.0;
}

struct PluckRun
{
    std::vector<double> waveOnsets, noteOnsets;
    // The "on" lines: seconds, pitch, the tone's time.
    std::vector<std::array<double, 3>> ons;
};

// Plucks at known moments (different pitches) through --play with the notes at
// mixer 50 and the metronome on: the recording's onsets lie at their moments in
// the wave capture, each recognised note starts with the recording's onset in
// the notes capture, and a second run gives the same offsets.
TEST(AnalyzeToolPlay, BothCapturesKeepTheRecordingsTimeAndTheNotesSoundWithIt)
{
    const QString dir = makeTempDir("analyze-play-plucks");
    const std::vector<double> times{0.5, 1.0, 1.75, 2.5};
    const QStringList notes{"C4", "G4", "E4", "C5"};
    const std::vector<int> pitches{60, 67, 64, 72};
    QStringList parts;
    for (size_t i = 0; i < times.size(); ++i) {
        const QString part = dir + QString("/p%1.wav").arg(i);
        ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", part, "synth", "0.3", "pluck",
                                    notes[int(i)], "pad", QString::number(times[i]), QString::number(3.2 - times[i])}));
        parts << part;
    }
    const QString wav = dir + "/plucks.wav";
    ASSERT_TRUE(runTool("sox", QStringList{"-m"} + parts + QStringList{wav, "norm", "-3"}));

    auto play = [&](const QString &prefix, PluckRun &run) {
        const ToolRun r = analyze({"--json", "--play", prefix, "--sound-settings", "mixer=50", "--sound-settings",
                                   "metronome=1", wav},
                                  120000);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject o = jsonOut(r)["play"].toObject();
        EXPECT_TRUE(o["notesAligned"].toBool());
        PcmAudio w, n;
        QString why;
        ASSERT_TRUE(readPcmWave(prefix + "-wave.wav", &w, &why)) << why.toStdString();
        ASSERT_TRUE(readPcmWave(prefix + "-notes.wav", &n, &why)) << why.toStdString();
        const std::vector<double> wl = hopLevels(w.mono(), w.rate), nl = hopLevels(n.mono(), n.rate);
        for (double t : times) {
            run.waveOnsets.push_back(riseNear(wl, t));
            run.noteOnsets.push_back(riseNear(nl, t));
        }
        QFile events(prefix + "-events.txt");
        ASSERT_TRUE(events.open(QIODevice::ReadOnly | QIODevice::Text));
        for (const QString &line : QString::fromUtf8(events.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(' ');
            if (f.value(1) == "on")
                run.ons.push_back({f[0].toDouble(), f[3].toDouble(), f[5].toDouble()});
        }
    };
    PluckRun first, second;
    play(dir + "/one", first);
    play(dir + "/two", second);
    if (HasFatalFailure())
        return;

    for (size_t i = 0; i < times.size(); ++i) {
        const double t = times[i];
        SCOPED_TRACE(QString("pluck at %1 s").arg(t).toStdString());
        // The recording where it is in the recording; the note with it.
        EXPECT_NEAR(first.waveOnsets[i], t, 0.005);
        EXPECT_NEAR(first.noteOnsets[i], first.waveOnsets[i], 0.010);
        // The same on every run.
        EXPECT_NEAR(second.waveOnsets[i], first.waveOnsets[i], 0.003);
        EXPECT_NEAR(second.noteOnsets[i], first.noteOnsets[i], 0.003);
        // Its note: the pitch, the tone's time as heard, reported when heard.
        bool found = false;
        for (const auto &on : first.ons)
            if (int(on[1]) == pitches[i] && std::abs(on[2] - t) < 0.1) {
                found = true;
                EXPECT_NEAR(on[2], t, 0.010);
                EXPECT_NEAR(on[0], t, 0.010);
            }
        EXPECT_TRUE(found) << "no note " << pitches[i];
    }
}

struct PlayFailure
{
    const char *name;
    std::vector<const char *> args;
    const char *stderrPart;
};

class AnalyzeToolPlayFailure : public ::testing::TestWithParam<PlayFailure>
{
};

TEST_P(AnalyzeToolPlayFailure, ExitsWithTwoAndTheMessage)
{
    const QString dir = makeTempDir("analyze-play-fail");
    const QString wav = dir + "/a.wav";
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "440"}));
    QStringList args = {"--play", dir + "/p"};
    for (const char *a : GetParam().args)
        args << QString::fromUtf8(a);
    args << wav;
    const ToolRun r = analyze(args, 120000);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(GetParam().stderrPart))) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Options, AnalyzeToolPlayFailure,
    ::testing::Values(PlayFailure{"UnknownSetting", {"--sound-settings", "volume=1"}, "unknown key 'volume'"},
                      PlayFailure{"MixerOutOfRange", {"--sound-settings", "mixer=101"}, "bad value '101' for mixer"},
                      PlayFailure{"TempoZero", {"--sound-settings", "tempo=0"}, "bad value '0' for tempo"},
                      PlayFailure{"FlagNotABit", {"--sound-settings", "metronome=yes"}, "bad value 'yes'"},
                      PlayFailure{"NoEquals", {"--sound-config", "waveOutLatMs"}, "needs KEY=VALUE"},
                      PlayFailure{"UnknownConfig", {"--sound-config", "latency=3"}, "unknown key 'latency'"},
                      PlayFailure{"ConfigNotANumber", {"--sound-config", "waveOutLatMs=x"}, "bad value 'x'"},
                      PlayFailure{"SynthRateZero", {"--sound-config", "waveOutIFFTRate=0"},
                                  "Fehler: Ungültige Syntheserate."},
                      PlayFailure{"NegativeFrom", {"--play-from", "-1"}, "--play-from"}),
    [](const ::testing::TestParamInfo<PlayFailure> &i) { return std::string(i.param.name); });

// A tool copied away from the sound module cannot make the voices: the
// bridge's loading text, exit 2.
TEST(AnalyzeToolPlay, WithoutTheSoundModuleTheStartFailsWithItsLoadingText)
{
    const QString dir = makeTempDir("analyze-play-nomodule");
    const QString tool = dir + "/marisco-analyze";
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/marisco-analyze", tool));
    const QString wav = dir + "/a.wav";
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "440"}));
    QProcess p;
    p.start(tool, {"--play", dir + "/p", wav});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains("Fehler beim Laden der vlttune-Bibliothek")) << err.toStdString();
}

} // namespace
