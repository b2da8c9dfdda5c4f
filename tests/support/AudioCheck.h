#pragma once
// What sounded in a recording: a 16-bit PCM WAVE file read into float channels, and
// the measures the sound tests apply (level, the strongest frequency near an
// expected one, the start of sound, strikes).
#include <QString>

#include <vector>

namespace testing {
namespace marisco {

struct PcmAudio
{
    int rate = 0;
    // One vector per channel (a mono file has one), samples in [-1, 1].
    std::vector<std::vector<float>> channels;

    int frames() const { return channels.empty() ? 0 : int(channels[0].size()); }
    // The channels' mean (a mono view).
    std::vector<float> mono() const;
};

// Reads a RIFF WAVE of 16-bit PCM. A data chunk whose size field runs past the file
// (a recording that was cut off) is taken as far as the file goes. False with *error.
bool readPcmWave(const QString &path, PcmAudio *out, QString *error = nullptr);

// Root mean square of x[from, from + count), clipped to the vector.
double rms(const std::vector<float> &x, int from, int count);

// The frequency between loHz and hiHz where the Hann-windowed spectrum of
// x[from, from + count) peaks, found on a 0.01 Hz grid around the coarse maximum.
double peakFrequencyHz(const std::vector<float> &x, int from, int count, int rate, double loHz, double hiHz);

// The first frame whose 5 ms level exceeds threshold, or -1.
int firstSoundFrame(const std::vector<float> &x, int rate, double threshold);

// Strikes: 10 ms frames whose level rises above threshold and to more than twice
// the lowest level of the 50 ms before; strikes closer than minGapSec count once.
int countStrikes(const std::vector<float> &x, int rate, double threshold, double minGapSec = 0.1);

// Cents between two frequencies (b over a).
double centsBetween(double aHz, double bHz);

} // namespace marisco
} // namespace testing
