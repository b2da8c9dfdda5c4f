// The analysis tool's --edits: a script of edits through the editor and the
// edit facade with the state after each line in the JSON, the notes written
// at the edited standard pitch, scripts with bad lines, a project saved after
// its edits and reopened, and a save to a full disk.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

#include "AnalyzeRun.h"
#include "TestSupport.h"

using testing::marisco::makeTempDir;
using testing::marisco::runTool;

namespace {

class AnalyzeEdits : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QString(makeTempDir("analyze-edits"));
        const QString wav = *s_dir + "/tune.wav";
        if (runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", wav, "synth", "0.5", "pluck", "C4", ":",
                            "synth", "0.5", "pluck", "E4", ":", "synth", "0.5", "pluck", "G4", ":", "synth", "0.5",
                            "pluck", "C5"}))
            s_wav = new QString(wav);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        delete s_wav;
        s_dir = s_wav = nullptr;
    }
    void SetUp() override { ASSERT_NE(s_wav, nullptr); }

    static QString script(const QString &name, const QString &text)
    {
        const QString path = *s_dir + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }

    static QString *s_dir;
    static QString *s_wav;
};
QString *AnalyzeEdits::s_dir = nullptr;
QString *AnalyzeEdits::s_wav = nullptr;

// Frequencies of the --notes lines.
QVector<double> notesHz(const QString &path)
{
    QFile f(path);
    QVector<double> hz;
    if (!f.open(QIODevice::ReadOnly))
        return hz;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            hz.append(line.split(' ').value(2).toDouble());
    return hz;
}

TEST_F(AnalyzeEdits, EachLineIsAStepOfTheHistory)
{
    const QString edits = script("edits.txt", "params 1.5 2\n"
                                              "shift 0 2\n"
                                              "title Neuer Titel\n"
                                              "stdpitch 466.16\n"
                                              "undo\n"
                                              "redo\n"
                                              "saved\n"
                                              "goto 1\n"
                                              "voice 1 off\n"
                                              "goto 99\n");
    const QString notes = *s_dir + "/notes.txt";
    const ToolRun r = analyze({"--json", "--edits", edits, "--notes", notes, *s_wav});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    const QJsonObject initial = o["initial"].toObject();
    EXPECT_EQ(initial["steps"].toInt(), 0);
    EXPECT_FALSE(initial["modified"].toBool());
    const QJsonArray voices0 = initial["voices"].toArray();
    ASSERT_EQ(voices0.size(), 2);
    const QJsonArray e = o["edits"].toArray();
    ASSERT_EQ(e.size(), 10);
    auto at = [&](int i) { return e[i].toObject(); };
    auto voice = [&](int i, int v) { return at(i)["voices"].toArray()[v].toObject(); };

    // The parameters start a run; the shift switches voice 0's recognition off.
    EXPECT_EQ(at(0)["runs"].toInt(), 1);
    EXPECT_TRUE(at(0)["modified"].toBool());
    EXPECT_EQ(at(1)["runs"].toInt(), 0);
    EXPECT_FALSE(voice(1, 0)["active"].toBool());
    EXPECT_NE(voice(1, 0)["tonesDigest"].toString(), voice(0, 0)["tonesDigest"].toString());
    EXPECT_EQ(at(2)["runs"].toInt(), 0);
    // A semitone up: the key moves down a semitone (C to B).
    EXPECT_EQ(at(3)["stdPitchHz"].toDouble(), 466.16);
    EXPECT_EQ(at(3)["key"].toObject()["fifths"].toInt(), 5);
    EXPECT_EQ(at(4)["stdPitchHz"].toDouble(), initial["stdPitchHz"].toDouble());
    EXPECT_EQ(voice(4, 0)["tonesDigest"], voice(2, 0)["tonesDigest"]);
    EXPECT_EQ(at(5)["stdPitchHz"].toDouble(), 466.16);
    const QJsonObject saved = at(6)["editor"].toObject();
    EXPECT_EQ(saved["names"].toArray().size(), 4);
    EXPECT_EQ(saved["names"].toArray()[0].toString(), "Empfindlichkeit");
    EXPECT_EQ(saved["saved"].toInt(), 4);
    EXPECT_EQ(saved["undoName"].toString(), "Transponierung");
    EXPECT_FALSE(at(6)["modified"].toBool());
    // Back to the parameter step: the finished tones come back without a run.
    EXPECT_EQ(at(7)["current"].toInt(), 1);
    EXPECT_EQ(at(7)["runs"].toInt(), 0);
    EXPECT_EQ(voice(7, 0)["tonesDigest"], voice(0, 0)["tonesDigest"]);
    EXPECT_TRUE(voice(7, 0)["active"].toBool());
    EXPECT_EQ(at(7)["editor"].toObject()["redoName"].toString(), "Töne verschieben");
    // A new step drops the redo steps and the saved state among them.
    EXPECT_EQ(at(8)["steps"].toInt(), 2);
    EXPECT_EQ(at(8)["editor"].toObject()["saved"].toInt(), -1);
    EXPECT_FALSE(voice(8, 1)["active"].toBool());
    EXPECT_EQ(at(9)["current"].toInt(), 2);
    EXPECT_TRUE(at(9)["modified"].toBool());
    for (const QJsonValue &v : e)
        EXPECT_TRUE(v.toObject()["ok"].toBool());
    // The document's notes are written at its final standard pitch.
    EXPECT_FALSE(notesHz(notes).isEmpty());
}

