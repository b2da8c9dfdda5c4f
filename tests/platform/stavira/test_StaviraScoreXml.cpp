// The score XML of the score library stand-in: saved documents read back equal
// and follow the schema; damaged files fail with a German text naming the file.
#include "Stavira.h"
#include "StaviraDoc.h"
#include "StaviraTestScores.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using staviratest::chord;
using staviratest::FileSizeLimit;
using staviratest::readAll;
using staviratest::writeAll;
using staviratest::rest;
using staviratest::twoStaffLayout;
using testing::marisco::makeTempDir;
using testing::marisco::runTool;

// Shared ground for the round-trip and saving tests: a library, a directory and a document
// builder. Tests build documents through lib, save them below dir, and judge the result by
// reopening the file, comparing documents by value and running a schema check from outside the
// library. GoogleTest makes a new fixture object per test, so open documents and lastError() do
// not carry over from one test to the next.
class StaviraScoreXml : public ::testing::Test
{
protected:
    // The saving test lists the whole directory and expects a single file, so dir has to start out
    // empty.
    void SetUp() override { dir = makeTempDir("stavira-xml"); }

    // Everything a score can hold: signs, chords with colours and flags, a
    // pickup, a division, a bar line, tempo, properties and texts.
    StaviraDoc *richDoc()
    {
        StaviraDoc *doc = lib.createEmptyDoc("Partitur ä");
        ScoreLayoutTemplateParams p;
        p.firstSystemSigns = true;
        // One entry per staff, here with different signs, so that a mix-up of the staves would
        // show after reading back.
        p.staffKeys = {-3, 2};
        p.meter = Meter(6, 3);
        p.voicesPerStaff = {1, 2};
        p.pageSize = QSize(21000, 29700);
        p.landscape = true;
        p.margins = QMargins(1000, 1500, 1200, 1700);
        p.systemDistTop = 8;
        p.systemDistBetween = 5;
        p.justifyLastSystem = true;
        p.hideStaffAbbrevs = true;
        EXPECT_TRUE(doc->layout()->createEmptyTemplate(p, twoStaffLayout().toUtf8()));
        // One position per voice, in the order of voicesPerStaff {1, 2}: the upper staff's voice,
        // then both voices of the lower staff. Note object 3 is the first place behind the clef,
        // key and time signs, which hold indexes 0 to 2 because firstSystemSigns is set.
        QVector<TPos> pos = {TPos(0, 0, 0, 3, 0, 0, 0), TPos(0, 1, 0, 3, 0, 0, 0), TPos(0, 1, 1, 3, 0, 0, 0)};
        ScoreChord sharp = chord(3, {35, 37});
        // Just one of the two notes is altered, so the alteration has to be stored per note and
        // not per chord.
        sharp.notes[1].alteration = 1;
        // The three colours are different cases for the file: an opaque one, one with alpha 128,
        // and an invalid QColor, which means no colour. The third voice gets an empty list, so
        // voices of unequal length occur as well.
        EXPECT_TRUE(doc->insertChordSequence(pos, {{chord(3, {35})}, {rest(3)}, {}}, {true, true},
                                             {QColor("#c00000"), QColor(0, 112, 192, 128), QColor()}, "", false, true));
        // Move each position to the end of its own voice so that the next insertion appends. Left
        // at index 3, the new chords would go in before the pickup; the first voice, for example,
        // moves from 3 to 4.
        for (TPos &p : pos)
            p.setNoteObj(doc->numNoteObjs(p));
        QVector<ScoreChord> upper, lower;
        // Twenty rounds give 100 chords above and 40 objects below, enough for the division into
        // two bars per system to yield several systems. The steps 30 + i % 7 run from 30 to 36 and
        // start again. The three triplet chords carry different flag sets: bracket start, no
        // bracket, bracket end.
        for (int i = 0; i < 20; ++i) {
            upper << sharp << chord(4, {30 + i % 7}, ScoreChord::TRIPLET | ScoreChord::BRACKET_START)
                  << chord(4, {31}, ScoreChord::TRIPLET) << chord(4, {32}, ScoreChord::TRIPLET | ScoreChord::BRACKET_END)
                  << chord(2, {40}, ScoreChord::DOTTED | ScoreChord::TIE_TO_NEXT);
            lower << rest(1) << chord(2, {20, 24}, ScoreChord::TIE_FROM_PREVIOUS);
        }
        EXPECT_TRUE(doc->insertChordSequence(pos, {upper, lower, {rest(0)}}, {true, false}, {}, "", false, false));
        // A default selection stands for the whole score, so it is first turned into a place
        // behind the last object of the first voice. The count is that of system 0, which is why
        // this comes before divideScore: afterwards it would be the end of the first system and
        // not of the music.
        TSelection end;
        end.cursorPos().setNoteObj(doc->numNoteObjs(end.cursorPos()));
        end.Reset();
        doc->insertFixedBarline(end, ScorePropsFixedBarline{ScorePropsFixedBarline::FINAL, 0}, true);
        // 1.0 / 3.0 has no finite decimal form. The documents compare equal only if the tempo is
        // written with enough digits to give the same double again.
        doc->setTempoRecords({{0, 0, 0, 96.25}, {0, 2304, 0, 1.0 / 3.0}});
        ScorePropsSys sys;
        sys.tempo = 88;
        doc->setSysProps(TSelection(), sys);
        ScoreDivisionParams div;
        div.uniformFill = 1;
        div.barsPerSystem = 2;
        // Has to come before the drawing objects below, since one of them is anchored in system 1,
        // which exists only after the division.
        EXPECT_TRUE(doc->divideScore(TSelection(), div, false));
        ScorePropsScore sp;
        sp.barNumberMode = 1;
        sp.barNumberInterval = 8;
        sp.barNumberFontSize = 11;
        doc->setScoreProps(sp);
        // A DrawObjs position has no place in the music; the title belongs to the page and not to
        // a note.
        TSelection page(TPos::DrawObjs);
        page.Reset();
        // XML 1.0 does not allow the characters 1 and 2, so these bytes need an encoded form in
        // the file.
        StaviraDrawObj *title = doc->insertNewDrawObj(page, StaviraDrawObj::TYPE_TEXT, "", QByteArray("\x01\x02"), nullptr);
        DrawObjProps props;
        // Covers characters that need escaping, a letter outside ASCII, and a line break followed
        // by two blanks that must not be collapsed.
        props.text = QString::fromUtf8("Überschrift & <Titel>\n  zweite Zeile");
        props.fontSize = 15;
        props.fontWeight = 75;
        props.alignment = 4;
        props.relToPrintArea = 1;
        props.x = 8500;
        props.y = 600;
        title->setProps(props);
        // Anchored at system 1, staff 1, voice 1, so each of the three numbers differs from its
        // default of 0.
        StaviraDrawObj *odd = doc->insertNewDrawObj(TSelection(TPos(1, 1, 1, 0, 0, 0, 0)), StaviraDrawObj::TYPE_TEXT,
                                                    "", {}, nullptr);
        // An XML parser turns a plain CR LF into LF, and character 1 cannot be written even as a
        // character reference, so this text needs another form than the title's. props is reused:
        // the font, alignment and place set for the title apply to this object too.
        props.text = QString::fromUtf8("Windows\r\nZeile\x01 mit Steuerzeichen");
        props.everyPage = props.pageNumber = 1;
        odd->setProps(props);
        return doc;
    }

