#pragma once
// Windows Media input for Linux: the asynchronous reader that the Windows Media
// reader expects (open, header with the duration, outputs and their formats,
// start, PCM samples delivered on a callback thread, end of file, stop, close,
// each answered by a status notification), decoding over FFmpeg. ".wma", ".wmv"
// and ".asf" files really decode; so does anything else FFmpeg reads.
#include <QString>
#include <QtGlobal>

namespace wmf {

// Results as 32-bit status codes: negative is a failure.
using WmResult = qint32;
constexpr WmResult WM_OK = 0;
constexpr WmResult WM_E_FAIL = qint32(0x80004005);
constexpr WmResult WM_E_INVALIDARG = qint32(0x80070057);
constexpr WmResult WM_E_UNEXPECTED = qint32(0x8000FFFF);
constexpr WmResult WM_E_NOT_FOUND = qint32(0x80070490);
inline bool wmFailed(WmResult r) { return r < 0; }

// Status notifications, numbered as the reader's callers know them.
enum WmStatus : int {
    WM_STATUS_ERROR = 0,
    WM_STATUS_OPENED = 1,
    WM_STATUS_EOF = 4,
    WM_STATUS_MISSING_CODEC = 10,
    WM_STATUS_STARTED = 11,
    WM_STATUS_STOPPED = 12,
    WM_STATUS_CLOSED = 13,
};

enum class WmMajorType { Audio, Video, Other };

// The audio format block of an output (the 18-byte wave format record).
struct WmWaveFormat
{
    quint16 formatTag = 0; // 1: integer PCM
    quint16 channels = 0;
    quint32 samplesPerSec = 0;
    quint32 avgBytesPerSec = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0;
    quint16 extraSize = 0;
};

struct WmMediaType
{
    WmMajorType major = WmMajorType::Other;
    bool isWaveFormat = false; // the format block is a wave format record
    quint32 formatSize = 0;    // bytes of the format block
    WmWaveFormat wave;
};

// One buffer of interleaved PCM frames, valid during the onSample call.
class WmBuffer
{
public:
    virtual WmResult getBufferAndLength(const quint8 **data, quint32 *length) = 0;

protected:
    ~WmBuffer() = default;
};

// Receives the reader's notifications and samples on the reader's own thread.
// Reference counted: the reader holds a reference from open until it is released.
class WmReaderCallback
{
public:
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual WmResult onStatus(WmStatus status, WmResult result, void *context) = 0;
    virtual WmResult onSample(quint32 output, qint64 sampleTime, qint64 duration, quint32 flags,
                              WmBuffer &buffer, void *context) = 0;

protected:
    virtual ~WmReaderCallback() = default;
};

class WmReaderImpl;

// Times are in 100-nanosecond units; deliverTime with all bits set delivers
// the whole file. Every call returns at once; open, start,
// stop and close are answered later through onStatus. Calls come from one
// thread (the reading thread); notifications from the reader's thread.
class WmReader
{
public:
    static WmResult create(WmReader **reader);
    // Ends the reader's thread and frees the reader.
    void release();

    // Opens asynchronously; the opened notification carries the result.
    WmResult open(const QString &fileName, WmReaderCallback *callback, void *context);
    // The header's "Duration" of stream 0: the play length.
    WmResult getDuration(qint64 &duration);
    WmResult getOutputCount(quint32 &count);
    // Audio outputs are offered as 16-bit PCM with the stream's channels and rate.
    WmResult getOutputMediaType(quint32 output, WmMediaType &type);
    // With the user's clock, samples are delivered up to the time given to
    // deliverTime, as fast as they decode; otherwise at playing speed.
    WmResult setUserProvidedClock(bool on);
    WmResult deliverTime(quint64 time);
    WmResult start(qint64 startTime, qint64 duration, float rate, void *context);
    WmResult stop();
    WmResult close();

private:
    WmReader();
    ~WmReader();
    WmReaderImpl *d;
};

} // namespace wmf
