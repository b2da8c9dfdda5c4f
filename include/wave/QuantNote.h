#pragma once
// One written note of a quantised element: a diatonic step and its alteration.
#include <QtGlobal>

#include <vector>

class CMusicKey;

class QuantNote
{
public:
    QuantNote() = default;
    QuantNote(int step, int alteration, int toneIndex = 0)
        : step(qint16(step)), alteration(qint16(alteration)), toneIndex(toneIndex)
    {
    }

    bool operator==(const QuantNote &o) const
    {
        return step == o.step && alteration == o.alteration && toneIndex == o.toneIndex;
    }
    bool operator!=(const QuantNote &o) const { return !(*this == o); }

    // Spells a MIDI pitch in the key: the step from the degree table counted from
    // the key's tonic, the alteration from the key signature (seven alterations for
    // C D E F G A B, CMusicKey::signatureAlterations) plus the alteration table.
    void fromPitch(const CMusicKey &key, const std::vector<int> &signature, const int degreeTable[12],
                   const int alterationTable[12], int pitch);

    // Moves the note to a neighbouring step until the alteration lies in -2..2, then
    // folds the step into the written range; the sounding pitch stays.
    void normalize();

    // Semitones of the sounding pitch above middle C.
    int pitchAboveMiddleC() const;

    // 60 is middle C; always within LOWEST_STEP..HIGHEST_STEP (NoteSpelling.h).
    qint16 step = 60;
    // Semitones against the natural step: -1 flat, +1 sharp.
    qint16 alteration = 0;
    // The tone of the voice that the note comes from.
    qint32 toneIndex = 0;
};

// normalize() on values that may lie far outside the 16-bit fields, as a
// transposition by a damaged interval can produce them.
void normalizeStep(long long &step, long long &alteration);