    // The outside tool xmllint judges the file, so a mistake that the library's writer and reader
    // have in common still shows. Its messages come back in output for the failure text.
    bool schemaValid(const QString &path, QString *output)
    {
        return runTool("xmllint", {"--noout", "--schema", MARISCO_VLTX_XSD, path}, output);
    }

    // Documents come from createEmptyDoc or openDoc and are given back with closeDoc; the tests
    // never delete them.
    Stavira lib;
    QString dir;
};

TEST_F(StaviraScoreXml, SavedScoresReadBackEqualAndFollowTheSchema)
{
    // The name ends up in the file's software attribute, so it has to be set before the first
    // save.
    lib.setEncodingSoftware("Veltrano Marisco 1.0 - 00");
    StaviraDoc *doc = richDoc();
    // With fewer systems the round trip would no longer cover a divided score.
    ASSERT_GT(doc->numSystems(), 2);
    const struct
    {
        const char *file;
        bool withDate;
    } rows[] = {{"template.vltx", false}, {"export.vltx", true}};
    for (const auto &row : rows) {
        const QString path = dir + "/" + row.file;
        // Starts at -1, which no file size equals, so a size that saveDoc leaves unset is noticed.
        int size = -1;
        ASSERT_TRUE(lib.saveDoc(doc, path, Stavira::FILE_SCORE_XML, &size, row.withDate, true))
            << lib.lastError().toStdString();
        EXPECT_EQ(size, QFileInfo(path).size());
        QString output;
        EXPECT_TRUE(schemaValid(path, &output)) << output.toStdString();
        const QByteArray text = readAll(path);
        EXPECT_TRUE(text.contains("software=\"Veltrano Marisco 1.0 - 00\""));
        // The blank before date keeps longer attribute names that end in "date" from matching.
        EXPECT_EQ(text.contains(" date=\""), row.withDate);
        // Texts are readable in the file.
        EXPECT_TRUE(text.contains("Überschrift &amp; &lt;Titel&gt;\n  zweite Zeile")) << row.file;
        StaviraDoc *back = lib.openDoc(path, ".vltx");
        ASSERT_NE(back, nullptr) << lib.lastError().toStdString();
        EXPECT_TRUE(*back == *doc) << row.file;
        // Compared with the source text and not with doc, so a change made already when the
        // template was created shows too.
        EXPECT_EQ(back->layout()->content(), twoStaffLayout().toUtf8());
        EXPECT_TRUE(lib.closeDoc(back));
    }
    EXPECT_FALSE(lib.closeDoc(nullptr));
}

