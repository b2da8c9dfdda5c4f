/*
 * Checks a row filter, an interpolating spline, a sine generator and some pitch conversions
 * against values worked out by hand or recomputed from their definitions. The three classes are
 * used alike: init takes the parameters, and the value calls depend on it. They differ when that
 * step is missing or fails: the filter ends the program, an untouched spline gives 0, and a
 * generator whose init returned false gives 0. Spline and generator carry state from call to call,
 * so their tests also run long sequences of values.
 */
#include "wave/CEffFilter.h"
#include "wave/CInterSplineExt.h"
#include "wave/CSineGen.h"
#include "wave/PitchHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The weight at distance d is the base to the power 1 - |d|, so the centre gets 1.4, its
// neighbours 1 and distance 3 gets 1 / 1.96. The sum for a position counts only taps inside the
// row: position 0 has one full side, position 1 adds one left neighbour, and 5 to 10 have both
// sides in full.
TEST(CEffFilter, WeightsAndNormalisingSums)
{
    CEffFilter f;
    f.init(16, 5, 1.4, true);
    EXPECT_DOUBLE_EQ(f.weight(0), 1.4);
    EXPECT_DOUBLE_EQ(f.weight(1), 1.0);
    EXPECT_DOUBLE_EQ(f.weight(-2), 1.0 / 1.4);
    EXPECT_DOUBLE_EQ(f.weight(3), 1.0 / 1.96);
    EXPECT_DOUBLE_EQ(f.weight(4), 1.0 / 2.744);
    EXPECT_NEAR(f.weight(5), 0.260308, 1e-6);
    const double edge = 1 + 1 / 1.4 + 1 / 1.96 + 1 / 2.744 + 1 / 3.8416;
    EXPECT_NEAR(f.normSum(0), 2.8492, 1e-4);
    EXPECT_DOUBLE_EQ(f.normSum(0), edge);
    EXPECT_DOUBLE_EQ(f.normSum(1), edge + 1.0);
    for (int p = 5; p <= 10; ++p)
        EXPECT_DOUBLE_EQ(f.normSum(p), 2 * edge) << p;
    EXPECT_NEAR(f.normSum(5), 5.6985, 1e-4);
    EXPECT_DOUBLE_EQ(f.normSum(15), edge);

    CEffFilter g;
    g.init(16, 5, 1.4, false);
    for (int p = 0; p < 16; ++p)
        EXPECT_DOUBLE_EQ(g.normSum(p), f.normSum(p) + 1.4) << p;
}

TEST(CEffFilter, FiltersAsWeightedNeighbourMean)
{
    CEffFilter f;
    f.init(16, 5, 1.4, true);
    double in[16] = {};
    double out[16];
    // A single value shows the weights directly. The division uses the sum of the receiving
    // position k, so near the ends equal distances give different results.
    in[7] = 2.0;
    f.filter(in, out);
    EXPECT_EQ(out[7], 0.0);  // the centre takes no part
    for (int k = 0; k < 16; ++k) {
        const int d = k > 7 ? k - 7 : 7 - k;
        if (d >= 1 && d <= 5)
            EXPECT_DOUBLE_EQ(out[k], 2.0 * f.weight(d) / f.normSum(k)) << k;
        else
            EXPECT_EQ(out[k], 0.0) << k;
    }
    // A constant row stays constant, with and without the centre.
    for (double &v : in)
        v = 3.0;
    f.filter(in, out);
    for (double v : out)
        EXPECT_NEAR(v, 3.0, 1e-12);
    CEffFilter g;
    // With a base below 1 the weights grow with distance: 0.5 to the power -1 makes 2 at distance
    // 2.
    g.init(4, 2, 0.5, false);
    const double in4[4] = {1.0, 2.0, 4.0, 8.0};
    double out4[4];
    g.filter(in4, out4);
    // Position 1: weights 0.5 (centre), 1 (d = 1 both sides), 2 (d = 2 right only).
    EXPECT_DOUBLE_EQ(out4[1], (0.5 * 2 + 1 * 1 + 1 * 4 + 2 * 8) / (0.5 + 1 + 1 + 2));
}

