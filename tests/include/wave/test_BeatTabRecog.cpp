// The beat table's recalculation from a tone-area result: the tracker's inputs
// built from the marks, and the beats numbered into bars.
#include "wave/BeatTab.h"
#include "wave/ToneAreaResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

// A tone-area result whose onset envelope pulses every `period` samples from
// `first` on, with stronger pulses on the pulse's beats firstBar, firstBar +
// numerator, ...
void pulse(ToneAreaResult &r, int samples, int first, int period, int numerator, int firstBar)
{
    // Has to come first, since it sizes the arrays that are written below.
    r.init(21, 108, 440.0, samples);
    // Beats before firstBar give a negative remainder, which does no harm as it is only compared
    // with 0: with firstBar 1 and numerator 4 the accents fall on beats 1, 5, 9 and so on.
    for (int t = first, i = 0; t < samples; t += period, ++i)
        r.onsetEnv[size_t(t)] = (i - firstBar) % numerator == 0 ? 2.0f : 1.0f;
    std::fill(r.amplLong.begin(), r.amplLong.end(), 0.1f);
}

TEST(BeatTabPrepare, ParametersAndMeasuresFollowTheGrid)
{
    ToneAreaResult r;
    pulse(r, 600, 20, 50, 3, 0);
    // One value that stands out from the constant 0.1 shows that dist takes amplLong at the same
    // index.
    r.amplLong[7] = 0.25f;
    BeatTab tab;
    tab.init(600, 0.01);
    tab.setMusicTime(CMusicTime(3, 4));
    BeatRecog3::Params par;
    std::vector<double> onset, dist;
    std::vector<qint32> constraint, barConstraint;
    tab.prepareBeatRecog({}, r, par, onset, dist, constraint, barConstraint);
    EXPECT_EQ(par.sampleCount, 600);
    EXPECT_DOUBLE_EQ(par.tickLength, 0.01);
    EXPECT_EQ(par.timeNumerator, 3);
    EXPECT_DOUBLE_EQ(par.minTempo, 50.0);
    EXPECT_DOUBLE_EQ(par.maxTempo, 300.0);
    // Parameters that do not depend on the grid or the time signature, such as this weight, keep
    // the tracker's defaults.
    EXPECT_DOUBLE_EQ(par.beat1Weight, BeatRecog3::Params().beat1Weight);
    ASSERT_EQ(onset.size(), 600u);
    EXPECT_DOUBLE_EQ(onset[20], 2.0);
    EXPECT_DOUBLE_EQ(onset[70], 1.0);
    EXPECT_DOUBLE_EQ(onset[71], 0.0);
    EXPECT_DOUBLE_EQ(dist[7], double(0.25f));
    // Without marks each tick stays free and has no bar constraint.
    EXPECT_EQ(constraint, std::vector<qint32>(600, BeatRecog3::ConstrFree));
    EXPECT_EQ(barConstraint, std::vector<qint32>(600, -1));
}