TEST_F(StaviraScoreXml, LayoutTextComesBackCharacterForCharacter)
{
    // Each text has something that parsing and writing again would lose: CR LF line ends, single
    // quotes, a comment, CDATA, blanks around the root. The second also has an XML declaration,
    // which may stand only at the very start of a document and so cannot simply be placed inside
    // another one.
    const QByteArray layouts[] = {
        "<layout/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- set-up -->\r\n<layout a='1'>\r\n <staves/>\r\n</layout>\r\n",
        "  <layout><staves><staffLayout description=\"a&amp;b\"><![CDATA[<x>]]></staffLayout></staves></layout>\n\n",
    };
    for (const QByteArray &xml : layouts) {
        StaviraDoc *doc = lib.createEmptyDoc("doc");
        ScoreLayoutTemplateParams p;
        // One voice for each staff of the layout: the three texts have 0, 0 and 1 staffLayout
        // elements. The counts have to match the staves.
        p.voicesPerStaff = QVector<int>(xml.count("<staffLayout"), 1);
        ASSERT_TRUE(doc->layout()->createEmptyTemplate(p, xml)) << lib.lastError().toStdString();
        const QString path = dir + "/layout.vltx";
        ASSERT_TRUE(lib.saveDoc(doc, path, Stavira::FILE_SCORE_XML, nullptr, false, true));
        QString output;
        EXPECT_TRUE(schemaValid(path, &output)) << output.toStdString();
        // The suffix is accepted without its dot as well.
        StaviraDoc *back = lib.openDoc(path, "vltx");
        ASSERT_NE(back, nullptr) << lib.lastError().toStdString();
        EXPECT_EQ(back->layout()->content(), xml);
        EXPECT_TRUE(*back == *doc);
    }
    // A fresh document has an empty layout and saves and reads back too.
    StaviraDoc *fresh = lib.createEmptyDoc("leer");
    // No template was created for this document, so saving has to cope with a layout that has no
    // text.
    ASSERT_TRUE(lib.saveDoc(fresh, dir + "/fresh.vltx", Stavira::FILE_SCORE_XML, nullptr, false, true));
    StaviraDoc *back = lib.openDoc(dir + "/fresh.vltx", ".vltx");
    ASSERT_NE(back, nullptr) << lib.lastError().toStdString();
    EXPECT_TRUE(*back == *fresh);
    EXPECT_EQ(back->numSystems(), 1);
}

