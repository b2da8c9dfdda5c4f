#pragma once
// How pitches become written notes: diatonic steps (60 = middle C) with an
// alteration in semitones, spelled from tables per pitch class of the key.

// For the five black keys relative to the major tonic (pitch classes 1, 3, 6, 8
// and 10 in this order): a set flag writes the key as the raised lower step, a
// cleared one as the lowered upper step.
class NoteSpellingFlags
{
public:
    // In C major: C sharp, E flat, F sharp, G sharp, B flat.
    NoteSpellingFlags() = default;
    NoteSpellingFlags(bool f1, bool f3, bool f6, bool f8, bool f10) : flags{f1, f3, f6, f8, f10} {}

    void clearAll();
    void setAll();

    bool flags[5] = {true, false, true, true, false};
};

// The two 12-entry tables of one spelling, indexed by the pitch class relative to
// the major tonic: steps above the tonic's step, and the alteration against the
// key's signature.
struct SpellingTables
{
    int degree[12];
    int alteration[12];
};

void buildSpellingTables(const NoteSpellingFlags &flags, int degreeOut[12], int alterationOut[12]);

// Written steps keep to ten octaves, 25 (the C of MIDI pitch 0) to 94; a step
// outside goes to the same step class in the lowest or highest of them.
constexpr int LOWEST_STEP = 25;
constexpr int HIGHEST_STEP = 94;
int foldDiatonicStep(int step);
int foldDiatonicStep64(long long step);

// Semitones of the natural step s above middle C (59 gives -1, 62 gives 4).
int naturalPitchOfStep(int step);

// Semitones from the step below to the step class (C D E F G A B), and from the
// step class to the step above.
int semitonesFromStepBelow(int step);
int semitonesToStepAbove(int step);
