/*
 * Each value routine branches on the archive's direction: storing writes the caller's variable,
 * loading overwrites it, so a record routine calls the same sequence both ways. Failures while
 * loading mostly do not throw; they stay in the stream's status, which the counted sequences and
 * the variant reader check before they trust a value. Only a version that is too new raises an
 * exception. The nested vector routines build on each other through one shared sequence body, so a
 * failure deep inside empties every level above it.
 */
#include "SerArchive.h"

#include "ToolsErr.h"

#include <QIODevice>
#include <QMetaType>
#include <QtEndian>

#include <algorithm>
#include <cstring>

SerArchive::SerArchive(QDataStream *s, bool isStoring, bool littleEndian) : stream(s), storing(isStoring)
{
    if (littleEndian)
        stream->setByteOrder(QDataStream::LittleEndian);
}

void SerArchive::skipRawData(int n)
{
    if (!storing && n > 0)
        stream->skipRawData(n);
}

void initArchiveStream(QDataStream &stream)
{
    stream.setVersion(SER_STREAM_VERSION);
}

void serBYTE(SerArchive &ar, char &v)
{
    qint8 b = qint8(v);
    if (ar.storing) {
        *ar.stream << b;
    } else {
        // Cleared first, so a failed read yields 0 and not the caller's old value.
        b = 0;
        *ar.stream >> b;
        v = char(b);
    }
}

void serBool(SerArchive &ar, bool &v)
{
    qint8 b = v ? 1 : 0;
    if (ar.storing) {
        *ar.stream << b;
    } else {
        b = 0;
        *ar.stream >> b;
        v = b != 0;
    }
}

void serBoolInt32(SerArchive &ar, bool &v)
{
    qint32 i = v ? 1 : 0;
    if (ar.storing) {
        *ar.stream << i;
    } else {
        i = 0;
        *ar.stream >> i;
        v = i != 0;
    }
}

// The fixed-size numbers pass through here. Loading goes through a zeroed temporary, so v receives
// either the stored value or a defined one.
template <typename T> static void serPlain(SerArchive &ar, T &v)
{
    if (ar.storing) {
        *ar.stream << v;
    } else {
        T tmp = 0;
        *ar.stream >> tmp;
        v = tmp;
    }
}

void serInt32(SerArchive &ar, qint32 &v) { serPlain(ar, v); }
void serSHORT(SerArchive &ar, qint16 &v) { serPlain(ar, v); }
void serUShort(SerArchive &ar, quint16 &v) { serPlain(ar, v); }

void serIntAsShort(SerArchive &ar, qint32 &v)
{
    // Keeps the low 16 bits through unsigned types. Values outside -32768..32767 do not survive
    // the round trip: 40000 is stored as 0x9C40 and loads as -25536. Storing leaves v itself
    // unchanged.
    qint16 s = qint16(quint16(quint32(v) & 0xffffu));
    serSHORT(ar, s);
    if (!ar.storing)
        v = s;
}

void serIntAsByte(SerArchive &ar, qint32 &v)
{
    // Keeps the low 8 bits, read back as signed: 200 is stored as 0xC8 and loads as -56.
    qint8 b = qint8(quint8(quint32(v) & 0xffu));
    if (ar.storing) {
        *ar.stream << b;
    } else {
        b = 0;
        *ar.stream >> b;
        v = b;
    }
}

void serDouble(SerArchive &ar, double &v)
{
    // At this stream version the stream's precision setting, not the C++ type, decides whether a
    // number takes 4 or 8 bytes. It is set for this value and then restored, so other operators on
    // the stream keep theirs.
    const QDataStream::FloatingPointPrecision old = ar.stream->floatingPointPrecision();
    ar.stream->setFloatingPointPrecision(QDataStream::DoublePrecision);
    serPlain(ar, v);
    ar.stream->setFloatingPointPrecision(old);
}

void serFloat(SerArchive &ar, float &v)
{
    // Without single precision a float would take 8 bytes under Qt's default setting, and the
    // 4-byte minimum that the float vectors pass to the count check would no longer match the
    // data.
    const QDataStream::FloatingPointPrecision old = ar.stream->floatingPointPrecision();
    ar.stream->setFloatingPointPrecision(QDataStream::SinglePrecision);
    serPlain(ar, v);
    ar.stream->setFloatingPointPrecision(old);
}

template <typename T> static void serQt(SerArchive &ar, T &v)
{
    if (ar.storing)
        *ar.stream << v;
    else
        *ar.stream >> v;
}

void serString(SerArchive &ar, QString &v) { serQt(ar, v); }
void serByteArray(SerArchive &ar, QByteArray &v) { serQt(ar, v); }

