// Tone-area analysis on synthetic curves: the levels' areas and onsets, the
// amplitude cleaning across pitches, the full amplitude, cancel and progress.
#include "CBackgrWorkProt.h"
#include "ToolsNum.h"
#include "wave/ToneAreaAnalyzer.h"
#include "wave/ToneAreaResult.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Table = std::vector<std::vector<float>>;

// Pitches 60..71; 36 extended pitches above for the harmonics; 100 samples per
// second (the default ticks).
ToneAreaGeometry smallGeometry(int numSamples)
{
    ToneAreaGeometry g;
    g.minPitch = 60;
    g.maxPitch = 71;
    g.numExtPitches = 48;
    g.numSamples = numSamples;
    g.stdPitchFrq = 440.0;
    return g;
}

// Running sums from 0 of value(row, sample), in single precision.
Table runningSums(int rows, int n, const std::function<double(int, int)> &value)
{
    Table t(size_t(rows), std::vector<float>(size_t(n) + 1, 0.0f));
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < n; ++i)
            t[size_t(r)][size_t(i) + 1] = float(double(t[size_t(r)][size_t(i)]) + value(r, i));
    return t;
}

struct Synthetic
{
    ToneAreaGeometry geo;
    std::vector<float> ampl;
    Table cumProfile;
    Table cumBackgr;
};

// Notes as (pitch index, first sample): each sounds from its start to the end
// with its fundamental and three harmonics in the profile and a background of 1.
Synthetic notes(int n, const std::vector<std::pair<int, int>> &starts)
{
    static const int harmonics[4] = {0, 12, 19, 24};
    static const double weights[4] = {1.0, 0.5, 0.3, 0.2};
    Synthetic s;
    s.geo = smallGeometry(n);
    auto profile = [&](int k, int i) {
        double v = 0.0;
        for (const auto &note : starts)
            for (int h = 0; h < 4; ++h)
                if (k == note.first + harmonics[h] && i >= note.second)
                    v += weights[h];
        return v;
    };
    s.cumProfile = runningSums(s.geo.numExtPitches, n, profile);
    s.cumBackgr = runningSums(12, n, [&](int p, int i) {
        double v = 0.0;
        for (const auto &note : starts)
            if (p == note.first && i >= note.second)
                v += 1.0;
        return v;
    });
    s.ampl.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        double sq = 0.0;
        for (int k = 0; k < s.geo.numExtPitches; ++k)
            sq += profile(k, i) * profile(k, i);
        s.ampl[size_t(i)] = float(std::sqrt(sq));
    }
    return s;
}

bool analyse(ToneAreaAnalyzer &an, const Synthetic &s, ToneAreaResult &result, CBackgrWorkProt *prot = nullptr)
{
    return an.runFromCurves(s.geo, ToneAreaTicks(), s.ampl, s.cumProfile, s.cumBackgr, &result, prot);
}

// Records every report; answers false from the first value at or above cancelAt.
class RecordingProt : public CBackgrWorkProt
{
public:
    explicit RecordingProt(double cancel = 2.0) : cancelAt(cancel) {}
    bool report(double value) override
    {
        values.push_back(value);
        return value < cancelAt;
    }
    double cancelAt;
    std::vector<double> values;
};

std::vector<int> onsetPitches(const ToneAreaResult &r, int level, int area)
{
    std::vector<int> out;
    for (int p = 0; p < r.numPitches; ++p)
        if (r.toneStates[size_t(level)][size_t(p)][size_t(area)].state == AreaTone::STATE_ONSET)
            out.push_back(p);
    return out;
}

// ---- whole analysis

