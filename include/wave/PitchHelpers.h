#pragma once
// Pitch and frequency conversions of the analysis. Pitches are MIDI numbers
// (fractional where a frequency lies between keys); all are pure, any thread.
#include <QString>

double frqRatioToSemitones(double ratio);
double semitonesToFrqRatio(double semitones);
// MIDI pitch (fractional) of a frequency at standard pitch stdPitchHz.
double frqToPitch(double stdPitchHz, double frqHz);
double pitchToFrq(double stdPitchHz, double pitch);
// Pitch class 0..11, also for negative pitches.
int mod12(int x);
double halfOf(double x);

// The label of a standard pitch relative to 440 Hz in semitones (or the given
// unit), as the standard-pitch displays show it: "440 Hz + 0.20 Halbtöne".
QString Wave_formatStdPitchFrq(double stdPitchHz, const QString &unit = QString());
