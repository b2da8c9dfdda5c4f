#pragma once
// The capture output: renders the synthesiser in real time, paced by the clock,
// into a WAVE file (16-bit stereo PCM) instead of an audio driver, so that what the
// module plays can be checked without a sound card.
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <fluidsynth/types.h>
#include <thread>

namespace VltTune {

class Capture
{
public:
    explicit Capture(fluid_synth_t *synth, int sampleRate);
    // Stops rendering and finishes the file.
    ~Capture();

    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

    // Creates the file and starts rendering from now; false with *error when the
    // file cannot be written.
    bool open(const QString &path, QString *error);
    // Stops the render thread and writes the final sizes into the header. GUI thread.
    void close();

private:
    void run(std::chrono::steady_clock::time_point start);
    void writeHeader(qint64 frames);

    fluid_synth_t *m_synth;
    int m_rate;
    QFile m_file;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // Written by the render thread only; read after it has ended.
    qint64 m_frames = 0;
    bool m_writeFailed = false;
};

} // namespace VltTune
