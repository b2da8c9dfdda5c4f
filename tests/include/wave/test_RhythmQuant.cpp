// Rhythm conversion and quantisation: the grid, chords, triplets, ends and rests,
// the second pass, termination on random and on damaged input.
#include "wave/RhythmQuant.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

// Stands outside the unnamed namespace because gtest looks the overload up in the namespace of
// CFraction, which is the global one.
void PrintTo(const CFraction &f, std::ostream *os)
{
    *os << f.numerator() << "/" << f.denominator();
}

namespace {

using Fracs = std::vector<CFraction>;

CQuantSettings settings(int raster, int rest0, int triplet, int minChordTimeMs)
{
    CQuantSettings q;
    q.raster = quint8(raster);
    // The shortest rest that is kept, as a note value. A gap of 1/8 survives with 8, is closed
    // with 4, and with 0 there are no rests at all.
    q.rest0 = quint8(rest0);
    q.triplet = quint8(triplet);
    // Starts that fall on the same raster point stay a chord only if they lie within this time;
    // with 0 they are moved apart.
    q.minChordTimeMs = qint16(minChordTimeMs);
    return q;
}

// 10000 ms is long enough here to join all starts on one raster point. In threeEightHasNoTriplets
// the starts 1/12 and 1/6 are 167 ms apart and still both end up on 1/8.
const CQuantSettings STANDARD = settings(8, 8, 1, 10000);
// Finer raster and no chord time, meant for input that is already quantised: its positions should
// be found again, not changed.
const CQuantSettings SECOND_PASS = settings(32, 32, 1, 0);

struct Result
{
    Fracs starts;
    Fracs ends;
    // Number of passes until the result settled, filled through the optional last argument.
    int passes = 0;
};

// Real times are twice the rhythm times (120 quarter notes per minute).
Result quantize(const std::vector<double> &startsRT, const std::vector<double> &endsRT, const CQuantSettings &q,
                const CMusicTime &time = CMusicTime(), const CFraction &upbeat = CFraction())
{
    std::vector<double> starts;
    std::vector<double> ends;
    for (double r : startsRT)
        starts.push_back(2.0 * r);
    for (double r : endsRT)
        ends.push_back(2.0 * r);
    Result result;
    quantizeToneRhythmTimes(starts, ends, startsRT, endsRT, time, upbeat, q, result.starts, result.ends,
                            &result.passes);
    return result;
}

struct QuantCase
{
    // Becomes part of the test name through the generator passed to INSTANTIATE_TEST_SUITE_P, so
    // it must be unique in the table and hold only letters, digits and underscores.
    const char *name;
    CMusicTime time;
    CFraction upbeat;
    CQuantSettings q;
    std::vector<double> startsRT;
    std::vector<double> endsRT;
    Fracs starts;
    Fracs ends;
};

void PrintTo(const QuantCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuantizeCases : public ::testing::TestWithParam<QuantCase>
{
};

TEST_P(QuantizeCases, StartsAndEnds)
{
    const QuantCase &c = GetParam();
    const Result r = quantize(c.startsRT, c.endsRT, c.q, c.time, c.upbeat);
    EXPECT_EQ(r.starts, c.starts);
    EXPECT_EQ(r.ends, c.ends);
}

using F = CFraction;
// The tables rely on a default CMusicTime being 4/4: noRests, for example, expects the last tone
// to be drawn out to the bar line at 1/1.
const CMusicTime FOUR_FOUR;

// In closeStartsSeparated 0.24 and 0.26 both round to 1/4; the second start moves on by 1/32 to
// 9/32, and the first tone is cut off there. incompleteTriplet lacks its third tone, so 1/12 falls
// back to the plain raster at 1/8. An end that rounds onto its own start is pushed one raster step
// on, as in endNotAfterStart. A bar of 3/32 has no room for an eighth, so its positions fall on
// whole bars: 0, 3/32, 3/16.
INSTANTIATE_TEST_SUITE_P(
    Part, QuantizeCases,
    ::testing::Values(
        QuantCase{"eighths", FOUR_FOUR, F(), STANDARD, {0.0, 0.13, 0.24}, {0.12, 0.24, 0.5},
                  {F(0, 1), F(1, 8), F(1, 4)}, {F(1, 8), F(1, 4), F(1, 2)}},
        QuantCase{"eighthTriplets", FOUR_FOUR, F(), STANDARD, {0.01, 0.09, 0.17}, {0.08, 0.16, 0.25},
                  {F(0, 1), F(1, 12), F(1, 6)}, {F(1, 12), F(1, 6), F(1, 4)}},
        QuantCase{"quarterTriplets", FOUR_FOUR, F(), STANDARD, {0.0, 1.0 / 6, 1.0 / 3}, {1.0 / 6, 1.0 / 3, 0.5},
                  {F(0, 1), F(1, 6), F(1, 3)}, {F(1, 6), F(1, 3), F(1, 2)}},
        QuantCase{"halfTriplets", FOUR_FOUR, F(), settings(2, 8, 1, 10000), {0.0, 1.0 / 3, 2.0 / 3},
                  {1.0 / 3, 2.0 / 3, 1.0}, {F(0, 1), F(1, 3), F(2, 3)}, {F(1, 3), F(2, 3), F(1, 1)}},
        QuantCase{"incompleteTriplet", FOUR_FOUR, F(), STANDARD, {0.0, 1.0 / 12}, {1.0 / 12, 0.25},
                  {F(0, 1), F(1, 8)}, {F(1, 8), F(1, 4)}},
        QuantCase{"chord", FOUR_FOUR, F(), STANDARD, {0.0, 0.01}, {0.25, 0.24}, {F(0, 1), F(0, 1)},
                  {F(1, 4), F(1, 4)}},
        QuantCase{"chordTooFarApart", FOUR_FOUR, F(), settings(8, 8, 1, 0), {0.0, 0.01}, {0.25, 0.24},
                  {F(0, 1), F(1, 32)}, {F(1, 32), F(1, 4)}},
        QuantCase{"closeStartsSeparated", FOUR_FOUR, F(), settings(8, 8, 1, 0), {0.24, 0.26}, {0.5, 0.5},
                  {F(1, 4), F(9, 32)}, {F(9, 32), F(1, 2)}},
        QuantCase{"restKept", FOUR_FOUR, F(), STANDARD, {0.0, 0.5}, {0.4, 0.7}, {F(0, 1), F(1, 2)},
                  {F(3, 8), F(3, 4)}},
        QuantCase{"restTooShortForRest0Of4", FOUR_FOUR, F(), settings(8, 4, 1, 10000), {0.0, 0.5}, {0.4, 0.7},
                  {F(0, 1), F(1, 2)}, {F(1, 2), F(3, 4)}},
        QuantCase{"noRests", FOUR_FOUR, F(), settings(8, 0, 1, 10000), {0.0, 0.5}, {0.4, 0.7}, {F(0, 1), F(1, 2)},
                  {F(1, 2), F(1, 1)}},
        QuantCase{"endNotAfterStart", FOUR_FOUR, F(), STANDARD, {0.0}, {0.01}, {F(0, 1)}, {F(1, 8)}},
        QuantCase{"startBeforeOrigin", FOUR_FOUR, F(), STANDARD, {-0.05}, {0.25}, {F(0, 1)}, {F(1, 4)}},
        QuantCase{"threeEightHasNoTriplets", CMusicTime(3, 8), F(), STANDARD, {0.0, 1.0 / 12, 1.0 / 6},
                  {1.0 / 12, 1.0 / 6, 0.25}, {F(0, 1), F(1, 8), F(1, 8)}, {F(1, 8), F(1, 4), F(1, 4)}},
        QuantCase{"threeThirtySeconds", CMusicTime(3, 32), F(), STANDARD, {0.0, 0.1, 0.2}, {0.1, 0.2, 0.3},
                  {F(0, 1), F(3, 32), F(3, 16)}, {F(3, 32), F(3, 16), F(3, 8)}},
        QuantCase{"upbeat", FOUR_FOUR, F(1, 4), STANDARD, {0.3, 0.6}, {0.5, 0.9}, {F(1, 4), F(5, 8)},
                  {F(1, 2), F(7, 8)}},
        QuantCase{"secondPassKeepsTriplets", FOUR_FOUR, F(), SECOND_PASS, {0.0, 1.0 / 12, 1.0 / 6},
                  {1.0 / 12, 1.0 / 6, 0.25}, {F(0, 1), F(1, 12), F(1, 6)}, {F(1, 12), F(1, 6), F(1, 4)}},
        QuantCase{"noTones", FOUR_FOUR, F(), STANDARD, {}, {}, {}, {}}),
    [](const ::testing::TestParamInfo<QuantCase> &info) { return std::string(info.param.name); });

TEST(Quantize, SecondPassSettlesInOnePass)
{
    // The input already lies on triplet positions, so the first pass has nothing to change.
    const Result r = quantize({0.0, 1.0 / 12, 1.0 / 6}, {1.0 / 12, 1.0 / 6, 0.25}, SECOND_PASS);
    EXPECT_EQ(r.passes, 1);
}

TEST(ConvertToneTimes, ThroughTheTempoMap)
{
    CTempoMap map;
    // Seconds per whole note: 2 up to rhythm time 1, then 1. Thus 2.5 s becomes 1 + 0.5 = 1.5, and
    // 3 s becomes 2. A start before the origin is clamped to 0.
    map.setFromRhythmT({0.0, 1.0}, {2.0, 1.0});
    std::vector<double> starts;
    std::vector<double> ends;
    convertToneTimesToRhythmT({-1.0, 1.0, 3.0}, {0.5, 2.5, 4.0}, map, starts, ends);
    EXPECT_EQ(starts, (std::vector<double>{0.0, 0.5, 2.0}));
    EXPECT_EQ(ends, (std::vector<double>{0.25, 1.5, 3.0}));
}

TEST(QuantizeDeath, RefusesBadSizesAndUpbeats)
{
    std::vector<CFraction> s;
    std::vector<CFraction> e;
    std::vector<double> s2;
    std::vector<double> e2;
    EXPECT_EXIT(convertToneTimesToRhythmT({1.0}, {}, CTempoMap(), s2, e2), ::testing::ExitedWithCode(1),
                "convertToneTimesToRhythmT - Invalid vector sizes");
    EXPECT_EXIT(quantizeToneRhythmTimes({0.0}, {1.0}, {0.0}, {}, CMusicTime(), F(), STANDARD, s, e),
                ::testing::ExitedWithCode(1), "quantizeToneRhythmTimes - Invalid vector sizes");
    // The upbeat must be at least zero and shorter than a bar, and this is checked even without
    // tones. 1/1 fills a whole 4/4 bar, and in a bar of length zero not even an upbeat of 0 is
    // short enough.
    EXPECT_EXIT(quantizeToneRhythmTimes({}, {}, {}, {}, CMusicTime(), F(1, 1), STANDARD, s, e),
                ::testing::ExitedWithCode(1), "quantizeToneRhythmTimes - Invalid time upbeat");
    EXPECT_EXIT(quantizeToneRhythmTimes({}, {}, {}, {}, CMusicTime(3, 4), F(-1, 4), STANDARD, s, e),
                ::testing::ExitedWithCode(1), "quantizeToneRhythmTimes - Invalid time upbeat");
    EXPECT_EXIT(quantizeToneRhythmTimes({}, {}, {}, {}, CMusicTime(0, 4), F(), STANDARD, s, e),
                ::testing::ExitedWithCode(1), "quantizeToneRhythmTimes - Invalid time upbeat");
}

// Every position the quantiser produces lies on the 1/96 grid counted from a bar
// line; starts never go backwards and every tone ends after it starts.
void expectOnGrid(const Result &r, const CFraction &upbeat, const std::string &what)
{
    // 96 is the smallest common multiple of 32 and 3, so it holds both the finest raster and
    // triplets: 1/32 is 3/96 and 1/12 is 8/96.
    const CFraction grid(1, 96);
    for (size_t i = 0; i < r.starts.size(); ++i) {
        EXPECT_GE(r.starts[i], F()) << what << " tone " << i;
        // A position is a multiple of the grid when the quotient is a whole number, that is, when
        // its reduced denominator is 1: 1/12 divided by 1/96 gives 8/1.
        EXPECT_EQ(((upbeat + r.starts[i]) / grid).denominator(), 1) << what << " start " << i;
        EXPECT_EQ(((upbeat + r.ends[i]) / grid).denominator(), 1) << what << " end " << i;
        EXPECT_GT(r.ends[i], r.starts[i]) << what << " tone " << i;
        if (i > 0) {
            EXPECT_GE(r.starts[i], r.starts[i - 1]) << what << " tone " << i;
        }
    }
}

// Feeds one result into the next run. Values such as 1/12 are not exact as doubles, so the
// quantiser has to find the fraction again.
std::vector<double> toDoubles(const Fracs &f)
{
    std::vector<double> d;
    for (const CFraction &x : f)
        d.push_back(x.toDouble());
    return d;
}

TEST(QuantizeProperty, RandomValidInputEndsOnTheGridAndPassTwoIsIdempotent)
{
    // A fixed seed repeats the same rounds on every run with one standard library; the
    // distributions may draw differently in another.
    std::mt19937 rng(20261217);
    const int dens[] = {1, 2, 4, 8, 16, 32};
    const int rests[] = {0, 1, 2, 4, 8, 16, 32};
    const int minChords[] = {0, 30, 10000};
    for (int round = 0; round < 400; ++round) {
        const int numerator = std::uniform_int_distribution<int>(1, 32)(rng);
        const int denominator = dens[std::uniform_int_distribution<int>(0, 5)(rng)];
        const CMusicTime time(numerator, denominator);
        // At most numerator - 1 beats, hence always shorter than the bar. A longer upbeat would
        // end the process instead of failing the test.
        const CFraction upbeat(std::uniform_int_distribution<int>(0, numerator - 1)(rng), denominator);
        const CQuantSettings q = settings(dens[std::uniform_int_distribution<int>(0, 5)(rng)],
                                          rests[std::uniform_int_distribution<int>(0, 6)(rng)],
                                          std::uniform_int_distribution<int>(0, 1)(rng),
                                          minChords[std::uniform_int_distribution<int>(0, 2)(rng)]);
        const int n = std::uniform_int_distribution<int>(1, 40)(rng);
        const double span = 3.0 * time.barLength().toDouble();
        // Reaches slightly below zero so that starts before the origin occur too.
        std::uniform_real_distribution<double> at(-0.05, span);
        std::uniform_real_distribution<double> length(0.0, 0.6);
        std::vector<double> startsRT;
        for (int i = 0; i < n; ++i)
            startsRT.push_back(at(rng));
        // expectOnGrid compares neighbours by index, so the starts have to go in by ascending
        // time.
        std::sort(startsRT.begin(), startsRT.end());
        std::vector<double> endsRT;
        for (double s : startsRT)
            endsRT.push_back(s + length(rng));

        // Carries the complete setting of the round, as the message is the only trace of a failing
        // random case.
        std::ostringstream what;
        what << "round " << round << " " << numerator << "/" << denominator << " upbeat "
             << upbeat.numerator() << "/" << upbeat.denominator() << " raster " << int(q.raster) << " rest0 "
             << int(q.rest0) << " triplet " << int(q.triplet) << " chord " << q.minChordTimeMs << " n " << n;
        const Result first = quantize(startsRT, endsRT, q, time, upbeat);
        // Each tone can change a pass at most seven times: five halvings, one
        // triplet switch-off, one placement after its predecessor.
        EXPECT_LE(first.passes, 7 * n + 2) << what.str();
        expectOnGrid(first, upbeat, what.str());

        const Result second = quantize(toDoubles(first.starts), toDoubles(first.ends), SECOND_PASS, time, upbeat);
        expectOnGrid(second, upbeat, what.str() + " pass two");
        // Only the second-pass settings are expected to reproduce their own result. The first
        // result may still change when it meets the finer raster.
        const Result again = quantize(toDoubles(second.starts), toDoubles(second.ends), SECOND_PASS, time, upbeat);
        EXPECT_EQ(again.starts, second.starts) << what.str();
        EXPECT_EQ(again.ends, second.ends) << what.str();
        // Stops after the first bad round instead of repeating similar messages for up to 400 of
        // them.
        if (HasFailure())
            return;
    }
}

struct DamagedCase
{
    const char *name;
    CMusicTime time;
    CFraction upbeat;
    int raster;
};

void PrintTo(const DamagedCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuantizeDamaged : public ::testing::TestWithParam<DamagedCase>
{
};

// Values only a damaged file carries: the passes still end and the results lie on
// the grid of the corrected bar (the next power-of-two denominator, a whole-beat
// upbeat, a power-of-two raster).
TEST_P(QuantizeDamaged, EndsOnTheCorrectedGrid)
{
    const DamagedCase &c = GetParam();
    std::vector<double> startsRT;
    std::vector<double> endsRT;
    for (int i = 0; i < 24; ++i) {
        // The quadratic term crowds the early tones and spreads the later ones, while the small
        // term makes the gaps uneven. The starts still ascend: even the step from i = 2 to 3 goes
        // from 0.0466 to 0.0553.
        startsRT.push_back(0.043 * i * i / 7.0 + 0.011 * (i % 3));
        endsRT.push_back(startsRT.back() + 0.07 + 0.05 * (i % 4));
    }
    // 20 ms are 0.01 in rhythm time. The first two starts are 0.017 apart and lie outside the
    // chord time, the third and fourth are 0.0087 apart and lie inside it.
    const Result r = quantize(startsRT, endsRT, settings(c.raster, 8, 1, 20), c.time, c.upbeat);
    EXPECT_LE(r.passes, 7 * 24 + 2);
    // Same rounding as expected of the quantiser: 3 becomes 4, 12 becomes 16, and 0 becomes 1.
    int denominator = 1;
    while (denominator < c.time.denominator)
        denominator *= 2;
    // The upbeat is cut down to whole beats of the corrected bar: 1/3 in 4/4 counts as 1/4, and
    // 1/8 in 4/4 as 0.
    expectOnGrid(r, CFraction::floorToRaster(c.upbeat, CFraction(1, denominator)), c.name);
}

// The rasters are multiples of three, zero, and 255, the largest value the settings field can
// hold. The remaining cases have a denominator that is no power of two, or an upbeat that is no
// whole number of beats.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuantizeDamaged,
    ::testing::Values(DamagedCase{"raster3", FOUR_FOUR, F(), 3}, DamagedCase{"raster6", FOUR_FOUR, F(), 6},
                      DamagedCase{"raster12", CMusicTime(3, 4), F(), 12},
                      DamagedCase{"raster24", CMusicTime(6, 8), F(1, 8), 24},
                      DamagedCase{"raster0", FOUR_FOUR, F(), 0},
                      DamagedCase{"rasterUndefined", FOUR_FOUR, F(), 255},
                      DamagedCase{"barOfFourThirds", CMusicTime(4, 3), F(), 8},
                      DamagedCase{"denominator12", CMusicTime(7, 12), F(1, 4), 8},
                      DamagedCase{"denominator0", CMusicTime(5, 0), F(), 8},
                      DamagedCase{"upbeatThird", FOUR_FOUR, F(1, 3), 8},
                      DamagedCase{"upbeatEighthIn44", FOUR_FOUR, F(1, 8), 16}),
    [](const ::testing::TestParamInfo<DamagedCase> &info) { return std::string(info.param.name); });

} // namespace
