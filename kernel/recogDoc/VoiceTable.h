#pragma once
// The voice set-up of a recognition document: which staves the score has, how many
// voices each carries, their names and transpositions. The staff-layout XML
// (root element <layout>) is the authoritative form; everything here is read back
// from it after every change.
//
// So far the table holds the staves and voices and every voice's recognition
// values; sounds, colours, distances and the quantisation values follow with the
// document.
#include "wave/VoiceRecogSettings.h"

#include <QString>
#include <QVector>

class VoiceTable
{
public:
    // One staff with one voice.
    VoiceTable();

    // Replaces the layout XML and reads the staves from it. Unparsable text gives a
    // table without staves and voices. Voices beyond the old count get default
    // recognition values.
    void setXml(const QString &text);
    QString xml() const { return m_xml; }

    // The default layout of n staves, one treble voice each, named "Stimme 1", ...
    void setDefault(int n);

    // The staves of a built-in instrumentation (0..13) with its voices'
    // recognition values; ends the program for any other index.
    void setPreset(int index);
    // Every voice's pitch range clamped into lowest..highest.
    void clampPitchRanges(int lowest, int highest);

    // The recognition values in voice order.
    const QVector<VoiceRecogSettings> &recogValues() const { return m_recog; }
    void setRecogValues(int voice, const VoiceRecogSettings &values) { m_recog[voice] = values; }

    int numStaves() const { return m_numStaves; }
    int numVoices() const { return m_numVoices; }
    const QVector<qint32> &voicesPerStaff() const { return m_voicesPerStaff; }
    // Semitones by which a staff's instrument sounds above its written notes.
    const QVector<qint32> &staffTranspositions() const { return m_staffTranspositions; }
    QString staffName(int staff) const { return m_staffNames[staff]; }

    // The staff that holds a voice and the voice's slot in it; returns the flat
    // index reached. For an index beyond the last voice, staff ends as numStaves.
    int staffOfVoice(int voice, int &staff, int &voiceInStaff) const;
    // Flat voice index of (staff, voice in staff).
    int voiceIndex(int staff, int voiceInStaff) const;

private:
    void readXml();

    QString m_xml;
    qint32 m_numStaves = 0;
    QVector<qint32> m_voicesPerStaff;
    qint32 m_numVoices = 0;
    QVector<QString> m_staffNames;
    QVector<qint32> m_staffTranspositions;
    QVector<VoiceRecogSettings> m_recog;
};
