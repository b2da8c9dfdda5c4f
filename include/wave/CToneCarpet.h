#pragma once
// The tone carpet: per spectrum sample the pitch steps at which a tone sounds,
// each with its amplitude, onset amplitude and partial shape as 8-bit amplitude
// codes. Each sample is written by one worker at a time; the carpet has no lock.
#include <QtGlobal>

#include <vector>

// One tone of a carpet sample (22 bytes).
struct CToneCarpetEntry
{
    // Per channel (0 = left or mono, 1 = right); a mono entry holds code 0
    // (decoding to -1.0) in the right channel's fields.
    quint8 amplCode[2] = {0, 0};
    quint8 onsetCode[2] = {0, 0};
    // Unit-norm partial shape, index 0 = fundamental.
    quint8 harmonicCodes[16] = {254, 127, 127, 127, 127, 127, 127, 127,
                                127, 127, 127, 127, 127, 127, 127, 127};
    // Step of the 440 Hz tone grid (10 steps per semitone from minPitch - 0.5).
    qint16 toneStep = 0;

    bool isMono() const;
    // Amplitude of both channels in one code: the mean of the channels (never
    // exactly silent: a mean of 0 becomes the smallest positive code), or the
    // mono channel's code.
    quint8 mixAmplCode() const;
    // The same for the onset amplitude, where silence stays silence.
    quint8 mixOnsetCode() const;
};
static_assert(sizeof(CToneCarpetEntry) == 22, "a carpet entry takes 22 bytes");

// The tones of one spectrum sample, by ascending step, at most one per step.
struct CToneCarpetSample
{
    std::vector<CToneCarpetEntry> entries;
};

class CToneCarpet
{
public:
    CToneCarpet();

    // 1 or 2 channels.
    void setNumChan(int channels);
    // Resizes the sample vector; new samples are empty.
    void setNumSamples(int numSamples);

    int numChan() const { return m_channels; }
    int numSamples() const { return m_numSamples; }
    std::vector<CToneCarpetSample> &samples() { return m_samples; }
    const std::vector<CToneCarpetSample> &samples() const { return m_samples; }

private:
    qint32 m_channels = 1;
    qint32 m_numSamples = 1;
    std::vector<CToneCarpetSample> m_samples;
};
