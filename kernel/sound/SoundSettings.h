#pragma once
// The playback mix: how loud the recording, the recognised notes and the
// metronome sound, the mixer between recording and notes, whether the notes
// follow the quantised rhythm, whether the metronome clicks, whether beat
// tapping runs, and the tempo factor. A value copied freely; the sound manager
// keeps one under its mutex for the audio threads.
#include <QMetaType>

struct SerArchive;

struct SoundSettings
{
    // Gain of the recording's resynthesis.
    double origVol = 0.7;
    // Volume of the recognised notes.
    double recogVol = 1.0;
    // Gain of the metronome clicks.
    double metronomeVol = 1.0;
    // 0..100: 0 the recording alone, 100 the notes alone.
    int mixer = 100;
    // The notes follow the quantised rhythm (beat-table times), else the
    // recognised frames.
    bool quantised = true;
    bool metronome = true;
    // Beat tapping is running.
    bool recordBeats = false;
    // 1.0 plays at the recorded tempo.
    double tempoF = 1.0;

    // The ranges the playback's controls offer: a volume of 0..200 % is the
    // gain (v / 100)^2 for the recording and the metronome, v / 100 for the
    // notes; the tempo from 1 % to 800 %.
    static constexpr double MAX_ORIG_VOL = 4.0;
    static constexpr double MAX_RECOG_VOL = 2.0;
    static constexpr double MAX_METRONOME_VOL = 4.0;
    static constexpr double MIN_TEMPO_F = 0.01;
    static constexpr double MAX_TEMPO_F = 8.0;
    // Every field brought into its range: a number to the nearer end, a NaN
    // to its default. A tempo factor of 0 or a huge one would stall or race
    // the playback clock; a huge gain would clip every sample.
    void clampToRanges();

    // The two gains of the mixer value: with x = mixer / 100 the recording
    // keeps 1 up to x = 0.5 and fades to 0 at x = 1; the notes rise as
    // sqrt(2x) up to x = 0.5 and keep 1 from there.
    void mixGains(double &origGain, double &recogGain) const;

    // int32 version 1, the three volumes, int32 mixer, the three flags (one
    // byte each), the tempo factor. A newer stored version raises
    // WrongVersionException. Values read are brought into their ranges.
    void serialize(SerArchive &ar);

    bool operator==(const SoundSettings &o) const;
    bool operator!=(const SoundSettings &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(SoundSettings)
