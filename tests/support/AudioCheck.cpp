/*
 * Helpers with which sound tests judge a recording by measurement. A 16-bit PCM WAVE file is split
 * into one list of samples per channel, and the other functions work on a single such list or on
 * the mix of all channels. Onset and strike searches compare the level of short windows with a
 * threshold, and the pitch is measured a little after the onset.
 */
#include "AudioCheck.h"

#include "SoundTestSupport.h"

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

} // namespace

std::vector<double> PcmAudio::mono() const
{
    std::vector<double> m(size_t(frames()), 0.0);
    for (const std::vector<double> &c : channels)
        for (size_t i = 0; i < m.size(); ++i)
            m[i] += c[i] / double(channels.size());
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
    // Walks the chunks, passing over unknown ones. The positions are 64-bit because a chunk size
    // can be close to 4 GiB.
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
            // The samples cannot be split without the format, so a data chunk ahead of it is
            // refused.
            if (channels < 1 || bits != 16) {
                setError(error, "no 16-bit format before the data");
                return false;
            }
            // A size field larger than the rest of the file is cut to the bytes present.
            const QByteArray data = b.mid(int(body), int(std::min<qint64>(size, b.size() - body)));
            out->channels.clear();
            for (int c = 0; c < channels; ++c)
                out->channels.push_back(soundtest::channelOf(data, channels, c));
            return true;
        }
        // Chunks are padded to even length: a size of 5 moves on by 6.
        pos = body + size + (size & 1);
    }
    setError(error, "no data chunk");
    return false;
}

int firstSoundFrame(const std::vector<double> &x, int rate, double threshold)
{
    // Windows of 5 ms, 220 samples at 44100; at least 1, or a very low rate would never advance
    // the loop.
    const int frameLen = std::max(1, rate / 200);
    for (int i = 0; i + frameLen <= int(x.size()); i += frameLen)
        if (soundtest::rms(x, i, frameLen) > threshold) {
            for (int k = i; k < i + frameLen; ++k)
                if (std::fabs(x[size_t(k)]) > threshold)
                    return k;
            return i;
        }
    return -1;
}

int countStrikes(const std::vector<double> &x, int rate, double threshold, double minGapSec)
{
    const int frameLen = std::max(1, rate / 100);
    std::vector<double> levels;
    for (int i = 0; i + frameLen <= int(x.size()); i += frameLen)
        levels.push_back(soundtest::rms(x, i, frameLen));
    const int lookBack = 5;
    const int minGapFrames = int(std::lround(minGapSec * 100));
    int strikes = 0;
    // Far enough back that the minimum gap cannot suppress the first strike.
    int last = -minGapFrames - 1;
    for (int i = 1; i < int(levels.size()); ++i) {
        double before = levels[size_t(i - 1)];
        // Takes the quietest of up to five windows before, so a rise spread over several still
        // counts: after 0.10 and 0.15, a level of 0.22 is more than twice 0.10.
        for (int k = std::max(0, i - lookBack); k < i; ++k)
            before = std::min(before, levels[size_t(k)]);
        if (levels[size_t(i)] > threshold && levels[size_t(i)] > 2.0 * before && i - last > minGapFrames) {
            ++strikes;
            last = i;
        }
    }
    return strikes;
}

double noteFrequency(const PcmAudio &audio, double expectHz, double bandHz)
{
    const std::vector<double> m = audio.mono();
    // Skips 100 ms after the onset, so the attack does not disturb the half second measured.
    const int from = firstSoundFrame(m, audio.rate, 0.01) + audio.rate / 10;
    return soundtest::peakFrequency(m, from, audio.rate / 2, audio.rate, expectHz - bandHz, expectHz + bandHz);
}

double centsBetween(double aHz, double bHz)
{
    // Positive when b is higher: 440 to 880 Hz gives 1200. Both must be above zero.
    return 1200.0 * std::log2(bHz / aHz);
}

} // namespace marisco
} // namespace testing
