#pragma once
// Sharp or flat for a chromatic tone in a key, by the votes of the amplitudes of
// the key's major scale. Reads only its arguments: any thread.
#include <QVector>

#include <array>
#include <cmath>
#include <cstddef>

class AlterRecog
{
public:
    // The votes for one key and tone, per absolute pitch class: +1 for a sharp,
    // -1 for a flat, 0 none. chromatic is false for a tone of the key's major
    // scale, which has nothing to choose.
    struct Votes
    {
        bool chromatic = false;
        std::array<double, 12> weight{};
    };
    // fifths in -6..6; only pitch modulo 12 matters.
    static Votes votesFor(int fifths, int pitch);
    // recogAlter with the votes looked up once, for callers that ask the same key
    // and tone about many amplitude vectors: the same arithmetic, the same answers.
    static int vote(const Votes &votes, const double *ampl, double *confidenceOut = nullptr)
    {
        if (!votes.chromatic) {
            if (confidenceOut)
                *confidenceOut = -1.0;
            return 0;
        }
        double sum = 0.0;
        double total = 0.0;
        for (size_t k = 0; k < 12; ++k) {
            const double v = votes.weight[k] * ampl[k];
            sum += v;
            total += std::fabs(v);
        }
        if (confidenceOut)
            *confidenceOut = total;
        return sum >= 0.0 ? +1 : -1;
    }

    // 0 for a tone of the key's major scale (confidence -1), else +1 (sharp) when
    // the weighted votes sum to >= 0 and -1 (flat) otherwise, confidence the sum of
    // the votes' magnitudes. fifths in -6..6; only pitch modulo 12 matters; ampl[k]
    // is the amplitude of absolute pitch class k.
    static int recogAlter(int fifths, int pitch, const QVector<double> &ampl, double *confidenceOut = nullptr);
};
