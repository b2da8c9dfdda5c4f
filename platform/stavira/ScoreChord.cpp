/*
 * Computes a chord's length in whole ticks: a dotted quarter gives 384 * 3 / 2 = 576.
 */
#include "ScoreChord.h"

#include "Stavira.h"

int ScoreChord::ticks() const
{
    int t = Stavira::TICKS_PER_WHOLE / Stavira::stepToIntDur(durationStep);
    if (flags & DOTTED)
        t = t * 3 / 2;
    if (flags & TRIPLET)
        t = t * 2 / 3;
    return t;
}
