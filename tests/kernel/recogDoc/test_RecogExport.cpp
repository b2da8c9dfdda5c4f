// The score export on small hand-made sources: pickup, the rest of the music,
// the final bar line, the tempo, the page texts and the bar numbers, the reuse
// of a build and the refusals of the file export.
#include "kernel/recogDoc/RecogExport.h"

#include "Stavira.h"
#include "StaviraDoc.h"
#include "TestSupport.h"
#include "kernel/recogDoc/VoiceTable.h"
#include "wave/QuantVoices.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using testing::marisco::makeTempDir;

namespace {

// Quarter notes of one voice from 0 on, one per pitch (0: a gap of a quarter).
QuantVoiceTones quarters(const std::vector<int> &pitches, int denominator = 4)
{
    // The lists run in parallel, one entry per note. A gap moves the position on but adds no
    // entry, and toneIndices counts notes, not positions: {60, 0, 62} gives starts 0 and 2/4 with
    // indices 0 and 1.
    QuantVoiceTones t;
    for (size_t i = 0; i < pitches.size(); ++i) {
        if (pitches[i] == 0)
            continue;
        t.starts.push_back(CFraction(qint32(i), denominator));
        t.ends.push_back(CFraction(qint32(i + 1), denominator));
        t.pitches.push_back(pitches[i]);
        t.toneSettings.push_back(QuantToneSettings());
        t.toneIndices.push_back(int(t.toneIndices.size()));
    }
    return t;
}

// A hand-made recognition result: voice table, time, upbeat, tempo, voices.
struct Fixture
{
    // src points at the members of this object, so a copied fixture would still refer to the
    // tables of the first one. The object has to outlive each buildDoc that reads src. Tests swap
    // single pointers in src to feed in another table or tempo map. recordingEnd is given in whole
    // notes, as the tone times are, not in seconds.
    Fixture(int staves, const std::vector<QuantVoiceTones> &voices, CMusicTime time, CFraction upbeat,
            double secondsPerWhole, double recordingEnd)
        : tempo(secondsPerWhole)
    {
        table.setDefault(staves);
        quant.rebuild(voices, CMusicKey(0, false), time, upbeat, recordingEnd);
        src.voiceTable = &table;
        src.key = CMusicKey(0, false);
        src.time = time;
        src.upbeat = upbeat;
        src.tempoMap = &tempo;
        src.quantVoices = &quant;
    }
    VoiceTable table;
    CTempoMap tempo;
    QuantVoices quant;
    RecogExport::Source src;
};

// Chords and rests of a voice (the signs at the start not counted).
int chordCount(const StaviraDoc &doc, int staff, int voice)
{
    int n = 0;
    for (const StaviraNoteObj &o : doc.voiceObjs(staff, voice))
        n += o.kind == StaviraNoteObj::CHORD ? 1 : 0;
    return n;
}

struct BuildCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char *name;
    CMusicTime time;
    CFraction upbeat;
    std::vector<int> pitches; // quarters of the one voice
    // Chords and rests up to E: the bar of the last note is filled with rests.
    int pickupTicks;
    int chords;
    // Either 0 or 1: a score with notes ends in a final bar line, an empty one has none.
    int barlines;
};

class RecogExportBuild : public ::testing::TestWithParam<BuildCase>
{
};

TEST_P(RecogExportBuild, PickupAndContent)
{
    const BuildCase &c = GetParam();
    // Declared before the export and therefore destroyed after it, which matters because the
    // export closes its documents in this library when it goes.
    Stavira lib;
    // The last argument is the end of the last note: five quarters end at 5 / 4 = 1.25 whole
    // notes.
    Fixture f(1, {quarters(c.pitches)}, c.time, c.upbeat, 2.0, double(c.pitches.size()) / 4.0);
    RecogExport ex(nullptr, &lib);
    StaviraDoc *doc = ex.buildDoc(f.src);
    ASSERT_NE(doc, nullptr) << lib.lastError().toStdString();
    EXPECT_EQ(doc->pickupTicks(), c.pickupTicks);
    EXPECT_EQ(chordCount(*doc, 0, 0), c.chords);
    EXPECT_EQ(int(doc->fixedBarlines().size()), c.barlines);
    if (c.barlines) {
        EXPECT_EQ(doc->fixedBarlines()[0].props.kind, int(ScorePropsFixedBarline::FINAL));
        // Both values are in ticks, so the final bar line has to sit exactly where the content
        // ends, including the rests that fill the last bar.
        EXPECT_EQ(doc->fixedBarlines()[0].time, doc->contentEnd());
    }
    // No closing rest past E goes into the score.
    EXPECT_EQ(CFraction(doc->contentEnd(), Stavira::TICKS_PER_WHOLE), ex.contentEnd());
}