TEST(ToneAreaAnalyzer, FourNotesGiveFourAreasWithTheirOnsets)
{
    // Pitches whose harmonics fall into none of the others' harmonic templates.
    const std::vector<std::pair<int, int>> starts{{3, 50}, {2, 100}, {1, 150}, {0, 200}};
    const Synthetic s = notes(300, starts);
    ToneAreaAnalyzer an;
    ToneAreaResult r;
    ASSERT_TRUE(analyse(an, s, r));

    EXPECT_EQ(r.numSamples, 300);
    EXPECT_EQ(r.numPitches, 12);
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(r.areaCount(level), 4);
        const std::vector<int> &bounds = r.areaBounds(level);
        ASSERT_EQ(bounds.size(), 5u);
        EXPECT_EQ(bounds.back(), 300);
        for (int a = 0; a < 4; ++a) {
            EXPECT_GE(bounds[size_t(a)], starts[size_t(a)].second - 10) << a;
            EXPECT_LE(bounds[size_t(a)], starts[size_t(a)].second + 2) << a;
            EXPECT_EQ(onsetPitches(r, level, a), std::vector<int>{starts[size_t(a)].first}) << a;
            // The first note's onset carries group 0 on to the end.
            EXPECT_EQ(r.toneStates[size_t(level)][size_t(starts[0].first)][size_t(a)].groups, 1);
        }
        // A pitch before its first onset belongs to no tone yet.
        EXPECT_EQ(r.toneStates[size_t(level)][0][0].groups, 0);
        ASSERT_EQ(r.groupSums[size_t(level)].size(), 2u);
        ASSERT_EQ(r.alterTab[size_t(level)].size(), 13u);
    }
    // The onset envelope peaks near the onsets of level 2 and is 0 far from them.
    const int first = r.areaBounds(2)[0];
    EXPECT_GT(r.onsetEnvAt(first), 0.0f);
    EXPECT_EQ(r.onsetEnvAt(10), 0.0f);
    EXPECT_GT(r.onsetEnvMax(), 0.0f);
    EXPECT_EQ(r.onsetEnvMax(), vectorMaxF(r.onsetEnv));
}

TEST(ToneAreaAnalyzer, SilenceGivesNoAreasAndNoLevelReports)
{
    Synthetic s = notes(200, {});
    ToneAreaAnalyzer an;
    ToneAreaResult r;
    RecordingProt prot;
    ASSERT_TRUE(analyse(an, s, r, &prot));
    EXPECT_TRUE(prot.values.empty());
    EXPECT_EQ(r.fullAmpl, 0.0);
    for (int level = 0; level < 5; ++level) {
        EXPECT_EQ(r.areaCount(level), 0);
        EXPECT_EQ(r.areaBounds(level), std::vector<int>{200});
        EXPECT_EQ(r.toneStates[size_t(level)].size(), 12u);
        EXPECT_TRUE(r.toneStates[size_t(level)][0].empty());
    }
    // The long amplitude keeps its floor also in digital silence.
    ASSERT_EQ(r.amplLong.size(), 200u);
    for (float v : r.amplLong)
        EXPECT_EQ(v, 0.0001f);
    EXPECT_EQ(r.onsetEnvMax(), 0.0f);
}

TEST(ToneAreaAnalyzer, NoSamples)
{
    Synthetic s = notes(0, {});
    ToneAreaAnalyzer an;
    ToneAreaResult r;
    r.init(60, 71, 440.0, 50);
    ASSERT_TRUE(analyse(an, s, r));
    EXPECT_EQ(r.fullAmpl, 0.0);
    EXPECT_TRUE(r.ampl.empty());
    EXPECT_TRUE(r.amplSmooth.empty());
    EXPECT_TRUE(r.amplLong.empty());
    EXPECT_TRUE(r.onsetEnv.empty());
    EXPECT_EQ(r.onsetEnvMax(), -NUM_FLOAT_MAX);
    for (int level = 0; level < 5; ++level)
        EXPECT_EQ(r.areaBounds(level), std::vector<int>{0});
}

