#pragma once
// Symmetric, exponentially decaying smoothing over a short vector (the 16
// partials of an overtone row): each value becomes the weighted mean of up to F
// neighbours on either side, weight b^(1-d) at distance d, the value itself
// weighted b when it takes part. Read-only after init: any thread may filter.
#include <vector>

class CEffFilter
{
public:
    CEffFilter() = default;

    void init(int vectorSize, int filterSize, double base, bool centreExcluded);

    // vectorSize values in, vectorSize values out (in and out must not overlap).
    void filter(const double *in, double *out) const;

    bool isInit() const { return m_initialised; }
    // Weight at distance d (|d| <= filter size), the normalising sum at position p.
    double weight(int d) const { return m_weights[d < 0 ? -d : d]; }
    double normSum(int p) const { return m_sums[p]; }

private:
    bool m_initialised = false;
    int m_n = 0;
    int m_f = 0;
    double m_base = 1.0;
    bool m_centreExcluded = true;
    // m_weights[d] = b^(1-d) for d = 0 .. F.
    std::vector<double> m_weights;
    std::vector<double> m_sums;
};
