/*
 * Acts as a sound device in memory: it keeps the 16-bit samples written to it and lets the clock
 * play them at the sample rate. write asks bytesFree for room, and bytesFree has consume bring the
 * played frames up to the present and note as gaps the stretches where data ran short. heardData
 * joins data and gaps into what was heard, and saveWave writes that as a WAV file. The mutex is
 * not recursive, so write and saveWave call the other public methods before they lock it.
 */
#include "kernel/sound/CSoundCapture.h"

#include <QFile>

#include <algorithm>
#include <cmath>

#include "ProgramClock.h"
#include "Rounding.h"

namespace {

// Low byte first, as WAV files need: 44100 in 4 bytes gives 44 AC 00 00.
void appendLe(QByteArray &out, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

} // namespace

CSoundCapture::CSoundCapture(int periodFrames) : requestedPeriodFrames(periodFrames) {}

void CSoundCapture::open(int channels, int sampleRate, int bufferBytesRequested)
{
    std::lock_guard<std::mutex> lock(mutex);
    numChannels = channels;
    rate = std::max(1, sampleRate);
    const int bytesPerFrame = 2 * numChannels;
    // Sizes are kept to whole frames: for stereo, 10001 bytes give 2500 frames, so 10000 bytes,
    // and without a requested period a quarter of them, 625 frames or 2500 bytes. channels must
    // not be 0, as the frame size is a divisor.
    const int bufferFrames = std::max(1, bufferBytesRequested / bytesPerFrame);
    bufferBytes = bufferFrames * bytesPerFrame;
    const int period = requestedPeriodFrames > 0 ? requestedPeriodFrames : std::max(1, bufferFrames / 4);
    periodBytes = std::min(period, bufferFrames) * bytesPerFrame;
    recorded.clear();
    gaps.clear();
    consumedFrames = 0.0;
    lastClock = getTimeSec();
    openClock = lastClock;
    opened = true;
    stopped = false;
}

void CSoundCapture::close()
{
    std::lock_guard<std::mutex> lock(mutex);
    opened = false;
}

// The caller holds the mutex. Frames fall due by the time elapsed since the last call: with 1000
// written, 900 consumed and 441 more due, 1341 is 341 past the data, which becomes a gap after the
// last recorded frame.
void CSoundCapture::consume() const
{
    const double now = getTimeSec();
    const qint64 dataFrames = recorded.size() / (2 * numChannels);
    double written = double(dataFrames);
    for (const auto &g : gaps)
        written += double(g.second);
    const double due = consumedFrames + (now - lastClock) * rate;
    // Time without data to play passes in silence, as a device under-runs; the
    // gap is noted, so what was heard stays level with the clock.
    if (opened && !stopped && due >= written + 1.0) {
        const qint64 gap = qint64(due - written);
        if (!gaps.empty() && gaps.back().first == dataFrames)
            gaps.back().second += gap;
        else
            gaps.emplace_back(dataFrames, gap);
        written += double(gap);
    }
    consumedFrames = std::min(written, due);
    lastClock = now;
}

bool CSoundCapture::isStopped() const
{
    queries.fetch_add(1);
    std::lock_guard<std::mutex> lock(mutex);
    return !opened || stopped;
}

int CSoundCapture::bufferSize() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return bufferBytes;
}

int CSoundCapture::bytesFree() const
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!opened || stopped)
        return 0;
    consume();
    qint64 heard = recorded.size() / (2 * numChannels);
    for (const auto &g : gaps)
        heard += g.second;
    // A frame played in part still takes up room. With 2500 stereo frames of buffer, 1000 written
    // and 400.6 consumed, 600 are queued and 10000 - 2400 = 7600 bytes are free.
    const qint64 queuedFrames = heard - qint64(std::floor(consumedFrames));
    return int(std::max<qint64>(0, bufferBytes - queuedFrames * 2 * numChannels));
}

