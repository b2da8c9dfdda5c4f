/*
 * Renders the synthesiser block by block into a WAVE file at the pace of the steady clock. The
 * note methods stamp each event with its time and queue it under a mutex; the render thread,
 * started by open, takes the due events before it renders a block and turns the float output into
 * 16-bit samples. A new origin reaches that thread the same way, as a pending value under the
 * mutex. open writes a header for zero frames, and close overwrites it with the real sizes once
 * the thread has been joined.
 */
#include "VltTuneCapture.h"

#include "Rounding.h"

#include <QtEndian>
#include <QDebug>

#include <algorithm>
#include <chrono>
#include <fluidsynth.h>
#include <vector>

namespace VltTune {

namespace {

constexpr int BLOCK_FRAMES = 64;
constexpr int CHANNELS = 2;
constexpr int BYTES_PER_SAMPLE = 2;
constexpr int HEADER_SIZE = 44;
// How long the synthesiser keeps running after the last voice ended: the
// reverb's tail.
constexpr double RING_OUT_SEC = 2.0;

void put32(uchar *p, quint32 v)
{
    qToLittleEndian<quint32>(v, p);
}

void put16(uchar *p, quint16 v)
{
    qToLittleEndian<quint16>(v, p);
}

qint16 toPcm16(float x)
{
    // Clamping first keeps the product within qint16: 1.0 gives 32767, -1.0 gives -32767, and an
    // overdriven 1.7 counts as 1.0 instead of overflowing.
    return qint16(roundHalfAway(std::clamp(double(x), -1.0, 1.0) * 32767.0));
}

} // namespace

Capture::Capture(fluid_synth_t *synth, int sampleRate)
    : m_synth(synth)
    , m_rate(sampleRate)
{
}

Capture::~Capture()
{
    close();
}

bool Capture::open(const QString &path, QString *error)
{
    // A capture still running is finished first: assigning a new thread to a joinable std::thread
    // would terminate the program.
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    m_frames = 0;
    m_writeFailed = false;
    // Takes up the 44 header bytes, so that the samples follow behind them.
    writeHeader(0);
    m_stop = false;
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        m_originPending = false;
    }
    // The file's time starts now, not when the thread gets to run.
    m_start = std::chrono::steady_clock::now();
    m_thread = std::thread([this] { run(); });
    return true;
}

void Capture::close()
{
    if (m_thread.joinable()) {
        // The thread owns the file and the frame count while it runs, so it has to end before the
        // header is written from them.
        m_stop = true;
        m_thread.join();
    }
    if (m_file.isOpen()) {
        writeHeader(m_frames);
        m_file.close();
        if (m_writeFailed)
            qWarning() << "vlttune: capture file incomplete:" << m_file.fileName();
    }
}

void Capture::writeHeader(qint64 frames)
{
    // One second at 44100 Hz is 44100 * 2 * 2 = 176400 bytes. The cap makes a very long recording
    // state the largest size instead of wrapping around in the 32-bit field.
    const quint32 dataBytes = quint32(std::min<qint64>(frames * CHANNELS * BYTES_PER_SAMPLE, 0x7fffffff - HEADER_SIZE));
    uchar h[HEADER_SIZE];
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    put32(h + 4, 36 + dataBytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1); // PCM
    put16(h + 22, CHANNELS);
    put32(h + 24, quint32(m_rate));
    put32(h + 28, quint32(m_rate * CHANNELS * BYTES_PER_SAMPLE));
    put16(h + 32, CHANNELS * BYTES_PER_SAMPLE);
    put16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
    // On open the position stays at 44, where the first block goes; after samples were written it
    // returns to their end.
    const qint64 end = m_file.pos();
    m_file.seek(0);
    m_file.write(reinterpret_cast<const char *>(h), HEADER_SIZE);
    if (end > HEADER_SIZE)
        m_file.seek(end);
}

void Capture::noteOn(int channel, int key, int velocity, double cents)
{
    post(Event{Event::NoteOn, channel, key, velocity, cents, {}});
}

void Capture::noteOff(int channel, int key)
{
    post(Event{Event::NoteOff, channel, key, 0, 0.0, {}});
}

void Capture::allNotesOff(int channel)
{
    post(Event{Event::AllNotesOff, channel, 0, 0, 0.0, {}});
}

void Capture::setOrigin(std::chrono::steady_clock::time_point origin)
{
    std::lock_guard<std::mutex> lock(m_eventMutex);
    m_origin = origin;
    m_originPending = true;
}

void Capture::post(const Event &e)
{
    Event stamped = e;
    stamped.time = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_eventMutex);
    m_events.push_back(stamped);
}

