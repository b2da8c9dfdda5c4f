// Note recognition: voice grouping and clusters, the row split of a segment,
// voice tracking with its loudness classes and first-beat filter, chord
// completion, and the driver's cancel, empty-level and damaged-settings paths.
#include "CBackgrWorkProt.h"
#include "wave/CTempoMap.h"
#include "wave/NeuroRecog.h"
#include "wave/NeuroRecogCluster.h"
#include "wave/NeuroRecogVoiceGroups.h"
#include "wave/RecogParams.h"
#include "wave/ToneAreaResult.h"
#include "wave/VoiceRecogSettings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

const int kLevel = 2;

VoiceRecogSettings voice(int minPitch, int maxPitch, int group = 2)
{
    VoiceRecogSettings s;
    s.minPitch = minPitch;
    s.maxPitch = maxPitch;
    s.instrGroup = group;
    return s;
}

// A tone-area result over MIDI 21..108 with areas on the recognition level
// only; the smoothed loudness is 1 everywhere, so with factor 1 an area is loud
// above 0.066 and quiet below 0.033 amplitude per sample.
class Areas
{
public:
    explicit Areas(const std::vector<int> &bounds)
    {
        r.init(21, 108, 440.0, bounds.back());
        nA = int(bounds.size()) - 1;
        r.areaCounts[kLevel] = nA;
        r.m_areaBounds[kLevel] = bounds;
        for (int p = 0; p < r.numPitches; ++p) {
            r.toneStates[kLevel][size_t(p)].assign(size_t(nA), AreaTone());
            r.areaAmpls[kLevel][size_t(p)].assign(size_t(nA), 0.0f);
        }
        r.amplSmooth.assign(size_t(bounds.back()), 1.0f);
        rebuild();
    }

    // States per area from a0: 'O' onset, 'C' continues, 'E' ends, '-' nothing;
    // amps are the areas' summed amplitudes.
    void tone(int pitch, int a0, const std::string &states, const std::vector<float> &amps, int groups = 1)
    {
        const size_t p = size_t(pitch - 21);
        for (size_t k = 0; k < states.size(); ++k) {
            AreaTone &e = r.toneStates[kLevel][p][size_t(a0) + k];
            const char c = states[k];
            e.state = c == 'O' ? AreaTone::STATE_ONSET : c == 'E' ? AreaTone::STATE_END : AreaTone::STATE_NONE;
            e.groups = c == '-' ? 0 : groups;
            r.areaAmpls[kLevel][p][size_t(a0) + k] = k < amps.size() ? amps[k] : 0.0f;
        }
        rebuild();
    }

    void rebuild()
    {
        r.rebuildGroupSums(kLevel);
        r.rebuildAlterTab(kLevel);
    }

    ToneAreaResult r;
    int nA = 0;
};

struct RecogRun
{
    QVector<QVector<NeuroRecogTone>> results;
    QVector<NeuroRecogPitchPaths> paths;
    bool ok = false;
};

RecogRun recognise(const Areas &areas, const QVector<VoiceRecogSettings> &voices, int firstBeatTick = -1,
              const CTempoMap &tempo = CTempoMap(1.0), double specSampleTime = 0.0025,
              CBackgrWorkProt *prot = nullptr)
{
    NeuroRecogEnv env;
    env.minPitch0 = 21;
    env.specSampleTime = specSampleTime;
    RecogParams params;
    params.sharpness = kLevel;
    RecogRun run;
    run.ok = runNeuroRecog(env, areas.r, params, voices, firstBeatTick, tempo, 0, run.results, prot, &run.paths);
    return run;
}

std::vector<std::vector<int>> spans(const QVector<NeuroRecogTone> &tones)
{
    std::vector<std::vector<int>> out;
    for (const NeuroRecogTone &t : tones)
        out.push_back({t.pitch, t.startFrame, t.endFrame});
    return out;
}

class Prot : public CBackgrWorkProt
{
public:
    explicit Prot(int allowed) : allowed(allowed) {}
    bool report(double) override { return allowed-- > 0; }
    int allowed;
};

// ---- grouping and clusters

struct GroupCase
{
    const char *name;
    QVector<VoiceRecogSettings> voices;
    std::vector<int> groupInstr;
    // Per group, its clusters lowest voice first.
    std::vector<std::vector<std::vector<int>>> clusters;
    // Aligned limits per voice.
    std::vector<int> minLimit;
    std::vector<int> maxLimit;
};

