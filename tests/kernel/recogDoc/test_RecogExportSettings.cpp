// The export settings of a project: defaults, the two comparisons, file names
// and formats, margins fitted to the page, and the archive byte for byte.
#include "kernel/recogDoc/RecogExportSettings.h"

#include "AppStatics.h"
#include "ArchiveSupport.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using testing::marisco::loadArchive;
using testing::marisco::storeArchive;

using testing::marisco::hexBytes;

// Pins down the settings record of the score export: its initial values, which fields count as
// layout, how names and formats depend on each other, how margins are fitted, and how the record
// is stored. Most tests build a fresh record, change it and compare it with a default one through
// the two comparisons. The archive tests rest on one record given twice, as values in changed()
// and as bytes in CHANGED_HEX; a change to the stored fields has to be made in both.
TEST(RecogExportSettings, DefaultsAndTheDocumentsFolder)
{
    // The test main gives the process a home of its own in the scratch folder.
    const QString docs = AppStatics::stdDocDir();
    // Has to stop the test on failure, because the next line deletes the folder with all its
    // contents.
    ASSERT_TRUE(docs.startsWith(QDir::homePath())) << docs.toStdString();
    QDir(docs).removeRecursively();
    // Constructed after the deletion, since the constructor is what brings the folder back.
    const RecogExportSettings s;
    EXPECT_TRUE(QFileInfo(docs).isDir()) << "constructing a record creates the folder";
    EXPECT_EQ(s.fileName, docs + "/XXX");
    EXPECT_EQ(s.format, 0);
    EXPECT_EQ(s.title, QString("Titel"));
    EXPECT_EQ(s.pageWidth, 21000.0);
    EXPECT_EQ(s.pageHeight, 29700.0);
    EXPECT_EQ(s.margins, QMargins(2000, 2000, 2000, 2000));
    EXPECT_FALSE(s.landscape);
    EXPECT_TRUE(s.pageNumbers);
    EXPECT_TRUE(s.barNumbers);
    EXPECT_FALSE(s.uniformFill);
    EXPECT_EQ(s.barsPerSystem, 4);
    EXPECT_EQ(s.sysDistTop, 0);
    EXPECT_EQ(s.sysDistBetween, 0);
    EXPECT_FALSE(s.dynamicTempo);
    EXPECT_FALSE(s != RecogExportSettings());
    EXPECT_TRUE(layoutEquals(s, RecogExportSettings()));
}

// Translates every text of the context "RecogExportSettings" by bracketing it.
class BracketTranslator : public QTranslator
{
public:
    // A QTranslator counts as empty until a catalogue is loaded. This one computes its texts and
    // so has to report itself as filled.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // A null string means that there is no translation here, and the text of other contexts
        // stays as it is.
        return QByteArray(context) == "RecogExportSettings" ? "[" + QString::fromUtf8(sourceText) + "]" : QString();
    }
};

TEST(RecogExportSettings, TitleIsTranslatedAtConstructionFiltersAreNot)
{
    BracketTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // The title is looked up once, in the constructor, and keeps its brackets after the translator
    // is gone. The filter is asked for while the translator is installed and still comes back
    // plain.
    const RecogExportSettings s;
    const QString filter = RecogExportSettings::fileFilter(2);
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(s.title, QString("[Titel]"));
    EXPECT_EQ(filter, QString("PDF-Dateien (*.pdf)"));
    EXPECT_EQ(RecogExportSettings().title, QString("Titel"));
}

