#pragma once
// Rhythm conversion and quantisation of one voice's tones: real times (seconds
// from the origin of the beat grid) into rhythm time (whole notes), then onto a
// grid counted from the bar lines, with chords, triplets and rests decided on the
// way. Pure functions without state; any thread.
#include "wave/CFraction.h"
#include "wave/CMusicTime.h"
#include "wave/CQuantSettings.h"
#include "wave/CTempoMap.h"

#include <vector>

// startsOut[i] / endsOut[i] = the tempo map's rhythm time of starts[i] / ends[i].
void convertToneTimesToRhythmT(const std::vector<double> &starts, const std::vector<double> &ends,
                               const CTempoMap &tempoMap, std::vector<double> &startsOut,
                               std::vector<double> &endsOut);

// Quantises tones sorted by start. starts/ends are seconds (only the differences
// of consecutive starts are used, for the chord test); startsRT/endsRT are rhythm
// times. upbeat: 0 <= upbeat < bar length. The results are reduced fractions of a
// whole note.
//
// Values that the program never sets but a damaged file may carry are corrected
// first, so that the passes always end: a denominator that is not a power of two
// counts as the next power of two (as the score writes it), the upbeat is rounded
// down to a whole beat, and a raster that is not a power of two counts as the
// next lower of the offered rasters 1..32 (0 as 1, the undefined 255 as 32).
// passesOut, when given, receives the number of passes.
void quantizeToneRhythmTimes(const std::vector<double> &starts, const std::vector<double> &ends,
                             const std::vector<double> &startsRT, const std::vector<double> &endsRT,
                             const CMusicTime &timeSignature, const CFraction &upbeat,
                             const CQuantSettings &settings, std::vector<CFraction> &startsOut,
                             std::vector<CFraction> &endsOut, int *passesOut = nullptr);
