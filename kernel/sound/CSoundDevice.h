#pragma once
// What the mixer needs of an audio output opened in push mode: its state, its
// buffer, how much of it is free, its period and a way to write PCM bytes.
// Two kinds exist: the system's devices (CSoundDeviceQt) and a capture that
// keeps what it is given (CSoundCapture), for tests and the analysis tool.
//
// Mixer thread only: the mixer opens, uses and closes a device on its own thread.
#include <QtGlobal>

class CSoundDevice
{
public:
    virtual ~CSoundDevice();

    // True when the device no longer plays (closed, or stopped after an error).
    virtual bool isStopped() const = 0;
    // Buffer length, free room and period, in bytes.
    virtual int bufferSize() const = 0;
    virtual int bytesFree() const = 0;
    virtual int periodSize() const = 0;
    // Hands bytes to the device; returns how many it took.
    virtual qint64 write(const char *data, qint64 len) = 0;
};
