#pragma once
// The frames of the command channel, in both directions: a 4-byte payload
// length n (signed, little-endian), then n payload bytes, a QDataStream of
// version 17 in its default big-endian order. A request holds the command
// (qint32) and its arguments, a reply the result (qint32) and its values, each
// list as a quint32 count followed by the values in QVariant form.
//
// Frames come from other processes, so reading never trusts them: a length
// outside 0..VLT_IPC_MAX_PAYLOAD ends the exchange before anything is
// allocated, and a payload is parsed from its own bytes only, accepting just
// the plain value types the commands use (booleans, numbers, texts), a count
// that fits the bytes left, and no bytes left over. Qt's own list reader would
// reserve by the stored count and recurse into nested lists.
//
// Any thread; the objects here are plain values.
#include <QByteArray>
#include <QString>
#include <QVariantList>

#include "VltIPCCommand.h"

class QIODevice;

namespace VltHelper {

// The cap of a payload: far above any command of the channel (a path, a
// title and a few numbers), far below anything that could hurt.
constexpr qint32 VLT_IPC_MAX_PAYLOAD = 1024 * 1024;
// The QDataStream version of the payload.
constexpr int VLT_IPC_STREAM_VERSION = 17;

// The 4-byte length followed by the payload.
QByteArray vltIPCFrame(const QByteArray &payload);
// Payloads of a request (command, args) and of a reply (result, results).
QByteArray vltIPCRequestPayload(const VltIPCCommand &cmd);
QByteArray vltIPCReplyPayload(const VltIPCCommand &cmd);

// Parses a whole payload; false (cmd untouched) when it is malformed.
bool vltIPCParseRequest(const QByteArray &payload, VltIPCCommand &cmd);
bool vltIPCParseReply(const QByteArray &payload, VltIPCCommand &cmd);
// The value list alone, from the list's first byte to the payload's end.
bool vltIPCParseValueList(const char *data, int size, QVariantList &out);

// Gathers the frames of one connection from the bytes as they arrive. The
// buffer never holds more than one frame and grows only with bytes that came.
class VltIPCFrameReader
{
public:
    enum Status
    {
        NeedMore, // no whole frame yet
        Frame,    // payload holds the next frame's payload
        Bad,      // the length is outside the cap: the connection must end
    };

    // Reads from the device only what the frame in progress still lacks, then
    // reports; call again while the device has bytes.
    Status readFrom(QIODevice &device, QByteArray &payload);
    // The same from bytes already read; consumes what it takes from the front.
    Status take(QByteArray &bytes, QByteArray &payload);
    // True while part of a frame is held.
    bool inFrame() const { return !m_buffer.isEmpty(); }
    // The bytes of the frame in progress held here.
    qint64 bufferedBytes() const { return m_buffer.size(); }
    void clear() { m_buffer.clear(); }

private:
    // Bytes still missing of the frame in progress; -1 for a bad length.
    qint64 missing() const;
    QByteArray m_buffer;
};

} // namespace VltHelper
