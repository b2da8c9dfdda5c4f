/*
 * Turns interleaved PCM into numbers and measures tones in them, beside a polling wait. channelOf
 * scales what rawChannelOf extracts, toneLevel and rms measure a range of such values, and
 * peakFrequency searches a band by calling toneLevel repeatedly. The functions share no state. The
 * measures clip their range first, and an empty range gives 0.
 */
#include "SoundTestSupport.h"

#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cmath>

#include "ProgramClock.h"

namespace soundtest {

bool waitFor(const std::function<bool()> &condition, double timeoutSec)
{
    const double end = getTimeSec() + timeoutSec;
    while (!condition()) {
        // Checked once more after the deadline, so a condition that came true during the last
        // sleep still counts.
        if (getTimeSec() > end)
            return condition();
        QThread::msleep(2);
    }
    return true;
}

std::vector<int> rawChannelOf(const QByteArray &pcm, int channels, int channel)
{
    // The division drops an incomplete last frame: 10 bytes of stereo give 2 frames.
    const int frames = pcm.size() / (2 * channels);
    std::vector<int> out(static_cast<size_t>(frames));
    const uchar *p = reinterpret_cast<const uchar *>(pcm.constData());
    for (int i = 0; i < frames; ++i)
        out[size_t(i)] = qFromLittleEndian<qint16>(p + 2 * (i * channels + channel));
    return out;
}

std::vector<double> channelOf(const QByteArray &pcm, int channels, int channel)
{
    const std::vector<int> raw = rawChannelOf(pcm, channels, channel);
    std::vector<double> out(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        out[i] = raw[i] / 32767.0;
    return out;
}

double toneLevel(const std::vector<double> &x, int first, int n, double rate, double frqHz)
{
    first = std::max(first, 0);
    n = std::min(n, int(x.size()) - first);
    if (n < 1)
        return 0.0;
    double re = 0.0, im = 0.0, wsum = 0.0;
    const double w = 2.0 * M_PI * frqHz / rate;
    for (int i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / n);
        const double v = x[size_t(first + i)] * hann;
        re += v * std::cos(w * i);
        im -= v * std::sin(w * i);
        wsum += hann;
    }
    // Correlating a sine of amplitude A leaves A/2 times the window's sum, hence the 2 and wsum;
    // hypot makes the result independent of phase.
    return 2.0 * std::hypot(re, im) / wsum;
}

double peakFrequency(const std::vector<double> &x, int first, int n, double rate, double loHz, double hiHz)
{
    double best = loHz, bestLevel = -1.0;
    for (double step : {1.0, 0.1, 0.01}) {
        // Only the first pass covers the whole band; later ones search one previous step to either
        // side of the best. For 440.37 Hz the passes find 440, 440.4, then 440.37.
        const double from = bestLevel < 0.0 ? loHz : best - 10.0 * step;
        const double to = bestLevel < 0.0 ? hiHz : best + 10.0 * step;
        for (double f = from; f <= to + 1e-9; f += step) {
            const double level = toneLevel(x, first, n, rate, f);
            if (level > bestLevel) {
                bestLevel = level;
                best = f;
            }
        }
    }
    return best;
}

double rms(const std::vector<double> &x, int first, int n)
{
    first = std::max(first, 0);
    n = std::min(n, int(x.size()) - first);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += x[size_t(first + i)] * x[size_t(first + i)];
    return n > 0 ? std::sqrt(sum / n) : 0.0;
}

} // namespace soundtest
