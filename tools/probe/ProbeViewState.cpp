// marisco-probe view-state: writes a default recognition-view state, or reads
// one and prints its fields, through the program's own record and archive.
#include "ProbeCommand.h"

#include "SerArchive.h"
#include "gui/views/RecogViewGuiData.h"

#include <QFile>
#include <QJsonArray>
#include <QSaveFile>

namespace {

// Keeps order and count; an empty vector gives an empty array.
QJsonArray doubles(const QVector<double> &v)
{
    QJsonArray a;
    for (double x : v)
        a.append(x);
    return a;
}

// Each switch appears under its field name; workRaster becomes a pair, the denominator first and
// the triplet value second.
QJsonObject settingsJson(const RecogViewSettings &s)
{
    return QJsonObject{{"showBackgr", s.showBackgr},
                       {"backgrColored", s.backgrColored},
                       {"showOnsets", s.showOnsets},
                       {"showBeat", s.showBeat},
                       {"showBarNumbers", s.showBarNumbers},
                       {"showBarLines", s.showBarLines},
                       {"showBeatLines", s.showBeatLines},
                       {"showTones", s.showTones},
                       {"showBlobs", s.showBlobs},
                       {"showMusicAccents", s.showMusicAccents},
                       {"showTempoCurve", s.showTempoCurve},
                       {"workRaster", QJsonArray{s.workRaster.denominator, s.workRaster.triplet}},
                       {"voicesAlways", s.voicesAlways},
                       {"barlinesAlways", s.barlinesAlways}};
}

// QSaveFile writes to a temporary file and replaces the target only in commit, so a failed run
// leaves an existing file as it was.
int writeState(const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return probeFail("view-state: cannot write " + fileName + ": " + file.errorString());
    QDataStream stream(&file);
    // writeState and readState must prepare their streams in the same way, or the bytes would be
    // read back differently from how they were written.
    initArchiveStream(stream);
    // The second argument is the direction: true here for writing, false in readState. The third
    // is the same in both.
    SerArchive ar(&stream, true, true);
    RecogViewGuiData state;
    state.serialize(ar);
    // The stream status is tested first, so that a record with a write error is never committed;
    // the temporary file is then discarded with the QSaveFile object.
    if (stream.status() != QDataStream::Ok || !file.commit())
        return probeFail("view-state: cannot write " + fileName + ": " + file.errorString());
    return 0;
}

int readState(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return probeFail("view-state: cannot read " + fileName + ": " + file.errorString());
    QDataStream stream(&file);
    initArchiveStream(stream);
    SerArchive ar(&stream, false, true);
    RecogViewGuiData d;
    // A version error leaves serialize as an exception and is turned into the usual failure
    // message here.
    try {
        d.serialize(ar);
    } catch (const WrongVersionException &) {
        return probeFail("view-state: " + fileName + " was written by a newer program version");
    }
    // Damage is asked of the archive once the record has been read, and before any field is
    // printed, so half-read values never reach the output.
    if (!ar.ok())
        return probeFail("view-state: " + fileName + " is truncated or damaged");
    // bytesLeft is what the file still holds behind the record: 0 when the record filled the file.
    // Extra bytes are reported, not treated as an error.
    probePrintJson(QJsonObject{{"valid", d.valid},
                               {"full", d.full},
                               {"displayMode", d.displayMode},
                               {"audioEditMode", d.audioEditMode},
                               {"zooms", doubles(d.zooms)},
                               {"intensities", doubles(d.intensities)},
                               {"viewSettings", settingsJson(d.viewSettings)},
                               {"splitTop", d.splitTop},
                               {"splitBottom", d.splitBottom},
                               {"scrollPos", doubles(d.scrollPos)},
                               {"bytesLeft", double(file.bytesAvailable())}});
    return 0;
}

int runViewState(const QStringList &args)
{
    // The count is tested first, so args[0] is not touched on an empty list. Past this check,
    // anything other than "write" can only be "read".
    if (args.size() != 2 || (args[0] != QLatin1String("write") && args[0] != QLatin1String("read")))
        return probeFail("view-state: usage: view-state write|read FILE");
    return args[0] == QLatin1String("write") ? writeState(args[1]) : readState(args[1]);
}

} // namespace

MARISCO_PROBE_COMMAND("view-state", "write|read FILE",
                      "write: a default recognition-view state as a little-endian archive; read: such a state "
                      "as JSON (valid, full, modes, zooms, intensities, view settings, splits, scroll positions, "
                      "bytesLeft)",
                      runViewState);
