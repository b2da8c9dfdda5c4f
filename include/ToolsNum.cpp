/*
 * Free-standing numeric helpers whose results depend on their arguments alone, apart from a random
 * source that shares one locked generator. The three extreme searches are thin wrappers around
 * pickExtreme, which differs between them only in the comparison and the fallback value.
 * vectorKthSmallest runs the minimum search repeatedly and uses the vector itself as its record of
 * what was already taken. weightedMeanStdDev relies on weightedMean to validate its input, and
 * randomSignedRange draws twice from randomUnit.
 */
#include "ToolsNum.h"

#include "ToolsErr.h"

#include <QIcon>

#include <climits>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// The first of equal extremes; NaN never wins because every comparison with it
// is false. `better(x, best)` says x beats the current best.
template <typename T, typename Better>
T pickExtreme(const std::vector<T> &v, T none, int *index, Better better)
{
    // Stays -1 for an empty or all-NaN vector, and that same -1 is what the caller receives as the
    // index.
    int best = -1;
    for (int i = 0; i < int(v.size()); ++i) {
        if (std::isnan(v[i]))
            continue;
        // The first usable element is taken without a comparison, so an element equal to `none`,
        // or beyond it such as an infinity, still gets its index.
        if (best < 0 || better(v[i], v[best]))
            best = i;
    }
    if (index)
        *index = best;
    return best < 0 ? none : v[best];
}

} // namespace

double degToRad(double x)
{
    return x * 0.017453292519943295;
}

double fmodPositive(double a, double b)
{
    // std::fmod keeps the sign of a: for a = -1, b = 3 it gives -1, which the next line lifts to
    // 2.
    const double r = std::fmod(a, b);
    return r < 0.0 ? r + b : r;
}

double wrapPhase(double x)
{
    // Two folds: first into [0, 2 pi), then the upper half down by a full turn. 3.5 pi leaves 1.5
    // pi and ends as -0.5 pi, while -pi becomes pi and is not above kPi, so it stays.
    double r = std::fmod(x, kTwoPi);
    if (r < 0.0)
        r += kTwoPi;
    if (r > kPi)
        r -= kTwoPi;
    return r;
}

double lerp(double a, double b, double t)
{
    // The two-product form returns exactly b at t = 1 for finite a, which a + t * (b - a) does not
    // guarantee after rounding.
    return (1.0 - t) * a + t * b;
}

double gaussian(double mean, double sigma, double x)
{
    const double z = (x - mean) / sigma;
    return std::exp(-0.5 * z * z) / (std::sqrt(kTwoPi) * sigma);
}

double triangleWeight(double centre, double leftWidth, double rightWidth, double x)
{
    const double d = x - centre;
    // The centre belongs to the left side, so leftWidth must not be 0 there (0 / 0). With centre
    // 10 and leftWidth 4, x = 9 gives 1 - 1/4 = 0.75.
    const double w = d <= 0.0 ? 1.0 + d / leftWidth : 1.0 - d / rightWidth;
    return w < 0.0 ? 0.0 : w;
}

double smoothTrapezoid(const TrapezoidCorners &k, double x)
{
    if (x < k.a)
        return 0.0;
    if (x == k.a)
        return k.a == k.b ? 1.0 : 0.0;
    // Only reached with a < x < b, so the divisions by b - a cannot be by zero even for coinciding
    // corners. For a = 0, b = 4: x = 1 gives t = 0.25 and 0.125, and x = 3 gives t = 0.25 and
    // 0.875.
    if (x < k.b) {
        if (x <= 0.5 * (k.a + k.b)) {
            const double t = (x - k.a) / (k.b - k.a);
            return 2.0 * t * t;
        }
        const double t = (k.b - x) / (k.b - k.a);
        return 1.0 - 2.0 * t * t;
    }
    if (x <= k.c)
        return 1.0;
    if (x < k.d) {
        if (x <= 0.5 * (k.c + k.d)) {
            const double t = (x - k.c) / (k.d - k.c);
            return 1.0 - 2.0 * t * t;
        }
        const double t = (k.d - x) / (k.d - k.c);
        return 2.0 * t * t;
    }
    return 0.0;
}

