// The linear value mapping, with and without clamping, on ascending and
// descending ranges.
#include "gui/views/CUniScale.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Checks CUniScale with a table of cases and a few single tests. Each UniCase is mapped with xToY
// and then, on a second scale with the axes exchanged, with yToX, so one expected value covers
// both directions. The single tests look at clamping on a descending axis, the mapping without
// init, and the refusal of equal ends.
struct UniCase
{
    const char *name;
    double x0, x1, y0, y1;
    double x;
    bool clamp;
    double y;
};

void PrintTo(const UniCase &c, std::ostream *os) { *os << c.name; }

class UniScaleMap : public ::testing::TestWithParam<UniCase>
{
};

TEST_P(UniScaleMap, MapsBothWays)
{
    const UniCase &c = GetParam();
    CUniScale s;
    s.init(c.x0, c.x1, c.y0, c.y1);
    EXPECT_DOUBLE_EQ(s.xToY(c.x, c.clamp), c.y);
    // The inverse mapping of the same scale with x and y exchanged.
    CUniScale t;
    // With the ends exchanged, yToX of t is the same function as xToY of s: 2.5 on 0 to 10 gives
    // 125 on 100 to 200 either way.
    t.init(c.y0, c.y1, c.x0, c.x1);
    EXPECT_DOUBLE_EQ(t.yToX(c.x, c.clamp), c.y);
}

INSTANTIATE_TEST_SUITE_P(
    CUniScale, UniScaleMap,
    ::testing::Values(UniCase{"inside", 0, 10, 100, 200, 2.5, false, 125},
                      UniCase{"outsideUnclamped", 0, 10, 100, 200, 15, false, 250},
                      UniCase{"belowUnclamped", 0, 10, 100, 200, -5, false, 50},
                      UniCase{"aboveClamped", 0, 10, 100, 200, 15, true, 200},
                      UniCase{"belowClamped", 0, 10, 100, 200, -5, true, 100},
                      UniCase{"insideClamped", 0, 10, 100, 200, 4, true, 140},
                      UniCase{"descendingY", 0, 10, 200, 100, 2.5, false, 175},
                      // Descending x: values between the ends map inside, those
                      // beyond either end clamp to that end.
                      UniCase{"descendingXInside", 10, 0, 100, 200, 2.5, false, 175},
                      UniCase{"descendingXInsideClamped", 10, 0, 100, 200, 2.5, true, 175},
                      UniCase{"descendingXAboveClamped", 10, 0, 100, 200, 15, true, 100},
                      UniCase{"descendingXBelowClamped", 10, 0, 100, 200, -5, true, 200},
                      UniCase{"descendingBoth", 10, 0, 200, 100, 7, true, 170},
                      UniCase{"descendingBothBeyond", 10, 0, 200, 100, -3, true, 100}),
    [](const ::testing::TestParamInfo<UniCase> &info) { return std::string(info.param.name); });

TEST(CUniScale, DescendingClampKeepsValuesBetweenTheEnds)
{
    // A pitch axis from 100 at the top (pixel 0) to 20 at the bottom (pixel 400).
    CUniScale s;
    s.init(100, 20, 0, 400);
    // Clamping must treat 20 as the lower limit although it is the second end. Pitch 35 maps to
    // (100 - 35) / 80 * 400 = 325 with and without it.
    for (double pitch : {20.0, 35.0, 60.0, 99.0, 100.0})
        EXPECT_DOUBLE_EQ(s.xToY(pitch, true), s.xToY(pitch, false)) << pitch;
    EXPECT_DOUBLE_EQ(s.xToY(120, true), 0);
    EXPECT_DOUBLE_EQ(s.xToY(0, true), 400);
    // Pixel 200 is half of 400, so the pitch is halfway from 100 to 20, which is 60. Pixels -50
    // and 999 stop at the nearer end.
    EXPECT_DOUBLE_EQ(s.yToX(200, true), 60);
    EXPECT_DOUBLE_EQ(s.yToX(-50, true), 100);
    EXPECT_DOUBLE_EQ(s.yToX(999, true), 20);
}

TEST(CUniScale, DefaultIsTheUnitMapping)
{
    const CUniScale s;
    EXPECT_DOUBLE_EQ(s.xToY(0.25), 0.25);
    EXPECT_DOUBLE_EQ(s.yToX(0.75), 0.75);
}

using CUniScaleDeathTest = ::testing::Test;

TEST(CUniScaleDeathTest, RefusesEqualEnds)
{
    CUniScale s;
    // Each call has just one bad pair of ends, so the message shows which axis was refused.
    EXPECT_EXIT(s.init(1, 1, 0, 1), ::testing::ExitedWithCode(1), "CUniScale::init - Invalid x range");
    EXPECT_EXIT(s.init(0, 1, 2, 2), ::testing::ExitedWithCode(1), "CUniScale::init - Invalid y range");
}

} // namespace
