#include "wave/AlterRecog.h"

#include "ToolsErr.h"
#include "wave/CMusicKey.h"
#include "vltHelper/NoteLib.h"
#include "vltHelper/VltIntHelpers.h"

#include <cmath>

namespace {

// Row: the tone's pitch class relative to the key's major tonic; column: the
// relative class of an amplitude bin. +1 votes for a sharp, -1 for a flat. Next
// to the tone, a sounding neighbour votes against the spelling that would share
// its letter (C sounding: D flat rather than C sharp); the farther columns carry
// the harmonic context. Only the black-key rows vote.
const int VOTES[12][12] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-1, 0, +1, 0, +1, -1, 0, 0, 0, +1, 0, +1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-1, 0, -1, 0, +1, -1, 0, -1, 0, 0, 0, +1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, +1, 0, +1, -1, 0, +1, 0, +1, 0, +1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, +1, -1, 0, -1, 0, +1, 0, +1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-1, 0, -1, 0, 0, -1, 0, -1, 0, -1, 0, +1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

} // namespace

AlterRecog::Votes AlterRecog::votesFor(int fifths, int pitch)
{
    if (!CMusicKey::isValidFifths(fifths))
        ERR("AlterRecog::recogAlter - Invalid key");
    Votes votes;
    // pitch % 12 first, so that no pitch value can overflow the subtraction.
    const int rel = VltHelper::modPositive(pitch % 12 - 7 * fifths, 12);
    votes.chromatic = VltHelper::NoteLib::isBlackKey(rel);
    if (votes.chromatic)
        for (int k = 0; k < 12; ++k)
            votes.weight[size_t(k)] = VOTES[rel][VltHelper::modPositive(k - 7 * fifths, 12)];
    return votes;
}

int AlterRecog::recogAlter(int fifths, int pitch, const QVector<double> &ampl, double *confidenceOut)
{
    const Votes votes = votesFor(fifths, pitch); // checks the key
    if (ampl.size() != 12)
        ERR("AlterRecog::recogAlter - Invalid ampl vector length");
    return vote(votes, ampl.constData(), confidenceOut);
}
