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
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    m_frames = 0;
    m_writeFailed = false;
    writeHeader(0);
    m_stop = false;
    // The file's time starts now, not when the thread gets to run.
    m_start = std::chrono::steady_clock::now();
    m_thread = std::thread([this] { run(); });
    return true;
}

void Capture::close()
{
    if (m_thread.joinable()) {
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
    const quint32 dataBytes = quint32(std::min<qint64>(frames * CHANNELS * BYTES_PER_SAMPLE, 0x7fffffff - HEADER_SIZE));
    uchar h[HEADER_SIZE];
    memcpy(h, "RIFF", 4);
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
    const qint64 end = m_file.pos();
    m_file.seek(0);
    m_file.write(reinterpret_cast<const char *>(h), HEADER_SIZE);
    if (end > HEADER_SIZE)
        m_file.seek(end);
}

void Capture::noteOn(int channel, int key, int velocity, double cents)
{
    post(Event{Event::NoteOn, channel, key, velocity, cents, 0.0});
}

void Capture::noteOff(int channel, int key)
{
    post(Event{Event::NoteOff, channel, key, 0, 0.0, 0.0});
}

void Capture::allNotesOff(int channel)
{
    post(Event{Event::AllNotesOff, channel, 0, 0, 0.0, 0.0});
}

void Capture::post(const Event &e)
{
    Event stamped = e;
    stamped.timeSec = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    std::lock_guard<std::mutex> lock(m_eventMutex);
    m_events.push_back(stamped);
}

void Capture::applyEvents(double endSec, std::vector<Event> &scratch)
{
    scratch.clear();
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        while (!m_events.empty() && m_events.front().timeSec < endSec) {
            scratch.push_back(m_events.front());
            m_events.pop_front();
        }
    }
    for (const Event &e : scratch) {
        switch (e.kind) {
        case Event::NoteOn:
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
    for (;;) {
        // Read before the catch-up, so the last pass covers the time up to the stop.
        const bool stopping = m_stop.load();
        const double elapsedSec = std::chrono::duration<double>(Clock::now() - m_start).count();
        const qint64 due = qint64(elapsedSec * m_rate);
        while (m_frames + BLOCK_FRAMES <= due) {
            applyEvents(double(m_frames + BLOCK_FRAMES) / m_rate, scratch);
            fluid_synth_write_float(m_synth, BLOCK_FRAMES, left.data(), 0, 1, right.data(), 0, 1);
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
            applyEvents(elapsedSec + 1.0, scratch);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace VltTune