TEST_F(StaviraScoreXml, SavingFailsWithATextAndLeavesTheFile)
{
    StaviraDoc *doc = richDoc();
    const QString path = dir + "/keep.vltx";
    ASSERT_TRUE(writeAll(path, "old"));
    // The last argument allows overwriting. With false an existing file is refused, for the score
    // XML and for MusicXML alike.
    EXPECT_FALSE(lib.saveDoc(doc, path, Stavira::FILE_SCORE_XML, nullptr, true, false));
    EXPECT_TRUE(lib.lastError().contains("besteht schon")) << lib.lastError().toStdString();
    EXPECT_FALSE(lib.saveDoc(doc, path, Stavira::FILE_MUSICXML, nullptr, true, false));
    EXPECT_TRUE(lib.lastError().contains("besteht schon")) << lib.lastError().toStdString();
    // Overwriting is allowed here, so the unknown file type is the one reason left to fail.
    EXPECT_FALSE(lib.saveDoc(doc, path, 4, nullptr, true, true));
    EXPECT_TRUE(lib.lastError().contains("Dateityp 4"));
    EXPECT_EQ(readAll(path), QByteArray("old"));
    {
        // The disk fills up while the file is written.
        FileSizeLimit limit(512);
        // Without the limit in force the save below would succeed, so the test stops here if it
        // could not be set.
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(lib.saveDoc(doc, path, Stavira::FILE_SCORE_XML, nullptr, true, true));
    }
    EXPECT_TRUE(lib.lastError().startsWith("Fehler beim Speichern der Datei '" + path + "': "));
    // The old content survives a write that breaks off midway, so the new text must not go
    // straight into the target file. The listing below, hidden files included, shows that no
    // partial file is left beside it.
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.vltx"});
    EXPECT_FALSE(lib.saveDoc(doc, dir + "/no/such/dir/x.vltx", Stavira::FILE_SCORE_XML, nullptr, true, true));
    EXPECT_TRUE(lib.lastError().startsWith("Fehler beim Speichern der Datei '" + dir + "/no/such/dir/x.vltx'"));
    // doc belongs to lib. A second library refuses it although path and type are good, and creates
    // no file.
    Stavira other;
    EXPECT_FALSE(other.saveDoc(doc, dir + "/x.vltx", Stavira::FILE_SCORE_XML, nullptr, true, true));
    EXPECT_FALSE(QFileInfo::exists(dir + "/x.vltx"));
}

