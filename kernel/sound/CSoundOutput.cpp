/*
 * Mixes the float blocks of several producers in a ring and feeds the sum as 16-bit PCM to an
 * output device from a thread of its own. Producers add samples at their channel's position; the
 * mixer pass reads the cells from writtenPos on, empties them and hands them over, then pulls up
 * channels that fell behind. The pair lastDevicePos and lastDevicePosTime, renewed in the passes,
 * anchors the conversions between frames and program clock. One recursive mutex guards this state,
 * and whoever waits for the thread to end must not hold it.
 */
#include "kernel/sound/CSoundOutput.h"

#include <QAudioFormat>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

#include "ProgramClock.h"
#include "Rounding.h"
#include "ToolsErr.h"
#include "kernel/sound/CSoundCapture.h"
#include "kernel/sound/CSoundDeviceQt.h"

CSoundOutput::CSoundOutput(CSoundCapture *captureDevice) : capture(captureDevice)
{
    setFormat(QString(), true, 44100, 10.0, 0.2);
    if (!capture)
        updateDeviceInfo();
}

CSoundOutput::~CSoundOutput()
{
    // The thread uses the members, so it has to be gone before they are destroyed: stop() returns
    // once running is 0, wait() once run() has really returned.
    stop();
    wait();
}

void CSoundOutput::setCapture(CSoundCapture *captureDevice)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    capture = captureDevice;
}

void CSoundOutput::setFormat(const QString &name, bool isStereo, int sampleRate, double ringSec, double latencySec)
{
    // The wait comes before the lock: the output thread takes the mutex in its passes and in
    // closeDevice(), so waiting with the mutex held would deadlock.
    stop();
    if (isRunning())
        wait();
    std::lock_guard<std::recursive_mutex> lock(mutex);
    deviceName = name;
    stereo = isStereo;
    rate = sampleRate < 2 ? 1 : sampleRate;
    ringFrames = roundHalfAway(rate * ringSec);
    if (ringFrames < 2)
        ringFrames = 1;
    // The device buffer is never longer than the ring. At 44100 Hz, 10 s and 0.2 s give 441000
    // ring frames and 8820 buffer frames.
    bufferFrames = std::min(roundHalfAway(rate * latencySec), ringFrames);
    if (bufferFrames < 2)
        bufferFrames = 1;
    channels.clear();
    playPos = 0;
    writtenPos = 0;
    // -1 means that no pass has measured the device yet; the clock conversions then count from
    // deviceOpenClock.
    lastDevicePos = -1;
    for (std::vector<float> &ring : rings)
        ring.assign(size_t(ringFrames), 0.0f);
}

bool CSoundOutput::start()
{
    if (running.load() > 0)
        return true;
    // An earlier thread may have set running to 0 and still be leaving run(); QThread::start()
    // does nothing while a thread runs.
    wait();
    running = 1;
    startResult = -1;
    QThread::start(QThread::TimeCriticalPriority);
    // The device is opened on the new thread, so its result comes back through startResult: -1
    // pending, 0 failed, 1 open.
    while (startResult.load() == -1)
        QThread::msleep(10);
    if (startResult.load() == 0) {
        wait();
        return false;
    }
    return true;
}

void CSoundOutput::stop()
{
    if (running.load() > 0) {
        // Ends exec() in run(), which then closes the device and sets running to 0. closeDevice()
        // needs the mutex, so it is taken here only after the loop.
        exit(0);
        while (running.load() > 0)
            QThread::msleep(5);
    }
    std::lock_guard<std::recursive_mutex> lock(mutex);
    channels.clear();
}

int CSoundOutput::addChannel()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The new key is one above the highest in use. Channels are removed all at once, so keys begin
    // at 1 again after stop(), and a key kept from before may then name a new channel.
    int key = 0;
    for (const Channel &c : channels)
        key = std::max(key, c.key);
    channels.push_back({key + 1, false, 1.0f, writtenPos});
    return key + 1;
}

CSoundOutput::Channel *CSoundOutput::findChannel(int key)
{
    for (Channel &c : channels)
        if (c.key == key)
            return &c;
    return nullptr;
}

const CSoundOutput::Channel *CSoundOutput::findChannel(int key) const
{
    return const_cast<CSoundOutput *>(this)->findChannel(key);
}