// A quarter has 384 ticks. NoUpbeat: five quarters in 4/4 leave three quarters of the second bar,
// filled by two rests, so 5 + 2 = 7. PickupOfAQuarter: 3/4 less the upbeat of 1/2 leaves a pickup
// of 1/4, thus 384 ticks, and the other three notes fill one bar without rests.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecogExportBuild,
    ::testing::Values(BuildCase{"NoUpbeat", CMusicTime(4, 4), CFraction(), {60, 62, 64, 65, 67}, 0, 7, 1},
                      BuildCase{"PickupOfAQuarter", CMusicTime(3, 4), CFraction(1, 2), {60, 62, 64, 65}, 384, 4, 1},
                      BuildCase{"Empty", CMusicTime(4, 4), CFraction(), {}, 0, 0, 0}),
    [](const ::testing::TestParamInfo<BuildCase> &i) { return std::string(i.param.name); });

TEST(RecogExport, EmptyScoreKeepsPageTextsWithoutTempo)
{
    Stavira lib;
    Fixture f(1, {quarters({})}, CMusicTime(4, 4), CFraction(), 2.0, 0.0);
    RecogExport ex(nullptr, &lib);
    RecogExportSettings s;
    s.title = QStringLiteral("Leer");
    ex.setSettings(s);
    StaviraDoc *doc = ex.buildDoc(f.src);
    ASSERT_NE(doc, nullptr);
    ScorePropsSys sys;
    doc->getSysProps(TSelection(), sys);
    EXPECT_EQ(sys.tempo, 0);
    EXPECT_TRUE(doc->tempoRecords().isEmpty());
    EXPECT_TRUE(doc->fixedBarlines().empty());
    // The title and the page number are built even when there are no notes to print.
    EXPECT_EQ(doc->numDrawObjs(), 2);
}

TEST(RecogExport, PageTextsAndBarNumbers)
{
    Stavira lib;
    Fixture f(1, {quarters({60, 62})}, CMusicTime(4, 4), CFraction(), 2.0, 0.5);
    RecogExport ex(nullptr, &lib);
    RecogExportSettings s;
    s.title = QStringLiteral("Stück");
    // QMargins takes left, top, right, bottom. Four different values make a mixed-up side show in
    // the positions below.
    s.margins = QMargins(1000, 1500, 3000, 2500);
    ex.setSettings(s);
    StaviraDoc *doc = ex.buildDoc(f.src);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->numDrawObjs(), 2);
    DrawObjProps title, page;
    doc->drawObj(0)->getProps(title);
    doc->drawObj(1)->getProps(page);
    DrawObjProps want;
    want.text = QStringLiteral("Stück");
    want.fontSize = 15;
    want.fontWeight = 75;
    want.alignment = 4;
    want.relToPrintArea = 1;
    // Positions count from the print area, so the centre is half its width, (21000 - 4000) / 2 =
    // 8500, and not the middle of the page.
    want.x = (21000 - 1000 - 3000) / 2;
    want.y = 600;
    EXPECT_EQ(title, want);
    // want is reused: alignment, x and the reference to the print area carry over from the title,
    // and the fields set below are the ones that differ.
    want.text = QStringLiteral("#");
    want.fontSize = 11;
    want.fontWeight = 50;
    want.everyPage = 1;
    want.pageNumber = 1;
    // The print area is 29700 - 4000 = 25700 high, so the page number stands 600 below its lower
    // edge, at 26300.
    want.y = 29700 - 1500 - 2500 + 600;
    EXPECT_EQ(page, want);
    ScorePropsScore sp;
    doc->getScoreProps(sp);
    EXPECT_EQ(sp.barNumberMode, 1);
    EXPECT_EQ(sp.barNumberInterval, 8);
    EXPECT_EQ(sp.barNumberFontSize, 11);

    // Without title, page and bar numbers nothing of the kind is built.
    s.title.clear();
    s.pageNumbers = false;
    s.barNumbers = false;
    ex.setSettings(s);
    doc = ex.buildDoc(f.src);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->numDrawObjs(), 0);
    // sp still holds the values of the first document. The comparison therefore also needs
    // getScoreProps to overwrite them with the defaults.
    doc->getScoreProps(sp);
    EXPECT_EQ(sp, ScorePropsScore());
}

