#pragma once
// Time signature of the score library: a numerator and the power-of-two exponent
// of the denominator (3 stands for eighths), both unsigned 8-bit.
#include <QtGlobal>

class Meter
{
public:
    // The shortest denominator a meter may have: 2^9, the 1/512 note.
    static constexpr quint8 MAX_DENOMINATOR_EXP = 9;

    constexpr Meter() = default;
    constexpr Meter(quint8 numerator, quint8 denominatorExp) : m_numerator(numerator), m_denominatorExp(denominatorExp)
    {
    }

    constexpr quint8 numerator() const { return m_numerator; }
    constexpr quint8 denominatorExp() const { return m_denominatorExp; }
    // 2 ^ denominatorExp; exponents above 30 do not occur in scores.
    constexpr int denominator() const { return m_denominatorExp <= 30 ? 1 << m_denominatorExp : 0; }

    constexpr bool operator==(const Meter &o) const
    {
        return m_numerator == o.m_numerator && m_denominatorExp == o.m_denominatorExp;
    }
    constexpr bool operator!=(const Meter &o) const { return !(*this == o); }

private:
    quint8 m_numerator = 4;
    quint8 m_denominatorExp = 2;
};
