#pragma once
// The program's own complex FFT: forward scaled by 1/N, inverse unscaled, for every
// power-of-two length up to a fixed maximum. One object may be used by several
// threads at once; each thread works in its own scratch vector.
#include <complex>
#include <vector>

#include "wave/ThreadScratchPool.h"

using ComplexVec = std::vector<std::complex<double>>;

class CFourierTransform
{
public:
    // The maximum length becomes the smallest power of two >= n, at least 2.
    explicit CFourierTransform(int n);
    virtual ~CFourierTransform();
    CFourierTransform(const CFourierTransform &) = delete;
    CFourierTransform &operator=(const CFourierTransform &) = delete;

    int size() const { return m_size; }

    // In place, X[k] = (1/N) sum_j x[j] e^(-2 pi i jk/N), N = data.size().
    // N must be a power of two (1 included) not above size(); otherwise every
    // element becomes 0 and the result is false. Any thread; no allocation once
    // the calling thread has used this object.
    bool forward(ComplexVec &data) const;
    // In place, x[j] = sum_k X[k] e^(+2 pi i jk/N), without scaling. As forward.
    bool inverse(ComplexVec &data) const;

    // The same transforms on n values at data.
    bool forward(std::complex<double> *data, int n) const;
    bool inverse(std::complex<double> *data, int n) const;

    // The plain recursive radix-2 decimation-in-frequency kernel that defines
    // the transform; forward/inverse run a radix-4 kernel whose results agree
    // with it to rounding. Kept for checking that kernel.
    bool forwardReference(ComplexVec &data) const;
    bool inverseReference(ComplexVec &data) const;

    // Lets the fast kernel use the processor's vector unit (AVX) where it has one,
    // the default; false forces the portable loops everywhere (tests compare
    // both). Returns whether the vector loops are in use now. Not while
    // transforms run.
    static bool setVectorUnitAllowed(bool allowed);

private:
    bool run(std::complex<double> *data, int n, bool fwd, bool reference) const;

    int m_size;
    std::vector<std::complex<double>> m_fwdTwiddles;
    std::vector<std::complex<double>> m_invTwiddles;
    mutable ThreadScratchPool<ComplexVec> m_scratch;
};
