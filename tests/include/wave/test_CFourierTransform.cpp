// The FFT against a naive DFT and the worked cases, and the window tables.
#include "wave/CFourierTransform.h"
#include "wave/CWindowFunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using Cplx = std::complex<double>;

// The DFT by its definition, with the angles taken from j*k mod N and summed in
// long double, so that its own rounding stays far below the FFT's.
ComplexVec naiveDft(const ComplexVec &x, int sign)
{
    // The two tables hold the cosine and sine of the N angles a DFT can need. Sign -1 gives the
    // forward transform and +1 the inverse, and neither is scaled here. For an empty input the
    // loops never run.
    const int n = int(x.size());
    std::vector<long double> c(n), s(n);
    for (int r = 0; r < n; ++r) {
        const long double ang = sign * 2.0L * 3.14159265358979323846264338327950288L * r / n;
        c[r] = std::cos(ang);
        s[r] = std::sin(ang);
    }
    ComplexVec out(n);
    for (int k = 0; k < n; ++k) {
        long double re = 0, im = 0;
        for (int j = 0; j < n; ++j) {
            // Only j*k mod N matters, since the angles repeat after a full turn: for N = 8, j = 3
            // and k = 5 the product 15 picks entry 7. The product is taken in 64 bits so that it
            // cannot overflow for long inputs.
            const int r = int((int64_t(j) * k) % n);
            re += x[j].real() * c[r] - x[j].imag() * s[r];
            im += x[j].real() * s[r] + x[j].imag() * c[r];
        }
        out[k] = Cplx(double(re), double(im));
    }
    return out;
}

// std::norm gives the squared magnitude, so the root of the sum is the Euclidean length. It scales
// the tolerances below to the size of the signal.
double norm2(const ComplexVec &x)
{
    double s = 0;
    for (const Cplx &v : x)
        s += std::norm(v);
    return std::sqrt(s);
}

// Reads b at every index of a, so b must be at least as long as a.
double maxDiff(const ComplexVec &a, const ComplexVec &b)
{
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

// Signal and seed belong together: a fixed seed makes a failing length repeatable.
ComplexVec randomSignal(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    ComplexVec x(n);
    for (Cplx &v : x)
        v = Cplx(u(rng), u(rng));
    return x;
}

TEST(FourierTransform, SizeIsNextPowerOfTwoAtLeastTwo)
{
    // An exact power stays as it is, one above it doubles (2049 to 4096), and zero or negative
    // requests fall back to the minimum of 2.
    const std::pair<int, int> cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {2048, 2048}, {2049, 4096}, {-5, 2}};
    for (auto [n, size] : cases)
        EXPECT_EQ(CFourierTransform(n).size(), size) << "n = " << n;
}

// Runs once with the vector loops (where the processor has them) and once with
// the portable ones.
class FourierAgainstDft : public ::testing::TestWithParam<bool>
{
protected:
    // The switch is set through the class and not on an object, so it would outlast the test.
    // TearDown turns it on again, or later tests would run with the portable loops.
    void SetUp() override { CFourierTransform::setVectorUnitAllowed(GetParam()); }
    void TearDown() override { CFourierTransform::setVectorUnitAllowed(true); }
};

TEST_P(FourierAgainstDft, AgreesForEveryPowerOfTwo)
{
    // One object built for the largest length serves all the shorter ones, down to a length of 1.
    CFourierTransform fft(8192);
    for (int n = 1; n <= 8192; n *= 2) {
        const ComplexVec x = randomSignal(n, 1000u + unsigned(n));
        // The forward results are divided by N while the inverse ones are not, so the inverse
        // checks below allow N times this error.
        const double tol = 1e-12 * norm2(x);

        // The naive sum is unscaled and forward() divides by N, so the expected spectrum is
        // divided before it is compared.
        ComplexVec expectFwd = naiveDft(x, -1);
        for (Cplx &v : expectFwd)
            v /= double(n);
        // The transforms overwrite their argument, so each one gets its own copy and x stays
        // intact for the later checks.
        ComplexVec fwd = x;
        ASSERT_TRUE(fft.forward(fwd));
        EXPECT_LE(maxDiff(fwd, expectFwd), tol) << "forward, N = " << n;
        ComplexVec ref = x;
        ASSERT_TRUE(fft.forwardReference(ref));
        EXPECT_LE(maxDiff(ref, expectFwd), tol) << "reference forward, N = " << n;
        EXPECT_LE(maxDiff(fwd, ref), tol) << "fast against reference, N = " << n;

        const ComplexVec expectInv = naiveDft(x, +1);
        ComplexVec inv = x;
        ASSERT_TRUE(fft.inverse(inv));
        EXPECT_LE(maxDiff(inv, expectInv), tol * n) << "inverse (unscaled), N = " << n;
        ComplexVec invRef = x;
        ASSERT_TRUE(fft.inverseReference(invRef));
        EXPECT_LE(maxDiff(inv, invRef), tol * n) << "fast against reference inverse, N = " << n;

        // This takes the spectrum left in fwd by the forward call. The factor 1/N is already in
        // it, so the unscaled inverse must return x itself.
        ASSERT_TRUE(fft.inverse(fwd));
        EXPECT_LE(maxDiff(fwd, x), tol) << "round trip, N = " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, FourierAgainstDft, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "vector" : "portable"; });

