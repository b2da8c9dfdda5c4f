// The logarithmic value mapping: exact ends, round trips, clamping, and the
// linear mode it can fall back to.
#include "gui/views/CLogScale.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

namespace {

// Runs CLogScale through four linear/logarithmic range pairs and a few single tests. Each LogRange
// goes through scale(), which builds a fresh scale in log mode, so the exact-end, round-trip and
// clamping checks all work on the same ranges. The single tests cover the linear mode, the range
// in force without init, and the invalid ranges that end the process.
struct LogRange
{
    const char *name;
    double linLo, linHi, logLo, logHi;
};

void PrintTo(const LogRange &c, std::ostream *os) { *os << c.name; }

class LogScaleRanges : public ::testing::TestWithParam<LogRange>
{
protected:
    CLogScale scale() const
    {
        const LogRange &r = GetParam();
        CLogScale s;
        // Log mode is set before init, so the ends are checked by the logarithmic rules, which
        // refuse a log range such as -1 to 1.
        s.setLog(true);
        s.init(r.linLo, r.linHi, r.logLo, r.logHi);
        return s;
    }
};

TEST_P(LogScaleRanges, EndsMapExactly)
{
    const LogRange &r = GetParam();
    const CLogScale s = scale();
    // Exact, not near: a slider at its end must give exactly its limit.
    EXPECT_EQ(s.xToY(r.linLo), r.logLo);
    EXPECT_EQ(s.xToY(r.linHi), r.logHi);
    EXPECT_EQ(s.yToX(r.logLo), r.linLo);
    EXPECT_EQ(s.yToX(r.logHi), r.linHi);
    EXPECT_EQ(s.xToY(r.linLo, true), r.logLo);
    EXPECT_EQ(s.xToY(r.linHi, true), r.logHi);
}

TEST_P(LogScaleRanges, RoundTripsInside)
{
    const LogRange &r = GetParam();
    const CLogScale s = scale();
    for (int i = 1; i < 20; ++i) {
        // The ends stay out, since the strict comparisons below would fail there. For 0 to 200, i
        // = 1 gives x = 10 and i = 19 gives x = 190.
        const double x = r.linLo + (r.linHi - r.linLo) * i / 20.0;
        const double y = s.xToY(x);
        EXPECT_GT(y, r.logLo);
        EXPECT_LT(y, r.logHi);
        // A narrow logarithmic range leaves few significant digits to the logarithm.
        EXPECT_NEAR(s.yToX(y), x, 1e-6 * (r.linHi - r.linLo)) << x;
    }
    // The middle of the linear range is the geometric mean.
    EXPECT_NEAR(s.xToY((r.linLo + r.linHi) / 2), std::sqrt(r.logLo * r.logHi), 1e-9 * r.logHi);
}

TEST_P(LogScaleRanges, ClampsToTheEnds)
{
    const LogRange &r = GetParam();
    const CLogScale s = scale();
    const double span = r.linHi - r.linLo;
    EXPECT_EQ(s.xToY(r.linLo - span, true), r.logLo);
    EXPECT_EQ(s.xToY(r.linHi + span, true), r.logHi);
    // Halving keeps the value above zero, where a logarithm exists. Subtracting a span, as on the
    // linear side, would give a negative value for 0.1 to 10.
    EXPECT_EQ(s.yToX(r.logLo / 2, true), r.linLo);
    EXPECT_EQ(s.yToX(r.logHi * 2, true), r.linHi);
    // Unclamped, the mapping goes on beyond the ends.
    EXPECT_GT(s.xToY(r.linHi + span), r.logHi);
    EXPECT_LT(s.yToX(r.logLo / 2), r.linLo);
}

INSTANTIATE_TEST_SUITE_P(CLogScale, LogScaleRanges,
                         ::testing::Values(LogRange{"sliderGain", 0, 200, 0.1, 10},
                                           LogRange{"default", 0, 1, 0.1, 10},
                                           LogRange{"oddEnds", -3.3, 7.7, 0.013, 47.9},
                                           LogRange{"narrow", 10, 11, 1.0, 1.0000001}),
                         [](const ::testing::TestParamInfo<LogRange> &info) { return std::string(info.param.name); });

TEST(CLogScale, LinearModeIsAUniScale)
{
    CLogScale s;
    s.init(0, 200, 10, 0);
    EXPECT_FALSE(s.isLog());
    // The y range descends: 50 is a quarter of the way from 0 to 200, so y is 10 - 2.5 = 7.5.
    // Clamping 300 gives the y at x = 200, which is 0.
    EXPECT_DOUBLE_EQ(s.xToY(50), 7.5);
    EXPECT_DOUBLE_EQ(s.yToX(2.5), 150);
    EXPECT_DOUBLE_EQ(s.xToY(300, true), 0);
    // The linear mode takes ranges the logarithmic one refuses.
    CLogScale t;
    t.init(5, -5, -1, 1);
    EXPECT_DOUBLE_EQ(t.xToY(0), 0);
}

TEST(CLogScale, DefaultLogRangeWithoutInit)
{
    CLogScale s;
    s.setLog(true);
    EXPECT_EQ(s.xToY(0), 0.1);
    EXPECT_EQ(s.xToY(1), 10);
    // Halfway between 0 and 1 lies the geometric mean of 0.1 and 10, which is 1.
    EXPECT_NEAR(s.xToY(0.5), 1.0, 1e-12);
}

using CLogScaleDeathTest = ::testing::Test;

TEST(CLogScaleDeathTest, RefusesInvalidRanges)
{
    CLogScale s;
    s.setLog(true);
    // EXPECT_EXIT runs the call in a child process, so s can be used again in the next line.
    EXPECT_EXIT(s.init(1, 1, 1, 2), ::testing::ExitedWithCode(1), "CLogScale::init - Invalid lin range");
    EXPECT_EXIT(s.init(2, 1, 1, 2), ::testing::ExitedWithCode(1), "CLogScale::init - Invalid lin range");
    EXPECT_EXIT(s.init(0, 1, 0, 2), ::testing::ExitedWithCode(1), "CLogScale::init - Invalid log range");
    EXPECT_EXIT(s.init(0, 1, 2, 1), ::testing::ExitedWithCode(1), "CLogScale::init - Invalid log range");
    EXPECT_EXIT(s.init(0, 1, -1, 1), ::testing::ExitedWithCode(1), "CLogScale::init - Invalid log range");
    CLogScale lin;
    // Without log mode the message comes from CUniScale, so the linear check applies here.
    EXPECT_EXIT(lin.init(0, 0, 1, 2), ::testing::ExitedWithCode(1), "CUniScale::init - Invalid x range");
}

} // namespace
