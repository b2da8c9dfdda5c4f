#include "wave/CEffFilter.h"

#include "ToolsErr.h"
#include "wave/CWindowFunc.h"

#include <algorithm>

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
