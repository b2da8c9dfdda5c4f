#pragma once
// Musical vocabulary of the helper library. The pure pitch functions live in the
// library's non-GUI core, so the analysis uses the same definitions as the views.

namespace VltHelper {

class NoteLib
{
public:
    // Pitch classes 1, 3, 6, 8 and 10: the black keys of the piano. Any thread.
    static bool isBlackKey(int pitch);

    // Octave number of a MIDI pitch: 60 lies in octave 4, 0 in octave -1. Any thread.
    static int octaveOfPitch(int pitch);
};

} // namespace VltHelper