struct LengthCase
{
    const char *name;
    int size;
    int length;
    bool ok;
};
void PrintTo(const LengthCase &c, std::ostream *os) { *os << c.name; }

class FourierLength : public ::testing::TestWithParam<LengthCase>
{
};

// Both directions must refuse a bad length by returning false and clearing the data, so that a
// caller who ignores the result gets silence and not untransformed input.
TEST_P(FourierLength, BadLengthZeroFillsAndFails)
{
    const LengthCase &c = GetParam();
    CFourierTransform fft(c.size);
    // The start value is nonzero in both parts, so a vector that was left alone cannot pass for
    // one that was cleared.
    ComplexVec x(c.length, Cplx(0.75, -0.5));
    for (bool fwd : {true, false}) {
        ComplexVec v = x;
        const bool res = fwd ? fft.forward(v) : fft.inverse(v);
        EXPECT_EQ(res, c.ok);
        ASSERT_EQ(int(v.size()), c.length) << "the length is kept";
        for (const Cplx &e : v) {
            if (c.ok)
                EXPECT_EQ(e, Cplx(0.75, -0.5)) << "length 1 is the identity";
            else
                EXPECT_EQ(e, Cplx(0.0, 0.0));
        }
    }
}

// The object size is 16 throughout. 32 is a power of two but exceeds it, and 3 and 12 fit but are
// no powers of two. With length 0 only the return value and the kept length are checked.
INSTANTIATE_TEST_SUITE_P(Table, FourierLength,
                         ::testing::Values(LengthCase{"one", 16, 1, true}, LengthCase{"zero", 16, 0, false},
                                           LengthCase{"three", 16, 3, false}, LengthCase{"twelve", 16, 12, false},
                                           LengthCase{"aboveSize", 16, 32, false}));

struct WorkedCase
{
    const char *name;
    bool forward;
    ComplexVec in;
    ComplexVec out;
};
void PrintTo(const WorkedCase &c, std::ostream *os) { *os << c.name; }

class FourierWorked : public ::testing::TestWithParam<WorkedCase>
{
};

TEST_P(FourierWorked, GivesTheKnownResult)
{
    const WorkedCase &c = GetParam();
    CFourierTransform fft(64);
    ComplexVec v = c.in;
    ASSERT_TRUE(c.forward ? fft.forward(v) : fft.inverse(v));
    ASSERT_EQ(v.size(), c.out.size());
    for (size_t i = 0; i < v.size(); ++i) {
        // The bound is absolute: the known values are at most 1, so it leaves room for only a few
        // rounding errors of a double.
        EXPECT_NEAR(v[i].real(), c.out[i].real(), 1e-15) << "k = " << i;
        EXPECT_NEAR(v[i].imag(), c.out[i].imag(), 1e-15) << "k = " << i;
    }
}

ComplexVec cosine16()
{
    ComplexVec x(16);
    // Exactly three periods fit into the 16 samples, so the energy falls on whole bins and does
    // not spread to their neighbours.
    for (int j = 0; j < 16; ++j)
        x[j] = std::cos(2 * M_PI * j * 3 / 16);
    return x;
}
ComplexVec cosine16Spectrum()
{
    ComplexVec x(16);
    // A cosine is half the sum of two opposite rotations, which land in bins 3 and 16 - 3 = 13.
    // After the division by N each holds 0.5.
    x[3] = x[13] = 0.5;
    return x;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FourierWorked,
    ::testing::Values(WorkedCase{"constant", true, {1, 1, 1, 1}, {1, 0, 0, 0}},
                      WorkedCase{"impulse", true, {1, 0, 0, 0}, {0.25, 0.25, 0.25, 0.25}},
                      WorkedCase{"inverseUnscaled", false, {1, 0, 0, 0}, {1, 1, 1, 1}},
                      WorkedCase{"inverseUndoesForward", false, {0.25, 0.25, 0.25, 0.25}, {1, 0, 0, 0}},
                      WorkedCase{"cosineBin3", true, cosine16(), cosine16Spectrum()}));

