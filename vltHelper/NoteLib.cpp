/*
 * Turns pitches, note steps, transposition intervals and clef codes into translated names. The
 * lists are static and shared; each naming method first calls initTables, which fills them once,
 * so callers need no set-up. pitchName picks the spelling of a pitch and hands step, accidental
 * and octave to stepName, which puts the note name into an octave pattern. clefName translates its
 * row at the time of the call, while isBlackKey and octaveOfPitch are plain arithmetic without
 * tables.
 */
#include "vltHelper/NoteLib.h"

#include "vltHelper/VltIntHelpers.h"
#include "vltHelper/VltToolsErr.h"

#include <QCoreApplication>

namespace VltHelper {

// One list per accidental, each with the seven steps from C to H. stepName uses its accidental
// argument directly as the index, so the enum's order must agree with the numbers in kSpelling.
QStringList NoteLib::m_noteNames[NoteLib::noteNamesKindCount];
QStringList NoteLib::m_keyNamesMajor;
QStringList NoteLib::m_keyNamesMajorShort;
QStringList NoteLib::m_keyNamesMinor;
QStringList NoteLib::m_keyNamesMinorShort;
// Fifteen entries from 7b to 7#, the middle one (index 7) an empty string. This is why initTables
// splits with empty parts kept: without it 1# would move from index 8 to 7.
QStringList NoteLib::m_keySignatures;
QStringList NoteLib::m_octaveNames;
// Patterns, not finished names: the letter c or C in each is replaced by the note name. Index 3 is
// the plain C, index 4 the plain c.
QStringList NoteLib::m_octaveSymbols;
QStringList NoteLib::m_valueNames;
QStringList NoteLib::m_transposNoteNames;
QStringList NoteLib::m_clefPartNames;
QStringList NoteLib::m_clefShapeHints;
QStringList NoteLib::m_clefPositionHints;
QStringList NoteLib::m_clefOctaveHints;
QStringList NoteLib::m_clefDialogHeaders;
QStringList NoteLib::m_transposIntervalShort;
QStringList NoteLib::m_transposIntervalAbbrev;
QStringList NoteLib::m_transposOctav;
QStringList NoteLib::m_transposOctavShort;
// Once this is true the lists are not filled again, so they keep the language that was active at
// the first call, even if another translator is installed later.
bool NoteLib::s_tablesFilled = false;

namespace {

// Must equal the context written out in the QT_TRANSLATE_NOOP macros; with any other string
// translate finds no entry and returns the German source text.
const char *const kContext = "VltHelper::NoteLib";

struct SourceText
{
    const char *text;
    // Part of the lookup key: translate has to get the same remark the text was marked with. It is
    // null for texts without one.
    const char *disambiguation;
};

// One list of the tables: where it goes, its source text and how it is split and
// checked. check < 0: the list is taken as it is (it is not translated either).
struct ListDef
{
    QStringList *list;
    SourceText source;
    char separator;
    // The exact number of entries the methods' fixed indexes rely on. A translation with one
    // separator too many or too few shifts the names, and this count reveals it.
    int check;
    const char *name;
};

// How a pitch class is spelled: its step (0 = C) and accidental index (2 natural,
// 3 sharp), and for black keys the flat alternative (altStep -1: none).
struct Spelling
{
    int step;
    int accidental;
    // A flat name belongs to the next step up, so the alternative needs a step of its own and not
    // just another accidental.
    int altStep;
    int altAccidental;
};

// Indexed by pitch class, so the order of the rows matters. Row 3, {1, 3, 2, 1}, is step 1 sharp
// (Dis) or step 2 flat (Es); row 4, {2, 2, -1, 0}, is E with no alternative.
const Spelling kSpelling[12] = {
    {0, 2, -1, 0}, {0, 3, 1, 1}, {1, 2, -1, 0}, {1, 3, 2, 1}, {2, 2, -1, 0}, {3, 2, -1, 0},
    {3, 3, 4, 1},  {4, 2, -1, 0}, {4, 3, 5, 1}, {5, 2, -1, 0}, {5, 3, 6, 1}, {6, 2, -1, 0},
};

struct ClefRow
{
    // Signed like clefName's parameter, because some codes are negative: the same byte read as
    // unsigned would be 152 instead of -104 and match no row.
    signed char code;
    const char *name;
};

// Searched in this order; the first row with the code names it.
const ClefRow kClefs[16] = {
    {-1, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Verschieden")},
    {24, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Violinschlüssel oktavierend nach oben")},
    {96, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "französischer Violinschlüssel")},
    {88, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Violinschlüssel")},
    {97, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Sopranschlüssel")},
    {89, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Mezzosopranschlüssel")},
    {81, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Altschlüssel (Bratsche)")},
    {-104, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Violinschlüssel oktavierend nach unten")},
    {73, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Tenorschlüssel")},
    {82, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Baritonschlüssel (F)")},
    {65, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Baritonschlüssel (C)")},
    {74, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Bassschlüssel")},
    {66, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Subbassschlüssel")},
    {-118, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Bassschlüssel oktavierend nach unten")},
    {83, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Schlagzeugschlüssel")},
    {92, QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Kein Schlüssel")},
};

// Changes the first letter only and leaves the rest as it is, so Cis becomes cis and not CIS when
// raised or lowered.
QString firstLetterTo(const QString &name, bool upper)
{
    if (name.isEmpty())
        return name;
    return (upper ? name.left(1).toUpper() : name.left(1).toLower()) + name.mid(1);
}

} // namespace

// Cheap to call again, as only the first complete run does any work. A new list needs a row here
// with its separator and count; the separator must not occur inside an entry, which is why the
// octave lists use a bar.
void NoteLib::initTables()
{
    if (s_tablesFilled)
        return;

    // In the order of filling; the first list whose count is wrong is the one reported.
    const ListDef lists[] = {
        {&m_noteNames[noteNamesNatural], {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "C,D,E,F,G,A,H"), nullptr}, ',', 7,
         "m_noteNames[noteNamesNatural]"},
        {&m_noteNames[noteNamesFlat],
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Ces,Des,Es,Fes,Ges,As,B"), nullptr},
         ',',
         7,
         "m_noteNames[noteNamesFlat]"},
        {&m_noteNames[noteNamesSharp],
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Cis,Dis,Eis,Fis,Gis,Ais,His"), nullptr},
         ',',
         7,
         "m_noteNames[noteNamesSharp]"},
        {&m_noteNames[noteNamesDoubleFlat],
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Ceses,Deses,Eses,Feses,Geses,Ases,Bes"), nullptr},
         ',',
         7,
         "m_noteNames[noteNamesDoubleFlat]"},
        {&m_noteNames[noteNamesDoubleSharp],
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Cisis,Disis,Eisis,Fisis,Gisis,Aisis,Hisis"), nullptr},
         ',',
         7,
         "m_noteNames[noteNamesDoubleSharp]"},
        {&m_keyNamesMajor,
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Cis,Fis,H,E,A,D,G,C,F,B,Es,As,Des,Ges,Ces"), nullptr},
         ',',
         15,
         "m_keyNamesMajor"},
        {&m_keyNamesMajorShort,
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "C♯,F♯,H,E,A,D,G,C,F,H♭,E♭,A♭,D♭,G♭,C♭"), nullptr},
         ',',
         15,
         "m_keyNamesMajorShort"},
        {&m_keyNamesMinor,
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "ais,dis,gis,cis,fis,h,e,a,d,g,c,f,b,es,as"), nullptr},
         ',',
         15,
         "m_keyNamesMinor"},
        {&m_keyNamesMinorShort,
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "a♯,d♯,g♯,c♯,f♯,h,e,a,d,g,c,f,h♭,e♭,a♭"), nullptr},
         ',',
         15,
         "m_keyNamesMinorShort"},
        {&m_keySignatures, {"7b,6b,5b,4b,3b,2b,1b,,1#,2#,3#,4#,5#,6#,7#", nullptr}, ',', -1, "m_keySignatures"},
        {&m_octaveNames,
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib",
                            "Subsubkontraoktave|Subkontraoktave|Kontraoktave|große Oktave|kleine Oktave|"
                            "eingestrichen|zweigestrichen|dreigestrichen|viergestrichen|fünfgestrichen|"
                            "sechsgestrichen"),
          nullptr},
         '|',
         11,
         "m_octaveNames"},
        {&m_octaveSymbols,
         QT_TRANSLATE_NOOP3("VltHelper::NoteLib", "‚„C|„C|‚C|C|c|c'|c\"|c\"'|c\"\"|c\"\"'|c\"\"\"",
                            "c and C are wildcards for lower and upper case note names respectively."),
         '|',
         11,
         "m_octaveSymbols"},
        {&m_valueNames,
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib",
                            "Vierfachganze,Doppelganze,Ganze,Halbe,Viertel,Achtel,16tel,32tel,64tel,128tel"),
          nullptr},
         ',',
         10,
         "m_valueNames"},
        {&m_transposNoteNames,
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "C,Cis,D,Es,E,F,Fis,G,As,A,B,H"), nullptr},
         ',',
         12,
         "m_transposNoteNames"},
        {&m_clefPartNames, {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Form,Lage,Oktave"), nullptr}, ',', 3,
         "m_clefPartNames"},
        {&m_clefShapeHints,
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib",
                            "G-Schlüssel,C-Schlüssel,F-Schlüssel,Schlagzeugschlüssel,Kein Schlüssel"),
          nullptr},
         ',',
         5,
         "m_clefShapeHints"},
        {&m_clefPositionHints,
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib",
                            "auf oberster Linie,auf zweitoberster Linie,auf mittlerer Linie,"
                            "auf zweitunterster Linie,auf unterster Linie"),
          nullptr},
         ',',
         5,
         "m_clefPositionHints"},
        {&m_clefOctaveHints,
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib",
                            "Oktavierung nach oben,Keine Oktavierung,Oktavierung nach unten"),
          nullptr},
         ',',
         3,
         "m_clefOctaveHints"},
        {&m_clefDialogHeaders, {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Schnellwahl,Vorschau,Details"), nullptr},
         ',', 3, "m_clefDialogHeaders"},
        {&m_transposIntervalShort,
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib",
                            "kl. Sekunde,gr. Sekunde,kl. Terz,gr. Terz,Quarte,Tritonus,Quinte,kl. Sexte,"
                            "gr. Sexte,kl. Septime,gr. Septime"),
          nullptr},
         ',',
         11,
         "m_transposIntervalShort"},
        {&m_transposIntervalAbbrev,
         {QT_TRANSLATE_NOOP("VltHelper::NoteLib",
                            "kl. Sek.,gr. Sek.,kl. Terz,gr. Terz,Quarte,Tritonus,Quinte,kl. Sexte,gr. Sexte,"
                            "kl. Sept.,gr. Sept."),
          nullptr},
         ',',
         11,
         "m_transposIntervalAbbrev"},
        {&m_transposOctav, {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Oktave,2 Oktaven,3 Oktaven"), nullptr}, ',',
         3, "m_transposOctav"},
        // Each entry ends in a blank: the interval name follows it.
        {&m_transposOctavShort, {QT_TRANSLATE_NOOP("VltHelper::NoteLib", "Okt. + ,2 Okt. + ,3 Okt. + "), nullptr},
         ',', 3, "m_transposOctavShort"},
    };

    for (const ListDef &def : lists) {
        // The untranslated list skips the translator altogether, so its notation is the same in
        // every language.
        const QString text = def.check < 0
                                 ? QString::fromUtf8(def.source.text)
                                 : QCoreApplication::translate(kContext, def.source.text, def.source.disambiguation);
        *def.list = text.split(QLatin1Char(def.separator), Qt::KeepEmptyParts);
        if (def.check >= 0 && def.list->size() != def.check)
            ERR(QStringLiteral("NoteLib: Internal string inconsistency, perhaps due to translation - ") +
                QLatin1String(def.name));
    }
    s_tablesFilled = true;
}

