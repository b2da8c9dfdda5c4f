// The analysis tool's --score-info: what a score file holds, as JSON, and the
// files it cannot read.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "AnalyzeRun.h"
#include "TestSupport.h"

using testing::marisco::makeTempDir;

namespace {

// 3/4 with a quarter pickup: a staff of one voice and one of two, the signs at
// the start, 2 1/4 bars of music, a final bar line, tempo 96 and two records, a
// title and the page number.
const char *const SCORE = R"(<?xml version="1.0" encoding="UTF-8"?>
<vltx version="1" name="doc">
 <template systems="1" signs="true" meter="3/4" keys="0 0" voices="1 2"/>
 <layoutText><layout><staves><staffLayout description="A"/><staffLayout description="B"/></staves></layout></layoutText>
 <score pickup="384" beamByMeter="true" tupletBrackets="true">
  <system tempo="96"/>
  <voice staff="0" voice="0">
   <clef code="88"/><key fifths="0"/><time meter="3/4"/>
   <chord dur="2"><note step="35"/></chord>
   <chord dur="1" flags="1"><note step="36"/><note step="38"/></chord>
   <rest dur="1" flags="1"/>
  </voice>
  <voice staff="1" voice="1">
   <rest dur="2"/>
   <rest dur="1" flags="1"/>
  </voice>
  <barline at="2688" kind="2" value="0"/>
  <tempo at="0" flags="0" bpm="96"/>
  <tempo at="384" flags="0" bpm="97.5"/>
 </score>
 <drawObject type="3" system="-1" x="8500" y="600">Titel</drawObject>
 <drawObject type="3" system="-1" x="8500" y="26300">#</drawObject>
</vltx>
)";

// Hands the path back so that a file can be created right inside an argument list. The checks are
// EXPECT because ASSERT does not compile in a function that returns a value.
QString write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write fails here too. The file is closed when f goes out of scope, so its content is
    // on disk before the tool starts.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    return path;
}

} // namespace

TEST(AnalyzeToolScoreInfo, PrintsWhatTheScoreHolds)
{
    const QString dir = makeTempDir("analyze-score-info");
    const ToolRun r = analyze({"--score-info", write(dir + "/score.vltx", SCORE)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = jsonOut(r);
    // The chords run through the voices staff by staff and include rests: staff A has 2 chords and
    // a rest (3), the first voice of staff B nothing (0), its second voice two rests (2). The
    // final bar line at 2688 is the pickup of 384 plus two bars of 3 * 384 = 1152, hence 3
    // measures. Whole objects are compared, so an additional key fails as well.
    EXPECT_EQ(o, QJsonDocument::fromJson(R"({"staves": 2, "voicesPerStaff": [1, 2], "chords": [3, 0, 2],
        "measures": 3, "tempo": 96, "tempoRecords": 2, "fixedBarlines": 1, "texts": 2})")
                     .object())
        << r.out.toStdString();

    // Without tempo and music: no tempo, one measure.
    QByteArray bare = SCORE;
    // Both edits search for literal text of SCORE. If that text changes, replace() finds nothing
    // and the tempo silently stays in.
    bare.replace("<system tempo=\"96\"/>", "<system/>");
    // Cutting at the first voice also drops the bar line, the tempo records and the texts. The
    // closing tags are put back to keep the XML well-formed.
    bare = bare.left(bare.indexOf("<voice")) + "</score></vltx>";
    const ToolRun b = analyze({"--score-info", write(dir + "/bare.vltx", bare)});
    ASSERT_EQ(b.code, 0) << b.err.toStdString();
    const QJsonObject ob = jsonOut(b);
    // The key must be present with a null value; a missing key would be undefined, for which
    // isNull() is false.
    EXPECT_TRUE(ob["tempo"].isNull());
    EXPECT_EQ(ob["measures"].toInt(), 1);
    // Still three entries, because the template keeps its staves of one and two voices.
    EXPECT_EQ(ob["chords"].toArray(), (QJsonArray{0, 0, 0}));
}

TEST(AnalyzeToolScoreInfo, FilesItCannotReadExitWithTwo)
{
    const QString dir = makeTempDir("analyze-score-info-bad");
    // The files are written while the table is being built, before the first run. The cut score
    // ends with its root element still open, and the last row uses a good score so that only the
    // additional recording can be the reason for the refusal.
    const struct
    {
        QStringList args;
        const char *message;
    } rows[] = {
        {{"--score-info", dir + "/missing.vltx"}, "Fehler beim Laden der Datei"},
        {{"--score-info", write(dir + "/cut.vltx", QByteArray(SCORE).left(300))}, "Fehler beim Laden der Datei"},
        {{"--score-info", write(dir + "/ok.vltx", SCORE), "x.wav"}, "takes no recording"},
    };
    for (const auto &row : rows) {
        const ToolRun r = analyze(row.args);
        EXPECT_EQ(r.code, 2) << row.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(row.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}