TEST_F(AnalyzeEdits, NotesSoundTheSameAfterANewStandardPitch)
{
    const QString before = *s_dir + "/before.txt", after = *s_dir + "/after.txt";
    ASSERT_EQ(analyze({"--notes", before, *s_wav}).code, 0);
    const ToolRun r = analyze({"--edits", script("pitch.txt", "stdpitch 466.16\n"), "--notes", after, *s_wav});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QVector<double> a = notesHz(before), b = notesHz(after);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.isEmpty());
    for (int i = 0; i < a.size(); ++i)
        EXPECT_NEAR(std::log2(b[i] / a[i]) * 1200.0, 0.0, 10.0) << i;
}

class AnalyzeEditsBad : public AnalyzeEdits, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(AnalyzeEditsBad, ExitsWithTheLine)
{
    const QString line = GetParam();
    const ToolRun r = analyze({"--edits", script("bad.txt", "title Gut\n" + line + "\n"), *s_wav});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(line.trimmed())) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, AnalyzeEditsBad,
                         ::testing::Values("jump 3", "voice 7 on", "voice 0 maybe", "shift -2 1", "tap",
                                           "tap 1.0 x", "stdpitch 0", "stdpitch -440", "stdpitch nan", "stdpitch inf",
                                           "key 9 0", "key 7 0", "key -7 1", "params 1.0 5", "preset 14",
                                           "goto"));

// The keys the program can name, through the editor, the project file and
// reopening: the save comes after the edits.
struct KeyCase
{
    int fifths;
    int minor;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.fifths << (c.minor ? " minor" : " major");
}

class AnalyzeEditsSaved : public AnalyzeEdits, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(AnalyzeEditsSaved, TheReopenedProjectHoldsTheEdits)
{
    const KeyCase &k = GetParam();
    const QString project = *s_dir + QString("/key%1-%2.vltmr").arg(k.fifths).arg(k.minor);
    const QString edits =
        script("key.txt", QString("key %1 %2\ntitle Nach dem Edit\n").arg(k.fifths).arg(k.minor));
    ToolRun r = analyze({"--json", "--edits", edits, "--save", project, *s_wav});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["key"].toObject()["fifths"].toInt(), k.fifths);
    EXPECT_FALSE(o["document"].toObject()["modified"].toBool());

    r = analyze({"--json", project});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["key"].toObject()["fifths"].toInt(), k.fifths);
    EXPECT_EQ(o["key"].toObject()["minor"].toBool(), k.minor == 1);
    r = analyze({project});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.out).contains("export title \"Nach dem Edit\"")) << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keys, AnalyzeEditsSaved,
                         ::testing::Values(KeyCase{-6, 0}, KeyCase{6, 1}, KeyCase{-1, 1}));

// A save to a full disk says so. The disk is a small tmpfs in a mount
// namespace of the tool's own (unshare maps the user to root there), filled
// up before the save or left with less room than the project needs (the save
// then fails inside a buffered write, where Qt itself gave "Unknown error").
struct FullCase
{
    const char *name;
    const char *fill; // shell command; $1 is the tmpfs
};

void PrintTo(const FullCase &c, std::ostream *os)
{
    *os << c.name;
}

class AnalyzeEditsFullDisk : public AnalyzeEdits, public ::testing::WithParamInterface<FullCase>
{
};

TEST_P(AnalyzeEditsFullDisk, TheSaveSaysTheDiskIsFull)
{
    if (QProcess::execute("unshare", {"-rm", "true"}) != 0)
        GTEST_SKIP() << "no mount namespace for a small tmpfs";
    const QString mountDir = *s_dir + "/full";
    ASSERT_TRUE(QDir().mkpath(mountDir));
    const QString tool = QCoreApplication::applicationDirPath() + "/marisco-analyze";
    QProcess p;
    p.start("unshare", {"-rm", "sh", "-c",
                        QString("mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 99; %1; "
                                "exec \"$2\" --edits \"$3\" --save \"$1/p.vltmr\" \"$4\"")
                            .arg(GetParam().fill),
                        "sh", mountDir, tool, script("full.txt", "title Voll\n"), *s_wav});
    ASSERT_TRUE(p.waitForFinished(120000));
    if (p.exitCode() == 99)
        GTEST_SKIP() << "tmpfs could not be mounted";
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 2) << err.toStdString();
    EXPECT_TRUE(err.contains("Fehler beim Speichern von Datei '" + mountDir + "/p.vltmr': Der Datenträger ist voll."))
        << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fills, AnalyzeEditsFullDisk,
                         ::testing::Values(FullCase{"Full", "cat /dev/zero > \"$1/fill\" 2>/dev/null"},
                                           FullCase{"NearlyFull", "head -c 61440 /dev/zero > \"$1/fill\""}),
                         [](const ::testing::TestParamInfo<FullCase> &info) { return std::string(info.param.name); });

} // namespace
