// The GUI's answers to the document's questions over real recordings made by
// sox and real projects: a new project through the dialog, a cancel, a project
// whose recording moved away or was re-encoded, and the audio-file choice.
#include "gui/GuiRecogDocCom.h"

#include "gui/CreateRecogDocDlg.h"
#include "gui/MainWindow.h"
#include "gui/QueryAudioFileDlg.h"
#include "kernel/DocManager.h"
#include "kernel/Kernel.h"
#include "kernel/recogDoc/RecogDoc.h"
#include "kernel/recogDoc/RecogDocCom.h"

#include "WaitCursor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "ModalAnswer.h"
#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// The recordings are made once for the suite and shared, while each test gets its own kernel and
// GUI answerer. Tests that move or replace a recording therefore work on a copy from copyInto.
class GuiRecogDocComTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QString(makeTempDir("guirecogdoccom"));
        s_mono = new QString(*s_dir + "/mono.wav");
        s_stereo = new QString(*s_dir + "/stereo.wav");
        // The mono file lasts 3 s, or 132300 samples at 44100 Hz, and the stereo one 5 s; the
        // sample checks below build on this. The second sox run is skipped if the first fails, and
        // s_made carries the result to SetUp.
        s_made = runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", *s_mono, "synth", "3", "pluck", "C4"}) &&
                 runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "2", *s_stereo, "synth", "5", "pluck", "C4",
                                 "pluck", "E4"});
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        delete s_mono;
        delete s_stereo;
    }
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so no test works on recordings
        // that were not made. TearDown still runs, and resetting the empty pointers does nothing.
        ASSERT_TRUE(s_made);
        kernel = std::make_unique<Kernel>();
        com = std::make_unique<GuiRecogDocCom>();
        docs = kernel->docManager();
    }
    void TearDown() override
    {
        // The reverse of the order in SetUp: the answerer goes while the kernel still exists.
        com.reset();
        kernel.reset();
    }

    // A fresh folder with a copy of the recording.
    static QString copyInto(const QString &recording, const QString &tag)
    {
        const QString dir = makeTempDir(tag);
        const QString path = dir + "/" + QFileInfo(recording).fileName();
        return QFile::copy(recording, path) ? path : QString();
    }
    // A project of the whole recording saved beside it.
    QString savedProject(const QString &recording)
    {
        // Has to exist before openDoc, which does not return until the dialog is closed. Return
        // accepts the dialog as it stands, which takes the whole recording.
        ModalAnswer<CreateRecogDocDlg> whole([](CreateRecogDocDlg *d) { QTest::keyClick(d, Qt::Key_Return); });
        AbstractDoc *doc = docs->openDoc(recording);
        if (!doc)
            return QString();
        const QString project = QFileInfo(recording).path() + "/take.vltmr";
        const bool saved = docs->saveDoc(doc, project);
        // Closed whether or not saving worked, so a later openDoc of the project has to read the
        // file. An empty result stands for either failure, and the callers then print lastError.
        docs->closeDoc(doc);
        return saved ? project : QString();
    }

    std::unique_ptr<Kernel> kernel;
    std::unique_ptr<GuiRecogDocCom> com;
    // Not owned; fetched from the kernel in SetUp and valid only as long as that lives.
    DocManager *docs = nullptr;
    static QString *s_dir, *s_mono, *s_stereo;
    static bool s_made;
};
QString *GuiRecogDocComTest::s_dir = nullptr;
QString *GuiRecogDocComTest::s_mono = nullptr;
QString *GuiRecogDocComTest::s_stereo = nullptr;
bool GuiRecogDocComTest::s_made = false;

