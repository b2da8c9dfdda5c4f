#pragma once
// Helpers of the sound tests: waiting for a condition, the capture's PCM as
// numbers, and measures of a tone (level at a frequency, the frequency of the
// strongest peak in a band).
#include <QByteArray>

#include <functional>
#include <vector>

namespace soundtest {

// Polls every 2 ms until the condition holds or timeoutSec passed; the result
// of the last check. The timeout only ends a hopeless wait.
bool waitFor(const std::function<bool()> &condition, double timeoutSec = 20.0);

// One channel of interleaved 16-bit little-endian PCM, as values in [-1, 1].
std::vector<double> channelOf(const QByteArray &pcm, int channels, int channel);
// The raw 16-bit values of one channel.
std::vector<int> rawChannelOf(const QByteArray &pcm, int channels, int channel);

// Amplitude of a sinusoid at frqHz in x[first, first + n), Hann-windowed (a
// sine of amplitude A at that frequency gives about A). Ranges are clipped to x.
double toneLevel(const std::vector<double> &x, int first, int n, double rate, double frqHz);
// The frequency in [loHz, hiHz] where toneLevel peaks, to 0.01 Hz.
double peakFrequency(const std::vector<double> &x, int first, int n, double rate, double loHz, double hiHz);
// Root mean square of x[first, first + n), clipped to x.
double rms(const std::vector<double> &x, int first, int n);

} // namespace soundtest
