// marisco-probe names: the note, interval and clef name tables as the program
// shows them without a translation.
#include "ProbeCommand.h"

#include "vltHelper/NoteLib.h"

#include <QJsonArray>

using VltHelper::NoteLib;

namespace {

// Builds three tables from NoteLib's static name functions and prints them as one JSON object.
// Pitches and intervals become arrays, so an entry's index is the pitch or the number of
// semitones. Clefs become an object keyed by the decimal code, because codes without a name are
// left out.
int runNames(const QStringList &args)
{
    if (!args.isEmpty())
        return probeFail("names: takes no arguments");

    QJsonArray pitchNames;
    for (int pitch = 0; pitch <= 131; ++pitch) {
        QJsonArray modes;
        for (int mode = 0; mode <= 3; ++mode)
            modes.append(NoteLib::pitchName(pitch, mode));
        pitchNames.append(modes);
    }
    QJsonArray intervals;
    for (int n = 0; n <= 48; ++n)
        intervals.append(QJsonArray{NoteLib::transposIntervalName(n, false), NoteLib::transposIntervalName(n, true)});
    QJsonObject clefs;
    // The counter is an int because a signed char cannot go past 127, so the loop condition would
    // stay true.
    for (int code = -128; code <= 127; ++code) {
        const QString name = NoteLib::clefName(static_cast<signed char>(code));
        if (!name.isEmpty())
            clefs[QString::number(code)] = name;
    }

    probePrintJson(QJsonObject{{"pitchNames", pitchNames}, {"intervals", intervals}, {"clefs", clefs}});
    return 0;
}

} // namespace

MARISCO_PROBE_COMMAND("names", "",
                      "prints the pitch names (modes 0..3 of pitches 0..131), the interval names (0..48 semitones, "
                      "full and abbreviated) and the named clef codes as JSON",
                      runNames);
