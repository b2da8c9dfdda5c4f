// The analysis tool's --export: the recognition document of a recording saved
// as score XML, MusicXML and PDF through the score export, the "export" JSON,
// and the refusals (unknown suffix, bad page values, a relative path).
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "AnalyzeRun.h"
#include "MusicXmlChecks.h"
#include "TestSupport.h"

using testing::marisco::makeTempDir;
using testing::marisco::runTool;

namespace {

// Exports one short recording through marisco-analyze --export and checks the files, the "export"
// object of the JSON and the refusals. The wave is synthesised once for the whole suite and shared
// through two static strings; the tests only read it and write their results into the same folder
// under different names. The first test compares the three formats with each other, then feeds the
// saved score back through --score-info and --score-pdf. The second covers page and tempo options,
// the third bad values and paths.
class AnalyzeExport : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QString(makeTempDir("analyze-export"));
        wav = new QString(*dir + "/tune.wav");
        // The colons start a new effects chain each time, so the four tones follow one another in
        // the one file: 4 x 0.5 = 2 s.
        ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", *wav, "synth", "0.5", "pluck", "C4",
                                    ":", "synth", "0.5", "pluck", "E4", ":", "synth", "0.5", "pluck", "G4", ":",
                                    "synth", "0.5", "pluck", "C5"}));
    }
    // Frees the two strings only; the folder and its files are left alone here.
    static void TearDownTestSuite()
    {
        delete dir;
        delete wav;
    }
    // Pointers, so the strings come into being in SetUpTestSuite and not during static
    // initialisation. They are valid only between set-up and tear-down of the suite.
    static QString *dir;
    static QString *wav;
};
QString *AnalyzeExport::dir = nullptr;
QString *AnalyzeExport::wav = nullptr;

TEST_F(AnalyzeExport, ThreeFormatsFromOneDocument)
{
    // Facts carried from one pass to the next: those of the first format as the reference for the
    // others, and the page facts of the PDF for the check after the loop.
    QJsonObject first, pdfFacts;
    for (const char *suffix : {".vltx", ".musicxml", ".pdf"}) {
        const QString file = *dir + "/stueck" + suffix;
        const ToolRun r = analyze({"--json", *wav, "--export", file, "--title", "Stück"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject o = jsonOut(r);
        // A copy, because entries are taken out of it below before the comparison.
        QJsonObject e = o["export"].toObject();
        EXPECT_EQ(e["file"].toString(), file);
        // The format is the suffix without its dot, "musicxml" for ".musicxml".
        EXPECT_EQ(e["format"].toString(), QString(suffix).mid(1));
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_GT(o["seconds"].toObject()["export"].toDouble(), 0.0);
        EXPECT_EQ(e["pickup"].toString(), "0/1");
        EXPECT_EQ(e["fixedBarlines"].toInt(), 1);
        EXPECT_EQ(e["texts"].toInt(), 2);
        // With a fixed tempo there is one positive number and no tempo records; --dynamic-tempo in
        // the next test turns both round.
        EXPECT_GT(e["tempo"].toInt(), 0);
        EXPECT_EQ(e["tempoRecords"].toInt(), 0);
        // File and format differ from pass to pass by nature and would spoil the comparison with
        // the first one.
        e.remove("file");
        e.remove("format");
        // The PDF reports its pages as --score-pdf does: the pages the file
        // holds, the systems and the bars of each.
        EXPECT_EQ(e.contains("pages"), QString(suffix) == ".pdf");
        if (QString(suffix) == ".pdf") {
            QString info;
            ASSERT_TRUE(runTool("pdfinfo", {file}, &info));
            // The count is read from the file itself. The newline in the pattern ends the number,
            // so 1 page does not match 12.
            EXPECT_TRUE(info.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(e["pages"].toInt()))))
                << info.toStdString();
            EXPECT_GE(e["pages"].toInt(), 1);
            const QJsonArray bars = e["systemBars"].toArray();
            EXPECT_EQ(bars.size(), e["systems"].toInt());
            int sum = 0;
            for (const QJsonValue &v : bars)
                sum += v.toInt();
            // Every bar lies in exactly one system, so the bars of the systems add up to the
            // measures of the score.
            EXPECT_EQ(sum, e["measures"].toInt());
            // Kept before the three keys are removed; after that the PDF's object has to equal
            // that of the other formats.
            pdfFacts = {{"pages", e["pages"]}, {"systems", e["systems"]}, {"systemBars", e["systemBars"]}};
            for (const char *key : {"pages", "systems", "systemBars"})
                e.remove(key);
        }
        if (first.isEmpty())
            first = e;
        else
            EXPECT_EQ(e, first) << "the same score for every format";
    }
    // The score XML reads back with what the export reported.
    const ToolRun info = analyze({"--score-info", *dir + "/stueck.vltx"});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    const QJsonObject back = jsonOut(info);
    // Goes through the keys that --score-info prints, so what only the export reports is not
    // compared.
    for (const QString &key : back.keys())
        EXPECT_EQ(back[key], first[key]) << key.toStdString();
    // --score-pdf of the exported score reports the same page facts.
    const ToolRun pdf = analyze({"--score-pdf", *dir + "/stueck.vltx", *dir + "/again.pdf", "--json"});
    ASSERT_EQ(pdf.code, 0) << pdf.err.toStdString();
    const QJsonObject again = jsonOut(pdf);
    for (const char *key : {"pages", "systems", "systemBars"})
        EXPECT_EQ(again[key], pdfFacts[key]) << key;
    // The MusicXML validates against the schema, and MuseScore reads it.
    QString output;
    EXPECT_TRUE(staviratest::schemaValid(*dir + "/stueck.musicxml", &output)) << output.toStdString();
    EXPECT_TRUE(staviratest::museScoreConverts(*dir + "/stueck.musicxml", *dir + "/mscore.pdf", &output))
        << output.toStdString();
}