void CSoundOutput::setChannelActive(int key, bool active)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (Channel *c = findChannel(key))
        c->active = active;
}

qint64 CSoundOutput::channelWritePos(int key) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const Channel *c = findChannel(key);
    return c ? c->writePos : writtenPos;
}

qint64 CSoundOutput::heardNow() const
{
    // The listener's position now, not as of the last mixer pass (up to 10 ms
    // old): producers then write each block one latency ahead, evenly, instead
    // of in bursts after each pass.
    if (lastDevicePos < 0)
        return playPos;
    // Runs on from the last measured position: 8820 measured 10 ms ago at 44100 Hz gives 8820 +
    // 441 = 9261. The result stays between playPos and writtenPos, and the max keeps the bounds in
    // the order std::clamp requires.
    return std::clamp(lastDevicePos + roundHalfAway64(rate * (getTimeSec() - lastDevicePosTime)), playPos,
                      std::max(playPos, writtenPos));
}

bool CSoundOutput::channelNeedsData(int key) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const Channel *c = findChannel(key);
    return c && c->writePos - heardNow() < bufferFrames;
}

double CSoundOutput::channelNeedsDataInSec(int key) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const Channel *c = findChannel(key);
    if (!c)
        return 0.01;
    // The 1 matches the strict comparison in channelNeedsData(): a channel exactly 8820 frames
    // ahead of the listener with an 8820-frame buffer needs data only after one more frame, so the
    // wait is 1 / rate.
    return std::max<qint64>(0, c->writePos - heardNow() - bufferFrames + 1) / double(rate);
}

void CSoundOutput::writeBufferData(int key, const std::vector<float> *left, const std::vector<float> *right)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    Channel *c = findChannel(key);
    if (!c)
        return;
    if (!left && !right)
        ERR("CSoundOutput::writeBufferData - No data specified");
    if (left && right && left->size() != right->size())
        ERR("CSoundOutput::writeBufferData - Different vector sizes");
    const std::vector<float> &first = left ? *left : *right;
    const size_t n = first.size();
    if (n == 0)
        return;
    const float g = c->gain;
    // Positions grow without wrapping, only the index wraps: in a ring of 441000 frames, position
    // 441005 is cell 5. Samples are added to the cell, since other channels may already have put
    // theirs there.
    size_t index = size_t(c->writePos % ringFrames);
    float *ring0 = rings[0].data();
    float *ring1 = rings[1].data();
    for (size_t j = 0; j < n; ++j) {
        if (stereo) {
            if (left)
                ring0[index] += (*left)[j] * g;
            if (right)
                ring1[index] += (*right)[j] * g;
        } else if (!left || !right || left == right) {
            // Compares the pointers, not the samples: equal content in two vectors takes the mean
            // below, which comes to the same value.
            ring0[index] += first[j] * g;
        } else {
            ring0[index] += ((*left)[j] + (*right)[j]) * g * 0.5f;
        }
        if (++index == size_t(ringFrames))
            index = 0;
    }
    c->writePos += qint64(n);
}

double CSoundOutput::latencySec() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return double(bufferFrames) / rate;
}

int CSoundOutput::sampleRate() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return rate;
}

bool CSoundOutput::isStereo() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return stereo;
}

QString CSoundOutput::lastError() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return error;
}

int CSoundOutput::ringFrameCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return ringFrames;
}

double CSoundOutput::clockOfPosition(qint64 pos) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (lastDevicePos < 0)
        return deviceOpenClock + double(pos) / rate;
    // Extrapolates in both directions without limits: with frame 8820 measured at clock 5.0 and
    // 44100 Hz, frame 13230 falls at 5.1.
    return lastDevicePosTime + double(pos - lastDevicePos) / rate;
}

qint64 CSoundOutput::positionAtClock(double clockSec) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (lastDevicePos < 0)
        return roundHalfAway64((clockSec - deviceOpenClock) * rate);
    return lastDevicePos + roundHalfAway64((clockSec - lastDevicePosTime) * rate);
}

