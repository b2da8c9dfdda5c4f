// marisco-analyze --research: a research data set opened headless through the
// document manager, from the module folder or a MusicNet tree, reported as a
// document; its tones written with --notes; saving refused; every failure the
// loader's text with exit code 2.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "AnalyzeRun.h"
#include "ResearchSets.h"

using namespace testing::marisco;

namespace {

// Every test, and every row of the failing runs, starts from its own temporary folder. A complete
// set named "set" already lies in the module folder there, so a test only adds the extra files it
// is about.
class AnalyzeToolResearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = makeTempDir("analyze-research");
        dumps = makeResearchDumps(dir);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with
        // missing dumps.
        ASSERT_TRUE(dumps.error.isEmpty()) << dumps.error.toStdString();
        moduleDir = dir + "/module";
        // FAILING_RUNS spells out this same path below the module folder in the MissingSet
        // message, so the two have to change together.
        dataDir = moduleDir + "/_project/Forschung/data";
        ASSERT_TRUE(placeDumps(dumps, dataDir, "set"));
    }

    QString dir, moduleDir, dataDir;
    ResearchDumps dumps;
};

TEST_F(AnalyzeToolResearch, PlainNameFromTheModuleFolderWithItsNotes)
{
    // Seconds per frame. Tone times are given as multiples of it, and the expected duration is the
    // frame count times it.
    const double f = dumps.frameSec;
    ASSERT_TRUE(writeFileBytes(dataDir + "/set.ini", "[info]\nstdPitchFrq=441\n"));
    // The tone that starts later and belongs to the higher instrument number is listed first. The
    // notes are still expected in the order instrument 1, instrument 4, so the order of the file
    // cannot pass for the right result.
    ASSERT_TRUE(writeFileBytes(dataDir + "/set.tones",
                               noteFileBytes({{2 * f, 10 * f, 69, 80, 4}, {0.0, 3 * f, 57, 80, 1}})));
    const QString notes = dir + "/set.notes";
    const ToolRun r = analyze({"--research", "set", "-moduleDir=" + moduleDir, "--json", "--notes", notes});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = jsonOut(r);
    EXPECT_EQ(o["research"].toObject(), (QJsonObject{{"id", "set"}, {"dataDir", dataDir}}));
    const QJsonObject doc = o["document"].toObject();
    EXPECT_EQ(doc["frameCount"].toInt(), dumps.frames);
    EXPECT_DOUBLE_EQ(doc["duration"].toDouble(), dumps.frames * f);
    EXPECT_EQ(doc["stdPitchFrq"].toDouble(), 441.0);
    // Opening a set is not the same as accepting a recording: the content info stays unaccepted.
    // The document also counts as unnamed, although its fileName carries the name of the set.
    EXPECT_FALSE(doc["contentInfo"].toObject()["accepted"].toBool());
    EXPECT_FALSE(doc["named"].toBool());
    EXPECT_EQ(doc["fileName"].toString(), "set");
    EXPECT_EQ(o["stdPitchHz"].toDouble(), 441.0);
    EXPECT_EQ(o["spectrum"].toObject()["samples"].toInt(), dumps.frames);
    EXPECT_EQ(o["toneAreas"].toObject()["levels"].toArray().size(), 5);
    const QJsonArray voices = o["voices"].toArray();
    ASSERT_EQ(voices.size(), 2);
    EXPECT_EQ(voices[0].toObject()["tones"].toInt(), 1);
    EXPECT_EQ(voices[1].toObject()["tones"].toInt(), 1);

    // Voice 0 is instrument 1, voice 1 instrument 4; times from the frames,
    // the frequency at the set's standard pitch.
    auto sec = [&](int frame) { return QString::number(frame / double(dumps.frames) * (dumps.frames * f), 'f', 3); };
    // Pitch 69 sounds at the 441 Hz from set.ini, and pitch 57, twelve semitones lower, at half of
    // that, 220.50. With 440 Hz the second value would be 220.00, so the lines also prove that the
    // ini file was applied.
    EXPECT_EQ(readFileBytes(notes), (sec(0) + " " + sec(3) + " 220.50 0\n" + sec(2) + " " + sec(10) + " 441.00 1\n")
                                        .toUtf8());
}