// Uniform tempo: 240 / (seconds per whole note), limited to 10 ... 720.
TEST(RecogExport, UniformTempoIsLimited)
{
    // The fixture gets seconds per whole note: 96 quarters per minute are 240 / 96 = 2.5 s. Two
    // rows lie beyond the limits and come out as 10 and 720; 120.4 shows that the written tempo is
    // a whole number.
    const struct
    {
        double quarterPerMinute;
        int written;
    } rows[] = {{7.4, 10}, {900.0, 720}, {96.0, 96}, {120.4, 120}};
    for (const auto &r : rows) {
        Stavira lib;
        Fixture f(1, {quarters({60, 62, 64, 65})}, CMusicTime(4, 4), CFraction(), 240.0 / r.quarterPerMinute, 1.0);
        RecogExport ex(nullptr, &lib);
        StaviraDoc *doc = ex.buildDoc(f.src);
        ASSERT_NE(doc, nullptr);
        ScorePropsSys sys;
        doc->getSysProps(TSelection(), sys);
        EXPECT_EQ(sys.tempo, r.written) << r.quarterPerMinute;
        EXPECT_TRUE(doc->tempoRecords().isEmpty());
    }
}

TEST(RecogExport, DynamicTempoOneRecordPerBeat)
{
    Stavira lib;
    Fixture f(1, {quarters({60, 62, 64, 65, 67, 69, 71, 72})}, CMusicTime(4, 4), CFraction(), 2.0, 2.0);
    CTempoMap map;
    // Two rhythm positions in whole notes with the seconds per whole note from there on: 2 s give
    // 240 / 2 = 120 quarters per minute, 4 s from the second bar give 60.
    map.setFromRhythmT({0.0, 1.0}, {2.0, 4.0});
    // Replaces the fixture's uniform map. The local map has to live until buildDoc has returned.
    f.src.tempoMap = &map;
    RecogExport ex(nullptr, &lib);
    RecogExportSettings s;
    s.dynamicTempo = true;
    ex.setSettings(s);
    StaviraDoc *doc = ex.buildDoc(f.src);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(ex.contentEnd(), CFraction(2, 1));
    const QVector<ScoreTempoRecord> &rec = doc->tempoRecords();
    // Two whole notes in 4/4 hold eight beats. The tempo jumps at beat 4, at tick 4 * 384 = 1536,
    // and beat 3 still has the old value; nothing is interpolated.
    ASSERT_EQ(rec.size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(rec[i].sysTime, 384 * i);
        EXPECT_EQ(rec[i].tempo, i < 4 ? 120.0 : 60.0);
    }
    ScorePropsSys sys;
    doc->getSysProps(TSelection(), sys);
    // With records per beat the uniform tempo stays unset, just as the records stay empty in the
    // uniform case.
    EXPECT_EQ(sys.tempo, 0);
}

TEST(RecogExport, ReuseRebuildAndClose)
{
    Stavira lib;
    Fixture f(1, {quarters({60, 62, 64})}, CMusicTime(4, 4), CFraction(), 2.0, 0.75);
    {
        // The inner block ends the life of the export while the library lives on, so the count
        // after it shows that the export closed its documents.
        RecogExport ex(nullptr, &lib);
        EXPECT_TRUE(ex.needsRebuild());
        StaviraDoc *first = ex.buildDoc(f.src);
        ASSERT_NE(first, nullptr);
        EXPECT_FALSE(ex.needsRebuild());
        // A new target or format needs no new build.
        RecogExportSettings s = ex.settings();
        s.fileName = QStringLiteral("/tmp/anders");
        s.format = RecogExportSettings::FORMAT_MUSICXML;
        ex.setSettings(s);
        EXPECT_FALSE(ex.needsRebuild());
        // The same pointer comes back: while no rebuild is needed, buildDoc hands out the existing
        // document.
        EXPECT_EQ(ex.buildDoc(f.src), first);
        // A layout field does; the previous document stays open.
        s.landscape = true;
        ex.setSettings(s);
        EXPECT_TRUE(ex.needsRebuild());
        StaviraDoc *second = ex.buildDoc(f.src);
        // The comparison of addresses is meaningful because the first document is still open and
        // its memory cannot be used again.
        EXPECT_NE(second, first);
        // The settings are unchanged here. This call is the way to force a build when the source
        // has changed, which a comparison of settings cannot notice.
        ex.setOutdated();
        EXPECT_TRUE(ex.needsRebuild());
        EXPECT_NE(ex.buildDoc(f.src), second);
        // First build, landscape build and forced build; the reused one in between added none.
        EXPECT_EQ(lib.numDocs(), 3);
        EXPECT_EQ(ex.createdDocs().size(), 3u);
    }
    EXPECT_EQ(lib.numDocs(), 0);
}

