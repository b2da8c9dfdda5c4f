#pragma once
// The notes of one voice at one moment, ordered by pitch, and the event list of a
// voice for automatic play (rhythm-time keys, each with the notes that hold from
// that key up to the next).
#include <QMap>
#include <QVector>
#include <QtGlobal>

struct CSoundSampleNote
{
    // MIDI note number of the sound.
    quint8 pitch = 60;
    qint8 velocity = 80;
    // Fine tuning in 1/1000 semitone.
    qint16 tuning = 0;
    // Identity of the struck note: the same pitch with another id is a new strike.
    int id = 0;
    // Index of the tone in its voice's tone list (handed to the note-on signal).
    int toneIndex = 0;
    // Start of the tone in seconds (handed to the note-on signal).
    double time = 0.0;

    bool operator==(const CSoundSampleNote &o) const;
    bool operator!=(const CSoundSampleNote &o) const { return !(*this == o); }
};

class CSoundSample
{
public:
    const QVector<CSoundSampleNote> &notes() const { return m_notes; }
    int size() const { return m_notes.size(); }
    bool isEmpty() const { return m_notes.isEmpty(); }
    const CSoundSampleNote &operator[](int i) const { return m_notes[i]; }
    void clear() { m_notes.clear(); }

    // Appends; the caller keeps the pitches ascending.
    void append(const CSoundSampleNote &note) { m_notes.append(note); }
    // Inserts before the first note of a higher pitch, so the order stays.
    void insertByPitch(const CSoundSampleNote &note);
    // Index of the first note of this pitch, -1 when there is none.
    int indexOfPitch(int pitch) const;

    bool operator==(const CSoundSample &o) const { return m_notes == o.m_notes; }
    bool operator!=(const CSoundSample &o) const { return !(*this == o); }

private:
    QVector<CSoundSampleNote> m_notes;
};

// Ascending rhythm-time keys (whole notes), the first 0.
using CSoundSampleEventList = QMap<double, CSoundSample>;

// The sample of the last key not above rhythmT (max(rhythmT, 0)); empty for an
// empty list.
CSoundSample eventListSampleAt(const CSoundSampleEventList &list, double rhythmT);
