// Files handed to the running program by later starts, one after another, with
// real processes: a primary (the program with the modal-answer helper's hand
// on it, marisco-gui-peer) runs offscreen in a world of its own (TMPDIR,
// HOME, settings store with several instances off), later starts of the same
// executable hand their files over and end. Damaged projects in a row, files
// handed over while the new-project dialog is open, then quitting through the
// menu: the program must keep running, show each failure's box once, and end
// with 0 and its settings written.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "ConstIdentity.h"
#include "LineProcess.h"
#include "TestSupport.h"
#include "platform/system/SystemUser.h"
#include "vltHelper/SingleApplicationPrivate.h"

using testing::marisco::LineProcess;

namespace {

// Guards against a hanging run only; nothing is measured with them.
constexpr int START_WAIT_MS = 120000;
constexpr int LATER_START_WAIT_MS = 60000;
constexpr int ANALYSIS_WAIT_MS = 120000;

QString peerPath() { return QCoreApplication::applicationDirPath() + "/marisco-gui-peer"; }

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class HandOver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QFile::exists(peerPath()));
        root = testing::marisco::makeTempDir("handover");
        settingsFile = root + "/config/veltrano-software/Veltrano Marisco/1.conf";
        writeFile(settingsFile, "[app]\nconfig\\allowSeveralInstances=false\n");
        env = testing::marisco::childEnvironment({"TMPDIR=" + tmp.path(), "HOME=" + root + "/home",
                                                 "XDG_CONFIG_HOME=" + root + "/config",
                                                 "QT_QPA_PLATFORM=offscreen"});
        group = VltHelper::SingleApplicationPrivate::makeGroupName(5, "Veltrano Marisco/1", ORG_NAME, ORG_DOMAIN,
                                                                   QString(), peerPath(), systemUserName());
    }

    void TearDown() override
    {
        if (primary.process.state() != QProcess::NotRunning)
            primary.kill();
        // A killed primary leaves its block behind.
        const QByteArray ownTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        {
            QSharedMemory block(group);
            if (block.attach())
                block.detach();
        }
        qputenv("TMPDIR", ownTmp);
    }

    QString recording(const QString &name)
    {
        const QString path = root + "/" + name;
        EXPECT_TRUE(testing::marisco::runTool(
            "sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", path, "synth", "1.2", "pluck", "A3"}));
        return path;
    }

    QString damagedProject(const QString &name)
    {
        const QString path = root + "/" + name;
        writeFile(path, "xyz");
        return path;
    }

    void startPrimary()
    {
        ASSERT_TRUE(primary.start(peerPath(), {}, env));
        ASSERT_EQ(primary.waitForLine("ready", START_WAIT_MS), "ready") << dump();
    }

    void say(const QByteArray &order)
    {
        primary.process.write(order + '\n');
        primary.process.waitForBytesWritten(5000);
    }

    // A later start of the same program; its exit code, -1 when it crashed or
    // did not end.
    int laterStart(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(peerPath(), args);
        if (!p.waitForFinished(LATER_START_WAIT_MS)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QString state()
    {
        say("state");
        return primary.waitForLine("state ");
    }

    // Polls the primary's state until it reads as expected.
    bool stateBecomes(const QString &expected)
    {
        QDeadlineTimer deadline(ANALYSIS_WAIT_MS);
        while (!deadline.hasExpired()) {
            const QString s = state();
            if (s == expected)
                return true;
            if (s.isEmpty())
                return false;
            QThread::msleep(100);
        }
        return false;
    }

    int shownCount() const
    {
        int n = 0;
        for (const QString &line : primary.lines())
            n += line.startsWith("shown ") ? 1 : 0;
        return n;
    }

    std::string dump() const { return primary.lines().join('\n').toStdString(); }

    // Quits through the menu with the answers given and returns the exit code.
    int quit(const QByteArray &answers = QByteArray()) { return primary.finish(answers + "quit\n", START_WAIT_MS); }

    QSettings settings() const { return QSettings(settingsFile, QSettings::NativeFormat); }

    QTemporaryDir tmp{"/tmp/marisco-ho-XXXXXX"};
    QString root, settingsFile, group;
    QProcessEnvironment env;
    LineProcess primary;
};

// Each damaged project gives its box once while the program keeps running;
// the file leaves the recent files, and quitting stores the settings.
TEST_F(HandOver, DamagedProjectsOneAfterAnother)
{
    startPrimary();
    const QStringList files = {damagedProject("b.vltmr"), damagedProject("c.vltmr"), damagedProject("b.vltmr")};
    for (int i = 0; i < files.size(); ++i) {
        say("ok");
        EXPECT_EQ(laterStart({files.at(i)}), 0) << i;
        const QString shown = primary.waitForLine("shown ", START_WAIT_MS);
        EXPECT_TRUE(shown.startsWith("shown box|Datei öffnen|")) << shown.toStdString() << "\n" << dump();
        EXPECT_TRUE(shown.endsWith("|QMessageBox")) << shown.toStdString();
    }
    // Later starts without a file, and with a file that does not exist, only
    // bring the window up.
    EXPECT_EQ(laterStart({}), 0);
    EXPECT_EQ(laterStart({root + "/gone.vltmr"}), 0);
    EXPECT_EQ(state(), "state docs=0 current=- modal=-");

    EXPECT_EQ(quit(), 0) << dump();
    EXPECT_EQ(shownCount(), files.size()) << dump();
    QSettings stored = settings();
    EXPECT_TRUE(stored.contains("gui/mainWindow/geometry"));
    for (const QString &file : files)
        EXPECT_FALSE(stored.value("gui/guiDocManager/recentFiles").toStringList().contains(file));
}

// Files handed over while the new-project dialog is open are dropped (the
// window only comes to the front); the dialog's project is made, and later
// hand-overs open as usual; quitting with a project open ends with 0.
TEST_F(HandOver, WhileTheNewProjectDialogIsOpen)
{
    const QString first = recording("first.wav");
    const QString second = recording("second.wav");
    const QString damaged = damagedProject("d.vltmr");
    startPrimary();

    say("hold");
    EXPECT_EQ(laterStart({first}), 0);
    ASSERT_EQ(primary.waitForLine("held ", START_WAIT_MS), "held CreateRecogDocDlg") << dump();
    EXPECT_EQ(laterStart({second}), 0);
    EXPECT_EQ(laterStart({damaged}), 0);
    EXPECT_EQ(laterStart({}), 0);
    EXPECT_EQ(laterStart({first}), 0);
    EXPECT_EQ(state(), "state docs=0 current=- modal=CreateRecogDocDlg");
    say("release");
    ASSERT_TRUE(stateBecomes("state docs=1 current=" + first + " modal=-")) << dump();
    EXPECT_EQ(shownCount(), 1) << dump();

    // The next recording replaces the unchanged project without a prompt.
    say("accept");
    EXPECT_EQ(laterStart({second}), 0);
    ASSERT_TRUE(stateBecomes("state docs=1 current=" + second + " modal=-")) << dump();

    // A damaged project: the current one is closed, then its box.
    say("ok");
    EXPECT_EQ(laterStart({damaged}), 0);
    ASSERT_TRUE(stateBecomes("state docs=0 current=- modal=-")) << dump();

    say("accept");
    EXPECT_EQ(laterStart({first}), 0);
    ASSERT_TRUE(stateBecomes("state docs=1 current=" + first + " modal=-")) << dump();

    // Quitting with a project open: the documents, the sound manager and the
    // sockets end in order.
    EXPECT_EQ(quit(), 0) << dump();
    const QStringList shown = primary.lines().filter(QRegularExpression("^shown "));
    ASSERT_EQ(shown.size(), 4) << dump();
    EXPECT_TRUE(shown.at(0).endsWith("|CreateRecogDocDlg"));
    EXPECT_TRUE(shown.at(1).endsWith("|CreateRecogDocDlg"));
    EXPECT_TRUE(shown.at(2).startsWith("shown box|Datei öffnen|")) << shown.at(2).toStdString();
    EXPECT_TRUE(shown.at(3).endsWith("|CreateRecogDocDlg"));

    QSettings stored = settings();
    EXPECT_TRUE(stored.contains("gui/mainWindow/geometry"));
    const QStringList recent = stored.value("gui/guiDocManager/recentFiles").toStringList();
    EXPECT_TRUE(recent.contains(first));
    EXPECT_TRUE(recent.contains(second));
    EXPECT_FALSE(recent.contains(damaged));
}

} // namespace
