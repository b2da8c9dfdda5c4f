#pragma once
// The library's score XML (".vltx"): the template parameters, the staff layout as
// it was given, the music, the systems, properties, bar lines, tempo records and
// draw objects of a score document. README.md in this folder describes the
// format; vltx.xsd is its schema.
#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
class Stavira;
class StaviraDoc;

class StaviraScoreXml
{
public:
    static constexpr int FORMAT_VERSION = 1;
    // Larger files are refused before they are read.
    static constexpr qint64 MAX_FILE_BYTES = qint64(256) << 20;

    // Writes the document as UTF-8 text. software (when not empty) and, with
    // withDate, the current UTC time are written as its encoding. False when the
    // device fails.
    static bool write(const StaviraDoc &doc, QIODevice *device, const QString &software, bool withDate);
    // Reads a document of the library from the file's bytes. On failure null,
    // with reason saying what is wrong (German); nothing is allocated beyond what
    // the bytes hold. The document takes its name from the file, else fallbackName.
    static std::unique_ptr<StaviraDoc> read(const QByteArray &bytes, Stavira *library, const QString &fallbackName,
                                            QString &reason);

private:
    class Writer;
    class Reader;
};
