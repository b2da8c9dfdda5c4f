// The program's own command server, as the start-up chain creates it: a client
// in another thread asks it what other programs of the maker ask; the registry
// holds this executable; a name that another instance serves is left to it
// without a box, and every other failure is reported in the warning box while
// the program goes on.
#include "RemoteManager.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

#include "AppTestWorld.h"
#include "GuiFixture.h"
#include "MessageCatcher.h"
#include "gui/MainWindow.h"
#include "vltHelper/VltIPCClient.h"
#include "vltHelper/VltIPCServer.h"

using namespace guiTest;
using VltHelper::VltIPCClient;
using VltHelper::VltIPCCommand;

namespace {

const QString SERVER_NAME = QStringLiteral("veltrano-software.Veltrano Marisco.1");

class RemoteManagerTest : public GuiFixture
{
protected:
    // Runs the event loop until the chain has created the manager and gone on.
    void runChain()
    {
        while (!(gui->remoteManager() && gui->chainStep() >= Gui::CHAIN_FILE))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The commands sent by a client of its own thread, while this thread serves.
    QList<VltIPCCommand> ask(const QList<int> &commands, QString *error)
    {
        auto future = QtConcurrent::run([commands, error] {
            QList<VltIPCCommand> replies;
            VltIPCClient client("Veltrano Marisco", "1");
            if (!client.tryConnect()) {
                *error = client.lastError();
                return replies;
            }
            for (int n : commands) {
                VltIPCCommand cmd;
                cmd.command = n;
                if (!client.execCommand(cmd)) {
                    *error = client.lastError();
                    break;
                }
                replies << cmd;
            }
            return replies;
        });
        while (!future.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return future.result();
    }
};

TEST_F(RemoteManagerTest, AnswersTheCommandsOfOtherPrograms)
{
    EXPECT_EQ(gui->remoteManager(), nullptr);
    runChain();
    ASSERT_TRUE(gui->remoteManager()->server()->isListening());
    EXPECT_TRUE(QFileInfo::exists(appTest::world.tmpDir + "/" + SERVER_NAME));

    QString error;
    const QList<VltIPCCommand> replies = ask({0, 1, 2, 7}, &error);
    ASSERT_EQ(replies.size(), 4) << error.toStdString();
    EXPECT_EQ(replies[0].result, 0);
    EXPECT_EQ(replies[0].results, QVariantList{3});
    EXPECT_EQ(replies[0].results.value(0).userType(), int(QMetaType::Int));
    EXPECT_EQ(replies[1].result, 1);
    EXPECT_TRUE(replies[1].results.isEmpty());
    EXPECT_EQ(replies[2].result, 0);
    ASSERT_EQ(replies[2].results.size(), 1);
    EXPECT_EQ(replies[2].results[0].userType(), int(QMetaType::ULongLong));
    EXPECT_EQ(replies[2].results[0].toULongLong(), qulonglong(gui->mainWindow()->effectiveWinId()));
    EXPECT_NE(replies[2].results[0].toULongLong(), 0u);
    EXPECT_EQ(replies[3].result, 1);
    EXPECT_TRUE(replies[3].results.isEmpty());

    // Registered under the product name, so that a client can start this program.
    const QString org = appTest::world.configHome + "/veltrano-software";
    QSettings prg(org + "/Veltrano Marisco.conf", QSettings::IniFormat);
    EXPECT_EQ(prg.value("IPCServers").toString(), "1");
    EXPECT_EQ(prg.value("CurrentVersion").toString(), "1");
    QSettings version(org + "/Veltrano Marisco/1.conf", QSettings::IniFormat);
    EXPECT_EQ(version.value("ExePath").toString(), QCoreApplication::applicationFilePath());
    EXPECT_TRUE(answers.shown().isEmpty());

    // Gone with the GUI, and its socket with it.
    gui.reset();
    EXPECT_FALSE(QFileInfo::exists(appTest::world.tmpDir + "/" + SERVER_NAME));
}

// Another instance serves the name: it keeps it and this one goes on without a
// server, with a debug line and without a box.
TEST_F(RemoteManagerTest, NameOfAnotherInstanceIsLeftToIt)
{
    QLocalServer other;
    ASSERT_TRUE(other.listen(SERVER_NAME));
    testing::marisco::MessageCatcher messages;
    runChain();
    EXPECT_FALSE(gui->remoteManager()->server()->isListening());
    EXPECT_TRUE(gui->remoteManager()->server()->nameServedElsewhere());
    EXPECT_TRUE(answers.shown().isEmpty());
    EXPECT_FALSE(messages.messages().filter("VltIPCServer::start").isEmpty());
    // The first instance's socket is still there and still accepts.
    QLocalSocket client;
    client.connectToServer(SERVER_NAME);
    EXPECT_TRUE(client.waitForConnected(10000));
    EXPECT_TRUE(other.waitForNewConnection(10000));
}

// Every other failure: the warning box titled with the product, the server's
// error as its text; the start-up chain goes on.
TEST_F(RemoteManagerTest, FailedStartIsReportedAndTheProgramGoesOn)
{
    // No socket name fits below this temporary folder.
    const QString deep = appTest::world.tmpDir + "/" + QString(100, 'd');
    ASSERT_TRUE(QDir().mkpath(deep));
    qputenv("TMPDIR", deep.toUtf8());
    answers.pressButton(QMessageBox::Ok);
    runChain();
    qputenv("TMPDIR", appTest::world.tmpDir.toUtf8());
    ASSERT_EQ(answers.shown().size(), 1);
    const ShownDialog &box = answers.shown()[0];
    EXPECT_EQ(box.kind, "box");
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.title, "Veltrano Marisco 1");
    EXPECT_EQ(box.text, gui->remoteManager()->server()->lastError());
    EXPECT_TRUE(box.text.startsWith("Fehler beim Starten des IPC-Servers von 'Veltrano Marisco 1': "))
        << box.text.toStdString();
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_FALSE(gui->remoteManager()->server()->isListening());
    EXPECT_TRUE(gui->mainWindow()->isVisible());
}

} // namespace
