#pragma once
// The capture output: renders the synthesiser in real time, paced by the clock,
// into a WAVE file (16-bit stereo PCM) instead of an audio driver, so that what the
// module plays can be checked without a sound card.
//
// Notes reach it as time-stamped events that the render thread applies at their
// place in the file (to a block of 64 frames): when the thread is held up by a
// loaded machine it catches up later, and the notes still start and end where
// they were played.
//
// The file's frame 0 is the moment it was opened, or the origin set later
// (setOrigin): what was rendered before is dropped, so a caller can lay the file
// over another recording of the same moment. While nothing sounds or rings the
// synthesiser is not run: silence is written as it is.
#include <QFile>
#include <QString>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>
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

    // Frame 0 of the file becomes the steady-clock moment origin (it may lie a
    // little ahead): frames rendered so far are dropped; events before the origin
    // sound from frame 0. Any thread.
    void setOrigin(std::chrono::steady_clock::time_point origin);

    // A note event, played where it falls in the file. Any thread; a short lock.
    // cents: the key's new pitch in cents before a note-on, or NaN to keep it.
    void noteOn(int channel, int key, int velocity, double cents);
    void noteOff(int channel, int key);
    void allNotesOff(int channel);

private:
    struct Event
    {
        enum Kind { NoteOn, NoteOff, AllNotesOff } kind;
        int channel;
        int key;
        int velocity;
        double cents;
        std::chrono::steady_clock::time_point time;
    };

    void post(const Event &e);
    // Applies the events that happened before endSec; render thread.
    // Applies the events that happened before end; render thread. Returns how
    // many it applied.
    size_t applyEvents(std::chrono::steady_clock::time_point end, std::vector<Event> &scratch);
    // Takes a new origin when one was set; render thread.
    void takeOrigin();
    void run();
    void writeHeader(qint64 frames);

    fluid_synth_t *m_synth;
    int m_rate;
    QFile m_file;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // Render thread only (open sets it before the thread starts).
    std::chrono::steady_clock::time_point m_start;
    std::mutex m_eventMutex;
    std::deque<Event> m_events;
    // Under m_eventMutex: an origin waiting for the render thread.
    bool m_originPending = false;
    std::chrono::steady_clock::time_point m_origin;
    // Written by the render thread only; read after it has ended.
    qint64 m_frames = 0;
    bool m_writeFailed = false;
};

} // namespace VltTune
