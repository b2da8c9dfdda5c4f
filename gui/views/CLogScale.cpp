/*
 * Maps between a linear and a logarithmic range, or hands every call to the linear scale when
 * logarithmic mode is off.
 */
#include "CLogScale.h"

#include "ToolsErr.h"

#include <algorithm>
#include <cmath>

void CLogScale::init(double a, double b, double c, double d)
{
    if (!m_log) {
        m_lin.init(a, b, c, d);
        return;
    }
    if (!(a < b))
        ERR(QStringLiteral("CLogScale::init - Invalid lin range"));
    if (!(0.0 < c && c < d))
        ERR(QStringLiteral("CLogScale::init - Invalid log range"));
    m_linLo = a;
    m_linHi = b;
    m_logLo = c;
    m_logHi = d;
}

double CLogScale::xToY(double x, bool clamp) const
{
    if (!m_log)
        return m_lin.xToY(x, clamp);
    if (clamp)
        x = std::max(m_linLo, std::min(x, m_linHi));
    // The ends return the stored limits, since pow could miss them by a rounding error.
    if (x == m_linLo)
        return m_logLo;
    if (x == m_linHi)
        return m_logHi;
    // Equal steps in x multiply y by equal factors: with -1..1 onto 0.1..10, x = 0 gives 0.1 *
    // 100^0.5 = 1.
    return m_logLo * std::pow(m_logHi / m_logLo, (x - m_linLo) / (m_linHi - m_linLo));
}

double CLogScale::yToX(double y, bool clamp) const
{
    if (!m_log)
        return m_lin.yToX(y, clamp);
    if (clamp)
        y = std::max(m_logLo, std::min(y, m_logHi));
    if (y == m_logLo)
        return m_linLo;
    if (y == m_logHi)
        return m_linHi;
    return m_linLo + std::log(y / m_logLo) / std::log(m_logHi / m_logLo) * (m_linHi - m_linLo);
}
