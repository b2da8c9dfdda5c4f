// The program clock and the value codes of the spectrum and the tone carpet.
#include "ConstNum.h"
#include "ProgramClock.h"
#include "ValueCodeTables.h"

#include <QtConcurrent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace {

// The phase tests compare table entries with this literal by EXPECT_EQ, so it has to give the same
// double as the tables' own pi.
const double PI = 3.14159265358979323846;
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Code k stands for ((k - 127) / 127)^3, so steps are finest around zero. Code 127 is exactly 0,
// 128 is (1/127)^3, and the spare code 255 repeats the 1.0 of 254.
TEST(AmplCode, EdgeValuesDecodeExactly)
{
    EXPECT_EQ(AMPL_CODE_VALUES[0], -1.0);
    EXPECT_EQ(AMPL_CODE_VALUES[127], 0.0);
    EXPECT_EQ(AMPL_CODE_VALUES[128], CUBIC_AMPL_MIN_STEP);
    EXPECT_DOUBLE_EQ(CUBIC_AMPL_MIN_STEP, 4.881899527578583e-07);
    EXPECT_EQ(AMPL_CODE_VALUES[254], 1.0);
    EXPECT_EQ(AMPL_CODE_VALUES[255], 1.0);
    // Threshold k separates codes k and k + 1 and is the cube of the midpoint, ((k - 126.5) /
    // 127)^3. For k = 0 that is (-126.5 / 127)^3 = -0.98823...
    EXPECT_DOUBLE_EQ(AMPL_CODE_BOUNDS[0], -0.9882354154472088);
    EXPECT_DOUBLE_EQ(AMPL_CODE_BOUNDS[253], 0.9882354154472088);
    EXPECT_DOUBLE_EQ(AMPL_CODE_BOUNDS[126], -6.102374409473229e-08);
    EXPECT_DOUBLE_EQ(AMPL_CODE_BOUNDS[127], 6.102374409473229e-08);
    for (int k = 1; k < 254; ++k)
        ASSERT_LT(AMPL_CODE_BOUNDS[k - 1], AMPL_CODE_BOUNDS[k]) << k;
}

TEST(AmplCode, EveryUsedCodeSurvivesARoundTripAndTheSpareBecomes254)
{
    for (int k = 0; k <= 254; ++k)
        ASSERT_EQ(encodeAmplCode(decodeAmplCode(quint8(k))), k) << k;
    // Codes 254 and 255 both decode to 1.0, so encoding can return just one of them.
    EXPECT_EQ(encodeAmplCode(decodeAmplCode(255)), 254);
}

TEST(AmplCode, EncodeClampsAndThresholdsTakeTheUpperCode)
{
    EXPECT_EQ(encodeAmplCode(0.0), 127);
    // This value is eight times the threshold (0.5/127)^3 below it, so a rounding error in pow
    // cannot change the code.
    EXPECT_EQ(encodeAmplCode(std::pow(1.0 / 127.0, 3.0)), 128);
    EXPECT_EQ(encodeAmplCode(1.5), 254);
    EXPECT_EQ(encodeAmplCode(-1.5), 0);
    EXPECT_EQ(encodeAmplCode(std::nextafter(AMPL_CODE_BOUNDS[0], -2.0)), 0);
    EXPECT_EQ(encodeAmplCode(AMPL_CODE_BOUNDS[0]), 1);
    EXPECT_EQ(encodeAmplCode(AMPL_CODE_BOUNDS[253]), 254);
    EXPECT_EQ(encodeAmplCode(std::nextafter(AMPL_CODE_BOUNDS[253], 0.0)), 253);
    // A threshold itself belongs to the upper code and the next double below it to the lower one,
    // so a comparison with < in place of <= would show here.
    for (int k = 0; k < 254; ++k) {
        ASSERT_EQ(encodeAmplCode(AMPL_CODE_BOUNDS[k]), k + 1) << k;
        ASSERT_EQ(encodeAmplCode(std::nextafter(AMPL_CODE_BOUNDS[k], -2.0)), k) << k;
    }
}