// Every row gives the bits of the definition: the centre (when it takes part),
// the left taps nearest first, the right taps nearest first, then the division
// by the weight sum. Rows of +0, of -0 and with signed zeros among the values
// too; the carpet's form (16 values, 5 taps, centre excluded) and others.
TEST(CEffFilter, SameBitsAsTheDefinition)
{
    struct Case
    {
        int n;
        int f;
        double base;
        bool centreExcluded;
    };
    const Case cases[] = {{16, 5, 1.4, true}, {16, 5, 1.4, false}, {8, 20, 1.3, true},
                          {12, 3, 2.0, true}, {6, 2, 1.4, true},   {2, 1, 0.7, false}};
    unsigned seed = 11;
    // A fixed seed keeps the rows repeatable. Of 1000 possible draws 300 give +0 and 50 give -0;
    // the others lie between -0.1 and about 2.5.
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        const unsigned r = (seed >> 8) % 1000;
        if (r < 300)
            return 0.0;
        if (r < 350)
            return -0.0;
        return double(r) / 250.0 - 1.5;
    };
    for (const Case &c : cases) {
        CEffFilter f;
        f.init(c.n, c.f, c.base, c.centreExcluded);
        for (int row = 0; row < 200; ++row) {
            std::vector<double> in(size_t(c.n));
            for (double &v : in)
                v = row == 0 ? 0.0 : row == 1 ? -0.0 : rnd();
            std::vector<double> expect(size_t(c.n));
            for (int k = 0; k < c.n; ++k) {
                // The starting value decides the sign of a zero result. For a row of -0, starting
                // from +0.0 gives +0, but starting from the centre's product -0 stays -0. An ==
                // comparison would not tell them apart, memcmp does.
                double s = c.centreExcluded ? 0.0 : f.weight(0) * in[size_t(k)];
                for (int d = 1; d <= c.f; ++d)
                    if (k - d >= 0)
                        s += f.weight(d) * in[size_t(k - d)];
                for (int d = 1; d <= c.f; ++d)
                    if (k + d < c.n)
                        s += f.weight(d) * in[size_t(k + d)];
                expect[size_t(k)] = s / f.normSum(k);
            }
            std::vector<double> out(size_t(c.n), 99.0);
            f.filter(in.data(), out.data());
            ASSERT_EQ(std::memcmp(out.data(), expect.data(), sizeof(double) * size_t(c.n)), 0)
                << c.n << " " << c.f << " " << c.centreExcluded << " row " << row;
        }
    }
}

TEST(CEffFilter, MisuseEndsTheProgram)
{
    CEffFilter f;
    double in[2] = {}, out[2];
    EXPECT_EXIT(f.filter(in, out), ::testing::ExitedWithCode(1), "CEffFilter::filter - Not init");
    EXPECT_EXIT(f.init(1, 5, 1.4, true), ::testing::ExitedWithCode(1),
                "CEffFilter::init - Vector size must be >= 2");
    EXPECT_EXIT(f.init(16, 0, 1.4, true), ::testing::ExitedWithCode(1),
                "CEffFilter::init - Filter size must be >= 1");
    EXPECT_EXIT(f.init(16, 5, 0.0, true), ::testing::ExitedWithCode(1),
                "CEffFilter::init - Filter exp must be > 0.0");
}

