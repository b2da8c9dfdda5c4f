#pragma once
// Applies note sets to the sound module: compares each voice's new set with the one
// sounding and sends only the differences, note-offs first, then note-ons, each as
// one list. A note of the same pitch and id keeps sounding; the same pitch with a
// new id is struck again in the same step. Lives on the note sequencer's thread.
#include "kernel/sound/CSoundSample.h"

#include <QMap>
#include <QObject>
#include <QVector>

namespace VltHelper {
class ScoreSound;
}

class CSoundSamplePlayer : public QObject
{
    Q_OBJECT
public:
    explicit CSoundSamplePlayer(VltHelper::ScoreSound *module, QObject *parent = nullptr);

    // samples[i] becomes the set of voiceHandles[i]; negative handles are skipped.
    // Nothing happens without a module.
    void setNotes(const QVector<int> &voiceHandles, const QVector<CSoundSample> &samples);
    // An empty set for every voice it holds.
    void allNotesOff();
    // The voice's last set (empty for a voice it does not hold).
    CSoundSample lastNotes(int voice) const;

signals:
    void si_noteOn(int hVoice, int nNote, int nVel, int nUserData, double dUserData);
    void si_noteOff(int hVoice, int nNote);

private:
    VltHelper::ScoreSound *m_module;
    QMap<int, CSoundSample> m_lastNotes;
    // Voice handle -> pitch -> the module's note handle.
    QMap<int, QMap<int, int>> m_noteHandles;
};