TEST(FourierTransform, ShorterLengthMatchesObjectOfThatSize)
{
    CFourierTransform big(4096), exact(2048);
    const ComplexVec x = randomSignal(2048, 7);
    ComplexVec a = x, b = x;
    ASSERT_TRUE(big.forward(a));
    ASSERT_TRUE(exact.forward(b));
    EXPECT_LE(maxDiff(a, b), 1e-15);
}

// ---- windows

struct WindowCase
{
    const char *name;
    int n;
    int kind;
    double param;
    std::vector<double> weights; // empty = no window
};
void PrintTo(const WindowCase &c, std::ostream *os) { *os << c.name; }

class WindowTable : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(WindowTable, Weights)
{
    const WindowCase &c = GetParam();
    CWindowFunc w;
    w.init(c.n, c.kind, c.param);
    // This must stop the test on a mismatch, because the loop below uses the window's length to
    // index the expected weights.
    ASSERT_EQ(w.length(), int(c.weights.size()));
    for (int i = 0; i < w.length(); ++i)
        EXPECT_NEAR(w.value(i), c.weights[i], 1e-5) << "i = " << i;
    // Indices just outside the window read as zero weight.
    EXPECT_EQ(w.value(-1), 0.0);
    EXPECT_EQ(w.value(w.length()), 0.0);
    // init() scales the weights to a mean of 1; the triangle's five, for example, add up to 5.
    // Empty and all-zero windows have a mean of 0 and are left out.
    if (w.length() > 0 && w.mean() != 0.0) {
        EXPECT_NEAR(w.mean(), 1.0, 1e-12);
    }
}

// For gaussian3 the raw weights e^-2, 1, e^-2 add up to 1.27067, and the factor 3 / 1.27067 makes
// the centre 2.36096. The rectangle ignores its parameter. An unknown kind or a length below 1
// gives an empty window.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowTable,
    ::testing::Values(WindowCase{"rectangle", 5, 0, 123.0, {1, 1, 1, 1, 1}},
                      WindowCase{"gaussian3", 3, 1, 2.0, {0.31952, 2.36096, 0.31952}},
                      WindowCase{"gaussianSingle", 1, 1, 2.0, {1.0}},
                      WindowCase{"triangle", 5, 2, 2.0, {0, 1.25, 2.5, 1.25, 0}},
                      WindowCase{"exponential", 3, 3, 2.0, {0.75, 1.5, 0.75}},
                      WindowCase{"unknownKind", 4, 7, 1.0, {}},
                      WindowCase{"zeroLength", 0, 1, 2.0, {}},
                      WindowCase{"negativeLength", -3, 0, 1.0, {}}));

TEST(WindowFunc, GaussianEdgesAreEToMinusTwoOfCentre)
{
    // An odd length puts a sample, 2048, exactly on the centre. Taking ratios cancels the scaling
    // that init() applied.
    CWindowFunc w(4097, CWindowFunc::Gaussian, 2.0);
    EXPECT_NEAR(w.value(0) / w.value(2048), std::exp(-2.0), 1e-12);
    EXPECT_NEAR(w.value(4096) / w.value(2048), std::exp(-2.0), 1e-12);
}

TEST(WindowFunc, NormalisationsAndTheEmptyWindow)
{
    // The calls build on each other: normalizeSum() makes the weights add up to 1, then
    // normalizeMax() rescales those same weights until the centre is 1 and the edges are e^-2
    // again.
    CWindowFunc w(3, CWindowFunc::Gaussian, 2.0);
    w.normalizeSum();
    const double e2 = std::exp(-2.0);
    EXPECT_NEAR(w.value(0), e2 / (1 + 2 * e2), 1e-12);
    EXPECT_NEAR(w.value(1), 1 / (1 + 2 * e2), 1e-12);
    w.normalizeMax();
    EXPECT_NEAR(w.value(1), 1.0, 1e-15);
    EXPECT_NEAR(w.value(2), e2, 1e-12);

    CWindowFunc none;
    EXPECT_EQ(none.length(), 0);
    EXPECT_EQ(none.mean(), 0.0);
    EXPECT_EQ(none.value(0), 0.0);
    none.normalizeSum();
    none.normalizeMax();
    EXPECT_EQ(none.length(), 0);
}

TEST(WindowFunc, ZeroSumWindowStaysUnnormalised)
{
    // Every weight of an even window lies at least half a sample off the centre.
    CWindowFunc w(4, CWindowFunc::Triangle, 0.5);
    // The weights add up to zero, so there is nothing to divide by. They must stay exactly 0 and
    // not turn into NaN, and the window keeps its length.
    ASSERT_EQ(w.length(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.value(i), 0.0);
}

} // namespace
