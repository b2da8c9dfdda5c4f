#pragma once
// What a selection reads of its recognition document: the voices with their
// tone lists and recognition switches, the number of beat marks, the pitch
// range, the frames and the end of the quantised score. The recognition
// document answers these; tests answer them from a small table of their own.
// Callers hold the document's locks as for any read of its tones.
#include "kernel/recogDoc/RecogToneTable.h"
#include "wave/CFraction.h"

#include <vector>

class RecogSelDoc
{
public:
    virtual ~RecogSelDoc() = default;

    virtual int numVoices() const = 0;
    // The tone list of a voice, 0 <= voice < numVoices().
    virtual const std::vector<RecogTone> &voiceTones(int voice) const = 0;
    // Recognition switched on for the voice (a finishing run replaces its tones).
    virtual bool isVoiceRecogActive(int voice) const = 0;
    virtual int numBeatMarks() const = 0;
    // The pitch range the document analyses.
    virtual int lowestPitch() const = 0;
    virtual int highestPitch() const = 0;
    virtual int frameCount() const = 0;
    // The end of the quantised voices, in whole notes.
    virtual CFraction scoreEnd() const = 0;
};