// A voice table with more voices than the quantised voices (a damaged
// project) and one without staves: no crash, no read past the elements.
TEST(RecogExport, MismatchedVoicesDoNotCrash)
{
    Stavira lib;
    // Two staves but tones for one voice. The second staff has to come out without chords or
    // rests.
    Fixture f(2, {quarters({60, 62, 64})}, CMusicTime(4, 4), CFraction(1, 4), 2.0, 0.75);
    RecogExport ex(nullptr, &lib);
    StaviraDoc *doc = ex.buildDoc(f.src);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(chordCount(*doc, 1, 0), 0);

    // Without staves: nothing is inserted; score XML is written, MusicXML refused.
    VoiceTable none;
    none.setXml(QStringLiteral("<layout/>"));
    ASSERT_EQ(none.numStaves(), 0);
    f.src.voiceTable = &none;
    // Only the source changed, not the settings; without this call buildDoc would return the
    // earlier document with two staves.
    ex.setOutdated();
    doc = ex.buildDoc(f.src);
    ASSERT_NE(doc, nullptr) << lib.lastError().toStdString();
    EXPECT_EQ(doc->numVoicesTotal(), 0);
    const QString dir = makeTempDir(QStringLiteral("recogexport-nostaves"));
    RecogExportSettings s = ex.settings();
    s.fileName = dir + "/leer.vltx";
    // Takes .vltx off the name and selects the matching format, so the first export writes score
    // XML.
    s.splitSuffix();
    ex.setSettings(s);
    QString error;
    EXPECT_TRUE(ex.exportToFile(nullptr, error)) << error.toStdString();
    // A new format leaves the build valid, so the refusal below comes from the missing staves and
    // not from an outdated document.
    s.format = RecogExportSettings::FORMAT_MUSICXML;
    ex.setSettings(s);
    EXPECT_FALSE(ex.exportToFile(nullptr, error));
    EXPECT_TRUE(error.contains(QStringLiteral("keine Notenzeilen"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir + "/leer.musicxml"));
}

TEST(RecogExport, ExportRefusalsAndFormats)
{
    Stavira lib;
    Fixture f(1, {quarters({60, 62, 64})}, CMusicTime(4, 4), CFraction(), 2.0, 0.75);
    RecogExport ex(nullptr, &lib);
    QString error;
    EXPECT_FALSE(ex.exportToFile(nullptr, error));
    EXPECT_EQ(error, QStringLiteral("Interner Fehler: Export-Dokument ist nicht auf dem neuesten Stand."));

    RecogExportSettings s;
    s.fileName.clear();
    ex.setSettings(s);
    // Built after the settings are in place, so that the document is current and the empty file
    // name is the reason for the refusal.
    ASSERT_NE(ex.buildDoc(f.src), nullptr);
    EXPECT_FALSE(ex.exportToFile(nullptr, error));
    EXPECT_EQ(error, QStringLiteral("Fehler: Keine Datei angegeben."));

    // A relative name is refused before anything is written.
    const QString dir = makeTempDir(QStringLiteral("recogexport"));
    const QString oldCwd = QDir::currentPath();
    // Moves into the empty folder so that a file written under the relative name would show in the
    // listing. The working directory belongs to the whole process; the checks up to its
    // restoration are EXPECTs, which do not leave the test early.
    QDir::setCurrent(dir);
    s.fileName = QStringLiteral("relativ");
    ex.setSettings(s);
    EXPECT_FALSE(ex.exportToFile(nullptr, error));
    EXPECT_EQ(error, QStringLiteral("Fehler: Der Dateiname muss eine Pfadangabe enthalten."));
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    QDir::setCurrent(oldCwd);

    // Settings changed in a layout field since the build.
    s.fileName = dir + "/stueck";
    s.barsPerSystem = 7;
    ex.setSettings(s);
    // The file name is valid by now, so the changed number of bars per system is what blocks the
    // export until the next build.
    EXPECT_FALSE(ex.exportToFile(nullptr, error));
    EXPECT_EQ(error, QStringLiteral("Interner Fehler: Export-Dokument ist nicht auf dem neuesten Stand."));

    // Every format from one build; score XML reads back the same.
    StaviraDoc *doc = ex.buildDoc(f.src);
    for (int format : {0, 1, 2}) {
        s.format = format;
        ex.setSettings(s);
        ASSERT_FALSE(ex.needsRebuild());
        ASSERT_TRUE(ex.exportToFile(nullptr, error)) << error.toStdString();
        EXPECT_TRUE(QFile::exists(s.fileNameWithSuffix()));
    }
    // Opened as a further document in the same library, so both can be compared while open.
    StaviraDoc *back = lib.openDoc(dir + "/stueck.vltx", QStringLiteral("vltx"));
    ASSERT_NE(back, nullptr) << lib.lastError().toStdString();
    EXPECT_EQ(back->voiceObjs(0, 0).size(), doc->voiceObjs(0, 0).size());
    EXPECT_EQ(back->fixedBarlines(), doc->fixedBarlines());
    EXPECT_TRUE(*back == *doc);

    // A missing folder: the library's message.
    s.format = 1;
    s.fileName = dir + "/fehlt/stueck";
    ex.setSettings(s);
    EXPECT_FALSE(ex.exportToFile(nullptr, error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