double smoothTrapezoid(double a, double b, double c, double d, double x)
{
    return smoothTrapezoid(TrapezoidCorners{a, b, c, d}, x);
}

double logBase(double base, double x)
{
    // Rounding can leave the result slightly off a whole number at exact powers, whereas ceilLog
    // and isPowerOf count in integers.
    return std::log(x) / std::log(base);
}

bool isNearZero(double x)
{
    return std::fabs(x) < 2.220446049250313e-14;
}

bool isInteger(double x)
{
    // Out of range the conversion to int would be undefined.
    if (!(x >= double(INT_MIN) && x <= double(INT_MAX)))
        return false;
    return x == double(int(x));
}

int greatestCommonDivisor(int a, int b)
{
    // When a is smaller than b the first pass merely swaps them: (12, 18) becomes (18, 12), (12,
    // 6), (6, 0) and returns 6.
    while (b > 0) {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

int floorToMultiple(int value, int step)
{
    // 64 bits because the multiple below a value near INT_MIN can lie outside the int range. For
    // value -7 and step 5 the remainder -2 becomes 3, giving -10.
    const int64_t v = value;
    int64_t r = v % step;
    if (r < 0)
        r += step;
    return int(v - r);
}

int ceilLog(int base, int value)
{
    if (value <= 1)
        return 0;
    // A base below 2 never reaches the value: the loop below would not end.
    if (base < 2)
        ERR("ceilLog - base below 2");
    int n = 0;
    // p is below value before each multiplication, so the product of two int-sized factors fits 64
    // bits. For base 2 and value 5, p runs 1, 2, 4, 8 and n ends at 3.
    for (int64_t p = 1; p < value; p *= base)
        ++n;
    return n;
}

bool isPowerOf(int base, int value)
{
    if (base <= 0 || value <= 0)
        return false;
    if (value == 1)
        return true;
    // Powers of 1 stay at 1, so the loop below would never reach a larger value.
    if (base == 1)
        return false;
    int64_t p = 1;
    while (p < value)
        p *= base;
    return p == value;
}

int bitCount(int x)
{
    uint32_t u = uint32_t(x);
    int n = 0;
    while (u) {
        // Clears the lowest set bit, so the loop runs once per set bit: 12 (1100) goes to 8
        // (1000), then 0, and counts 2.
        u &= u - 1;
        ++n;
    }
    return n;
}

double vectorMax(const std::vector<double> &v, int *index)
{
    return pickExtreme(v, -NUM_DOUBLE_MAX, index, [](double x, double best) { return x > best; });
}

float vectorMaxF(const std::vector<float> &v, int *index)
{
    return pickExtreme(v, -NUM_FLOAT_MAX, index, [](float x, float best) { return x > best; });
}

double vectorMin(const std::vector<double> &v, int *index)
{
    return pickExtreme(v, NUM_DOUBLE_MAX, index, [](double x, double best) { return x < best; });
}

double vectorNorm(const std::vector<double> &v)
{
    // The squares are not scaled, so elements beyond about 1e154 in magnitude make the sum
    // infinite.
    double sum = 0.0;
    for (double x : v)
        sum += x * x;
    return std::sqrt(sum);
}

float vectorNormF(const std::vector<float> &v)
{
    float sum = 0.0f;
    for (float x : v)
        sum += x * x;
    return std::sqrt(sum);
}

void vectorScaleF(std::vector<float> &v, float factor)
{
    for (float &x : v)
        x *= factor;
}

double vectorKthSmallest(std::vector<double> &v, int k)
{
    if (v.empty() || k < 0)
        return NUM_DOUBLE_MAX;
    // Passes beyond the element count only find NUM_DOUBLE_MAX again; stopping
    // there keeps a huge k from looping.
    const int passes = k < int(v.size()) ? k : int(v.size());
    // Each pass retires one element, so duplicates count separately: for {5, 5, 7} and k = 2 both
    // fives are overwritten and 7 is the answer.
    for (int pass = 0; pass < passes; ++pass) {
        int i = -1;
        vectorMin(v, &i);
        // No index means that only NaN elements exist, and further passes would change nothing.
        if (i < 0)
            break;
        v[size_t(i)] = NUM_DOUBLE_MAX;
    }
    if (k >= int(v.size()))
        return NUM_DOUBLE_MAX;
    return vectorMin(v);
}

bool weightedMean(const std::vector<double> &values, const std::vector<double> &weights, double *mean)
{
    if (values.empty() || values.size() != weights.size())
        return false;
    *mean = 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (weights[i] < 0.0)
            return false;
        *mean += values[i] * weights[i];
        sum += weights[i];
    }
    // On this exit *mean has already been overwritten, unlike the size check above, which leaves
    // it untouched.
    if (sum == 0.0)
        return false;
    *mean /= sum;
    return true;
}

bool weightedMeanStdDev(const std::vector<double> &values, const std::vector<double> &weights, double *mean,
                        double *stdDev)
{
    if (!weightedMean(values, weights, mean))
        return false;
    *stdDev = 0.0;
    // weightedMean has already ruled out a zero sum. The division is by the total weight, not by a
    // count less one: values {1, 3} with weights {1, 3} have mean 2.5 and variance 3 / 4.
    double sum = 0.0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double d = values[i] - *mean;
        *stdDev += weights[i] * d * d;
        sum += weights[i];
    }
    *stdDev = std::sqrt(*stdDev / sum);
    return true;
}

