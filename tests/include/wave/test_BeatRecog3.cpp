// Beat tracking: the distance weight, the search on synthetic onset pulses with
// marks and tapped bar lines, the coarse-grid variant and the argument checks.
#include "wave/BeatRecog3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace {

using Ticks = std::vector<qint32>;

// ---------------------------------------------------------------- distFunc1

struct DistCase
{
    const char *name;
    double x;
    double expected;
};

void PrintTo(const DistCase &c, std::ostream *os) { *os << c.name; }

class DistFunc1 : public ::testing::TestWithParam<DistCase>
{
};

TEST_P(DistFunc1, Value)
{
    const DistCase &c = GetParam();
    EXPECT_NEAR(BeatRecog3::distFunc1(c.x, 1.0 / 1.3, 1.3), c.expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Table, DistFunc1,
                         ::testing::Values(DistCase{"equal", 1.0, 1.0},
                                           DistCase{"longer_by_tenth", 1.1, std::exp(-0.5)},
                                           DistCase{"shorter_mirror", 1.0 / 1.1, std::exp(-0.5)},
                                           DistCase{"longer_by_fifth", 1.2, std::exp(-2.0)},
                                           DistCase{"upper_bound", 1.3, std::exp(-4.5)},
                                           DistCase{"lower_bound", 1.0 / 1.3, std::exp(-4.5)}),
                         [](const ::testing::TestParamInfo<DistCase> &i) { return std::string(i.param.name); });

TEST(DistFunc1Death, OutsideTheRatioRangeEndsTheProgram)
{
    EXPECT_NEAR(BeatRecog3::distFunc1(1.3, 1.0 / 1.3, 1.3), 0.0111, 1e-4);
    EXPECT_EXIT(BeatRecog3::distFunc1(1.31, 1.0 / 1.3, 1.3), ::testing::ExitedWithCode(1),
                "BeatRecog3::distFunc1 - x is out of range");
    EXPECT_EXIT(BeatRecog3::distFunc1(0.76, 1.0 / 1.3, 1.3), ::testing::ExitedWithCode(1),
                "BeatRecog3::distFunc1 - x is out of range");
}

// ---------------------------------------------------------------- fixtures

// A recording's measures at 0.01 s per tick: an onset spike on every beat of a
// steady pulse, a stronger one on every bar line, a flat distance measure. The
// regularity score grows with the stretch a path covers; a flat measure of 1
// would let a double-time path win by ending a few ticks later, so it is kept
// low, as a quiet recording's long amplitude is.
struct Pulse
{
    Pulse(int ticks, int first, int period, int barEvery, int firstBarBeat)
    {
        par.sampleCount = ticks;
        par.timeNumerator = barEvery;
        onset.assign(size_t(ticks), 0.0);
        dist.assign(size_t(ticks), 0.1);
        constraint.assign(size_t(ticks), BeatRecog3::ConstrFree);
        barConstraint.assign(size_t(ticks), -1);
        for (int t = first, i = 0; t < ticks; t += period, ++i) {
            onset[size_t(t)] = (i - firstBarBeat) % barEvery == 0 ? 2.0 : 1.0;
            pulse.push_back(t);
        }
    }

    void track(double newTickLength = 0.0)
    {
        honoured = false;
        if (newTickLength > 0.0)
            BeatRecog3::trackBeatEff(newTickLength, par, onset, dist, constraint, barConstraint, firstBarPos, beats,
                                     &honoured);
        else
            BeatRecog3::trackBeat(par, onset, dist, constraint, barConstraint, firstBarPos, beats, &honoured);
    }

    // Bar position of the beat at tick t of the result, -1 when there is none.
    int posAt(int t) const
    {
        const auto it = std::find(beats.begin(), beats.end(), t);
        if (it == beats.end())
            return -1;
        return int((firstBarPos + (it - beats.begin())) % par.timeNumerator);
    }

    BeatRecog3::Params par;
    std::vector<double> onset;
    std::vector<double> dist;
    Ticks constraint;
    Ticks barConstraint;
    Ticks pulse;

    qint32 firstBarPos = -1;
    Ticks beats;
    bool honoured = false;
};

// ---------------------------------------------------------------- steady pulses

struct PulseCase
{
    const char *name;
    int numerator;
    int period;       // ticks between beats
    double tickBlock; // seconds per coarse block, 0 = the fine search
};

void PrintTo(const PulseCase &c, std::ostream *os) { *os << c.name; }

class SteadyPulse : public ::testing::TestWithParam<PulseCase>
{
};

TEST_P(SteadyPulse, BeatsOnEveryPulseAndBarLinesOnTheAccents)
{
    const PulseCase &c = GetParam();
    // The accented beats are the pulse's beats 1, 1 + numerator, ...
    Pulse p(1200, 23, c.period, c.numerator, 1);
    p.track(c.tickBlock);
    EXPECT_TRUE(p.honoured);
    // The path may leave out a last beat close to the end; every other pulse is a beat.
    ASSERT_GE(p.beats.size(), p.pulse.size() - 1);
    for (size_t i = 0; i < p.beats.size(); ++i)
        EXPECT_EQ(p.beats[i], p.pulse[i]) << "beat " << i;
    for (size_t i = 1; i < p.beats.size(); i += size_t(c.numerator))
        EXPECT_EQ(p.posAt(p.beats[i]), 0) << "beat " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, SteadyPulse,
                         ::testing::Values(PulseCase{"four_four_120bpm", 4, 50, 0.0},
                                           PulseCase{"three_four_100bpm", 3, 60, 0.0},
                                           PulseCase{"four_four_120bpm_coarse", 4, 50, 0.03},
                                           PulseCase{"three_four_90bpm_coarse", 3, 67, 0.03}),
                         [](const ::testing::TestParamInfo<PulseCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- marks

TEST(BeatRecog3Marks, AnyBeatMarkOffThePulseGetsABeat)
{
    for (double block : {0.0, 0.03}) {
        Pulse p(1000, 20, 50, 4, 1);
        p.constraint[345] = p.par.timeNumerator;
        p.track(block);
        EXPECT_NE(p.posAt(345), -1) << "block " << block;
        EXPECT_TRUE(p.honoured) << "block " << block;
    }
}

TEST(BeatRecog3Marks, BarLineAndNonBarLineMarksMoveTheBarLines)
{
    for (double block : {0.0, 0.03}) {
        // Accents at 70, 270, ...; the user says 120 is a bar line.
        Pulse p(1000, 20, 50, 4, 1);
        p.constraint[120] = 0;
        p.track(block);
        EXPECT_EQ(p.posAt(120), 0) << "block " << block;
        EXPECT_EQ(p.posAt(320), 0) << "block " << block;
        EXPECT_TRUE(p.honoured);

        // A wanted bar position other than 0.
        Pulse q(1000, 20, 50, 4, 1);
        q.constraint[170] = 2;
        q.track(block);
        EXPECT_EQ(q.posAt(170), 2) << "block " << block;
        EXPECT_TRUE(q.honoured);

        // "Not a bar line" on an accent.
        Pulse r(1000, 20, 50, 4, 1);
        r.constraint[270] = r.par.timeNumerator + 1;
        r.track(block);
        EXPECT_GT(r.posAt(270), 0) << "block " << block;
        EXPECT_TRUE(r.honoured);
    }
}

TEST(BeatRecog3Marks, ForbiddenTicksHoldNoBeatOrNoBarLine)
{
    Pulse p(1000, 20, 50, 4, 1);
    for (int t = 260; t <= 280; ++t)
        p.constraint[size_t(t)] = BeatRecog3::ConstrNoBarLine;
    for (int t = 410; t <= 430; ++t)
        p.constraint[size_t(t)] = BeatRecog3::ConstrNoBeat;
    p.track();
    EXPECT_TRUE(p.honoured);
    for (int t = 260; t <= 280; ++t)
        EXPECT_NE(p.posAt(t), 0) << t;
    EXPECT_GT(p.posAt(270), 0); // the accent stays a beat
    for (int t = 410; t <= 430; ++t)
        EXPECT_EQ(p.posAt(t), -1) << t;
}

TEST(BeatRecog3Marks, TappedBarLinesBecomeConsecutiveBarLines)
{
    Pulse p(1200, 20, 50, 4, 1);
    // Tapped near the unaccented pulses 120 and 320 (four beats apart).
    p.barConstraint[121] = 0;
    p.barConstraint[319] = 1;
    p.track();
    EXPECT_TRUE(p.honoured);
    const auto barLines = [&] {
        Ticks v;
        for (size_t i = 0; i < p.beats.size(); ++i)
            if ((p.firstBarPos + int(i)) % 4 == 0)
                v.push_back(p.beats[i]);
        return v;
    }();
    const bool near120 = std::any_of(barLines.begin(), barLines.end(), [](int t) { return std::abs(t - 121) <= 2; });
    const bool near320 = std::any_of(barLines.begin(), barLines.end(), [](int t) { return std::abs(t - 319) <= 2; });
    EXPECT_TRUE(near120);
    EXPECT_TRUE(near320);
}

TEST(BeatRecog3Marks, MarksCloserThanTheShortestBeatDistanceAreBothMet)
{
    // 3 ticks apart, far below the 20 ticks of 300 beats per minute: the jump
    // from the last constrained tick allows it, at a penalty.
    Pulse p(1000, 20, 50, 4, 1);
    p.constraint[500] = 4;
    p.constraint[503] = 4;
    p.track();
    EXPECT_TRUE(p.honoured);
    EXPECT_GE(p.posAt(500), 0);
    EXPECT_GE(p.posAt(503), 0);
}

TEST(BeatRecog3Marks, ImpossibleMarksStillGiveTheBestPathAndClearTheFlag)
{
    // Two bar lines half a second apart in 4/4 would need three beats between
    // them closer than the shortest beat distance.
    Pulse p(1000, 20, 50, 4, 1);
    p.constraint[520] = 0;
    p.constraint[570] = 0;
    p.track();
    EXPECT_FALSE(p.honoured);
    EXPECT_GT(p.beats.size(), size_t(5));
    const bool one = p.posAt(520) == 0 || p.posAt(570) == 0;
    EXPECT_TRUE(one);
}

TEST(BeatRecog3Coarse, TwoMarksInOneBlockGiveOneBeatAndClearTheFlag)
{
    Pulse p(1000, 20, 50, 4, 1);
    p.constraint[501] = 4; // block 167 of 3 ticks: 501 .. 503
    p.constraint[503] = 4;
    p.track(0.03);
    EXPECT_FALSE(p.honoured);
    EXPECT_EQ(p.posAt(501) >= 0 ? 1 : 0, 1);
    EXPECT_EQ(p.posAt(503), -1);
}

TEST(BeatRecog3Coarse, FactorOneIsTheFineSearch)
{
    Pulse fine(900, 20, 50, 4, 1);
    fine.constraint[333] = 4;
    fine.barConstraint[420] = 0;
    fine.track();
    Pulse eff(900, 20, 50, 4, 1);
    eff.constraint[333] = 4;
    eff.barConstraint[420] = 0;
    eff.track(0.012); // rounds to factor 1
    EXPECT_EQ(eff.beats, fine.beats);
    EXPECT_EQ(eff.firstBarPos, fine.firstBarPos);
    EXPECT_EQ(eff.honoured, fine.honoured);
}

TEST(BeatRecog3Coarse, RefinementPrefersTappedTicksAndAvoidsForbiddenOnes)
{
    // Block size 5: the pulse's spike at 120 sits in block 24 (120 .. 124).
    Pulse p(1000, 20, 50, 4, 1);
    p.barConstraint[123] = 0;
    p.constraint[120] = BeatRecog3::ConstrNoBarLine; // the loudest tick may not be a bar line
    p.track(0.05);
    EXPECT_EQ(p.posAt(123), 0);
    EXPECT_EQ(p.posAt(120), -1);
}

TEST(BeatRecog3Coarse, ManyMarksOnALongRecordingKeepThePathOnTheBeats)
{
    // Ten minutes at 112 beats per minute, a mark on every fifth beat: the mark
    // bonuses sum beyond 10^16, where one double could no longer hold the onset
    // scores beside them.
    const int n = 60000;
    BeatRecog3::Params par;
    par.sampleCount = n;
    std::vector<double> onset(n, 0.0), dist(n, 0.5);
    Ticks constraint(n, BeatRecog3::ConstrFree), barConstraint(n, -1);
    Ticks truth;
    for (double t = 30.0; t < n - 3; t += 53.6) {
        const int at = int(t);
        onset[size_t(at)] = truth.size() % 4 == 0 ? 2.0 : 1.0;
        truth.push_back(at);
    }
    for (size_t i = 5; i < truth.size(); i += 5)
        constraint[size_t(truth[i])] = 4;
    qint32 first = -1;
    Ticks beats;
    bool honoured = false;
    BeatRecog3::trackBeatEff(0.03, par, onset, dist, constraint, barConstraint, first, beats, &honoured);
    EXPECT_TRUE(honoured);
    EXPECT_LE(beats.size(), truth.size() + 1);
    size_t missed = 0;
    for (qint32 t : truth)
        missed += std::find(beats.begin(), beats.end(), t) == beats.end() ? 1 : 0;
    EXPECT_EQ(missed, 0u);
}

// ---------------------------------------------------------------- degenerate inputs

TEST(BeatRecog3Edges, NoTicks)
{
    Pulse p(0, 0, 50, 4, 0);
    for (double block : {0.0, 0.03}) {
        p.firstBarPos = 7;
        p.beats = {1, 2};
        p.track(block);
        EXPECT_TRUE(p.beats.empty());
        EXPECT_EQ(p.firstBarPos, 0);
        EXPECT_TRUE(p.honoured);
    }
}

TEST(BeatRecog3Edges, EveryTickForbidden)
{
    for (double block : {0.0, 0.03}) {
        Pulse p(300, 20, 50, 4, 1);
        std::fill(p.constraint.begin(), p.constraint.end(), BeatRecog3::ConstrNoBeat);
        p.track(block);
        EXPECT_TRUE(p.beats.empty());
        EXPECT_EQ(p.firstBarPos, 0);
        EXPECT_TRUE(p.honoured);

        // A tapped bar line cannot be met when no beat may lie anywhere.
        p.barConstraint[100] = 0;
        p.track(block);
        EXPECT_TRUE(p.beats.empty());
        EXPECT_FALSE(p.honoured);
    }
}

TEST(BeatRecog3Edges, EqualScoresGoToTheEarliestTickSmallestClassAndPosition)
{
    // Distances 2 .. 4 ticks, every measure 0: every reachable state scores 0.
    BeatRecog3::Params par;
    par.sampleCount = 10;
    par.tickLength = 1.0;
    par.maxTempo = 30.0;
    par.minTempo = 15.0;
    const std::vector<double> zero(10, 0.0);
    const Ticks free(10, BeatRecog3::ConstrFree);
    const Ticks noBars(10, -1);
    qint32 first = -1;
    Ticks beats;
    bool honoured = false;
    BeatRecog3::trackBeat(par, zero, zero, free, noBars, first, beats, &honoured);
    // The end state is (tick 6, class 0, position 0); each step back takes the
    // first of the equal predecessors, the shortest distance.
    EXPECT_EQ(beats, (Ticks{0, 2, 4, 6}));
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(honoured);
}

// ---------------------------------------------------------------- argument checks

struct BadCase
{
    const char *name;
    std::function<void(BeatRecog3::Params &, std::vector<double> &, std::vector<double> &, Ticks &, Ticks &)> spoil;
    const char *message;
};

void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }

class BeatRecog3Death : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(BeatRecog3Death, TrackBeatEndsTheProgram)
{
    const BadCase &c = GetParam();
    Pulse p(200, 20, 50, 4, 1);
    c.spoil(p.par, p.onset, p.dist, p.constraint, p.barConstraint);
    EXPECT_EXIT(p.track(), ::testing::ExitedWithCode(1), std::string("BeatRecog3::trackBeat - ") + c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BeatRecog3Death,
    ::testing::Values(
        BadCase{"negative_count", [](auto &par, auto &, auto &, auto &, auto &) { par.sampleCount = -1; },
                "Invalid sample count"},
        BadCase{"zero_tick", [](auto &par, auto &, auto &, auto &, auto &) { par.tickLength = 0.0; },
                "Invalid tick length"},
        BadCase{"zero_numerator", [](auto &par, auto &, auto &, auto &, auto &) { par.timeNumerator = 0; },
                "Invalid time numerator"},
        BadCase{"negative_beat1", [](auto &par, auto &, auto &, auto &, auto &) { par.beat1Weight = -0.1; },
                "Invalid beat-1 weight factor"},
        BadCase{"negative_mid", [](auto &par, auto &, auto &, auto &, auto &) { par.beatMidWeight = -0.1; },
                "Invalid beat-mid weight factor"},
        BadCase{"tempi_swapped",
                [](auto &par, auto &, auto &, auto &, auto &) {
                    par.minTempo = 200.0;
                    par.maxTempo = 100.0;
                },
                "Invalid tempo area"},
        BadCase{"zero_tempo", [](auto &par, auto &, auto &, auto &, auto &) { par.minTempo = 0.0; },
                "Invalid tempo area"},
        BadCase{"low_ratio_above_one", [](auto &par, auto &, auto &, auto &, auto &) { par.minDistRel = 1.1; },
                "Invalid min-dist-rel factor"},
        BadCase{"high_ratio_below_one", [](auto &par, auto &, auto &, auto &, auto &) { par.maxDistRel = 0.9; },
                "Invalid max-dist-rel factor"},
        BadCase{"short_onset", [](auto &, auto &on, auto &, auto &, auto &) { on.pop_back(); },
                "Invalid onset-measure vector length"},
        BadCase{"short_dist", [](auto &, auto &, auto &di, auto &, auto &) { di.pop_back(); },
                "Invalid dist-measure vector length"},
        BadCase{"long_constraint", [](auto &, auto &, auto &, auto &co, auto &) { co.push_back(0); },
                "Invalid constraint vector length"},
        BadCase{"short_bar_constraint", [](auto &, auto &, auto &, auto &, auto &bc) { bc.clear(); },
                "Invalid bar-constraint vector length"}),
    [](const ::testing::TestParamInfo<BadCase> &i) { return std::string(i.param.name); });

TEST(BeatRecog3EffDeath, ChecksItsOwnArguments)
{
    Pulse p(200, 20, 50, 4, 1);
    const auto eff = [&p](double block) {
        BeatRecog3::trackBeatEff(block, p.par, p.onset, p.dist, p.constraint, p.barConstraint, p.firstBarPos,
                                 p.beats, nullptr);
    };
    EXPECT_EXIT(eff(0.0), ::testing::ExitedWithCode(1), "BeatRecog3::trackBeatEff - Invalid new tick length");
    p.par.tickLength = -1.0;
    EXPECT_EXIT(eff(0.03), ::testing::ExitedWithCode(1), "BeatRecog3::trackBeatEff - Invalid tick length");
    p.par.tickLength = 0.01;
    p.onset.resize(3);
    EXPECT_EXIT(eff(0.03), ::testing::ExitedWithCode(1),
                "BeatRecog3::trackBeatEff - Invalid onset-measure vector length");
    p.onset.resize(200);
    p.par.sampleCount = -5;
    EXPECT_EXIT(eff(0.03), ::testing::ExitedWithCode(1), "BeatRecog3::trackBeatEff - Invalid sample count");
    // The coarse run reaches the tracker's own checks.
    p.par.sampleCount = 200;
    p.par.timeNumerator = 0;
    EXPECT_EXIT(eff(0.03), ::testing::ExitedWithCode(1), "BeatRecog3::trackBeat - Invalid time numerator");
}

} // namespace
