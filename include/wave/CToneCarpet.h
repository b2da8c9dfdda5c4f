#pragma once
// The tone carpet: per spectrum sample the pitch steps at which a tone sounds,
// each with its amplitude, onset amplitude and partial shape as 8-bit amplitude
// codes. Each sample is written by one worker at a time; the carpet has no lock.
#include "wave/OTMap.h"

#include <QtGlobal>

#include <vector>

class CBackgrWorkProt;
struct SerArchive;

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

    // Replaces the entries by the rows (tone steps) of the overtone profiles that
    // carry a positive amplitude. plain[0] and onset[0] are the left (or mono)
    // channel; plain[1] and onset[1] the right one, both given or both null.
    void setFromProfiles(const COTProfile *const plain[2], const COTProfile *const onset[2]);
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

    // The ".carpet" archive form: channels, sample count, then per sample its
    // entries (per channel the amplitude and onset codes, the 16 partial codes,
    // the step). Reports i / numSamples after sample i to prot (may be null).
    // False when the user cancelled, and also when a loaded stream is damaged
    // (bad channel count, a count larger than the data, a truncated stream; the
    // stream's status then is not Ok). A failed or cancelled load leaves the
    // carpet unchanged.
    bool serialize(SerArchive &ar, CBackgrWorkProt *prot);

private:
    bool load(SerArchive &ar, CBackgrWorkProt *prot);
    bool store(SerArchive &ar, CBackgrWorkProt *prot);

    qint32 m_channels = 1;
    qint32 m_numSamples = 1;
    std::vector<CToneCarpetSample> m_samples;
};