void breakPlateaus(std::vector<float> &v, float threshold, bool setEnds)
{
    double top = threshold;
    for (float x : v)
        if (x > top)
            top = x;
    const float step = float(top * 1e-5);
    // v[j - 1] may already have been raised in this pass. That is why the third of three equal
    // values no longer matches its neighbour and keeps its value.
    for (size_t j = 1; j < v.size(); ++j)
        if (v[j] > threshold && v[j] == v[j - 1])
            v[j] += step;
    if (setEnds && !v.empty()) {
        v.front() = threshold;
        v.back() = threshold;
    }
}

double randomUnit()
{
    static std::mutex mutex;
    static const double lo = 0.0;
    static const double hi = 1.0;
    // Held across both draws, so that concurrent callers cannot interleave within one number.
    std::lock_guard<std::mutex> lock(mutex);
    // Seeded on first use, under the lock.
    static std::mt19937 generator{std::random_device{}()};
    // 53 random bits from two draws: 27 high and 26 low bits.
    const uint64_t a = generator() >> 5;
    const uint64_t b = generator() >> 6;
    // a is shifted up by 26 bits (67108864 = 2^26) and the sum divided by 2^53, so the largest
    // result is (2^53 - 1) / 2^53, still below 1.
    const double u = double(a * 67108864u + b) / 9007199254740992.0;
    return lo + u * (hi - lo);
}

double randomSignedRange(double lo, double hi)
{
    const double u = randomUnit();
    const double s = randomUnit();
    const double m = u * (hi - lo) + lo;
    // 2 s truncates to 0 or 1, so s >= 0.5 means positive. With lo 2, hi 4, u 0.25 and s 0.1 the
    // result is -2.5.
    return int(2.0 * s) == 1 ? m : -m;
}

QSize fitIconSize(const QIcon &icon, const QSize &box)
{
    QSize size = icon.actualSize(box, QIcon::Normal, QIcon::Off);
    // Tested first because scaled() would also enlarge a smaller icon. A 64 x 32 size in a 16 x 16
    // box becomes 16 x 8.
    if (size.width() > box.width() || size.height() > box.height())
        size = size.scaled(box, Qt::KeepAspectRatio);
    return size;
}
