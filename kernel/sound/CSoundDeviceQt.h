#pragma once
// A system audio output through Qt Multimedia's QAudioOutput in push mode.
//
// Mixer thread only: created, used and deleted on the thread that runs the
// mixer's event loop (the audio output belongs to that thread).
#include <QAudioDeviceInfo>
#include <QAudioFormat>

#include <memory>

#include "kernel/sound/CSoundDevice.h"

class QAudioOutput;
class QIODevice;

class CSoundDeviceQt : public CSoundDevice
{
public:
    CSoundDeviceQt();
    ~CSoundDeviceQt() override;

    // Creates the audio output with a buffer of bufferBytes and starts it in push
    // mode. False when there is no device to write to or the output reports an
    // error; then nothing stays open.
    bool open(const QAudioDeviceInfo &info, const QAudioFormat &format, int bufferBytes);
    // Stops and deletes the audio output.
    void close();

    bool isStopped() const override;
    int bufferSize() const override;
    int bytesFree() const override;
    int periodSize() const override;
    qint64 write(const char *data, qint64 len) override;

private:
    std::unique_ptr<QAudioOutput> audioOutput;
    QIODevice *device = nullptr; // owned by audioOutput
};
