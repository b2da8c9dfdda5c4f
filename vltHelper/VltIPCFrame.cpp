/*
 * Turns commands into length-prefixed byte frames and back. Writing goes through QDataStream,
 * while reading is done by hand: VltIPCFrameReader collects one frame from the arriving bytes, and
 * a Cursor then walks its payload value by value. Each parse step returns false at the first
 * mismatch, and the outer functions fill their outputs only after everything fitted. The length
 * prefix is little-endian but the payload big-endian, so the two need different conversions.
 */
#include "VltIPCFrame.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace VltHelper {

namespace {

// The smallest value in QVariant form: type (4), null flag (1), a bool (1).
constexpr int MIN_VALUE_BYTES = 6;

QByteArray payloadOf(qint32 head, const QVariantList &values)
{
    QByteArray bytes;
    QDataStream ds(&bytes, QIODevice::WriteOnly);
    // Version and byte order determine the bytes written, so both are fixed before the first
    // value. A head of 5 with no values gives 8 bytes: 00 00 00 05 for the head and 00 00 00 00
    // for the count.
    ds.setVersion(VLT_IPC_STREAM_VERSION);
    ds.setByteOrder(QDataStream::BigEndian);
    ds << head << values;
    return bytes;
}

// A reader over the payload's bytes that never reads past them.
class Cursor
{
public:
    // Keeps a pointer into the caller's bytes without copying them, so they must outlive the
    // cursor.
    Cursor(const char *data, int size) : m_data(data), m_left(size) {}
    int left() const { return m_left; }
    // On success at points to the n bytes taken and the cursor moves past them; on failure nothing
    // moves.
    bool take(int n, const char *&at)
    {
        if (n < 0 || n > m_left)
            return false;
        at = m_data;
        m_data += n;
        m_left -= n;
        return true;
    }
    template <typename T>
    bool big(T &value)
    {
        const char *at = nullptr;
        if (!take(int(sizeof(T)), at))
            return false;
        value = qFromBigEndian<T>(at);
        return true;
    }

private:
    const char *m_data;
    int m_left;
};

// An integer as the stream stores it (Wire, big-endian) into the QVariant type
// Qt's reader would give it (Value).
template <typename Wire, typename Value>
bool takeNumber(Cursor &c, QVariant &out)
{
    Wire v = 0;
    if (!c.big(v))
        return false;
    out = QVariant::fromValue(Value(v));
    return true;
}

bool parseValue(Cursor &c, QVariant &out)
{
    quint32 type = 0;
    quint8 nullFlag = 0;
    // The null flag must be 0 or 1 but is not carried over into the value; the value's bytes are
    // read in either case.
    if (!c.big(type) || !c.big(nullFlag) || nullFlag > 1)
        return false;
    switch (type) {
    case QMetaType::Bool: {
        quint8 b = 0;
        if (!c.big(b))
            return false;
        out = QVariant(b != 0);
        return true;
    }
    case QMetaType::Int:
        return takeNumber<qint32, int>(c, out);
    case QMetaType::UInt:
        return takeNumber<quint32, uint>(c, out);
    case QMetaType::LongLong:
        return takeNumber<qint64, qlonglong>(c, out);
    case QMetaType::ULongLong:
        return takeNumber<quint64, qulonglong>(c, out);
    case QMetaType::Double: {
        // Read as a 64-bit integer to get the byte order right; the same bits are then copied into
        // the double.
        quint64 bits = 0;
        if (!c.big(bits))
            return false;
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        out = QVariant(d);
        return true;
    }
    case QMetaType::QString: {
        quint32 bytes = 0;
        if (!c.big(bytes))
            return false;
        // This length marks a null string, as opposed to length 0 for an empty one. It is odd, so
        // it must be handled before the check for an even count.
        if (bytes == 0xffffffffu) {
            out = QVariant(QString());
            return true;
        }
        // UTF-16 in the stream's order: an even count within the bytes left.
        const char *at = nullptr;
        // The length is compared unsigned before the cast to int, where a value such as 0x80000002
        // would turn negative. The text "AB" takes 4 bytes: 00 41 00 42.
        if ((bytes & 1u) != 0 || bytes > quint32(c.left()) || !c.take(int(bytes), at))
            return false;
        QString s(int(bytes / 2), Qt::Uninitialized);
        for (int i = 0; i < s.size(); ++i)
            s[i] = QChar(qFromBigEndian<quint16>(at + 2 * i));
        out = QVariant(s);
        return true;
    }
    default:
        // Lists, maps and every other type: the commands carry none.
        return false;
    }
}

bool parseList(Cursor &c, QVariantList &out)
{
    // If 20 bytes follow the count, it may be at most 20 / 6 = 3; a count of 4 is refused before
    // reserve is called.
    quint32 count = 0;
    if (!c.big(count))
        return false;
    // Before anything is sized by it: the count must fit the bytes there are.
    if (count > quint32(c.left() / MIN_VALUE_BYTES))
        return false;
    QVariantList values;
    values.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        QVariant v;
        if (!parseValue(c, v))
            return false;
        values.append(v);
    }
    out = values;
    return true;
}

