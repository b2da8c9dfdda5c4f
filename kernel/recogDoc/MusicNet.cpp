/*
 * Finds the files of a recording ID in the data set's sub-folders and turns a label file into
 * notes. readNotes asks dirForID for the folder, locates its four columns by name in the header
 * line and converts each further line into a local list. That list replaces the caller's notes
 * only after the whole file has passed, so one bad line rejects the file.
 */
#include "kernel/recogDoc/MusicNet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Handed out by reference so that setResearchRoot can write it. As a local static it is
// constructed on first use, whichever caller comes first.
QString &rootOverride()
{
    static QString dir;
    return dir;
}

// The line without its line end (LF, CRLF, or a lone CR).
QString withoutLineEnd(const QByteArray &line)
{
    // Without this the last field of a CRLF file would keep its CR, and a header ending in
    // "instrument" would not match the column name.
    int n = line.size();
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        --n;
    return QString::fromUtf8(line.constData(), n);
}

} // namespace

// The data set's usual place on a Windows machine ("C:/Libs/...") mirrored
// below the home folder.
const char *const MusicNet::ROOT_BELOW_HOME = "Libs/MusicDatasets/MusicNet/musicnet";

QString MusicNet::researchRoot()
{
    if (!rootOverride().isEmpty())
        return rootOverride();
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(ROOT_BELOW_HOME);
}

void MusicNet::setResearchRoot(const QString &dir)
{
    rootOverride() = dir;
}

QStringList MusicNet::subFolders()
{
    return {QStringLiteral("train_data"), QStringLiteral("train_labels"), QStringLiteral("test_data"),
            QStringLiteral("test_labels")};
}

bool MusicNet::dirForID(const QString &id, bool labels, QString &dir, QString &err) const
{
    const QString file = id + (labels ? QStringLiteral(".csv") : QStringLiteral(".wav"));
    for (const QString &sub : subFolders()) {
        const QString candidate = m_root + QLatin1Char('/') + sub;
        // All four folders are tried for either kind of file; only the suffix tells labels from
        // recordings.
        if (QFileInfo::exists(candidate + QLatin1Char('/') + file)) {
            dir = candidate;
            return true;
        }
    }
    err = QStringLiteral("MusicNet::dirForID - No dir for ID '%1' found").arg(id);
    return false;
}

bool MusicNet::readNotes(const QString &id, std::vector<MusicDatasetNote> &notes, QString &err) const
{
    QString dir;
    if (!dirForID(id, true, dir, err))
        return false;
    const QString path = dir + QLatin1Char('/') + id + QStringLiteral(".csv");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err = QStringLiteral("MusicNet::readNotes - Cannot open file '%1'").arg(path);
        return false;
    }

    // Names are compared exactly, so case and surrounding blanks count.
    const QStringList header = withoutLineEnd(file.readLine()).split(QLatin1Char(','));
    static const char *const COLUMNS[] = {"start_time", "end_time", "note", "instrument"};
    int column[4] = {};
    for (int c = 0; c < 4; ++c) {
        column[c] = header.indexOf(QLatin1String(COLUMNS[c]));
        if (column[c] < 0) {
            err = QStringLiteral("MusicNet::readNotes - File '%1' doesn't contain column '%2'")
                      .arg(path, QLatin1String(COLUMNS[c]));
            return false;
        }
    }
    // Columns at positions 0, 1, 3 and 5 need at least 6 fields in each line; fields beyond that
    // are ignored.
    const int needed = *std::max_element(std::begin(column), std::end(column)) + 1;
    const QString readFail = QStringLiteral("MusicNet::readNotes - Error reading data in file '%1')").arg(path);
    const QString invalid = QStringLiteral("MusicNet::readNotes - Invalid data in file '%1')").arg(path);

    std::vector<MusicDatasetNote> read;
    while (!file.atEnd()) {
        const QString line = withoutLineEnd(file.readLine());
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() < needed) {
            err = readFail;
            return false;
        }
        qint32 value[4] = {};
        for (int c = 0; c < 4; ++c) {
            bool ok = false;
            value[c] = fields[column[c]].toInt(&ok);
            if (!ok) {
                err = readFail;
                return false;
            }
        }
        MusicDatasetNote n;
        // Sample numbers into seconds in floating point, not by integer division.
        n.start = double(value[0]) / m_sampleRate;
        // At 44100 Hz sample 66150 becomes 1.5 s.
        n.end = double(value[1]) / m_sampleRate;
        n.pitch = value[2];
        n.velocity = 80;
        // The labels count instruments from 1.
        if (n.start < 0.0 || n.start >= n.end || n.pitch < 0 || n.pitch > 127 || value[3] < 1 ||
            value[3] > MusicDataset::MAX_INSTRUMENT + 1) {
            // Start must lie before end, so a note of zero length is refused as well.
            err = invalid;
            return false;
        }
        // The check above lets 1 to 128 through, which becomes 0 to 127.
        n.instrument = value[3] - 1;
        read.push_back(n);
    }
    // A read error can end the loop just as the end of the file does, so the device is asked
    // before the notes count as complete.
    if (file.error() != QFileDevice::NoError) {
        err = readFail;
        return false;
    }
    notes = std::move(read);
    return true;
}
