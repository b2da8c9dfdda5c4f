/*
 * Generates a sine wave: init stores the first two samples and the recurrence factor, and next
 * hands those two out before it computes further ones from them.
 */
#include "wave/CSineGen.h"

#include <cmath>

bool CSineGen::init(double frqHz, double ampl, double phase, double sampleTimeSec)
{
    m_pos = -1;
    // Negated comparisons refuse a NaN sample time or frequency as well.
    if (!(sampleTimeSec > 0.0) || !(frqHz > 0.0005 / sampleTimeSec) || !(frqHz < 0.4995 / sampleTimeSec))
        return false;
    const double w = 2.0 * M_PI * frqHz * sampleTimeSec;
    m_coeff = 2.0 * std::cos(w);
    m_y0 = ampl * std::sin(-phase);
    m_y1 = ampl * std::sin(w - phase);
    m_pos = 0;
    return true;
}

double CSineGen::next()
{
    if (m_pos < 0)
        return 0.0;
    if (m_pos == 0) {
        m_pos = 1;
        return m_y0;
    }
    if (m_pos == 1) {
        m_pos = 2;
        return m_y1;
    }
    const double y = m_coeff * m_y1 - m_y0;
    m_y0 = m_y1;
    m_y1 = y;
    if (m_pos < 0x7fffffff)
        ++m_pos;
    return y;
}
