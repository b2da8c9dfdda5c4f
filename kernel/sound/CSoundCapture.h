#pragma once
// An audio output that plays into memory: it takes frames at the format's rate
// on the program clock, reports its buffer, free room and period as a device
// does, and keeps every byte written since it was opened, so tests and the
// analysis tool can see exactly what the mixer handed to the device. Where the
// mixer falls behind, the device would play silence: the capture notes where and
// how long, so that what was heard can be rebuilt, frame n of it heard n / rate
// seconds after the capture was opened (startClock).
//
// The mixer opens and feeds it on its thread; the owner may read it, stop it
// and save it from any thread (its own mutex guards it).
#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "kernel/sound/CSoundDevice.h"

class CSoundCapture : public CSoundDevice
{
public:
    // periodFrames 0: a quarter of the buffer, at least one frame.
    explicit CSoundCapture(int periodFrames = 0);

    // Starts a new recording: 16-bit frames of the given channels and rate into a
    // buffer of bufferBytes; the clock of consumption starts now.
    void open(int channels, int sampleRate, int bufferBytes);
    void close();

    bool isStopped() const override;
    int bufferSize() const override;
    int bytesFree() const override;
    int periodSize() const override;
    qint64 write(const char *data, qint64 len) override;

    // Puts the capture into the stopped state as a device that failed would be.
    void setStopped(bool stopped);
    // How often the mixer asked for the state (once per mixer pass).
    int stateQueries() const { return queries.load(); }

    int channels() const;
    int sampleRate() const;
    // Everything written since open, and its length in frames.
    QByteArray data() const;
    qint64 frames() const;
    // What was heard: the data with the silence of the under-runs where they
    // happened, and its length in frames.
    QByteArray heardData() const;
    qint64 heardFrames() const;
    // Program clock (seconds) at which frame 0 is heard: the moment of open.
    double startClock() const;
    // The frame of what was heard at a program-clock moment (may lie outside).
    qint64 frameAtClock(double clockSec) const;
    // What was heard as a 16-bit PCM WAVE file from firstFrame on (a negative
    // first frame puts that much silence in front); false with the reason.
    bool saveWave(const QString &fileName, QString *error, qint64 firstFrame = 0) const;

private:
    // Frames played by now (at most those written); under the mutex.
    void consume() const;

    mutable std::mutex mutex;
    mutable std::atomic<int> queries{0};
    int requestedPeriodFrames;
    int numChannels = 1;
    int rate = 1;
    int bufferBytes = 0;
    int periodBytes = 0;
    bool opened = false;
    bool stopped = false;
    QByteArray recorded;
    // Under-runs: (frames of data written before, silent frames), in order.
    // Mutable: they are noted as time passes, also while the state is looked at.
    mutable std::vector<std::pair<qint64, qint64>> gaps;
    mutable double consumedFrames = 0.0;
    mutable double lastClock = 0.0;
    double openClock = 0.0;
};
