// The research action of the GUI document manager in research mode: the name
// asked for in the input dialog (answered from a timer), the set opened beside
// the current project with its view, the name remembered; a set that cannot be
// opened shows the loader's text in a critical box and leaves the project;
// saving the set is refused.
#include <QAction>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QSettings>

#include "AppStatics.h"
#include "GuiFixture.h"
#include "ResearchSets.h"
#include "kernel/recogDoc/MusicNet.h"
#include "kernel/recogDoc/RecogDoc.h"

using namespace guiTest;
using namespace testing::marisco;

namespace {

// What the input dialog showed when it was answered.
struct AskedName
{
    // The defaults are chosen to fail the checks: echo starts as Password and asked as false, so
    // the expected values can only come from the callback having read a real dialog.
    QString title, label, text;
    QLineEdit::EchoMode echo = QLineEdit::Password;
    bool asked = false;
};

class GuiDocManagerResearch : public GuiFixture
{
protected:
    // Stores the name the dialog is expected to offer first. The tests look for "older" both as
    // the prefilled text and as the value that survives a cancel.
    void beforeGui() override
    {
        QSettings().setValue("gui/guiDocManager/lastForschungDocName", "older");
        dataDir = AppStatics::moduleDir() + "/_project/Forschung/data";
    }

    // Answers the next input dialog with the name (accepting) or cancels it.
    void answerName(const QString &name, bool accept, AskedName *asked)
    {
        // Captured by copy because the callback runs after this method has returned. Only the
        // pointer asked is copied, so the caller's AskedName has to outlive the dialog.
        answers.answer([=](QWidget *w) {
            auto *dlg = qobject_cast<QInputDialog *>(w);
            if (!dlg)
                return;
            asked->asked = true;
            asked->title = dlg->windowTitle();
            asked->label = dlg->labelText();
            // Read before setTextValue below replaces it, so text holds what the dialog offered
            // and not the test's own answer.
            asked->text = dlg->textValue();
            asked->echo = dlg->textEchoMode();
            dlg->setTextValue(name);
            // Queued, so the dialog closes only once control is back in its event loop and not in
            // the middle of this callback.
            QMetaObject::invokeMethod(dlg, accept ? "accept" : "reject", Qt::QueuedConnection);
        });
    }
    QString remembered()
    {
        // Makes the manager write its settings first, so the value read back reflects its current
        // state and not just what beforeGui stored.
        docs->writeSettings();
        return QSettings().value("gui/guiDocManager/lastForschungDocName").toString();
    }

    QString dataDir;
};

TEST_F(GuiDocManagerResearch, OpensTheNamedSetBesideTheProject)
{
    const ResearchDumps d = makeResearchDumps(dir);
    ASSERT_TRUE(d.error.isEmpty()) << d.error.toStdString();
    ASSERT_TRUE(placeDumps(d, dataDir, "piano-3"));
    ASSERT_TRUE(writeFileBytes(dataDir + "/piano-3.tones",
                               noteFileBytes({{0.0, 0.2, 57, 80, 0}, {0.1, 0.3, 60, 80, 2}})));
    AbstractDoc *project = docs->openFile(recording);
    ASSERT_NE(project, nullptr);

    QAction *act = docs->action(GuiDocManager::ACT_FILE_OPEN_FORSCHUNG);
    EXPECT_TRUE(act->isVisible()) << "research mode";
    AskedName asked;
    answerName("piano-3", true, &asked);
    act->trigger();
    ASSERT_TRUE(asked.asked);
    EXPECT_EQ(asked.title, "Forschungs-Dok öffnen");
    EXPECT_EQ(asked.label, "Name:");
    EXPECT_EQ(asked.echo, QLineEdit::Normal);
    EXPECT_EQ(asked.text, "older");
    // The list also counts the input dialog itself, so one entry means that no message box
    // followed it.
    ASSERT_EQ(answers.shown().size(), 1) << "no box after the name";

    ASSERT_EQ(dm->docs().size(), 2);
    EXPECT_EQ(dm->docs()[0], project) << "the project stays open";
    auto *set = qobject_cast<RecogDoc *>(dm->currDoc());
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set, project);
    EXPECT_EQ(set->fileName(), "piano-3");
    EXPECT_FALSE(set->isNamed());
    EXPECT_EQ(set->numVoices(), 2);
    EXPECT_EQ(docs->viewsOfDoc(set).size(), 1);
    EXPECT_EQ(docs->currViewOfDoc(set), docs->currView());
    EXPECT_EQ(remembered(), "piano-3");
    EXPECT_FALSE(docs->recentFiles().contains("piano-3")) << "a set is no file";