void Capture::takeOrigin()
{
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        if (!m_originPending)
            return;
        m_originPending = false;
        m_start = m_origin;
    }
    // The file starts again behind its header.
    m_file.resize(HEADER_SIZE);
    m_file.seek(HEADER_SIZE);
    // run recognises a new origin by this count falling back.
    m_frames = 0;
}

size_t Capture::applyEvents(std::chrono::steady_clock::time_point end, std::vector<Event> &scratch)
{
    scratch.clear();
    {
        // The due events are only moved out under the lock and applied after it, so threads that
        // post notes do not wait for the synthesiser.
        std::lock_guard<std::mutex> lock(m_eventMutex);
        while (!m_events.empty() && m_events.front().time < end) {
            scratch.push_back(m_events.front());
            m_events.pop_front();
        }
    }
    for (const Event &e : scratch) {
        switch (e.kind) {
        case Event::NoteOn:
            // NaN differs from itself, so a note that keeps its key's pitch skips the tuning.
            // Otherwise the key is tuned before the note starts.
            if (e.cents == e.cents) {
                int key = e.key;
                double cents = e.cents;
                fluid_synth_tune_notes(m_synth, 0, e.channel, 1, &key, &cents, 1);
            }
            fluid_synth_noteon(m_synth, e.channel, e.key, e.velocity);
            break;
        case Event::NoteOff:
            fluid_synth_noteoff(m_synth, e.channel, e.key);
            break;
        case Event::AllNotesOff:
            fluid_synth_all_notes_off(m_synth, e.channel);
            break;
        }
    }
    return scratch.size();
}

// Render thread: keeps the file level with the clock, block by block; all buffers
// are made before the loop.
void Capture::run()
{
    using Clock = std::chrono::steady_clock;
    std::vector<float> left(BLOCK_FRAMES), right(BLOCK_FRAMES);
    std::vector<qint16> pcm(BLOCK_FRAMES * CHANNELS);
    std::vector<Event> scratch;
    scratch.reserve(1024);
    const qint64 ringOutFrames = qint64(RING_OUT_SEC * m_rate);
    // Frames of the file up to which the synthesiser runs; nothing sounds at first.
    qint64 soundingUntil = 0;
    // Frame 44100 at 44100 Hz lies one second after m_start, which is read at each call and so
    // follows a new origin.
    auto timeOfFrame = [this](qint64 frame) {
        return m_start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(frame) / m_rate));
    };
    for (;;) {
        // Read before the catch-up, so the last pass covers the time up to the stop.
        const bool stopping = m_stop.load();
        const qint64 before = m_frames;
        takeOrigin();
        // soundingUntil counts frames of the file; kept from before the new origin, it would run
        // the silent synthesiser up to the old position.
        if (m_frames < before)
            soundingUntil = 0;
        const double elapsedSec = std::chrono::duration<double>(Clock::now() - m_start).count();
        // Stays 0 while the origin lies ahead. After 0.02 s at 44100 Hz 882 frames are due: 13
        // blocks (832 frames) are written and the other 50 wait for the next pass.
        const qint64 due = elapsedSec > 0.0 ? qint64(elapsedSec * m_rate) : 0;
        while (m_frames + BLOCK_FRAMES <= due) {
            // Events up to the end of the block take effect at its start, at most 64 frames early.
            const size_t applied = applyEvents(timeOfFrame(m_frames + BLOCK_FRAMES), scratch);
            // Each event or active voice moves the end of the ring-out, at 44100 Hz to 88200
            // frames behind this block.
            if (applied > 0 || fluid_synth_get_active_voice_count(m_synth) > 0)
                soundingUntil = m_frames + BLOCK_FRAMES + ringOutFrames;
            if (m_frames < soundingUntil) {
                fluid_synth_write_float(m_synth, BLOCK_FRAMES, left.data(), 0, 1, right.data(), 0, 1);
            } else {
                // Nothing sounds or rings: silence without running the synthesiser.
                std::fill(left.begin(), left.end(), 0.0f);
                std::fill(right.begin(), right.end(), 0.0f);
            }
            for (int i = 0; i < BLOCK_FRAMES; ++i) {
                pcm[2 * i] = qToLittleEndian(toPcm16(left[i]));
                pcm[2 * i + 1] = qToLittleEndian(toPcm16(right[i]));
            }
            const qint64 bytes = qint64(pcm.size() * sizeof(qint16));
            if (m_file.write(reinterpret_cast<const char *>(pcm.data()), bytes) != bytes)
                m_writeFailed = true;
            m_frames += BLOCK_FRAMES;
        }
        if (stopping) {
            // Whatever came after the last block still ends its notes.
            applyEvents(Clock::now() + std::chrono::seconds(1), scratch);
            break;
        }
        // Events land at their place whenever the thread renders: waking every
        // 20 ms costs far less than every millisecond.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace VltTune
