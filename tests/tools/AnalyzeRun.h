#pragma once
// Runs build/bin/marisco-analyze (beside the test binary) and collects its
// exit code and output; code -1 when it did not finish in time.
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

struct ToolRun
{
    int code = -1;
    QByteArray out, err;
};

inline ToolRun analyze(const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/marisco-analyze", args);
    ToolRun r;
    if (!p.waitForFinished(timeoutMs))
        return r;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
