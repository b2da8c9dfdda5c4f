#pragma once
// The General MIDI programs by name, in German, for the sound chooser and the
// sound descriptions.
#include <QString>

namespace VltTune {

class GmNames
{
public:
    // Program 0..127 ("Flügel" .. "Schuss"); empty outside.
    static QString programName(int program);
    // The drum kit of the percussion channel.
    static QString percussionName();
};

} // namespace VltTune
