#pragma once
// marisco-analyze --play PREFIX: one automatic play of the current project
// through the kernel's sound manager, from --play-from on, with the mix of
// --sound-settings and the configuration of --sound-config. The mixer plays
// into a capture (PREFIX-wave.wav), the sound module into its own
// (PREFIX-notes.wav). Both share one time base: their frame 0 is the moment the
// sound at the play cursor is heard (the start plus the engines' latency), so a
// moment t seconds after the cursor in the recording lies at t in both.
// PREFIX-events.txt gets one line per manager signal: seconds on that same time
// base (negative before it), then "state N", "cursor T",
// "on VOICE PITCH VEL TIME0 TONE" or "off VOICE PITCH".
#include <QCommandLineOption>
#include <QJsonObject>
#include <QString>

#include "kernel/sound/SoundManagConfig.h"
#include "kernel/sound/SoundSettings.h"

class QCommandLineParser;
class SoundManager;

class PlayRun
{
public:
    void addTo(QCommandLineParser &parser) const;
    // Checks the three options; false with the message for an unknown key or a
    // bad value.
    bool parse(const QCommandLineParser &parser, QString *error);
    bool wanted() const { return m_wanted; }
    // Plays and waits until the state is 0 again (at most the playing time and
    // a few seconds). False with the message (a file that cannot be written, or
    // the manager's lastError of a failed start). json gets the figures.
    bool run(SoundManager &manager, QJsonObject &json, QString *error);

    const QCommandLineOption playOpt{
        "play", "Play the project once through the sound manager: PREFIX-wave.wav, PREFIX-notes.wav, PREFIX-events.txt.",
        "PREFIX"};
    const QCommandLineOption fromOpt{"play-from", "--play: the play cursor in seconds before the start (default 0).",
                                     "SEC"};
    const QCommandLineOption settingsOpt{
        "sound-settings",
        "--play: a mix setting (repeatable): mixer=0..100, metronome=0|1, quantised=0|1, tempo=0.01..8 (the factor). "
        "Starts from mixer 0 and the metronome off.",
        "KEY=VALUE"};
    const QCommandLineOption configOpt{
        "sound-config",
        "--play: an output setting (repeatable): waveOutDev=TEXT, waveOutBufLatMs=50..2000, waveOutIFFTRate=10..1000, "
        "waveOutPhaseCorrMode=0..2, waveOutPhaseCorrParam=0..32, waveOutLatMs=0..5000, midiOutLatMs=-1..5000, "
        "recordBeatsLatMs=0..5000 (the program's ranges; a value outside is refused).",
        "KEY=VALUE"};

private:
    bool m_wanted = false;
    QString m_prefix;
    double m_fromSec = 0.0;
    SoundSettings m_settings;
    SoundManagConfig m_config;
};
