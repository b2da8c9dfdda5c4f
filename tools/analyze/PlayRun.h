#pragma once
// marisco-analyze --play PREFIX: one play run of the recording's resynthesis,
// set up as the sound manager starts a playback (mixer on its capture, the
// scheduler with the spectrum as its source), in automatic play from the start
// at tempo 1 until it has finished. Writes PREFIX-wave.wav (what the mixer
// handed to the device) and PREFIX-events.txt (the position reports).
#include <QJsonObject>
#include <QString>

class CWaveSpectrum;

// False with the message (a file that cannot be written, or the mixer's or
// the scheduler's German text). json gets the figures of the run.
bool runPlay(const CWaveSpectrum &spectrum, const QString &prefix, QJsonObject &json, QString *error);
