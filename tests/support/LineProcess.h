#pragma once
// A program run by a test that reports in lines on one of its output channels
// (peers of the single-instance tests, the desktop program). The time-outs only
// keep a broken run from hanging; nothing is measured with them.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace testing {
namespace marisco {

class LineProcess
{
public:
    explicit LineProcess(QProcess::ProcessChannel channel = QProcess::StandardOutput);
    ~LineProcess();

    bool start(const QString &program, const QStringList &args, const QProcessEnvironment &env);
    // Collects lines until one begins with the prefix; returns it, or an empty
    // text when the program ended or the time ran out first.
    QString waitForLine(const QString &prefix, int timeoutMs = 30000);
    // Every line collected so far (waitForLine and finish collect).
    QStringList lines() const { return m_lines; }
    // Writes the input, closes standard input and waits for the end; returns
    // the exit code, or -1 when the program crashed or did not end.
    int finish(const QByteArray &input = QByteArray(), int timeoutMs = 30000);
    // Ends the program at once (SIGKILL), as a crash would.
    void kill();

    QProcess process;

private:
    void collect();

    QProcess::ProcessChannel m_channel;
    QByteArray m_pending;
    QStringList m_lines;
    int m_scanned = 0;
};

// An environment for a child program: this process's, with the entries given.
QProcessEnvironment childEnvironment(const QStringList &assignments);

} // namespace marisco
} // namespace testing
