// Test entry point of binaries whose application object is the program's own
// `App` (in place of the shared test main, whose plain QApplication would
// stand in its way). Each process gets a world of its own, so that tests can
// run side by side: a TMPDIR (single-instance block and socket; in /tmp, since
// a socket's path must stay short), a home with its documents folder, a
// settings store and a module folder whose config files name the language
// "gb" and switch research mode on. The command line names a missing
// recording, then an existing one, which becomes the file to open.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

#include "AppStatics.h"
#include "AppTestWorld.h"
#include "TestSupport.h"
#include "gui/app/App.h"

namespace appTest {
World world;
}

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
}

} // namespace

int main(int argc, char **argv)
{
    using appTest::world;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The C library's numbers in a locale of their own: the application object
    // must set them back to "C".
    qputenv("LC_ALL", "C.UTF-8");

    world.root = testing::marisco::makeTempDir("app");
    QTemporaryDir tmp(QStringLiteral("/tmp/marisco-app-XXXXXX"));
    world.tmpDir = tmp.path();
    qputenv("TMPDIR", world.tmpDir.toUtf8());
    world.home = world.root + "/home";
    world.configHome = world.root + "/xdg-config";
    QDir().mkpath(world.home);
    QDir().mkpath(world.configHome);
    qputenv("HOME", world.home.toUtf8());
    qputenv("XDG_CONFIG_HOME", world.configHome.toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, world.configHome);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, world.configHome);

    world.moduleDir = world.root + "/module";
    QDir().mkpath(world.moduleDir + "/config");
    writeFile(world.moduleDir + "/config/distrib.ini", "language=gb\n");
    writeFile(world.moduleDir + "/config/forschung.ini", "forschung=true\n");
    world.startFile = world.root + "/take one.wav";
    writeFile(world.startFile, "RIFF");

    world.moduleDirBeforeApp = AppStatics::moduleDir();
    world.languageBeforeApp = AppStatics::language();

    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QList<QByteArray> args;
    for (int i = 0; i < argc; ++i)
        args << argv[i];
    args << ("-moduleDir=" + world.moduleDir).toUtf8() << (world.root + "/missing.wav").toUtf8()
         << world.startFile.toUtf8();
    std::vector<char *> appArgv;
    for (QByteArray &a : args)
        appArgv.push_back(a.data());
    appArgv.push_back(nullptr);
    int appArgc = int(args.size());
    App app(appArgc, appArgv.data());
    return RUN_ALL_TESTS();
}