// The second derivative is zero at both ends, which leaves 4 * m = 6 * (-1 - 1) for the middle
// one, so m = -3. At 0.5 the line gives 0.5 and the curvature adds 0.1875. Outside the points the
// line through the two outermost ones goes on, not the tangent: the curve starts with slope 1.5,
// yet the value at -1 is -1.
TEST(CInterSplineExt, ThreePointsCurveAndExtension)
{
    CInterSplineExt s;
    s.init({0.0, 1.0, 2.0}, {0.0, 1.0, 0.0});
    ASSERT_EQ(s.secondDerivs().size(), 3u);
    EXPECT_DOUBLE_EQ(s.secondDerivs()[1], -3.0);
    EXPECT_DOUBLE_EQ(s.value(0.5), 0.6875);
    EXPECT_DOUBLE_EQ(s.value(1.0), 1.0);
    EXPECT_DOUBLE_EQ(s.value(1.5), 0.6875);
    EXPECT_DOUBLE_EQ(s.value(-1.0), -1.0);
    EXPECT_DOUBLE_EQ(s.value(3.0), -1.0);
    EXPECT_DOUBLE_EQ(s.value(0.0), 0.0);
    EXPECT_DOUBLE_EQ(s.value(2.0), 0.0);
}

TEST(CInterSplineExt, DefaultOnePointAndLine)
{
    CInterSplineExt s;
    EXPECT_EQ(s.value(-7.0), 0.0);
    s.init({5.0}, {2.0});
    EXPECT_EQ(s.value(-100.0), 2.0);
    EXPECT_EQ(s.value(5.0), 2.0);
    s.init({0.0, 1.0}, {0.0, 1.0});
    EXPECT_DOUBLE_EQ(s.value(-2.0), -2.0);
    EXPECT_DOUBLE_EQ(s.value(0.25), 0.25);
    EXPECT_DOUBLE_EQ(s.value(4.0), 4.0);
}

// Evaluation order must not matter: the remembered segment is only a shortcut.
TEST(CInterSplineExt, UnevenPointsAnyOrderOfEvaluation)
{
    const std::vector<double> x = {0.0, 0.5, 2.0, 2.5, 6.0, 7.0};
    const std::vector<double> y = {1.0, 3.0, -2.0, 0.0, 4.0, 4.5};
    CInterSplineExt a;
    a.init(x, y);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(a.value(x[i]), y[i], 1e-12);
    std::vector<double> rising;
    // The grid runs from -1 to 8 and so covers both extensions as well as all segments between 0
    // and 7.
    for (int k = 0; k <= 72; ++k)
        rising.push_back(a.value(-1.0 + 0.125 * k));
    CInterSplineExt b;
    b.init(x, y);
    for (int k = 72; k >= 0; --k)
        EXPECT_NEAR(b.value(-1.0 + 0.125 * k), rising[k], 1e-12) << k;
    // A natural spline is C2: second differences match across an inner point.
    const double e = 1e-4;
    const double left = (a.value(2.0) - 2 * a.value(2.0 - e) + a.value(2.0 - 2 * e)) / (e * e);
    const double right = (a.value(2.0 + 2 * e) - 2 * a.value(2.0 + e) + a.value(2.0)) / (e * e);
    EXPECT_NEAR(left, a.secondDerivs()[2], 1e-2);
    EXPECT_NEAR(right, a.secondDerivs()[2], 1e-2);
}

// The lists must be non-empty and of equal length, and x must rise strictly: a repeated 1.0 would
// give a segment of zero width to divide by.
TEST(CInterSplineExt, BadInputEndsTheProgram)
{
    CInterSplineExt s;
    EXPECT_EXIT(s.init({}, {}), ::testing::ExitedWithCode(1), "CInterSplineExt::init - Invalid sizes");
    EXPECT_EXIT(s.init({0.0, 1.0}, {0.0}), ::testing::ExitedWithCode(1),
                "CInterSplineExt::init - Invalid sizes");
    EXPECT_EXIT(s.init({0.0, 1.0, 1.0}, {0.0, 1.0, 2.0}), ::testing::ExitedWithCode(1),
                "CInterSplineExt::init - Invalid x values");
}

