#pragma once
// The notation of a recording: every voice's written elements and the rhythm time
// at which each starts, all voices filled up with rests to one common length.
// Always derived from the tones; rebuilt after every change, read by the score
// views, the analysis view and the export. GUI thread only.
#include "wave/CFraction.h"
#include "wave/CMusicKey.h"
#include "wave/CMusicTime.h"
#include "wave/CreateChords.h"
#include "wave/QuantElem.h"

#include <vector>

class BeatTab;

// One voice's tones as the quantised voices read them, in order of their start:
// quantised start and end (whole notes), MIDI pitch, spelling choice and the
// tone's index in the voice's tone list; and the transposition of the voice's
// staff (semitones by which its instrument sounds above its written notes).
struct QuantVoiceTones
{
    std::vector<CFraction> starts;
    std::vector<CFraction> ends;
    std::vector<int> pitches;
    std::vector<QuantToneSettings> toneSettings;
    std::vector<int> toneIndices;
    int transposition = 0;
};

class QuantVoices
{
public:
    QuantVoices();

    // voiceCount voices without elements.
    void reset(int voiceCount);

    // Recomputes everything from the tones of every voice and the document key,
    // with the beat table's time signature, upbeat and the recording's end. The
    // recognition document collects the voices from its tone and voice tables.
    void rebuild(const BeatTab &beatTable, const std::vector<QuantVoiceTones> &voices, const CMusicKey &key);

    // The same with the beat grid given by value: the recording's end in rhythm
    // time is negative when the recording ends before the first beat. Voices are
    // written transposed for transposing staves; the closing rests run to a bar
    // line at or after the recording's end.
    void rebuild(const std::vector<QuantVoiceTones> &voices, const CMusicKey &key, const CMusicTime &timeSignature,
                 const CFraction &upbeat, double recordingEnd);

    // The latest element start at or before t, in one voice or, for voice -1, over
    // all voices (the first voice wins a tie); -1 when no voice is examined. The
    // element found may be the voice's element count: t lies at or after its end.
    CFraction findLastStartBefore(const CFraction &t, int voice, int *voiceOut = nullptr,
                                  int *elementOut = nullptr) const;

    // The first and last element of the tie group that holds the element.
    int firstOfGroup(int voice, int element) const;
    int lastOfGroup(int voice, int element) const;

    int voiceCount() const { return int(m_elements.size()); }
    const std::vector<QuantElem> &elements(int voice) const { return m_elements[size_t(voice)]; }
    // One more entry than elements: 0, then the running sum of their durations.
    const std::vector<CFraction> &starts(int voice) const { return m_starts[size_t(voice)]; }
    // The latest voice end before the closing rests.
    CFraction maxEnd() const { return m_maxEnd; }
    // The common end of all voices.
    CFraction totalLength() const { return m_totalLength; }

private:
    std::vector<std::vector<QuantElem>> m_elements;
    std::vector<std::vector<CFraction>> m_starts;
    CFraction m_maxEnd;
    CFraction m_totalLength;
};

// Transposes the key by semitones (CMusicKey::transpose with hint) into keyOut and
// respells every note of the elements: each sounds semitones higher and moves by as
// many steps as the key's tonic. elements may be null.
void transposeElements(const CMusicKey &key, int semitones, CMusicKey &keyOut, std::vector<QuantElem> *elements,
                       int hint);

// Orders a chord's notes by sounding pitch. Ascending order reverses notes of equal
// pitch, as the score views have always drawn them.
void sortNotesByPitch(std::vector<QuantNote> &notes, bool descending);
