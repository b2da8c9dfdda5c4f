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
#include <cstdio>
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

// The ends of the ranges play: the shortest and longest buffer, the lowest
// and highest rate, the widest smoothing still give the whole second of the
// recording and a finished run (a rate of 10 rendered nothing: its blocks
// were longer than the inverse FFT).
class AnalyzeToolPlayEnds : public ::testing::TestWithParam<std::vector<const char *>>
{
};

TEST_P(AnalyzeToolPlayEnds, TheWholeRecordingSounds)
{
    const QString dir = makeTempDir("analyze-play-ends");
    const QString wav = dir + "/a.wav";
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "1.0", "sine", "440"}));
    QStringList args{"--json", "--play", dir + "/p"};
    for (const char *c : GetParam())
        args << "--sound-config" << c;
    const ToolRun r = analyze(args << wav, 120000);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject play = jsonOut(r)["play"].toObject();
    EXPECT_TRUE(play["finished"].toBool());
    EXPECT_EQ(play["endState"].toInt(), 0);
    PcmAudio wave;
    QString why;
    ASSERT_TRUE(readPcmWave(dir + "/p-wave.wav", &wave, &why)) << why.toStdString();
    EXPECT_GT(wave.frames(), wave.rate * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, AnalyzeToolPlayEnds,
    ::testing::Values(std::vector<const char *>{"waveOutBufLatMs=50", "waveOutIFFTRate=10", "waveOutPhaseCorrParam=0"},
                      std::vector<const char *>{"waveOutBufLatMs=2000", "waveOutIFFTRate=1000",
                                                "waveOutPhaseCorrParam=32"}));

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

// Levels in 2 ms hops (the RMS of 4 ms from each hop on) of a recording's first
// difference, where an attack stands out even over a note that still sounds.
std::vector<double> attackLevels(const std::vector<double> &x, int rate)
{
    std::vector<double> d(x.size(), 0.0);
    for (size_t i = 1; i < x.size(); ++i)
        d[i] = x[i] - x[i - 1];
    const int hop = std::max(1, rate / 500);
    std::vector<double> levels;
    for (int i = 0; i + 2 * hop <= int(d.size()); i += hop)
        levels.push_back(soundtest::rms(d, i, 2 * hop));
    return levels;
}

// Where the sound near expectSec rises to half of its peak of the 150 ms after
// (the onset as an energy rise), in seconds; -1 when nothing sounds there. The
// search starts 60 ms before.
double riseNear(const std::vector<double> &levels, double expectSec)
{
    const double hopSec = 0.002;
    const int from = std::max(0, int(std::lround((expectSec - 0.06) / hopSec)));
    const int to = std::min(int(levels.size()), int(std::lround((expectSec + 0.15) / hopSec)));
    double peak = 0.0;
    for (int i = from; i < to; ++i)
        peak = std::max(peak, levels[size_t(i)]);
    if (peak < 1e-5)
        return -1.0;
    for (int i = from; i < to; ++i)
        if (levels[size_t(i)] >= 0.5 * peak)
            return i * hopSec;
    return -1.0;
}

// The end of a held tone of frequency hz between fromSec and toSec: the last
// moment its level (over 10 ms, in 1 ms steps, at that frequency alone, so the
// metronome's clicks do not count) is at least half its peak.
double heldEnd(const std::vector<double> &x, int rate, double hz, double fromSec, double toSec)
{
    const int len = rate / 100, step = std::max(1, rate / 1000);
    const double w = 2.0 * M_PI * hz / rate;
    std::vector<std::pair<double, double>> levels;
    for (int i = int(fromSec * rate); i + len <= std::min(int(x.size()), int(toSec * rate)); i += step) {
        double re = 0.0, im = 0.0;
        for (int k = 0; k < len; ++k) {
            re += x[size_t(i + k)] * std::cos(w * k);
            im += x[size_t(i + k)] * std::sin(w * k);
        }
        levels.push_back({double(i + len / 2) / rate, std::hypot(re, im)});
    }
    double peak = 0.0, end = -1.0;
    for (const auto &l : levels)
        peak = std::max(peak, l.second);
    for (const auto &l : levels)
        if (l.second >= 0.5 * peak)
            end = l.first;
    return end;
}

struct PluckRun
{
    std::vector<double> waveOnsets, noteOnsets;
    double heldEndSec = -1.0;
    // The "on" lines: seconds, pitch, the tone's time.
    std::vector<std::array<double, 3>> ons;
};

