/*
 * Supplies the tables and arithmetic for writing pitches as diatonic steps, with each step reduced
 * to one of seven classes counted from middle C.
 */
#include "wave/NoteSpelling.h"

#include "vltHelper/VltIntHelpers.h"

namespace {

constexpr int DEGREE[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
constexpr int ALTERATION[12] = {0, -1, 0, -1, 0, 0, -1, 0, -1, 0, -1, 0};
constexpr int BLACK_KEYS[5] = {1, 3, 6, 8, 10};

constexpr int NATURAL[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int GAP_FROM_BELOW[7] = {1, 2, 2, 1, 2, 2, 2};
constexpr int GAP_TO_ABOVE[7] = {2, 2, 1, 2, 2, 2, 1};

int stepClass(int step)
{
    // A plain remainder would be negative below middle C; this gives step 59 the class 6.
    return VltHelper::modPositive(step - 60, 7);
}

} // namespace

void NoteSpellingFlags::clearAll()
{
    for (bool &f : flags)
        f = false;
}

void NoteSpellingFlags::setAll()
{
    for (bool &f : flags)
        f = true;
}

void buildSpellingTables(const NoteSpellingFlags &flags, int degreeOut[12], int alterationOut[12])
{
    for (int i = 0; i < 12; ++i) {
        degreeOut[i] = DEGREE[i];
        alterationOut[i] = ALTERATION[i];
    }
    for (int k = 0; k < 5; ++k) {
        if (!flags.flags[k])
            continue;
        // Pitch class 1 changes from degree 1 lowered to degree 0 raised, in C major from D flat
        // to C sharp.
        const int pc = BLACK_KEYS[k];
        degreeOut[pc] = DEGREE[pc] - 1;
        alterationOut[pc] = 1;
    }
}

int foldDiatonicStep(int step)
{
    return foldDiatonicStep64(step);
}

// 64 bits, so that a step computed from a damaged key or pitch cannot overflow.
int foldDiatonicStep64(long long step)
{
    // Step 24 becomes 31 and 18 becomes 25, moved up by whole octaves of seven steps.
    if (step < LOWEST_STEP)
        return int(LOWEST_STEP + 6 - (LOWEST_STEP - 1 - step) % 7);
    if (step > HIGHEST_STEP)
        return int(HIGHEST_STEP - 6 + (step - HIGHEST_STEP - 1) % 7);
    return int(step);
}

int naturalPitchOfStep(int step)
{
    // Flooring puts step 59 in octave -1, so -12 + 11 = -1; truncation would give 11.
    return 12 * VltHelper::floorDiv(step - 60, 7) + NATURAL[stepClass(step)];
}

int semitonesFromStepBelow(int step)
{
    return GAP_FROM_BELOW[stepClass(step)];
}

int semitonesToStepAbove(int step)
{
    return GAP_TO_ABOVE[stepClass(step)];
}
