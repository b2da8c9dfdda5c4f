// The axis scale's line search: the step table, the line kinds, rounding,
// descending axes, and ranges whose lines cannot be found.
#include "gui/views/CPixelScale.h"

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

struct LinesCase
{
    const char *name;
    int px0, px1;
    double x0, x1;
    const char *mantissas;
    int minExp, maxExp, minHelp, minMain;
    std::vector<int> pixels;
    std::vector<int> kinds;
    std::vector<double> values;
    int decimals;
    int mantissa;
};

void PrintTo(const LinesCase &c, std::ostream *os) { *os << c.name; }

struct Lines
{
    std::vector<int> pixels, kinds;
    std::vector<double> values, exact;
    int decimals = -1;
    int mantissa = -1;
};

Lines calc(int px0, int px1, double x0, double x1, const char *mantissas, int minExp, int maxExp, int minHelp,
           int minMain)
{
    CPixelScale scale;
    scale.init(px0, px1, x0, x1);
    Lines l;
    const std::string m = mantissas;
    scale.calcScaleLines(m.find('1') != std::string::npos, m.find('2') != std::string::npos,
                         m.find('5') != std::string::npos, minExp, maxExp, minHelp, minMain, l.pixels, l.kinds,
                         l.values, l.decimals, l.mantissa, &l.exact);
    return l;
}

std::vector<double> steps(double from, double step, int count)
{
    std::vector<double> v;
    for (int k = 0; k < count; ++k)
        v.push_back(from + k * step);
    return v;
}

class ScaleLines : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(ScaleLines, GivesTheExpectedLines)
{
    const LinesCase &c = GetParam();
    const Lines l = calc(c.px0, c.px1, c.x0, c.x1, c.mantissas, c.minExp, c.maxExp, c.minHelp, c.minMain);
    EXPECT_EQ(l.pixels, c.pixels);
    EXPECT_EQ(l.kinds, c.kinds);
    ASSERT_EQ(l.values.size(), c.values.size());
    for (size_t i = 0; i < c.values.size(); ++i)
        EXPECT_NEAR(l.values[i], c.values[i], 1e-9) << "line " << i;
    EXPECT_EQ(l.decimals, c.decimals);
    EXPECT_EQ(l.mantissa, c.mantissa);
    // The exact pixels are the unrounded ones, one per line.
    ASSERT_EQ(l.exact.size(), l.pixels.size());
    for (size_t i = 0; i < l.exact.size(); ++i)
        EXPECT_NEAR(l.exact[i], c.px0 + (c.px1 - c.px0) / (c.x1 - c.x0) * (l.values[i] - c.x0), 1e-9);
}

const std::vector<int> tens = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};