TEST_F(AnalyzeExport, PageOptionsAndDynamicTempo)
{
    const QString file = *dir + "/dyn.vltx";
    const ToolRun r = analyze({"--json", *wav, "--export", file, "--dynamic-tempo", "--no-page-numbers",
                               "--no-bar-numbers", "--title", "", "--paper", "29700x42000", "--margins",
                               "1000,1000,1000,1000", "--landscape", "--bars-per-system", "2", "--sys-dist-top", "-5",
                               "--sys-dist-between", "7"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject e = jsonOut(r)["export"].toObject();
    // Null instead of a number, since the tempo now lies in the records.
    EXPECT_TRUE(e["tempo"].isNull());
    // One record per quarter up to the content end.
    const QStringList end = e["contentEnd"].toString().split('/');
    ASSERT_EQ(end.size(), 2);
    // The content end is a fraction of a whole note, and a quarter that has begun counts in full.
    // For 9/8 that is (36 + 8 - 1) / 8 = 5 for 4.5 quarters; for 1/1 it is 4.
    const int quarters = (4 * end[0].toInt() + end[1].toInt() - 1) / end[1].toInt();
    EXPECT_EQ(e["tempoRecords"].toInt(), quarters);
    // An empty title and no page or bar numbers leave no text, where the titled export above has
    // two.
    EXPECT_EQ(e["texts"].toInt(), 0);
}

TEST_F(AnalyzeExport, BadValuesAndRefusedPaths)
{
    // Each row is added to a valid recording, so the refusal can only come from the export
    // options. One bad system distance is enough for the message that names both options, and for
    // the missing folder it is enough that its name appears.
    const struct
    {
        QStringList args;
        const char *message;
    } rows[] = {
        {{"--export", *dir + "/x.txt"}, "--export needs a file ending"},
        {{"--export", *dir + "/x"}, "--export needs a file ending"},
        {{"--export", *dir + "/x.vltx", "--paper", "0x100"}, "--paper needs"},
        {{"--export", *dir + "/x.vltx", "--margins", "1,2,3"}, "--margins needs"},
        {{"--export", *dir + "/x.vltx", "--bars-per-system", "1000"}, "--bars-per-system needs"},
        {{"--export", *dir + "/x.vltx", "--sys-dist-between", "100"}, "--sys-dist-top and --sys-dist-between"},
        {{"--export", "relativ.vltx"}, "Fehler: Der Dateiname muss eine Pfadangabe enthalten."},
        {{"--export", *dir + "/fehlt/x.musicxml"}, "fehlt"},
    };
    for (const auto &row : rows) {
        const ToolRun r = analyze(QStringList{*wav} + row.args);
        EXPECT_EQ(r.code, 2) << row.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(row.message)) << r.err.toStdString();
    }
    // A refusal must come before anything is written: neither the relative name nor the target of
    // the bad page values may exist afterwards.
    EXPECT_FALSE(QFile::exists("relativ.vltx"));
    EXPECT_FALSE(QFile::exists(*dir + "/x.vltx"));
}

} // namespace