// One row of the table: the file's bytes and a piece of the message that tells why it is refused.
struct BadFile
{
    // Serves as file name and as test name, so it has to be unique and made of letters, digits or
    // underscores.
    const char *name;
    QByteArray bytes;
    const char *reason; // a word of the German text
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in BadFile's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const BadFile &f, std::ostream *os)
{
    *os << f.name;
}

// Template and voice belong together: one voice count for the single staff in goodFile, and a
// voice element at staff 0, voice 0.
const char *const TEMPLATE = "<template systems=\"1\" voices=\"1\"/>";
const char *const VOICE = "<voice staff=\"0\" voice=\"0\"><chord dur=\"2\"><note step=\"35\"/></chord></voice>";

// A well-formed file of one staff with one voice, changed in one place per row.
QByteArray goodFile(const QByteArray &templ = TEMPLATE, const QByteArray &voice = VOICE,
                    const QByteArray &root = "vltx version=\"1\"")
{
    // root holds the element name and its attributes; the closing tag takes the part before the
    // first blank, so "score version=\"1\"" ends in </score>. A root passed in therefore needs a
    // blank.
    return "<?xml version=\"1.0\"?>\n<" + root + ">" + templ +
           "<layoutText><layout><staves><staffLayout/></staves></layout></layoutText><score><system/>" + voice +
           "</score></" + root.left(root.indexOf(' ')) + ">";
}

class StaviraBadFile : public ::testing::TestWithParam<BadFile>
{
};

// Checks the start of the message for the path and the rest for the row's reason. Without the
// reason, a row refused for some other cause would pass unnoticed. The count of 0 shows that no
// half-read document stays in the library.
TEST_P(StaviraBadFile, OpensAsNullWithAGermanTextNamingTheFile)
{
    const BadFile &f = GetParam();
    const QString path = makeTempDir("stavira-bad") + "/" + f.name + ".vltx";
    ASSERT_TRUE(writeAll(path, f.bytes));
    Stavira lib;
    EXPECT_EQ(lib.openDoc(path, ".vltx"), nullptr);
    EXPECT_TRUE(lib.lastError().startsWith("Fehler beim Laden der Datei '" + path + "': ")) << lib.lastError().toStdString();
    EXPECT_TRUE(lib.lastError().contains(QString::fromUtf8(f.reason))) << lib.lastError().toStdString();
    EXPECT_EQ(lib.numDocs(), 0);
}

// Each entity names the one before it four times, so a9 would expand to 4^9 = 262144 copies of
// "lol", about 786000 characters. The expected reason is the DTD itself, so the file is refused
// without that expansion.
QByteArray entityBomb()
{
    QByteArray dtd = "<!DOCTYPE vltx [<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        dtd += QByteArray("<!ENTITY a") + QByteArray::number(i) + " \"" +
               QByteArray("&a") + QByteArray::number(i - 1) + ";" + QByteArray("&a") + QByteArray::number(i - 1) +
               ";&a" + QByteArray::number(i - 1) + ";&a" + QByteArray::number(i - 1) + ";\">";
    // A DOCTYPE has to stand before the root element. The search for '<' from index 2 skips the
    // XML declaration's own bracket and finds the root, so the declaration is dropped and the DTD
    // put in its place.
    return dtd + "]>" + goodFile().mid(goodFile().indexOf('<', 2)).replace("<system/>", "<system/>&a9;");
}

// Several numbers are readable but out of bounds: 2000000000 systems fit an int, and 1073741823 is
// 2^30 - 1. The value 1e999 exceeds the range of a double. In badUtf8 the byte c3 opens a two-byte
// character, but 28 cannot continue it. The function at the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaviraBadFile,
    ::testing::Values(
        BadFile{"empty", "", "leer"}, BadFile{"truncated", goodFile().left(goodFile().size() / 2), "XML"},
        BadFile{"notXml", "\x89PNG\r\n\x1a\n", "UTF-8"}, BadFile{"plainText", "Noten", "XML"},
        BadFile{"wrongRoot", goodFile("<template/>", "", "score version=\"1\""), "Wurzelelement <score>"},
        BadFile{"noLayout", "<vltx version=\"1\"><template/><score/></vltx>", "vor dem Layout"},
        BadFile{"noLayoutAtAll", "<vltx version=\"1\"><template/></vltx>", "<layout>"},
        BadFile{"emptyLayoutText", "<vltx version=\"1\"><template/><layoutText/></vltx>", "<layout>"},
        BadFile{"voiceCounts", goodFile("<template voices=\"1 1\"/>"), "Stimmenzahlen"},
        BadFile{"durationStep", goodFile(TEMPLATE, "<voice staff=\"0\" voice=\"0\"><rest dur=\"10\"/></voice>"), "dur"},
        BadFile{"staffBeyond", goodFile(TEMPLATE, "<voice staff=\"3\" voice=\"0\"/>"), "gibt es im Layout nicht"},
        BadFile{"voiceBeyond", goodFile(TEMPLATE, "<voice staff=\"0\" voice=\"1\"/>"), "gibt es im Layout nicht"},
        BadFile{"anchorBeyond",
                goodFile().replace("</score>", "</score><drawObject type=\"3\" system=\"7\">x</drawObject>"),
                "außerhalb der Partitur"},
        BadFile{"hugeSystems", goodFile("<template systems=\"2000000000\" voices=\"1\"/>"), "systems"},
        BadFile{"hugeVoices", goodFile("<template voices=\"99999999\"/>"), "voices"},
        BadFile{"hugeTime", goodFile(TEMPLATE, "<voice staff=\"0\" voice=\"0\"><rest at=\"1073741823\" dur=\"0\"/></voice>"),
                "längste"},
        BadFile{"timeBackwards",
                goodFile(TEMPLATE, "<voice staff=\"0\" voice=\"0\"><rest at=\"100\" dur=\"0\"/><rest at=\"5\" dur=\"0\"/></voice>"),
                "at"},
        BadFile{"entityBomb", entityBomb(), "DTD"},
        BadFile{"newerVersion", goodFile(TEMPLATE, VOICE, "vltx version=\"2\""), "neueren"},
        BadFile{"badUtf8", goodFile().replace("<score>", "<score>\xc3\x28"), "UTF-8"},
        BadFile{"badColor", goodFile(TEMPLATE, "<voice staff=\"0\" voice=\"0\"><rest dur=\"1\" color=\"blau\"/></voice>"),
                "color"},
        BadFile{"chordWithoutNotes", goodFile(TEMPLATE, "<voice staff=\"0\" voice=\"0\"><chord dur=\"1\"/></voice>"),
                "Akkord"},
        BadFile{"unknownType", goodFile().replace("</score>", "</score><drawObject type=\"4\" system=\"-1\"/>"),
                "Objekttyp 4"},
        BadFile{"alterationBeyond",
                goodFile(TEMPLATE, "<voice staff=\"0\" voice=\"0\"><chord dur=\"2\"><note step=\"35\" alter=\"3\"/></chord></voice>"),
                "alter"},
        BadFile{"stepBelow",
                goodFile(TEMPLATE, "<voice staff=\"0\" voice=\"0\"><chord dur=\"2\"><note step=\"-1\"/></chord></voice>"),
                "step"},
        BadFile{"stepAbove",
                goodFile(TEMPLATE, "<voice staff=\"0\" voice=\"0\"><chord dur=\"2\"><note step=\"70\"/></chord></voice>"),
                "step"},
        BadFile{"unknownFlags", goodFile(TEMPLATE, "<voice staff=\"0\" voice=\"0\"><rest dur=\"2\" flags=\"64\"/></voice>"),
                "flags"},
        BadFile{"infiniteTempo", goodFile(TEMPLATE, "<tempo at=\"0\" bpm=\"inf\"/>"), "bpm"},
        BadFile{"nanTempo", goodFile(TEMPLATE, "<tempo at=\"0\" bpm=\"nan\"/>"), "bpm"},
        BadFile{"hugeTempo", goodFile(TEMPLATE, "<tempo at=\"0\" bpm=\"1e999\"/>"), "bpm"},
        BadFile{"systemsBeyondFile", goodFile("<template systems=\"100000\" voices=\"1\"/>"), "100000 Systeme"},
        BadFile{"doubleVoice",
                goodFile(TEMPLATE, "<voice staff=\"0\" voice=\"0\"/><voice staff=\"0\" voice=\"0\"/>"), "doppelt"}),
    [](const ::testing::TestParamInfo<BadFile> &i) { return std::string(i.param.name); });

