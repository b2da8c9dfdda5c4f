// Beats and bar lines of recordings made at test time, through the whole road of
// a new project. The tracker listens to the onset envelope of pitched tone
// starts, so the material is pitched: plucked tones made with sox whose
// downbeats are louder and lower than the other beats, and a piano piece
// rendered with FluidSynth. Each case prints its figures on a "[ figures ]" line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <ostream>
#include <vector>

#include "NewProject.h"
#include "RenderSupport.h"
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

// A new project in the given time signature.
bool beatsOf(const QString &wav, const CMusicTime &timeSignature, std::unique_ptr<RecogDoc> &doc, QString *error)
{
    doc = newProject(wav, error, timeSignature);
    return doc != nullptr;
}

std::vector<Beat> foundBeats(const RecogDoc &doc)
{
    std::vector<Beat> beats;
    for (const BeatTabBeat &b : doc.beatTab().beats())
        beats.push_back({doc.frameToTime(b.tick), b.beatInBar});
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
        if (!runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", part, "synth", beatSec, "pluck",
                             note, "vol", volume}))
            return QString();
        parts << part;
    }
    const QString bar = dir + "/bar.wav";
    const QString wav = dir + "/pulse.wav";
    if (!runTool("sox", parts + QStringList{bar}) ||
        !runTool("sox", {bar, wav, "repeat", QString::number(c.bars - 1)}))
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
    std::unique_ptr<RecogDoc> doc;
    QString error;
    ASSERT_TRUE(beatsOf(wav, CMusicTime(c.numerator, 4), doc, &error)) << error.toStdString();
    const std::vector<Beat> beats = foundBeats(*doc);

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
    EXPECT_TRUE(doc->beatTab().constraintsHonoured());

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

// ---- a piano piece

// Six bars of 4/4 over C, F, G, C, A minor, G: the bass holds the root from the
// bar line and its fifth from the third beat, the right hand walks through the
// chord in quarters, with two eighths on the last beat of every other bar. The
// bar lines and the bass are played loudest.
QVector<RenderNote> pianoPiece(double bpm)
{
    struct Chord
    {
        int root;
        int tones[3];
    };
    static const Chord chords[] = {{48, {72, 76, 79}}, {53, {72, 77, 81}}, {55, {74, 79, 83}},
                                   {48, {72, 76, 79}}, {57, {72, 76, 81}}, {55, {71, 74, 79}}};
    const double beat = 60.0 / bpm;
    QVector<RenderNote> notes;
    auto play = [&](int pitch, double onsetBeats, double durBeats, int velocity) {
        RenderNote n;
        n.pitch = pitch;
        n.onsetSec = onsetBeats * beat;
        n.durSec = durBeats * beat * 0.95;
        n.velocity = velocity;
        notes.append(n);
    };
    for (int bar = 0; bar < 6; ++bar) {
        const Chord &c = chords[bar];
        const double at = 4.0 * bar;
        play(c.root, at, 2.0, 100);
        play(c.root + 7, at + 2.0, 2.0, 80);
        play(c.tones[0], at, 1.0, 100);
        play(c.tones[1], at + 1.0, 1.0, 72);
        play(c.tones[2], at + 2.0, 1.0, 80);
        if (bar % 2 == 1) {
            play(c.tones[1], at + 3.0, 0.5, 72);
            play(c.tones[0], at + 3.5, 0.5, 64);
        } else {
            play(c.tones[1], at + 3.0, 1.0, 72);
        }
    }
    return notes;
}

struct PianoCase
{
    const char *name;
    double bpm;
};

void PrintTo(const PianoCase &c, std::ostream *os) { *os << c.name; }

class BeatsOfPiano : public ::testing::TestWithParam<PianoCase>
{
};

// Half or double the played tempo is a legal optimum of the tracker (it misses
// the metrical level, not the pulse); anything else is a fault.
TEST_P(BeatsOfPiano, TempoMapNearThePlayedTempoOrAMetricalLevelAway)
{
    const PianoCase &c = GetParam();
    if (!haveMidiRenderer())
        GTEST_SKIP() << "FluidSynth or the General MIDI sound font is missing";
    const QString wav = makeTempDir("beats-piano") + "/piece.wav";
    QString error;
    ASSERT_TRUE(renderNotes(pianoPiece(c.bpm), wav, 0.5, &error)) << error.toStdString();
    std::unique_ptr<RecogDoc> doc;
    ASSERT_TRUE(beatsOf(wav, CMusicTime(4, 4), doc, &error)) << error.toStdString();
    const std::vector<Beat> beats = foundBeats(*doc);
    ASSERT_GE(beats.size(), 4u);

    const double ratio = doc->beatTab().medianBpm() / c.bpm;
    double level = 0.0;
    for (double l : {0.5, 1.0, 2.0}) {
        if (std::abs(ratio / l - 1.0) <= 0.06)
            level = l;
    }
    EXPECT_GT(level, 0.0) << "tempo ratio " << ratio;

    // Bar lines within the piece that fall on a played bar line.
    const double barSec = 4 * 60.0 / c.bpm;
    int barLines = 0, onBars = 0;
    for (const Beat &b : beats) {
        if (b.beatInBar != 0 || b.sec > 6 * barSec - EARLY_SEC)
            continue;
        ++barLines;
        const double k = std::round((b.sec + 0.5 * (EARLY_SEC - LATE_SEC)) / barSec);
        const double offset = b.sec - k * barSec;
        onBars += offset >= -EARLY_SEC && offset <= LATE_SEC ? 1 : 0;
    }
    std::cout << "[ figures  ] " << c.name << ": median " << std::fixed << std::setprecision(1) << doc->beatTab().medianBpm()
              << " bpm, ratio " << std::setprecision(3) << ratio << " ("
              << (level == 1.0 ? "played level" : level == 0.5 ? "half tempo" : level == 2.0 ? "double tempo" : "none")
              << "), bar lines " << onBars << " of " << barLines << " on played bar lines, " << beats.size()
              << " beats" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Table, BeatsOfPiano,
                         ::testing::Values(PianoCase{"piano_80bpm", 80.0}, PianoCase{"piano_120bpm", 120.0}),
                         [](const ::testing::TestParamInfo<PianoCase> &info) { return std::string(info.param.name); });

} // namespace
