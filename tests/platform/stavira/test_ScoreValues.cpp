// The score library's value types: duration steps and the chord record.
#include "ScoreChord.h"
#include "Stavira.h"

#include <gtest/gtest.h>

namespace {

TEST(Stavira, DurationStepsOfNoteValues)
{
    const int denominators[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
    for (int step = 0; step <= Stavira::MAX_DURATION_STEP; ++step) {
        EXPECT_EQ(Stavira::intDurToStep(denominators[step]), step);
        EXPECT_EQ(Stavira::stepToIntDur(step), denominators[step]);
    }
    // Between two values the longer one; beyond the range the nearest end.
    EXPECT_EQ(Stavira::intDurToStep(12), 3);
    EXPECT_EQ(Stavira::intDurToStep(0), 0);
    EXPECT_EQ(Stavira::intDurToStep(-8), 0);
    EXPECT_EQ(Stavira::intDurToStep(1 << 20), Stavira::MAX_DURATION_STEP);
    EXPECT_EQ(Stavira::stepToIntDur(-1), 1);
    EXPECT_EQ(Stavira::stepToIntDur(40), 512);
}

TEST(ScoreChord, DefaultValueAndTicks)
{
    ScoreChord c;
    EXPECT_TRUE(c.isRest());
    EXPECT_EQ(c.durationStep, 2);
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.ticks(), 384);
    c.flags = ScoreChord::DOTTED;
    EXPECT_EQ(c.ticks(), 576);
    c.flags = ScoreChord::TRIPLET | ScoreChord::BRACKET_START;
    EXPECT_EQ(c.ticks(), 256);
    c.durationStep = 8;
    EXPECT_EQ(c.ticks(), 4);

    ScoreChord d = c;
    d.notes.push_back(ScoreNote{35, -1});
    EXPECT_NE(d, c);
    EXPECT_FALSE(d.isRest());
    c = d;
    EXPECT_EQ(c, d);
}

} // namespace
