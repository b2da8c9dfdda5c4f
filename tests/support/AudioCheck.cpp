#include "AudioCheck.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace testing {
namespace marisco {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

double windowedMagnitude(const std::vector<float> &x, int from, int count, int rate, double hz)
{
    const double w = 2.0 * M_PI * hz / rate;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (count - 1));
        const double v = hann * x[size_t(from + i)];
        re += v * std::cos(w * i);
        im -= v * std::sin(w * i);
    }
    return std::hypot(re, im);
}

std::vector<double> frameLevels(const std::vector<float> &x, int frameLen)
{
    std::vector<double> levels;
    for (int i = 0; i + frameLen <= int(x.size()); i += frameLen)
        levels.push_back(rms(x, i, frameLen));
    return levels;
}

} // namespace

std::vector<float> PcmAudio::mono() const
{
    std::vector<float> m(size_t(frames()), 0.0f);
    for (const std::vector<float> &c : channels)
        for (size_t i = 0; i < m.size(); ++i)
            m[i] += c[i] / float(channels.size());
    return m;
}

bool readPcmWave(const QString &path, PcmAudio *out, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, f.errorString());
        return false;
    }
    const QByteArray b = f.readAll();
    const auto *p = reinterpret_cast<const uchar *>(b.constData());
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE") {
        setError(error, "not a RIFF WAVE file");
        return false;
    }
    int channels = 0, bits = 0;
    qint64 pos = 12;
    while (pos + 8 <= b.size()) {
        const QByteArray id = b.mid(int(pos), 4);
        const qint64 size = qFromLittleEndian<quint32>(p + pos + 4);
        const qint64 body = pos + 8;
        if (id == "fmt " && body + 16 <= b.size()) {
            if (qFromLittleEndian<quint16>(p + body) != 1) {
                setError(error, "not PCM");
                return false;
            }
            channels = qFromLittleEndian<quint16>(p + body + 2);
            out->rate = int(qFromLittleEndian<quint32>(p + body + 4));
            bits = qFromLittleEndian<quint16>(p + body + 14);
        } else if (id == "data") {
            if (channels < 1 || bits != 16) {
                setError(error, "no 16-bit format before the data");
                return false;
            }
            const qint64 bytes = std::min<qint64>(size, b.size() - body);
            const qint64 frames = bytes / (2 * channels);
            out->channels.assign(size_t(channels), std::vector<float>(size_t(frames)));
            for (qint64 i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                    out->channels[size_t(c)][size_t(i)] =
                        qFromLittleEndian<qint16>(p + body + 2 * (i * channels + c)) / 32768.0f;
            return true;
        }
        pos = body + size + (size & 1);
    }
    setError(error, "no data chunk");
    return false;
}

double rms(const std::vector<float> &x, int from, int count)
{
    const int a = std::max(0, from);
    const int e = std::min(int(x.size()), from + count);
    if (e <= a)
        return 0.0;
    double sum = 0.0;
    for (int i = a; i < e; ++i)
        sum += double(x[size_t(i)]) * x[size_t(i)];
    return std::sqrt(sum / (e - a));
}

double peakFrequencyHz(const std::vector<float> &x, int from, int count, int rate, double loHz, double hiHz)
{
    from = std::max(0, from);
    count = std::min(count, int(x.size()) - from);
    if (count < 2)
        return 0.0;
    auto best = [&](double lo, double hi, double step) {
        double bestHz = lo, bestMag = -1.0;
        for (double hz = lo; hz <= hi; hz += step) {
            const double m = windowedMagnitude(x, from, count, rate, hz);
            if (m > bestMag) {
                bestMag = m;
                bestHz = hz;
            }
        }
        return bestHz;
    };
    const double coarse = best(loHz, hiHz, 0.5);
    return best(coarse - 0.5, coarse + 0.5, 0.01);
}

int firstSoundFrame(const std::vector<float> &x, int rate, double threshold)
{
    const int frameLen = std::max(1, rate / 200);
    for (int i = 0; i + frameLen <= int(x.size()); i += frameLen)
        if (rms(x, i, frameLen) > threshold) {
            for (int k = i; k < i + frameLen; ++k)
                if (std::fabs(x[size_t(k)]) > threshold)
                    return k;
            return i;
        }
    return -1;
}

int countStrikes(const std::vector<float> &x, int rate, double threshold, double minGapSec)
{
    const int frameLen = std::max(1, rate / 100);
    const std::vector<double> levels = frameLevels(x, frameLen);
    const int lookBack = 5;
    const int minGapFrames = int(std::lround(minGapSec * 100));
    int strikes = 0;
    int last = -minGapFrames - 1;
    for (int i = 1; i < int(levels.size()); ++i) {
        double before = levels[size_t(i - 1)];
        for (int k = std::max(0, i - lookBack); k < i; ++k)
            before = std::min(before, levels[size_t(k)]);
        if (levels[size_t(i)] > threshold && levels[size_t(i)] > 2.0 * before && i - last > minGapFrames) {
            ++strikes;
            last = i;
        }
    }
    return strikes;
}

double centsBetween(double aHz, double bHz)
{
    return 1200.0 * std::log2(bHz / aHz);
}

} // namespace marisco
} // namespace testing
