// Test entry point shared by every test binary: a QApplication on the offscreen
// platform (widgets can be created without a display) and a private settings
// store, so no test touches the real user's configuration.
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "TestSupport.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of its own: the user's documents folder (projects, exports) and Qt's
    // test-mode folders lie in the scratch folder, never in the real home.
    const QString home = testing::marisco::testTempRoot() + "/home";
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    const QString cfg = testing::marisco::testTempRoot() + "/xdg-config";
    QDir().mkpath(cfg);
    qputenv("XDG_CONFIG_HOME", cfg.toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    // Test mode alone would send QSettings to ~/.qttest: keep the store in the scratch folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, cfg);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, cfg);

    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; with Qt's threads around, re-executing the binary is the safe style.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
