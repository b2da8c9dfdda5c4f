#pragma once
// A private PulseAudio server whose default sink is a null sink, for tests that play
// through a real audio driver without a sound card. The server listens on a socket
// in a temporary folder; PULSE_SERVER points this process at it while the fixture
// lives. The sink's monitor can be recorded with parec.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testing {
namespace marisco {

class PulseNullSink
{
public:
    // Starts the server and waits until it answers (pactl info).
    PulseNullSink();
    // Stops a recording and the server (the processes this fixture started).
    ~PulseNullSink();

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    // "unix:<socket>".
    QString server() const { return m_server; }

    // True when the pulseaudio, pactl and parec programs are installed.
    static bool available();

    // The null sink (the server's default) and its monitor source.
    static QString sinkName() { return "marisco_null"; }
    static QString monitorSource() { return sinkName() + ".monitor"; }

    // Records the sink's monitor (44100 Hz, stereo, 16 bit) into a WAVE file until
    // stopRecording; returns once parec runs.
    bool startRecording(const QString &wavPath);
    void stopRecording();

private:
    bool waitUntilAnswering(int timeoutMs);

    QTemporaryDir m_dir;
    QProcess m_daemon;
    std::unique_ptr<QProcess> m_parec;
    QString m_server;
    QByteArray m_oldServerEnv;
    bool m_hadServerEnv = false;
    bool m_ok = false;
    QString m_error;
};

} // namespace marisco
} // namespace testing
