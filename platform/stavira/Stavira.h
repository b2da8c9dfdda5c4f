#pragma once
// Conversions between the note values of callers and the score library's own units.

namespace Stavira {

// Score time is counted in 1/1536 of a whole note: fine enough for a 1/512 note and
// for triplets down to the 1/256 triplet.
constexpr int TICKS_PER_WHOLE = 1536;

// Duration steps count halvings of the whole note: 0 whole, 1 half, 2 quarter, ...
// The longest value is the whole note; MAX_DURATION_STEP is the 1/512 note.
constexpr int MAX_DURATION_STEP = 9;

// The duration step of a note value given as the denominator of a whole note
// (1, 2, 4, 8, ...). A denominator between two powers of two counts as the longer
// value; one below 1 as the whole note, one beyond 1/512 as the 1/512 note.
int intDurToStep(int denominator);

// The denominator of a duration step (0 gives 1, 2 gives 4); steps are clamped to
// 0..MAX_DURATION_STEP.
int stepToIntDur(int step);

} // namespace Stavira
