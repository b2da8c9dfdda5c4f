// The help viewer's launcher: one process with the collection, remote control
// and LANG, reused for later commands and started again after the user closed
// it; the three error boxes; the cache folder cleared when the viewer's folder
// changed; commands that would carry a second command are not sent; and the
// real Qt Assistant started offscreen with the collections the build wrote.
#include "vltHelper/QtAssistant.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

#include "FakeHelpViewer.h"
#include "HelpFiles.h"
#include "MessageCatcher.h"
#include "ModalAnswer.h"
#include "TestSupport.h"

using testing::marisco::FakeHelpViewer;
using testing::marisco::makeTempDir;
using VltHelper::QtAssistant;

namespace {

bool processGone(qint64 pid)
{
    return !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

class QtAssistantTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scratch = makeTempDir("assistant");
        // A settings store (the viewer folder's key) and a data location (the
        // viewer's cache) of this test's own; the real viewer finds the same
        // data location through XDG_DATA_HOME.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch + "/config");
        QStandardPaths::setTestModeEnabled(false);
        qputenv("XDG_DATA_HOME", (scratch + "/data").toUtf8());
        viewer = std::make_unique<FakeHelpViewer>(scratch);
        launcher = std::make_unique<QtAssistant>();
        launcher->setDir(FakeHelpViewer::dir());
        launcher->setProgramName(FakeHelpViewer::programName());
        launcher->setCollectionFile(scratch + "/help/vltMarisco-de.qhc");
    }
    void TearDown() override
    {
        launcher.reset();
        QStandardPaths::setTestModeEnabled(true);
    }

    QString scratch;
    std::unique_ptr<FakeHelpViewer> viewer;
    std::unique_ptr<QtAssistant> launcher;
};

TEST_F(QtAssistantTest, StartsOnceWithCollectionRemoteControlAndLanguageThenReusesTheProcess)
{
    EXPECT_EQ(launcher->programName(), FakeHelpViewer::programName());
    EXPECT_EQ(QtAssistant().programName(), "assistant");
    EXPECT_EQ(QtAssistant().dirSettingsKey(), "lastQtAssistantDir");
    EXPECT_FALSE(launcher->sendCommand("show contents")) << "nothing runs yet";

    launcher->setLanguage("fi");
    ASSERT_TRUE(launcher->showContents());
    ASSERT_TRUE(launcher->isRunning());
    const qint64 pid = launcher->process()->processId();
    ASSERT_TRUE(launcher->setSource("qthelp://com.veltrano.vltTrellune-light-de/doc/p.html#tabStart"));
    ASSERT_TRUE(launcher->showIndex());
    ASSERT_TRUE(viewer->waitForCommand("show index"));

    EXPECT_EQ(viewer->starts(), QStringList{QString::number(pid)});
    EXPECT_EQ(viewer->args(),
              (QStringList{"-collectionFile", scratch + "/help/vltMarisco-de.qhc", "-enableRemoteControl"}));
    EXPECT_TRUE(viewer->lines().contains("LANG fi"));
    EXPECT_EQ(viewer->commands(),
              (QStringList{"show contents", "setSource qthelp://com.veltrano.vltTrellune-light-de/doc/p.html#tabStart",
                           "show index"}));

    // Gone with the launcher.
    launcher.reset();
    EXPECT_TRUE(processGone(pid));
}

TEST_F(QtAssistantTest, LeavesLangAsItIsWithoutALanguage)
{
    const QByteArray before = qgetenv("LANG");
    qputenv("LANG", "xx_TEST.UTF-8");
    const bool started = launcher->showContents();
    qputenv("LANG", before);
    ASSERT_TRUE(started);
    ASSERT_TRUE(viewer->waitForCommand("show contents"));
    EXPECT_TRUE(viewer->lines().contains("LANG xx_TEST.UTF-8"));
}

TEST_F(QtAssistantTest, StartsAgainAfterTheUserClosedTheViewer)
{
    ASSERT_TRUE(launcher->showContents());
    ASSERT_TRUE(viewer->waitForCommand("show contents"));
    const qint64 first = launcher->process()->processId();
    launcher->process()->kill();
    launcher->process()->waitForFinished(10000);
    EXPECT_FALSE(launcher->isRunning());
    EXPECT_FALSE(launcher->sendCommand("show index"));

    ASSERT_TRUE(launcher->showIndex());
    ASSERT_TRUE(viewer->waitForCommand("show index"));
    const qint64 second = launcher->process()->processId();
    EXPECT_NE(first, second);
    EXPECT_EQ(viewer->starts(), (QStringList{QString::number(first), QString::number(second)}));
    EXPECT_EQ(viewer->commands(), (QStringList{"show contents", "show index"}));
}