TEST(RecogExportSettings, TargetChangesAreNoLayoutChanges)
{
    struct Case
    {
        const char *field;
        // Changes one field of a copy of the defaults, so a field left out of a comparison shows
        // under its own name.
        std::function<void(RecogExportSettings &)> change;
        bool layoutChanges;
    };
    const Case cases[] = {
        {"fileName", [](RecogExportSettings &s) { s.fileName = "/tmp/other"; }, false},
        {"format", [](RecogExportSettings &s) { s.format = 2; }, false},
        {"title", [](RecogExportSettings &s) { s.title.clear(); }, true},
        {"pageWidth", [](RecogExportSettings &s) { s.pageWidth = 21590.0; }, true},
        {"pageHeight", [](RecogExportSettings &s) { s.pageHeight = 27940.0; }, true},
        {"margin left", [](RecogExportSettings &s) { s.margins.setLeft(1999); }, true},
        {"margin top", [](RecogExportSettings &s) { s.margins.setTop(1); }, true},
        {"margin right", [](RecogExportSettings &s) { s.margins.setRight(0); }, true},
        {"margin bottom", [](RecogExportSettings &s) { s.margins.setBottom(3000); }, true},
        {"landscape", [](RecogExportSettings &s) { s.landscape = true; }, true},
        {"pageNumbers", [](RecogExportSettings &s) { s.pageNumbers = false; }, true},
        {"barNumbers", [](RecogExportSettings &s) { s.barNumbers = false; }, true},
        {"uniformFill", [](RecogExportSettings &s) { s.uniformFill = true; }, true},
        {"barsPerSystem", [](RecogExportSettings &s) { s.barsPerSystem = 5; }, true},
        {"sysDistTop", [](RecogExportSettings &s) { s.sysDistTop = -1; }, true},
        {"sysDistBetween", [](RecogExportSettings &s) { s.sysDistBetween = 99; }, true},
        {"dynamicTempo", [](RecogExportSettings &s) { s.dynamicTempo = true; }, true},
    };
    const RecogExportSettings base;
    for (const Case &c : cases) {
        RecogExportSettings s = base;
        c.change(s);
        // Each change has to count for the full comparison. Only file name and format are left out
        // of layoutEquals, which lets an export change its target without a new build.
        EXPECT_TRUE(s != base) << c.field;
        EXPECT_EQ(layoutEquals(s, base), !c.layoutChanges) << c.field;
    }
}

TEST(RecogExportSettings, SplitSuffixTakesTheFormatOfAKnownSuffix)
{
    struct Case
    {
        const char *name;
        int formatBefore;
        const char *fileName;
        int format;
    };
    // Only the last suffix is taken off and upper or lower case does not matter: Satz.musicxml.pdf
    // becomes Satz.musicxml with format 2. An unknown suffix, or a name without a dot, leaves both
    // name and format alone, while .pdf leaves an empty name.
    const Case cases[] = {
        {"Noten.PDF", 0, "Noten", 2},
        {"Satz.musicxml.pdf", 0, "Satz.musicxml", 2},
        {"Lied.txt", 1, "Lied.txt", 1},
        {"/a/Stück.VltX", 2, "/a/Stück", 0},
        {"B.MusicXML", 0, "B", 1},
        {".pdf", 0, "", 2},
        {"pdf", 1, "pdf", 1},
    };
    for (const Case &c : cases) {
        RecogExportSettings s;
        s.fileName = QString::fromUtf8(c.name);
        s.format = c.formatBefore;
        s.splitSuffix();
        EXPECT_EQ(s.fileName, QString::fromUtf8(c.fileName)) << c.name;
        EXPECT_EQ(s.format, c.format) << c.name;
    }
}

