#include "wave/QuantNote.h"

#include "wave/CMusicKey.h"
#include "wave/NoteSpelling.h"

namespace {

long long floorDiv64(long long a, long long b)
{
    const long long q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

} // namespace

void QuantNote::fromPitch(const CMusicKey &key, const std::vector<int> &signature, const int degreeTable[12],
                          const int alterationTable[12], int pitch)
{
    const long long f = key.fifths;
    const long long d = pitch - (60 + 7 * f);
    const long long oct = floorDiv64(d, 12);
    const int rel = int(d - 12 * oct);
    const int s = foldDiatonicStep64(60 + 7 * oct + 4 * f + degreeTable[rel]);
    const long long stepClass = ((s - 60) % 7 + 7) % 7;
    step = qint16(s);
    alteration = qint16(signature[size_t(stepClass)] + alterationTable[rel]);
}

void normalizeStep(long long &step, long long &alteration)
{
    // Whole octaves first: seven steps up are always twelve semitones, so the
    // result equals that of single steps, without a loop as long as the input.
    if (alteration > 2) {
        const long long k = (alteration - 2) / 12;
        alteration -= 12 * k;
        step += 7 * k;
    } else if (alteration < -2) {
        const long long k = (-alteration - 2) / 12;
        alteration += 12 * k;
        step -= 7 * k;
    }
    while (alteration < -2) {
        // The step class only depends on the step modulo 7, so a far step is safe here.
        const int s = int(60 + ((step - 60) % 7 + 7) % 7);
        alteration += semitonesFromStepBelow(s);
        --step;
    }
    while (alteration > 2) {
        const int s = int(60 + ((step - 60) % 7 + 7) % 7);
        alteration -= semitonesToStepAbove(s);
        ++step;
    }
    step = foldDiatonicStep64(step);
}

void QuantNote::normalize()
{
    long long s = step;
    long long a = alteration;
    normalizeStep(s, a);
    step = qint16(s);
    alteration = qint16(a);
}

int QuantNote::pitchAboveMiddleC() const
{
    return naturalPitchOfStep(step) + alteration;
}
