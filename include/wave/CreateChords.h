#pragma once
// Chord building: one voice's quantised tones become written elements (chords and
// rests with note values, dots, ties and triplet brackets), every pitch spelled in
// the key.
#include "wave/CFraction.h"
#include "wave/CMusicKey.h"
#include "wave/CMusicTime.h"
#include "wave/CQuantSettings.h"
#include "wave/NoteSpelling.h"
#include "wave/QuantElem.h"

#include <vector>

// Per-tone choices for the chord building.
struct QuantToneSettings
{
    QuantToneSettings() { settings.setUndefined(); }

    // Not read by the chord building.
    CQuantSettings settings;
    // -1 writes a black key as a flat, +1 as a sharp, 0 as the spelling flags say.
    // Values beyond count as -1 or +1.
    qint16 spellingVariant = 0;
};

// The smallest value that the chord building writes, as a whole-note denominator.
// Tone times off the 1/32 raster (only a damaged time signature can cause them)
// lose what is left below it.
constexpr int SMALLEST_WRITTEN_VALUE = 128;

// starts are ascending; tones with equal starts form a chord and share their end.
// toneSettings and toneIndices may be null; without indices, a note's tone index is
// its position in the lists. Bar lines lie where rhythm time + upbeat is a multiple
// of the bar length; every voice is closed with rests up to a bar line.
// Ends through ERR when the lists differ in size or the upbeat lies outside
// [0, bar length).
void createChords(const std::vector<CFraction> &starts, const std::vector<CFraction> &ends,
                  const std::vector<int> &pitches, const std::vector<QuantToneSettings> *toneSettings,
                  const std::vector<int> *toneIndices, const CMusicTime &timeSignature, const CFraction &upbeat,
                  const CMusicKey &key, const NoteSpellingFlags &spellingFlags, std::vector<QuantElem> &out);

// Rests from `from` to `to` (whole notes), each aligned to its own value counted
// from its bar line, never dotted or tied; appended to out.
void appendRests(const CFraction &from, const CFraction &to, const CMusicTime &timeSignature,
                 const CFraction &upbeat, std::vector<QuantElem> &out);
