#pragma once
// Exact rational number of musical time: durations and positions in whole notes.
// Always reduced, sign in the numerator, so equality is field-wise.
#include <QtGlobal>

struct SerArchive;

class CFraction
{
public:
    constexpr CFraction() = default;
    CFraction(qint32 numerator, qint32 denominator);

    qint32 numerator() const { return m_num; }
    qint32 denominator() const { return m_den; }
    double toDouble() const { return double(m_num) / double(m_den); }

    bool operator==(const CFraction &o) const { return m_num == o.m_num && m_den == o.m_den; }
    bool operator!=(const CFraction &o) const { return !(*this == o); }
    // Compared by cross-multiplication in 64 bits (denominators are positive), so
    // fractions whose difference does not fit 32 bits still order correctly.
    bool operator<(const CFraction &o) const { return crossCompare(o) < 0; }
    bool operator<=(const CFraction &o) const { return crossCompare(o) <= 0; }
    bool operator>(const CFraction &o) const { return crossCompare(o) > 0; }
    bool operator>=(const CFraction &o) const { return crossCompare(o) >= 0; }

    CFraction operator+(const CFraction &o) const;
    CFraction operator-(const CFraction &o) const;
    CFraction operator*(const CFraction &o) const;
    CFraction operator/(const CFraction &o) const;
    CFraction operator+=(const CFraction &o) { return *this = *this + o; }
    CFraction operator*=(const CFraction &o) { return *this = *this * o; }
    CFraction operator/=(const CFraction &o) { return *this = *this / o; }

    CFraction negate() const { return CFraction(-m_num, m_den); }
    CFraction abs() const { return CFraction(m_num < 0 ? -m_num : m_num, m_den); }

    // The nearest multiple of 1/1536 of a whole note, halves rounded upwards
    // (-2.5 ticks gives -2). NaN gives 0; values beyond the 32-bit tick range are
    // clamped to it.
    static CFraction fromDouble1536(double x);

    // The largest integer multiple of step not above x.
    static CFraction floorToRaster(const CFraction &x, const CFraction &step);
    // x - floorToRaster(x, step): in [0, step) for step > 0.
    static CFraction rasterRemainder(const CFraction &x, const CFraction &step);

private:
    friend void serializeIntPair(CFraction &f, SerArchive &ar);
    static CFraction fromRaw(qint64 num, qint64 den);
    int crossCompare(const CFraction &o) const
    {
        const qint64 a = qint64(m_num) * o.m_den;
        const qint64 b = qint64(o.m_num) * m_den;
        return a < b ? -1 : (a > b ? 1 : 0);
    }

    qint32 m_num = 0;
    qint32 m_den = 1;
};

// Numerator then denominator as two int32; read back as stored.
void serializeIntPair(CFraction &f, SerArchive &ar);
