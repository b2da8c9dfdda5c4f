#pragma once
// Numeric and vector helpers of the analysis and recognition code: angles and
// modulo, interpolation and membership weights, extremes and norms, weighted
// statistics, integer powers, a random source, and fitting an icon into a box.
// Everything here may run on any thread; only the random source keeps state,
// guarded by its own mutex. None of the vector functions allocate.
#include <QSize>

#include <cstdint>
#include <cstring>
#include <vector>

class QIcon;

// Largest finite double and float: the "nothing found" answers of the extremes.
constexpr double NUM_DOUBLE_MAX = 1.7976931348623157e308;
constexpr float NUM_FLOAT_MAX = 3.4028235e38f;

// ---- scalars

double degToRad(double x);
// fmod moved into [0, b) for b > 0; b = 0 gives NaN.
double fmodPositive(double a, double b);
// Phase in (-pi, pi]; pi stays pi and -pi becomes pi.
double wrapPhase(double x);
// (1 - t) a + t b; t is not clamped.
double lerp(double a, double b, double t);
// The normal density at x; sigma must be positive.
double gaussian(double mean, double sigma, double x);
// Triangle of height 1 at centre, reaching 0 leftWidth to the left and
// rightWidth to the right; never below 0.
double triangleWeight(double centre, double leftWidth, double rightWidth, double x);

// Corners a <= b <= c <= d of a trapezoid membership.
struct TrapezoidCorners
{
    double a;
    double b;
    double c;
    double d;
};

// 0 up to a, smooth quadratic S-ramp up to 1 at b, 1 up to c, S-ramp down to 0
// at d. The ramps pass 0.5 at their middles with a continuous slope. At x = a
// the value is 1 only when a = b.
double smoothTrapezoid(const TrapezoidCorners &corners, double x);
double smoothTrapezoid(double a, double b, double c, double d, double x);

double logBase(double base, double x);
// |x| below 100 double epsilons; NaN is not near zero.
bool isNearZero(double x);
// x equals its truncation to a 32-bit int (false beyond the int range and for NaN).
bool isInteger(double x);
// Euclid while b > 0; b <= 0 returns a unchanged.
int greatestCommonDivisor(int a, int b);
// Largest multiple of step (> 0) not above value, negative values included.
int floorToMultiple(int value, int step);
// Smallest n with base^n >= value (0 for value <= 1). base must be at least 2.
int ceilLog(int base, int value);
// value = base^n for some n >= 0.
bool isPowerOf(int base, int value);
// Set bits among the 32 bits of x.
int bitCount(int x);

// ---- vectors

// Largest element, the first of equal maxima; NaN elements are never chosen.
// With no element to choose: -NUM_DOUBLE_MAX and index -1.
double vectorMax(const std::vector<double> &v, int *index = nullptr);
float vectorMaxF(const std::vector<float> &v, int *index = nullptr);
// Smallest element, the first of equal minima; NaN never chosen. With no
// element to choose: NUM_DOUBLE_MAX and index -1.
double vectorMin(const std::vector<double> &v, int *index = nullptr);
double vectorNorm(const std::vector<double> &v);
// Summed in single precision.
float vectorNormF(const std::vector<float> &v);
void vectorScaleF(std::vector<float> &v, float factor);
// The k-th smallest element (k from 0). Destructive: the k smallest elements
// are overwritten with NUM_DOUBLE_MAX. NUM_DOUBLE_MAX when k is not below the
// element count (every element then overwritten) or negative (vector untouched).
double vectorKthSmallest(std::vector<double> &v, int k);
// Sum(w v) / Sum(w). False for empty or unequal vectors, a negative weight (mean
// then holds the partial sum) or a weight sum of 0.
bool weightedMean(const std::vector<double> &values, const std::vector<double> &weights, double *mean);
// As weightedMean, plus the weighted standard deviation around the mean.
bool weightedMeanStdDev(const std::vector<double> &values, const std::vector<double> &weights, double *mean,
                        double *stdDev);
// Makes equal neighbours above threshold differ, so that a flat top cannot hide
// a maximum: a flat run alternates value, value + step, value, ... with step
// 1e-5 of the largest value. setEnds puts threshold into the first and last
// element afterwards.
void breakPlateaus(std::vector<float> &v, float threshold, bool setEnds);

// ---- random source (any thread; one process-wide generator seeded once from
// the system's random device)

// Uniform in [0, 1).
double randomUnit();
// Magnitude uniform in [lo, hi), sign random.
double randomSignedRange(double lo, double hi);

// True when each of the n values is +0, the one double whose bits are all zero:
// one test of the ORed bits instead of a comparison and a sign test per value
// (the carpet asks it for every overtone row many times per sample).
inline bool allPositiveZero(const double *v, int n)
{
    std::uint64_t bits = 0;
    for (int k = 0; k < n; ++k) {
        std::uint64_t b;
        std::memcpy(&b, v + k, sizeof b);
        bits |= b;
    }
    return bits == 0;
}

// ---- views

// The icon's size for the box (normal mode, off state), scaled down into the box
// with its aspect ratio kept when it would not fit.
QSize fitIconSize(const QIcon &icon, const QSize &box);
