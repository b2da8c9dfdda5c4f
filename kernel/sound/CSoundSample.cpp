/*
 * Keeps a voice's notes in pitch order and finds those that hold at a rhythm time.
 */
#include "kernel/sound/CSoundSample.h"

#include <algorithm>

bool CSoundSampleNote::operator==(const CSoundSampleNote &o) const
{
    return pitch == o.pitch && velocity == o.velocity && tuning == o.tuning && id == o.id
        && toneIndex == o.toneIndex && time == o.time;
}

void CSoundSample::insertByPitch(const CSoundSampleNote &note)
{
    // Relies on ascending pitches; a note of a pitch already present goes behind it.
    const auto at = std::upper_bound(m_notes.begin(), m_notes.end(), note.pitch,
                                     [](int pitch, const CSoundSampleNote &n) { return pitch < n.pitch; });
    m_notes.insert(at, note);
}

int CSoundSample::indexOfPitch(int pitch) const
{
    for (int i = 0; i < m_notes.size(); ++i)
        if (m_notes[i].pitch == pitch)
            return i;
    return -1;
}

CSoundSample eventListSampleAt(const CSoundSampleEventList &list, double rhythmT)
{
    // Finds the first key above the time, then steps back one: with keys 0 and 0.5, 0.25 gives the
    // sample at 0 and 0.5 its own.
    auto it = list.upperBound(std::max(rhythmT, 0.0));
    if (it == list.constBegin())
        return CSoundSample();
    return (--it).value();
}
