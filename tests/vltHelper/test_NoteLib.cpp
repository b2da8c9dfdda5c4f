// The note, key and clef name tables: names of pitches, steps, intervals and clefs,
// and how a translation fills (or breaks) the tables.
#include "vltHelper/NoteLib.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

using VltHelper::NoteLib;

namespace {

// The marks of the low octaves and the sharp and flat signs.
const QString kLow1 = QString(QChar(0x201A)); // single low quotation mark
const QString kLow2 = QString(QChar(0x201E)); // double low quotation mark
const QString kSharp = QString(QChar(0x266F));
const QString kFlat = QString(QChar(0x266D));

// A translator for the context "VltHelper::NoteLib" that answers from a map of source
// texts and records every question in order.
class MapTranslator : public QTranslator
{
public:
    explicit MapTranslator(std::map<QString, QString> answers) : m_answers(std::move(answers)) {}

    // Qt calls this for each text looked up while the translator is installed. Table tests depend
    // on two things here: which texts get an answer, and the order in which questions are
    // recorded.
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int) const override
    {
        // Texts of other contexts are left out of the record, so lookups by Qt itself cannot shift
        // the indices that the order test compares.
        if (QLatin1String(context) != QLatin1String("VltHelper::NoteLib"))
            return QString();
        const QString source = QString::fromUtf8(sourceText);
        // Recording comes before the lookup, so texts without an answer are noted too; the order
        // test runs with an empty map and relies on that.
        asked.push_back({source, QString::fromUtf8(disambiguation)});
        const auto it = m_answers.find(source);
        // A null string means "no translation here": QCoreApplication then falls back to the
        // source text. A map therefore needs only the lists a test wants to change, and the others
        // stay German.
        return it == m_answers.end() ? QString() : it->second;
    }
    // QTranslator counts as empty until a translation file is loaded. The answers here come from
    // the map, so it has to say that it holds something.
    bool isEmpty() const override { return false; }

    // Pairs of source text and disambiguation. It is mutable because translate() is const and
    // still has to append.
    mutable std::vector<std::pair<QString, QString>> asked;

private:
    std::map<QString, QString> m_answers;
};

