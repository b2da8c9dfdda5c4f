// Tone-area helpers: candidate windows, their merging into sharp positions, the
// renormalised moving average and the quantile.
#include "wave/CWindowFunc.h"
#include "wave/ToneArea.h"
#include "wave/ToneAreaMath.h"

#include "ToolsNum.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds a window from its first sample and its weights. The last sample is inclusive: window(4,
// {1, 2, 1}) covers samples 4 to 6.
ToneArea window(int first, QVector<double> weights)
{
    ToneArea a;
    a.first = first;
    a.last = first + weights.size() - 1;
    a.weights = weights;
    return a;
}

// ---- ToneArea

TEST(ToneArea, DefaultIsOneSampleOfWeightOne)
{
    const ToneArea a;
    EXPECT_EQ(a.first, 0);
    EXPECT_EQ(a.last, 0);
    EXPECT_EQ(a.weights, QVector<double>({1.0}));
}

TEST(ToneArea, InitCoversTheOpenWindowWithTheScaledTrapezoid)
{
    ToneArea a;
    // The corners 0 and 8 have weight zero and are left out, so samples 1 to 7 remain. The falling
    // edge is a curve, not a line: at a quarter, half and three quarters of its length the weights
    // are 0.875, 0.5 and 0.125 of the strength 2.
    a.init(0, 2, 4, 8, 2.0);
    EXPECT_EQ(a.first, 1);
    EXPECT_EQ(a.last, 7);
    const QVector<double> expected{1.0, 2.0, 2.0, 2.0, 1.75, 1.0, 0.25};
    ASSERT_EQ(a.weights.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(a.weights[i], expected[i]) << i;

    // The triangle of half-width 1 around a sample is that sample alone.
    a.init(9, 10, 10, 11, 0.5);
    EXPECT_EQ(a.first, 10);
    EXPECT_EQ(a.last, 10);
    EXPECT_EQ(a.weights, QVector<double>({0.5}));
}

// ---- combineAreasToSharp

struct SharpCase
{
    std::string name;
    // Valid positions are 0 to numSample - 1; windows may reach beyond them.
    int numSample;
    QVector<ToneArea> areas;
    // One position for each window, in the order of the windows; -1 marks a window that got none.
    QVector<int> assign;
};

// GoogleTest picks this up when it prints a parameter, so that a failure shows the case's name
// instead of a dump of its bytes.
void PrintTo(const SharpCase &c, std::ostream *os) { *os << c.name; }

class CombineAreasToSharp : public testing::TestWithParam<SharpCase>
{
};

TEST_P(CombineAreasToSharp, AssignsEachWindowToItsPosition)
{
    const SharpCase &c = GetParam();
    // Longer than any case's answer and filled with a wrong value, so old entries left in place
    // would show.
    QVector<int> assign{7, 7, 7, 7, 7, 7, 7};
    combineAreasToSharp(c.numSample, c.areas, assign);
    EXPECT_EQ(assign, c.assign);
}

// In secondRoundSeesReducedSums, samples 0 to 3 sum to 4, 4, 3, 3. Sample 0 wins the tie and takes
// the first window; the sums of samples 1 to 3 are then 3, 3, 3, so sample 1 wins and takes the
// other two.
INSTANTIATE_TEST_SUITE_P(
    Cases, CombineAreasToSharp,
    testing::Values(
        // Samples 5 and 7 both sum to 3: the earlier wins and takes both windows.
        SharpCase{"equalSumsTakeEarliest", 20, {window(4, {1, 2, 1}), window(5, {1, 1, 3, 1, 1})}, {5, 5}},
        SharpCase{"disjointWindowsKeepTheirOwnMaxima",
                  20,
                  {window(2, {1, 3, 3, 1}), window(10, {2, 1, 2})},
                  {3, 10}},
        // Sample 2 takes the first and third window; without the third, sample 3
        // falls from 4 to 1 and the second window goes to its own maximum.
        SharpCase{"assignedWindowsLeaveTheSums",
                  20,
                  {window(0, {1, 1, 5}), window(3, {1, 1, 2}), window(2, {1, 3, 3, 1})},
                  {2, 5, 2}},
        SharpCase{"secondRoundSeesReducedSums",
                  20,
                  {window(0, {4, 1}), window(1, {1, 1, 3}), window(1, {2, 2})},
                  {0, 1, 1}},
        SharpCase{"windowBeforeStartCountsOnlyInside", 10, {window(-3, {9, 9, 9, 1, 2})}, {1}},
        SharpCase{"windowPastEndCountsOnlyInside", 10, {window(8, {1, 2, 9, 9})}, {9}},
        SharpCase{"windowEntirelyOutsideStaysUnassigned",
                  10,
                  {window(-5, {1, 1}), window(10, {1}), window(4, {1})},
                  {-1, -1, 4}},
        SharpCase{"noSamplesAssignsNothing", 0, {window(0, {1}), window(1, {1})}, {-1, -1}},
        SharpCase{"noWindows", 10, {}, {}}));

TEST(CombineAreasToSharpDeath, NegativeSampleCountEndsTheProgram)
{
    QVector<int> assign;
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program;
    // both the exit code and the message on stderr must match.
    EXPECT_EXIT(combineAreasToSharp(-1, {}, assign), testing::ExitedWithCode(1),
                "combineAreasToSharp - Invalid numSample value");
}

// The compact candidates give the windows and weights of ToneArea::init
// (their weights come from edge tables shifted to the corners) and merge as
// those windows do, also when taken from several lists as one.
struct CandidateSetCase
{
    std::string name;
    int numSample;
    int count;
    // Each edge is 1 to longestEdge samples long; the flat part may have length 0.
    int longestEdge;
    int longestFlat;
    int lists;
    unsigned seed;
};

void PrintTo(const CandidateSetCase &c, std::ostream *os) { *os << c.name; }

class CombineCandidatesToSharp : public testing::TestWithParam<CandidateSetCase>
{
};

TEST_P(CombineCandidatesToSharp, MergeAsTheirWindows)
{
    const CandidateSetCase &c = GetParam();
    // The standard fixes the output sequence of mt19937 but not that of the library's
    // distributions, so plain remainders give the same windows on every platform.
    std::mt19937 random(c.seed);
    // Returns 0 to n - 1, so n must be at least 1.
    auto upTo = [&](int n) { return int(random() % unsigned(n)); };
    std::vector<std::vector<ToneAreaCandidate>> lists(size_t(c.lists));
    QVector<ToneArea> areas;
    for (int k = 0; k < c.count; ++k) {
        ToneAreaCandidate w;
        // Starts run from -20 to numSample + 19, so some windows hang over an end or lie wholly
        // outside.
        w.a = upTo(c.numSample + 40) - 20;
        // The corners keep a < b <= c < d. With longestEdge 1 and longestFlat 0, b equals c and
        // only that sample lies inside the window.
        w.b = w.a + 1 + upTo(c.longestEdge);
        w.c = w.b + upTo(c.longestFlat + 1);
        w.d = w.c + 1 + upTo(c.longestEdge);
        // Few distinct strengths, so that equal sums occur.
        w.x = double(float(1 + upTo(4)) * 0.25f);
        w.pitch = upTo(88);
        // Cuts the sequence into consecutive runs: with 3000 windows and 6 lists, k = 499 goes to
        // list 0 and k = 500 to list 1. The lists read one after another keep the order of k, so
        // both merges number the windows alike.
        lists[size_t(k * c.lists / c.count)].push_back(w);
    }
    ToneAreaEdges edges;
    std::vector<const std::vector<ToneAreaCandidate> *> listPtrs;
    for (const std::vector<ToneAreaCandidate> &list : lists) {
        // The edge lengths of every list are added before the merge uses the tables.
        edges.addLengthsOf(list);
        // The pointers stay valid because lists no longer grows once the windows are drawn.
        listPtrs.push_back(&list);
        for (const ToneAreaCandidate &w : list) {
            const ToneArea area = w.toArea();
            for (int s = area.first; s <= area.last; ++s)
                ASSERT_EQ(area.weights[s - area.first], w.x * smoothTrapezoid(w.a, w.b, w.c, w.d, s));
            areas.append(area);
        }
    }
    QVector<int> expected;
    combineAreasToSharp(c.numSample, areas, expected);
    std::vector<int> assign{7, 7};
    combineCandidatesToSharp(c.numSample, listPtrs, edges, assign);
    // The loop indexes assign by the size of expected, so a wrong size has to stop the test here.
    ASSERT_EQ(int(assign.size()), expected.size());
    int assigned = 0;
    for (int k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(assign[size_t(k)], expected[k]) << k;
        assigned += expected[k] >= 0 ? 1 : 0;
    }
    // Keeps two answers of nothing but -1 from passing as agreement; without samples that is the
    // right answer.
    if (c.numSample > 0) {
        EXPECT_GT(assigned, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CombineCandidatesToSharp,
    testing::Values(CandidateSetCase{"shortCrowdedWindows", 300, 400, 10, 0, 1, 1u},
                    CandidateSetCase{"longFlatWindowsAcrossBothEnds", 200, 120, 20, 150, 2, 2u},
                    CandidateSetCase{"mixedLengthsInSixLists", 2000, 3000, 25, 400, 6, 3u},
                    CandidateSetCase{"oneSampleWindowsOnly", 50, 60, 1, 0, 3, 4u},
                    CandidateSetCase{"noSamples", 0, 10, 5, 5, 2, 5u}));

// ---- filterVector

struct FilterCase
{
    std::string name;
    int length;
    int kind;
    bool excludeCentre;
    std::vector<float> in;
    std::vector<float> out;
};

void PrintTo(const FilterCase &c, std::ostream *os) { *os << c.name; }

class FilterVector : public testing::TestWithParam<FilterCase>
{
};

TEST_P(FilterVector, Averages)
{
    const FilterCase &c = GetParam();
    CWindowFunc w(c.length, c.kind, 0.0);
    std::vector<float> v = c.in;
    // Filters in place, so v starts as a copy of the constant input.
    filterVector(w, v, c.excludeCentre);
    ASSERT_EQ(v.size(), c.out.size());
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_FLOAT_EQ(v[i], c.out[i]) << i;
}

// The sum is divided by the weights actually used: in endsRenormalised the first value is (1 + 2)
// / 2 = 1.5, and in centreExcluded the third is (2 + 10) / 2 = 6. In readsTheUnfilteredCopy,
// averaging values already filtered would give (1 + 3 + 0) / 3 at the centre instead of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterVector,
    testing::Values(
        FilterCase{"lengthOneKeepsValues", 1, CWindowFunc::Rectangle, false, {1, -2, 3}, {1, -2, 3}},
        // No weight is used at all: the sum stays 0.
        FilterCase{"lengthOneWithoutCentreGivesZero", 1, CWindowFunc::Rectangle, true, {1, -2, 3}, {0, 0, 0}},
        FilterCase{"endsRenormalised", 3, CWindowFunc::Rectangle, false, {1, 2, 3, 4}, {1.5f, 2, 3, 3.5f}},
        FilterCase{"centreExcluded", 3, CWindowFunc::Rectangle, true, {1, 2, 3, 10}, {2, 2, 6, 3}},
        FilterCase{"windowLongerThanVector", 7, CWindowFunc::Rectangle, false, {2, 4}, {3, 3}},
        FilterCase{"singleValueWithoutCentre", 5, CWindowFunc::Rectangle, true, {5}, {0}},
        FilterCase{"readsTheUnfilteredCopy", 3, CWindowFunc::Rectangle, false, {0, 0, 3, 0, 0}, {0, 1, 1, 1, 0}},
        FilterCase{"empty", 5, CWindowFunc::Rectangle, false, {}, {}}));

TEST(FilterVectorGauss, ImpulseGivesTheRenormalisedWeights)
{
    CWindowFunc w(5, CWindowFunc::Gaussian, 2.0);
    // Eleven values leave room for the full window at each sample the impulse reaches, 3 to 7, so
    // all of them share the same divisor.
    std::vector<float> v{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    filterVector(w, v, false);
    double total = 0.0;
    for (int i = 0; i < 5; ++i)
        total += w.value(i);
    for (int k = -2; k <= 2; ++k)
        EXPECT_FLOAT_EQ(v[size_t(5 + k)], float(w.value(2 + k) / total)) << k;
    // Samples 2 and 8 are three away from the impulse, one beyond the half-width of 2, so they
    // stay exactly zero.
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_EQ(v[8], 0.0f);
}

TEST(FilterVectorDeath, EvenWindowEndsTheProgram)
{
    std::vector<float> v{1, 2, 3};
    EXPECT_EXIT(filterVector(CWindowFunc(4, CWindowFunc::Rectangle, 0.0), v, false), testing::ExitedWithCode(1),
                "filterVector - Invalid window size: must be odd");
    // A default-constructed window is refused with the same message.
    EXPECT_EXIT(filterVector(CWindowFunc(), v, false), testing::ExitedWithCode(1),
                "filterVector - Invalid window size: must be odd");
}

// ---- quantileF

struct QuantileCase
{
    std::string name;
    double q;
    std::vector<float> values;
    float expected;
};

void PrintTo(const QuantileCase &c, std::ostream *os) { *os << c.name; }

class QuantileF : public testing::TestWithParam<QuantileCase>
{
};

TEST_P(QuantileF, PicksTheTruncatedIndex)
{
    const QuantileCase &c = GetParam();
    // Finding a quantile needs some ordering of the values; this copy checks that the caller's
    // vector keeps its own.
    const std::vector<float> before = c.values;
    EXPECT_EQ(quantileF(c.q, c.values), c.expected);
    EXPECT_EQ(c.values, before);
}

// The expected values fit index q * n in sorted order, truncated and held within 0 to n - 1. For
// 0.9 of 11 values 9.9 becomes 9, the tenth value, 10; for 1.0 of 3 values 3 is held at 2, the
// maximum. An empty vector gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuantileF,
    testing::Values(QuantileCase{"empty", 0.9, {}, 0.0f},
                    QuantileCase{"ninetyOfTen", 0.9, {10, 1, 9, 2, 8, 3, 7, 4, 6, 5}, 10.0f},
                    QuantileCase{"ninetyOfEleven", 0.9, {11, 1, 9, 2, 8, 3, 7, 4, 6, 5, 10}, 10.0f},
                    QuantileCase{"medianTruncates", 0.5, {3, 1, 2}, 2.0f},
                    QuantileCase{"oneIsTheMaximum", 1.0, {3, 1, 2}, 3.0f},
                    QuantileCase{"aboveOneIsTheMaximum", 7.0, {3, 1, 2}, 3.0f},
                    QuantileCase{"zeroIsTheMinimum", 0.0, {3, 1, 2}, 1.0f},
                    QuantileCase{"negativeIsTheMinimum", -0.5, {3, 1, 2}, 1.0f},
                    QuantileCase{"constant", 0.9, {4, 4, 4, 4}, 4.0f}));

} // namespace
