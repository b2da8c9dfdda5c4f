/*
 * Reads a note file through the archive layer into a local list and hands that list over only when
 * every record has been read and its instrument accepted. Each way out before that leaves the
 * caller's notes as they were.
 */
#include "kernel/recogDoc/MusicDataset.h"

#include "SerArchive.h"

#include <QDataStream>
#include <QFile>

namespace {

// Bytes of one stored note: version, start, end, pitch, velocity, instrument.
constexpr qint64 NOTE_BYTES = 4 + 8 + 8 + 4 + 4 + 4;

} // namespace

bool MusicDataset::loadNoteFile(const QString &path, std::vector<MusicDatasetNote> &notes, QString &err)
{
    // Path and reason are filled in by one two-argument arg() call, so a path that itself contains
    // %2 is not taken for a placeholder.
    const QString fail = QStringLiteral("MusicDataset::loadNoteFile - Error reading file '%1': %2");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err = fail.arg(path, file.errorString());
        return false;
    }
    QDataStream stream(&file);
    initArchiveStream(stream);
    SerArchive ar(&stream, false, true);
    qint32 fileVersion = 0;
    qint32 count = 0;
    serInt32(ar, fileVersion);
    serInt32(ar, count);
    if (!ar.ok()) {
        err = fail.arg(path, QStringLiteral("the file is truncated"));
        return false;
    }
    // Dividing the bytes left avoids a product that could overflow. With 100 bytes left and 32 per
    // note, a count of 3 passes and 4 is refused; surplus bytes are ignored.
    if (count < 0 || count > file.bytesAvailable() / NOTE_BYTES) {
        err = fail.arg(path, QStringLiteral("note count %1 does not fit the file").arg(count));
        return false;
    }
    std::vector<MusicDatasetNote> read(static_cast<size_t>(count));
    for (MusicDatasetNote &n : read) {
        qint32 noteVersion = 0;
        serInt32(ar, noteVersion);
        serDouble(ar, n.start);
        serDouble(ar, n.end);
        serInt32(ar, n.pitch);
        serInt32(ar, n.velocity);
        serInt32(ar, n.instrument);
        if (!ar.ok()) {
            err = fail.arg(path, QStringLiteral("the file is truncated"));
            return false;
        }
        if (n.instrument < 0 || n.instrument > MAX_INSTRUMENT) {
            err = fail.arg(path, QStringLiteral("instrument %1 outside 0..%2").arg(n.instrument).arg(MAX_INSTRUMENT));
            return false;
        }
    }
    notes = std::move(read);
    return true;
}
