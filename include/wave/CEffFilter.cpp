#include "wave/CEffFilter.h"

#include "ToolsErr.h"
#include "ToolsNum.h"
#include "wave/CWindowFunc.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
const bool g_haveAvx = __builtin_cpu_supports("avx");

// Four positions per 256-bit register, taps in the scalar order. Taps outside
// the vector read padded zeros: with the centre excluded a sum starts at +0 and
// never becomes -0, so adding +0 leaves it unchanged. No fused multiply-add, so
// every product rounds as in the scalar loop.
__attribute__((target("avx"))) void filterAvx(const double *in, double *out, int n, int f, const double *weights,
                                              const double *sums)
{
    constexpr int kMaxPad = 80;
    double pad[kMaxPad];
    std::fill(pad, pad + f, 0.0);
    std::copy(in, in + n, pad + f);
    std::fill(pad + f + n, pad + n + 2 * f, 0.0);
    for (int k = 0; k < n; k += 4) {
        __m256d s = _mm256_setzero_pd();
        for (int d = 1; d <= f; ++d)
            s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_set1_pd(weights[d]), _mm256_loadu_pd(pad + f + k - d)));
        for (int d = 1; d <= f; ++d)
            s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_set1_pd(weights[d]), _mm256_loadu_pd(pad + f + k + d)));
        _mm256_storeu_pd(out + k, _mm256_div_pd(s, _mm256_loadu_pd(sums + k)));
    }
}

// The carpet's form, 16 partials and 5 taps to each side, without a padded
// copy: the row stays in four registers between zero blocks, and each tap's
// shifted view of it is put together from two neighbouring blocks by shuffles
// (a copy in memory read back at other offsets stalls on every load). The four
// accumulators run side by side; each position adds its taps in the order
// above, the shuffles only move values, so the bits are the same.
#define MARISCO_AVX __attribute__((target("avx"), always_inline)) inline

// Positions o .. o + 3 of the row (zeros outside it); block k of b holds
// positions 4(k - 2) .. 4(k - 2) + 3.
template <int O>
MARISCO_AVX __m256d rowWindow(const __m256d *b)
{
    constexpr int k = O >= 0 ? O / 4 : -((3 - O) / 4);
    constexpr int e = O - 4 * k;
    const __m256d lo = b[k + 2];
    const __m256d hi = b[k + 3];
    if constexpr (e == 0)
        return lo;
    const __m256d mid = _mm256_permute2f128_pd(lo, hi, 0x21); // lo2 lo3 hi0 hi1
    if constexpr (e == 1)
        return _mm256_shuffle_pd(lo, mid, 5); // lo1 lo2 lo3 hi0
    if constexpr (e == 2)
        return mid;
    return _mm256_shuffle_pd(mid, hi, 5); // lo3 hi0 hi1 hi2
}

// Tap D of each position: D steps to the left when Dir is -1, to the right when +1.
template <int D, int Dir>
MARISCO_AVX void addTap(__m256d &s0, __m256d &s1, __m256d &s2, __m256d &s3, const __m256d *b, const double *weights)
{
    const __m256d w = _mm256_set1_pd(weights[D]);
    s0 = _mm256_add_pd(s0, _mm256_mul_pd(w, rowWindow<0 + Dir * D>(b)));
    s1 = _mm256_add_pd(s1, _mm256_mul_pd(w, rowWindow<4 + Dir * D>(b)));
    s2 = _mm256_add_pd(s2, _mm256_mul_pd(w, rowWindow<8 + Dir * D>(b)));
    s3 = _mm256_add_pd(s3, _mm256_mul_pd(w, rowWindow<12 + Dir * D>(b)));
}