INSTANTIATE_TEST_SUITE_P(
    CPixelScale, ScaleLines,
    ::testing::Values(
        // Mantissa 5 at e = -1: main lines every 0.5, help lines every 0.1.
        LinesCase{"allMantissas", 0, 100, 0.0, 1.0, "125", -3, 3, 5, 40, tens, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0},
                  steps(0.0, 0.1, 11), 1, 5},
        // Only mantissa 1: main every 1; the half-way help line kind 1, the others kind 2.
        LinesCase{"mantissaOne", 0, 100, 0.0, 1.0, "1", -3, 3, 5, 40, tens, {0, 2, 2, 2, 2, 1, 2, 2, 2, 2, 0},
                  steps(0.0, 0.1, 11), 0, 1},
        // A descending axis: the same lines, from x0 downwards.
        LinesCase{"descending", 0, 100, 1.0, 0.0, "125", -3, 3, 5, 40, tens, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0},
                  steps(1.0, -0.1, 11), 1, 5},
        LinesCase{"descendingMantissaOne", 0, 100, 1.0, 0.0, "1", -3, 3, 5, 40, tens,
                  {0, 2, 2, 2, 2, 1, 2, 2, 2, 2, 0}, steps(1.0, -0.1, 11), 0, 1},
        // Mantissa 2: two help lines per main step.
        LinesCase{"mantissaTwo", 0, 100, 0.0, 10.0, "2", -3, 3, 5, 20, tens, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
                  steps(0.0, 1.0, 11), 0, 2},
        // The first line lies inside the range (ceil), the reference main
        // line at ceil(x0 / main).
        LinesCase{"offsetStart", 10, 110, 0.05, 1.05, "125", -3, 3, 5, 40,
                  {15, 25, 35, 45, 55, 65, 75, 85, 95, 105}, {1, 1, 1, 1, 0, 1, 1, 1, 1, 0}, steps(0.1, 0.1, 10), 1,
                  5},
        // Negative values around zero.
        LinesCase{"aroundZero", 0, 200, -1.0, 1.0, "125", -3, 3, 5, 40,
                  {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200},
                  {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0}, steps(-1.0, 0.1, 21), 1, 5},
        // 39.5 pixels round to 40 (halves away from zero) and reach the
        // minimum; the line at 0.5 lands on pixel 40, not 39.
        LinesCase{"halvesAwayFromZero", 0, 79, 0.0, 1.0, "125", -3, 3, 5, 40,
                  {0, 8, 16, 24, 32, 40, 47, 55, 63, 71, 79}, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0}, steps(0.0, 0.1, 11),
                  1, 5},
        // Large values: e = 3, no decimals.
        LinesCase{"thousands", 0, 100, 0.0, 10000.0, "125", -3, 6, 5, 40, tens,
                  {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0}, steps(0.0, 1000.0, 11), 0, 5},
        // Nothing coarse enough up to 5 * 10^maxExp: every output empty.
        LinesCase{"nothingCoarseEnough", 0, 100, 0.0, 1.0e6, "125", -3, 1, 5, 40, {}, {}, {}, 0, 1},
        // Nothing fine enough either when the help distance cannot be met.
        LinesCase{"noMantissa", 0, 100, 0.0, 1.0, "", -3, 3, 5, 40, {}, {}, {}, 0, 1}),
    [](const ::testing::TestParamInfo<LinesCase> &info) { return std::string(info.param.name); });

TEST(CPixelScale, TheFirstStepFoundInExponentAndMantissaOrderWins)
{
    // e = -1: m 1 gives 10 px main, m 2 20 px, m 5 50 px; e = 0: m 1 gives 100 px.
    // With 20 px needed, m = 2 at e = -1 wins over m = 5 and over e = 0.
    Lines l = calc(0, 100, 0.0, 1.0, "125", -3, 3, 5, 20);
    EXPECT_EQ(l.mantissa, 2);
    EXPECT_EQ(l.decimals, 1);
    ASSERT_EQ(l.pixels.size(), 11u);
    EXPECT_EQ(l.kinds[0], 0);
    EXPECT_EQ(l.kinds[1], 1);
    EXPECT_EQ(l.kinds[2], 0);
    // The help distance is checked as well: 5 px help lines of m = 5 at e = -2
    // would be 0.01 apart (1 px), so a help minimum of 2 moves on.
    l = calc(0, 100, 0.0, 1.0, "5", -3, 3, 2, 5);
    EXPECT_EQ(l.mantissa, 5);
    EXPECT_EQ(l.decimals, 1);
}

TEST(CPixelScale, OutputsAreEmptiedFirst)
{
    CPixelScale scale;
    scale.init(0, 100, 0.0, 1.0e9);
    std::vector<int> pixels = {1, 2}, kinds = {3};
    std::vector<double> values = {4.0}, exact = {5.0};
    int decimals = 7, mantissa = 9;
    scale.calcScaleLines(true, true, true, 0, 1, 5, 40, pixels, kinds, values, decimals, mantissa, &exact);
    EXPECT_TRUE(pixels.empty());
    EXPECT_TRUE(kinds.empty());
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(exact.empty());
    EXPECT_EQ(decimals, 0);
    EXPECT_EQ(mantissa, 1);
}

