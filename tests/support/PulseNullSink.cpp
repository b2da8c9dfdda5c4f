/*
 * Runs a throwaway sound server in a temporary folder, points PULSE_SERVER at it and records what
 * its null sink receives. The constructor stops at the first step that fails and leaves the reason
 * in m_error; m_ok becomes true only once pactl got an answer. The destructor ends the recorder
 * first, then the daemon, and finally restores the environment variable.
 */
#include "PulseNullSink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

namespace testing {
namespace marisco {

namespace {

constexpr int START_TIMEOUT_MS = 15000;

bool haveProgram(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Runs pactl against the server; true on exit code 0.
bool pactlAnswers(const QString &server)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("pactl", {"--server=" + server, "info"});
    // A pactl that is missing, crashes or takes longer than 5 seconds counts as no answer.
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

bool PulseNullSink::available()
{
    return haveProgram("pulseaudio") && haveProgram("pactl") && haveProgram("parec");
}

PulseNullSink::PulseNullSink()
    : m_dir(QDir::tempPath() + "/marisco-pulse-XXXXXX")
{
    // qgetenv gives an empty value for both an unset and an empty variable, so the difference is
    // kept apart. Both are read before any early return, because the destructor restores them in
    // every case.
    m_hadServerEnv = qEnvironmentVariableIsSet("PULSE_SERVER");
    m_oldServerEnv = qgetenv("PULSE_SERVER");
    if (!available() || !m_dir.isValid()) {
        m_error = "pulseaudio, pactl or parec missing, or no temporary folder";
        return;
    }
    // A socket path must stay short (108 bytes): the folder lies in /tmp.
    const QString socket = m_dir.path() + "/native";
    m_server = "unix:" + socket;
    // Home, runtime and configuration folders all move into the temporary one, which keeps the
    // daemon apart from the user's own sound server and settings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_dir.path());
    env.insert("XDG_RUNTIME_DIR", m_dir.path());
    env.insert("XDG_CONFIG_HOME", m_dir.path() + "/config");
    env.remove("PULSE_SERVER");
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    // -n skips the default startup script, so just the two modules given here are loaded.
    // --daemonize=no keeps the server a direct child that terminate can reach, and the idle time
    // of -1 keeps it up without clients.
    m_daemon.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false",
                                  "--log-target=stderr",
                                  "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                                  "-L", "module-null-sink sink_name=" + sinkName() + " rate=44100 channels=2"});
    if (!m_daemon.waitForStarted(5000)) {
        m_error = "pulseaudio did not start";
        return;
    }
    // From here on, sound clients in this process and children that inherit its environment find
    // the private server.
    qputenv("PULSE_SERVER", m_server.toUtf8());
    m_ok = waitUntilAnswering(START_TIMEOUT_MS);
    if (!m_ok)
        m_error = "pulseaudio did not answer: " + QString::fromLocal8Bit(m_daemon.readAll());
}

PulseNullSink::~PulseNullSink()
{
    stopRecording();
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(2000);
        }
    }
    if (m_hadServerEnv)
        qputenv("PULSE_SERVER", m_oldServerEnv);
    else
        qunsetenv("PULSE_SERVER");
}

bool PulseNullSink::waitUntilAnswering(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        // A daemon that has already ended will not answer any more, so the wait stops at once
        // instead of using up its time.
        if (m_daemon.state() == QProcess::NotRunning)
            return false;
        // A started process may not have its socket ready yet, hence the repeated question. One
        // attempt can take 5 seconds itself, so the whole wait may run past timeoutMs.
        if (pactlAnswers(m_server))
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool PulseNullSink::startRecording(const QString &wavPath)
{
    // There is one recorder at a time; a running recording is finished before the next begins.
    stopRecording();
    m_parec = std::make_unique<QProcess>();
    m_parec->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_parec->start("parec", {"--server=" + m_server, "--device=" + monitorSource(), "--format=s16le",
                             "--rate=44100", "--channels=2", "--latency-msec=10", "--file-format=wav", wavPath});
    return m_parec->waitForStarted(5000);
}

// Also called by startRecording and the destructor, so having no recorder is a normal case. Read
// the WAVE file only after this returns, since its header is completed as parec ends.
void PulseNullSink::stopRecording()
{
    if (!m_parec)
        return;
    if (m_parec->state() != QProcess::NotRunning) {
        // parec finishes the WAVE header on SIGINT or SIGTERM.
        m_parec->terminate();
        if (!m_parec->waitForFinished(5000)) {
            m_parec->kill();
            m_parec->waitForFinished(2000);
        }
    }
    m_parec.reset();
}

} // namespace marisco
} // namespace testing
