#pragma once
// Musical vocabulary of the helper library: note, key, octave, value, interval and
// clef names in German source texts, translated when the tables are first used, and
// the naming functions built on them. The pure pitch functions live in the
// library's non-GUI core with the tables, so the analysis uses the same definitions
// as the views.
#include <QString>
#include <QStringList>

namespace VltHelper {

class NoteLib
{
public:
    // Index of m_noteNames: the accidental + 2.
    enum NoteNamesKind {
        noteNamesDoubleFlat = 0,
        noteNamesFlat = 1,
        noteNamesNatural = 2,
        noteNamesSharp = 3,
        noteNamesDoubleSharp = 4,
        noteNamesKindCount = 5
    };

    // Fills every list once per run, translated in the context "VltHelper::NoteLib";
    // a translation that gives a list another number of entries ends the program.
    // Every name function calls it; the clef editors call it before reading the clef
    // lists directly. GUI thread only (as every function below but the last two).
    static void initTables();

    // Name of a MIDI pitch (0 or more) with its octave mark. mode 0: black keys by
    // their flat name; 1: by their sharp name; 2: "sharp/flat"; 3: flat for E flat
    // and B flat, sharp for the others; other modes as 1. Empty for a negative pitch.
    static QString pitchName(int pitch, int mode);
    // Name of a note step (0 = C, wrapping into neighbouring octaves) with accidental
    // index 0..4 (double flat .. double sharp) in the octave with index octave
    // (0 = sub-subcontra, pitch / 12), with the octave's mark; empty for another
    // accidental, the bare name outside the 11 marked octaves.
    static QString stepName(int step, int accidental, int octave);
    // Name of a transposition by 1..47 semitones; empty otherwise.
    static QString transposIntervalName(int semitones, bool abbreviated);
    // Translated name of a clef code (-1: several clefs); empty for an unknown code.
    static QString clefName(signed char code);

    // Pitch classes 1, 3, 6, 8 and 10: the black keys of the piano. Any thread.
    static bool isBlackKey(int pitch);

    // Octave number of a MIDI pitch: 60 lies in octave 4, 0 in octave -1. Any thread.
    static int octaveOfPitch(int pitch);

    // The tables; empty until initTables. Key lists run from seven sharps (0) over
    // C major / A minor (7) to seven flats (14), m_keySignatures the other way.
    static QStringList m_noteNames[noteNamesKindCount];
    static QStringList m_keyNamesMajor;
    static QStringList m_keyNamesMajorShort;
    static QStringList m_keyNamesMinor;
    static QStringList m_keyNamesMinorShort;
    static QStringList m_keySignatures;
    static QStringList m_octaveNames;
    static QStringList m_octaveSymbols;
    static QStringList m_valueNames;
    static QStringList m_transposNoteNames;
    static QStringList m_clefPartNames;
    static QStringList m_clefShapeHints;
    static QStringList m_clefPositionHints;
    static QStringList m_clefOctaveHints;
    static QStringList m_clefDialogHeaders;
    static QStringList m_transposIntervalShort;
    static QStringList m_transposIntervalAbbrev;
    static QStringList m_transposOctav;
    static QStringList m_transposOctavShort;

private:
    static bool s_tablesFilled;
};

} // namespace VltHelper