// The analysis rewrites the tables of another standard pitch; readers must not
// keep the shift of the old tables.
TEST(ToneAreaAnalyzer, RecomputedResultForgetsTheOldShift)
{
    const Synthetic s = notes(300, {{4, 100}});
    ToneAreaResult r;
    r.init(60, 71, 415.305, 300); // one semitone below 440 Hz
    r.areaCounts[2] = 1;
    r.m_areaBounds[2] = {0, 300};
    for (int p = 0; p < 12; ++p) {
        r.toneStates[2][size_t(p)].assign(1, AreaTone());
        r.areaAmpls[2][size_t(p)].assign(1, 0.0f);
    }
    (void)r.areaAmpl(2, 0, 0, 440.0);
    ToneAreaAnalyzer an;
    ASSERT_TRUE(analyse(an, s, r));
    EXPECT_EQ(r.getPitchEntry(2, 4, 0, 440.0).state, AreaTone::STATE_ONSET);
}

// ---- progress and cancel

TEST(ToneAreaAnalyzer, ReportsInTheLevelsSixthsAndRestoresTheArea)
{
    const Synthetic s = notes(300, {{4, 100}, {7, 200}});
    ToneAreaAnalyzer an;
    ToneAreaResult r;
    RecordingProt prot;
    prot.setArea(0.2, 0.8);
    ASSERT_TRUE(analyse(an, s, r, &prot));
    // Two areas per level: reports 0 and 1/2 of each level's sixth.
    std::vector<double> expected;
    for (int level = 0; level < 5; ++level)
        for (int a = 0; a < 2; ++a)
            expected.push_back(0.2 + 0.6 * (level + 1 + a * 0.5) / 6.0);
    ASSERT_EQ(prot.values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(prot.values[i], expected[i], 1e-12) << i;
    double from = 0.0;
    double to = 0.0;
    prot.getArea(from, to);
    EXPECT_DOUBLE_EQ(from, 0.2);
    EXPECT_DOUBLE_EQ(to, 0.8);
}

TEST(ToneAreaAnalyzer, CancelInLevelThreeLeavesTheDocumentedState)
{
    const Synthetic s = notes(300, {{4, 100}, {7, 200}});
    ToneAreaResult r;
    r.init(60, 71, 440.0, 300);
    // Old content of the levels 3 and 4 and of the onset envelope.
    for (int level = 3; level < 5; ++level)
        for (std::vector<float> &row : r.areaAmpls[size_t(level)])
            row = {42.0f};
    r.onsetEnv[7] = 7.0f;
    ToneAreaAnalyzer an;
    RecordingProt prot(4.0 / 6.0 - 1e-9); // the first report of level 3
    EXPECT_FALSE(analyse(an, s, r, &prot));

    for (int level = 0; level < 3; ++level) {
        EXPECT_EQ(r.areaCount(level), 2) << level;
        EXPECT_EQ(r.areaAmpls[size_t(level)][4].size(), 2u) << level;
        EXPECT_EQ(r.groupSums[size_t(level)][0][0].size(), 2u) << level;
    }
    // Level 3: new bounds and states, old amplitudes and derived tables.
    EXPECT_EQ(r.areaCount(3), 2);
    EXPECT_EQ(r.areaBounds(3).size(), 3u);
    EXPECT_EQ(r.toneStates[3][4][0].state, AreaTone::STATE_ONSET);
    EXPECT_EQ(r.areaAmpls[3][4], std::vector<float>{42.0f});
    EXPECT_TRUE(r.groupSums[3][0][0].empty());
    // Level 4 and the onset envelope untouched.
    EXPECT_EQ(r.areaCount(4), 0);
    EXPECT_EQ(r.areaBounds(4), std::vector<int>{0});
    EXPECT_EQ(r.areaAmpls[4][4], std::vector<float>{42.0f});
    EXPECT_EQ(r.onsetEnvAt(7), 7.0f);
    // The protocol's area is left on level 3.
    double from = 0.0;
    double to = 0.0;
    prot.getArea(from, to);
    EXPECT_DOUBLE_EQ(from, 4.0 / 6.0);
    EXPECT_DOUBLE_EQ(to, 5.0 / 6.0);
}

// ---- full amplitude

std::vector<std::string> *g_messages = nullptr;

void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    if (g_messages)
        g_messages->push_back(msg.toStdString());
}

