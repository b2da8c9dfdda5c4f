#pragma once
// One chord or rest of a voice in the score: its written value and its notes.
#include <vector>

// A written note: staff step counted from the C of MIDI pitch 0 (step 0; middle C
// is 35) and the alteration in semitones (-1 flat, +1 sharp).
struct ScoreNote
{
    // The written range: from the C of MIDI pitch 0 ten octaves up to B8, as the
    // quantised voices write notes.
    static constexpr int LOWEST_STEP = 0;
    static constexpr int HIGHEST_STEP = 69;

    int step = 0;
    int alteration = 0;

    bool operator==(const ScoreNote &o) const { return step == o.step && alteration == o.alteration; }
    bool operator!=(const ScoreNote &o) const { return !(*this == o); }
};

class ScoreChord
{
public:
    enum Flag {
        DOTTED = 0x01,            // the value counts 3/2
        TRIPLET = 0x02,           // the value counts 2/3
        TIE_TO_NEXT = 0x04,
        TIE_FROM_PREVIOUS = 0x08,
        BRACKET_START = 0x10,     // first chord under a triplet bracket
        BRACKET_END = 0x20,       // last chord under a triplet bracket
    };

    bool isRest() const { return notes.empty(); }
    bool hasFlag(Flag f) const { return (flags & f) != 0; }

    // The written length in score ticks (Stavira::TICKS_PER_WHOLE to the whole
    // note), dot and triplet included.
    int ticks() const;

    bool operator==(const ScoreChord &o) const
    {
        return durationStep == o.durationStep && flags == o.flags && notes == o.notes;
    }
    bool operator!=(const ScoreChord &o) const { return !(*this == o); }

    // See Stavira::intDurToStep; a quarter by default.
    int durationStep = 2;
    int flags = 0;
    // Empty for a rest.
    std::vector<ScoreNote> notes;
};
