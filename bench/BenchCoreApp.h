#pragma once
// The benchmarks' core application (QProcess and the sound module want one) and
// a settings folder of the run's own, made on the first call.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

inline void ensureCoreApp()
{
    static QTemporaryDir config;
    static std::unique_ptr<QCoreApplication> app;
    if (QCoreApplication::instance())
        return;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    static int argc = 1;
    static char name[] = "marisco-bench";
    static char *argv[] = {name, nullptr};
    app = std::make_unique<QCoreApplication>(argc, argv);
}