TEST(AmplCode, EncodeMatchesTheCubeRootFormulaAwayFromThresholds)
{
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<double> dist(-1.2, 1.2);
    for (int i = 0; i < 20000; ++i) {
        // The product crowds values near zero, where the codes lie closest, yet can reach 1.2^3 =
        // 1.728 in magnitude, so the clamps at both ends are exercised too.
        const double x = dist(rng) * dist(rng) * dist(rng);
        // The 127.5 is the middle code plus the half that turns floor into rounding. For x = 0, u
        // is 127.5 and gives 127; for x = 1 it is 254.5 and gives 254. Thresholds therefore fall
        // on whole u.
        const double u = 127.0 * std::cbrt(x) + 127.5;
        if (std::fabs(u - std::round(u)) < 1e-9)
            continue; // on a threshold the two roundings may differ by one ulp
        const int expected = std::clamp(int(std::floor(u)), 0, 254);
        ASSERT_EQ(encodeAmplCode(x), expected) << x;
    }
}

// The encoder guesses from the bits of the magnitude and then compares once:
// it must give the count of thresholds <= x for every double, so it is checked
// against that count on every threshold and its neighbouring doubles, on the
// guess buckets' edges (every 1/128 octave from 2^-40 to 4, both signs) and on
// values spread over all magnitudes.
TEST(AmplCode, EncodeCountsTheThresholdsAtOrBelowEveryValue)
{
    // upper_bound finds the first threshold greater than x, so its index is the number of
    // thresholds <= x, which is the code itself: 0 below all 254 of them, 254 at or above the
    // last.
    auto count = [](double x) {
        return int(std::upper_bound(std::begin(AMPL_CODE_BOUNDS), std::end(AMPL_CODE_BOUNDS), x) -
                   std::begin(AMPL_CODE_BOUNDS));
    };
    std::vector<double> xs = {0.0, -0.0, 1.0, -1.0, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min(),
                              -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                              -std::numeric_limits<double>::max()};
    for (double b : AMPL_CODE_BOUNDS) {
        double lo = b, hi = b;
        // Three doubles on each side catch a comparison that is off by a few units in the last
        // place.
        for (int k = 0; k < 3; ++k) {
            lo = std::nextafter(lo, -2.0);
            hi = std::nextafter(hi, 2.0);
            xs.insert(xs.end(), {lo, hi});
        }
        xs.push_back(b);
    }
    for (int e = -40; e < 2; ++e) {
        for (int m = 0; m < 128; ++m) {
            const double edge = std::ldexp(1.0 + m / 128.0, e);
            // Both neighbours are taken because a value just under an edge falls into the previous
            // bucket and starts from another guess.
            for (double x : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 2.0 * edge)})
                xs.insert(xs.end(), {x, -x});
        }
    }
    std::mt19937_64 rng(20261218);
    std::uniform_real_distribution<double> exponent(-60.0, 3.0);
    for (int i = 0; i < 200000; ++i) {
        // A uniform exponent gives each octave from 2^-60 to 2^3 about the same share; a uniform x
        // would hardly reach the small magnitudes.
        const double x = std::exp2(exponent(rng));
        xs.insert(xs.end(), {x, -x});
    }
    for (double x : xs)
        ASSERT_EQ(encodeAmplCode(x), count(x)) << std::hexfloat << x;
}

TEST(AmplCode, NanIsSilenceNotFullScale)
{
    // NaN needs its own rule: each comparison with it is false, so the threshold count above would
    // run to the end and give 254, full scale.
    EXPECT_EQ(encodeAmplCode(NaN), 127);
}

TEST(AmplCode, PairTablesHoldTheCodeOfTheDecodedResult)
{
    EXPECT_EQ(AMPL_CODE_MEAN[254][0], 127);
    EXPECT_EQ(AMPL_CODE_SUM[254][254], 254);
    EXPECT_EQ(AMPL_CODE_DIFF[0][254], 0);
    EXPECT_EQ(AMPL_CODE_ABS[0], 254);
    // Code 100 lies 27 steps below 127, so its magnitude lies 27 steps above: 154.
    EXPECT_EQ(AMPL_CODE_ABS[100], 154);
    // The strides sample the 65536 pairs; c also reaches the spare code 255, since 255 = 51 * 5.
    for (int a = 0; a < 256; a += 7) {
        for (int c = 0; c < 256; c += 5) {
            const double va = AMPL_CODE_VALUES[a], vc = AMPL_CODE_VALUES[c];
            ASSERT_EQ(AMPL_CODE_SUM[a][c], encodeAmplCode(va + vc));
            ASSERT_EQ(AMPL_CODE_DIFF[a][c], encodeAmplCode(va - vc));
            ASSERT_EQ(AMPL_CODE_MEAN[a][c], encodeAmplCode((va + vc) * 0.5));
        }
    }
}