std::vector<std::string> fullAmplMessages(const std::vector<float> &ampl, double *fullAmpl)
{
    Synthetic s = notes(int(ampl.size()), {});
    s.ampl = ampl;
    std::vector<std::string> messages;
    g_messages = &messages;
    const QtMessageHandler old = qInstallMessageHandler(collect);
    ToneAreaAnalyzer an;
    ToneAreaResult r;
    analyse(an, s, r);
    qInstallMessageHandler(old);
    g_messages = nullptr;
    *fullAmpl = r.fullAmpl;
    return messages;
}

TEST(ToneAreaAnalyzerFullAmpl, ConstantProfileNeedsNoCorrection)
{
    double fa = 0.0;
    const auto messages = fullAmplMessages(std::vector<float>(50, 0.25f), &fa);
    EXPECT_EQ(messages, std::vector<std::string>{"calc fullAmpl: 0.9 quantile = 0.25"});
    EXPECT_EQ(fa, 0.25);
}

TEST(ToneAreaAnalyzerFullAmpl, LoudBurstRaisesItToHalfTheMaximum)
{
    std::vector<float> ampl(50, 0.01f);
    ampl[20] = ampl[21] = 1.0f;
    double fa = 0.0;
    const auto messages = fullAmplMessages(ampl, &fa);
    EXPECT_EQ(messages, (std::vector<std::string>{"calc fullAmpl: 0.9 quantile = 0.01",
                                                  "... corrected with max-ampl to 0.5"}));
    EXPECT_EQ(fa, 0.5);
}

// ---- onset candidates

class CandidateFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // Pitch 4 starts at sample 100; the full amplitude is that of the note.
        s = notes(300, {{4, 100}});
        ASSERT_TRUE(analyse(an, s, r));
        fa = r.fullAmpl;
    }
    Synthetic s;
    ToneAreaAnalyzer an;
    ToneAreaResult r;
    double fa = 0.0;
};

struct RiseCase
{
    std::string name;
    int pitch;
    int i;
    int r;
    int w;
    double x;
    bool expected;
};

void PrintTo(const RiseCase &c, std::ostream *os) { *os << c.name; }

class HasRise : public CandidateFixture, public testing::WithParamInterface<RiseCase>
{
};