// Runs body in a process of its own (the tables are filled once per run) with the
// translator installed before the tables' first use. The body returns what went
// wrong (empty: nothing), which the child writes to stderr; it exits 0 when nothing.
void inFreshProcess(const std::map<QString, QString> &answers,
                    const std::function<QString(const MapTranslator &)> &body)
{
    // EXPECT_EXIT runs the block in a child process, so nothing the body changes reaches the
    // parent; the exit code and stderr are the only ways back. The empty pattern accepts whatever
    // was written, since the exit code alone decides. std::_Exit ends the child without running
    // destructors or exit handlers, so nothing after the body can alter the result.
    EXPECT_EXIT(
        {
            MapTranslator translator(answers);
            QCoreApplication::installTranslator(&translator);
            const QString problem = body(translator);
            fprintf(stderr, "%s\n", problem.toUtf8().constData());
            std::fflush(stderr);
            std::_Exit(problem.isEmpty() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- pitch and step names

struct PitchRow
{
    // Pitches count semitones with 12 to the octave: pitch / 12 selects the octave mark and the
    // remainder the note, so 61 is octave 5, note 1.
    int pitch;
    // Spelling of the black keys: 0 gives flats, 1 sharps, 2 both joined by a slash, 3 the
    // customary mixture (cis, es, fis, as b for 70). The rows with 4 and -1 expect the sharp name,
    // as for 1.
    int mode;
    QString name;
};

class NoteLibPitchName : public ::testing::TestWithParam<PitchRow>
{
};

TEST_P(NoteLibPitchName, SpellsWithTheOctaveMark)
{
    // Both sides are compared as std::string because gtest prints that as readable text when a row
    // fails.
    const PitchRow &row = GetParam();
    EXPECT_EQ(NoteLib::pitchName(row.pitch, row.mode).toStdString(), row.name.toStdString())
        << "pitch " << row.pitch << " mode " << row.mode;
}

// The octave decides the case as well as the mark: 36 is octave 3 and gives "C", 48 is octave 4
// and gives "c". In mode 2 each of the two names carries its own mark. Pitch 131 = 10 * 12 + 11 is
// the last one with a mark; 132 starts octave 11 and falls back to the bare capital name. The
// smallest int checks that a negative pitch is caught before it is used as an index.
INSTANTIATE_TEST_SUITE_P(
    NoteLib, NoteLibPitchName,
    ::testing::Values(
        PitchRow{60, 1, "c'"}, PitchRow{61, 0, "des'"}, PitchRow{61, 1, "cis'"}, PitchRow{61, 2, "cis'/des'"},
        PitchRow{61, 3, "cis'"}, PitchRow{63, 3, "es'"}, PitchRow{66, 3, "fis'"}, PitchRow{70, 3, "b'"},
        PitchRow{70, 0, "b'"}, PitchRow{70, 1, "ais'"}, PitchRow{68, 0, "as'"}, PitchRow{71, 0, "h'"},
        PitchRow{71, 1, "h'"}, PitchRow{71, 2, "h'"}, PitchRow{71, 3, "h'"}, PitchRow{71, 7, "h'"},
        PitchRow{61, 4, "cis'"}, PitchRow{61, -1, "cis'"}, PitchRow{36, 1, "C"}, PitchRow{48, 1, "c"},
        PitchRow{24, 1, kLow1 + "C"}, PitchRow{12, 1, kLow2 + "C"}, PitchRow{0, 1, kLow1 + kLow2 + "C"},
        PitchRow{1, 2, kLow1 + kLow2 + "Cis/" + kLow1 + kLow2 + "Des"}, PitchRow{46, 0, "B"},
        PitchRow{127, 1, "g\"\"\""}, PitchRow{131, 1, "h\"\"\""}, PitchRow{130, 2, "ais\"\"\"/b\"\"\""},
        PitchRow{84, 1, "c\"'"}, PitchRow{96, 1, "c\"\""}, PitchRow{108, 1, "c\"\"'"},
        // Beyond the marked octaves the bare name; below 0 nothing.
        PitchRow{132, 1, "C"}, PitchRow{133, 2, "Cis/Des"}, PitchRow{-1, 1, ""}, PitchRow{-12, 2, ""},
        PitchRow{std::numeric_limits<int>::min(), 1, ""}));

struct StepRow
{
    // A step counts from C = 0 to H = 6, and steps outside that carry into the octave. The
    // accidental runs from 0, double flat, over 2, natural, to 4, double sharp; other values give
    // an empty name.
    int step, accidental, octave;
    QString name;
};

class NoteLibStepName : public ::testing::TestWithParam<StepRow>
{
};

TEST_P(NoteLibStepName, WrapsStepsAndChecksItsIndices)
{
    const StepRow &row = GetParam();
    EXPECT_EQ(NoteLib::stepName(row.step, row.accidental, row.octave).toStdString(), row.name.toStdString())
        << row.step << "," << row.accidental << "," << row.octave;
}

// Steps are split by floor division: -8 = -2 * 7 + 6, so octave 5 becomes 3 and the name is "H";
// 13 = 7 + 6 turns octave 3 into 4 and gives "his". An octave outside 0 to 10 after the carry
// leaves the bare name, as with step 7 in octave 10. The smallest int leaves remainder 5 (A), the
// largest 1 (D); with the largest octave the carry must not overflow into a marked one.
INSTANTIATE_TEST_SUITE_P(
    NoteLib, NoteLibStepName,
    ::testing::Values(StepRow{-1, 2, 5, "h"}, StepRow{7, 2, 4, "c'"}, StepRow{-7, 2, 5, "c"},
                      StepRow{-8, 2, 5, "H"}, StepRow{13, 3, 3, "his"}, StepRow{14, 2, 3, "c'"},
                      StepRow{6, 0, 5, "bes'"}, StepRow{0, 4, 6, "cisis\""}, StepRow{2, 1, 3, "Es"},
                      StepRow{-1, 2, 0, "H"}, StepRow{7, 2, 10, "C"}, StepRow{0, 2, 11, "C"},
                      StepRow{0, 2, -1, "C"}, StepRow{0, 5, 4, ""}, StepRow{0, -1, 4, ""},
                      StepRow{std::numeric_limits<int>::min(), 2, 4, "A"},
                      StepRow{std::numeric_limits<int>::max(), 2, std::numeric_limits<int>::max(), "D"}));

TEST(NoteLib, EveryOctaveMarkOfC)
{
    // One entry per octave from the lowest up. The first four use the capital letter, the rest the
    // small one.
    const QString marks[11] = {kLow1 + kLow2 + "C", kLow2 + "C", kLow1 + "C", "C",        "c",         "c'",
                               "c\"",           "c\"'",       "c\"\"",      "c\"\"'", "c\"\"\""};
    // 12 * octave is the C of that octave. C is a white key, so the flat mode 0 changes nothing in
    // its name.
    for (int octave = 0; octave < 11; ++octave)
        EXPECT_EQ(NoteLib::pitchName(12 * octave, 0), marks[octave]) << octave;
}

// ---- intervals, clefs, keys

TEST(NoteLib, TransposIntervalNames)
{
    // Whole octaves have names of their own; anything else above 12 is an octave prefix plus the
    // remainder, so 47 = 3 * 12 + 11 gives "3 Okt. + gr. Septime". The flag shortens only the
    // remainder's name, not the prefix. Zero, negative numbers and 48 upwards give an empty name.
    const std::vector<std::tuple<int, bool, QString>> rows = {
        {7, false, "Quinte"},
        {12, false, "Oktave"},
        {14, true, "Okt. + gr. Sek."},
        {14, false, "Okt. + gr. Sekunde"},
        {47, false, "3 Okt. + gr. Septime"},
        {47, true, "3 Okt. + gr. Sept."},
        {1, false, "kl. Sekunde"},
        {11, true, "gr. Sept."},
        {13, false, "Okt. + kl. Sekunde"},
        {24, true, "2 Oktaven"},
        {36, false, "3 Oktaven"},
        {30, false, "2 Okt. + Tritonus"},
        {0, false, ""},
        {48, false, ""},
        {-7, true, ""},
        {std::numeric_limits<int>::min(), false, ""},
    };
    for (const auto &[n, abbreviated, name] : rows)
        EXPECT_EQ(NoteLib::transposIntervalName(n, abbreviated).toStdString(), name.toStdString()) << n;
}

TEST(NoteLib, ClefNamesByCode)
{
    // Only these codes have a name. The loop below expects an empty string for the rest.
    const std::map<int, QString> rows = {
        {-1, "Verschieden"},
        {24, "Violinschlüssel oktavierend nach oben"},
        {96, "französischer Violinschlüssel"},
        {88, "Violinschlüssel"},
        {97, "Sopranschlüssel"},
        {89, "Mezzosopranschlüssel"},
        {81, "Altschlüssel (Bratsche)"},
        {-104, "Violinschlüssel oktavierend nach unten"},
        {73, "Tenorschlüssel"},
        {82, "Baritonschlüssel (F)"},
        {65, "Baritonschlüssel (C)"},
        {74, "Bassschlüssel"},
        {66, "Subbassschlüssel"},
        {-118, "Bassschlüssel oktavierend nach unten"},
        {83, "Schlagzeugschlüssel"},
        {92, "Kein Schlüssel"},
    };
    // The loop covers the whole range of signed char. The counter is an int because a signed char
    // could not pass 127, and the loop would not end.
    for (int code = -128; code <= 127; ++code) {
        const auto it = rows.find(code);
        EXPECT_EQ(NoteLib::clefName(static_cast<signed char>(code)), it == rows.end() ? QString() : it->second)
            << code;
    }
}

TEST(NoteLib, ListsAsFilled)
{
    // The lists are read directly below, so they must be filled first. Lookups such as pitchName()
    // and clefName() see to that themselves.
    NoteLib::initTables();
    EXPECT_EQ(NoteLib::m_noteNames[NoteLib::noteNamesDoubleFlat][6], "Bes");
    EXPECT_EQ(NoteLib::m_noteNames[NoteLib::noteNamesDoubleSharp][0], "Cisis");
    // The key names run from seven sharps at index 0 over C at 7 to seven flats at 14, so index 9
    // is two flats.
    EXPECT_EQ(NoteLib::m_keyNamesMajorShort[0], "C" + kSharp);
    EXPECT_EQ(NoteLib::m_keyNamesMajorShort[9], "H" + kFlat);
    EXPECT_EQ(NoteLib::m_keyNamesMinorShort[14], "a" + kFlat);
    EXPECT_EQ(NoteLib::m_keyNamesMajor[7], "C");
    EXPECT_EQ(NoteLib::m_keyNamesMinor[7], "a");
    // The signatures run the other way, from seven flats to seven sharps: the key name at index i
    // belongs to the signature at 14 - i. The size is asserted because the lines below index up to
    // 14.
    ASSERT_EQ(NoteLib::m_keySignatures.size(), 15);
    EXPECT_EQ(NoteLib::m_keySignatures[0], "7b");
    EXPECT_EQ(NoteLib::m_keySignatures[7], "");
    EXPECT_EQ(NoteLib::m_keySignatures[14], "7#");
    EXPECT_EQ(NoteLib::m_octaveNames[3], "große Oktave");
    EXPECT_EQ(NoteLib::m_octaveNames[10], "sechsgestrichen");
    // The trailing blank is part of each entry, since the interval name is appended directly to
    // it.
    EXPECT_EQ(NoteLib::m_transposOctavShort, QStringList({"Okt. + ", "2 Okt. + ", "3 Okt. + "}));
    EXPECT_EQ(NoteLib::m_valueNames.last(), "128tel");
    EXPECT_EQ(NoteLib::m_clefShapeHints[4], "Kein Schlüssel");
    EXPECT_EQ(NoteLib::m_clefDialogHeaders, QStringList({"Schnellwahl", "Vorschau", "Details"}));
}

TEST(NoteLib, BlackKeysBelowZero)
{
    // In C++ the remainder of a negative number is negative, so it must be lifted into 0 to 11
    // first: -1 becomes 11 (H, white) and -2 becomes 10 (B, black).
    EXPECT_FALSE(NoteLib::isBlackKey(-1));
    EXPECT_TRUE(NoteLib::isBlackKey(-2));
    EXPECT_TRUE(NoteLib::isBlackKey(std::numeric_limits<int>::min() + 2)); // pitch class 6
}

// ---- translation

TEST(NoteLib, ALaterTranslatorDoesNotRefill)
{
    // Filling the tables before the translator is installed is the point of the test: a refill
    // would meet the list of six note names and end the program.
    NoteLib::initTables();
    MapTranslator broken(std::map<QString, QString>{{"C,D,E,F,G,A,H", "C,D,E,F,G,A"}, {"Quinte", "Fifth"}});
    QCoreApplication::installTranslator(&broken);
    EXPECT_EQ(NoteLib::pitchName(67, 1), "g'");
    EXPECT_EQ(NoteLib::m_noteNames[NoteLib::noteNamesNatural].size(), 7);
    // Later tests in the same process must not see the broken answers.
    QCoreApplication::removeTranslator(&broken);
}

TEST(NoteLibTranslation, AsksForEverySourceTextInTableOrder)
{
    // The source texts as the translation files know them, written out here with the
    // special characters escaped.
    const std::vector<std::pair<QString, QString>> expected = {
        {"C,D,E,F,G,A,H", ""},
        {"Ces,Des,Es,Fes,Ges,As,B", ""},
        {"Cis,Dis,Eis,Fis,Gis,Ais,His", ""},
        {"Ceses,Deses,Eses,Feses,Geses,Ases,Bes", ""},
        {"Cisis,Disis,Eisis,Fisis,Gisis,Aisis,Hisis", ""},
        {"Cis,Fis,H,E,A,D,G,C,F,B,Es,As,Des,Ges,Ces", ""},
        {QString("C%1,F%1,H,E,A,D,G,C,F,H%2,E%2,A%2,D%2,G%2,C%2").arg(kSharp, kFlat), ""},
        {"ais,dis,gis,cis,fis,h,e,a,d,g,c,f,b,es,as", ""},
        {QString("a%1,d%1,g%1,c%1,f%1,h,e,a,d,g,c,f,h%2,e%2,a%2").arg(kSharp, kFlat), ""},
        {"Subsubkontraoktave|Subkontraoktave|Kontraoktave|gro\u00dfe Oktave|kleine Oktave|eingestrichen|"
         "zweigestrichen|dreigestrichen|viergestrichen|f\u00fcnfgestrichen|sechsgestrichen",
         ""},
        {QString("%1%2C|%2C|%1C|C|c|c'|c\"|c\"'|c\"\"|c\"\"'|c\"\"\"").arg(kLow1, kLow2),
         "c and C are wildcards for lower and upper case note names respectively."},
        {"Vierfachganze,Doppelganze,Ganze,Halbe,Viertel,Achtel,16tel,32tel,64tel,128tel", ""},
        {"C,Cis,D,Es,E,F,Fis,G,As,A,B,H", ""},
        {"Form,Lage,Oktave", ""},
        {"G-Schl\u00fcssel,C-Schl\u00fcssel,F-Schl\u00fcssel,Schlagzeugschl\u00fcssel,Kein Schl\u00fcssel", ""},
        {"auf oberster Linie,auf zweitoberster Linie,auf mittlerer Linie,auf zweitunterster Linie,"
         "auf unterster Linie",
         ""},
        {"Oktavierung nach oben,Keine Oktavierung,Oktavierung nach unten", ""},
        {"Schnellwahl,Vorschau,Details", ""},
        {"kl. Sekunde,gr. Sekunde,kl. Terz,gr. Terz,Quarte,Tritonus,Quinte,kl. Sexte,gr. Sexte,kl. Septime,"
         "gr. Septime",
         ""},
        {"kl. Sek.,gr. Sek.,kl. Terz,gr. Terz,Quarte,Tritonus,Quinte,kl. Sexte,gr. Sexte,kl. Sept.,gr. Sept.", ""},
        {"Oktave,2 Oktaven,3 Oktaven", ""},
        {"Okt. + ,2 Okt. + ,3 Okt. + ", ""},
    };
    // With no answers each text falls back to its German source, so the tables pass their checks
    // and the record holds the questions as asked.
    inFreshProcess({}, [&](const MapTranslator &t) -> QString {
        NoteLib::initTables();
        // The count is compared first, since the loop indexes the record by the length of the
        // expected list.
        if (t.asked.size() != expected.size())
            return QString("asked %1 texts, expected %2").arg(t.asked.size()).arg(expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            if (t.asked[i] != expected[i])
                return QString("text %1: asked [%2] [%3]").arg(i).arg(t.asked[i].first, t.asked[i].second);
        }
        // A clef name is translated when it is looked up.
        NoteLib::clefName(88);
        // Exactly one more question may follow, which shows that clef names are not among the
        // texts asked for while filling.
        if (t.asked.size() != expected.size() + 1 || t.asked.back().first != "Violinschl\u00fcssel")
            return "the clef name was not translated on lookup";
        return QString();
    });
}

TEST(NoteLibTranslation, TranslatedTablesNameThePitches)
{
    // Lists missing here keep their German entries, so one name can mix both languages, as
    // "Cis4/Db4" does: sharps untranslated, flats translated.
    const std::map<QString, QString> english = {
        {"C,D,E,F,G,A,H", "C,D,E,F,G,A,B"},
        {"Ces,Des,Es,Fes,Ges,As,B", "Cb,Db,Eb,Fb,Gb,Ab,Bb"},
        // A mark without c or C leaves the bare name; an empty part is kept.
        {QString("%1%2C|%2C|%1C|C|c|c'|c\"|c\"'|c\"\"|c\"\"'|c\"\"\"").arg(kLow1, kLow2), "0|1|2|3|c|C4||7|8|9|10"},
        {"Okt. + ,2 Okt. + ,3 Okt. + ", "8va + ,15ma + ,22ma + "},
        {"Verschieden", "Various"},
    };
    inFreshProcess(english, [](const MapTranslator &) -> QString {
        // Pitch 59 is octave 4, whose mark "c" asks for a small letter: "b". Pitch 71 is octave 5
        // with mark "C4", where the name replaces the C: "B4". Pitch 72 meets the empty part of
        // octave 6; had that part been dropped, the list would be one short and the later marks
        // would move down. Interval 19 = 12 + 7 joins the translated prefix to the untranslated
        // "Quinte".
        const std::vector<std::pair<QString, QString>> checks = {
            {NoteLib::pitchName(59, 1), "b"},   {NoteLib::pitchName(71, 1), "B4"},
            {NoteLib::pitchName(70, 0), "Bb4"}, {NoteLib::pitchName(61, 2), "Cis4/Db4"},
            {NoteLib::pitchName(0, 1), "C"},    {NoteLib::pitchName(72, 1), "C"},
            {NoteLib::transposIntervalName(19, false), "8va + Quinte"},
            {NoteLib::clefName(-1), "Various"}, {NoteLib::clefName(88), "Violinschl\u00fcssel"},
        };
        for (const auto &[got, want] : checks) {
            if (got != want)
                return "got [" + got + "] want [" + want + "]";
        }
        return QString();
    });
}

struct BrokenList
{
    QString source;
    // The list's name as the error message prints it, brackets included. It is matched as plain
    // text, so nothing needs escaping.
    const char *name;
};

class NoteLibTranslationDeath : public ::testing::TestWithParam<BrokenList>
{
};

// A translation that gives a list the wrong number of entries ends the program with
// the list's name, before any name is returned.
TEST_P(NoteLibTranslationDeath, AWrongCountEndsTheProgram)
{
    const BrokenList &broken = GetParam();
    // The extra ",X" makes the list one entry too long, and pitchName() triggers the filling. The
    // line break after the name in the expected text matters: without it "m_keyNamesMinor" would
    // also match a message about "m_keyNamesMinorShort".
    EXPECT_EXIT(
        {
            MapTranslator translator(std::map<QString, QString>{{broken.source, broken.source + ",X"}});
            QCoreApplication::installTranslator(&translator);
            NoteLib::pitchName(60, 1);
        },
        ::testing::ExitedWithCode(1),
        ::testing::AllOf(::testing::HasSubstr(std::string("NoteLib: Internal string inconsistency, perhaps due to "
                                                          "translation - ") +
                                              broken.name + "\n"),
                         ::testing::Not(::testing::HasSubstr("ERR:"))));
}

// Only lists separated by commas fit here, because the test adds its surplus entry with a comma.
INSTANTIATE_TEST_SUITE_P(
    EveryCheckedList, NoteLibTranslationDeath,
    ::testing::Values(BrokenList{"Ces,Des,Es,Fes,Ges,As,B", "m_noteNames[noteNamesFlat]"},
                      BrokenList{"Cisis,Disis,Eisis,Fisis,Gisis,Aisis,Hisis", "m_noteNames[noteNamesDoubleSharp]"},
                      BrokenList{"ais,dis,gis,cis,fis,h,e,a,d,g,c,f,b,es,as", "m_keyNamesMinor"},
                      BrokenList{"Form,Lage,Oktave", "m_clefPartNames"},
                      BrokenList{"Okt. + ,2 Okt. + ,3 Okt. + ", "m_transposOctavShort"}));

TEST(NoteLibTranslationDeath, SixNoteNamesEndTheProgram)
{
    // A list that is too short must fail as well. clefName() needs no note names, yet it ends the
    // program too, so the first use of either lookup checks the tables.
    EXPECT_EXIT(
        {
            MapTranslator translator(std::map<QString, QString>{{"C,D,E,F,G,A,H", "C,D,E,F,G,A"}});
            QCoreApplication::installTranslator(&translator);
            NoteLib::clefName(88);
        },
        ::testing::ExitedWithCode(1),
        ::testing::AllOf(::testing::HasSubstr("aufgetreten.\n\nNoteLib: Internal string inconsistency, perhaps due "
                                              "to translation - m_noteNames[noteNamesNatural]\n\nDas Programm"),
                         ::testing::Not(::testing::HasSubstr("ERR:"))));
}

TEST(NoteLibTranslationDeath, TheFirstWrongListInTableOrderIsNamed)
{
    // Both lists are wrong, each with a single entry ("Cis|Dis" has no comma to split at). The
    // sharps come third in table order, well before the dialog headers, so they must be the ones
    // named. The expected text is a regular expression here, hence the escaped brackets.
    EXPECT_EXIT(
        {
            MapTranslator translator(std::map<QString, QString>{{"Schnellwahl,Vorschau,Details", "Schnellwahl"},
                                      {"Cis,Dis,Eis,Fis,Gis,Ais,His", "Cis|Dis"}});
            QCoreApplication::installTranslator(&translator);
            NoteLib::initTables();
        },
        ::testing::ExitedWithCode(1), "translation - m_noteNames\\[noteNamesSharp\\]");
}

} // namespace