// The first call returns the sample at time zero, and the phase is subtracted: sample n is the
// amplitude times sin(n * w - phase). The run of 44100 samples bounds the drift over one second.
TEST(CSineGen, FollowsTheSineWithItsPhase)
{
    const double dt = 1.0 / 44100.0;
    CSineGen g;
    ASSERT_TRUE(g.init(1000.0, 1.0, 0.0, dt));
    const double w = 2.0 * M_PI * 1000.0 * dt;
    EXPECT_DOUBLE_EQ(g.next(), 0.0);
    EXPECT_DOUBLE_EQ(g.next(), std::sin(w));
    for (int n = 2; n < 44100; ++n) {
        const double v = g.next();
        if (n % 997 == 0) {
            ASSERT_NEAR(v, std::sin(n * w), 1e-9) << n;
        }
    }
    CSineGen h;
    ASSERT_TRUE(h.init(440.0, 0.5, 1.0, dt));
    const double w2 = 2.0 * M_PI * 440.0 * dt;
    for (int n = 0; n < 1000; ++n)
        ASSERT_NEAR(h.next(), 0.5 * std::sin(n * w2 - 1.0), 1e-12) << n;
}

// Frequency times dt must lie above 0.0005 and below 0.4995, which at this rate is roughly 22 to
// 22028 Hz; dt itself must be positive.
TEST(CSineGen, RefusesUnusableFrequencies)
{
    const double dt = 1.0 / 44100.0;
    CSineGen g;
    EXPECT_FALSE(g.init(22050.0, 1.0, 0.0, dt));
    EXPECT_FALSE(g.init(1000.0, 1.0, 0.0, 0.0));
    EXPECT_FALSE(g.init(1000.0, 1.0, 0.0, -dt));
    EXPECT_FALSE(g.init(0.0005 * 44100.0, 1.0, 0.0, dt));
    EXPECT_TRUE(g.init(0.0006 * 44100.0, 1.0, 0.0, dt));
    EXPECT_FALSE(g.init(0.4995 * 44100.0, 1.0, 0.0, dt));
    EXPECT_FALSE(g.isSetUp());
    // A generator that is not set up stays silent instead of replaying its last sine.
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(g.next(), 0.0);
}

// The first argument is the frequency of pitch 69, so 880 against 440 gives 69 + 12 = 81. Unlike
// the % operator, mod12 stays in 0 to 11 for negative input.
TEST(PitchHelpers, Conversions)
{
    EXPECT_DOUBLE_EQ(frqToPitch(440.0, 880.0), 81.0);
    EXPECT_NEAR(pitchToFrq(440.0, 60.0), 261.6256, 1e-4);
    EXPECT_DOUBLE_EQ(frqRatioToSemitones(2.0), 12.0);
    EXPECT_DOUBLE_EQ(semitonesToFrqRatio(-12.0), 0.5);
    EXPECT_NEAR(frqToPitch(445.0, pitchToFrq(445.0, 57.3)), 57.3, 1e-12);
    EXPECT_EQ(mod12(-1), 11);
    EXPECT_EQ(mod12(-12), 0);
    EXPECT_EQ(mod12(61), 1);
    EXPECT_EQ(halfOf(3.0), 1.5);
}

// The offset is 12 * log2(f / 440), rounded to two places: 445 gives 0.196, shown as 0.20. A null
// unit string falls back to the default unit.
TEST(PitchHelpers, StandardPitchLabel)
{
    EXPECT_EQ(Wave_formatStdPitchFrq(445.0), QString::fromUtf8("440 Hz + 0.20 Halbtöne"));
    EXPECT_EQ(Wave_formatStdPitchFrq(435.0, "HT"), QString("440 Hz - 0.20 HT"));
    EXPECT_EQ(Wave_formatStdPitchFrq(440.0, QString()), QString::fromUtf8("440 Hz + 0.00 Halbtöne"));
    EXPECT_EQ(Wave_formatStdPitchFrq(415.3, "HT"), QString("440 Hz - 1.00 HT"));
}

} // namespace