    // Saving the set is refused and writes nothing.
    answers.chooseFile(dir + "/piano-3.vltmr");
    // Both answers are queued before saveDoc, which runs the dialogs before it returns. With the
    // name dialog already listed, the file choice and the box bring the count to 3 and put the box
    // at index 2.
    answers.pressButton(QMessageBox::Ok);
    EXPECT_FALSE(docs->saveDoc(set, false));
    ASSERT_EQ(answers.shown().size(), 3);
    EXPECT_EQ(answers.shown()[2].title, "Speichern");
    EXPECT_EQ(answers.shown()[2].text, "Es liegt eine spezielle (alte) Datei vor, die nicht gespeichert werden kann.");
    EXPECT_FALSE(QFileInfo::exists(dir + "/piano-3.vltmr"));
}

TEST_F(GuiDocManagerResearch, SetThatCannotBeOpenedShowsTheTextAndLeavesTheProject)
{
    AbstractDoc *project = docs->openFile(recording);
    ASSERT_NE(project, nullptr);
    AskedName asked;
    answerName("MusicNet_0815", true, &asked);
    answers.pressButton(QMessageBox::Ok);
    // Points the lookup at a folder inside the test's own directory, so the part after
    // "MusicNet_", 0815, is looked up there and not found.
    MusicNet::setResearchRoot(dir + "/musicnet");
    docs->on_fileOpenForschung();
    // The root is not tied to an object of this test and would outlast it, so it is set back
    // before the first ASSERT can leave the function.
    MusicNet::setResearchRoot(QString());
    ASSERT_EQ(answers.shown().size(), 2);
    const ShownDialog &box = answers.shown()[1];
    EXPECT_EQ(box.kind, "box");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.title, "Forschungs-Dok öffnen");
    EXPECT_EQ(box.text, "MusicNet::dirForID - No dir for ID '0815' found");
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(dm->docs(), (QVector<AbstractDoc *>{project}));
    EXPECT_EQ(dm->currDoc(), project);
    // One subwindow is the project's; the failed set must not leave an empty view behind.
    EXPECT_EQ(docs->splitArea()->subWindowList().size(), 1);
    EXPECT_EQ(remembered(), "MusicNet_0815") << "the typed name stays for a correction";

    // A damaged spectrum: the reading error.
    ASSERT_TRUE(writeFileBytes(dataDir + "/broken.spec", "\x05\x00\x00"));
    // The second attempt reuses asked, so its text now shows what the dialog offered after the
    // failure: the name that could not be opened.
    answerName("broken", true, &asked);
    answers.pressButton(QMessageBox::Ok);
    docs->on_fileOpenForschung();
    EXPECT_EQ(asked.text, "MusicNet_0815");
    // The list keeps growing across attempts: two entries from the first, then a name dialog and a
    // box, which is index 3.
    ASSERT_EQ(answers.shown().size(), 4);
    EXPECT_EQ(answers.shown()[3].text, "RecogDoc::loadForschungDoc - Error reading file '" + dataDir +
                                           "/broken.spec': the file is truncated or damaged");
    EXPECT_EQ(dm->docs(), (QVector<AbstractDoc *>{project}));
}

TEST_F(GuiDocManagerResearch, CancelledOrEmptyNameDoesNothing)
{
    AskedName asked;
    // Two ways to give no name: text typed but cancelled, then an accepted empty text. Each leaves
    // only its input dialog in the list, and neither replaces the remembered "older".
    answerName("typed", false, &asked);
    docs->on_fileOpenForschung();
    EXPECT_TRUE(asked.asked);
    answerName("", true, &asked);
    docs->on_fileOpenForschung();
    EXPECT_EQ(answers.shown().size(), 2) << "no box";
    EXPECT_TRUE(dm->docs().isEmpty());
    EXPECT_EQ(remembered(), "older");
}

} // namespace
