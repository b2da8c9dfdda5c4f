// Finding the recording of a project: a table over real files moved, renamed,
// re-encoded and resampled, with the questions the messenger asks and the
// answers a user gives.
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogDocCom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

#include "DocTestSupport.h"
#include "NewProject.h"
#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// What the recording beside or away from the project is in a case.
enum class Layout {
    Beside,          // recording in the project's folder
    Relative,        // the stored relative layout (proj/ and rec/)
    BesideDiffering, // a padded re-encoding beside, the original at its relative place
    Missing,         // nowhere
};
// Padded has 0.3 s of silence added, so length and checksum differ but the rate does not.
// Resampled is at 22050 Hz, so the rate differs as well, which rules out using it for the project.
enum class Recording { Same, Padded, Resampled };

// One row describes the files on disk, what the user does and what must come of it. The test reads
// it in that order, so a new case needs only a new row.
struct FindCase
{
    // Also becomes part of the temporary folder and of the test's name, so it has to be unique.
    const char *name;
    Layout layout;
    Recording recording; // what lies where the layout puts it
    QStringList answers; // the queries' answers, in order
    bool selectCopy;     // the file dialog picks a renamed copy of the original
    // Whether the load succeeds; if it does not, the error must be "CANCEL".
    bool opens;
    // The exact number of questions; 0 means the recording was found without asking.
    int queries;
    // Items expected in the first query's details.
    QStringList items;
    // Whether the first question offers to go on with the file that was found. That needs a file
    // which differs but has the right sample rate.
    bool allowForce;
};

class RecogDocFindAudio : public ::testing::TestWithParam<FindCase>
{
protected:
    // Builds one project whose recording lies in a sibling folder. Each case copies the project,
    // so recognition runs only once. If a tool fails, s_project stays null, and if the project
    // cannot be saved it is empty; the test checks for both.
    static void SetUpTestSuite()
    {
        s_dir = new QString(makeTempDir("recogdoc-find"));
        // Each case repeats this pair of folders, so the relative path stored in the project leads
        // from its proj to its rec.
        QDir().mkpath(*s_dir + "/orig/rec");
        QDir().mkpath(*s_dir + "/orig/proj");
        const QString made = melodyRecording(*s_dir);
        const QString rec = *s_dir + "/orig/rec/melody.wav";
        s_padded = new QString(*s_dir + "/padded.wav");
        s_resampled = new QString(*s_dir + "/resampled.wav");
        // The steps are chained, so the first failure skips the rest and leaves the setup.
        if (made.isEmpty() || !QFile::copy(made, rec) || !runTool("sox", {made, *s_padded, "pad", "0", "0.3"}) ||
            !runTool("sox", {made, "-r", "22050", *s_resampled}))
            return;
        QString error;
        const std::unique_ptr<RecogDoc> doc = newProject(rec, &error);
        s_project = new QString(*s_dir + "/orig/proj/song.vltmr");
        if (!doc || !doc->save(*s_project, error))
            s_project->clear();
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        delete s_padded;
        delete s_resampled;
        delete s_project;
        // Set to null because the test looks at this pointer to see whether the setup worked.
        s_project = nullptr;
    }

    static QString *s_dir;
    static QString *s_padded;
    static QString *s_resampled;
    static QString *s_project;
};
QString *RecogDocFindAudio::s_dir = nullptr;
QString *RecogDocFindAudio::s_padded = nullptr;
QString *RecogDocFindAudio::s_resampled = nullptr;
QString *RecogDocFindAudio::s_project = nullptr;

