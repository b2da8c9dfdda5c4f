#include "ValueCodeTables.h"
#include "ProgramClock.h"
#include "ToolsNum.h"

#include <QElapsedTimer>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// The clock, the tables and the object that fills them share this unit, so that any
// program that reads a table or the clock also links the start-up object.

namespace {

const double PI = 3.14159265358979323846;

// Constant-initialised, so it exists before any dynamic initialisation runs.
QBasicMutex clockMutex;
QElapsedTimer clockTimer;

bool tablesInitialised = false;

double amplValues[256];
double amplBounds[254];

// A first guess of an amplitude's code from the bits of its magnitude: buckets
// of 1/128 of an octave (the exponent and the top 7 bits of the mantissa) for
// magnitudes from 2^-32 up to 1. Neighbouring positive thresholds lie more than
// 2 % apart, so a bucket holds at most one of them and the guess is the code or
// one below it. Below 2^-32 every amplitude has the silence code, from 1 on the
// code of full scale.
constexpr int kAmplBucketBits = 7;
constexpr int kAmplBucketMinExp = 1023 - 32;
constexpr int kAmplBuckets = 32 << kAmplBucketBits;
quint8 amplGuessPositive[kAmplBuckets]; // codes of the buckets' lower edges
quint8 amplGuessNegative[kAmplBuckets]; // codes of the negated upper edges
quint8 amplMean[256][256];
quint8 amplSum[256][256];
quint8 amplDiff[256][256];
quint8 amplAbs[256];

double phaseValues[256];
quint8 phaseSum[256][256];
quint8 phaseDiff[256][256];
quint8 phaseMean[256][256];
quint8 phaseAbs[256];

double devValues[65536];

// A linear code over [lo, hi] with n steps: value(k) = lo + k * (hi - lo) / n below n,
// hi at n and n + 1, exactly 0 in the middle of a symmetric range, and hi at 0 as well
// when the range is cyclic (-pi and +pi are the same angle). Its encode factor is
// n / (hi - lo).
void buildLinearCode(double *values, int n, double lo, double hi, bool cyclic)
{
    const double step = (hi - lo) / n;
    for (int k = 0; k < n; ++k)
        values[k] = lo + k * step;
    if (std::fabs(lo) == hi)
        values[n / 2] = 0.0;
    values[n] = hi;
    values[n + 1] = hi;
    if (cyclic)
        values[0] = hi;
}

double cubicSigned(double t)
{
    const double sign = t > 0.0 ? 1.0 : (t < 0.0 ? -1.0 : 0.0);
    return sign * std::pow(std::fabs(t), 3.0);
}

void startClock()
{
    QMutexLocker lock(&clockMutex);
    if (!clockTimer.isValid())
        clockTimer.start();
}

// Runs while the program's static objects are constructed, before main.
struct ValueCodeTablesInit
{
    ValueCodeTablesInit() { initValueCodeTables(); }
} valueCodeTablesInit;

} // namespace

const double (&AMPL_CODE_VALUES)[256] = amplValues;
const double (&AMPL_CODE_BOUNDS)[254] = amplBounds;
const quint8 (&AMPL_CODE_MEAN)[256][256] = amplMean;
const quint8 (&AMPL_CODE_SUM)[256][256] = amplSum;
const quint8 (&AMPL_CODE_DIFF)[256][256] = amplDiff;
const quint8 (&AMPL_CODE_ABS)[256] = amplAbs;

const double PHASE_CODE_FACTOR = 254.0 / (2.0 * PI);
const double (&PHASE_CODE_VALUES)[256] = phaseValues;
const quint8 (&PHASE_CODE_SUM)[256][256] = phaseSum;
const quint8 (&PHASE_CODE_DIFF)[256][256] = phaseDiff;
const quint8 (&PHASE_CODE_MEAN)[256][256] = phaseMean;
const quint8 (&PHASE_CODE_ABS)[256] = phaseAbs;

const double DEV_CODE_FACTOR = 65534.0 / 120.0;
const double (&DEV_CODE_VALUES)[65536] = devValues;