// The viewer ended, and no event told the launcher yet: the next request
// still starts a new one.
TEST_F(QtAssistantTest, StartsAgainWhenTheViewerEndedUnnoticed)
{
    ASSERT_TRUE(launcher->showContents());
    ASSERT_TRUE(viewer->waitForCommand("show contents"));
    const qint64 first = launcher->process()->processId();
    ASSERT_EQ(::kill(pid_t(first), SIGKILL), 0);
    // Wait for its end without running the event loop.
    const QString statFile = QStringLiteral("/proc/%1/stat").arg(first);
    for (int i = 0; i < 3000; ++i) {
        QFile stat(statFile);
        if (!stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z "))
            break;
        QThread::msleep(10);
    }
    ASSERT_TRUE(launcher->showIndex());
    ASSERT_TRUE(viewer->waitForCommand("show index"));
    EXPECT_EQ(viewer->starts().size(), 2);
    EXPECT_NE(launcher->process()->processId(), first);
}

// Each failing start shows one box with no parent and leaves no process.
struct StartFailure
{
    const char *name;
    bool dir, collection, program;
    const char *hint;
    const char *expected; // %1: the program path
};

class QtAssistantStartFailure : public QtAssistantTest, public ::testing::WithParamInterface<StartFailure>
{
};

TEST_P(QtAssistantStartFailure, ShowsOneCriticalBoxAndStartsNothing)
{
    const StartFailure &c = GetParam();
    if (!c.dir)
        launcher->setDir(QString());
    if (!c.collection)
        launcher->setCollectionFile(QString());
    if (!c.program)
        launcher->setProgramName("no-such-viewer");
    launcher->setStartHint(QString::fromUtf8(c.hint));

    QString title, text;
    QWidget *parent = reinterpret_cast<QWidget *>(1);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    ModalAnswer<QMessageBox> answer([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        parent = box->parentWidget();
        icon = box->icon();
        buttons = box->standardButtons();
        box->accept();
    });
    EXPECT_FALSE(launcher->setSource("qthelp://x/doc/p.html#a"));
    EXPECT_EQ(answer.answered(), 1);
    EXPECT_EQ(title, "Aufruf der Hilfe");
    EXPECT_EQ(text, QString::fromUtf8(c.expected).replace("%1", launcher->programPath()));
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_FALSE(launcher->isRunning());
    EXPECT_TRUE(viewer->starts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QtAssistantStartFailure,
    ::testing::Values(
        StartFailure{"NoDir", false, true, true, "hint", "Fehler: Verzeichnis wurde nicht gesetzt."},
        StartFailure{"NoCollection", true, false, true, "hint", "Fehler: Collection-Datei wurde nicht gesetzt."},
        StartFailure{"NoProgramWithHint", true, true, false, "Installieren Sie qt5-assistant.",
                     "Fehler beim Starten von Qt Assistant ('%1').\n\nInstallieren Sie qt5-assistant."},
        StartFailure{"NoProgramWithoutHint", true, true, false, "", "Fehler beim Starten von Qt Assistant ('%1')."}),
    [](const auto &info) { return std::string(info.param.name); });

// The cache folder below the data location is deleted when the remembered
// viewer folder differs; the key then holds the new folder.
struct CacheCase
{
    const char *name;
    const char *stored; // "" : no key; "same": the viewer's folder
    const char *cacheName;
    bool cleared;
};

class QtAssistantCache : public QtAssistantTest, public ::testing::WithParamInterface<CacheCase>
{
};

TEST_P(QtAssistantCache, ClearsTheCacheOnlyWhenTheViewerFolderChanged)
{
    const CacheCase &c = GetParam();
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ASSERT_EQ(dataDir, scratch + "/data");
    const QString cache = dataDir + "/" + helpFiles::cacheDirName();
    const QString marker = cache + "/old.qhc";
    // A sibling that a cache name leaving its folder would reach.
    const QString sibling = dataDir + "/veltrano-software/keep.txt";
    ASSERT_TRUE(QDir().mkpath(cache));
    for (const QString &f : {marker, sibling}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        QSettings settings;
        settings.remove("lastQtAssistantDir");
        if (QByteArray(c.stored) == "same")
            settings.setValue("lastQtAssistantDir", launcher->dir());
        else if (*c.stored)
            settings.setValue("lastQtAssistantDir", c.stored);
    }
    launcher->setCacheDirName(QString::fromUtf8(c.cacheName));
    ASSERT_TRUE(launcher->showContents());

    EXPECT_EQ(!QFile::exists(marker), c.cleared);
    EXPECT_TRUE(QFile::exists(sibling));
    // Without a cache name nothing is checked, and nothing remembered.
    EXPECT_EQ(QSettings().value("lastQtAssistantDir").toString(), *c.cacheName ? launcher->dir() : c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QtAssistantCache,
    ::testing::Values(CacheCase{"OtherFolder", "/opt/old-installation/bin", "veltrano-software/Veltrano Marisco 1/doc",
                                true},
                      CacheCase{"FirstStart", "", "veltrano-software/Veltrano Marisco 1/doc", true},
                      CacheCase{"SameFolder", "same", "veltrano-software/Veltrano Marisco 1/doc", false},
                      CacheCase{"NoCacheName", "/opt/old-installation/bin", "", false},
                      CacheCase{"CacheNameLeavesTheDataFolder", "/opt/old-installation/bin",
                                "veltrano-software/Veltrano Marisco 1/doc/../..", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(QtAssistantTest, SendsNoTextThatWouldCarryASecondCommand)
{
    ASSERT_TRUE(launcher->showContents());
    testing::marisco::MessageCatcher messages;
    const QString base = "qthelp://com.veltrano.vltTrellune-light-de/doc/p.html#";
    EXPECT_FALSE(launcher->sendCommand("show contents\nshow index"));
    EXPECT_FALSE(launcher->sendCommand("show contents\rshow index"));
    EXPECT_FALSE(launcher->sendCommand(QString("show contents") + QChar(0) + "show index"));
    EXPECT_FALSE(launcher->setSource(base + "a;show index"));
    EXPECT_FALSE(launcher->setSource(base + "a\nshow index"));
    EXPECT_EQ(messages.messages().size(), 5);
    // A plain command after them arrives right after the first one.
    ASSERT_TRUE(launcher->setSource(base + "tabExport"));
    ASSERT_TRUE(viewer->waitForCommand("setSource " + base + "tabExport"));
    EXPECT_EQ(viewer->commands(), (QStringList{"show contents", "setSource " + base + "tabExport"}));
}

// Debian's Qt Assistant with the German collection of the build: it starts
// offscreen, takes the commands, keeps its copy of the collection in the
// cache folder the launcher clears, and ends with the launcher.
TEST_F(QtAssistantTest, RealAssistantRunsWithTheBuiltCollection)
{
    const QString binDir = QLibraryInfo::location(QLibraryInfo::BinariesPath);
    if (!QFile::exists(binDir + "/assistant"))
        GTEST_SKIP() << "Qt Assistant (qt5-assistant) is not installed";
    const QString collection = QStringLiteral(MARISCO_HELP_DIR) + "/vltMarisco-de.qhc";
    ASSERT_TRUE(QFile::exists(collection));

    const QString dataHome = scratch + "/data";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString cache = dataHome + "/" + helpFiles::cacheDirName();
    ASSERT_TRUE(QDir().mkpath(cache));
    {
        QFile stale(cache + "/stale.qhc");
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }

    launcher->setDir(binDir);
    launcher->setProgramName("assistant");
    launcher->setCollectionFile(collection);
    launcher->setLanguage("de");
    launcher->setCacheDirName(helpFiles::cacheDirName());
    ASSERT_TRUE(launcher->setSource("qthelp://com.veltrano.vltTrellune-light-de/doc/vltTrellune-light-de.html#config"));
    EXPECT_FALSE(QFile::exists(cache + "/stale.qhc"));
    const qint64 pid = launcher->process()->processId();

    // Assistant copies the collection into its cache folder.
    const QString cached = cache + "/vltMarisco-de.qhc";
    for (int i = 0; i < 3000 && !QFile::exists(cached); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_TRUE(QFile::exists(cached));
    ASSERT_TRUE(launcher->showIndex());
    ASSERT_TRUE(launcher->showContents());
    EXPECT_TRUE(launcher->isRunning());
    EXPECT_EQ(launcher->process()->processId(), pid);

    launcher.reset();
    EXPECT_TRUE(processGone(pid));
}

} // namespace
