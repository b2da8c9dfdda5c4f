/*
 * Converts between frequencies, semitones and pitches by base-2 logarithms and powers, with pitch
 * 69 at the standard pitch, and words a standard pitch as a distance from 440 Hz.
 */
#include "wave/PitchHelpers.h"

#include "ToolsNum.h"
#include "vltHelper/VltIntHelpers.h"

#include <QCoreApplication>

#include <cmath>

double frqRatioToSemitones(double ratio)
{
    return 12.0 * std::log2(ratio);
}

double semitonesToFrqRatio(double semitones)
{
    return std::exp2(semitones / 12.0);
}

double frqToPitch(double stdPitchHz, double frqHz)
{
    return 69.0 + 12.0 * std::log2(frqHz / stdPitchHz);
}

double pitchToFrq(double stdPitchHz, double pitch)
{
    return stdPitchHz * std::exp2((pitch - 69.0) / 12.0);
}

int mod12(int x)
{
    // The % operator would keep the sign: -1 has to give 11, not -1.
    return VltHelper::modPositive(x, 12);
}

double halfOf(double x)
{
    return x * 0.5;
}

QString Wave_formatStdPitchFrq(double stdPitchHz, const QString &unit)
{
    // 445 Hz gives 0.20. A given unit replaces only the word; the number stays in semitones.
    const double s = 12.0 * logBase(2.0, stdPitchHz / 440.0);
    const QString u = unit.isEmpty()
        ? QCoreApplication::translate("Wave_formatStdPitchFrq", "Halbtöne") : unit;
    if (stdPitchHz >= 440.0)
        return QCoreApplication::translate("Wave_formatStdPitchFrq", "440 Hz + %1 %2")
            .arg(s, 0, 'f', 2).arg(u);
    // The text already holds the minus sign, hence the absolute value.
    return QCoreApplication::translate("Wave_formatStdPitchFrq", "440 Hz - %1 %2")
        .arg(std::fabs(s), 0, 'f', 2).arg(u);
}
