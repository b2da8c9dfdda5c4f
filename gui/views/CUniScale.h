#pragma once
// A linear mapping between an x range and a y range; either may be descending.
// The recognition view keeps one per axis to convert document values into
// content pixels and back. A plain copyable value; any thread.

class CUniScale
{
public:
    CUniScale() = default;

    // Fatal when x0 == x1 or y0 == y1.
    void init(double x0, double x1, double y0, double y1);

    double x0() const { return m_x0; }
    double x1() const { return m_x1; }
    double y0() const { return m_y0; }
    double y1() const { return m_y1; }

    // With clamp the argument is first limited to the range between the two
    // ends, whichever of them is the lower one.
    double xToY(double x, bool clamp = false) const;
    double yToX(double y, bool clamp = false) const;

private:
    double m_x0 = 0.0;
    double m_x1 = 1.0;
    double m_y0 = 0.0;
    double m_y1 = 1.0;
};