bool CSoundOutput::waitUntilPlaying(double timeoutSec) const
{
    const double end = getTimeSec() + timeoutSec;
    for (;;) {
        {
            // The lock covers just the check, so the mixer can make its passes during the sleep. A
            // position of 0 is not enough: everything written is then still queued.
            std::lock_guard<std::recursive_mutex> lock(mutex);
            if (lastDevicePos > 0)
                return true;
        }
        if (getTimeSec() >= end)
            return false;
        QThread::msleep(1);
    }
}

qint64 CSoundOutput::playPosition() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return playPos;
}

qint64 CSoundOutput::writtenPosition() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return writtenPos;
}

QStringList CSoundOutput::deviceNames()
{
    QList<DeviceReport> reports;
    for (const QAudioDeviceInfo &info : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
        reports.append({info.deviceName(), info.realm(),
                        !info.supportedSampleRates().isEmpty() && !info.supportedCodecs().isEmpty()});
    return pickableDevices(reports, QAudioDeviceInfo::defaultOutputDevice().deviceName());
}

QStringList CSoundOutput::pickableDevices(const QList<DeviceReport> &devices, const QString &defaultName)
{
    const QString alsa = QStringLiteral("alsa");
    // Needs a pass of its own over the whole list, because a server's device may come after the
    // ALSA devices it rules out.
    bool serverLists = false;
    for (const DeviceReport &d : devices)
        serverLists |= d.canPlay && !d.name.isEmpty() && d.realm != alsa;
    QStringList names;
    for (const DeviceReport &d : devices) {
        if (d.name.isEmpty() || !d.canPlay || names.contains(d.name))
            continue;
        if (d.realm == alsa && (serverLists || d.name == defaultName))
            continue;
        names << d.name;
    }
    return names;
}

void CSoundOutput::updateDeviceInfo()
{
    // The system is asked before this function takes the lock. openDevice() calls it with the
    // mutex already held, which works because the mutex is recursive.
    const QAudioDeviceInfo def = QAudioDeviceInfo::defaultOutputDevice();
    const QList<QAudioDeviceInfo> all = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Notes the name the lists were taken for; openDevice() takes them anew when the name has
    // changed since.
    cachedDeviceName = deviceName;
    defaultDevice = def;
    devices = all;
    deviceInfoTaken = true;
}

bool CSoundOutput::openDevice()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const int channelCount = stereo ? 2 : 1;
    if (capture) {
        capture->open(channelCount, rate, bufferFrames * bytesPerFrame());
        device = capture;
        // Uses the capture's own start moment, so that frame 0 has the same clock time here and
        // there.
        deviceOpenClock = capture->startClock();
        return true;
    }
    if (!deviceInfoTaken || deviceName != cachedDeviceName)
        updateDeviceInfo();
    QAudioDeviceInfo info;
    if (deviceName.isEmpty()) {
        info = defaultDevice;
    } else {
        for (const QAudioDeviceInfo &d : devices)
            if (d.deviceName() == deviceName) {
                info = d;
                break;
            }
        if (info.isNull()) {
            error = tr("Fehler beim Öffnen von Sound-Ausgabe: '%1' ist kein gültiges Gerät.").arg(deviceName);
            return false;
        }
    }
    QAudioFormat format;
    format.setChannelCount(channelCount);
    format.setSampleRate(rate);
    format.setSampleSize(16);
    format.setCodec("audio/pcm");
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    const QString openError = deviceName.isEmpty()
                                  ? tr("Fehler beim Öffnen von Standard-Sound-Ausgabe-Gerät.")
                                  : tr("Fehler beim Öffnen von Sound-Ausgabe-Gerät '%1'.").arg(deviceName);
    // A system without any output has no default device: nothing to open.
    if (info.isNull()) {
        error = openError;
        return false;
    }
    if (!info.isFormatSupported(format)) {
        error = tr("Fehler beim Öffnen von Sound-Ausgabe: Das gewünschte Format (%1, Sample-Rate %2) wird nicht "
                   "unterstützt.")
                    .arg(stereo ? tr("Stereo") : tr("Mono"))
                    .arg(rate);
        return false;
    }
    systemDevice.reset(new CSoundDeviceQt);
    if (!systemDevice->open(info, format, bufferFrames * bytesPerFrame())) {
        systemDevice.reset();
        error = openError;
        return false;
    }
    // device only points to what systemDevice owns, so closeDevice() clears it before the reset.
    device = systemDevice.get();
    deviceOpenClock = getTimeSec();
    return true;
}