TEST(StaviraOpen, UnknownSuffixesAndMissingFiles)
{
    Stavira lib;
    EXPECT_EQ(lib.openDoc("/no/such/file.vltx", ".vltx"), nullptr);
    EXPECT_TRUE(lib.lastError().startsWith("Fehler beim Laden der Datei '/no/such/file.vltx'"));
    // This file is missing too, yet the message is about the format: the suffix is judged before
    // the file is opened.
    EXPECT_EQ(lib.openDoc("/no/such/file.mid", ".mid"), nullptr);
    EXPECT_TRUE(lib.lastError().contains("Dateiformat '.mid'"));
    // The good file itself opens.
    const QString path = makeTempDir("stavira-good") + "/good.vltx";
    // The counterpart to the table above: the unchanged file opens, so a row built from it fails
    // because of its one change.
    ASSERT_TRUE(writeAll(path, goodFile()));
    StaviraDoc *doc = lib.openDoc(path, ".vltx");
    ASSERT_NE(doc, nullptr) << lib.lastError().toStdString();
    EXPECT_EQ(doc->name(), QString("good"));
    // The first voice holds just its chord. This template asks for no signs, so none are counted
    // here, unlike in richDoc, where three come first.
    EXPECT_EQ(doc->numNoteObjs(TPos()), 1);
    EXPECT_EQ(Stavira::version(), QString("1.0"));
    EXPECT_TRUE(Stavira::quazipVersion().isEmpty());
    EXPECT_TRUE(Stavira::rtfEmfLibVersion().isEmpty());
    EXPECT_TRUE(lib.pythonSupportVersion().isEmpty());
}

} // namespace
