// The application object, built by the test main from a prepared world (see
// AppTestMain.cpp), and the desktop program started as a process.
#include "gui/app/App.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QSharedMemory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "AppStatics.h"
#include "AppTestWorld.h"
#include "ConstIdentity.h"
#include "LineProcess.h"
#include "TestSupport.h"
#include "gui/app/StartShell.h"
#include "platform/system/SystemUser.h"
#include "vltHelper/SingleApplicationPrivate.h"

using appTest::world;
using testing::marisco::LineProcess;

namespace {

// Creates missing parent folders and replaces any earlier content. The ASSERT needs a void
// function and leaves only this helper, so a caller carries on after a failed open. The bytes are
// sure to be on disk only once f is destroyed on return, which is why callers can read the file
// right afterwards.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// ---------------------------------------------------------------- start-up

TEST(App, StartUpInTheRightOrder)
{
    ASSERT_EQ(theApp, qApp);
    EXPECT_EQ(QCoreApplication::organizationName(), "veltrano-software");
    // The slash matters to QSettings, which makes a folder level of it: the settings end up in
    // "Veltrano Marisco/1.conf" below the organization's folder, the path other tests here build
    // by hand.
    EXPECT_EQ(QCoreApplication::applicationName(), "Veltrano Marisco/1");
    // A null second argument only queries the locale. Qt adopts the environment's locale on Unix
    // when the application object is built, and a German LC_NUMERIC would make C functions such as
    // strtod expect a decimal comma.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The group was joined after the names were set: its name is made of them.
    EXPECT_FALSE(theApp->isSecondaryInstance());
    EXPECT_EQ(theApp->groupName(), VltHelper::SingleApplicationPrivate::makeGroupName(5));
    // Spells out the inputs that the short call above takes for granted. AppProgram::SetUp relies
    // on this long form to work out the group of another executable, so both forms have to agree.
    EXPECT_EQ(theApp->groupName(), VltHelper::SingleApplicationPrivate::makeGroupName(
                                       5, "Veltrano Marisco/1", "veltrano-software", ORG_DOMAIN, QString(),
                                       QCoreApplication::applicationFilePath(), systemUserName()));

    EXPECT_EQ(App::configDir(), world.moduleDir + "/config");
    EXPECT_EQ(App::language(), "gb");
    EXPECT_EQ(App::helpLanguage(), "gb");
    // This code is separate from the language itself: "gb" goes with "en" here, just as the "gb"
    // case of AppTranslators expects include_en beside vltTrellune_gb.
    EXPECT_EQ(App::translLanguage(), "en");
    EXPECT_TRUE(App::isForschung());
    EXPECT_FALSE(App::isBigSur());
    EXPECT_EQ(App::versionText(), "1.0 - 00");
    EXPECT_EQ(App::fileVersionText(), "1.0.0.2");
    EXPECT_EQ(App::variant(), "light");
    // The statics answered before the application object existed.
    EXPECT_EQ(world.moduleDirBeforeApp, QCoreApplication::applicationDirPath());
    // The language is not final before construction: it was "de" then and is "gb" by now, so code
    // running that early must not keep the answer.
    EXPECT_EQ(world.languageBeforeApp, "de");

    EXPECT_TRUE(QFileInfo(world.home + "/Documents/Veltrano Marisco").isDir());
    EXPECT_EQ(App::documentsDir(), world.home + "/Documents/Veltrano Marisco");
    EXPECT_EQ(App::stdDocDir(), App::documentsDir());

    // The first existing recording of the command line, kept for the GUI (the
    // tests below change it later).
    EXPECT_EQ(App::commandLineFile(), world.startFile);
    EXPECT_EQ(theApp->fileToOpen(), world.startFile);
}

struct CommandLineCase
{
    const char *name;
    QStringList args; // "@" stands for the fixture folder, "%" for it relative to the current one
    // "@" is replaced here too; an empty string means that no argument qualifies.
    const char *expected;
};

// The files are made once for the whole suite and only read by the cases, so the order of the
// cases does not matter.
class AppCommandLine : public ::testing::TestWithParam<CommandLineCase>
{
protected:
    static void SetUpTestSuite()
    {
        dir = testing::marisco::makeTempDir("app-cmdline");
        writeFile(dir + "/take.wav", "RIFF");
        writeFile(dir + "/README", "text");
        // The upper-case suffix makes sure that programs are recognized whatever the case of their
        // suffix.
        writeFile(dir + "/x.EXE", "MZ");
        // A folder with a recording's suffix passes both an existence check and a suffix check, so
        // only a test for a regular file turns it down.
        QDir().mkpath(dir + "/folder.wav");
    }
    static QString dir;
};
QString AppCommandLine::dir;

TEST_P(AppCommandLine, FirstExistingFileWithSuffix)
{
    QStringList args;
    // Each argument is copied because replace() changes the string in place and the parameters are
    // const. "%/take.wav" becomes a path such as "../x/take.wav", which the function has to return
    // as an absolute one.
    for (QString a : GetParam().args)
        args << a.replace("@", dir).replace("%", QDir::current().relativeFilePath(dir));
    QString expected = GetParam().expected;
    EXPECT_EQ(App::commandLineFileFrom(args), expected.replace("@", dir));
}

// The long case puts one argument of every rejected sort before the recording: option, missing
// file, no suffix, program, folder. "@//take.wav" then wins and keeps its double slash, so an
// absolute path comes back as it was given, and the README after it changes nothing. The names end
// up in the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Arguments, AppCommandLine,
    ::testing::Values(
        CommandLineCase{"ModuleDirOnly", {"/usr/bin/marisco", "-moduleDir=@"}, ""},
        CommandLineCase{"OptionNamingAFile", {"/usr/bin/marisco", "-@/take.wav"}, ""},
        CommandLineCase{"MissingRecording", {"/usr/bin/marisco", "@/missing.wav"}, ""},
        CommandLineCase{"NoSuffix", {"/usr/bin/marisco", "@/README"}, ""},
        CommandLineCase{"Executable", {"/usr/bin/marisco", "@/x.EXE"}, ""},
        CommandLineCase{"Folder", {"/usr/bin/marisco", "@/folder.wav"}, ""},
        CommandLineCase{"ExistingAfterTheOthers",
                        {"/usr/bin/marisco", "-moduleDir=@", "@/missing.wav", "@/README", "@/x.EXE",
                         "@/folder.wav", "@//take.wav", "@/README"},
                        "@//take.wav"},
        // A later start may run in another folder than the running instance.
        CommandLineCase{"Relative", {"/usr/bin/marisco", "%/take.wav"}, "@/take.wav"}),
    [](const ::testing::TestParamInfo<CommandLineCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- later starts

struct MessageCase
{
    const char *name;
    QByteArray message;
    bool emitted;
    // Compared only when emitted is true; the rejected messages leave it empty.
    const char *emittedName;
    const char *fileAfter; // nullptr: the earlier file stays
};

class AppMessage : public ::testing::TestWithParam<MessageCase>
{
};

TEST_P(AppMessage, ActivateWithOrWithoutFile)
{
    const MessageCase &c = GetParam();
    // All tests share one application object, so each case first sets a known file through the
    // same event the system would send. Without it, a file that was kept could not be told from
    // one that was cleared or left by an earlier case.
    QFileOpenEvent seed(QStringLiteral("/seed/earlier.wav"));
    QCoreApplication::sendEvent(theApp, &seed);
    ASSERT_EQ(theApp->fileToOpen(), "/seed/earlier.wav");

    // The spy has to start after the seed event, which emits si_fileOpen as well and would raise
    // the count to 2.
    QSignalSpy spy(theApp, &App::si_fileOpen);
    theApp->on_receivedMessage(3, c.message);
    ASSERT_EQ(spy.count(), c.emitted ? 1 : 0);
    if (c.emitted) {
        EXPECT_EQ(spy.at(0).at(0).toString(), QString::fromUtf8(c.emittedName));
    }
    EXPECT_EQ(theApp->fileToOpen(), c.fileAfter ? QString::fromUtf8(c.fileAfter) : QString("/seed/earlier.wav"));
}

// The message is split at carriage returns and its first part must be exactly ACTIVATE: "ACTIVATE
// \r/a.wav" fails because of the blank, "activate" because of its case. The second part is the
// file in UTF-8 and further parts are dropped, so "ACTIVATE\r/a.wav\r/b.wav" opens /a.wav. An
// empty second part counts as a bare activation: the signal carries an empty name and fileToOpen()
// stays "/seed/earlier.wav".
INSTANTIATE_TEST_SUITE_P(
    Messages, AppMessage,
    ::testing::Values(MessageCase{"WithFile", "ACTIVATE\r/music/a.wav", true, "/music/a.wav", "/music/a.wav"},
                      // A bare activation brings the window forward and keeps
                      // a file not opened yet.
                      MessageCase{"Bare", "ACTIVATE", true, "", nullptr},
                      MessageCase{"EmptyFile", "ACTIVATE\r", true, "", nullptr},
                      MessageCase{"ExtraPart", "ACTIVATE\r/a.wav\r/b.wav", true, "/a.wav", "/a.wav"},
                      MessageCase{"Utf8", "ACTIVATE\r/Noten/M\xc3\xbcller \xe2\x80\x93 Lied.wav", true,
                                  "/Noten/M\xc3\xbcller \xe2\x80\x93 Lied.wav",
                                  "/Noten/M\xc3\xbcller \xe2\x80\x93 Lied.wav"},
                      MessageCase{"LowerCase", "activate\r/a.wav", false, "", nullptr},
                      MessageCase{"Blank", "ACTIVATE \r/a.wav", false, "", nullptr},
                      MessageCase{"Other", "HELLO", false, "", nullptr},
                      MessageCase{"Empty", "", false, "", nullptr}),
    [](const ::testing::TestParamInfo<MessageCase> &info) { return std::string(info.param.name); });

// sendEvent() delivers synchronously, so the signal can be checked at once without an event loop.
// This is the way macOS hands over a document opened from the Finder.
TEST(App, FileOpenEventSetsTheFileAndAsksToOpenIt)
{
    QSignalSpy spy(theApp, &App::si_fileOpen);
    QFileOpenEvent event(QStringLiteral("/music/from the system.mp3"));
    QCoreApplication::sendEvent(theApp, &event);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "/music/from the system.mp3");
    EXPECT_EQ(theApp->fileToOpen(), "/music/from the system.mp3");
}

// ---------------------------------------------------------------- settings

TEST(App, ConfigKeysOnlyWhenNotDefaultOrPresent)
{
    const QString storeFile = world.configHome + "/veltrano-software/Veltrano Marisco/1.conf";
    // Removes every key below app/config. Reading must come after it, so that the running
    // configuration falls back to the defaults and the comparison starts from a known state.
    QSettings().remove("app/config");
    theApp->readMySettings();
    ASSERT_EQ(theApp->config(), AppConfig());

    // With default values and no keys in the store, writing must leave the store without them.
    theApp->writeSettings();
    QSettings().sync();
    EXPECT_FALSE(QSettings().contains("app/config/allowSeveralInstances"));
    EXPECT_FALSE(QSettings().contains("app/config/useSystemProxy"));

    QSignalSpy spy(theApp, &App::si_configChanged);
    AppConfig changed;
    changed.allowSeveralInstances = false;
    changed.useSystemProxy = true;
    // Set on purpose so that setConfig() has to discard it: the value of this run came from an
    // empty store and is false.
    changed.proxyAtStart = true;
    theApp->setConfig(changed);
    ASSERT_EQ(spy.count(), 1);
    const AppConfig stored = spy.at(0).at(0).value<AppConfig>();
    // The proxy choice of this run stays until the next start.
    EXPECT_FALSE(stored.proxyAtStart);
    EXPECT_FALSE(stored.allowSeveralInstances);
    EXPECT_TRUE(stored.useSystemProxy);
    EXPECT_EQ(theApp->config(), stored);
    {
        // Nothing here calls writeSettings(), so setConfig() must have stored the change by
        // itself. Naming the file also checks where the settings go.
        QSettings store(storeFile, QSettings::IniFormat);
        EXPECT_EQ(store.value("app/config/allowSeveralInstances").toString(), "false");
        EXPECT_EQ(store.value("app/config/useSystemProxy").toString(), "true");
        EXPECT_FALSE(store.contains("app/config/proxyAtStart"));
    }

    // Back to the defaults: the keys exist, so they follow.
    theApp->setConfig(AppConfig());
    {
        QSettings store(storeFile, QSettings::IniFormat);
        EXPECT_EQ(store.value("app/config/allowSeveralInstances").toString(), "true");
        EXPECT_EQ(store.value("app/config/useSystemProxy").toString(), "false");
    }
    // Leaves neither keys nor changed values behind for the tests that share this application
    // object and store.
    QSettings().remove("app/config");
    theApp->readMySettings();
}

// The two values are the raw text put behind the equals sign of an INI line, so they can also hold
// what the program itself would not write.
struct StoredCase
{
    const char *name;
    const char *several; // nullptr: no key
    const char *proxy;
    bool expectSeveral;
    bool expectProxy;
};

class AppConfigRead : public ::testing::TestWithParam<StoredCase>
{
};

TEST_P(AppConfigRead, StoredValuesOrDefaults)
{
    const StoredCase &c = GetParam();
    const QString file = testing::marisco::makeTempDir("appconfig") + "/store.conf";
    QByteArray text = "[app]\n";
    if (c.several)
        text += QByteArray("config\\allowSeveralInstances=") + c.several + "\n";
    if (c.proxy)
        text += QByteArray("config\\useSystemProxy=") + c.proxy + "\n";
    writeFile(file, text);
    QSettings store(file, QSettings::IniFormat);
    store.beginGroup("app");
    AppConfig config;
    // Both members begin as the opposite of what is expected, so a member that reading leaves
    // untouched fails the test. For "Empty", allowSeveralInstances begins as false and has to
    // become true.
    config.allowSeveralInstances = !c.expectSeveral; // reading starts from the defaults
    config.proxyAtStart = !c.expectProxy;
    config.serialize(store, "config", false);
    EXPECT_EQ(config.allowSeveralInstances, c.expectSeveral);
    EXPECT_EQ(config.useSystemProxy, c.expectProxy);
    // Reading copies the stored proxy choice into the value for this run; setConfig() does not, as
    // the settings test above shows.
    EXPECT_EQ(config.proxyAtStart, c.expectProxy);
}

// Only true, false, 1 and 0 count as stored values; anything else gives the defaults, true and
// false. The proxy column shows the difference from QVariant::toBool(), which would turn "banana"
// or "-1" into true where false is expected. In "Lists" the unquoted comma makes QSettings return
// a string list instead of a string.
INSTANTIATE_TEST_SUITE_P(Stores, AppConfigRead,
                         ::testing::Values(StoredCase{"Empty", nullptr, nullptr, true, false},
                                           StoredCase{"Set", "false", "true", false, true},
                                           StoredCase{"Numbers", "0", "1", false, true},
                                           StoredCase{"WrongType", "banana", "banana", true, false},
                                           StoredCase{"Lists", "\"a\", \"b\"", "1, 2", true, false},
                                           StoredCase{"Zero", "0", "0", false, false},
                                           StoredCase{"MinusOne", "-1", "-1", true, false},
                                           StoredCase{"TwoToThe30", "1073741824", "1073741824", true, false},
                                           StoredCase{"IntMax", "2147483647", "2147483647", true, false},
                                           StoredCase{"NaN", "nan", "nan", true, false}),
                         [](const ::testing::TestParamInfo<StoredCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- translators

struct TranslatorCase
{
    // Also used as the test name, so it may hold only letters, digits and underscores.
    const char *language;
    QStringList order; // files in installation order
};

// Tiny catalogues made with lrelease, each translating one probe text to its
// own file name; decoys hold names a wrong language mapping would load.
class AppTranslators : public ::testing::TestWithParam<TranslatorCase>
{
protected:
    static void SetUpTestSuite()
    {
        base = testing::marisco::makeTempDir("app-transl");
        // qtbase_gb, qtbase_un, qtbase_en, vltTrellune_un and vltTrellune_de are decoys in this
        // folder: no case below expects them. If one were loaded, its own name would come back as
        // the translation and give the wrong mapping away.
        const QStringList programFiles = {"qtbase_de", "qtmultimedia_de", "qtscript_de", "qtbase_fi",
                                          "qtmultimedia_fi", "qtscript_fi", "vltTrellune_fi", "vltTrellune_gb",
                                          "vltTrellune_us", "qtbase_gb", "qtbase_un", "qtbase_en",
                                          "vltTrellune_un", "vltTrellune_de"};
        for (const QString &name : programFiles)
            make(base + "/transl", name);
        for (const QString &name : QStringList{"include_fi", "include_en", "include_gb", "include_un", "include_de"})
            make(base + "/include", name);
        for (const QString &name :
             QStringList{"vltHelper_fi", "vltHelper_gb", "vltHelper_us", "vltHelper_un", "vltHelper_de"})
            make(base + "/helper", name);
    }

    static void make(const QString &dir, const QString &name)
    {
        const QString ts = dir + "/" + name + ".ts";
        writeFile(ts, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\">\n"
                      "<context><name>Probe</name><message><source>probe</source><translation>"
                          + name.toUtf8() + "</translation></message></context>\n</TS>\n");
        QString out;
        // Needs lrelease to be available. A failure here leaves only make(), so the remaining
        // catalogues are still tried.
        ASSERT_TRUE(testing::marisco::runTool("lrelease", {ts, "-qm", dir + "/" + name + ".qm"}, &out))
            << out.toStdString();
    }

    static QString base;
};
QString AppTranslators::base;

TEST_P(AppTranslators, LastInstalledAnswersFirst)
{
    QObject owner;
    const QList<QTranslator *> installed = App::installTranslators(
        &owner, GetParam().language, base + "/transl", base + "/include", base + "/helper");
    const QStringList &order = GetParam().order;
    // Must stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(installed.size(), order.size());
    // Remove them from the top: each must answer while it is the last one left above.
    for (int i = order.size() - 1; i >= 0; --i) {
        // Qt asks the translator installed last first. For "fi" the answers are therefore
        // vltHelper_fi, include_fi, vltTrellune_fi and so on down to qtbase_fi, each one uncovered
        // by removing the one above it.
        EXPECT_EQ(QCoreApplication::translate("Probe", "probe"), order.at(i)) << i;
        QCoreApplication::removeTranslator(installed.at(i));
    }
    // With all of them removed the source text comes back, so nothing leaks into the next case
    // through the application's global list.
    EXPECT_EQ(QCoreApplication::translate("Probe", "probe"), "probe");
}

// "gb" gets none of Qt's catalogues although qtbase_gb exists, and "un" takes the "us" files
// although files named "un" exist. Both use include_en.
INSTANTIATE_TEST_SUITE_P(
    Languages, AppTranslators,
    ::testing::Values(
        // German: Qt's own catalogues only.
        TranslatorCase{"de", {"qtbase_de", "qtmultimedia_de", "qtscript_de"}},
        TranslatorCase{"fi",
                       {"qtbase_fi", "qtmultimedia_fi", "qtscript_fi", "vltTrellune_fi", "include_fi", "vltHelper_fi"}},
        TranslatorCase{"gb", {"vltTrellune_gb", "include_en", "vltHelper_gb"}},
        TranslatorCase{"un", {"vltTrellune_us", "include_en", "vltHelper_us"}}),
    [](const ::testing::TestParamInfo<TranslatorCase> &info) { return std::string(info.param.language); });

TEST(App, TranslatorsWithoutFilesAreInstalledEmpty)
{
    QObject owner;
    const QString empty = testing::marisco::makeTempDir("app-transl-none");
    const QList<QTranslator *> installed = App::installTranslators(&owner, "nl", empty, empty, empty);
    // Six is the full set, as for "fi". A catalogue that cannot be loaded still takes its place in
    // the list, so the positions do not depend on which files exist.
    ASSERT_EQ(installed.size(), 6);
    for (QTranslator *t : installed) {
        EXPECT_TRUE(t->isEmpty());
        QCoreApplication::removeTranslator(t);
    }
}

// Qt's own catalogues lie beside the program, where German users get Qt's
// dialogs in German from.
TEST(App, QtCataloguesBesideTheProgram)
{
    QObject owner;
    const QList<QTranslator *> installed = App::installTranslators(
        &owner, "de", QCoreApplication::applicationDirPath() + "/translations", QString(), QString());
    ASSERT_EQ(installed.size(), 3);
    EXPECT_FALSE(installed.at(0)->isEmpty());
    // This text comes from qtbase, the first of the three, so the answer shows that the real
    // catalogue was found and not just that a translator was installed.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    for (QTranslator *t : installed)
        QCoreApplication::removeTranslator(t);
}

// ---------------------------------------------------------------- the program

struct DisplayCase
{
    const char *name;
    const char *variable; // set to a value, nullptr: none set
    // Laid out like argv, with the program name first.
    std::vector<const char *> args;
    bool available;
};

class AppDisplay : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P(AppDisplay, CheckedBeforeQtNeedsOne)
{
    const char *names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    // qgetenv() returns a null array for an unset variable and an empty one for a variable set to
    // nothing. The restore loop needs this difference to unset again what was not set before.
    QByteArray saved[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = qgetenv(names[i]);
        qunsetenv(names[i]);
    }
    if (GetParam().variable)
        qputenv(GetParam().variable, "x");
    std::vector<char *> argv;
    // The function takes char ** like main(), hence the cast; the strings are literals and must
    // not be written to. No null pointer ends the array, so only the count limits it: for
    // "PlatformWithoutName" it is 2, and looking for a value at index 2 would read past the end.
    for (const char *a : GetParam().args)
        argv.push_back(const_cast<char *>(a));
    // The result is kept and checked only after the environment is back, since the variables
    // belong to the whole test process.
    const bool available = displayAvailable(int(argv.size()), argv.data());
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
    EXPECT_EQ(available, GetParam().available);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppDisplay,
    ::testing::Values(DisplayCase{"None", nullptr, {"marisco", "a.wav"}, false},
                      DisplayCase{"X11", "DISPLAY", {"marisco"}, true},
                      DisplayCase{"Wayland", "WAYLAND_DISPLAY", {"marisco"}, true},
                      DisplayCase{"QtPlatform", "QT_QPA_PLATFORM", {"marisco"}, true},
                      DisplayCase{"PlatformArgument", nullptr, {"marisco", "-platform", "offscreen"}, true},
                      DisplayCase{"LongPlatformArgument", nullptr, {"marisco", "--platform", "offscreen"}, true},
                      DisplayCase{"PlatformWithoutName", nullptr, {"marisco", "-platform"}, false}),
    [](const ::testing::TestParamInfo<DisplayCase> &info) { return std::string(info.param.name); });

// The program is expected in the same folder as the test executable.
QString programPath()
{
    return QCoreApplication::applicationDirPath() + "/marisco";
}

TEST(App, ProgramWithoutDisplayEndsWithTwoAndOneLine)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(programPath(), {world.startFile});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Qt itself aborts the process when it finds no platform to connect to, which would show up as
    // a crash. A normal exit means that the program noticed the missing display first.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2);
    const QByteArray err = p.readAllStandardError();
    // One newline in all, and that at the end, means exactly one line.
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.endsWith('\n'));
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
}

// Desktop programs in a world of their own with several instances off: later
// starts hand their file over and end with 0, also after the first one crashed.
class AppProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = testing::marisco::makeTempDir("app-program");
        // Several instances are allowed by default, so without this file each start would run on
        // its own and hand nothing over. The path follows from XDG_CONFIG_HOME and the
        // organization and application names.
        writeFile(root + "/config/veltrano-software/Veltrano Marisco/1.conf",
                  "[app]\nconfig\\allowSeveralInstances=false\n");
        // The blank in the name shows that the path arrives in one piece.
        recording = root + "/a take.wav";
        writeFile(recording, "RIFF");
        // A separate TMPDIR keeps the socket and the shared memory key away from a program the
        // user may have running; HOME and the configuration folder are separate for the same
        // reason.
        env = testing::marisco::childEnvironment({"TMPDIR=" + tmp.path(), "HOME=" + root + "/home",
                                                 "XDG_CONFIG_HOME=" + root + "/config",
                                                 "QT_QPA_PLATFORM=offscreen"});
        // Has to match the name the child works out for itself, so it takes the child's path and
        // not that of the test executable.
        group = VltHelper::SingleApplicationPrivate::makeGroupName(
            5, "Veltrano Marisco/1", ORG_NAME, ORG_DOMAIN, QString(), programPath(), systemUserName());
    }

    void TearDown() override
    {
        // A killed primary leaves its block; the last one to let go removes it.
        const QByteArray ownTmp = qgetenv("TMPDIR");
        // On Unix QSharedMemory derives its native key from a file in the temporary folder, so the
        // block is found only while TMPDIR is the one the child used.
        qputenv("TMPDIR", tmp.path().toUtf8());
        {
            // The inner scope destroys the object before TMPDIR is set back. attach() simply fails
            // when no block is left.
            QSharedMemory block(group);
            if (block.attach())
                block.detach();
        }
        qputenv("TMPDIR", ownTmp);
    }

    // Starts a program that is to become the primary; true once its server
    // accepts (a crashed one's socket file may still lie there, refusing).
    bool startPrimary(LineProcess &primary)
    {
        if (!primary.start(programPath(), {}, env))
            return false;
        // An answer alone is not enough: the process must also still be running afterwards, so a
        // program that ended right after its start does not count as the primary.
        return eventually([&] {
            QLocalSocket probe;
            // QLocalServer puts its socket in the temporary folder under the server's name, and an
            // absolute path is used as given. The probe sends no message and is dropped at once,
            // so it asks for no activation.
            probe.connectToServer(tmp.path() + "/" + group);
            const bool answers = probe.waitForConnected(1000);
            probe.abort();
            return answers;
        }) && primary.process.state() == QProcess::Running;
    }

    // Polls a condition the program reaches at its own pace (a guard against
    // hanging, not a measurement).
    template <typename Condition>
    static bool eventually(Condition condition)
    {
        // Up to 1500 pauses of 20 ms make 30 s, plus the time the condition itself takes. It is
        // checked before the first pause, so something already true costs no wait.
        for (int i = 0; i < 1500; ++i) {
            if (condition())
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // A later start; its exit code (-1 when it did not end).
    int laterStart(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(programPath(), args);
        // A start that wrongly becomes a primary keeps running and lands here. It is killed and
        // waited for, so that it cannot answer for the group afterwards.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        // A crash also gives -1, so it cannot pass for the 0 of a successful handover.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The socket path is this folder, a slash and the group name, and Unix limits such paths to
    // roughly a hundred bytes, so the folder is short and lies directly in /tmp. As a member it
    // outlives TearDown(), which still needs it.
    QTemporaryDir tmp{"/tmp/marisco-app-XXXXXX"};
    QString root, recording, group;
    QProcessEnvironment env;
};

TEST_F(AppProgram, LaterStartHandsItsFileToTheRunningInstance)
{
    LineProcess primary(QProcess::StandardError);
    ASSERT_TRUE(startPrimary(primary));
    // The fixture makes no home folder, so the program has to create the whole path itself. Its
    // server may answer before that is done, hence the polling.
    EXPECT_TRUE(eventually([&] { return QFileInfo(root + "/home/Documents/Veltrano Marisco").isDir(); }));

    EXPECT_EQ(laterStart({recording}), 0);
    EXPECT_EQ(primary.waitForLine("file to open:"), "file to open: " + recording);
    // Without a file only the activation arrives.
    EXPECT_EQ(laterStart({}), 0);
    // With an empty name the line ends in the blank after the colon, which trimmed() removes.
    EXPECT_EQ(primary.waitForLine("file to open:").trimmed(), "file to open:");

    // After a crash the next start takes over, and later starts reach it.
    primary.kill();
    LineProcess next(QProcess::StandardError);
    // The killed primary could not clean up, so its socket file and shared memory may still be
    // there. The new one has to take over in spite of them, under the same group name.
    ASSERT_TRUE(startPrimary(next));
    EXPECT_EQ(laterStart({recording}), 0);
    EXPECT_EQ(next.waitForLine("file to open:"), "file to open: " + recording);
    next.kill();
}

} // namespace