// Plucks at known moments (different pitches), then a held tone, through --play
// with the notes at mixer 50 and the metronome on. Both captures keep the
// recording's time: the held tone ends where it ends in the recording, within
// 5 ms (a pluck's attack, which the resynthesis spreads over its 93 ms window,
// rises up to 15 ms early but never late); each recognised note starts where
// its tone is heard, its frame's window centre (which recognition puts up to
// 30 ms before a pluck's attack); a second run gives the same offsets.
TEST(AnalyzeToolPlay, BothCapturesKeepTheRecordingsTimeAndTheNotesSoundWithIt)
{
    const QString dir = makeTempDir("analyze-play-plucks");
    const std::vector<double> times{0.5, 1.0, 1.75, 2.5};
    const QStringList notes{"C4", "G4", "E4", "C5"};
    const std::vector<int> pitches{60, 67, 64, 72};
    const double total = 4.0, heldFrom = 3.0, heldTo = 3.4;
    QStringList parts;
    for (size_t i = 0; i < times.size(); ++i) {
        const QString part = dir + QString("/p%1.wav").arg(i);
        ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", part, "synth", "0.3", "pluck",
                                    notes[int(i)], "pad", QString::number(times[i]),
                                    QString::number(total - 0.3 - times[i])}));
        parts << part;
    }
    const QString held = dir + "/held.wav";
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", held, "synth",
                                QString::number(heldTo - heldFrom), "sine", "A4", "pad", QString::number(heldFrom),
                                QString::number(total - heldTo)}));
    const QString wav = dir + "/plucks.wav";
    ASSERT_TRUE(runTool("sox", QStringList{"-m"} + parts + QStringList{held, wav, "norm", "-3"}));
    // The recording's own onsets, found as in the captures.
    PcmAudio rec;
    ASSERT_TRUE(readPcmWave(wav, &rec));
    std::vector<double> recOnsets;
    for (double t : times)
        recOnsets.push_back(riseNear(attackLevels(rec.mono(), rec.rate), t));
    const double recHeldEnd = heldEnd(rec.mono(), rec.rate, 440.0, heldFrom - 0.1, heldTo + 0.3);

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
        const std::vector<double> wl = attackLevels(w.mono(), w.rate), nl = attackLevels(n.mono(), n.rate);
        for (double t : times) {
            run.waveOnsets.push_back(riseNear(wl, t));
            run.noteOnsets.push_back(riseNear(nl, t));
        }
        run.heldEndSec = heldEnd(w.mono(), w.rate, 440.0, heldFrom - 0.1, heldTo + 0.3);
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

    std::printf("held tone ends %.4f s, in the wave %+.1f ms (second run %+.1f)\n", recHeldEnd,
                1000 * (first.heldEndSec - recHeldEnd), 1000 * (second.heldEndSec - recHeldEnd));
    EXPECT_NEAR(first.heldEndSec, recHeldEnd, 0.005);
    EXPECT_NEAR(second.heldEndSec, first.heldEndSec, 0.002);
    for (size_t i = 0; i < times.size(); ++i) {
        const double t = recOnsets[i];
        SCOPED_TRACE(QString("pluck at %1 s").arg(t).toStdString());
        ASSERT_NEAR(t, times[i], 0.005);
        EXPECT_GE(first.waveOnsets[i], t - 0.015);
        EXPECT_LE(first.waveOnsets[i], t + 0.005);
        std::printf("pluck %.3f s: wave %+.1f ms, notes %+.1f ms (second run %+.1f, %+.1f)\n", t,
                    1000 * (first.waveOnsets[i] - t), 1000 * (first.noteOnsets[i] - t),
                    1000 * (second.waveOnsets[i] - t), 1000 * (second.noteOnsets[i] - t));
        // The same on every run: the wave to the sample; the notes as the
        // sequencer's thread gets to play them (steps of 5 ms, later on a
        // loaded machine).
        EXPECT_NEAR(second.waveOnsets[i], first.waveOnsets[i], 0.002);
        EXPECT_NEAR(second.noteOnsets[i], first.noteOnsets[i], 0.015);
        // Its note: the pitch; the tone's time as heard (its frame's window
        // centre, which recognition puts up to 30 ms before a pluck's attack);
        // reported when it is heard. The sequencer plays a note within half its
        // sub-step (2.5 ms) of that time, later when its thread is held up.
        bool found = false;
        for (const auto &on : first.ons)
            if (int(on[1]) == pitches[i] && std::abs(on[2] - t) < 0.1) {
                found = true;
                std::printf("  its tone heard from %.4f s (%+.1f ms), reported at %+.1f ms\n", on[2],
                            1000 * (on[2] - t), 1000 * (on[0] - on[2]));
                EXPECT_NEAR(on[2], t, 0.030);
                EXPECT_GE(on[0], on[2] - 0.003);
                EXPECT_LE(on[0], on[2] + 0.015);
                // The note sounds where its tone is heard (to the 2 ms hops).
                EXPECT_GE(first.noteOnsets[i], on[2] - 0.005);
                EXPECT_LE(first.noteOnsets[i], on[2] + 0.015);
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
                      // Values outside the program's ranges are refused before playing
                      // (a smoothing width of 2^30 ended the program, a buffer of
                      // 90,000,000 ms failed to allocate, a rate of 1,000,000 rendered
                      // nothing and exited 0).
                      PlayFailure{"SynthRateZero", {"--sound-config", "waveOutIFFTRate=0"},
                                  "bad value '0' for waveOutIFFTRate (10 to 1000)"},
                      PlayFailure{"SynthRateHuge", {"--sound-config", "waveOutIFFTRate=1000000"},
                                  "bad value '1000000' for waveOutIFFTRate"},
                      PlayFailure{"SmoothingHuge", {"--sound-config", "waveOutPhaseCorrParam=1073741824"},
                                  "bad value '1073741824' for waveOutPhaseCorrParam (0 to 32)"},
                      PlayFailure{"BufferHuge", {"--sound-config", "waveOutBufLatMs=90000000"},
                                  "bad value '90000000' for waveOutBufLatMs (50 to 2000)"},
                      PlayFailure{"BufferNegative", {"--sound-config", "waveOutBufLatMs=-5"},
                                  "bad value '-5' for waveOutBufLatMs"},
                      PlayFailure{"TempoBeyondTheSpinBox", {"--sound-settings", "tempo=8.5"},
                                  "bad value '8.5' for tempo"},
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