void PrintTo(const GroupCase &c, std::ostream *os)
{
    *os << c.name;
}

class VoiceGrouping : public ::testing::TestWithParam<GroupCase>
{
};

TEST_P(VoiceGrouping, GroupsClustersAndAlignedLimits)
{
    const GroupCase &c = GetParam();
    NeuroRecogVoiceGroups grouping;
    grouping.init(c.voices);
    ASSERT_EQ(grouping.numGroups, int(c.groupInstr.size()));
    for (int g = 0; g < grouping.numGroups; ++g) {
        EXPECT_EQ(grouping.groupInstr[g], c.groupInstr[size_t(g)]);
        const std::vector<qint32> expectAreaGroups =
            c.groupInstr[size_t(g)] >= 2 ? std::vector<qint32>{0, 1} : std::vector<qint32>{c.groupInstr[size_t(g)]};
        EXPECT_EQ(grouping.groupAreaGroups[size_t(g)], expectAreaGroups);
        std::vector<std::vector<int>> got;
        for (const QVector<int> &cl : grouping.clusters(g))
            got.push_back(std::vector<int>(cl.begin(), cl.end()));
        EXPECT_EQ(got, c.clusters[size_t(g)]) << "group " << g;
    }
    EXPECT_EQ(std::vector<int>(grouping.voiceMinLimit.begin(), grouping.voiceMinLimit.end()), c.minLimit);
    EXPECT_EQ(std::vector<int>(grouping.voiceMaxLimit.begin(), grouping.voiceMaxLimit.end()), c.maxLimit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceGrouping,
    ::testing::Values(
        GroupCase{"OneDefaultVoice", {VoiceRecogSettings()}, {2}, {{{0}}}, {21}, {108}},
        GroupCase{"GroupsInInstrumentOrder",
                  {voice(40, 80, 5), voice(40, 80, 2), voice(40, 80, 5)},
                  {2, 5},
                  {{{1}}, {{2, 0}}},
                  {40, 40, 40},
                  {80, 80, 80}},
        GroupCase{"DisjointRangesTwoClustersHighFirst",
                  {voice(36, 59), voice(60, 84)},
                  {2},
                  {{{1}, {0}}},
                  {36, 60},
                  {59, 84}},
        GroupCase{"LowerLimitRaisedToTheVoiceBelow",
                  {voice(48, 84), voice(55, 72)},
                  {2},
                  {{{1, 0}}},
                  {55, 55},
                  {84, 72}},
        GroupCase{"EqualMiddlesByAscendingIndex",
                  {voice(21, 30, 0), voice(40, 80), voice(21, 30, 0), voice(21, 30, 0), voice(50, 70),
                   voice(21, 30, 0), voice(21, 30, 0), voice(55, 65)},
                  {0, 2},
                  {{{6, 5, 3, 2, 0}}, {{7, 4, 1}}},
                  {21, 55, 21, 21, 55, 21, 21, 55},
                  {30, 80, 30, 30, 70, 30, 30, 65}},
        // Settings only a damaged file brings: a group outside 0..6 joins the
        // default group, pitches are kept to 0..127, an empty range takes no part.
        GroupCase{"DamagedSettings",
                  {voice(40, 80, 12), voice(70, 60), voice(-1000, 5000, -1), voice(40, 80, 2)},
                  {2},
                  {{{3, 0, 2}}},
                  {40, 70, 40, 40},
                  {80, 60, 127, 80}}));

// ---- row split of one segment

struct SplitCase
{
    const char *name;
    std::vector<double> rowAmpl;
    QVector<double> p;
    std::vector<int> low;
    std::vector<int> high;
};

void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}