double getTimeSec()
{
    // A reader that runs before the start-up object (another unit's static object)
    // starts the clock itself rather than reading an unstarted timer.
    QMutexLocker lock(&clockMutex);
    if (!clockTimer.isValid())
        clockTimer.start();
    return double(clockTimer.nsecsElapsed()) / 1e9;
}

namespace {

// The number of thresholds <= x, as std::upper_bound finds it.
quint8 amplCodeBySearch(double x)
{
    return quint8(std::upper_bound(std::begin(amplBounds), std::end(amplBounds), x) - std::begin(amplBounds));
}

double amplBucketEdge(int bucket)
{
    const quint64 bits = (quint64(bucket) + (quint64(kAmplBucketMinExp) << kAmplBucketBits)) << (52 - kAmplBucketBits);
    double edge;
    std::memcpy(&edge, &bits, sizeof edge);
    return edge;
}

} // namespace

quint8 encodeAmplCode(double x)
{
    if (std::isnan(x))
        return 127;
    // The guess from the magnitude's bucket, then one comparison with the
    // threshold above it: the same code as the search over all thresholds.
    const double a = std::fabs(x);
    quint64 bits;
    std::memcpy(&bits, &a, sizeof bits);
    const qint64 bucket = qint64(bits >> (52 - kAmplBucketBits)) - (qint64(kAmplBucketMinExp) << kAmplBucketBits);
    if (bucket < 0)
        return 127;
    if (bucket >= kAmplBuckets)
        return x > 0.0 ? 254 : 0;
    const int guess = x >= 0.0 ? amplGuessPositive[bucket] : amplGuessNegative[bucket];
    return quint8(guess + (guess < 254 && amplBounds[guess] <= x ? 1 : 0));
}

quint8 encodePhaseCode(double x)
{
    if (!std::isfinite(x))
        return 127;
    return quint8(int(fmodPositive(x + PI, 2.0 * PI) * PHASE_CODE_FACTOR + 0.5));
}

quint16 encodeDevCode(double x)
{
    if (std::isnan(x))
        return 32767;
    if (x <= -60.0)
        return 0;
    if (x >= 60.0)
        return 65534;
    return quint16(int((x + 60.0) * DEV_CODE_FACTOR + 0.5));
}

void initValueCodeTables()
{
    if (tablesInitialised)
        return;
    tablesInitialised = true;
    startClock();

    buildLinearCode(devValues, 65534, -60.0, 60.0, false);

    buildLinearCode(phaseValues, 254, -PI, PI, true);
    for (int c = 0; c < 256; ++c)
        phaseAbs[c] = encodePhaseCode(std::fabs(phaseValues[c]));
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 256; ++c) {
            phaseSum[a][c] = encodePhaseCode(phaseValues[a] + phaseValues[c]);
            phaseDiff[a][c] = encodePhaseCode(phaseValues[a] - phaseValues[c]);
            phaseMean[a][c] = encodePhaseCode((phaseValues[a] + phaseValues[c]) * 0.5);
        }
    }

    for (int k = 0; k < 255; ++k)
        amplValues[k] = cubicSigned((k - 127) / 127.0);
    for (int k = 0; k < 254; ++k)
        amplBounds[k] = cubicSigned((k - 126.5) / 127.0);
    for (int b = 0; b < kAmplBuckets; ++b) {
        amplGuessPositive[b] = amplCodeBySearch(amplBucketEdge(b));
        amplGuessNegative[b] = amplCodeBySearch(-amplBucketEdge(b + 1));
    }
    amplValues[0] = -1.0;
    amplValues[127] = 0.0;
    amplValues[254] = 1.0;
    amplValues[255] = 1.0;
    for (int c = 0; c < 256; ++c)
        amplAbs[c] = encodeAmplCode(std::fabs(amplValues[c]));
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 256; ++c) {
            amplSum[a][c] = encodeAmplCode(amplValues[a] + amplValues[c]);
            amplDiff[a][c] = encodeAmplCode(amplValues[a] - amplValues[c]);
            amplMean[a][c] = encodeAmplCode((amplValues[a] + amplValues[c]) * 0.5);
        }
    }
}
