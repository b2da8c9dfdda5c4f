#pragma once
// A pitch grid of the tone recogniser: pitchesPerTone steps per semitone from half
// a semitone below minPitch, over the pitch range and an extended range that
// leaves room for the partials of the highest tones.
#include <array>

class COTProfileFormat
{
public:
    COTProfileFormat();

    void initExtToneScala(int minPitch, int maxPitch, int extMaxPitch, int pitchesPerTone,
                          double stdPitchFrq);

    // Step containing a (fractional) MIDI pitch; may lie outside [0, numExtSteps).
    // A pitch on the boundary of two steps belongs to the upper one.
    int stepOfPitch(double pitch) const;
    // MIDI pitch at the centre of step s.
    double centrePitch(int step) const { return startPitch + (step + 0.5) * pitchStep; }
    // Step of this grid that contains the centre of step s of grid from.
    int stepOfCentre(const COTProfileFormat &from, int step) const;

    double startPitch;
    double pitchStep;
    int numSteps;
    int numExtSteps;
    double stdPitchFrq;
    // Distance in steps from a fundamental's step to the step of partial j + 1.
    std::array<int, 16> harmonicOffsets;

private:
    void setHarmonicOffsets();
};