TEST(RecogExportSettings, SuffixesFiltersAndFileNames)
{
    // The position in both lists is the format number.
    const char *const suffixes[] = {".vltx", ".musicxml", ".pdf"};
    const char *const filters[] = {"Veltrano-Dateien (*.vltx)", "MusicXML-Dateien (*.musicxml)",
                                   "PDF-Dateien (*.pdf)"};
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(RecogExportSettings::suffix(f), QString(suffixes[f]));
        EXPECT_EQ(RecogExportSettings::fileFilter(f), QString(filters[f]));
    }
    // Numbers outside 0 to 2 give empty texts, so fileNameWithSuffix returns the bare name for
    // format 7.
    for (int f : {-1, 3, 1000}) {
        EXPECT_TRUE(RecogExportSettings::suffix(f).isEmpty());
        EXPECT_TRUE(RecogExportSettings::fileFilter(f).isEmpty());
    }
    RecogExportSettings s;
    s.fileName = "/x/Noten";
    s.format = 1;
    EXPECT_EQ(s.fileNameWithSuffix(), QString("/x/Noten.musicxml"));
    s.format = 7;
    EXPECT_EQ(s.fileNameWithSuffix(), QString("/x/Noten"));
    // An empty name stays empty; no suffix is appended, so it can still be recognised as missing.
    s.fileName.clear();
    for (int f : {0, 1, 2, 7}) {
        s.format = f;
        EXPECT_TRUE(s.fileNameWithSuffix().isEmpty()) << f;
    }
}

struct MarginCase
{
    const char *name;
    double width, height;
    bool landscape;
    QMargins margins;
    QMargins fitted;
};

// GoogleTest finds this overload by the argument's type and prints the name of the case instead of
// its raw bytes.
void PrintTo(const MarginCase &c, std::ostream *os)
{
    *os << c.name;
}

class RecogExportSettingsMargins : public ::testing::TestWithParam<MarginCase>
{
};

// Expected rule: if two opposite margins together reach the page size, rounded to whole units,
// both become half of it less 100, but not below 0. For 25000 on a width of 21000 that is 10500 -
// 100 = 10400. Otherwise they stay as they are. Landscape swaps width and height first, so the
// same 25000 fits into 29700.
TEST_P(RecogExportSettingsMargins, FitThePage)
{
    const MarginCase &c = GetParam();
    RecogExportSettings s;
    s.pageWidth = c.width;
    s.pageHeight = c.height;
    s.landscape = c.landscape;
    s.margins = c.margins;
    EXPECT_EQ(s.clampedMargins(), c.fitted);
    EXPECT_EQ(s.margins, c.margins) << "the stored margins stay";
}

const double NaN = std::numeric_limits<double>::quiet_NaN();
// Two margins of this size overflow an int when added, so their sum needs a wider type. A huge
// page counts as this value too: 2147483647 / 2 - 100 = 1073741723.
const int BIG = std::numeric_limits<int>::max();

