#include "wave/CFraction.h"

#include "Rounding.h"
#include "SerArchive.h"

#include <algorithm>
#include <cmath>

namespace {

qint64 gcd64(qint64 a, qint64 b)
{
    while (b > 0) {
        const qint64 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

} // namespace

CFraction::CFraction(qint32 numerator, qint32 denominator)
{
    *this = fromRaw(numerator, denominator);
}

// Sign into the numerator, then division by the gcd. The raw products are formed
// in 64 bits so that an intermediate beyond int32 cannot overflow; results of
// musical values fit int32 again once reduced.
CFraction CFraction::fromRaw(qint64 num, qint64 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const qint64 g = gcd64(num < 0 ? -num : num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    CFraction f;
    f.m_num = qint32(num);
    f.m_den = qint32(den);
    return f;
}

CFraction CFraction::operator+(const CFraction &o) const
{
    return fromRaw(qint64(m_num) * o.m_den + qint64(m_den) * o.m_num, qint64(m_den) * o.m_den);
}

CFraction CFraction::operator-(const CFraction &o) const
{
    return fromRaw(qint64(m_num) * o.m_den - qint64(m_den) * o.m_num, qint64(m_den) * o.m_den);
}

CFraction CFraction::operator*(const CFraction &o) const
{
    return fromRaw(qint64(m_num) * o.m_num, qint64(m_den) * o.m_den);
}

CFraction CFraction::operator/(const CFraction &o) const
{
    return fromRaw(qint64(m_num) * o.m_den, qint64(m_den) * o.m_num);
}

CFraction CFraction::fromDouble1536(double x)
{
    constexpr qint32 TICKS_PER_WHOLE = 1536;
    const double scaled = x * TICKS_PER_WHOLE;
    if (std::isnan(scaled))
        return CFraction();
    // Clamped before rounding: the conversion to int is undefined out of range.
    const double limited = std::min(std::max(scaled, -2147483647.0), 2147483646.0);
    return CFraction(roundHalfUp(limited), TICKS_PER_WHOLE);
}

CFraction CFraction::floorToRaster(const CFraction &x, const CFraction &step)
{
    const CFraction q = x / step;
    const double f = std::floor(double(q.m_num) / double(q.m_den));
    return CFraction(qint32(f), 1) * step;
}

CFraction CFraction::rasterRemainder(const CFraction &x, const CFraction &step)
{
    return x - floorToRaster(x, step);
}

void serializeIntPair(CFraction &f, SerArchive &ar)
{
    serInt32(ar, f.m_num);
    serInt32(ar, f.m_den);
}
