// Areas: fractions of integer and double ranges, their inverse, and the split of an
// integer area into parts for several threads.
#include "Areas.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace {

// Pins down how a range maps to fractions and back, and how it is cut into parts. With a below b
// the fraction is linear, 0 at a and 1 at b, and not clamped: index 12 in 0 to 10 gives 1.2. A
// single index has no length to divide by, so it counts as a cell of width one with the index at
// its middle, 0.5. Parts include both their ends. Invalid input ends the process, so those calls
// run as death tests in a child process.
TEST(Areas, FractionOfIndex)
{
    EXPECT_DOUBLE_EQ(getAreaF(5, 5, 5), 0.5);
    EXPECT_DOUBLE_EQ(getAreaF(5, 5, 6), 1.5);
    EXPECT_DOUBLE_EQ(getAreaF(0, 10, 5), 0.5);
    EXPECT_DOUBLE_EQ(getAreaF(0, 10, 12), 1.2);
    EXPECT_DOUBLE_EQ(getAreaF(-10, 10, -15), -0.25);
    // No integer overflow on the widest area.
    EXPECT_DOUBLE_EQ(getAreaF(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                              std::numeric_limits<int>::max()),
                     1.0);
}

TEST(Areas, FractionOfDouble)
{
    EXPECT_DOUBLE_EQ(getAreaFD(2.0, 4.0, 3.0), 0.5);
    EXPECT_DOUBLE_EQ(getAreaFD(2.0, 4.0, 5.0), 1.5);
}

struct IndCase
{
    const char *name;
    int a, b;
    double t;
    int expected;
};

void PrintTo(const IndCase &c, std::ostream *os)
{
    *os << c.name;
}

class AreaInd : public ::testing::TestWithParam<IndCase>
{};

TEST_P(AreaInd, IndexOfFraction)
{
    const IndCase &c = GetParam();
    EXPECT_EQ(getAreaInd(c.a, c.b, c.t), c.expected);
}

// Traced: 0.33333 of 10000 is 3333.3 and gives 3333, while 0.25 of 10 is 2.5 and gives 3. For the
// single index 4 the fraction 1.0 still belongs to the cell, 1.6 lies in the next one and -0.3 in
// the one before.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaInd,
    ::testing::Values(IndCase{"dialog_scale", 0, 10000, 0.33333, 3333},
                      IndCase{"half_rounds_away_from_zero", 0, 10, 0.25, 3},
                      IndCase{"negative_half_rounds_away_from_zero", 0, 10, -0.25, -3},
                      IndCase{"beyond_the_end_not_clamped", 0, 10, 1.5, 15},
                      IndCase{"one_cell_inside", 4, 4, 0.7, 4},
                      IndCase{"one_cell_above", 4, 4, 1.6, 5},
                      IndCase{"one_cell_below", 4, 4, -0.3, 3},
                      IndCase{"one_cell_edges", 4, 4, 1.0, 4}),
    [](const ::testing::TestParamInfo<IndCase> &info) { return std::string(info.param.name); });

TEST(Areas, IndexAndFractionAreInverse)
{
    for (int x = -3; x <= 20; ++x)
        ASSERT_EQ(getAreaInd(-3, 20, getAreaF(-3, 20, x)), x);
    // A single index needs its own loop because it takes the other formula; 2 and 4 are the
    // neighbours outside the area, with the fractions -0.5 and 1.5.
    for (int x = 2; x <= 4; ++x)
        ASSERT_EQ(getAreaInd(3, 3, getAreaF(3, 3, x)), x);
}

struct PartCase
{
    const char *name;
    int a, b, n;
    std::vector<int> starts, ends;
};

void PrintTo(const PartCase &c, std::ostream *os)
{
    *os << c.name;
}

class PartitionAreas : public ::testing::TestWithParam<PartCase>
{};

TEST_P(PartitionAreas, ContiguousPartsCoveringTheArea)
{
    const PartCase &c = GetParam();
    // Filled with leftovers of different length to prove that the function replaces the contents
    // and does not append, also when the result is empty.
    std::vector<int> starts{99}, ends{99, 98};
    partitionAreas(c.a, c.b, c.n, starts, ends);
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(ends, c.ends);
}

// Traced for "halves_round_up": 10 indices in 4 parts put the borders at 2.5, 5 and 7.5, which
// round to the starts 3, 5 and 8. With more parts than indices the number of parts drops to the
// number of indices, so no part is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartitionAreas,
    ::testing::Values(PartCase{"halves_round_up", 0, 9, 4, {0, 3, 5, 8}, {2, 4, 7, 9}},
                      PartCase{"more_parts_than_indices", 0, 2, 8, {0, 1, 2}, {0, 1, 2}},
                      PartCase{"empty_area", 5, 4, 3, {}, {}},
                      PartCase{"one_part", 7, 20, 1, {7}, {20}},
                      PartCase{"negative_indices", -5, 4, 3, {-5, -2, 2}, {-3, 1, 4}}),
    [](const ::testing::TestParamInfo<PartCase> &info) { return std::string(info.param.name); });

TEST(Areas, PartitionSizesDifferByAtMostOne)
{
    std::vector<int> starts, ends;
    for (int len = 1; len <= 60; ++len) {
        for (int n = 1; n <= 17; ++n) {
            partitionAreas(10, 10 + len - 1, n, starts, ends);
            ASSERT_EQ(int(starts.size()), std::min(len, n));
            // Start at opposite extremes, so that the first part already sets both.
            int lo = len, hi = 0;
            for (size_t i = 0; i < starts.size(); ++i) {
                // Each part starts right after the end of the one before, so there is neither a
                // gap nor an overlap.
                ASSERT_EQ(starts[i], i == 0 ? 10 : ends[i - 1] + 1);
                lo = std::min(lo, ends[i] - starts[i] + 1);
                hi = std::max(hi, ends[i] - starts[i] + 1);
            }
            ASSERT_EQ(ends.back(), 10 + len - 1);
            ASSERT_GE(lo, 1);
            ASSERT_LE(hi - lo, 1) << len << " " << n;
        }
    }
}

TEST(Areas, ThreadCountIsPositive)
{
    // partitionAreas() ends the program for a count below 1, so a thread count of 0 could not be
    // passed on to it.
    EXPECT_GE(getThreadCount(), 1);
}

TEST(AreasDeath, InvalidAreasEndTheProgram)
{
    std::vector<int> s, e;
    EXPECT_EXIT(getAreaF(3, 2, 0), ::testing::ExitedWithCode(1), "getAreaF - Invalid area");
    EXPECT_EXIT(getAreaFD(2.0, 2.0, 1.0), ::testing::ExitedWithCode(1), "getAreaFD - Invalid area");
    // Each comparison with NaN is false, so a check written as "end not above start" in the form b
    // <= a would let this one through.
    EXPECT_EXIT(getAreaFD(std::numeric_limits<double>::quiet_NaN(), 2.0, 1.0), ::testing::ExitedWithCode(1),
                "getAreaFD - Invalid area");
    EXPECT_EXIT(getAreaInd(1, 0, 0.5), ::testing::ExitedWithCode(1), "getAreaInd - Invalid area");
    EXPECT_EXIT(partitionAreas(0, 5, 0, s, e), ::testing::ExitedWithCode(1),
                "partitionAreas - Area count must be >= 1");
}

} // namespace