TEST(BeatTabPrepare, MarksAndBarLinePairs)
{
    ToneAreaResult r;
    pulse(r, 2000, 20, 50, 4, 0);
    BeatTab tab;
    tab.init(2000, 0.01);
    // One bar at 50 beats per minute is 480 ticks: 100 and 250 pair up (the beat
    // mark between them does not interrupt), 250 and 1000 do not.
    const QVector<BeatTabMark> marks{{100, 0}, {150, 1}, {250, 0}, {600, 1}, {1000, 0}, {1100, 1}};
    BeatRecog3::Params par;
    std::vector<double> onset, dist;
    std::vector<qint32> c, barConstraint;
    tab.prepareBeatRecog(marks, r, par, onset, dist, c, barConstraint);
    EXPECT_EQ(c[100], 0);
    EXPECT_EQ(c[250], 0);
    EXPECT_EQ(c[1000], 0);
    // Beat marks are coded relative to the numerator: 4 + 1 = 5 inside a pair of bar lines, where
    // the bar is already filled, and plain 4 outside one, where the tracker may still put a bar
    // line on the beat.
    EXPECT_EQ(c[150], 5); // a beat, not a bar line
    EXPECT_EQ(c[600], 4);
    EXPECT_EQ(c[1100], 4);
    // Strictly between the paired bar lines no other bar line may fall, except that tick 150 keeps
    // the code of its own mark.
    for (int t = 101; t < 250; ++t) {
        if (t != 150) {
            EXPECT_EQ(c[size_t(t)], BeatRecog3::ConstrNoBarLine) << t;
        }
    }
    EXPECT_EQ(c[99], BeatRecog3::ConstrFree);
    EXPECT_EQ(c[251], BeatRecog3::ConstrFree);
    EXPECT_EQ(c[999], BeatRecog3::ConstrFree);

    // The same pair in 12/8 spans 1440 ticks: 250 and 1000 pair up too.
    tab.setMusicTime(CMusicTime(12, 8));
    // The vectors still hold the 4/4 result, so this call also shows that they are filled anew.
    tab.prepareBeatRecog(marks, r, par, onset, dist, c, barConstraint);
    // 250 and 1000 are 750 ticks apart, less than the 1440 of a bar, so the mark at 600 is now
    // inside a pair and gets 12 + 1 = 13. The one at 1100 is behind the last bar line and gets 12.
    EXPECT_EQ(c[600], 13);
    EXPECT_EQ(c[999], BeatRecog3::ConstrNoBarLine);
    EXPECT_EQ(c[1100], 12);
}

TEST(BeatTabPrepare, ResultShorterThanTheGridAndMarksOffTheGrid)
{
    ToneAreaResult r;
    pulse(r, 100, 20, 50, 4, 0);
    BeatTab tab;
    tab.init(300, 0.01);
    BeatRecog3::Params par;
    std::vector<double> onset, dist;
    std::vector<qint32> c, barConstraint;
    // Valid ticks are 0 to 299, so -5 and 300 are both dropped. They would be close enough to pair
    // up, and the 4 at tick 50, not 5, shows that dropped marks form no pair either.
    tab.prepareBeatRecog({{-5, 0}, {50, 1}, {300, 0}}, r, par, onset, dist, c, barConstraint);
    ASSERT_EQ(onset.size(), 300u);
    EXPECT_DOUBLE_EQ(onset[20], 2.0);
    EXPECT_DOUBLE_EQ(onset[120], 0.0);
    EXPECT_EQ(c[50], 4);
    // Only the mark at 50 leaves a trace among the 300 ticks.
    EXPECT_EQ(std::count(c.begin(), c.end(), BeatRecog3::ConstrFree), 299);
}

struct RecogCase
{
    const char *name;
    int numerator;
    int firstBar;        // pulse beat that carries the first accent
    int wantFirstPos;    // bar position of the first beat
};

void PrintTo(const RecogCase &c, std::ostream *os) { *os << c.name; }

class BeatTabRecog : public ::testing::TestWithParam<RecogCase>
{
};

