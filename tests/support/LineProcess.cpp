/*
 * Launches a child process and cuts the bytes of one output channel into lines that a test can
 * wait for. Bytes pass through m_pending, whole lines go to m_lines, and m_scanned marks how far
 * the waiting has looked, so successive waits walk forward through the output.
 */
#include "LineProcess.h"

#include <QDeadlineTimer>

namespace testing {
namespace marisco {

LineProcess::LineProcess(QProcess::ProcessChannel channel)
    : m_channel(channel)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
}

LineProcess::~LineProcess()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool LineProcess::start(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    process.setProcessEnvironment(env);
    process.start(program, args);
    return process.waitForStarted(10000);
}

void LineProcess::collect()
{
    // readAll takes from the current read channel, and process is public, so the channel is chosen
    // anew each time.
    process.setReadChannel(m_channel);
    m_pending += process.readAll();
    int end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
    }
}

QString LineProcess::waitForLine(const QString &prefix, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        collect();
        // Lines passed over are not looked at again: with "a 1", "b", "a 2", waiting for "a" twice
        // gives both, and "b" can then no longer be found.
        for (; m_scanned < m_lines.size(); ++m_scanned) {
            if (m_lines.at(m_scanned).startsWith(prefix))
                return m_lines.at(m_scanned++);
        }
        if (process.state() == QProcess::NotRunning || deadline.hasExpired())
            return QString();
        process.setReadChannel(m_channel);
        // Short slices let the loop notice the child's end and the deadline even when no output
        // comes.
        process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
    }
}

int LineProcess::finish(const QByteArray &input, int timeoutMs)
{
    if (process.state() != QProcess::NotRunning) {
        if (!input.isEmpty())
            process.write(input);
        process.closeWriteChannel();
        // After a time-out the child keeps running until kill or the destructor ends it.
        if (!process.waitForFinished(timeoutMs))
            return -1;
    }
    collect();
    // A last line without a newline would otherwise stay in m_pending.
    if (!m_pending.isEmpty()) {
        m_lines << QString::fromUtf8(m_pending);
        m_pending.clear();
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void LineProcess::kill()
{
    process.kill();
    process.waitForFinished(10000);
}

QProcessEnvironment childEnvironment(const QStringList &assignments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &a : assignments) {
        const int eq = a.indexOf(QLatin1Char('='));
        // The first equals sign separates, so "A=b=c" sets A to "b=c".
        env.insert(a.left(eq), a.mid(eq + 1));
    }
    return env;
}

} // namespace marisco
} // namespace testing
