#include "SerArchive.h"

#include "ToolsErr.h"

#include <QIODevice>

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
    qint16 s = qint16(quint16(quint32(v) & 0xffffu));
    serSHORT(ar, s);
    if (!ar.storing)
        v = s;
}

void serIntAsByte(SerArchive &ar, qint32 &v)
{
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
    const QDataStream::FloatingPointPrecision old = ar.stream->floatingPointPrecision();
    ar.stream->setFloatingPointPrecision(QDataStream::DoublePrecision);
    serPlain(ar, v);
    ar.stream->setFloatingPointPrecision(old);
}

void serFloat(SerArchive &ar, float &v)
{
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
void serVariant(SerArchive &ar, QVariant &v) { serQt(ar, v); }
void serMargins(SerArchive &ar, QMargins &v) { serQt(ar, v); }

void serVersion8(SerArchive &ar, quint8 &version)
{
    if (ar.storing) {
        *ar.stream << version;
        return;
    }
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
    if (!ar.storing) {
        v.clear();
        v.resize(count);
    }
    for (qint32 i = 0; i < count; ++i) {
        elem(ar, v[i]);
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
    serSequence(ar, v, 1, [](SerArchive &a, bool &b) { serBool(a, b); });
}

void serVectorVectorDouble(SerArchive &ar, std::vector<std::vector<double>> &v)
{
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
