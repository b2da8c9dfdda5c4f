/*
 * Scales a computation's fraction into the current area and hands it to the subclass's report(),
 * whose answer goes back unchanged.
 */
#include "CBackgrWorkProt.h"

#include <algorithm>
#include <utility>

namespace {

// Into [0, 1]; NaN becomes 0.
double clampUnit(double x)
{
    if (x > 1.0)
        return 1.0;
    // Negated so that NaN also ends up here.
    if (!(x > 0.0))
        return 0.0;
    return x;
}

} // namespace

bool CBackgrWorkProt::setProgress(double x)
{
    // In the area [0.5, 1], x = 0.5 reports 0.75.
    m_current = m_from + (m_to - m_from) * clampUnit(x);
    return report(m_current);
}

bool CBackgrWorkProt::update()
{
    return report(m_current);
}

void CBackgrWorkProt::getArea(double &from, double &to) const
{
    from = m_from;
    to = m_to;
}

void CBackgrWorkProt::setSubArea(int i, int n, double x0, double x1)
{
    // Also keeps the divisions below from dividing by zero.
    if (n < 2)
        n = 1;
    i = std::clamp(i, 0, n - 1);
    x0 = clampUnit(x0);
    x1 = clampUnit(x1);
    if (x0 > x1)
        std::swap(x0, x1);
    const double f0 = double(i) / n;
    const double f1 = double(i + 1) / n;
    // Part 1 of 4 of [0.2, 0.6] becomes [0.3, 0.4].
    m_from = (1.0 - f0) * x0 + f0 * x1;
    m_to = (1.0 - f1) * x0 + f1 * x1;
}

void CBackgrWorkProt::setArea(double from, double to)
{
    from = clampUnit(from);
    to = clampUnit(to);
    if (from > to)
        std::swap(from, to);
    m_from = from;
    m_to = to;
}
