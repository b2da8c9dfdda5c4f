/*
 * Maps pitches to steps of an evenly divided grid and back. initExtToneScala() sets the geometry,
 * and the partial offsets are derived from pitchStep, so they must be recomputed whenever it
 * changes.
 */
#include "wave/COTProfileFormat.h"

#include "Rounding.h"
#include "ToolsErr.h"

#include <cmath>

COTProfileFormat::COTProfileFormat()
    : startPitch(60.0), pitchStep(1.0), numSteps(1), numExtSteps(1), stdPitchFrq(440.0)
{
    setHarmonicOffsets();
}

void COTProfileFormat::initExtToneScala(int minPitch, int maxPitch, int extMaxPitch,
                                        int pitchesPerTone, double stdPitchFrq_)
{
    if (maxPitch < minPitch || extMaxPitch < maxPitch)
        ERR("COTProfileFormat::initExtToneScala - Invalid pitch area");
    if (pitchesPerTone <= 0)
        ERR("COTProfileFormat::initExtToneScala - Invalid pitches-per-tone-value");
    if (!(stdPitchFrq_ > 0.0))
        ERR("COTProfileFormat::initExtToneScala - Invalid std-pitch-frequency");
    // Example: pitches 60 to 61 with 3 steps each start at 59.5 and give 3 * 2 = 6 steps.
    startPitch = minPitch - 0.5;
    pitchStep = 1.0 / pitchesPerTone;
    numSteps = pitchesPerTone * (maxPitch - minPitch + 1);
    numExtSteps = pitchesPerTone * (extMaxPitch - minPitch + 1);
    stdPitchFrq = stdPitchFrq_;
    setHarmonicOffsets();
}

void COTProfileFormat::setHarmonicOffsets()
{
    // Partial j + 1 lies 12 * log2(j + 1) semitones up: the second, at 3 steps per semitone, is 36
    // steps away.
    for (int j = 0; j < 16; ++j)
        harmonicOffsets[j] = roundHalfAway(12.0 * std::log2(j + 1.0) / pitchStep);
}

int COTProfileFormat::stepOfPitch(double pitch) const
{
    // Subtracting 0.5 before rounding selects the containing step: 2.0 steps from the start gives
    // round(1.5) = 2.
    const double y = std::round((pitch - startPitch) / pitchStep - 0.5);
    // Far-off pitches (a partial near 0 Hz, NaN) stay outside the grid without overflow.
    if (!(y >= -1.0))
        return -1;
    if (y > 2147483647.0)
        return 2147483647;
    return int(y);
}

int COTProfileFormat::stepOfCentre(const COTProfileFormat &from, int step) const
{
    return roundHalfAway((step * from.pitchStep + from.startPitch + from.pitchStep * 0.5 - startPitch)
                         / pitchStep - 0.5);
}
