#include "CUniScale.h"

#include "ToolsErr.h"

#include <algorithm>

void CUniScale::init(double x0, double x1, double y0, double y1)
{
    if (x0 == x1)
        ERR(QStringLiteral("CUniScale::init - Invalid x range"));
    if (y0 == y1)
        ERR(QStringLiteral("CUniScale::init - Invalid y range"));
    m_x0 = x0;
    m_x1 = x1;
    m_y0 = y0;
    m_y1 = y1;
}

namespace {

// Limited to the interval between a and b. Limiting first to at most the far
// end and then to at least the near end, as an ascending range allows, would
// give the near end for every input of a descending one.
double clampBetween(double v, double a, double b)
{
    return std::max(std::min(a, b), std::min(v, std::max(a, b)));
}

} // namespace

double CUniScale::xToY(double x, bool clamp) const
{
    if (clamp)
        x = clampBetween(x, m_x0, m_x1);
    const double t = (x - m_x0) / (m_x1 - m_x0);
    return (1.0 - t) * m_y0 + t * m_y1;
}

double CUniScale::yToX(double y, bool clamp) const
{
    if (clamp)
        y = clampBetween(y, m_y0, m_y1);
    const double t = (y - m_y0) / (m_y1 - m_y0);
    return (1.0 - t) * m_x0 + t * m_x1;
}
