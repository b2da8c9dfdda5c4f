/*
 * Writes fractions as text and dumps one object to a file, with archive, data stream and file
 * stacked on each other.
 */
#include "AnalyzeOutput.h"

#include "SerArchive.h"
#include "wave/CFraction.h"

#include <QDataStream>
#include <QFile>

QString fractionText(const CFraction &f)
{
    return QString::number(f.numerator()) + "/" + QString::number(f.denominator());
}

bool writeArchiveFile(const QString &fileName, const std::function<void(SerArchive &)> &store, QString *error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = "marisco-analyze: cannot write " + fileName;
        return false;
    }
    QDataStream stream(&f);
    initArchiveStream(stream);
    SerArchive ar(&stream, true, true);
    store(ar);
    // The file buffers its output, so a failed write may first show at the flush.
    if (stream.status() != QDataStream::Ok || !f.flush()) {
        *error = "marisco-analyze: cannot write " + fileName;
        return false;
    }
    return true;
}
