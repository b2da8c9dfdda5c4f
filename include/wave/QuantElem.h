#pragma once
// One written element of a voice: a chord or a rest with its note value, dot,
// triplet, ties and triplet bracket.
#include "wave/CFraction.h"
#include "wave/QuantNote.h"

#include <vector>

class ScoreChord;

class QuantElem
{
public:
    // The flag bits; the score library's chord flags carry the same values.
    enum Flag : quint32 {
        DOTTED = 0x01,            // the value counts 3/2
        TRIPLET = 0x02,           // the value counts 2/3
        TIE_TO_NEXT = 0x04,
        TIE_FROM_PREVIOUS = 0x08,
        BRACKET_START = 0x10,
        BRACKET_END = 0x20,
    };

    QuantElem() = default;

    bool isRest() const { return notes.empty(); }
    bool hasFlag(Flag f) const { return (flags & f) != 0; }

    // 1/durCode whole notes, times 3/2 when dotted and 2/3 when triplet.
    CFraction duration() const;

    // Of two notes on one staff step only the later one stays.
    void removeDuplicateSteps();

    // Position of the note that comes from this tone, -1 when none does.
    int findTone(int toneIndex) const;

    // The score library's chord: duration step, the six flag bits, and the notes
    // with steps counted from the C of MIDI pitch 0.
    void toScoreChord(ScoreChord &chord) const;

    // The undotted value as the denominator of a whole note (4 = quarter).
    qint16 durCode = 4;
    // Not used by the chord building; kept for the caller.
    CFraction exactDuration;
    quint32 flags = 0;
    // Empty for a rest.
    std::vector<QuantNote> notes;
};