INSTANTIATE_TEST_SUITE_P(
    Table, RecogExportSettingsMargins,
    ::testing::Values(
        MarginCase{"upright A4", 21000, 29700, false, {15000, 2000, 10000, 2000}, {10400, 2000, 10400, 2000}},
        MarginCase{"landscape A4", 21000, 29700, true, {15000, 2000, 10000, 2000}, {15000, 2000, 10000, 2000}},
        MarginCase{"sum just below", 21000, 29700, false, {10500, 0, 10499, 0}, {10500, 0, 10499, 0}},
        MarginCase{"sum equal", 21000, 29700, false, {10500, 0, 10500, 0}, {10400, 0, 10400, 0}},
        MarginCase{"top and bottom", 21000, 29700, false, {0, 20000, 0, 9700}, {0, 14750, 0, 14750}},
        MarginCase{"landscape top and bottom", 21000, 29700, true, {0, 20000, 0, 1000}, {0, 10400, 0, 10400}},
        MarginCase{"page 150 wide", 150, 29700, false, {75, 10, 75, 10}, {0, 10, 0, 10}},
        MarginCase{"odd width", 21001, 29700, false, {21001, 0, 0, 0}, {10400, 0, 10400, 0}},
        MarginCase{"half rounds away", 20999.5, 29700, false, {10500, 0, 10500, 0}, {10400, 0, 10400, 0}},
        MarginCase{"just under a half", 20999.49, 29700, false, {10500, 0, 10499, 0}, {10399, 0, 10399, 0}},
        MarginCase{"width 201", 201, 29700, false, {200, 0, 1, 0}, {0, 0, 0, 0}},
        MarginCase{"width 202", 202, 29700, false, {200, 0, 2, 0}, {1, 0, 1, 0}},
        MarginCase{"NaN width", NaN, 29700, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
        MarginCase{"huge width", 1e300, 29700, false, {1000000, 0, 1000000, 0}, {1000000, 0, 1000000, 0}},
        MarginCase{"huge margins", 1e300, 1e300, false, {BIG, BIG, BIG, BIG}, {1073741723, 1073741723, 1073741723, 1073741723}},
        MarginCase{"negative height", 21000, -1e300, false, {0, 5, 0, 5}, {0, 0, 0, 0}}));

// -- archive

// Every field away from its default.
RecogExportSettings changed()
{
    RecogExportSettings s;
    s.fileName = "N";
    s.format = 2;
    s.title = QString::fromUtf8("Tä");
    s.pageWidth = 21000.0;
    s.pageHeight = 0.5;
    // Four different values, one of them negative, show a swapped side or a lost sign.
    s.margins = QMargins(1, -2, 3, 4);
    s.landscape = true;
    s.pageNumbers = false;
    s.barNumbers = true;
    s.uniformFill = true;
    s.barsPerSystem = 6;
    s.sysDistTop = -3;
    s.sysDistBetween = 5;
    s.dynamicTempo = true;
    return s;
}

// Written out by hand, so a change in the order or width of a field shows even when storing and
// loading change together and still agree.
const char *const CHANGED_HEX = "01000000"                 // version
                                "02000000 4e00"            // fileName "N"
                                "02000000"                 // format
                                "04000000 5400 e400"       // title "Tä"
                                "0000000000 82d440"        // pageWidth 21000.0
                                "000000000000e03f"         // pageHeight 0.5
                                "01000000 feffffff 03000000 04000000"
                                "01 00 01 01"              // landscape, pageNumbers, barNumbers, uniformFill
                                "06000000 fdffffff 05000000"
                                "01";                      // dynamicTempo

TEST(RecogExportSettingsArchive, FifteenFieldsInOrder)
{
    RecogExportSettings s = changed();
    // Compared as spaced hex text, which makes the differing byte readable in a failure message.
    EXPECT_EQ(storeArchive(s).toHex(' '), hexBytes(CHANGED_HEX).toHex(' '));
    RecogExportSettings loaded;
    ASSERT_EQ(loadArchive(loaded, hexBytes(CHANGED_HEX)), QDataStream::Ok);
    EXPECT_FALSE(loaded != s);
    EXPECT_TRUE(layoutEquals(loaded, s));
}

TEST(RecogExportSettingsArchive, DamagedOrNewerRecordsLeaveTheSettings)
{
    const QByteArray whole = hexBytes(CHANGED_HEX);
    // Cuts the record at each length from 0 to one byte short of the whole. A load that assigned
    // fields while reading would leave the settings half changed; they may change only once the
    // record has been read completely.
    for (int n = 0; n < whole.size(); ++n) {
        RecogExportSettings s;
        const RecogExportSettings before = s;
        EXPECT_NE(loadArchive(s, whole.left(n)), QDataStream::Ok) << n;
        EXPECT_FALSE(s != before) << n;
    }
    // A string claiming more bytes than there are.
    RecogExportSettings s;
    EXPECT_NE(loadArchive(s, hexBytes("01000000 fffffff0 4e00")), QDataStream::Ok);
    EXPECT_FALSE(s != RecogExportSettings());

    QByteArray newer = whole;
    // The version's low byte comes first, so this turns version 1 into version 2 and leaves the
    // rest intact.
    newer[0] = 2;
    // A newer version is reported by an exception, unlike a damaged record, which shows in the
    // stream status. Callers have to handle both.
    EXPECT_THROW(loadArchive(s, newer), WrongVersionException);
    EXPECT_FALSE(s != RecogExportSettings());
}

} // namespace
