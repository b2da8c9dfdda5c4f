#pragma once
// The program's one audio output: a thread of its own with a software mixer in
// front of an output device in push mode. Producers ("channels", each known by
// a positive key) add float samples into a shared ring at their own write
// positions; the thread converts what the active producers have delivered into
// 16-bit signed little-endian PCM and writes it to the device in whole device
// periods. It estimates which frame is audible now (playPos) and tells each
// producer whether it needs more data, which keeps producers one latency ahead
// of the listener. Every position counts frames from the last setFormat: a
// producer's frame f becomes audible when playPos reaches f.
//
// The device is a system output (Qt Multimedia) or, when one is set, a capture
// (CSoundCapture) that keeps what it is given.
//
// All operations may be called from any thread; those touching channels, rings
// or positions take the mutex. The mixer pass runs only on the output thread.
#include <QAudioDeviceInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CSoundCapture;
class CSoundDevice;
class CSoundDeviceQt;

class CSoundOutput : public QThread
{
    Q_OBJECT
public:
    // The default device, stereo, 44100 Hz, 10 s of ring and 0.2 s of latency.
    // With a capture the output plays into it and never touches the system's
    // devices; without one it takes the system's device information now.
    explicit CSoundOutput(CSoundCapture *capture = nullptr);
    ~CSoundOutput() override;

    // The capture to play into from the next start on (not owned); null: the
    // system's devices.
    void setCapture(CSoundCapture *capture);

    // Stops the output, then sets the device (empty: the system's default), the
    // channel count and the frames of rate, ring and device buffer (latency);
    // removes all channels and resets positions and rings.
    void setFormat(const QString &deviceName, bool stereo, int sampleRate, double ringSec, double latencySec);
    // Opens the device and starts the output thread; true at once when it
    // already runs. False with lastError when the device does not open.
    bool start();
    // Ends the output thread and removes all channels.
    void stop();

    // A new inactive channel writing from the current output position.
    int addChannel();
    void setChannelActive(int key, bool active);
    // Producers: where the channel's next block starts; writtenPos for an unknown key.
    qint64 channelWritePos(int key) const;
    // Producers: true while the channel is less than one latency ahead of the
    // listener; false for an unknown key.
    bool channelNeedsData(int key) const;
    // Producers: seconds until the channel needs data (0 when it does now), so a
    // producer can sleep that long instead of polling; 0.01 for an unknown key.
    double channelNeedsDataInSec(int key) const;
    // Producers: adds a block (either side may be absent, not both; equal
    // lengths) at the channel's write position and advances it. In mono output
    // the same vector given twice counts once, two vectors give their mean.
    void writeBufferData(int key, const std::vector<float> *left, const std::vector<float> *right);

    // The program clock at which frame pos is heard, and the frame heard at a
    // program-clock moment, by the latest estimate of the device's position
    // (before the first pass: frame 0 at the moment the device opened).
    double clockOfPosition(qint64 pos) const;
    qint64 positionAtClock(double clockSec) const;
    // Waits (at most timeoutSec) until the device plays what it was given, so
    // the two conversions above follow the device; false on the timeout. Not on
    // the output thread.
    bool waitUntilPlaying(double timeoutSec) const;

    double latencySec() const;
    int sampleRate() const;
    bool isStereo() const;
    QString lastError() const;
    // Ring length and positions, for tests and diagnostics.
    int ringFrameCount() const;
    qint64 playPosition() const;
    qint64 writtenPosition() const;

    // The names of the system's audio output devices a user can pick, in the
    // system's order (see pickableDevices).
    static QStringList deviceNames();
    // What the system reports of one output device.
    struct DeviceReport
    {
        QString name;
        QString realm;     // the audio plug-in that lists it: "alsa", or a sound server's
        bool canPlay = false; // it reports sample rates and codecs, so it can be opened
    };
    // The devices worth offering beside the default device: named ones that can
    // be opened; a sound server's devices (its sinks) where a server lists any,
    // since ALSA's devices then only reach the same server through aliases; else
    // ALSA's devices but the default device itself.
    static QStringList pickableDevices(const QList<DeviceReport> &devices, const QString &defaultName);
    // Takes the system's default and all output devices now.
    void updateDeviceInfo();

    // ---- one pass on the calling thread, for benchmarks: only while the
    // output thread does not run.
    // Opens the capture or the system device; false with lastError.
    bool openDevice();
    void closeDevice();
    // One mixer pass without the sleep that follows it in timerFunc.
    void mixerPass();

public slots:
    // One mixer pass, then 10 ms of sleep (output thread only).
    void timerFunc();

protected:
    void run() override;

private:
    struct Channel
    {
        int key;
        bool active;
        float gain;
        qint64 writePos;
    };

    // The frame heard now by the latest device position; under the mutex.
    qint64 heardNow() const;
    Channel *findChannel(int key);
    const Channel *findChannel(int key) const;
    int bytesPerFrame() const { return stereo ? 4 : 2; }

    QString deviceName;
    bool stereo = true;
    int rate = 44100;
    int ringFrames = 441000;
    int bufferFrames = 8820;
    std::vector<Channel> channels;
    float masterGain = 1.0f;
    qint64 playPos = 0;
    qint64 writtenPos = 0;
    qint64 lastDevicePos = -1;
    double lastDevicePosTime = 0.0;
    double deviceOpenClock = 0.0;
    std::vector<float> rings[2];
    std::atomic<int> running{0};
    std::atomic<int> startResult{0};
    mutable std::recursive_mutex mutex;
    QString error;
    bool deviceInfoTaken = false;
    QString cachedDeviceName;
    QAudioDeviceInfo defaultDevice;
    QList<QAudioDeviceInfo> devices;
    CSoundCapture *capture = nullptr;
    std::unique_ptr<CSoundDeviceQt> systemDevice;
    CSoundDevice *device = nullptr;
    std::vector<qint16> pcm;
};