// Builds the name from two tables: the note name by accidental and step, then the pattern by
// octave. Step 0, accidental 3, octave 5 gives Cis and the pattern c', which become cis'; octave 3
// has the pattern C and gives Cis.
QString NoteLib::stepName(int step, int accidental, int octave)
{
    initTables();
    if (accidental < 0 || accidental >= noteNamesKindCount)
        return QString();
    // Steps outside 0..6 carry whole octaves: -1 is H of the octave below.
    const qint64 octaveIndex = qint64(octave) + floorDiv(step, 7);
    step = modPositive(step, 7);

    // value returns an empty string when a translated list is too short, where the index operator
    // would run past its end.
    const QString name = m_noteNames[accidental].value(step);
    // Octaves outside the eleven patterns still get a name, only without an octave mark. The sum
    // is kept in 64 bits so that an extreme octave cannot wrap round into the valid range before
    // this test.
    if (octaveIndex < 0 || octaveIndex >= m_octaveSymbols.size())
        return name;
    // A copy, because replace changes the string in place and the shared table must keep its
    // pattern.
    QString mark = m_octaveSymbols[int(octaveIndex)];
    if (mark.contains(QLatin1Char('c')))
        return mark.replace(QLatin1Char('c'), firstLetterTo(name, false));
    if (mark.contains(QLatin1Char('C')))
        return mark.replace(QLatin1Char('C'), firstLetterTo(name, true));
    return name;
}