TEST_P(BeatTabRecog, BeatsNumberedIntoBarsAndTheTempoFollows)
{
    const RecogCase &c = GetParam();
    ToneAreaResult r;
    pulse(r, 1500, 20, 50, c.numerator, c.firstBar);
    BeatTab tab;
    tab.init(1500, 0.01);
    tab.setMusicTime(CMusicTime(c.numerator, 4));
    tab.recalc(r);
    const QVector<BeatTabBeat> &beats = tab.beats();
    // 1500 ticks hold 30 pulses. The bound leaves some room at the end, while the loop below
    // checks each beat that was found.
    ASSERT_GT(beats.size(), 25);
    EXPECT_TRUE(tab.constraintsHonoured());
    EXPECT_EQ(beats[0].beatInBar, c.wantFirstPos);
    int pos = c.wantFirstPos;
    // Beats before the first bar line count as bar 0. If the first beat is itself on a bar line,
    // the numbering starts with bar 1.
    int bar = pos == 0 ? 1 : 0;
    for (int i = 0; i < beats.size(); ++i) {
        EXPECT_EQ(beats[i].tick, 20 + 50 * i) << i;
        EXPECT_EQ(beats[i].beatInBar, pos) << i;
        EXPECT_EQ(beats[i].bar, bar) << i;
        pos = (pos + 1) % c.numerator;
        if (pos == 0)
            ++bar;
    }
    EXPECT_EQ(tab.firstBeatTick(), 20);
    EXPECT_EQ(tab.upbeat(), CFraction(c.wantFirstPos, 4));
    EXPECT_DOUBLE_EQ(tab.tempoMap().tempoAtRhythmT(1.0), 2.0);
    // The first beat on tick 20 is at 0.2 s, and four quarters of 0.5 s make a whole note of 2.0
    // s.
    EXPECT_NEAR(tab.rhythmTToTime(1.0), 0.2 + 2.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, BeatTabRecog,
                         ::testing::Values(RecogCase{"three_four_upbeat_two", 3, 1, 2},
                                           RecogCase{"four_four_upbeat_three", 4, 1, 3},
                                           RecogCase{"four_four_on_the_bar_line", 4, 0, 0}),
                         [](const ::testing::TestParamInfo<RecogCase> &i) { return std::string(i.param.name); });

TEST(BeatTabRecogMarks, BarLineMarkWinsOverTheAccentsAndImpossibleMarksClearTheFlag)
{
    ToneAreaResult r;
    pulse(r, 1500, 20, 50, 4, 1); // accents at 70, 270, ...
    BeatTab tab;
    tab.init(1500, 0.01);
    // Tick 120 carries a pulse but no accent, so only the mark can make it a bar line.
    tab.setMarks({{120, 0}});
    tab.recalc(r);
    EXPECT_TRUE(tab.constraintsHonoured());
    const int i = tab.beatIndexAt(120);
    ASSERT_GE(i, 0);
    EXPECT_EQ(tab.beats()[i].beatInBar, 0);

    // Two bar lines 0.3 s apart cannot both hold in 4/4.
    tab.setMarks({{120, 0}, {150, 0}});
    tab.recalc(r);
    EXPECT_FALSE(tab.constraintsHonoured());
    // Marks that cannot be met clear the flag but still give beats.
    EXPECT_GT(tab.beats().size(), 5);
}

TEST(BeatTabRecogMarks, NothingToTrack)
{
    ToneAreaResult r;
    r.init(21, 108, 440.0, 0);
    BeatTab tab;
    tab.init(0, 0.01);
    tab.recalc(r);
    EXPECT_TRUE(tab.beats().isEmpty());
    // With no marks there is nothing to break, so the flag is true even without beats.
    EXPECT_TRUE(tab.constraintsHonoured());
    EXPECT_EQ(tab.tempoMap(), CTempoMap());
}

TEST(BeatTabRecogDeath, InvalidGridOrTimeSignatureEndsTheProgramInTheTracker)
{
    ToneAreaResult r;
    pulse(r, 300, 20, 50, 4, 0);
    BeatTab tab;
    // init accepts a tick length of 0, and the check comes only when recalc reaches the tracker.
    tab.init(300, 0.0);
    EXPECT_EXIT(tab.recalc(r), ::testing::ExitedWithCode(1), "BeatRecog3::trackBeatEff - Invalid tick length");
    // The exit happens in a child process, so the table lives on here. It needs a valid tick
    // length again, or the first message would come up instead of the one about the numerator.
    tab.init(300, 0.01);
    tab.setMusicTime(CMusicTime(0, 4));
    EXPECT_EXIT(tab.recalc(r), ::testing::ExitedWithCode(1), "BeatRecog3::trackBeat - Invalid time numerator");
}

} // namespace
