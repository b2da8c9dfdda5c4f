#include "wave/PhaseCodeOfVector.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "ValueCodeTables.h"

namespace {

const double PI = 3.14159265358979323846;
const double TAN_PI_8 = 0.41421356237309504880;

// Distance in code units from a code boundary (or from the wrap at +pi) within
// which the exact angle decides. The polynomial's angle is off by at most about
// 2e-12 rad, that is below 1e-10 code units; the margin leaves ample room.
const double MARGIN = 1e-7;

// atan(z) for |z| <= tan(pi/8) from the alternating series up to z^25: the first
// term left out is below 0.4143^27 / 27 < 2e-12.
inline double atanSmall(double z)
{
    const double z2 = z * z;
    double s = 1.0 / 25;
    s = s * z2 - 1.0 / 23;
    s = s * z2 + 1.0 / 21;
    s = s * z2 - 1.0 / 19;
    s = s * z2 + 1.0 / 17;
    s = s * z2 - 1.0 / 15;
    s = s * z2 + 1.0 / 13;
    s = s * z2 - 1.0 / 11;
    s = s * z2 + 1.0 / 9;
    s = s * z2 - 1.0 / 7;
    s = s * z2 + 1.0 / 5;
    s = s * z2 - 1.0 / 3;
    s = s * z2 + 1.0;
    return z * s;
}

quint8 exactCode(double y, double x)
{
    return encodePhaseCode(std::atan2(y, x));
}

} // namespace

