#pragma once
// A time signature. The program sets numerators 1..32 over 1, 2, 4, 8, 16 or 32.
#include "wave/CFraction.h"

#include "Meter.h"

struct SerArchive;

class CMusicTime
{
public:
    CMusicTime() = default;
    CMusicTime(int numerator, int denominator) : numerator(numerator), denominator(denominator) {}

    bool operator==(const CMusicTime &o) const { return numerator == o.numerator && denominator == o.denominator; }
    bool operator!=(const CMusicTime &o) const { return !(*this == o); }

    // The bar's length in whole notes, reduced (6/8 gives 3/4).
    CFraction barLength() const;
    // The score library's meter: numerator, and the exponent e of the smallest
    // power of two 2^e >= denominator (8 gives 3).
    Meter toMeter() const;

    void serialize(SerArchive &ar);

    int numerator = 4;
    int denominator = 4;
};