__attribute__((target("avx"))) void filterAvx16x5(const double *in, double *out, const double *weights,
                                                 const double *sums)
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d b[8] = {zero,
                          zero,
                          _mm256_loadu_pd(in),
                          _mm256_loadu_pd(in + 4),
                          _mm256_loadu_pd(in + 8),
                          _mm256_loadu_pd(in + 12),
                          zero,
                          zero};
    __m256d s0 = zero, s1 = zero, s2 = zero, s3 = zero;
    addTap<1, -1>(s0, s1, s2, s3, b, weights);
    addTap<2, -1>(s0, s1, s2, s3, b, weights);
    addTap<3, -1>(s0, s1, s2, s3, b, weights);
    addTap<4, -1>(s0, s1, s2, s3, b, weights);
    addTap<5, -1>(s0, s1, s2, s3, b, weights);
    addTap<1, 1>(s0, s1, s2, s3, b, weights);
    addTap<2, 1>(s0, s1, s2, s3, b, weights);
    addTap<3, 1>(s0, s1, s2, s3, b, weights);
    addTap<4, 1>(s0, s1, s2, s3, b, weights);
    addTap<5, 1>(s0, s1, s2, s3, b, weights);
    _mm256_storeu_pd(out, _mm256_div_pd(s0, _mm256_loadu_pd(sums)));
    _mm256_storeu_pd(out + 4, _mm256_div_pd(s1, _mm256_loadu_pd(sums + 4)));
    _mm256_storeu_pd(out + 8, _mm256_div_pd(s2, _mm256_loadu_pd(sums + 8)));
    _mm256_storeu_pd(out + 12, _mm256_div_pd(s3, _mm256_loadu_pd(sums + 12)));
}
#undef MARISCO_AVX
#endif

} // namespace

void CEffFilter::init(int vectorSize, int filterSize, double base, bool centreExcluded)
{
    if (vectorSize < 2)
        ERR("CEffFilter::init - Vector size must be >= 2");
    if (filterSize <= 0)
        ERR("CEffFilter::init - Filter size must be >= 1");
    if (!(base > 0.0))
        ERR("CEffFilter::init - Filter exp must be > 0.0");
    m_n = vectorSize;
    m_f = filterSize;
    m_base = base;
    m_centreExcluded = centreExcluded;

    // Exponential window base^(-|d|), rescaled so that distance 1 weighs 1.
    const CWindowFunc win(2 * filterSize + 1, CWindowFunc::Exponential, base);
    const double atOne = win.value(filterSize - 1);
    m_weights.assign(filterSize + 1, 0.0);
    for (int d = 0; d <= filterSize; ++d)
        m_weights[d] = win.value(filterSize - d) / atOne;

    // Total weight of the taps of each position that fall inside the vector.
    m_sums.assign(vectorSize, 0.0);
    for (int p = 0; p < vectorSize; ++p) {
        double s = centreExcluded ? 0.0 : m_weights[0];
        for (int d = 1; d <= filterSize; ++d) {
            if (p - d >= 0)
                s += m_weights[d];
            if (p + d < vectorSize)
                s += m_weights[d];
        }
        m_sums[p] = s;
    }
    m_initialised = true;
}

void CEffFilter::filter(const double *in, double *out) const
{
    if (!m_initialised)
        ERR("CEffFilter::filter - Not init");
    // Rows of zeros (+0 only) filter to zeros: every product and sum of +0 stays
    // +0 and the weight sums are positive. Most overtone rows of a carpet sample
    // are empty.
    if (allPositiveZero(in, m_n)) {
        std::fill(out, out + m_n, 0.0);
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    if (g_haveAvx && m_centreExcluded && m_n == 16 && m_f == 5) {
        filterAvx16x5(in, out, m_weights.data(), m_sums.data());
        return;
    }
    if (g_haveAvx && m_centreExcluded && m_n % 4 == 0 && m_n + 2 * m_f <= 80) {
        filterAvx(in, out, m_n, m_f, m_weights.data(), m_sums.data());
        return;
    }
#endif
    // Each position sums the centre, then its left taps nearest first, then its
    // right taps nearest first, and divides by its weight sum. Taken tap by tap
    // over all positions, the same sums in the same order run as plain loops
    // over the vector (the carpet filters every overtone row many times per
    // sample).
    for (int k = 0; k < m_n; ++k)
        out[k] = m_centreExcluded ? 0.0 : m_weights[0] * in[k];
    const int f = std::min(m_f, m_n - 1);
    for (int d = 1; d <= f; ++d) {
        const double w = m_weights[size_t(d)];
        for (int k = d; k < m_n; ++k)
            out[k] += w * in[k - d];
    }
    for (int d = 1; d <= f; ++d) {
        const double w = m_weights[size_t(d)];
        for (int k = 0; k < m_n - d; ++k)
            out[k] += w * in[k + d];
    }
    for (int k = 0; k < m_n; ++k)
        out[k] /= m_sums[size_t(k)];
}
