// marisco-analyze on projects: a recording saved as a project and reopened
// from a moved folder gives the same tone table and quantised voices; the
// recording's questions are answered by --answer and --select and reported;
// --examples lists the shipped examples.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "AnalyzeRun.h"
#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// Checks how a saved project finds its recording again when the tool is run anew on it. The
// fixture builds a recording and a project in sibling folders, and the tests then move, rename,
// pad or resample files before opening that project. They judge the result by exit code, error
// text and JSON, and for the moved folder also by comparing output files byte for byte. The last
// test needs no project and looks only at the examples listing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The members hold absolute paths under one temporary folder, so they go stale as soon as a test
// renames that folder or a file in it.
class AnalyzeToolProject : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on the project,
    // its recording and the two made.* reference files being there.
    void SetUp() override
    {
        dir = makeTempDir("analyze-project");
        ASSERT_TRUE(QDir().mkpath(dir + "/rec") && QDir().mkpath(dir + "/proj"));
        recording = dir + "/rec/tune.wav";
        ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", dir + "/c.wav", "synth", "0.6",
                                    "pluck", "C4"}));
        ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", dir + "/g.wav", "synth", "0.6",
                                    "pluck", "G4"}));
        // Given several inputs, sox joins them end to end: three notes of 0.6 s make 1.8 s, C4 G4
        // C4.
        ASSERT_TRUE(runTool("sox", {dir + "/c.wav", dir + "/g.wav", dir + "/c.wav", recording}));
        project = dir + "/proj/tune.vltmr";
        const ToolRun made = analyze({recording, "--save", project, "--tonetable", dir + "/made.tt", "--quantised",
                                      dir + "/made.q", "--json"});
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
        const QJsonObject doc = jsonOut(made)["document"].toObject();
        EXPECT_EQ(doc["fileName"].toString(), project);
        EXPECT_EQ(doc["displayName"].toString(), "tune.vltmr");
        EXPECT_TRUE(doc["named"].toBool());
        EXPECT_FALSE(doc["modified"].toBool());
        // Relative to the project's own folder: from proj up one level and into rec. This is what
        // lets both folders move together.
        EXPECT_EQ(doc["contentInfo"].toObject()["relDir"].toString(), "../rec");
    }

    QString dir, recording, project;
};

