#pragma once
// Either a linear mapping (a CUniScale) or a logarithmic one between a linear
// range and a positive range; the intensity sliders map their positions onto
// a gain with it. setLog chooses the mode before init, which fills only the
// chosen mode's part. A plain copyable value; any thread.
#include "CUniScale.h"

class CLogScale
{
public:
    CLogScale() = default;

    void setLog(bool log) { m_log = log; }
    bool isLog() const { return m_log; }

    // Logarithmic mode: linear range a..b and logarithmic range c..d, fatal
    // unless a < b and 0 < c < d. Linear mode: x range a..b onto y range c..d.
    void init(double a, double b, double c, double d);

    // In logarithmic mode the linear ends map exactly onto the logarithmic ends
    // and back, so a slider at either end gives exactly its limit.
    double xToY(double x, bool clamp = false) const;
    double yToX(double y, bool clamp = false) const;

private:
    bool m_log = false;
    CUniScale m_lin;
    double m_linLo = 0.0;
    double m_linHi = 1.0;
    double m_logLo = 0.1;
    double m_logHi = 10.0;
};
