/*
 * Natural cubic spline through points with strictly increasing x. init solves once for the second
 * derivatives m_m at the points, zero at both ends; value then evaluates one segment's cubic from
 * them. value remembers its segment, so runs of nearby x skip the search.
 */
#include "wave/CInterSplineExt.h"

#include "ToolsErr.h"

CInterSplineExt::CInterSplineExt()
    : m_x(1, 0.0), m_y(1, 0.0), m_m(1, 0.0)
{
}

void CInterSplineExt::init(const std::vector<double> &x, const std::vector<double> &y)
{
    if (x.size() != y.size() || x.empty())
        ERR("CInterSplineExt::init - Invalid sizes");
    for (size_t j = 0; j + 1 < x.size(); ++j) {
        // Negated so that a NaN neighbour is rejected too.
        if (!(x[j] < x[j + 1]))
            ERR("CInterSplineExt::init - Invalid x values");
    }

    const int n = int(x.size()) - 1;
    m_n = n;
    m_x = x;
    m_y = y;
    m_h.resize(n);
    for (int j = 0; j < n; ++j)
        m_h[j] = x[j + 1] - x[j];
    m_m.assign(n + 1, 0.0);
    m_lastSegment = -1;
    // One or two points keep zero second derivatives: a constant or a straight line.
    if (n <= 1)
        return;

    // Tridiagonal system of the natural spline for M[1 .. n-1].
    std::vector<double> d(n, 0.0);
    std::vector<double> r(n, 0.0);
    for (int j = 1; j < n; ++j)
        r[j] = 6.0 * ((y[j + 1] - y[j]) / m_h[j] - (y[j] - y[j - 1]) / m_h[j - 1]);
    d[1] = 2.0 * (m_h[0] + m_h[1]);
    for (int j = 2; j < n; ++j) {
        const double e = m_h[j - 1] / d[j - 1];
        d[j] = 2.0 * (m_h[j - 1] + m_h[j]) - m_h[j - 1] * e;
        r[j] -= r[j - 1] * e;
    }
    // Back substitution, started by m_m[n] = 0.
    for (int j = n - 1; j >= 1; --j)
        m_m[j] = (r[j] - m_h[j] * m_m[j + 1]) / d[j];
}

int CInterSplineExt::findSegment(double x) const
{
    if (m_lastSegment >= 0 && m_x[m_lastSegment] <= x && x <= m_x[m_lastSegment + 1])
        return m_lastSegment;
    if (x <= m_x[0])
        return 0;
    // Beyond the ends the outermost cubic is extended, not clamped.
    if (x >= m_x[m_n])
        return m_n - 1;
    // x[lo] < x <= x[hi]
    int lo = 0;
    int hi = m_n;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (m_x[mid] < x)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

double CInterSplineExt::value(double x)
{
    if (m_n == 0)
        return m_y[0];
    const int j = findSegment(x);
    m_lastSegment = j;
    const double h = m_h[j];
    const double t = (x - m_x[j]) / h;
    // Points (0,0), (1,1), (2,0) give m_m[1] = -12/4 = -3, so x = 0.5 yields 0.5 + 0.1875 =
    // 0.6875.
    return (1.0 - t) * m_y[j] + t * m_y[j + 1]
        - h * h / 6.0 * t * (1.0 - t) * ((2.0 - t) * m_m[j] + (1.0 + t) * m_m[j + 1]);
}
