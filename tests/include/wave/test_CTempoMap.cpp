// The tempo map: construction, breakpoints with their skip rules and refusals,
// and the conversions in both directions.
#include "wave/CTempoMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Tempo is in seconds per whole note. At 2.0 a quarter note lasts 0.5 s, which is 120 beats per
// minute; the conversion is 240 / tempo and thus its own inverse. Negative positions and times
// give 0.
TEST(TempoMap, DefaultIsTwoSecondsPerWholeNote)
{
    const CTempoMap map;
    EXPECT_DOUBLE_EQ(map.rhythmTToTime(1.0), 2.0);
    EXPECT_DOUBLE_EQ(map.timeToRhythmT(3.0), 1.5);
    for (double r : {0.0, 0.5, 7.25, 1e6})
        EXPECT_EQ(map.tempoAtRhythmT(r), 2.0);
    EXPECT_DOUBLE_EQ(tempoToBpm(2.0), 120.0);
    EXPECT_DOUBLE_EQ(tempoToBpm(120.0), 2.0);
    EXPECT_EQ(map.rhythmTToTime(-0.5), 0.0);
    EXPECT_EQ(map.timeToRhythmT(-3.0), 0.0);
    EXPECT_EQ(CTempoMap(0.5).rhythmTToTime(3.0), 1.5);
}

// `r` and `t` are the breakpoints and tempos passed in; the other three vectors are the segments
// that must remain.
struct BreakpointCase
{
    const char *name;
    std::vector<double> r;
    std::vector<double> t;
    std::vector<double> segR;
    std::vector<double> segTime;
    std::vector<double> segTempo;
};

void PrintTo(const BreakpointCase &c, std::ostream *os)
{
    *os << c.name;
}

class TempoMapBreakpoints : public ::testing::TestWithParam<BreakpointCase>
{
};

TEST_P(TempoMapBreakpoints, SkipsBreakpointsThatAddNothing)
{
    const BreakpointCase &c = GetParam();
    // The map starts with another tempo, so the comparison also shows that setFromRhythmT replaces
    // the old content.
    CTempoMap map(3.0);
    map.setFromRhythmT(c.r, c.t);
    EXPECT_EQ(map.segmentRhythmT(), c.segR);
    EXPECT_EQ(map.segmentTime(), c.segTime);
    EXPECT_EQ(map.segmentTempo(), c.segTempo);
}

// No comparison with NaN is true, so such a breakpoint never counts as lying after the last one
// and is dropped.
const double NaN = std::nan("");

// A dropped breakpoint must not shift the times. In "skippedEntryKeepsLast" the tempo 2.0 runs on
// to position 2.0, which lies at 2 * 2.0 = 4.0 s. In "equalBreakpointDropped" position 3.0 lies at
// 1 * 2.0 + 2 * 1.0 = 4.0 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, TempoMapBreakpoints,
    ::testing::Values(
        BreakpointCase{"sameTempoDropped", {0.0, 1.0, 2.0}, {2.0, 1.0, 1.0}, {0.0, 1.0}, {0.0, 2.0}, {2.0, 1.0}},
        BreakpointCase{"notAfterLastDropped", {0.0, 1.0, 0.5}, {2.0, 1.0, 3.0}, {0.0, 1.0}, {0.0, 2.0}, {2.0, 1.0}},
        BreakpointCase{"skippedEntryKeepsLast", {0.0, 1.0, 2.0}, {2.0, 2.0, 1.0}, {0.0, 2.0}, {0.0, 4.0}, {2.0, 1.0}},
        BreakpointCase{"single", {0.0}, {0.5}, {0.0}, {0.0}, {0.5}},
        BreakpointCase{"equalBreakpointDropped", {0.0, 1.0, 1.0, 3.0}, {2.0, 1.0, 4.0, 0.5},
                       {0.0, 1.0, 3.0}, {0.0, 2.0, 4.0}, {2.0, 1.0, 0.5}},
        BreakpointCase{"nanBreakpointDropped", {0.0, NaN, 2.0}, {2.0, 1.0, 1.0}, {0.0, 2.0}, {0.0, 4.0}, {2.0, 1.0}}),
    [](const ::testing::TestParamInfo<BreakpointCase> &info) { return std::string(info.param.name); });

