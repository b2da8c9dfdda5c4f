// Numeric and vector helpers: the rules at their edges.
#include "ToolsNum.h"

#include <QIcon>
#include <QPixmap>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// The phase rows use this constant in both the argument and the expected result, so they do not
// lean on a constant of the library under test.
constexpr double kPi = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One row of the table. The function is stored, not its result, so the code under test runs inside
// the test body and a failure there belongs to that row, not to the registration of the tests.
struct RealCase
{
    const char *name;
    std::function<double()> fn;
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing row would be reported as the raw bytes of the struct.
void PrintTo(const RealCase &c, std::ostream *os) { *os << c.name; }

class NumReal : public ::testing::TestWithParam<RealCase>
{
};

TEST_P(NumReal, GivesExpectedValue)
{
    const RealCase &c = GetParam();
    const double got = c.fn();
    // NaN and infinity need their own branches. NaN equals nothing, itself included, and infinity
    // minus infinity is NaN, so the distance check at the end would fail even for a correct
    // result. The infinity branch compares exactly and so checks the sign too.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(got)) << got;
    else if (std::isinf(c.expected))
        EXPECT_EQ(got, c.expected);
    else
        EXPECT_NEAR(got, c.expected, 1e-12) << c.name;
}

// Worked rows: the phase range is open at -pi and closed at pi, so both -pi and pi give pi. The
// triangle has its centre at 10 and flanks 2 and 4 wide, so 9 and 12 each lie halfway down and
// give 0.5. The trapezoid rises over 0 to 2 in two parabola halves: at 0.5 it is 2 * 0.25 * 0.25 =
// 0.125, at 1.5 it is 1 - 0.125 = 0.875. The logarithm to base 1 is checked by magnitude alone, so
// either sign of infinity passes.
INSTANTIATE_TEST_SUITE_P(
    Table, NumReal,
    ::testing::Values(
        RealCase{"degToRad180", [] { return degToRad(180.0); }, kPi},
        RealCase{"fmodPositiveNegative", [] { return fmodPositive(-1.0, 360.0); }, 359.0},
        RealCase{"fmodPositiveExactMultiple", [] { return fmodPositive(-720.0, 360.0); }, 0.0},
        RealCase{"fmodPositiveZeroDivisor", [] { return fmodPositive(5.0, 0.0); }, kNaN},
        RealCase{"wrapPhase3Pi", [] { return wrapPhase(3.0 * kPi); }, kPi},
        RealCase{"wrapPhaseMinusHalfPi", [] { return wrapPhase(-kPi / 2.0); }, -kPi / 2.0},
        RealCase{"wrapPhasePiStays", [] { return wrapPhase(kPi); }, kPi},
        RealCase{"wrapPhaseMinusPiIsPi", [] { return wrapPhase(-kPi); }, kPi},
        RealCase{"wrapPhaseLarge", [] { return wrapPhase(10.0 * kPi + 0.25); }, 0.25},
        RealCase{"lerpBeyondOne", [] { return lerp(2.0, 4.0, 1.5); }, 5.0},
        RealCase{"gaussianPeak", [] { return gaussian(1.0, 2.0, 1.0); }, 1.0 / (std::sqrt(2.0 * kPi) * 2.0)},
        RealCase{"gaussianOneSigma", [] { return gaussian(0.0, 1.0, -1.0); },
                 std::exp(-0.5) / std::sqrt(2.0 * kPi)},
        RealCase{"triangleLeftFlank", [] { return triangleWeight(10, 2, 4, 9); }, 0.5},
        RealCase{"triangleRightFlank", [] { return triangleWeight(10, 2, 4, 12); }, 0.5},
        RealCase{"triangleOutsideIsZero", [] { return triangleWeight(10, 2, 4, 15); }, 0.0},
        RealCase{"triangleFarLeftIsZero", [] { return triangleWeight(10, 2, 4, 0); }, 0.0},
        RealCase{"triangleCentre", [] { return triangleWeight(10, 2, 4, 10); }, 1.0},
        RealCase{"trapezoidBeforeA", [] { return smoothTrapezoid(0, 2, 4, 8, -1); }, 0.0},
        RealCase{"trapezoidAtA", [] { return smoothTrapezoid(0, 2, 4, 8, 0); }, 0.0},
        RealCase{"trapezoidAtAEqualB", [] { return smoothTrapezoid(0, 0, 4, 8, 0); }, 1.0},
        RealCase{"trapezoidRiseLow", [] { return smoothTrapezoid(0, 2, 4, 8, 0.5); }, 0.125},
        RealCase{"trapezoidRiseMiddle", [] { return smoothTrapezoid(0, 2, 4, 8, 1); }, 0.5},
        RealCase{"trapezoidRiseHigh", [] { return smoothTrapezoid(0, 2, 4, 8, 1.5); }, 0.875},
        RealCase{"trapezoidTop", [] { return smoothTrapezoid(0, 2, 4, 8, 3); }, 1.0},
        RealCase{"trapezoidTopEnd", [] { return smoothTrapezoid(0, 2, 4, 8, 4); }, 1.0},
        RealCase{"trapezoidFallMiddle", [] { return smoothTrapezoid(0, 2, 4, 8, 6); }, 0.5},
        RealCase{"trapezoidFallLow", [] { return smoothTrapezoid(0, 2, 4, 8, 7); }, 0.125},
        RealCase{"trapezoidAtD", [] { return smoothTrapezoid(0, 2, 4, 8, 8); }, 0.0},
        RealCase{"trapezoidRecord", [] { return smoothTrapezoid(TrapezoidCorners{0, 2, 4, 8}, 5); }, 0.875},
        RealCase{"logBase2", [] { return logBase(2.0, 8.0); }, 3.0},
        RealCase{"logBase1", [] { return std::fabs(logBase(1.0, 8.0)); }, kInf}));

// The ramps are continuous with a continuous slope: sample both sides of each
// joint.
TEST(NumTrapezoid, RampsAreSmooth)
{
    // The flanks differ in width, 2 on the rise and 6 on the fall, so swapped flanks would show.
    // Their midpoints are 2 and 7, where the two halves of each ramp meet.
    const TrapezoidCorners k{1.0, 3.0, 4.0, 10.0};
    const double h = 1e-7;
    // The outer corners are moved inwards by 1e-9, which puts the middle sample just inside the
    // ramp. As h is a hundred times larger, the side samples still lie on both sides of the
    // corner.
    for (double joint : {1.0 + 1e-9, 2.0, 3.0, 4.0, 7.0, 10.0 - 1e-9}) {
        const double left = smoothTrapezoid(k, joint - h);
        const double mid = smoothTrapezoid(k, joint);
        const double right = smoothTrapezoid(k, joint + h);
        EXPECT_NEAR(left, mid, 1e-6) << joint;
        EXPECT_NEAR(right, mid, 1e-6) << joint;
        // Equal differences to the left and right mean an equal slope. A slope jump of s shows up
        // as s * 1e-7, so any jump above about 0.01 fails. A straight rise of slope 0.5 would miss
        // by 5e-8 at its corners.
        EXPECT_NEAR(mid - left, right - mid, 1e-9) << joint;
    }
}

// The wide integer type takes the results of both the yes/no functions and the counting ones, so
// one table serves them all. A bool arrives as 1 or 0, and the comparison is exact.
struct IntCase
{
    const char *name;
    std::function<long long()> fn;
    long long expected;
};

void PrintTo(const IntCase &c, std::ostream *os) { *os << c.name; }

class NumInt : public ::testing::TestWithParam<IntCase>
{
};

TEST_P(NumInt, GivesExpectedValue)
{
    EXPECT_EQ(GetParam().fn(), GetParam().expected) << GetParam().name;
}

// Worked rows: the near-zero limit itself no longer counts as near zero. A whole number outside
// the int range, such as 4294967296, is not accepted as an integer. Rounding goes towards minus
// infinity, so -7 with 3 gives -9 where truncation would give -6. Nine needs exponent 4 because 8
// < 9 <= 16, and INT_MAX needs 31, a power that no longer fits in an int. In 0x50000001 the digit
// 5 holds two bits and the 1 holds one, which makes 3.
INSTANTIATE_TEST_SUITE_P(
    Table, NumInt,
    ::testing::Values(
        IntCase{"isNearZeroTiny", [] { return isNearZero(2.2e-14); }, 1},
        IntCase{"isNearZeroEdge", [] { return isNearZero(-2.220446049250313e-14); }, 0},
        IntCase{"isNearZeroNaN", [] { return isNearZero(kNaN); }, 0},
        IntCase{"isIntegerWhole", [] { return isInteger(-12.0); }, 1},
        IntCase{"isIntegerFraction", [] { return isInteger(2.5); }, 0},
        IntCase{"isIntegerBeyondInt", [] { return isInteger(4294967296.0); }, 0},
        IntCase{"isIntegerIntMin", [] { return isInteger(double(INT_MIN)); }, 1},
        IntCase{"isIntegerNaN", [] { return isInteger(kNaN); }, 0},
        IntCase{"isIntegerInfinity", [] { return isInteger(kInf); }, 0},
        IntCase{"gcd", [] { return greatestCommonDivisor(12, 18); }, 6},
        IntCase{"gcdZeroSecond", [] { return greatestCommonDivisor(7, 0); }, 7},
        IntCase{"gcdZeroFirst", [] { return greatestCommonDivisor(0, 5); }, 5},
        IntCase{"gcdNegativeSecond", [] { return greatestCommonDivisor(8, -4); }, 8},
        IntCase{"floorToMultiple", [] { return floorToMultiple(7, 3); }, 6},
        IntCase{"floorToMultipleNegativeExact", [] { return floorToMultiple(-6, 3); }, -6},
        IntCase{"floorToMultipleNegative", [] { return floorToMultiple(-7, 3); }, -9},
        IntCase{"ceilLogExact", [] { return ceilLog(2, 8); }, 3},
        IntCase{"ceilLogAbove", [] { return ceilLog(2, 9); }, 4},
        IntCase{"ceilLogOne", [] { return ceilLog(2, 1); }, 0},
        IntCase{"ceilLogNegative", [] { return ceilLog(3, -5); }, 0},
        IntCase{"ceilLogIntMax", [] { return ceilLog(2, INT_MAX); }, 31},
        IntCase{"isPowerOfOne", [] { return isPowerOf(2, 1); }, 1},
        IntCase{"isPowerOfTwelve", [] { return isPowerOf(2, 12); }, 0},
        IntCase{"isPowerOf81", [] { return isPowerOf(3, 81); }, 1},
        IntCase{"isPowerOfBaseZero", [] { return isPowerOf(0, 0); }, 0},
        IntCase{"isPowerOfBaseOne", [] { return isPowerOf(1, 1); }, 1},
        IntCase{"isPowerOfBaseOneOther", [] { return isPowerOf(1, 5); }, 0},
        IntCase{"isPowerOfNegativeValue", [] { return isPowerOf(2, -8); }, 0},
        IntCase{"isPowerOfLargest", [] { return isPowerOf(2, 1 << 30); }, 1},
        IntCase{"isPowerOfIntMax", [] { return isPowerOf(2, INT_MAX); }, 0},
        IntCase{"bitCountMinusOne", [] { return bitCount(-1); }, 32},
        IntCase{"bitCountSome", [] { return bitCount(0x50000001); }, 3},
        IntCase{"bitCountZero", [] { return bitCount(0); }, 0}));

TEST(NumCeilLog, BaseBelowTwoEndsTheProgram)
{
    // The call ends the process, so GoogleTest runs it in a child process and the other tests go
    // on. Both the exit code 1 and the message on the error stream have to match.
    EXPECT_EXIT(ceilLog(1, 5), ::testing::ExitedWithCode(1), "ceilLog - base below 2");
}

TEST(NumVectorExtremes, FirstOfEqualAndEmpty)
{
    // No call here can give 99 as an index, so a first call that failed to write it would be
    // noticed.
    int i = 99;
    // The maximum 7 stands at positions 1 and 2, and the first of them is reported.
    EXPECT_EQ(vectorMax({3, 7, 7}, &i), 7.0);
    EXPECT_EQ(i, 1);
    // An empty vector gives the lowest finite double, not minus infinity, together with index -1.
    // For the minimum it is the largest finite double.
    EXPECT_EQ(vectorMax({}, &i), -1.7976931348623157e308);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(vectorMin({4, 2, 9, 2}, &i), 2.0);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(vectorMin({}, &i), 1.7976931348623157e308);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(vectorMaxF({1.5f, -2.0f, 1.5f}, &i), 1.5f);
    EXPECT_EQ(i, 0);
    // The float version has its own limit, the lowest finite float, so the double constant would
    // not match here.
    EXPECT_EQ(vectorMaxF({}, &i), -3.4028235e38f);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(vectorMax({1, 2}), 2.0); // the index is optional
}

TEST(NumVectorExtremes, NaNIsNeverChosen)
{
    int i = 99;
    // A NaN stands first on purpose. Comparisons with NaN are false, so a search that took element
    // 0 as its first best value would never leave it. The index still counts the skipped elements,
    // which makes it 3 here.
    EXPECT_EQ(vectorMax({kNaN, 1.0, kNaN, 3.0}, &i), 3.0);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(vectorMin({kNaN, 4.0, 1.0}, &i), 1.0);
    EXPECT_EQ(i, 2);
    // A vector of nothing but NaN answers just like an empty one.
    EXPECT_EQ(vectorMax({kNaN}, &i), -1.7976931348623157e308);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(vectorMaxF({std::nanf(""), -1.0f}, &i), -1.0f);
    EXPECT_EQ(i, 1);
}

// An element at or beyond the "nothing" value is still an element: the index
// of a non-empty vector is never -1.
TEST(NumVectorExtremes, ExtremeElementsKeepTheirIndex)
{
    int i = 99;
    // Minus infinity lies below the value returned for an empty vector, so a search that only
    // accepts elements greater than that value would find none. Of the two equal elements the
    // first is reported.
    EXPECT_EQ(vectorMax({-kInf, -kInf}, &i), -kInf);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(vectorMin({kInf}, &i), kInf);
    EXPECT_EQ(i, 0);
}

TEST(NumVectorNorm, NormsAndScale)
{
    EXPECT_DOUBLE_EQ(vectorNorm({3, 4}), 5.0);
    EXPECT_EQ(vectorNorm({}), 0.0);
    EXPECT_FLOAT_EQ(vectorNormF({3, 4}), 5.0f);
    EXPECT_EQ(vectorNormF({}), 0.0f);
    // Scaling works in place. The values and the factor are exact in binary, so the result can be
    // compared without a tolerance.
    std::vector<float> v{1.0f, -2.0f};
    vectorScaleF(v, 0.5f);
    EXPECT_EQ(v, (std::vector<float>{0.5f, -1.0f}));
    std::vector<float> empty;
    vectorScaleF(empty, 2.0f);
    EXPECT_TRUE(empty.empty());
}

TEST(NumKthSmallest, OverwritesTheSmallerElements)
{
    // The rank counts from zero. For rank 1 the smallest element, 1, is overwritten with the
    // largest double, and the next smallest, 3, is returned and stays where it is. A caller that
    // still needs its data must pass a copy.
    std::vector<double> v{5, 1, 3};
    EXPECT_EQ(vectorKthSmallest(v, 1), 3.0);
    EXPECT_EQ(v, (std::vector<double>{5, 1.7976931348623157e308, 3}));

    // Rank 0 has no smaller element before it, so the vector comes back unchanged.
    std::vector<double> w{5, 1, 3};
    EXPECT_EQ(vectorKthSmallest(w, 0), 1.0);
    EXPECT_EQ(w, (std::vector<double>{5, 1, 3}));

    // Equal elements each use up one rank. The 1 goes first, then the left one of the two 2s, and
    // the right one is returned and left in place.
    std::vector<double> dup{2, 2, 1};
    EXPECT_EQ(vectorKthSmallest(dup, 2), 2.0);
    EXPECT_EQ(dup, (std::vector<double>{1.7976931348623157e308, 2, 1.7976931348623157e308}));
}

TEST(NumKthSmallest, BeyondTheCountAndEmpty)
{
    // With three elements and rank 5 every element is used up, and the largest double is the
    // answer for "no such element".
    std::vector<double> v{5, 1, 3};
    EXPECT_EQ(vectorKthSmallest(v, 5), 1.7976931348623157e308);
    EXPECT_EQ(v, std::vector<double>(3, 1.7976931348623157e308));

    // The largest possible rank gives the same answer. An int computation of rank + 1 would
    // overflow here.
    std::vector<double> big{5, 1, 3};
    EXPECT_EQ(vectorKthSmallest(big, INT_MAX), 1.7976931348623157e308);

    std::vector<double> empty;
    EXPECT_EQ(vectorKthSmallest(empty, 0), 1.7976931348623157e308);
    EXPECT_TRUE(empty.empty());
}

// One row for both mean functions. Where ok is false, the two numbers are fillers and are not
// compared.
struct MeanCase
{
    const char *name;
    std::vector<double> values;
    std::vector<double> weights;
    bool ok;
    double mean;
    double stdDev;
};

void PrintTo(const MeanCase &c, std::ostream *os) { *os << c.name; }

class NumWeightedMean : public ::testing::TestWithParam<MeanCase>
{
};

TEST_P(NumWeightedMean, MeanAndSpread)
{
    const MeanCase &c = GetParam();
    // The start value occurs in no row, so a successful call that left its output unwritten would
    // fail.
    double mean = -123.0;
    double stdDev = -123.0;
    // Both functions must agree on which input they refuse, so each is checked against the same
    // flag.
    EXPECT_EQ(weightedMean(c.values, c.weights, &mean), c.ok);
    double mean2 = -123.0;
    EXPECT_EQ(weightedMeanStdDev(c.values, c.weights, &mean2, &stdDev), c.ok);
    if (c.ok) {
        EXPECT_DOUBLE_EQ(mean, c.mean);
        EXPECT_DOUBLE_EQ(mean2, c.mean);
        EXPECT_DOUBLE_EQ(stdDev, c.stdDev);
    }
}

// In the weighted row the mean is 10 / 4 = 2.5 and the variance (3 * 6.25 + 1 * 56.25) / 4 =
// 18.75. The spread is thus divided by the sum of the weights, not by a count less one: the plain
// row with 1 and 3 gives exactly 1.
INSTANTIATE_TEST_SUITE_P(
    Table, NumWeightedMean,
    ::testing::Values(MeanCase{"plain", {1, 3}, {1, 1}, true, 2, 1},
                      MeanCase{"weighted", {0, 10}, {3, 1}, true, 2.5, std::sqrt(18.75)},
                      MeanCase{"zeroWeightIgnored", {100, 4}, {0, 2}, true, 4, 0},
                      MeanCase{"allWeightsZero", {1, 2}, {0, 0}, false, 0, 0},
                      MeanCase{"negativeWeight", {1, 2}, {1, -1}, false, 0, 0},
                      MeanCase{"empty", {}, {}, false, 0, 0},
                      MeanCase{"lengthsDiffer", {1, 2}, {1}, false, 0, 0}));

// A negative weight stops the sum where it stands.
TEST(NumWeightedMeanStop, NegativeWeightLeavesPartialSum)
{
    // The first pair adds 2 * 3 = 6, then the weight -1 ends the loop. The sum is left undivided,
    // as 6 and not 6 / 3 = 2, so the output must not be read as a mean after a failure.
    double mean = 0.0;
    EXPECT_FALSE(weightedMean({2, 5, 7}, {3, -1, 1}, &mean));
    EXPECT_EQ(mean, 6.0);
}

TEST(NumBreakPlateaus, AlternatesAFlatTop)
{
    std::vector<float> v{0, 2, 2, 2, 0};
    breakPlateaus(v, 1.0f, false);
    // The step is the value times 1e-5, computed in double and then narrowed to float. The
    // expected values take the same route because the vectors are compared exactly.
    const float step = float(2.0 * 1e-5);
    EXPECT_EQ(v, (std::vector<float>{0, 2, 2.0f + step, 2, 0}));
    EXPECT_FLOAT_EQ(v[2], 2.00002f);

    // With the flag set, the two end elements change from 0 to 1, which is the threshold passed
    // here. The plateau is treated as before.
    std::vector<float> e{0, 2, 2, 2, 0};
    breakPlateaus(e, 1.0f, true);
    EXPECT_EQ(e, (std::vector<float>{1, 2, 2.0f + step, 2, 1}));
}

TEST(NumBreakPlateaus, BelowThresholdAndLongRuns)
{
    std::vector<float> low{0.5f, 0.5f, 0.5f};
    breakPlateaus(low, 1.0f, false);
    EXPECT_EQ(low, (std::vector<float>{0.5f, 0.5f, 0.5f}));

    std::vector<float> run{3, 3, 3, 3};
    breakPlateaus(run, 4.0f, false);
    EXPECT_EQ(run, (std::vector<float>{3, 3, 3, 3}));

    // Every second element is raised: position 1 equals its left neighbour and gets the step,
    // position 2 then differs from the raised one and stays, and position 3 equals position 2 and
    // is raised again.
    std::vector<float> four{5, 5, 5, 5};
    breakPlateaus(four, 0.0f, false);
    const float s = float(5.0 * 1e-5);
    EXPECT_EQ(four, (std::vector<float>{5, 5 + s, 5, 5 + s}));

    std::vector<float> empty;
    breakPlateaus(empty, 0.0f, true);
    EXPECT_TRUE(empty.empty());
}

TEST(NumRandom, RangesHold)
{
    // Seeing both signs is a matter of chance, but with equally likely signs the odds of missing
    // one in 2000 draws are about 2 in 2 to the power 2000.
    bool sawNegative = false;
    bool sawPositive = false;
    for (int i = 0; i < 2000; ++i) {
        const double u = randomUnit();
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
        const double r = randomSignedRange(1.0, 2.0);
        // The range applies to the magnitude and the sign is drawn apart from it, so values
        // between -1 and 1 must not occur. The upper bound is excluded in both functions.
        EXPECT_GE(std::fabs(r), 1.0);
        EXPECT_LT(std::fabs(r), 2.0);
        (r < 0 ? sawNegative : sawPositive) = true;
    }
    EXPECT_TRUE(sawNegative);
    EXPECT_TRUE(sawPositive);
}

TEST(NumFitIconSize, ScalesDownKeepingAspect)
{
    QPixmap wide(64, 32);
    wide.fill(Qt::red);
    const QIcon icon(wide);
    // The width is the limit here: 64 to 16 is a quarter, so 32 becomes 8. The larger box in the
    // next check shows that an icon is not scaled up.
    EXPECT_EQ(fitIconSize(icon, QSize(16, 16)), QSize(16, 8));
    EXPECT_EQ(fitIconSize(icon, QSize(100, 100)), QSize(64, 32));
    // A null icon gives the default QSize, which is invalid with -1 by -1, and not an empty size
    // of 0 by 0.
    EXPECT_EQ(fitIconSize(QIcon(), QSize(16, 16)), QSize());
}

} // namespace