TEST_F(AnalyzeToolProject, AMovedProjectReopensEqual)
{
    // The folder moved as a whole: the recording is found through its
    // relative place, without a question.
    const QString moved = dir + "-moved";
    // From here on dir, recording and project name paths that no longer exist, so the rest of the
    // test builds its paths from moved.
    ASSERT_TRUE(QDir().rename(dir, moved));
    const ToolRun r = analyze({moved + "/proj/tune.vltmr", "--tonetable", moved + "/read.tt", "--quantised",
                               moved + "/read.q", "--refinish", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = jsonOut(r);
    EXPECT_TRUE(o["queries"].toArray().isEmpty());
    EXPECT_EQ(o["document"].toObject()["contentInfo"].toObject()["absDir"].toString(), moved + "/rec");
    EXPECT_EQ(o["editor"].toObject()["current"].toInt(), 0);
    EXPECT_EQ(o["documents"].toArray().size(), 1);
    EXPECT_EQ(readAll(moved + "/read.tt"), readAll(moved + "/made.tt"));
    EXPECT_EQ(readAll(moved + "/read.q"), readAll(moved + "/made.q"));
    // readAll gives an empty array for a file it cannot open, so two missing files would compare
    // equal; this rules that out for the voices.
    EXPECT_FALSE(readAll(moved + "/made.q").isEmpty());
    QDir(moved).removeRecursively();
}

TEST_F(AnalyzeToolProject, TheRecordingsQuestionsAreAnsweredAndReported)
{
    const QString elsewhere = dir + "/renamed.wav";
    // The folder stays and only the file name changes, so the stored place no longer leads to a
    // file.
    ASSERT_TRUE(QFile::rename(recording, elsewhere));
    // Past the given answers the tool cancels.
    ToolRun r = analyze({project, "--json"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.startsWith("CANCEL"));
    QJsonObject o = jsonOut(r);
    EXPECT_EQ(o["error"].toString(), "CANCEL");
    ASSERT_EQ(o["queries"].toArray().size(), 1);
    EXPECT_EQ(o["queries"].toArray()[0].toObject()["answer"].toString(), "CANCEL");

    // Chosen by hand: same content, so no second question.
    r = analyze({project, "--answer", "SELECT", "--select", elsewhere, "--save", dir + "/proj/again.vltmr", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    o = jsonOut(r);
    EXPECT_EQ(o["queries"].toArray().size(), 1);
    ASSERT_EQ(o["selections"].toArray().size(), 1);
    EXPECT_EQ(o["selections"].toArray()[0].toObject()["answer"].toString(), elsewhere);
    EXPECT_EQ(o["document"].toObject()["contentInfo"].toObject()["fileName"].toString(), "renamed.wav");
    // The second project was saved after the selection, so it holds the new name and opens without
    // an answer.
    r = analyze({dir + "/proj/again.vltmr", "--json"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(jsonOut(r)["queries"].toArray().isEmpty());
}

TEST_F(AnalyzeToolProject, APaddedRecordingIsForcedAndAResampledOneIsNot)
{
    const QString original = dir + "/orig.wav";
    ASSERT_TRUE(QFile::rename(recording, original));
    // Silence of 0.4 s at the end turns 79380 samples into 97020 at an unchanged 44100 Hz, so
    // length and checksum differ but the rate does not.
    ASSERT_TRUE(runTool("sox", {original, recording, "pad", "0", "0.4"}));
    // Saving over the same project makes it accept the padded file, which the next run confirms by
    // asking nothing.
    ToolRun r = analyze({project, "--answer", "FORCE", "--save", project, "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject q = jsonOut(r)["queries"].toArray()[0].toObject();
    EXPECT_TRUE(q["allowForce"].toBool());
    EXPECT_TRUE(q["details"].toString().contains("Länge"));
    EXPECT_TRUE(q["details"].toString().contains("Prüfsumme"));
    r = analyze({project, "--json"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(jsonOut(r)["queries"].toArray().isEmpty());

    ASSERT_TRUE(QFile::remove(recording));
    ASSERT_TRUE(runTool("sox", {original, "-r", "22050", recording}));
    // FORCE is offered as before, but at 22050 Hz instead of 44100 the run still ends with 2.
    r = analyze({project, "--answer", "FORCE", "--json"});
    EXPECT_EQ(r.code, 2);
    q = jsonOut(r)["queries"].toArray()[0].toObject();
    // A missing question would also read as false here; the text expected in the details shows
    // that one was asked.
    EXPECT_FALSE(q["allowForce"].toBool());
    EXPECT_TRUE(q["details"].toString().contains("Sample-Rate"));
}

TEST(AnalyzeToolExamples, ListsTheShippedExamples)
{
    const ToolRun r = analyze({"--examples"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray list = jsonOut(r)["examples"].toArray();
    // Fatal, because list[2] is read below.
    ASSERT_EQ(list.size(), 3);
    for (const QJsonValue &v : list) {
        const QJsonObject e = v.toObject();
        EXPECT_EQ(QFileInfo(e["path"].toString()).path(), QCoreApplication::applicationDirPath() + "/examples");
        // An MD5 sum has 128 bits, hence 32 hex digits.
        EXPECT_EQ(e["md5"].toString().size(), 32);
    }
    EXPECT_TRUE(list[2].toObject()["singing"].toBool());
    // The option replaces the application's folder as the base of the listed paths.
    const ToolRun moved = analyze({"-moduleDir=/elsewhere", "--examples"});
    EXPECT_EQ(jsonOut(moved)["examples"].toArray()[0].toObject()["path"].toString(),
              "/elsewhere/examples/spring.mp3");
}

} // namespace