// Splits the pitch into octave and pitch class, both counted from 0: pitch 61 is octave 5, class
// 1. White keys have one spelling and ignore the mode.
QString NoteLib::pitchName(int pitch, int mode)
{
    initTables();
    // Names are defined from 0 on; a negative pitch has no spelling row.
    if (pitch < 0)
        return QString();
    const int pitchClass = pitch % 12;
    const int octave = pitch / 12;
    const Spelling &s = kSpelling[pitchClass];
    const QString sharpName = stepName(s.step, s.accidental, octave);
    if (s.altStep < 0)
        return sharpName;
    const QString flatName = stepName(s.altStep, s.altAccidental, octave);
    // For pitch 61 mode 0 gives des', mode 2 cis'/des', and mode 1 or an unknown mode cis'.
    switch (mode) {
    case 0:
        return flatName;
    case 2:
        return sharpName + QLatin1Char('/') + flatName;
    case 3:
        // Mixed spelling: classes 3 and 10 are written flat (Es, B), the other black keys sharp
        // (Cis, Fis, Gis).
        return (pitchClass == 3 || pitchClass == 10) ? flatName : sharpName;
    default:
        return sharpName;
    }
}

// Names 1 to 47 semitones, just under four octaves, because the octave lists end at three. Zero,
// negative and larger distances give an empty string.
QString NoteLib::transposIntervalName(int semitones, bool abbreviated)
{
    initTables();
    const QStringList &intervals = abbreviated ? m_transposIntervalAbbrev : m_transposIntervalShort;
    if (semitones < 1 || semitones > 47)
        return QString();
    if (semitones < 12)
        return intervals[semitones - 1];
    // Whole octaves must be handled before the compound names: for 24 the interval index below
    // would be 11, one past the end of the eleven intervals.
    if (semitones % 12 == 0)
        return m_transposOctav[semitones / 12 - 1];
    // 15 semitones take octave entry 0 and interval entry 14 % 12 = 2, giving "Okt. + kl. Terz".
    return m_transposOctavShort[semitones / 12 - 1] + intervals[(semitones - 1) % 12];
}

// An unknown code gives an empty string, which differs from the row for "Kein Schlüssel".
QString NoteLib::clefName(signed char code)
{
    initTables();
    for (const ClefRow &row : kClefs) {
        if (row.code == code)
            return QCoreApplication::translate(kContext, row.name);
    }
    return QString();
}

// Takes negative pitches too, unlike pitchName: -2 is reduced to class 10 and counts as black.
bool NoteLib::isBlackKey(int pitch)
{
    switch (modPositive(pitch, 12)) {
    case 1: case 3: case 6: case 8: case 10:
        return true;
    default:
        return false;
    }
}

// One lower than the octave index pitchName works with: pitch 60 gives 4 here but 5 there, so this
// result must not be passed to stepName unchanged. Rounding down keeps negative pitches in order,
// with -1 in octave -2.
int NoteLib::octaveOfPitch(int pitch)
{
    return floorDiv(pitch, 12) - 1;
}

} // namespace VltHelper