TEST(TempoMap, BreakpointBelongsToTheSegmentThatStartsThere)
{
    CTempoMap map;
    map.setFromRhythmT({0.0, 1.0, 2.0}, {2.0, 1.0, 1.0});
    // One whole note at 2.0 s and two at 1.0 s make 4.0 s.
    EXPECT_EQ(map.rhythmTToTime(3.0), 4.0);
    EXPECT_EQ(map.timeToRhythmT(2.0), 1.0);
    EXPECT_EQ(map.tempoAtRhythmT(1.0), 1.0);
    EXPECT_EQ(map.tempoAtRhythmT(0.999), 2.0);
    EXPECT_EQ(map.rhythmTToTime(0.5), 1.0);
    EXPECT_EQ(map.timeToRhythmT(1.0), 0.5);
}

TEST(TempoMap, RoundTripOverManySegments)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> step(0.05, 1.0);
    std::uniform_real_distribution<double> tempo(0.5, 4.0);
    std::vector<double> r{0.0};
    std::vector<double> t{tempo(rng)};
    // The steps are at least 0.05, so the positions rise strictly, and neighbouring random tempos
    // differ. No breakpoint is dropped, which the count of 500 segments confirms.
    for (int i = 1; i < 500; ++i) {
        r.push_back(r.back() + step(rng));
        t.push_back(tempo(rng));
    }
    CTempoMap map;
    map.setFromRhythmT(r, t);
    ASSERT_EQ(map.segmentCount(), 500);
    for (int i = 0; i < 2000; ++i) {
        // The index runs to 1999, so x reaches about 1.05 times the last breakpoint, where the
        // last tempo goes on.
        const double x = i * r.back() / 1900.0; // beyond the last breakpoint too
        const double time = map.rhythmTToTime(x);
        EXPECT_NEAR(map.timeToRhythmT(time), x, 1e-9 * (1.0 + x));
        if (i > 0) {
            // Tempos are positive, so time must grow strictly with position.
            EXPECT_GT(time, map.rhythmTToTime((i - 1) * r.back() / 1900.0));
        }
    }
}

TEST(TempoMapDeath, RefusesBadTemposAndBreakpoints)
{
    EXPECT_EXIT(CTempoMap(0.0), ::testing::ExitedWithCode(1), "CTempoMap::CTempoMap - Invalid tempo value");
    EXPECT_EXIT(CTempoMap(std::nan("")), ::testing::ExitedWithCode(1), "CTempoMap::CTempoMap - Invalid tempo value");
    CTempoMap map;
    // EXPECT_EXIT runs the call in a child process, so `map` is unchanged here and can serve for
    // the next check.
    EXPECT_EXIT(map.setFromRhythmT({}, {}), ::testing::ExitedWithCode(1),
                "CTempoMap::setFromRhythmT - Invalid vector sizes");
    EXPECT_EXIT(map.setFromRhythmT({0.0, 1.0}, {2.0}), ::testing::ExitedWithCode(1),
                "CTempoMap::setFromRhythmT - Invalid vector sizes");
    // The expected text is a regular expression, hence the escaped brackets.
    EXPECT_EXIT(map.setFromRhythmT({0.1}, {2.0}), ::testing::ExitedWithCode(1),
                "CTempoMap::setFromRhythmT - dRhythmT\\[0\\] must be 0.0");
    EXPECT_EXIT(map.setFromRhythmT({0.0, 1.0}, {2.0, -1.0}), ::testing::ExitedWithCode(1),
                "CTempoMap::setFromRhythmT - Invalid tempo value");
}

} // namespace
