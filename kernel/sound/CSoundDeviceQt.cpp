/*
 * Wraps a QAudioOutput, whose start() yields the QIODevice that write() feeds; with nothing open
 * the queries report a stopped device and 0 bytes.
 */
#include "kernel/sound/CSoundDeviceQt.h"

#include <QAudioOutput>

CSoundDeviceQt::CSoundDeviceQt() = default;

CSoundDeviceQt::~CSoundDeviceQt()
{
    close();
}

bool CSoundDeviceQt::open(const QAudioDeviceInfo &info, const QAudioFormat &format, int bufferBytes)
{
    close();
    audioOutput.reset(new QAudioOutput(info, format));
    // Has to precede start(), since QAudioOutput takes a buffer size only until then.
    audioOutput->setBufferSize(bufferBytes);
    device = audioOutput->start();
    if (!device || audioOutput->error() != QAudio::NoError) {
        close();
        return false;
    }
    return true;
}

void CSoundDeviceQt::close()
{
    // open(), its failure path and the destructor all come through here, so closing with nothing
    // open has to do nothing.
    if (audioOutput)
        audioOutput->stop();
    audioOutput.reset();
    device = nullptr;
}

bool CSoundDeviceQt::isStopped() const
{
    return !audioOutput || audioOutput->state() == QAudio::StoppedState;
}

int CSoundDeviceQt::bufferSize() const
{
    return audioOutput ? audioOutput->bufferSize() : 0;
}

int CSoundDeviceQt::bytesFree() const
{
    return audioOutput ? audioOutput->bytesFree() : 0;
}

int CSoundDeviceQt::periodSize() const
{
    return audioOutput ? audioOutput->periodSize() : 0;
}

qint64 CSoundDeviceQt::write(const char *data, qint64 len)
{
    return device ? device->write(data, len) : 0;
}
