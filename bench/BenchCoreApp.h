#pragma once
// The benchmarks' application and a settings folder of the run's own, made on the
// first call. It is a widget application (offscreen unless a platform is named), so
// that the score benchmarks' widgets and the sound benchmarks' QProcess and sound
// module are served by one object, whichever runs first.
#include <QApplication>
#include <QTemporaryDir>

#include <memory>

inline void ensureCoreApp()
{
    static QTemporaryDir config;
    static std::unique_ptr<QApplication> app;
    if (QCoreApplication::instance())
        return;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "marisco-bench";
    static char *argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
}