namespace {

// The value types the program keeps in an archived variant: the GUI state of a
// recognition view and of a voice, each a registered user type with stream
// operators. Qt would otherwise load any type it knows, with counts of its own
// that nothing checks against the data.
const char *const kStoredVariantTypes[] = {"RecogViewGuiData", "VoiceValuesUserData"};

// Type ids of QDataStream's variant form: no value, and a user type whose
// registered name follows (a counted byte string with its terminating zero).
constexpr quint32 kVariantInvalid = QMetaType::UnknownType;
constexpr quint32 kVariantUser = QMetaType::User;

// Looks at the stored variant's header without reading it: Ok when it holds no
// value or one of the stored types, ReadPastEnd when the header is cut off,
// ReadCorruptData for any other type.
QDataStream::Status storedVariantKind(QDataStream &s)
{
    QIODevice *dev = s.device();
    if (!dev)
        return QDataStream::ReadPastEnd;
    size_t longest = 0;
    for (const char *name : kStoredVariantTypes)
        longest = std::max(longest, std::strlen(name));
    // Type id (4 bytes), null flag (1), name length (4), then the longest allowed name with its
    // zero: 29 bytes for the 19 letters of "VoiceValuesUserData". Peeking leaves the position
    // alone, so Qt's operator later reads the same header from its start.
    const QByteArray head = dev->peek(qint64(4 + 1 + 4 + longest + 1));
    auto u32At = [&](int at) {
        return s.byteOrder() == QDataStream::LittleEndian ? qFromLittleEndian<quint32>(head.constData() + at)
                                                          : qFromBigEndian<quint32>(head.constData() + at);
    };
    if (head.size() < 5)
        return QDataStream::ReadPastEnd;
    const quint32 typeId = u32At(0);
    if (typeId == kVariantInvalid)
        return QDataStream::Ok;
    if (typeId != kVariantUser)
        return QDataStream::ReadCorruptData;
    if (head.size() < 9)
        return QDataStream::ReadPastEnd;
    // The length includes the terminating zero, so 2 to 20 is accepted. This bound must come
    // before the sum and the cast to int below, which a huge stored length would overflow.
    const quint32 length = u32At(5);
    if (length < 2 || length > longest + 1)
        return QDataStream::ReadCorruptData;
    if (quint32(head.size()) < 9 + length)
        return QDataStream::ReadPastEnd;
    // The last byte must be zero before strcmp may treat the bytes as a C string.
    const QByteArray name = head.mid(9, int(length));
    if (name.back() != '\0')
        return QDataStream::ReadCorruptData;
    for (const char *allowed : kStoredVariantTypes)
        if (std::strcmp(name.constData(), allowed) == 0)
            return QMetaType::type(allowed) != QMetaType::UnknownType ? QDataStream::Ok
                                                                     : QDataStream::ReadCorruptData;
    return QDataStream::ReadCorruptData;
}

// The stream on which a stream operator met a newer stored version while
// serVariant read a variant of this thread.
thread_local const QDataStream *t_newerVersionStream = nullptr;

} // namespace

void serNoteNewerVersion(QDataStream &stream)
{
    // The failed status makes the readers that check it stop. The stream's address is kept only
    // for comparison in serVariant.
    stream.setStatus(QDataStream::ReadCorruptData);
    t_newerVersionStream = &stream;
}

void serVariant(SerArchive &ar, QVariant &v)
{
    if (ar.storing) {
        *ar.stream << v;
        return;
    }
    if (ar.stream->status() != QDataStream::Ok) {
        v = QVariant();
        return;
    }
    const QDataStream::Status kind = storedVariantKind(*ar.stream);
    if (kind != QDataStream::Ok) {
        ar.stream->setStatus(kind);
        v = QVariant();
        return;
    }
    // Drops a note left by an earlier read, which could otherwise be taken for this one.
    t_newerVersionStream = nullptr;
    *ar.stream >> v;
    if (ar.stream->status() != QDataStream::Ok)
        v = QVariant();
    // The note is cleared before the throw, so the next variant read on this thread starts without
    // it.
    if (t_newerVersionStream == ar.stream) {
        t_newerVersionStream = nullptr;
        throw WrongVersionException();
    }
}

void serMargins(SerArchive &ar, QMargins &v) { serQt(ar, v); }

void serVersion8(SerArchive &ar, quint8 &version)
{
    if (ar.storing) {
        *ar.stream << version;
        return;
    }
    // On entry version holds the newest version the caller knows, on return the stored one, by
    // which the caller picks the layout. With 3 passed in, a stored 2 returns 2, while a stored 4
    // throws and leaves version at 3. A failed read returns 0 without throwing.
    const quint8 current = version;
    quint8 stored = 0;
    *ar.stream >> stored;
    if (stored > current)
        throw WrongVersionException();
    version = stored;
}

