#pragma once
// Runs build/bin/marisco-analyze beside the test binary, as a user would, and
// keeps its exit code and both outputs.
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

struct ToolRun
{
    int code = -1;
    QByteArray out, err;
};

// Waits at most a minute; a run that does not end keeps code -1.
inline ToolRun analyze(const QStringList &args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/marisco-analyze", args);
    ToolRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
