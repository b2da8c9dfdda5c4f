#pragma once
// The sound output settings: the resynthesis' audio device, buffer, rate and
// phase correction, its total latency, the note output's latency and the
// latency compensation of beat tapping. A value; the sound manager reads it
// from the settings store at start, writes it when the program saves its
// settings, and hands copies to the configuration page. The values size
// buffers and loops of the playback (the mixer's ring, the synthesis block,
// the smoothing width), so each has a range (range()): a value read from the
// store or set from outside is brought into it (clampToRanges) before it can
// crash, hang or size an allocation.
#include <QMetaType>
#include <QString>

class QSettings;

struct SoundManagConfig
{
    // Empty: the system's default output.
    QString waveOutDev;
    // The mixer's device buffer.
    int waveOutBufLatMs = 200;
    // Resynthesis blocks per second.
    int waveOutIFFTRate = 50;
    // 1 propagation by real frequency, 2 locking to amplitude-group peaks.
    int waveOutPhaseCorrMode = 2;
    int waveOutPhaseCorrParam = 1;
    // Total latency of the resynthesised sound, to align it with the notes.
    int waveOutLatMs = 200;
    // Negative: automatic by the module's output device (midiLatencyMs).
    int midiOutLatMs = -1;
    int recordBeatsLatMs = 80;

    // midiOutLatMs when it is 0 or more; else 190 for the two Windows
    // wavetable devices (exact names), 50 for any other name.
    int midiLatencyMs(const QString &deviceName) const;

    // The range of an integer key (all keys but "waveOutDev"), and what an
    // out-of-range value becomes: the nearer end (clamp), or the default for a
    // choice among a few values (the phase correction mode). False for an
    // unknown key.
    struct Range
    {
        int min;
        int max;
        bool clamp;
    };
    static bool range(const QString &key, Range &out);
    // Every integer field brought into its range.
    void clampToRanges();

    // Reads or writes the eight keys in the sub-group `group` of the store's
    // current group. Writing leaves out a key whose value is its default unless
    // the key is stored already (a key once written keeps following the value).
    // Reading starts from the defaults; a missing key or one that is not a
    // number keeps its default; a number outside its range is brought into it.
    void serialize(QSettings &settings, const QString &group, bool store);

    bool operator==(const SoundManagConfig &o) const;
    bool operator!=(const SoundManagConfig &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(SoundManagConfig)