TEST(CPixelScale, LineCountIsBoundedByHalfPixelSteps)
{
    // The finest allowed help step is half a pixel apart at least.
    for (int px1 : {1, 2, 3, 10, 37, 1000}) {
        const Lines l = calc(0, px1, 0.0, 1.0, "125", -12, 12, 1, 1);
        EXPECT_FALSE(l.pixels.empty()) << px1;
        EXPECT_LE(l.pixels.size(), size_t(2 * px1 + 1)) << px1;
        for (int p : l.pixels) {
            EXPECT_GE(p, 0);
            EXPECT_LE(p, px1);
        }
    }
}

TEST(CPixelScale, BrokenRangesGiveNoLinesAndNeverHang)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Range
    {
        double x0, x1;
    };
    for (const Range r : {Range{nan, 1.0}, Range{0.0, nan}, Range{0.0, inf}, Range{-inf, inf},
                          Range{-1.0e308, 1.0e308}, Range{1.0e300, 1.0e300 * 1.5}}) {
        const Lines l = calc(0, 1000, r.x0, r.x1, "125", INT_MIN, INT_MAX, 1, 1);
        EXPECT_LE(l.pixels.size(), 2001u) << r.x0 << ".." << r.x1;
        EXPECT_EQ(l.pixels.size(), l.kinds.size());
        EXPECT_EQ(l.pixels.size(), l.values.size());
    }
    // Tiny steps far from zero, where adding a step may not move a double.
    const Lines far = calc(0, 100, 1.0e15, 1.0e15 + 1.0, "125", -20, 20, 1, 1);
    EXPECT_LE(far.pixels.size(), 201u);
}

TEST(CPixelScale, MapsPixelsAndValuesBothWays)
{
    CPixelScale scale;
    scale.init(10, 110, 5.0, -5.0);
    EXPECT_DOUBLE_EQ(scale.xToPix(5.0), 10.0);
    EXPECT_DOUBLE_EQ(scale.xToPix(-5.0), 110.0);
    EXPECT_DOUBLE_EQ(scale.xToPix(0.0), 60.0);
    EXPECT_DOUBLE_EQ(scale.pixToX(60.0), 0.0);
    EXPECT_DOUBLE_EQ(scale.pixToX(scale.xToPix(1.25)), 1.25);
}

using CPixelScaleDeathTest = ::testing::Test;

TEST(CPixelScaleDeathTest, RefusesInvalidArguments)
{
    CPixelScale scale;
    EXPECT_EXIT(scale.init(5, 5, 0.0, 1.0), ::testing::ExitedWithCode(1), "CPixelScale::init - Invalid pixel range");
    EXPECT_EXIT(scale.init(6, 5, 0.0, 1.0), ::testing::ExitedWithCode(1), "CPixelScale::init - Invalid pixel range");
    EXPECT_EXIT(scale.init(0, 5, 1.0, 1.0), ::testing::ExitedWithCode(1), "CPixelScale::init - Invalid scale range");
    std::vector<int> p, k;
    std::vector<double> v;
    int d = 0, m = 0;
    EXPECT_EXIT(scale.calcScaleLines(true, true, true, 1, 0, 5, 40, p, k, v, d, m), ::testing::ExitedWithCode(1),
                "CPixelScale::calcScaleLines - Invalid exp range");
    EXPECT_EXIT(scale.calcScaleLines(true, true, true, 0, 1, 0, 40, p, k, v, d, m), ::testing::ExitedWithCode(1),
                "CPixelScale::calcScaleLines - Invalid min help-pixel distance");
    EXPECT_EXIT(scale.calcScaleLines(true, true, true, 0, 1, 5, 0, p, k, v, d, m), ::testing::ExitedWithCode(1),
                "CPixelScale::calcScaleLines - Invalid min main-pixel distance");
}

} // namespace
