#pragma once
// What sounded in a recording: a 16-bit PCM WAVE file read into channels of values
// in [-1, 1], and the measures the sound-module tests add to those of
// SoundTestSupport (level, peak frequency): the start of sound, strikes, cents.
#include <QString>

#include <vector>

namespace testing {
namespace marisco {

struct PcmAudio
{
    int rate = 0;
    // One vector per channel (a mono file has one).
    std::vector<std::vector<double>> channels;

    int frames() const { return channels.empty() ? 0 : int(channels[0].size()); }
    // The channels' mean (a mono view).
    std::vector<double> mono() const;
};

// Reads a RIFF WAVE of 16-bit PCM. A data chunk whose size field runs past the file
// (a recording that was cut off) is taken as far as the file goes. False with *error.
bool readPcmWave(const QString &path, PcmAudio *out, QString *error = nullptr);

// The first frame whose 5 ms level exceeds threshold, or -1.
int firstSoundFrame(const std::vector<double> &x, int rate, double threshold);

// Strikes: 10 ms frames whose level rises above threshold and to more than twice
// the lowest level of the 50 ms before; strikes closer than minGapSec count once.
int countStrikes(const std::vector<double> &x, int rate, double threshold, double minGapSec = 0.1);

// The strongest frequency within bandHz of expectHz over half a second of the
// channels' mean, from 0.1 s after the first sound on (past the attack).
double noteFrequency(const PcmAudio &audio, double expectHz, double bandHz = 40.0);

// Cents between two frequencies (b over a).
double centsBetween(double aHz, double bHz);

} // namespace marisco
} // namespace testing
