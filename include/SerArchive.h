#pragma once
// The binary archive: one routine per record serves writing and reading, so the
// two directions cannot drift apart. Files are little-endian QDataStreams of
// version 17 (SER_STREAM_VERSION).
#include <QByteArray>
#include <QDataStream>
#include <QMargins>
#include <QString>
#include <QVariant>
#include <QVector>

#include <exception>
#include <vector>

// The stream version of every archive stream the program creates itself.
constexpr int SER_STREAM_VERSION = QDataStream::Qt_5_6; // 17

// Raised when a stored record is newer than the code that reads it.
class WrongVersionException : public std::exception
{
public:
    const char *what() const noexcept override { return "WrongVersionException"; }
};

struct SerArchive
{
    // littleEndian: set the stream to little-endian (every file reader and writer
    // does); false leaves the stream's byte order as it is (the meta-type stream
    // operators work on the stream Qt hands them).
    SerArchive(QDataStream *stream, bool storing, bool littleEndian);

    bool isStoring() const { return storing; }
    // Loading only: skips n > 0 bytes. Storing, or n <= 0: nothing.
    void skipRawData(int n);

    // True while the stream has not run past its end or met a corrupt count.
    bool ok() const { return stream->status() == QDataStream::Ok; }

    QDataStream *stream;
    bool storing;
};

// Prepares a stream that the program creates for an archive: version 17.
void initArchiveStream(QDataStream &stream);

void serBYTE(SerArchive &ar, char &v);
void serBool(SerArchive &ar, bool &v);
void serBoolInt32(SerArchive &ar, bool &v);
void serInt32(SerArchive &ar, qint32 &v);
void serSHORT(SerArchive &ar, qint16 &v);
void serUShort(SerArchive &ar, quint16 &v);
void serIntAsShort(SerArchive &ar, qint32 &v);
void serIntAsByte(SerArchive &ar, qint32 &v);
void serDouble(SerArchive &ar, double &v);
void serFloat(SerArchive &ar, float &v);
void serString(SerArchive &ar, QString &v);
void serByteArray(SerArchive &ar, QByteArray &v);
// QDataStream's variant form. Loading accepts only what the program stores: an
// invalid variant, or a value of the registered user types "RecogViewGuiData"
// and "VoiceValuesUserData" (read by their stream operators). Any other type,
// a type that is not registered, or a cut-off header fails the read (status
// ReadCorruptData or ReadPastEnd) and leaves the variant invalid.
// A stored value whose record is newer than this program raises
// WrongVersionException here, after Qt's variant code has returned (see
// serNoteNewerVersion).
void serVariant(SerArchive &ar, QVariant &v);
// For the stream operators of the types kept in variants: an exception must not
// cross Qt's variant code between them and serVariant, so an operator that meets
// a newer stored version marks the stream ReadCorruptData and notes it here;
// serVariant then raises WrongVersionException for the stream. GUI thread or any
// other: the note is kept per thread.
void serNoteNewerVersion(QDataStream &stream);
void serMargins(SerArchive &ar, QMargins &v);
void serVersion8(SerArchive &ar, quint8 &version);
void serVersion32(SerArchive &ar, qint32 &version);

// Write-only: legal only while storing.
void serBYTEO(SerArchive &ar, char v);
void serInt32O(SerArchive &ar, qint32 v);
void serSHORTO(SerArchive &ar, qint16 v);

// Counted sequences: int32 count, then the elements. A stored count that is
// negative or larger than the bytes left could hold fails the read: the stream
// gets the status ReadPastEnd and the container is left empty.
void serVectorDouble(SerArchive &ar, std::vector<double> &v);
void serVectorFloat(SerArchive &ar, std::vector<float> &v);
void serVectorInt(SerArchive &ar, std::vector<int> &v);
void serQVectorDouble(SerArchive &ar, QVector<double> &v);
void serQVectorInt(SerArchive &ar, QVector<int> &v);
void serQVectorBool(SerArchive &ar, QVector<bool> &v);
void serVectorVectorDouble(SerArchive &ar, std::vector<std::vector<double>> &v);
void serVectorVectorFloat(SerArchive &ar, std::vector<std::vector<float>> &v);
void serVectorVectorInt(SerArchive &ar, std::vector<std::vector<int>> &v);
void serVector3Double(SerArchive &ar, std::vector<std::vector<std::vector<double>>> &v);
void serVector3Float(SerArchive &ar, std::vector<std::vector<std::vector<float>>> &v);
void serVector4Double(SerArchive &ar, std::vector<std::vector<std::vector<std::vector<double>>>> &v);

// For readers of their own counted data: reads/writes the int32 count and, when
// loading, checks that `count` elements of at least `minElemBytes` bytes each can
// still be in the stream. On a bad count the stream is set to ReadPastEnd, count
// becomes 0 and false is returned.
bool serCount(SerArchive &ar, qint32 &count, qint64 minElemBytes);