class RowSplit : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(RowSplit, GivesEachVoiceItsRows)
{
    const SplitCase &c = GetParam();
    // Band rows 10..(10 + rows - 1), so row numbers and cum indices differ.
    const int lo = 10;
    const int hi = lo + int(c.rowAmpl.size()) - 1;
    std::vector<double> cum{0.0};
    for (double a : c.rowAmpl)
        cum.push_back(cum.back() + a);
    std::vector<int> low, high;
    neuroRecogRowSplit(c.p, cum, cum.back(), lo, hi, low, high);
    std::vector<int> expectLow, expectHigh;
    for (int x : c.low)
        expectLow.push_back(x + lo);
    for (int x : c.high)
        expectHigh.push_back(x + lo);
    EXPECT_EQ(low, expectLow);
    EXPECT_EQ(high, expectHigh);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowSplit,
    ::testing::Values(
        // Worked example: ten equal rows, thirds. Lowest: target 3.33 falls in
        // row 3, nearer its lower end, and rows 0..2 hold more than half the
        // target: rows 0..2. Highest from the top likewise: rows 7..9. The middle
        // boundary finds no row below 6 where the share passes 6.67: it ends at 7.
        SplitCase{"ThreeVoicesEvenThirds", std::vector<double>(10, 1.0), {1.0 / 3, 2.0 / 3}, {0, 3, 7}, {3, 7, 10}},
        // Targets 7 of 21 fall into the heavy rows 1 and 5, nearer their upper
        // ends: the outer voices take them.
        SplitCase{"ThreeVoicesHeavyRows", {1, 8, 1, 1, 1, 8, 1}, {1.0 / 3, 2.0 / 3}, {0, 2, 5}, {2, 5, 7}},
        SplitCase{"FourVoicesEvenQuarters", std::vector<double>(8, 1.0), {0.25, 0.5, 0.75}, {0, 2, 4, 6},
                  {2, 4, 6, 8}},
        // One loud row: both outer voices claim it through the half-target rule;
        // the crossing is resolved at the truncated middle, the higher voice keeps it.
        SplitCase{"TwoVoicesOneLoudRowCrossing", {0, 0, 10, 0, 0}, {0.5}, {0, 2}, {2, 5}},
        SplitCase{"TwoVoicesEven", std::vector<double>(6, 1.0), {0.5}, {0, 3}, {3, 6}},
        // All amplitude in the lowest row: the highest voice's scan finds no row,
        // the crossing puts both ends at 0, and the middle voices get nothing.
        SplitCase{"FourVoicesAllInTheLowestRow", {10, 0, 0, 0, 0, 0}, {0.25, 0.5, 0.75}, {0, 0, 0, 0},
                  {0, 0, 0, 6}}));

// ---- voice tracking of one voice

struct TrackCase
{
    const char *name;
    std::string states;
    std::vector<float> amps;
    // {start, end} of each tone of pitch 60.
    std::vector<std::vector<int>> tones;
};

void PrintTo(const TrackCase &c, std::ostream *os)
{
    *os << c.name;
}

class VoiceTrack : public ::testing::TestWithParam<TrackCase>
{
};

TEST_P(VoiceTrack, CutsThePathIntoLoudTones)
{
    const TrackCase &c = GetParam();
    // Areas of 10 samples; a silent re-struck pitch above makes every area a
    // segment of its own without pulling the path away (equal scores go to the
    // lower row).
    Areas areas({0, 10, 20, 30, 40, 50, 60});
    areas.tone(80, 0, "OOOOOO", {});
    areas.tone(60, 1, c.states, c.amps);
    const RecogRun run = recognise(areas, {VoiceRecogSettings()});
    ASSERT_TRUE(run.ok);
    std::vector<std::vector<int>> got;
    for (const NeuroRecogTone &t : run.results[0]) {
        EXPECT_EQ(t.pitch, 60);
        got.push_back({t.startFrame, t.endFrame});
    }
    EXPECT_EQ(got, c.tones);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceTrack,
    ::testing::Values(TrackCase{"LoudThroughout", "OCCE", {5, 5, 5}, {{10, 40}}},
                      TrackCase{"AllUndecidedGivesNothing", "OCCE", {0.5f, 0.5f, 0.5f}, {}},
                      TrackCase{"LoudLaterStartsAtTheOnset", "OCCE", {0.5f, 5, 5}, {{10, 40}}},
                      TrackCase{"UndecidedKeepsTheToneGoing", "OCCE", {5, 0.5f, 5}, {{10, 40}}},
                      TrackCase{"QuietEndsItAndNothingFollows", "OCCE", {5, 0.1f, 5}, {{10, 20}}},
                      TrackCase{"ReStruckNoteStartsAgain", "OCOC", {5, 5, 5, 5}, {{10, 30}, {30, 50}}},
                      TrackCase{"QuietOnsetGivesNothing", "OE", {0.1f}, {}}));