TEST(PhaseCode, ValuesFactorAndTheWrap)
{
    EXPECT_DOUBLE_EQ(PHASE_CODE_FACTOR, 40.42535554534142);
    EXPECT_EQ(PHASE_CODE_VALUES[127], 0.0);
    // Codes 0, 254 and 255 all decode to +pi; -pi is not used as a decoded value.
    EXPECT_EQ(PHASE_CODE_VALUES[0], PI);
    EXPECT_EQ(PHASE_CODE_VALUES[254], PI);
    EXPECT_EQ(PHASE_CODE_VALUES[255], PI);
    EXPECT_DOUBLE_EQ(PHASE_CODE_VALUES[1], -PI + 2.0 * PI / 254.0);
    EXPECT_DOUBLE_EQ(PHASE_CODE_VALUES[253], -PI + 253.0 * 2.0 * PI / 254.0);

    EXPECT_EQ(encodePhaseCode(0.0), 127);
    EXPECT_EQ(encodePhaseCode(-PI), 0);
    EXPECT_EQ(encodePhaseCode(PI), 0);
    EXPECT_EQ(encodePhaseCode(3.0 * PI), 0);
    EXPECT_EQ(encodePhaseCode(std::nextafter(PI, 0.0)), 0); // rounds to the wrapped code
    // Half a step is 0.5 / PHASE_CODE_FACTOR, so the extra 1e-9 puts the angle just below the
    // midpoint between 253 and 254.
    EXPECT_EQ(encodePhaseCode(PI - 0.5 / PHASE_CODE_FACTOR - 1e-9), 253);
    EXPECT_EQ(encodePhaseCode(PI - 0.4 / PHASE_CODE_FACTOR), 254);
    // A quarter turn is 63.5 steps, so -pi/2 falls at 127 - 63.5 = 63.5, and the half goes up to
    // 64.
    EXPECT_EQ(encodePhaseCode(-PI / 2.0), 64);
    EXPECT_EQ(encodePhaseCode(1000.0 * 2.0 * PI + 0.0), 127);
}

TEST(PhaseCode, EveryProducedCodeSurvivesARoundTrip)
{
    // Code 0 decodes to +pi, which wraps back to 0; 254 does the same.
    for (int k = 0; k <= 253; ++k)
        ASSERT_EQ(encodePhaseCode(decodePhaseCode(quint8(k))), k) << k;
    EXPECT_EQ(encodePhaseCode(decodePhaseCode(254)), 0);
    EXPECT_EQ(encodePhaseCode(decodePhaseCode(255)), 0);
}

TEST(PhaseCode, NonFiniteAnglesGiveAngleZero)
{
    EXPECT_EQ(encodePhaseCode(NaN), 127);
    EXPECT_EQ(encodePhaseCode(std::numeric_limits<double>::infinity()), 127);
    EXPECT_EQ(encodePhaseCode(-std::numeric_limits<double>::infinity()), 127);
}

