#pragma once
// One channel of audio as float samples at a fixed rate: the hand-over format
// between the audio readers and everything that works on sound.
#include <QString>
#include <QtGlobal>

#include <vector>

#include "ToolsErr.h"

struct SerArchive;

class CWavePool
{
public:
    // Readers and archive loading always set the real rate and length afterwards.
    CWavePool();
    explicit CWavePool(int numSamples);

    int numSamples() const { return int(samples.size()); }
    double sampleTime() const { return 1.0 / sampleRate; }
    int getSampleRate() const { return sampleRate; }
    void setSampleRate(int rate) { sampleRate = rate; }
    // Samples beyond the old length are 0.0; those below n keep their values.
    void setNumSamples(int n);
    // n samples of silence in place of the old ones, for a reader that is about
    // to overwrite them all. A whole recording's pool is tens of megabytes of
    // fresh memory whose first touch, page by page, costs more than filling it:
    // several threads map the pages before the one thread fills them.
    void resetToSilence(int n);

    // The archive form: int32 rate, int32 count, then each sample as int16
    // (value x 32768, halves away from zero, clamped). A loaded count larger than
    // the stream still holds leaves the pool empty and the stream at ReadPastEnd.
    void serialize(SerArchive &ar);

    // The ".wpool" file: the archive form on a little-endian stream. The loader
    // refuses a truncated file and a rate below 1; on failure the
    // pool is unchanged and *error (when given) says why.
    bool loadFile(const QString &fileName, QString *error = nullptr);
    bool saveFile(const QString &fileName, QString *error = nullptr) const;

    qint32 sampleRate;
    std::vector<float> samples;
};

// Stereo modes of getWavePoolStToMoSample and of the spectrum computation.
enum WavePoolStereoMode {
    WAVEPOOL_ST_MEAN = 0,     // (left + right) / 2
    WAVEPOOL_ST_LEFT = 1,
    WAVEPOOL_ST_RIGHT = 2,
    WAVEPOOL_ST_KARAOKE = 3,  // (left - right) / 2: removes what sits in the centre
    WAVEPOOL_ST_MODES = 4
};

// The label of a stereo mode (translated, context "CWavePool").
QString wavePoolStereoModeLabel(int mode);

// A sample of a pool; outside the pool (index < 0 or >= count) it reads silence.
inline float wavePoolSampleOrZero(const CWavePool &pool, int index)
{
    return (index < 0 || index >= pool.numSamples()) ? 0.0f : pool.samples[size_t(index)];
}

[[noreturn]] void wavePoolStToMoFail(const char *reason);

// One mono sample of a stereo (or mono) pair. Any thread: reads only. Called once
// per wave sample of every analysis window, so it neither allocates nor locks.
// Mode 1 needs only the left pool, mode 2 only the right; modes 0 and 3 both.
inline float getWavePoolStToMoSample(const CWavePool *left, const CWavePool *right, int mode,
                                     int index)
{
    switch (mode) {
    case WAVEPOOL_ST_MEAN:
    case WAVEPOOL_ST_KARAOKE: {
        if (!left || !right)
            wavePoolStToMoFail("Missing pool");
        const float l = wavePoolSampleOrZero(*left, index);
        const float r = wavePoolSampleOrZero(*right, index);
        // Sum or difference in single precision, the halving in double.
        const float s = mode == WAVEPOOL_ST_MEAN ? l + r : l - r;
        return float(double(s) * 0.5);
    }
    case WAVEPOOL_ST_LEFT:
        if (!left)
            wavePoolStToMoFail("Missing pool");
        return wavePoolSampleOrZero(*left, index);
    case WAVEPOOL_ST_RIGHT:
        if (!right)
            wavePoolStToMoFail("Missing pool");
        return wavePoolSampleOrZero(*right, index);
    default:
        wavePoolStToMoFail("Invalid stereo mode");
    }
}