struct BeatCase
{
    const char *name;
    std::vector<int> bounds;
    int firstBeatTick;
    bool kept;
};

void PrintTo(const BeatCase &c, std::ostream *os)
{
    *os << c.name;
}

class FirstBeatFilter : public ::testing::TestWithParam<BeatCase>
{
};

TEST_P(FirstBeatFilter, DropsATonesWhoseMiddleIsNotAfterTheBeat)
{
    const BeatCase &c = GetParam();
    Areas areas(c.bounds);
    areas.tone(60, 1, "OE", {500});
    const RecogRun run = recognise(areas, {VoiceRecogSettings()}, c.firstBeatTick);
    EXPECT_EQ(run.results[0].size(), c.kept ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstBeatFilter,
                         ::testing::Values(BeatCase{"MiddleOnTheBeat", {0, 50, 150, 200}, 100, false},
                                           BeatCase{"MiddleJustAfter", {0, 50, 152, 200}, 100, true},
                                           BeatCase{"BeatBeforeEverything", {0, 50, 150, 200}, 0, true},
                                           BeatCase{"BeatAfterTheTone", {0, 50, 150, 200}, 160, false}));

TEST(NeuroRecog, MelodyOfOneVoice)
{
    Areas areas({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    areas.tone(60, 1, "OCE", {5, 5});
    areas.tone(62, 3, "OCE", {5, 5});
    areas.tone(64, 5, "OCCE", {5, 5, 5});
    const RecogRun run = recognise(areas, {VoiceRecogSettings()});
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(spans(run.results[0]), (std::vector<std::vector<int>>{{60, 10, 30}, {62, 30, 50}, {64, 50, 80}}));
    for (const NeuroRecogTone &t : run.results[0])
        EXPECT_EQ(t.alter, areas.r.alterAt(kLevel, 0, t.pitch - 21, t.startFrame / 10, 440.0));
    ASSERT_EQ(run.paths.size(), 1);
    EXPECT_EQ(run.paths[0].segmentAreas, (QVector<qint32>{1, 3, 5, 8, 10}));
    EXPECT_EQ(run.paths[0].paths[0], (QVector<qint32>{60, 62, 64, 64}));
}

// Three voices of one range and three equal tones: the division gives each
// voice one of them, the lowest tone to the lowest voice.
TEST(NeuroRecog, ThreeVoicesShareAChord)
{
    Areas areas({0, 10, 20, 30, 40});
    areas.tone(48, 1, "OCE", {10, 10});
    areas.tone(60, 1, "OCE", {10, 10});
    areas.tone(72, 1, "OCE", {10, 10});
    const RecogRun run = recognise(areas, {VoiceRecogSettings(), VoiceRecogSettings(), VoiceRecogSettings()});
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(spans(run.results[2]), (std::vector<std::vector<int>>{{48, 10, 30}}));
    EXPECT_EQ(spans(run.results[1]), (std::vector<std::vector<int>>{{60, 10, 30}}));
    EXPECT_EQ(spans(run.results[0]), (std::vector<std::vector<int>>{{72, 10, 30}}));
    ASSERT_EQ(run.paths.size(), 1);
    const NeuroRecogPitchPaths &pp = run.paths[0];
    EXPECT_EQ(pp.voices, (QVector<qint32>{2, 1, 0}));
    EXPECT_EQ(pp.loPitch, 21);
    EXPECT_EQ(pp.hiPitch, 108);
    // Rows 21..59 to the lowest voice, 60 alone to the middle one, 61.. to the top.
    EXPECT_EQ(pp.ownerBefore[59 - 21][0], 2);
    EXPECT_EQ(pp.ownerBefore[60 - 21][0], 1);
    EXPECT_EQ(pp.ownerBefore[61 - 21][0], 0);
    EXPECT_EQ(pp.pathsFor(1), pp.ownerAfter);
}

// A tone run that the division gives to the lower voice in its first segment
// and to the higher one later goes wholly to the voice that held more of it.
TEST(NeuroRecog, ToneRunGoesToTheVoiceHoldingMostOfIt)
{
    Areas areas({0, 10, 20, 30, 40, 50});
    areas.tone(60, 0, "OCCE", {1, 9, 9});
    // A single loud tone draws the boundary of two voices onto itself and goes
    // to the higher voice: a high one first leaves 60 to the lower voice, a low
    // one later gives it to the higher.
    areas.tone(90, 0, "OE", {40});
    areas.tone(30, 1, "OCE", {40, 40});
    const RecogRun run = recognise(areas, {voice(21, 108), voice(21, 108)});
    ASSERT_TRUE(run.ok);
    const NeuroRecogPitchPaths &pp = run.paths[0];
    ASSERT_EQ(pp.voices, (QVector<qint32>{1, 0}));
    ASSERT_EQ(pp.numSegments, 3);
    const int row = 60 - 21;
    EXPECT_EQ(pp.ownerBefore[row], (QVector<qint32>{1, 0, -1}));
    // 1 of the run's amplitude lay with voice 1, 18 with voice 0; the segment
    // without amplitude has no owner and stays so.
    EXPECT_EQ(pp.ownerAfter[row], (QVector<qint32>{0, 0, -1}));
}

// ---- chord completion

struct ChordCase
{
    const char *name;
    std::vector<int> pitches;
    std::vector<float> amps;
    int areasLong;
    bool onlyLong;
    int maxTones;
    std::vector<int> expect;
};

void PrintTo(const ChordCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChordCompletion : public ::testing::TestWithParam<ChordCase>
{
};

TEST_P(ChordCompletion, AddsTonesWithinTheRules)
{
    const ChordCase &c = GetParam();
    // Areas of 25 samples at 0.0025 s per sample and 1 s per whole note: one
    // area is a sixteenth note.
    std::vector<int> bounds;
    for (int a = 0; a <= c.areasLong + 2; ++a)
        bounds.push_back(25 * a);
    Areas areas(bounds);
    const std::string states = "O" + std::string(size_t(c.areasLong - 1), 'C') + "E";
    for (size_t k = 0; k < c.pitches.size(); ++k)
        areas.tone(c.pitches[k], 1, states, std::vector<float>(size_t(c.areasLong), c.amps[k]));
    VoiceRecogSettings v;
    v.chords = true;
    v.chordsOnlyLongDur = c.onlyLong;
    v.chordsMaxTones = c.maxTones;
    const RecogRun run = recognise(areas, {v});
    std::vector<int> got;
    for (const NeuroRecogTone &t : run.results[0]) {
        got.push_back(t.pitch);
        EXPECT_EQ(t.startFrame, 25);
        EXPECT_EQ(t.endFrame, 25 * (c.areasLong + 1));
    }
    EXPECT_EQ(got, c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChordCompletion,
    ::testing::Values(ChordCase{"TriadWithinNine", {60, 64, 67}, {6, 5, 4}, 2, false, 3, {60, 64, 67}},
                      ChordCase{"SpanOfTenRefused", {60, 64, 70}, {6, 5, 4}, 2, false, 3, {60, 64}},
                      ChordCase{"AtMostTwoTonesStrongestFirst", {60, 64, 67}, {6, 4, 5}, 2, false, 2, {60, 67}},
                      // Equal values: the lower row is offered first.
                      ChordCase{"EqualCandidatesLowerRowFirst", {60, 64, 67}, {5, 8, 5}, 2, false, 2, {60, 64}},
                      ChordCase{"SixteenthTooShort", {60, 64, 67}, {6, 5, 4}, 1, true, 3, {60}},
                      ChordCase{"DottedEighthLongEnough", {60, 64, 67}, {6, 5, 4}, 3, true, 3, {60, 64, 67}},
                      ChordCase{"OneToneNeverAChord", {60, 64, 67}, {6, 5, 4}, 2, false, 1, {60}}));

TEST(ChordCompletion, QuietOnsetTakenWhenItTurnsLoudBeforeTheChordEnds)
{
    Areas areas({0, 10, 20, 30, 40, 50, 60});
    VoiceRecogSettings v;
    v.chords = true;
    v.chordsOnlyLongDur = false;
    areas.tone(60, 1, "OCCE", {6, 6, 6});
    areas.tone(64, 1, "OCCE", {0.5f, 5, 0});
    // A later turn to loud, after the chord's end, does not count.
    areas.tone(67, 1, "OCCCE", {0.5f, 0.5f, 0.5f, 5});
    areas.tone(80, 0, "OOOOOO", {});
    const RecogRun run = recognise(areas, {v});
    EXPECT_EQ(spans(run.results[0]), (std::vector<std::vector<int>>{{60, 10, 40}, {64, 10, 40}}));
}

TEST(ChordCompletion, VoiceWithoutChordsKeepsItsTones)
{
    Areas areas({0, 10, 20, 30});
    areas.tone(60, 1, "OE", {6});
    areas.tone(64, 1, "OE", {5});
    areas.tone(67, 1, "OE", {4});
    VoiceRecogSettings chordVoice = voice(21, 108);
    chordVoice.chords = true;
    chordVoice.chordsOnlyLongDur = false;
    // The inactive voice is tracked for the chords but keeps no tones.
    VoiceRecogSettings plain = voice(21, 108);
    const RecogRun run = recognise(areas, {plain, chordVoice});
    size_t total = size_t(run.results[0].size() + run.results[1].size());
    EXPECT_EQ(total, 3u);
    EXPECT_LE(run.results[0].size(), 1);
}

// ---- driver

TEST(NeuroRecog, LevelWithoutAreasReportsCompletion)
{
    Areas areas({0, 10});
    areas.r.areaCounts[kLevel] = 0;
    areas.r.m_areaBounds[kLevel] = {0};
    Prot prot(100);
    const RecogRun run = recognise(areas, {VoiceRecogSettings(), VoiceRecogSettings()}, -1, CTempoMap(1.0), 0.0025, &prot);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.results.size(), 2);
    EXPECT_TRUE(run.results[0].isEmpty() && run.results[1].isEmpty());
    EXPECT_EQ(prot.current(), 1.0);
}

TEST(NeuroRecog, CancelIsPassedUp)
{
    Areas areas({0, 10, 20, 30});
    areas.tone(60, 1, "OE", {6});
    for (int allowed : {0, 1, 3}) {
        Prot prot(allowed);
        EXPECT_FALSE(recognise(areas, {voice(21, 108), voice(21, 108)}, -1, CTempoMap(1.0), 0.0025, &prot).ok)
            << allowed;
    }
    Prot enough(100);
    EXPECT_TRUE(recognise(areas, {voice(21, 108), voice(21, 108)}, -1, CTempoMap(1.0), 0.0025, &enough).ok);
    EXPECT_EQ(enough.current(), 1.0);
}

TEST(NeuroRecog, DamagedSettingsStayInsideTheTables)
{
    Areas areas({0, 10, 20, 30});
    areas.tone(60, 1, "OE", {6});
    NeuroRecogEnv env;
    env.minPitch0 = 21;
    QVector<QVector<NeuroRecogTone>> results;
    const QVector<VoiceRecogSettings> voices{voice(-1000, 5000, 99), voice(70, 60)};
    for (int sharpness : {-7, 2, 9}) {
        RecogParams params;
        params.sharpness = sharpness;
        EXPECT_TRUE(runNeuroRecog(env, areas.r, params, voices, -1, CTempoMap(1.0), 0, results, nullptr, nullptr));
        ASSERT_EQ(results.size(), 2);
        // Levels 0 and 4 have no areas here; the voice with an empty range never has tones.
        EXPECT_EQ(results[0].size(), sharpness == 2 ? 1 : 0) << sharpness;
        EXPECT_TRUE(results[1].isEmpty());
    }
}

TEST(NeuroRecog, EmptyVoiceListIsAnInternalError)
{
    Areas areas({0, 10});
    EXPECT_EXIT(recognise(areas, {}), ::testing::ExitedWithCode(1), "NeuroRecog::doRecog - Invalid voice count");
}

TEST(NeuroRecog, UnboundRecogniserIsAnInternalError)
{
    NeuroRecog n;
    EXPECT_FALSE(n.isInit());
    EXPECT_EXIT(n.init(nullptr), ::testing::ExitedWithCode(1), "NeuroRecog::init - No tone recog specified");
    ToneAreaResult areas;
    areas.init(21, 108, 440.0, 10);
    QVector<QVector<NeuroRecogTone>> results;
    EXPECT_EXIT(n.doRecog(areas, RecogParams(), {VoiceRecogSettings()}, 0, CTempoMap(), 0, results, nullptr, nullptr),
                ::testing::ExitedWithCode(1), "NeuroRecog::doRecog - Not init");
}

} // namespace
