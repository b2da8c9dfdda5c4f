// Beats and bar lines of recordings made at test time, through the whole road of
// a new project. The tracker listens to the onset envelope of pitched tone
// starts, so the material is pitched: plucked tones made with sox whose
// downbeats are louder and lower than the other beats.
#include "kernel/recogDoc/AnalysisRoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <ostream>
#include <vector>

#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// A found beat lies this much before to this much after the tone start it
// marks: a spectrum frame's time is its window's start, so a tone shows first
// in frames that start up to a window (0.1 s) before it.
constexpr double EARLY_SEC = 0.1;
constexpr double LATE_SEC = 0.03;

struct Beat
{
    double sec;
    int beatInBar;
};

// The road of a new project up to the beats in the given time signature.
bool beatsOf(const QString &wav, const CMusicTime &timeSignature, AnalysisRoad &road, QString *error)
{
    if (!road.loadRecording(wav, error) || !road.calcSpectrum(error))
        return false;
    road.calcCarpet();
    road.calcStdPitch();
    road.calcKey();
    road.calcToneAreas();
    road.calcBeats(timeSignature);
    return true;
}

std::vector<Beat> foundBeats(const AnalysisRoad &road)
{
    std::vector<Beat> beats;
    for (const BeatTabBeat &b : road.beatTab.beats())
        beats.push_back({road.frameSec(b.tick), b.beatInBar});
    return beats;
}

double medianSpacing(const std::vector<Beat> &beats)
{
    std::vector<double> d;
    for (size_t i = 0; i + 1 < beats.size(); ++i)
        d.push_back(beats[i + 1].sec - beats[i].sec);
    if (d.empty())
        return 0.0;
    std::nth_element(d.begin(), d.begin() + long(d.size() / 2), d.end());
    return d[d.size() / 2];
}

// ---- a steady pulse

struct PulseCase
{
    const char *name;
    double bpm;
    int numerator; // of n/4; the first beat of every bar is accented
    int bars;
};

void PrintTo(const PulseCase &c, std::ostream *os) { *os << c.name; }

// One plucked tone per beat, each exactly a beat long: the downbeat a loud C3,
// the other beats softer tones of the C major chord above it.
QString pulseRecording(const QString &dir, const PulseCase &c)
{
    static const char *const upper[] = {"G3", "E4", "C4", "A3", "E4"};
    const QString beatSec = QString::number(60.0 / c.bpm, 'g', 10);
    QStringList parts;
    for (int i = 0; i < c.numerator; ++i) {
        const QString part = dir + QString("/beat%1.wav").arg(i);
        const QString note = i == 0 ? "C3" : upper[(i - 1) % 5];
        const QString volume = i == 0 ? "0.9" : "0.5";
        // -R: the pluck's noise burst is seeded, so every run hears the same tones.
        if (!runTool("sox", {"-R", "-n", "-r", "44100", "-b", "16", "-c", "1", part, "synth", beatSec, "pluck",
                             note, "vol", volume}))
            return QString();
        parts << part;
    }
    const QString bar = dir + "/bar.wav";
    const QString wav = dir + "/pulse.wav";
    if (!runTool("sox", QStringList{"-R"} + parts + QStringList{bar}) ||
        !runTool("sox", {"-R", bar, wav, "repeat", QString::number(c.bars - 1)}))
        return QString();
    return wav;
}

class BeatsOfPulse : public ::testing::TestWithParam<PulseCase>
{
};

TEST_P(BeatsOfPulse, BeatsAtTheSpacingAndBarLinesOnTheAccents)
{
    const PulseCase &c = GetParam();
    ASSERT_TRUE(haveTool("sox"));
    const QString wav = pulseRecording(makeTempDir("beats-pulse"), c);
    ASSERT_FALSE(wav.isEmpty());
    AnalysisRoad road;
    QString error;
    ASSERT_TRUE(beatsOf(wav, CMusicTime(c.numerator, 4), road, &error)) << error.toStdString();
    const std::vector<Beat> beats = foundBeats(road);

    const double beatSec = 60.0 / c.bpm;
    const int played = c.bars * c.numerator;
    const double spacing = medianSpacing(beats);
    EXPECT_NEAR(spacing, beatSec, 0.015);

    // Every played beat is found once, with the bar line exactly on the accents.
    // Beyond the last tone the tracker may go on with one beat of the pulse.
    std::vector<int> foundFor(size_t(played), 0);
    int barLines = 0, barLinesOnAccents = 0, trailing = 0, matched = 0;
    double offsetSum = 0.0;
    for (const Beat &b : beats) {
        const int k = int(std::lround((b.sec + 0.5 * (EARLY_SEC - LATE_SEC)) / beatSec));
        const double offset = b.sec - k * beatSec;
        if (k >= played) {
            ++trailing;
            continue;
        }
        ASSERT_GE(k, 0);
        EXPECT_TRUE(offset >= -EARLY_SEC && offset <= LATE_SEC) << "beat at " << b.sec << " s";
        ++foundFor[size_t(k)];
        offsetSum += offset;
        ++matched;
        const bool accent = k % c.numerator == 0;
        EXPECT_EQ(b.beatInBar == 0, accent) << "beat at " << b.sec << " s, in bar " << b.beatInBar;
        if (b.beatInBar == 0) {
            ++barLines;
            barLinesOnAccents += accent ? 1 : 0;
        }
    }
    for (int k = 0; k < played; ++k)
        EXPECT_EQ(foundFor[size_t(k)], 1) << "played beat " << k << " at " << k * beatSec << " s";
    EXPECT_LE(trailing, 1);
    EXPECT_TRUE(road.beatTab.constraintsHonoured());

    std::cout << "[ figures  ] " << c.name << ": spacing " << std::fixed << std::setprecision(3) << spacing
              << " s (played " << beatSec << " s), mean offset " << offsetSum / std::max(1, matched) << " s, bar lines "
              << barLinesOnAccents << " of " << barLines << " on accents (" << c.bars << " bars), " << beats.size()
              << " beats for " << played << " played" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Table, BeatsOfPulse,
                         ::testing::Values(PulseCase{"four_four_100bpm", 100.0, 4, 5},
                                           PulseCase{"four_four_140bpm", 140.0, 4, 7},
                                           PulseCase{"three_four_100bpm", 100.0, 3, 6},
                                           PulseCase{"three_four_80bpm", 80.0, 3, 5}),
                         [](const ::testing::TestParamInfo<PulseCase> &info) { return std::string(info.param.name); });

} // namespace