TEST_P(RecogDocFindAudio, FindsAsksAndAccepts)
{
    ASSERT_TRUE(s_project && !s_project->isEmpty());
    const FindCase &c = GetParam();
    const QString base = makeTempDir(QString("find-%1").arg(c.name).replace(' ', '-'));
    QDir().mkpath(base + "/proj");
    QDir().mkpath(base + "/rec");
    const QString project = base + "/proj/song.vltmr";
    ASSERT_TRUE(QFile::copy(*s_project, project));
    const QString original = *s_dir + "/orig/rec/melody.wav";
    // The path of the file to be placed; the layout below decides where it goes.
    const QString kind = c.recording == Recording::Same     ? original
                         : c.recording == Recording::Padded ? *s_padded
                                                            : *s_resampled;
    switch (c.layout) {
    case Layout::Beside:
        ASSERT_TRUE(QFile::copy(kind, base + "/proj/melody.wav"));
        break;
    case Layout::Relative:
        ASSERT_TRUE(QFile::copy(kind, base + "/rec/melody.wav"));
        break;
    case Layout::BesideDiffering:
        // The differing file lies beside the project and the matching one at the relative place. A
        // question about the first shows that the project's own folder is searched first and ends
        // the search.
        ASSERT_TRUE(QFile::copy(kind, base + "/proj/melody.wav"));
        ASSERT_TRUE(QFile::copy(original, base + "/rec/melody.wav"));
        break;
    case Layout::Missing:
        break;
    }
    // The absolute place must not help: the original is hidden meanwhile.
    const QString hidden = *s_dir + "/hidden.wav";
    // The project also stores the absolute path of its recording, so with the original in place
    // even the Missing cases would open without a question.
    ASSERT_TRUE(QFile::rename(original, hidden));
    const QString copy = base + "/renamed copy.wav";
    // Lies outside proj and rec and under another name, so the search cannot find it and only the
    // file dialog can lead there.
    ASSERT_TRUE(QFile::copy(hidden, copy));

    TestKernel k;
    QVector<RecogDocComQueryAudioFile> queries;
    QStringList suggestions;
    // Question n gets answer n, as the list is indexed before the question is added to it. Once
    // the answers are used up the reply is CANCEL, so an unexpected question ends the load and
    // shows up in the count.
    QObject::connect(k.kernel.recogDocCom(), &RecogDocCom::si_queryAudioFile, [&](RecogDocComQueryAudioFile &q) {
        q.answer = queries.size() < c.answers.size() ? c.answers[queries.size()] : QString("CANCEL");
        queries.append(q);
    });
    // The path is passed both ways: it comes in as the suggestion and goes out as the choice. An
    // empty one stands for a closed dialog.
    QObject::connect(k.kernel.recogDocCom(), &RecogDocCom::si_selectAudioFile, [&](QString &path) {
        suggestions << path;
        path = c.selectCopy ? copy : QString();
    });
    QString error;
    auto doc = std::make_unique<RecogDoc>();
    const bool opened = doc->load(project, error);
    // Put back right after the load and ahead of the checks, so that a failing one does not leave
    // the next case without the original.
    ASSERT_TRUE(QFile::rename(hidden, original));

    EXPECT_EQ(opened, c.opens) << error.toStdString();
    if (!c.opens) {
        EXPECT_EQ(error.toStdString(), "CANCEL");
    }
    // Asserted because the details of the first question are read next.
    ASSERT_EQ(queries.size(), c.queries);
    if (!queries.isEmpty()) {
        const RecogDocComQueryAudioFile &q = queries.first();
        EXPECT_EQ(q.allowForce, c.allowForce);
        for (const QString &item : c.items)
            EXPECT_TRUE(q.details.contains(item)) << item.toStdString() << " in " << q.details.toStdString();
        // The other direction of the check: an item the row does not list must not appear. For
        // "padded forced" the details name length and checksum, so neither the sample rate nor the
        // relative path may be mentioned.
        for (const QString &item : {QString("Länge"), QString("Sample-Rate"), QString("Prüfsumme"),
                                    QString("Im relativen Pfad")})
            if (!c.items.contains(item)) {
                EXPECT_FALSE(q.details.contains(item)) << item.toStdString() << " in " << q.details.toStdString();
            }
    }
    if (!opened)
        return;

    // The next save and read of the accepted recording ask nothing.
    const QString again = base + "/proj/again.vltmr";
    // Saving must store the recording that was accepted, whether forced or picked by hand.
    // Otherwise the second load would find the old difference again and ask once more.
    ASSERT_TRUE(doc->save(again, error)) << error.toStdString();
    // The handlers are still connected, so any question during the second load would raise this
    // number.
    const int asked = queries.size();
    auto reread = std::make_unique<RecogDoc>();
    EXPECT_TRUE(reread->load(again, error)) << error.toStdString();
    EXPECT_EQ(queries.size(), asked);
}