bool parsePayload(const QByteArray &payload, qint32 &head, QVariantList &values)
{
    Cursor c(payload.constData(), payload.size());
    qint32 h = 0;
    QVariantList list;
    // Bytes left over after the last value make the payload malformed too. Head and values are
    // first read into locals, so a failure leaves the caller's variables alone.
    if (!c.big(h) || !parseList(c, list) || c.left() != 0)
        return false;
    head = h;
    values = list;
    return true;
}

} // namespace

QByteArray vltIPCFrame(const QByteArray &payload)
{
    QByteArray frame(4, '\0');
    qToLittleEndian<qint32>(payload.size(), frame.data());
    frame.append(payload);
    return frame;
}

QByteArray vltIPCRequestPayload(const VltIPCCommand &cmd) { return payloadOf(cmd.command, cmd.args); }

QByteArray vltIPCReplyPayload(const VltIPCCommand &cmd) { return payloadOf(cmd.result, cmd.results); }

bool vltIPCParseRequest(const QByteArray &payload, VltIPCCommand &cmd)
{
    qint32 command = 0;
    QVariantList args;
    if (!parsePayload(payload, command, args))
        return false;
    cmd.command = command;
    cmd.args = args;
    return true;
}

bool vltIPCParseReply(const QByteArray &payload, VltIPCCommand &cmd)
{
    qint32 result = 0;
    QVariantList results;
    if (!parsePayload(payload, result, results))
        return false;
    cmd.result = result;
    cmd.results = results;
    return true;
}

// The data starts at the list's count, with no head before it; null data or a negative size is
// refused.
bool vltIPCParseValueList(const char *data, int size, QVariantList &out)
{
    if (!data || size < 0)
        return false;
    Cursor c(data, size);
    QVariantList list;
    if (!parseList(c, list) || c.left() != 0)
        return false;
    out = list;
    return true;
}

// Asks for the 4 length bytes first, since the total is unknown until then. For a length of 10 it
// returns 4 on an empty buffer, 10 once the prefix is held, and 0 when 14 bytes are there.
qint64 VltIPCFrameReader::missing() const
{
    if (m_buffer.size() < 4)
        return 4 - m_buffer.size();
    const qint32 n = qFromLittleEndian<qint32>(m_buffer.constData());
    if (n < 0 || n > VLT_IPC_MAX_PAYLOAD)
        return -1;
    return 4 + qint64(n) - m_buffer.size();
}

VltIPCFrameReader::Status VltIPCFrameReader::readFrom(QIODevice &device, QByteArray &payload)
{
    // Never more than the frame still needs, so that the next frame's bytes stay
    // in the device.
    QByteArray chunk;
    for (;;) {
        // Runs before each read, so a bad length returns here and missing() below is always
        // positive. A 10-byte payload needs at least two reads, one of 4 bytes and one of 10.
        const Status status = take(chunk, payload);
        if (status != NeedMore)
            return status;
        const qint64 available = device.bytesAvailable();
        if (available <= 0)
            return NeedMore;
        chunk = device.read(qMin(missing(), available));
        // A read that yields nothing ends the call; otherwise the loop could spin without
        // progress.
        if (chunk.isEmpty())
            return NeedMore;
    }
}

VltIPCFrameReader::Status VltIPCFrameReader::take(QByteArray &bytes, QByteArray &payload)
{
    for (;;) {
        const qint64 need = missing();
        // The buffer is kept, so further calls also report Bad until clear() is called.
        if (need < 0)
            return Bad;
        // Tested before the check for empty bytes, so a frame completed by the very last byte is
        // reported at once. A length of 0 is complete after its prefix and gives an empty payload.
        if (need == 0) {
            payload = m_buffer.mid(4);
            m_buffer.clear();
            return Frame;
        }
        if (bytes.isEmpty())
            return NeedMore;
        // Stops at the end of the current frame; whatever follows stays in bytes for the next
        // call.
        const int n = int(qMin<qint64>(need, bytes.size()));
        m_buffer.append(bytes.constData(), n);
        bytes.remove(0, n);
    }
}

} // namespace VltHelper