TEST_F(AnalyzeToolResearch, MusicNetNameBelowTheGivenRoot)
{
    const QString root = dir + "/musicnet";
    // The dumps go to test_data but the labels to train_labels, so the run has to find the two in
    // different branches below the root.
    ASSERT_TRUE(placeDumps(dumps, root + "/test_data", "1788"));
    // Four bytes are no playable recording. The run is expected to succeed all the same, so it
    // must not depend on decoding this file.
    ASSERT_TRUE(writeFileBytes(root + "/test_data/1788.wav", "RIFF"));
    // One row for instrument 1 and two for instrument 7 become two voices with 1 and 2 tones, the
    // counts checked at the end.
    ASSERT_TRUE(writeFileBytes(root + "/train_labels/1788.csv",
                               "start_time,end_time,instrument,note\n0,4410,1,60\n0,4410,7,64\n0,4410,7,67\n"));
    const ToolRun r = analyze({"--research", "MusicNet_1788", "--musicnet-root", root, "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = jsonOut(r);
    // The id has lost its "MusicNet_" prefix, and dataDir is the branch that holds the dumps, not
    // the root given on the command line.
    EXPECT_EQ(o["research"].toObject(), (QJsonObject{{"id", "1788"}, {"dataDir", root + "/test_data"}}));
    const QJsonArray voices = o["voices"].toArray();
    ASSERT_EQ(voices.size(), 2);
    EXPECT_EQ(voices[0].toObject()["tones"].toInt(), 1);
    EXPECT_EQ(voices[1].toObject()["tones"].toInt(), 2);
}

struct FailingRun
{
    // Becomes the suffix of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char *name;
    QStringList args; // "DIR" and "MODULE" stand for the test's folders
    const char *error; // a line on stderr
};

// GoogleTest finds this overload through the namespace of FailingRun. Without it a failing row
// would be printed as raw bytes.
void PrintTo(const FailingRun &row, std::ostream *os)
{
    *os << row.name;
}

// The table is built before any fixture exists, so the paths are placeholders that the test
// replaces once SetUp has made the folders.
const FailingRun FAILING_RUNS[] = {
    {"MissingSet", {"--research", "nothing", "-moduleDir=MODULE"},
     "RecogDoc::loadForschungDoc - Error reading file 'MODULE/_project/Forschung/data/nothing.spec': No such file or "
     "directory"},
    {"MusicNetIdNowhere", {"--research", "MusicNet_1", "--musicnet-root", "DIR"},
     "MusicNet::dirForID - No dir for ID '1' found"},
    {"SaveRefused", {"--research", "set", "-moduleDir=MODULE", "--save", "DIR/set.vltmr"},
     "Es liegt eine spezielle (alte) Datei vor, die nicht gespeichert werden kann."},
    {"RecordingBeside", {"--research", "set", "-moduleDir=MODULE", "DIR/rec.wav"},
     "marisco-analyze: --research takes no recording"},
    {"EmptyName", {"--research", ""}, "marisco-analyze: --research needs a name"},
    {"EmptyRoot", {"--research", "set", "--musicnet-root", ""}, "marisco-analyze: --musicnet-root needs a folder"},
};

// TEST_P needs the parameter interface as well as the fixture. With both as bases, each row runs
// with a freshly placed set.
class AnalyzeToolResearchFails : public AnalyzeToolResearch, public ::testing::WithParamInterface<FailingRun>
{
};

TEST_P(AnalyzeToolResearchFails, ExitsWithTwoAndTheText)
{
    QStringList args;
    // Copied by value because replace() changes the string in place and the parameter is const.
    for (QString a : GetParam().args)
        args << a.replace("MODULE", moduleDir).replace("DIR", dir);
    // Every row asks for JSON, yet stdout is expected to stay blank below: these failures are
    // reported on stderr alone.
    args << "--json";
    const ToolRun r = analyze(args);
    EXPECT_EQ(r.code, 2);
    const QString expected = QString::fromUtf8(GetParam().error).replace("MODULE", moduleDir).replace("DIR", dir);
    const QStringList lines = QString::fromUtf8(r.err).split('\n');
    // The message must make up a whole line, but other lines may stand around it.
    EXPECT_TRUE(lines.contains(expected)) << r.err.toStdString();
    EXPECT_TRUE(r.out.trimmed().isEmpty()) << r.out.toStdString();
    // Matters for SaveRefused, the one row that names this file: the refusal must not leave a
    // partly written project behind.
    EXPECT_FALSE(QFileInfo::exists(dir + "/set.vltmr"));
}

INSTANTIATE_TEST_SUITE_P(Runs, AnalyzeToolResearchFails, ::testing::ValuesIn(FAILING_RUNS),
                         [](const ::testing::TestParamInfo<FailingRun> &info) { return info.param.name; });

} // namespace