int CSoundCapture::periodSize() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return periodBytes;
}

qint64 CSoundCapture::write(const char *data, qint64 len)
{
    const int room = bytesFree();
    std::lock_guard<std::mutex> lock(mutex);
    const int frameBytes = 2 * numChannels;
    // Whole frames only: 1003 stereo bytes with enough room take 1000, and the caller keeps the
    // rest. A closed or stopped device has no room and takes nothing.
    const qint64 taken = std::min<qint64>(len, room) / frameBytes * frameBytes;
    if (taken > 0)
        recorded.append(data, int(taken));
    return taken;
}

void CSoundCapture::setStopped(bool s)
{
    std::lock_guard<std::mutex> lock(mutex);
    stopped = s;
}

int CSoundCapture::channels() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return numChannels;
}

int CSoundCapture::sampleRate() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return rate;
}

QByteArray CSoundCapture::data() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

qint64 CSoundCapture::frames() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return recorded.size() / (2 * numChannels);
}

QByteArray CSoundCapture::heardData() const
{
    std::lock_guard<std::mutex> lock(mutex);
    const int frameBytes = 2 * numChannels;
    QByteArray out;
    qint64 from = 0;
    // The gaps are in order of their place, since the data only grows until the next open. With
    // 100 frames and a gap of 10 at frame 40, the result is 40 frames, 10 silent ones and 60 more.
    for (const auto &g : gaps) {
        out.append(recorded.mid(int(from * frameBytes), int((g.first - from) * frameBytes)));
        out.append(QByteArray(int(std::min<qint64>(g.second, 1 << 26) * frameBytes), '\0'));
        from = g.first;
    }
    out.append(recorded.mid(int(from * frameBytes)));
    return out;
}

qint64 CSoundCapture::heardFrames() const
{
    std::lock_guard<std::mutex> lock(mutex);
    qint64 n = recorded.size() / (2 * numChannels);
    for (const auto &g : gaps)
        n += g.second;
    return n;
}

double CSoundCapture::startClock() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return openClock;
}

qint64 CSoundCapture::frameAtClock(double clockSec) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return roundHalfAway64((clockSec - openClock) * rate);
}

bool CSoundCapture::saveWave(const QString &fileName, QString *error, qint64 firstFrame) const
{
    const QByteArray heard = heardData();
    QByteArray file;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const int frameBytes = 2 * numChannels;
        const qint64 total = heard.size() / frameBytes;
        // A head of silence is bounded by the recording itself (a wrong clock
        // cannot make a huge file).
        const qint64 first = std::clamp<qint64>(firstFrame, -total, total);
        // With 1000 frames heard, 200 cuts the first 200, -200 puts 200 silent ones in front, and
        // -5000 is held to -1000.
        const QByteArray body = first >= 0 ? heard.mid(int(first * frameBytes))
                                           : QByteArray(int(-first * frameBytes), '\0') + heard;
        const quint32 dataBytes = quint32(body.size());
        file.reserve(int(44 + dataBytes));
        file.append("RIFF");
        // Counts what follows this field: the 44 header bytes without the first 8, plus the
        // samples.
        appendLe(file, 36 + dataBytes, 4);
        file.append("WAVEfmt ");
        appendLe(file, 16, 4);
        appendLe(file, 1, 2); // integer PCM
        appendLe(file, quint32(numChannels), 2);
        appendLe(file, quint32(rate), 4);
        appendLe(file, quint32(rate * 2 * numChannels), 4);
        appendLe(file, quint32(2 * numChannels), 2);
        appendLe(file, 16, 2);
        file.append("data");
        appendLe(file, dataBytes, 4);
        file.append(body);
    }
    // The mutex is free again here, so a slow disk does not hold up write. A failure midway can
    // leave an incomplete file behind.
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file) != file.size() || !f.flush()) {
        if (error)
            *error = "cannot write " + fileName;
        return false;
    }
    return true;
}