TEST_F(GuiRecogDocComTest, SectionWithSingingBecomesTheProjectAndSurvivesSaving)
{
    // BlankCursor stands for no override cursor, so the later check for an arrow passes only if
    // one was really set while the dialog was open.
    Qt::CursorShape cursorInDialog = Qt::BlankCursor;
    ModalAnswer<CreateRecogDocDlg> answer([&](CreateRecogDocDlg *d) {
        cursorInDialog = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BlankCursor;
        d->findChild<QRadioButton *>("rbAreaSection")->click();
        // With the old text selected, the typed keys replace it instead of being inserted into it.
        for (const char *name : {"edAreaTime0", "edAreaTime1"})
            d->findChild<QLineEdit *>(name)->selectAll();
        QTest::keyClicks(d->findChild<QLineEdit *>("edAreaTime0"), "0:01");
        QTest::keyClicks(d->findChild<QLineEdit *>("edAreaTime1"), "0:02");
        d->findChild<QCheckBox *>("chkSinging")->click();
        QTest::keyClick(d, Qt::Key_Return);
    });
    AbstractDoc *doc = nullptr;
    {
        // The wait cursor is on when the dialog opens. The dialog has to show an arrow and openDoc
        // has to leave the wait cursor in place afterwards, which is checked before the scope
        // ends.
        WaitCursor wait;
        doc = docs->openDoc(*s_stereo);
        ASSERT_TRUE(QApplication::overrideCursor());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(answer.answered(), 1);
    EXPECT_EQ(cursorInDialog, Qt::ArrowCursor);
    ASSERT_TRUE(doc) << docs->lastError().toStdString();

    const QString project = *s_dir + "/section.vltmr";
    ASSERT_TRUE(docs->saveDoc(doc, project)) << docs->lastError().toStdString();
    docs->closeDoc(doc);
    // The values are checked on a document read back from the file, so they prove what was saved
    // and not what the dialog left in memory.
    auto *reread = qobject_cast<RecogDoc *>(docs->openDoc(project));
    ASSERT_TRUE(reread) << docs->lastError().toStdString();
    const RecogContentInfo &info = reread->contentInfo();
    EXPECT_TRUE(info.audio.singing);
    EXPECT_EQ(info.analysis.firstSample, 44100);
    // The start 0:01 gives 1 * 44100 = 44100. The end is 3 * 44100 = 132300 and not 2 * 44100 =
    // 88200, although 0:02 was typed in the second field.
    EXPECT_EQ(info.analysis.lastSample, 132300);
    EXPECT_EQ(info.analysis.karaoke, 1);
    // The analysis works on one channel here, while the recording's own entry below still says
    // two.
    EXPECT_EQ(info.analysis.numChannels, 1);
    EXPECT_EQ(info.audio.channels, 2);
}

TEST_F(GuiRecogDocComTest, MonoRecordingOffersNoKaraokeAndReturnTakesItWhole)
{
    // Created before openDoc because the dialog is expected to take it as its parent.
    MainWindow window{MainWindow::Parts()};
    bool modesEnabled = true;
    QWidget *parent = nullptr;
    ModalAnswer<CreateRecogDocDlg> answer([&](CreateRecogDocDlg *d) {
        parent = d->parentWidget();
        // Singing is switched on before the karaoke button is looked at, so the button is not
        // disabled merely for want of singing.
        d->findChild<QCheckBox *>("chkSinging")->click();
        modesEnabled = d->findChild<QRadioButton *>("rbModeKaraoke")->isEnabled();
        QTest::keyClick(d, Qt::Key_Return);
    });
    auto *doc = qobject_cast<RecogDoc *>(docs->openDoc(*s_mono));
    ASSERT_TRUE(doc) << docs->lastError().toStdString();
    EXPECT_FALSE(modesEnabled);
    // Modal on the main window.
    EXPECT_EQ(parent, &window);
    EXPECT_EQ(doc->contentInfo().analysis.firstSample, 0);
    // The last sample is an inclusive index: 132300 samples end at 132299.
    EXPECT_EQ(doc->contentInfo().analysis.lastSample, 3 * 44100 - 1);
    EXPECT_EQ(doc->contentInfo().analysis.karaoke, 0);
    EXPECT_TRUE(doc->contentInfo().audio.singing);
}

TEST_F(GuiRecogDocComTest, EscapeCancelsTheNewProjectWithoutAnyBox)
{
    ModalAnswer<CreateRecogDocDlg> answer([](CreateRecogDocDlg *d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_FALSE(docs->openDoc(*s_stereo));
    EXPECT_EQ(answer.answered(), 1);
    // A cancel is reported through the error text "CANCEL", which tells it apart from a real
    // failure.
    EXPECT_EQ(docs->lastError(), "CANCEL");
    EXPECT_TRUE(docs->docs().isEmpty());
    EXPECT_FALSE(QApplication::activeModalWidget());
}

// What a query showed and how the test answered it.
struct QuerySeen
{
    bool forceVisible = false;
    QString info;
};

// Answers the query by clicking the named button (null: Escape).
std::unique_ptr<ModalAnswer<QueryAudioFileDlg>> answerQuery(const char *button, QuerySeen &seen)
{
    // Returned on the heap so that the caller decides how long the answer stays in force. seen is
    // held by reference and must outlive it.
    return std::make_unique<ModalAnswer<QueryAudioFileDlg>>([button, &seen](QueryAudioFileDlg *d) {
        // isHidden asks whether the button itself was hidden, whereas isVisible would also depend
        // on its parents being shown.
        seen.forceVisible = !d->findChild<QPushButton *>("buForce")->isHidden();
        seen.info = d->findChild<QLabel *>("lbInfo")->text();
        if (button)
            d->findChild<QPushButton *>(button)->click();
        else
            QTest::keyClick(d, Qt::Key_Escape);
    });
}

TEST_F(GuiRecogDocComTest, MovedRecordingIsAskedForWithoutForce)
{
    const QString recording = copyInto(*s_mono, "moved");
    const QString project = savedProject(recording);
    ASSERT_FALSE(project.isEmpty()) << docs->lastError().toStdString();
    const QString away = *s_dir + "/moved-away.wav";
    // QFile::rename does not overwrite, so a leftover target would make it fail.
    QFile::remove(away);
    ASSERT_TRUE(QFile::rename(recording, away));

    QuerySeen seen;
    auto query = answerQuery(nullptr, seen);
    EXPECT_FALSE(docs->openDoc(project));
    EXPECT_EQ(query->answered(), 1);
    EXPECT_FALSE(seen.forceVisible);
    EXPECT_TRUE(seen.info.contains("mono.wav"));
    EXPECT_EQ(docs->lastError(), "CANCEL");
    EXPECT_TRUE(docs->docs().isEmpty());

    // Choosing it by hand: the file dialog starts at the recording's old place
    // and remembers the chosen folder at the settings' top level.
    QSettings().remove("lastFileDlgDir");
    QString caption, filters;
    auto select = answerQuery("buSelect", seen);
    // Clicking buSelect opens the file dialog from within the query, so this answer has to be
    // waiting before openDoc starts as well.
    ModalAnswer<QFileDialog> choose([&](QFileDialog *d) {
        caption = d->windowTitle();
        filters = d->nameFilters().join(";;");
        d->selectFile(away);
        // QFileDialog declares accept as protected, but it is public in QDialog. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog *>(d)->accept();
    });
    AbstractDoc *doc = docs->openDoc(project);
    ASSERT_TRUE(doc) << docs->lastError().toStdString();
    EXPECT_EQ(choose.answered(), 1);
    EXPECT_EQ(caption, "Audio-Datei wählen");
    EXPECT_EQ(filters, AbstractDoc::fileTypes(0, true).openFilters.join(";;"));
    EXPECT_EQ(QSettings().value("lastFileDlgDir").toString(), QFileInfo(away).path());
    // Guards the key's place: the folder must not end up in the "app" group instead.
    EXPECT_FALSE(QSettings().contains("app/lastFileDlgDir"));
}

TEST_F(GuiRecogDocComTest, ReencodedRecordingOffersForceAndForceOpens)
{
    const QString recording = copyInto(*s_mono, "reencoded");
    const QString project = savedProject(recording);
    ASSERT_FALSE(project.isEmpty()) << docs->lastError().toStdString();
    // Longer by a padding, same format: a difference the user may accept.
    const QString padded = *s_dir + "/padded.wav";
    QFile::remove(padded);
    // Written to a second file because ffmpeg cannot read and overwrite the same one; the result
    // then takes the recording's old name, so the project finds it where it expects it.
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-i", recording, "-af", "apad=pad_dur=0.5", padded}));
    QFile::remove(recording);
    ASSERT_TRUE(QFile::rename(padded, recording));

    QuerySeen seen;
    {
        // The block ends this answer before the next one for the same dialog type is made. It also
        // shows that a cancel still refuses the project when force is offered.
        auto cancel = answerQuery(nullptr, seen);
        EXPECT_FALSE(docs->openDoc(project));
        EXPECT_TRUE(seen.forceVisible);
    }
    auto force = answerQuery("buForce", seen);
    auto *doc = qobject_cast<RecogDoc *>(docs->openDoc(project));
    ASSERT_TRUE(doc) << docs->lastError().toStdString();
    EXPECT_EQ(force->answered(), 1);
    // The forced project carries the new length: 132300 samples plus 0.5 s of padding, 22050, make
    // 154350.
    EXPECT_EQ(doc->contentInfo().audio.numSamples, 3 * 44100 + 22050);
}

TEST_F(GuiRecogDocComTest, CancelledFileChoiceGivesAnEmptyName)
{
    QString suggested;
    ModalAnswer<QFileDialog> cancel([&](QFileDialog *d) {
        // value(0) gives an empty string if nothing is selected, where indexing would run out of
        // range.
        suggested = d->selectedFiles().value(0);
        d->reject();
    });
    // The name goes in as the suggestion and comes back as the choice through the same variable.
    // It starts filled, so an empty result shows that the cancel cleared it.
    QString name = *s_mono;
    emit kernel->recogDocCom()->si_selectAudioFile(name);
    EXPECT_EQ(cancel.answered(), 1);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(suggested, *s_mono);
}

} // namespace
