#include "wave/PhaseCodeOfVector.h"

#include <algorithm>
#include <cmath>

#include "ValueCodeTables.h"

namespace {

const double PI = 3.14159265358979323846;
const double TAN_PI_8 = 0.41421356237309504880;

// Distance in code units from a code boundary (or from the wrap at +pi) within
// which the exact angle decides. The polynomial's angle is off by at most about
// 2e-12 rad, that is below 1e-10 code units; the margin leaves ample room.
const double MARGIN = 1e-7;

// atan(z) for |z| <= tan(pi/8) from the alternating series up to z^25: the first
// term left out is below 0.4143^27 / 27 < 2e-12.
inline double atanSmall(double z)
{
    const double z2 = z * z;
    double s = 1.0 / 25;
    s = s * z2 - 1.0 / 23;
    s = s * z2 + 1.0 / 21;
    s = s * z2 - 1.0 / 19;
    s = s * z2 + 1.0 / 17;
    s = s * z2 - 1.0 / 15;
    s = s * z2 + 1.0 / 13;
    s = s * z2 - 1.0 / 11;
    s = s * z2 + 1.0 / 9;
    s = s * z2 - 1.0 / 7;
    s = s * z2 + 1.0 / 5;
    s = s * z2 - 1.0 / 3;
    s = s * z2 + 1.0;
    return z * s;
}

quint8 exactCode(double y, double x)
{
    return encodePhaseCode(std::atan2(y, x));
}

} // namespace

quint8 encodePhaseCodeOfVector(double y, double x)
{
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    // The zero vector's angle depends on the zeros' signs; NaN and infinities
    // have their own rules (the sum is NaN or beyond the bound for them).
    const double size = ax + ay;
    if (!(size > 0.0) || !(size <= 1e300))
        return exactCode(y, x);
    const double hi = std::max(ax, ay);
    const double lo = std::min(ax, ay);
    const double a = lo / hi; // tangent of the angle to the nearer axis, 0..1
    const double atanA = a > TAN_PI_8 ? PI / 4 + atanSmall((a - 1.0) / (a + 1.0)) : atanSmall(a);
    double angle = ay > ax ? PI / 2 - atanA : atanA;
    if (x < 0.0)
        angle = PI - angle;
    if (y < 0.0)
        angle = -angle;
    // As encodePhaseCode: angle + pi lies in [0, 2 pi), so the wrap does not act
    // unless the angle is +pi itself (code 0 instead of 254).
    const double t = (angle + PI) * PHASE_CODE_FACTOR + 0.5;
    const double frac = t - std::floor(t);
    if (!(t < 254.5 - MARGIN) || !(frac > MARGIN && frac < 1.0 - MARGIN))
        return exactCode(y, x);
    return quint8(int(t));
}