// FORCE counts only where the question allows it. "padded forced" opens, but "resampled not
// forced" ends as a cancel because the rate differs. "missing force is cancel" has a copy ready in
// the dialog and still must not open, so a refused FORCE does not turn into a selection. "beside
// wins" asks although a matching file lies in rec.
const FindCase FIND_CASES[] = {
    {"beside", Layout::Beside, Recording::Same, {}, false, true, 0, {}, false},
    {"relative", Layout::Relative, Recording::Same, {}, false, true, 0, {}, false},
    {"beside wins", Layout::BesideDiffering, Recording::Padded, {"CANCEL"}, false, false, 1,
     {"Länge", "Prüfsumme"}, true},
    {"missing cancel", Layout::Missing, Recording::Same, {"CANCEL"}, false, false, 1,
     {"Im Verzeichnis der Projektdatei", "Im relativen Pfad", "Im absoluten Pfad"}, false},
    {"missing force is cancel", Layout::Missing, Recording::Same, {"FORCE"}, true, false, 1, {"Im relativen Pfad"},
     false},
    {"renamed copy selected", Layout::Missing, Recording::Same, {"SELECT"}, true, true, 1, {"Im relativen Pfad"},
     false},
    {"dialog cancelled", Layout::Missing, Recording::Same, {"SELECT"}, false, false, 1, {"Im relativen Pfad"}, false},
    {"padded forced", Layout::Relative, Recording::Padded, {"FORCE"}, false, true, 1, {"Länge", "Prüfsumme"}, true},
    {"padded replaced", Layout::Relative, Recording::Padded, {"SELECT"}, true, true, 1, {"Länge", "Prüfsumme"},
     true},
    {"resampled not forced", Layout::Relative, Recording::Resampled, {"FORCE"}, false, false, 1,
     {"Sample-Rate", "Länge", "Prüfsumme"}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecogDocFindAudio, ::testing::ValuesIn(FIND_CASES),
                         [](const ::testing::TestParamInfo<FindCase> &info) {
                             // Test names may not contain spaces, so "beside wins" becomes
                             // "beside_wins".
                             return QString(info.param.name).replace(' ', '_').toStdString();
                         });

// Without a relative directory the details name only the project's folder
// and the absolute place.
TEST(RecogDocFindAudioDetails, NoRelativeLineForARecordingBesideItsProject)
{
    const QString dir = makeTempDir("find-beside");
    const QString rec = melodyRecording(dir);
    ASSERT_FALSE(rec.isEmpty());
    QString error;
    const std::unique_ptr<RecogDoc> doc = newProject(rec, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    // Saved into the recording's own folder, which leaves the stored relative directory empty.
    const QString project = dir + "/beside.vltmr";
    ASSERT_TRUE(doc->save(project, error)) << error.toStdString();
    EXPECT_TRUE(doc->contentInfo().audio.relDir.isEmpty());
    // The project's folder and the absolute place are the same here, so one removal empties both.
    ASSERT_TRUE(QFile::remove(rec));

    TestKernel k;
    QVector<RecogDocComQueryAudioFile> queries;
    // Records the question but leaves its answer as it came. The load must treat an unanswered
    // question as a cancel.
    QObject::connect(k.kernel.recogDocCom(), &RecogDocCom::si_queryAudioFile,
                     [&](RecogDocComQueryAudioFile &q) { queries.append(q); });
    auto reread = std::make_unique<RecogDoc>();
    EXPECT_FALSE(reread->load(project, error));
    EXPECT_EQ(error.toStdString(), "CANCEL");
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].info.toStdString(),
              "Die zum Projekt gehörige Audio-Datei <b>melody.wav</b> konnte nicht gefunden werden.");
    // The whole text is compared, so an extra or empty line for the relative path would fail. Only
    // the two places that were searched are listed.
    EXPECT_EQ(queries[0].details.toStdString(),
              "<p>An folgenden Stellen wurde gesucht:</p><ul style='margin-left: 1em; -qt-list-indent:0'>"
              "<li>Im Verzeichnis der Projektdatei</li><li>Im absoluten Pfad: '" +
                  QFileInfo(dir).absoluteFilePath().toStdString() + "'</li></ul>");
    EXPECT_EQ(queries[0].selectText.toStdString(), "Datei von Hand wählen...");
    // There is no file to go on with, so only picking one by hand or cancelling remains.
    EXPECT_FALSE(queries[0].allowForce);
}

} // namespace