quint8 encodePhaseCodeOfVector(double y, double x)
{
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    // The zero vector's angle depends on the zeros' signs; NaN and infinities
    // have their own rules (the sum is NaN or beyond the bound for them).
    const double size = ax + ay;
    if (!(size > 0.0) || !(size <= 1e300))
        return exactCode(y, x);
    const double hi = std::max(ax, ay);
    const double lo = std::min(ax, ay);
    const double a = lo / hi; // tangent of the angle to the nearer axis, 0..1
    const double atanA = a > TAN_PI_8 ? PI / 4 + atanSmall((a - 1.0) / (a + 1.0)) : atanSmall(a);
    double angle = ay > ax ? PI / 2 - atanA : atanA;
    if (x < 0.0)
        angle = PI - angle;
    if (y < 0.0)
        angle = -angle;
    // As encodePhaseCode: angle + pi lies in [0, 2 pi), so the wrap does not act
    // unless the angle is +pi itself (code 0 instead of 254).
    const double t = (angle + PI) * PHASE_CODE_FACTOR + 0.5;
    const double frac = t - std::floor(t);
    if (!(t < 254.5 - MARGIN) || !(frac > MARGIN && frac < 1.0 - MARGIN))
        return exactCode(y, x);
    return quint8(int(t));
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
// b where the mask is set, else a. Written with bit operations: the compiler
// turns a blend on a comparison's mask into one branch per lane.
__attribute__((target("avx"))) inline __m256d select(__m256d mask, __m256d a, __m256d b)
{
    return _mm256_or_pd(_mm256_and_pd(mask, b), _mm256_andnot_pd(mask, a));
}

// The same steps as encodePhaseCodeOfVector on four values per register (no
// fused multiply-add; the margin would cover it anyway). Lanes whose angle is
// not safely inside a code, or whose vector is special, take the exact path.
__attribute__((target("avx"))) void phaseCodesAvx(const std::complex<double> *values, int count, quint8 *codes)
{
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d bound = _mm256_set1_pd(1e300);
    const __m256d tanPi8 = _mm256_set1_pd(TAN_PI_8);
    const __m256d pi = _mm256_set1_pd(PI);
    const __m256d factor = _mm256_set1_pd(PHASE_CODE_FACTOR);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d top = _mm256_set1_pd(254.5 - MARGIN);
    const __m256d margin = _mm256_set1_pd(MARGIN);
    const __m256d oneMinusMargin = _mm256_set1_pd(1.0 - MARGIN);
    const double c[] = {1.0 / 25, -1.0 / 23, 1.0 / 21, -1.0 / 19, 1.0 / 17, -1.0 / 15, 1.0 / 13,
                        -1.0 / 11, 1.0 / 9,  -1.0 / 7,  1.0 / 5,  -1.0 / 3,  1.0};
    const double *in = reinterpret_cast<const double *>(values);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d a01 = _mm256_loadu_pd(in + 2 * i);     // re0 im0 re1 im1
        const __m256d a23 = _mm256_loadu_pd(in + 2 * i + 4); // re2 im2 re3 im3
        const __m256d lo02 = _mm256_permute2f128_pd(a01, a23, 0x20);
        const __m256d hi13 = _mm256_permute2f128_pd(a01, a23, 0x31);
        const __m256d y = _mm256_xor_pd(_mm256_unpacklo_pd(lo02, hi13), signBit); // -re
        const __m256d x = _mm256_xor_pd(_mm256_unpackhi_pd(lo02, hi13), signBit); // -im
        const __m256d ax = _mm256_andnot_pd(signBit, x);
        const __m256d ay = _mm256_andnot_pd(signBit, y);
        const __m256d size = _mm256_add_pd(ax, ay);
        const __m256d usual =
            _mm256_and_pd(_mm256_cmp_pd(size, zero, _CMP_GT_OQ), _mm256_cmp_pd(size, bound, _CMP_LE_OQ));
        const __m256d hi = _mm256_max_pd(ax, ay);
        const __m256d lo = _mm256_min_pd(ax, ay);
        const __m256d t0 = _mm256_div_pd(lo, hi);
        const __m256d shifted = _mm256_cmp_pd(t0, tanPi8, _CMP_GT_OQ);
        const __m256d z = select(shifted, t0, _mm256_div_pd(_mm256_sub_pd(t0, one), _mm256_add_pd(t0, one)));
        const __m256d z2 = _mm256_mul_pd(z, z);
        __m256d s = _mm256_set1_pd(c[0]);
        for (int k = 1; k < 13; ++k)
            s = _mm256_add_pd(_mm256_mul_pd(s, z2), _mm256_set1_pd(c[k]));
        const __m256d base = _mm256_and_pd(shifted, _mm256_set1_pd(PI / 4));
        const __m256d atanA = _mm256_add_pd(base, _mm256_mul_pd(z, s));
        __m256d angle = select(_mm256_cmp_pd(ay, ax, _CMP_GT_OQ), atanA, _mm256_sub_pd(_mm256_set1_pd(PI / 2), atanA));
        angle = select(_mm256_cmp_pd(x, zero, _CMP_LT_OQ), angle, _mm256_sub_pd(pi, angle));
        angle = _mm256_xor_pd(angle, _mm256_and_pd(_mm256_cmp_pd(y, zero, _CMP_LT_OQ), signBit));
        const __m256d t = _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(angle, pi), factor), half);
        const __m256d frac = _mm256_sub_pd(t, _mm256_floor_pd(t));
        __m256d safe = _mm256_and_pd(usual, _mm256_cmp_pd(t, top, _CMP_LT_OQ));
        safe = _mm256_and_pd(safe, _mm256_cmp_pd(frac, margin, _CMP_GT_OQ));
        safe = _mm256_and_pd(safe, _mm256_cmp_pd(frac, oneMinusMargin, _CMP_LT_OQ));
        const int safeLanes = _mm256_movemask_pd(safe);
        alignas(16) int lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes), _mm256_cvttpd_epi32(_mm256_and_pd(t, safe)));
        for (int k = 0; k < 4; ++k)
            codes[i + k] = quint8(lanes[k]);
        if (safeLanes != 0xF) {
            for (int k = 0; k < 4; ++k) {
                const std::complex<double> &v = values[i + k];
                if (!((safeLanes >> k) & 1))
                    codes[i + k] = exactCode(-v.real(), -v.imag());
            }
        }
    }
    for (; i < count; ++i)
        codes[i] = encodePhaseCodeOfVector(-values[i].real(), -values[i].imag());
}

const bool haveAvx = __builtin_cpu_supports("avx");
#else
const bool haveAvx = false;
#endif

} // namespace

void encodePhaseCodesOfFFTValues(const std::complex<double> *values, int count, quint8 *codes)
{
#if defined(__x86_64__) || defined(__i386__)
    if (haveAvx) {
        phaseCodesAvx(values, count, codes);
        return;
    }
#endif
    for (int i = 0; i < count; ++i)
        codes[i] = encodePhaseCodeOfVector(-values[i].real(), -values[i].imag());
}
