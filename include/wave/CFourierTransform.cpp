#include "wave/CFourierTransform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

using Cplx = std::complex<double>;

// Written out: std::complex's operator* goes through the slow NaN-safe library
// call.
inline Cplx mul(const Cplx &a, const Cplx &b)
{
    return Cplx(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

bool isPow2(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// Recursive radix-2 decimation in frequency over the m elements at a, a+b, ...:
// the sums become the even outputs, the twiddled differences the odd ones, and
// the result ends in natural order without a bit-reversal pass.
void referenceKernel(Cplx *data, int a, int b, int m, int s, const Cplx *tw, Cplx *scratch)
{
    while (m > 1) {
        for (int i = 0; i < m; ++i)
            scratch[i] = data[a + i * b];
        const int h = m / 2;
        for (int i = 0; i < h; ++i) {
            const Cplx x = scratch[i];
            const Cplx y = scratch[h + i];
            data[a + 2 * i * b] = x + y;
            data[a + b + 2 * i * b] = mul(x - y, tw[i * s]);
        }
        referenceKernel(data, a, 2 * b, h, 2 * s, tw, scratch);
        a += b;
        b *= 2;
        s *= 2;
        m = h;
    }
}

// Twiddle e^(-+2 pi i idx/size) for idx in [0, size): the tables hold the first
// half, the second half is its negation.
inline Cplx twiddle(const Cplx *tw, int half, int idx)
{
    return idx < half ? tw[idx] : -tw[idx - half];
}

// i * z for the forward direction's -i^r terms (sign +1) or the inverse's (-1).
template <int Sign>
inline Cplx timesJ(const Cplx &z)
{
    return Sign > 0 ? Cplx(-z.imag(), z.real()) : Cplx(z.imag(), -z.real());
}

// Radix-4 decimation in frequency in Stockham order (a radix-2 pass ends an odd
// number of halvings): each pass reads one buffer and writes the other with
// unit-stride inner loops, and the result comes out in natural order. Same
// transform as the reference kernel, half the passes over memory. Sign is +1 for
// the forward table, -1 for the inverse one. Returns the buffer holding the result.
// Vec supplies the inner loop over q, scalar or two values at a time.
template <int Sign, class Vec>
Cplx *stockhamKernel(Cplx *x, Cplx *y, int N, int tableSize, const Cplx *tw)
{
    const int half = tableSize / 2;
    int n = N;
    int s = 1;
    while (n >= 4) {
        const int n1 = n / 4;
        const int step = tableSize / n;
        int p = s == 1 ? Vec::template firstPass<Sign>(x, y, n1, step, half, tw) : 0;
        for (; p < n1; ++p) {
            const Cplx w1 = tw[p * step];
            const Cplx w2 = twiddle(tw, half, 2 * p * step);
            const Cplx w3 = twiddle(tw, half, 3 * p * step);
            const Cplx *xa = x + s * p;
            const int xs = s * n1;
            Cplx *y0 = y + s * 4 * p;
            int q = Vec::template butterflies<Sign>(xa, xs, y0, s, w1, w2, w3);
            for (; q < s; ++q) {
                const Cplx a = xa[q], b = xa[q + xs], c = xa[q + 2 * xs], d = xa[q + 3 * xs];
                const Cplx apc = a + c;
                const Cplx amc = a - c;
                const Cplx bpd = b + d;
                const Cplx jbmd = timesJ<Sign>(b - d);
                y0[q] = apc + bpd;
                y0[q + s] = mul(amc - jbmd, w1);
                y0[q + 2 * s] = mul(apc - bpd, w2);
                y0[q + 3 * s] = mul(amc + jbmd, w3);
            }
        }
        std::swap(x, y);
        n = n1;
        s *= 4;
    }
    if (n == 2) {
        for (int q = 0; q < s; ++q) {
            const Cplx a = x[q], b = x[q + s];
            y[q] = a + b;
            y[q + s] = a - b;
        }
        std::swap(x, y);
    }
    return x;
}

struct ScalarLoop
{
    template <int Sign>
    static int firstPass(const Cplx *, Cplx *, int, int, int, const Cplx *)
    {
        return 0;
    }
    template <int Sign>
    static int butterflies(const Cplx *, int, Cplx *, int, const Cplx &, const Cplx &, const Cplx &)
    {
        return 0;
    }
};

#if defined(__x86_64__) || defined(__i386__)
// Two complex values per 256-bit register. No fused multiply-add, so the
// products round as in the scalar loop.
struct AvxLoop
{
    __attribute__((target("avx"))) static inline __m256d cmul(__m256d z, __m256d wr, __m256d wi)
    {
        const __m256d swapped = _mm256_permute_pd(z, 0x5); // (im, re) per value
        return _mm256_addsub_pd(_mm256_mul_pd(z, wr), _mm256_mul_pd(swapped, wi));
    }

    template <int Sign>
    __attribute__((target("avx"))) static int butterflies(const Cplx *xa, int xs, Cplx *y0, int s,
                                                         const Cplx &w1, const Cplx &w2, const Cplx &w3)
    {
        const __m256d w1r = _mm256_set1_pd(w1.real()), w1i = _mm256_set1_pd(w1.imag());
        const __m256d w2r = _mm256_set1_pd(w2.real()), w2i = _mm256_set1_pd(w2.imag());
        const __m256d w3r = _mm256_set1_pd(w3.real()), w3i = _mm256_set1_pd(w3.imag());
        // i*z = (-im, re); -i*z = (im, -re)
        const __m256d jsign = Sign > 0 ? _mm256_set_pd(0.0, -0.0, 0.0, -0.0) : _mm256_set_pd(-0.0, 0.0, -0.0, 0.0);
        const double *a = reinterpret_cast<const double *>(xa);
        double *o = reinterpret_cast<double *>(y0);
        const int xs2 = 2 * xs;
        const int s2 = 2 * s;
        int q = 0;
        for (; q + 2 <= s; q += 2) {
            const int k = 2 * q;
            const __m256d va = _mm256_loadu_pd(a + k);
            const __m256d vb = _mm256_loadu_pd(a + k + xs2);
            const __m256d vc = _mm256_loadu_pd(a + k + 2 * xs2);
            const __m256d vd = _mm256_loadu_pd(a + k + 3 * xs2);
            const __m256d apc = _mm256_add_pd(va, vc);
            const __m256d amc = _mm256_sub_pd(va, vc);
            const __m256d bpd = _mm256_add_pd(vb, vd);
            const __m256d bmd = _mm256_sub_pd(vb, vd);
            const __m256d jbmd = _mm256_xor_pd(_mm256_permute_pd(bmd, 0x5), jsign);
            _mm256_storeu_pd(o + k, _mm256_add_pd(apc, bpd));
            _mm256_storeu_pd(o + k + s2, cmul(_mm256_sub_pd(amc, jbmd), w1r, w1i));
            _mm256_storeu_pd(o + k + 2 * s2, cmul(_mm256_sub_pd(apc, bpd), w2r, w2i));
            _mm256_storeu_pd(o + k + 3 * s2, cmul(_mm256_add_pd(amc, jbmd), w3r, w3i));
        }
        return q;
    }

    __attribute__((target("avx"))) static inline __m256d twiddles2(const Cplx *tw, int half, int i0, int i1)
    {
        const Cplx a = twiddle(tw, half, i0), b = twiddle(tw, half, i1);
        return _mm256_set_pd(b.imag(), b.real(), a.imag(), a.real());
    }

    __attribute__((target("avx"))) static inline void store2(double *o, int stride2, __m256d v)
    {
        _mm_storeu_pd(o, _mm256_castpd256_pd128(v));
        _mm_storeu_pd(o + stride2, _mm256_extractf128_pd(v, 1));
    }

    // The first pass (stride 1) runs over two butterflies p, p+1 at a time, whose
    // outputs lie four values apart.
    template <int Sign>
    __attribute__((target("avx"))) static int firstPass(const Cplx *x, Cplx *y, int n1, int step, int half,
                                                        const Cplx *tw)
    {
        const __m256d jsign = Sign > 0 ? _mm256_set_pd(0.0, -0.0, 0.0, -0.0) : _mm256_set_pd(-0.0, 0.0, -0.0, 0.0);
        const double *in = reinterpret_cast<const double *>(x);
        double *o = reinterpret_cast<double *>(y);
        const int n2 = 2 * n1;
        int p = 0;
        for (; p + 2 <= n1; p += 2) {
            const __m256d va = _mm256_loadu_pd(in + 2 * p);
            const __m256d vb = _mm256_loadu_pd(in + 2 * p + n2);
            const __m256d vc = _mm256_loadu_pd(in + 2 * p + 2 * n2);
            const __m256d vd = _mm256_loadu_pd(in + 2 * p + 3 * n2);
            const __m256d apc = _mm256_add_pd(va, vc);
            const __m256d amc = _mm256_sub_pd(va, vc);
            const __m256d bpd = _mm256_add_pd(vb, vd);
            const __m256d bmd = _mm256_sub_pd(vb, vd);
            const __m256d jbmd = _mm256_xor_pd(_mm256_permute_pd(bmd, 0x5), jsign);
            const __m256d w1 = twiddles2(tw, half, p * step, (p + 1) * step);
            const __m256d w2 = twiddles2(tw, half, 2 * p * step, 2 * (p + 1) * step);
            const __m256d w3 = twiddles2(tw, half, 3 * p * step, 3 * (p + 1) * step);
            double *out = o + 8 * p;
            store2(out, 8, _mm256_add_pd(apc, bpd));
            store2(out + 2, 8, cmul2(_mm256_sub_pd(amc, jbmd), w1));
            store2(out + 4, 8, cmul2(_mm256_sub_pd(apc, bpd), w2));
            store2(out + 6, 8, cmul2(_mm256_add_pd(amc, jbmd), w3));
        }
        return p;
    }

    // Product with two different twiddles (re, im, re, im).
    __attribute__((target("avx"))) static inline __m256d cmul2(__m256d z, __m256d w)
    {
        const __m256d wr = _mm256_permute_pd(w, 0x0); // (re, re)
        const __m256d wi = _mm256_permute_pd(w, 0xF); // (im, im)
        return cmul(z, wr, wi);
    }
};

template <int Sign>
__attribute__((target("avx"))) Cplx *stockhamAvx(Cplx *x, Cplx *y, int N, int tableSize, const Cplx *tw)
{
    return stockhamKernel<Sign, AvxLoop>(x, y, N, tableSize, tw);
}

const bool g_haveAvx = __builtin_cpu_supports("avx");
#else
const bool g_haveAvx = false;
#endif
std::atomic<bool> g_vectorAllowed{true};

template <int Sign>
Cplx *fastKernel(Cplx *x, Cplx *y, int N, int tableSize, const Cplx *tw)
{
#if defined(__x86_64__) || defined(__i386__)
    if (g_haveAvx && g_vectorAllowed.load(std::memory_order_relaxed))
        return stockhamAvx<Sign>(x, y, N, tableSize, tw);
#endif
    return stockhamKernel<Sign, ScalarLoop>(x, y, N, tableSize, tw);
}

} // namespace

CFourierTransform::CFourierTransform(int n)
    : m_scratch(60)
{
    m_size = 2;
    while (m_size < n)
        m_size *= 2;
    const int half = m_size / 2;
    m_fwdTwiddles.resize(half);
    m_invTwiddles.resize(half);
    for (int i = 0; i < half; ++i) {
        const double ang = 2.0 * M_PI * i / m_size;
        m_fwdTwiddles[i] = Cplx(std::cos(-ang), std::sin(-ang));
        m_invTwiddles[i] = Cplx(std::cos(ang), std::sin(ang));
    }
}

CFourierTransform::~CFourierTransform() = default;

bool CFourierTransform::setVectorUnitAllowed(bool allowed)
{
    g_vectorAllowed = allowed;
    return g_haveAvx && allowed;
}

bool CFourierTransform::forward(ComplexVec &data) const
{
    return run(data.data(), int(data.size()), true, false);
}

bool CFourierTransform::inverse(ComplexVec &data) const
{
    return run(data.data(), int(data.size()), false, false);
}

bool CFourierTransform::forward(std::complex<double> *data, int n) const
{
    return run(data, n, true, false);
}

bool CFourierTransform::inverse(std::complex<double> *data, int n) const
{
    return run(data, n, false, false);
}

bool CFourierTransform::forwardReference(ComplexVec &data) const
{
    return run(data.data(), int(data.size()), true, true);
}

bool CFourierTransform::inverseReference(ComplexVec &data) const
{
    return run(data.data(), int(data.size()), false, true);
}

bool CFourierTransform::run(std::complex<double> *data, int n, bool fwd, bool reference) const
{
    if (!isPow2(n) || n > m_size) {
        std::fill(data, data + std::max(n, 0), Cplx(0.0, 0.0));
        return false;
    }
    if (n == 1)
        return true;
    ThreadScratchPool<ComplexVec>::Lease scratch = m_scratch.acquire();
    if (int(scratch->size()) != m_size)
        scratch->resize(m_size);
    const Cplx *tw = fwd ? m_fwdTwiddles.data() : m_invTwiddles.data();
    if (reference) {
        referenceKernel(data, 0, 1, n, m_size / n, tw, scratch->data());
    } else {
        const Cplx *res = fwd ? fastKernel<1>(data, scratch->data(), n, m_size, tw)
                             : fastKernel<-1>(data, scratch->data(), n, m_size, tw);
        if (res != data)
            std::copy(res, res + n, data);
    }
    if (fwd) {
        // 1/N is exact for a power of two, so this equals the division.
        const double inv = 1.0 / n;
        double *d = reinterpret_cast<double *>(data);
        for (int i = 0; i < 2 * n; ++i)
            d[i] *= inv;
    }
    return true;
}