TEST(PhaseCode, PairTablesUseTheFirstOperandAsRow)
{
    EXPECT_EQ(PHASE_CODE_DIFF[127][127], 127);
    EXPECT_EQ(PHASE_CODE_SUM[127][127], 127);
    // a - 0 versus 0 - a: the row is the minuend. (pi/2 itself lies on a half step.)
    const quint8 third = encodePhaseCode(PI / 3.0);
    const quint8 minusThird = encodePhaseCode(-PI / 3.0);
    // pi/3 is 42.33 steps of 2 pi / 254, which rounds to 42.
    EXPECT_EQ(third, 127 + 42);
    EXPECT_EQ(minusThird, 127 - 42);
    EXPECT_EQ(PHASE_CODE_DIFF[third][127], third);
    EXPECT_EQ(PHASE_CODE_DIFF[127][third], minusThird);
    EXPECT_EQ(PHASE_CODE_ABS[minusThird], third);
    // Sums wrap: 3/4 pi + 3/4 pi is -1/2 pi.
    const quint8 threeQuarters = encodePhaseCode(0.75 * PI);
    // 0.75 pi is 95.25 steps and is stored as 95. Twice that is 190, which wraps to 190 - 254 =
    // -64 steps, while -pi/2 is -63.5; hence the tolerance of one step.
    EXPECT_NEAR(PHASE_CODE_VALUES[PHASE_CODE_SUM[threeQuarters][threeQuarters]], -PI / 2.0, 2.0 * PI / 254.0);
    for (int a = 0; a < 256; a += 3) {
        for (int c = 0; c < 256; c += 11) {
            const double va = PHASE_CODE_VALUES[a], vc = PHASE_CODE_VALUES[c];
            ASSERT_EQ(PHASE_CODE_SUM[a][c], encodePhaseCode(va + vc));
            ASSERT_EQ(PHASE_CODE_DIFF[a][c], encodePhaseCode(va - vc));
            // The mean is the plain half sum, not the middle of the shorter arc: codes 0 and 22
            // decode to pi and -pi + 22 steps, and their mean is 11 steps, near angle zero.
            ASSERT_EQ(PHASE_CODE_MEAN[a][c], encodePhaseCode((va + vc) * 0.5));
        }
    }
}

TEST(DevCode, ValuesClampsAndRoundTrip)
{
    EXPECT_DOUBLE_EQ(DEV_CODE_FACTOR, 546.1166666666667);
    EXPECT_EQ(DEV_CODE_VALUES[0], -60.0);
    EXPECT_EQ(DEV_CODE_VALUES[32767], 0.0);
    EXPECT_EQ(DEV_CODE_VALUES[65534], 60.0);
    EXPECT_EQ(DEV_CODE_VALUES[65535], 60.0);
    EXPECT_NEAR(DEV_CODE_VALUES[1] - DEV_CODE_VALUES[0], 120.0 / 65534.0, 1e-12);

    EXPECT_EQ(encodeDevCode(-60.0), 0);
    // The limit must be applied before the conversion to an integer, which C++ leaves undefined
    // for a value this large.
    EXPECT_EQ(encodeDevCode(-1e300), 0);
    EXPECT_EQ(encodeDevCode(60.0), 65534);
    EXPECT_EQ(encodeDevCode(100.0), 65534);
    EXPECT_EQ(encodeDevCode(0.0), 32767);
    EXPECT_EQ(encodeDevCode(NaN), 32767);
    // All codes but the spare are tried, so a single entry that rounds to its neighbour is found.
    for (int k = 0; k <= 65534; ++k)
        ASSERT_EQ(encodeDevCode(decodeDevCode(quint16(k))), k) << k;
    EXPECT_EQ(encodeDevCode(decodeDevCode(65535)), 65534);
}

TEST(ValueCodeTables, ASecondInitChangesNothingAndKeepsTheClock)
{
    const quint8 meanBefore = AMPL_CODE_MEAN[200][3];
    const double t0 = getTimeSec();
    initValueCodeTables();
    EXPECT_EQ(AMPL_CODE_MEAN[200][3], meanBefore);
    // If the second call restarted the clock, this reading would fall below t0.
    EXPECT_GE(getTimeSec(), t0);
}

TEST(ProgramClock, NeverDecreasesInAnyThread)
{
    // Several threads read the clock at once; each one's readings must not go back.
    QVector<int> work(8);
    // The lambda runs in several pool threads, so the shared count must be atomic.
    std::atomic<int> failures{0};
    QtConcurrent::blockingMap(work, [&failures](int &) {
        // Each work item keeps its own last reading, so only readings taken in sequence by one
        // thread are compared.
        double last = getTimeSec();
        for (int i = 0; i < 20000; ++i) {
            const double now = getTimeSec();
            if (now < last)
                ++failures;
            last = now;
        }
    });
    // blockingMap returns after all items are done, so the count is final here.
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(getTimeSec(), 0.0);
}

} // namespace
