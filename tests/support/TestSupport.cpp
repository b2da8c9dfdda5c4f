/*
 * Gives tests a scratch area, runs command-line programs and finds fixture data. The scratch root
 * and the data folder each come from an environment variable, with a compiled-in default when it
 * is empty. Scratch folders are made below that root, and the tune fixture goes through the same
 * process runner as other outside tools.
 */
#include "TestSupport.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace testing {
namespace marisco {

QString testTempRoot()
{
    QString root = qEnvironmentVariable("MARISCO_TEST_TMP");
    if (root.isEmpty())
        root = QStringLiteral(MARISCO_TEST_TMP_DEFAULT);
    QDir().mkpath(root);
    return root;
}

QString makeTempDir(const QString &tag)
{
    // The process id separates test binaries running side by side, the counter separates calls
    // within one: tag "a" in process 4242 gives a-4242-0, then a-4242-1.
    static QAtomicInt counter;
    const QString dir = QString("%1/%2-%3-%4")
                            .arg(testTempRoot(), tag)
                            .arg(QCoreApplication::applicationPid())
                            .arg(counter.fetchAndAddRelaxed(1));
    // Process ids come round again, so a folder left by an earlier run may have this name.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

bool runTool(const QString &program, const QStringList &args, QString *output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // sox seeds its noise and plucks at random: in repeatable mode a test sees the
    // same recording on every run.
    p.start(program, program == QLatin1String("sox") ? QStringList{"-R"} + args : args);
    if (!p.waitForStarted(10000)) {
        if (output)
            *output = program + ": not started";
        return false;
    }
    // A program that reads standard input sees its end at once instead of waiting until the
    // timeout.
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(timeoutMs);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

ToolRun runBuiltTool(const QString &tool, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/" + tool, args);
    ToolRun r;
    // A tool that cannot start also ends here, so code stays -1 and both outputs stay empty.
    if (!p.waitForFinished(timeoutMs))
        return r;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

bool haveTool(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

QString testDataPath(const QString &name)
{
    QString src = qEnvironmentVariable("MARISCO_SOURCE_DIR");
    if (src.isEmpty())
        src = QStringLiteral(MARISCO_SOURCE_DIR_DEFAULT);
    return src + "/tests/data/" + name;
}

QString pluckedTune(const QString &dir)
{
    const QString wav = dir + "/tune.wav";
    const bool ok = runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", wav, "synth", "0.5", "pluck", "C4",
                                    ":", "synth", "0.5", "pluck", "E4", ":", "synth", "0.5", "pluck", "G4", ":",
                                    "synth", "0.5", "pluck", "C5"});
    return ok ? wav : QString();
}

} // namespace marisco
} // namespace testing
