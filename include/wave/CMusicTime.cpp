/*
 * Converts a time signature to a bar length and to the score library's meter, and archives it.
 */
#include "wave/CMusicTime.h"

#include "SerArchive.h"

CFraction CMusicTime::barLength() const
{
    return CFraction(numerator, denominator);
}

Meter CMusicTime::toMeter() const
{
    quint8 e = 0;
    // Rounds up: denominator 6 gives 3. The limit of 31 bounds the shift.
    while (e < 31 && (qint64(1) << e) < qint64(denominator))
        ++e;
    return Meter(quint8(numerator), e);
}

void CMusicTime::serialize(SerArchive &ar)
{
    qint32 version = 1;
    serInt32(ar, version);
    qint32 n = numerator;
    qint32 d = denominator;
    serInt32(ar, n);
    serInt32(ar, d);
    numerator = n;
    denominator = d;
}