void serVersion32(SerArchive &ar, qint32 &version)
{
    if (ar.storing) {
        *ar.stream << version;
        return;
    }
    const qint32 current = version;
    qint32 stored = 0;
    *ar.stream >> stored;
    if (stored > current)
        throw WrongVersionException();
    version = stored;
}

void serBYTEO(SerArchive &ar, char v)
{
    if (!ar.storing)
        ERR("serBYTEO - Storing mode not active");
    *ar.stream << qint8(v);
}

void serInt32O(SerArchive &ar, qint32 v)
{
    if (!ar.storing)
        ERR("serInt32O - Storing mode not active");
    *ar.stream << v;
}

void serSHORTO(SerArchive &ar, qint16 v)
{
    if (!ar.storing)
        ERR("serSHORTO - Storing mode not active");
    *ar.stream << v;
}

bool serCount(SerArchive &ar, qint32 &count, qint64 minElemBytes)
{
    serInt32(ar, count);
    if (ar.storing)
        return true;
    if (ar.stream->status() != QDataStream::Ok) {
        count = 0;
        return false;
    }
    QIODevice *dev = ar.stream->device();
    const qint64 left = dev ? dev->bytesAvailable() : 0;
    // Dividing avoids the overflow a product could have. With 40 bytes left and 8 per element, 5
    // passes and 6 fails. A minimum of 0 switches the size check off, leaving only the test for
    // negative counts.
    if (count < 0 || (minElemBytes > 0 && qint64(count) > left / minElemBytes)) {
        ar.stream->setStatus(QDataStream::ReadPastEnd);
        count = 0;
        return false;
    }
    return true;
}

namespace {

// Shared body of every counted sequence: count, then each element through `elem`.
template <typename Container, typename ElemFn>
void serSequence(SerArchive &ar, Container &v, qint64 minElemBytes, ElemFn elem)
{
    qint32 count = qint32(v.size());
    if (!serCount(ar, count, minElemBytes)) {
        v.clear();
        return;
    }
    // The count has been checked by now, so a damaged one cannot cause a huge allocation. Clearing
    // before resizing gives fresh elements with nothing left of the old content.
    if (!ar.storing) {
        v.clear();
        v.resize(count);
    }
    for (qint32 i = 0; i < count; ++i) {
        elem(ar, v[i]);
        // Stops at the first failed element and drops those already read, so the caller gets a
        // whole sequence or an empty one.
        if (!ar.storing && ar.stream->status() != QDataStream::Ok) {
            v.clear();
            return;
        }
    }
}

} // namespace

void serVectorDouble(SerArchive &ar, std::vector<double> &v) { serSequence(ar, v, 8, serDouble); }
void serVectorFloat(SerArchive &ar, std::vector<float> &v) { serSequence(ar, v, 4, serFloat); }
void serVectorInt(SerArchive &ar, std::vector<int> &v) { serSequence(ar, v, 4, serInt32); }
void serQVectorDouble(SerArchive &ar, QVector<double> &v) { serSequence(ar, v, 8, serDouble); }
void serQVectorInt(SerArchive &ar, QVector<int> &v) { serSequence(ar, v, 4, serInt32); }

void serQVectorBool(SerArchive &ar, QVector<bool> &v)
{
    // QVector<bool> hands out real bool references, unlike std::vector<bool>, so the shared body
    // can load into its elements. Each takes one byte.
    serSequence(ar, v, 1, [](SerArchive &a, bool &b) { serBool(a, b); });
}

void serVectorVectorDouble(SerArchive &ar, std::vector<std::vector<double>> &v)
{
    // An empty inner vector still stores its 4-byte count, so 4 is the least an element can take:
    // 12 bytes left allow at most 3 inner vectors. The deeper nestings use the same minimum.
    serSequence(ar, v, 4, serVectorDouble);
}

void serVectorVectorFloat(SerArchive &ar, std::vector<std::vector<float>> &v)
{
    serSequence(ar, v, 4, serVectorFloat);
}

void serVectorVectorInt(SerArchive &ar, std::vector<std::vector<int>> &v)
{
    serSequence(ar, v, 4, serVectorInt);
}

void serVector3Double(SerArchive &ar, std::vector<std::vector<std::vector<double>>> &v)
{
    serSequence(ar, v, 4, serVectorVectorDouble);
}

void serVector3Float(SerArchive &ar, std::vector<std::vector<std::vector<float>>> &v)
{
    serSequence(ar, v, 4, serVectorVectorFloat);
}

void serVector4Double(SerArchive &ar, std::vector<std::vector<std::vector<std::vector<double>>>> &v)
{
    serSequence(ar, v, 4, serVector3Double);
}
