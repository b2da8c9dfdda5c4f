#pragma once
// Runs the analysis tool beside the test binary, as a user would, and keeps what
// it printed and its exit code.
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

struct ToolRun
{
    int code = -1;
    QByteArray out, err;
};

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
