#pragma once
// The recognition settings of one voice, kept in the voice's values of the voice
// table, stored in the project file and exchanged in voice templates as the JSON
// member "recog".
#include <QJsonValue>
#include <QtGlobal>

struct SerArchive;

struct VoiceRecogSettings
{
    bool active = true;
    // Instrument group 0..6 (see RecogInstr.h).
    qint32 instrGroup = 2;
    qint32 minPitch = 21;
    qint32 maxPitch = 108;
    // Negative: the document's factor applies.
    double volThreshF = -1.0;
    bool chords = false;
    qint32 chordsMaxTones = 3;
    // Largest span of one chord in semitones.
    qint32 chordsMaxInterval = 9;
    bool chordsOnlyLongDur = true;
    // Shortest note value that may carry a chord, as its denominator (8 = eighth).
    qint32 chordsOnlyDurMin = 8;

    // All ten fields; a NaN factor never compares equal.
    bool operator==(const VoiceRecogSettings &o) const;
    bool operator!=(const VoiceRecogSettings &o) const { return !(*this == o); }

    // One routine for both directions. Loading reads into a copy and takes it
    // only when the whole record was read and the group lies in 0..6; otherwise
    // the stream reports ReadPastEnd or ReadCorruptData and this record keeps its
    // values. A newer record raises WrongVersionException.
    void serialize(SerArchive &ar);

    // Replaces every field: defaults first, then each member present. A value
    // that is no object gives the defaults.
    void readJson(const QJsonValue &value);
    // "active" only with withActive; the group by its name.
    QJsonValue writeJson(bool withActive) const;
};
