// Area partition: corrections one boundary at a time, proportional stretching.
#include "wave/AreaPartition.h"

#include <gtest/gtest.h>

namespace {

TEST(AreaPartition, OneBoundaryMovesOnceThenRests)
{
    AreaPartition p;
    p.init({0.6}, {0.8});
    ASSERT_EQ(p.bounds, QVector<double>({0.5}));
    EXPECT_FALSE(p.iterate());
    EXPECT_DOUBLE_EQ(p.bounds[0], 0.6);
    EXPECT_TRUE(p.iterate());
    EXPECT_DOUBLE_EQ(p.bounds[0], 0.6);
}

TEST(AreaPartition, NeighboursStretchProportionally)
{
    AreaPartition p;
    p.init({0.1, 0.5}, {0.2, 0.9});
    EXPECT_DOUBLE_EQ(p.bounds[0], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(p.bounds[1], 2.0 / 3.0);
    EXPECT_FALSE(p.iterate());
    EXPECT_DOUBLE_EQ(p.bounds[0], 0.2);
    EXPECT_NEAR(p.bounds[1], 0.6, 1e-15);
    EXPECT_TRUE(p.iterate());
}

TEST(AreaPartition, LowerBoundariesScaleWithTheMovedOne)
{
    AreaPartition p;
    // Start 0.25, 0.5, 0.75; only the last is outside and moves down to 0.6.
    p.init({0.1, 0.3, 0.55}, {0.4, 0.6, 0.6});
    EXPECT_FALSE(p.iterate());
    EXPECT_DOUBLE_EQ(p.bounds[2], 0.6);
    EXPECT_DOUBLE_EQ(p.bounds[0], 0.2);
    EXPECT_DOUBLE_EQ(p.bounds[1], 0.4);
    EXPECT_TRUE(p.iterate());
}

TEST(AreaPartition, EqualDistancesCorrectTheLowerFirst)
{
    AreaPartition p;
    // Start 0.25, 0.5, 0.75: the first is 0.125 too low, the last 0.125 too high.
    p.init({0.375, 0.4, 0.5}, {0.4375, 0.6, 0.625});
    EXPECT_FALSE(p.iterate());
    EXPECT_EQ(p.bounds[0], 0.375);
    EXPECT_GT(p.bounds[2], 0.75); // stretched upward with the first, not corrected
    EXPECT_DOUBLE_EQ(p.bounds[1], 0.5 + 0.5 / 0.75 * 0.125);
}

// Intervals that can be met together are reached within the caller's usual
// limit of 2n - 2 steps here, and the order survives.
TEST(AreaPartition, ConvergesAndKeepsOrder)
{
    AreaPartition p;
    p.init({0.05, 0.1, 0.15, 0.8}, {0.08, 0.2, 0.3, 0.9});
    int steps = 0;
    while (!p.iterate() && steps < 100)
        ++steps;
    EXPECT_LT(steps, 100);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(p.bounds[i], 0.0);
        EXPECT_LE(p.bounds[i], 1.0);
        if (i > 0) {
            EXPECT_LT(p.bounds[i - 1], p.bounds[i]);
        }
    }
}

TEST(AreaPartition, FinishClampsOnlyOutsideBoundaries)
{
    AreaPartition p;
    p.init({0.1, 0.4, 0.9}, {0.2, 0.6, 0.95}); // start 0.25, 0.5, 0.75
    p.finish();
    EXPECT_EQ(p.bounds, QVector<double>({0.2, 0.5, 0.9}));
}

// Intervals in the wrong order cannot all be met: iterate keeps correcting, and
// finish then satisfies each interval on its own.
TEST(AreaPartition, ImpossibleIntervalsNeedFinish)
{
    AreaPartition p;
    p.init({0.7, 0.1}, {0.8, 0.2});
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(p.iterate());
    p.finish();
    EXPECT_GE(p.bounds[0], 0.7);
    EXPECT_LE(p.bounds[0], 0.8);
    EXPECT_GE(p.bounds[1], 0.1);
    EXPECT_LE(p.bounds[1], 0.2);
}

TEST(AreaPartition, InitStartsOver)
{
    AreaPartition p;
    p.init({0.6}, {0.8});
    p.iterate();
    p.init({0.1, 0.1}, {0.9, 0.9});
    EXPECT_EQ(p.bounds, QVector<double>({1.0 / 3.0, 2.0 / 3.0}));
    EXPECT_TRUE(p.iterate());
}

TEST(AreaPartitionDeath, UseBeforeInitEnds)
{
    EXPECT_EXIT(AreaPartition().iterate(), ::testing::ExitedWithCode(1), "AreaPartition::iterate - Not init");
    EXPECT_EXIT(AreaPartition().finish(), ::testing::ExitedWithCode(1), "AreaPartition::iterate - Not init");
    EXPECT_EXIT(
        {
            AreaPartition p;
            p.init({}, {});
            p.iterate();
        },
        ::testing::ExitedWithCode(1), "AreaPartition::iterate - Not init");
    EXPECT_EXIT(AreaPartition().init({0.2, 0.4}, {0.3}), ::testing::ExitedWithCode(1),
                "AreaPartition::init - Fewer upper than lower ends");
}

} // namespace