void CSoundOutput::run()
{
    if (!openDevice()) {
        running = 0;
        startResult = 0;
        return;
    }
    startResult = 1;
    QTimer timer;
    timer.setInterval(0);
    // The context is the timer, which lives on this thread. The CSoundOutput object belongs to the
    // thread that created it, and with it as context the pass would run there.
    connect(&timer, &QTimer::timeout, &timer, [this] { timerFunc(); });
    timer.start();
    exec();
    timer.stop();
    // Comes before running = 0, since stop() takes that value as the sign that the device is
    // closed.
    closeDevice();
    running = 0;
}

void CSoundOutput::closeDevice()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    device = nullptr;
    if (capture)
        capture->close();
    systemDevice.reset();
}

void CSoundOutput::timerFunc()
{
    // The pass releases the mutex before the sleep, which gives the producers their time to write.
    mixerPass();
    // Also after a pass that found the device stopped: the timer fires at once
    // again, and this time-critical thread must not spin.
    QThread::msleep(10);
}

void CSoundOutput::mixerPass()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!device || device->isStopped())
        return;
    const double now = getTimeSec();
    const int bpf = bytesPerFrame();
    // What was written less what is still queued has been played: with 4-byte frames, a 35280-byte
    // buffer with 17640 free holds 4410 frames, so at writtenPos 13230 the device is at 8820.
    const qint64 queued = (device->bufferSize() - device->bytesFree()) / bpf;
    const qint64 devicePos = std::clamp<qint64>(writtenPos - queued, 0, writtenPos);
    // A device with nothing queued does not advance: its position is not
    // extrapolated past what it was given.
    if (devicePos != lastDevicePos || queued == 0) {
        // While the reported position stands still with data queued, the old time is kept, so the
        // estimate below runs on between the device's steps.
        lastDevicePos = devicePos;
        lastDevicePosTime = now;
    }
    const qint64 estimate = lastDevicePos + roundHalfAway64(rate * (now - lastDevicePosTime));
    // Never moves back when a new measurement falls behind the estimate, and never passes what was
    // written.
    playPos = std::min(std::max(playPos, estimate), writtenPos);

    // The furthest active channel decides how much goes out; one that lags does not hold it back
    // and is simply missing from the mix. With no active channel the -1 leads to 0 available
    // frames.
    qint64 furthest = -1;
    for (const Channel &c : channels)
        if (c.active)
            furthest = std::max(furthest, c.writePos);
    qint64 available = std::max<qint64>(0, furthest - writtenPos);

    // At least 1, so that the loop below advances even when the device reports no period.
    const int period = std::max(1, device->periodSize() / bpf);
    const int outChannels = stereo ? 2 : 1;
    if (pcm.size() < size_t(period * outChannels))
        pcm.resize(size_t(period * outChannels));
    // Only whole periods go out: of 1000 available frames with a period of 441, two periods are
    // written and 118 frames wait for a later pass. The free room is asked again each time, as
    // every write uses some.
    while (available >= period && device->bytesFree() / bpf >= period) {
        qint16 *out = pcm.data();
        size_t index = size_t(writtenPos % ringFrames);
        for (int i = 0; i < period; ++i) {
            for (int c = 0; c < outChannels; ++c) {
                float &cell = rings[c][index];
                // The sum of several channels can exceed full scale, and without the limit the
                // conversion to qint16 would overflow. 1.0 becomes 32767 and -1.0 becomes -32767.
                const double v = std::clamp(double(cell * masterGain), -1.0, 1.0);
                *out++ = qToLittleEndian(qint16(roundHalfAway(v * 32767.0)));
                // Emptied once read, because producers add to the cell when the ring comes round
                // again.
                cell = 0.0f;
            }
            if (++index == size_t(ringFrames))
                index = 0;
        }
        device->write(reinterpret_cast<const char *>(pcm.data()), qint64(period) * bpf);
        writtenPos += period;
        available -= period;
    }
    // Frames before writtenPos are already converted, so a block added there would sound one lap
    // of the ring later. A channel at 8000 moves up to 8820 when that much is written, inactive
    // ones too.
    for (Channel &c : channels)
        if (c.writePos < writtenPos)
            c.writePos = writtenPos;
}
