#pragma once
// Sharp or flat for a chromatic tone in a key, by the votes of the amplitudes of
// the key's major scale. Reads only its arguments: any thread.
#include <QVector>

class AlterRecog
{
public:
    // 0 for a tone of the key's major scale (confidence -1), else +1 (sharp) when
    // the weighted votes sum to >= 0 and -1 (flat) otherwise, confidence the sum of
    // the votes' magnitudes. fifths in -6..6; only pitch modulo 12 matters; ampl[k]
    // is the amplitude of absolute pitch class k.
    static int recogAlter(int fifths, int pitch, const QVector<double> &ampl, double *confidenceOut = nullptr);
};
