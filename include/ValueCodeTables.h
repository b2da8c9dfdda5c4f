#pragma once
// The compact codes in which the spectrum and the tone carpet store their numbers:
// an 8-bit cubic amplitude code, an 8-bit cyclic phase code and a 16-bit frequency
// deviation code. Decoding and the pair operations (sum, difference, mean) are
// single table reads.
//
// The tables are filled once before main and are read-only afterwards: any thread
// may read them without a lock.
#include <QtGlobal>

// Fills every table and starts the program clock. Only the first call does
// anything; a static object calls it before main.
void initValueCodeTables();

// Amplitude code: code k in 0..254 stands for sign(t)*|t|^3 with t = (k - 127) / 127;
// 127 is silence, 255 is a spare that decodes like 254.
extern const double (&AMPL_CODE_VALUES)[256];
// Encode thresholds, ascending: the code of x is the number of thresholds <= x.
extern const double (&AMPL_CODE_BOUNDS)[254];
extern const quint8 (&AMPL_CODE_MEAN)[256][256];
extern const quint8 (&AMPL_CODE_SUM)[256][256];
extern const quint8 (&AMPL_CODE_DIFF)[256][256];
extern const quint8 (&AMPL_CODE_ABS)[256];

// Phase code: linear over [-pi, pi], cyclic; 127 is angle 0, codes 0, 254 and 255
// all decode to +pi. Row index of the pair tables is the first operand.
extern const double PHASE_CODE_FACTOR;
extern const double (&PHASE_CODE_VALUES)[256];
extern const quint8 (&PHASE_CODE_SUM)[256][256];
extern const quint8 (&PHASE_CODE_DIFF)[256][256];
extern const quint8 (&PHASE_CODE_MEAN)[256][256];
extern const quint8 (&PHASE_CODE_ABS)[256];

// Deviation code: linear over [-60, 60] Hz; 32767 is 0 Hz, 65534 and 65535 are 60 Hz.
extern const double DEV_CODE_FACTOR;
extern const double (&DEV_CODE_VALUES)[65536];

// The code of an amplitude (upper-bound search over the thresholds, so a value on a
// threshold takes the upper code). NaN gives the silence code 127.
quint8 encodeAmplCode(double x);
inline double decodeAmplCode(quint8 c)
{
    return AMPL_CODE_VALUES[c];
}

// The code of any angle in radians: wraps, never clamps (+pi gives 0).
// NaN and infinities give the code of angle 0 (127).
quint8 encodePhaseCode(double x);
inline double decodePhaseCode(quint8 c)
{
    return PHASE_CODE_VALUES[c];
}

// The code of a frequency deviation in Hz, clamped to [-60, 60].
// NaN gives the code of 0 Hz (32767).
quint16 encodeDevCode(double x);
inline double decodeDevCode(quint16 c)
{
    return DEV_CODE_VALUES[c];
}
