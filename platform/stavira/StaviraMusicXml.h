#pragma once
// MusicXML 4.0 (partwise) of a score document, for other notation programs: one
// part per staff, measures from the document's bar grid, clef, key and time at
// the start, transposing staves, ties, triplets, voices, tempo, bar lines and
// the page texts. README.md in this folder describes the mapping.
#include <QString>

class QIODevice;
class StaviraDoc;

class StaviraMusicXml
{
public:
    // Divisions of a quarter note: one division is one score tick (1/1536 whole).
    static constexpr int DIVISIONS = 384;

    // Whether the document can be written; false with the German reason (a score
    // without staves has no part, and MusicXML needs one).
    static bool canWrite(const StaviraDoc &doc, QString &reason);
    // Writes the document as UTF-8. software (when not empty) and, with withDate,
    // today's date (UTC) go into the encoding. False when canWrite is false (with
    // reason) or the device fails.
    static bool write(const StaviraDoc &doc, QIODevice *device, const QString &software, bool withDate,
                      QString &reason);

private:
    class Writer;
};