TEST_P(HasRise, Decides)
{
    const RiseCase &c = GetParam();
    EXPECT_EQ(an.hasRise(c.pitch, c.i, c.r, c.w, c.x), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HasRise,
    testing::Values(RiseCase{"atTheStep", 4, 100, 0, 5, 3.0, true},
                    RiseCase{"beforeTheStep", 4, 94, 0, 5, 3.0, false},
                    RiseCase{"reachFindsTheStep", 4, 94, 2, 5, 3.0, true},
                    RiseCase{"onTheSustain", 4, 150, 0, 5, 3.0, false},
                    RiseCase{"sustainWithoutFactor", 4, 150, 0, 5, 0.0, true},
                    RiseCase{"meanShortenedAtTheEnd", 4, 299, 0, 5, 0.0, true},
                    RiseCase{"silentPitch", 5, 100, 3, 5, 0.0, false},
                    RiseCase{"reachEntirelyBeforeTheStart", 4, -10, 3, 5, 0.0, false}));

TEST_F(CandidateFixture, RiseCandidateLiesBetweenTheQuietAndTheRisingSlopes)
{
    QVector<ToneArea> areas;
    QVector<ToneAreaPitch> pitches;
    an.addRiseCandidates(areas, pitches, 2);
    // The last sample whose slopes are all 0 is 90, the first whose slopes all
    // rise is 109: the position falls half-way at 99.
    ASSERT_EQ(areas.size(), 1);
    EXPECT_EQ(pitches[0].pitch, 4);
    EXPECT_EQ(pitches[0].strength, float(fa * 1e-9));
    EXPECT_EQ(areas[0].first, 80);
    EXPECT_EQ(areas[0].last, 118);
    EXPECT_EQ(areas[0].weights[99 - 80], double(float(fa * 1e-9)));
}

TEST_F(CandidateFixture, FluxAndHarmonicCandidatesOnlyForTheRisingPitch)
{
    QVector<ToneArea> areas;
    QVector<ToneAreaPitch> pitches;
    an.addFluxCandidates(areas, pitches);
    for (int type = 0; type <= 4; ++type)
        an.addHarmonicCandidates(areas, pitches, type);
    ASSERT_EQ(areas.size(), pitches.size());
    ASSERT_FALSE(areas.isEmpty());
    for (int c = 0; c < areas.size(); ++c) {
        EXPECT_EQ(pitches[c].pitch, 4) << c;
        EXPECT_GT(pitches[c].strength, 0.0f) << c;
        // Every window holds its own position, near the start.
        EXPECT_LE(areas[c].first, 100) << c;
        EXPECT_GE(areas[c].last, 90) << c;
    }
}

// ---- amplitude cleaning across pitches

struct CleanCase
{
    std::string name;
    std::function<void(Table &)> step;
    Table in;
    Table out;
};

void PrintTo(const CleanCase &c, std::ostream *os) { *os << c.name; }

class AmplitudeCleaning : public testing::TestWithParam<CleanCase>
{
};

TEST_P(AmplitudeCleaning, Cleans)
{
    Table t = GetParam().in;
    GetParam().step(t);
    EXPECT_EQ(t, GetParam().out);
}

// Tables are [pitch][area]; one area unless stated.
INSTANTIATE_TEST_SUITE_P(
    Cases, AmplitudeCleaning,
    testing::Values(
        CleanCase{"exclusionKeepsTheTopOfARisingRun", ToneAreaAnalyzer::excludeNeighbours,
                  {{1}, {2}, {3}, {4}}, {{0}, {0}, {0}, {4}}},
        CleanCase{"exclusionSeesThePreviousResult", ToneAreaAnalyzer::excludeNeighbours,
                  {{5}, {3}, {4}}, {{5}, {0}, {4}}},
        CleanCase{"exclusionTieKeepsTheLower", ToneAreaAnalyzer::excludeNeighbours,
                  {{2, 1}, {2, 3}}, {{2, 0}, {0, 3}}},
        CleanCase{"lowNeighboursReadTheOriginal",
                  [](Table &t) { ToneAreaAnalyzer::suppressLowNeighbours(t, 0, 3); },
                  {{10}, {3}, {1}, {0}}, {{4}, {0}, {0}, {0}}},
        CleanCase{"lowNeighboursOnlyInTheirRange",
                  [](Table &t) { ToneAreaAnalyzer::suppressLowNeighbours(t, 1, 1); },
                  {{1}, {5}, {1}}, {{1}, {3}, {1}}},
        CleanCase{"lowNeighboursEmptyRange",
                  [](Table &t) { ToneAreaAnalyzer::suppressLowNeighbours(t, 2, 1); },
                  {{1}, {5}}, {{1}, {5}}},
        // Energy in three neighbouring semitones (pitches 1..3, minimum 2) spreads
        // two semitones to each side.
        CleanCase{"broadbandSubtractsFiveTimesTheSpreadMinimum",
                  [](Table &t) { ToneAreaAnalyzer::suppressHighBroadband(t, 0, 6); },
                  {{0}, {2}, {20}, {3}, {0}, {0}, {0}},
                  {{0}, {0}, {10}, {0}, {0}, {0}, {0}}},
        CleanCase{"broadbandOnlyInItsRange",
                  [](Table &t) { ToneAreaAnalyzer::suppressHighBroadband(t, 4, 6); },
                  {{0}, {2}, {20}, {3}, {16}, {0}, {0}},
                  {{0}, {2}, {20}, {3}, {1}, {0}, {0}}},
        CleanCase{"broadbandIgnoresASingleSemitone",
                  [](Table &t) { ToneAreaAnalyzer::suppressHighBroadband(t, 0, 2); },
                  {{0}, {9}, {0}}, {{0}, {9}, {0}}}));

} // namespace
