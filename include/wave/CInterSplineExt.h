#pragma once
// Natural cubic spline through points, evaluated also outside them by extending
// the end segments' cubics (the beat table's tempo curve, drawn by the tempo view).
#include <vector>

class CInterSplineExt
{
public:
    CInterSplineExt();

    // x strictly increasing, same length as y, not empty.
    void init(const std::vector<double> &x, const std::vector<double> &y);

    // Remembers the segment it found, so that rising arguments cost almost
    // nothing: one object must not be evaluated by two threads at once.
    double value(double x);

    const std::vector<double> &yValues() const { return m_y; }
    const std::vector<double> &xValues() const { return m_x; }
    // Second derivatives at the points (0 at both ends).
    const std::vector<double> &secondDerivs() const { return m_m; }

private:
    int findSegment(double x) const;

    int m_n = 0;
    std::vector<double> m_x;
    std::vector<double> m_h;
    std::vector<double> m_y;
    std::vector<double> m_m;
    int m_lastSegment = -1;
};
