/*
 * Turns successive samples of voices into note-offs and note-ons by comparing each new sample with
 * the last one kept for that voice. The module's handles are stored by voice and pitch, so that a
 * later call can end those notes.
 */
#include "kernel/sound/CSoundSamplePlayer.h"

#include "vltHelper/ScoreSound.h"

CSoundSamplePlayer::CSoundSamplePlayer(VltHelper::ScoreSound *module, QObject *parent)
    : QObject(parent)
    , m_module(module)
{
}

void CSoundSamplePlayer::setNotes(const QVector<int> &voiceHandles, const QVector<CSoundSample> &samples)
{
    if (!m_module)
        return;
    const int n = std::min(voiceHandles.size(), samples.size());

    QVector<int> offList;
    for (int i = 0; i < n; ++i) {
        const int v = voiceHandles[i];
        if (v < 0)
            continue;
        const CSoundSample last = m_lastNotes.value(v);
        for (const CSoundSampleNote &o : last.notes()) {
            const int k = samples[i].indexOfPitch(o.pitch);
            // Same pitch and id: the note sounds on. With a new id it is ended here and struck
            // again below.
            if (k >= 0 && samples[i][k].id == o.id)
                continue;
            offList << m_noteHandles.value(v).value(o.pitch, -1);
            emit si_noteOff(v, o.pitch);
        }
    }
    // The offs go first, while m_noteHandles still has the old handle of a pitch struck again.
    m_module->notesOff(offList);

    QVector<VltHelper::ScoreSoundNote> onList;
    QVector<int> onVoices;
    for (int i = 0; i < n; ++i) {
        const int v = voiceHandles[i];
        if (v < 0)
            continue;
        const CSoundSample last = m_lastNotes.value(v);
        for (const CSoundSampleNote &note : samples[i].notes()) {
            const int k = last.indexOfPitch(note.pitch);
            if (k >= 0 && last[k].id == note.id)
                continue;
            onList << VltHelper::ScoreSoundNote{v, note.pitch, note.velocity, note.tuning};
            onVoices << v;
            emit si_noteOn(v, note.pitch, note.velocity, note.toneIndex, note.time);
        }
    }
    const QVector<int> handles = onList.isEmpty() ? QVector<int>() : m_module->notesOn(onList);
    // Relies on notesOn() returning handles in the order of onList.
    for (int j = 0; j < handles.size(); ++j)
        m_noteHandles[onVoices[j]][onList[j].pitch] = handles[j];

    // Replaced only now, since both loops compare with the previous samples.
    for (int i = 0; i < n; ++i)
        if (voiceHandles[i] >= 0)
            m_lastNotes[voiceHandles[i]] = samples[i];
}

void CSoundSamplePlayer::allNotesOff()
{
    const QVector<int> voices = m_lastNotes.keys().toVector();
    // Empty samples match no note, so every remembered note is ended.
    setNotes(voices, QVector<CSoundSample>(voices.size()));
}

CSoundSample CSoundSamplePlayer::lastNotes(int voice) const
{
    return m_lastNotes.value(voice);
}
