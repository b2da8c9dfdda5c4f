/*
 * Turns a media file into one or two sample pools by driving an asynchronous reader and waiting
 * for its notifications. run() opens the reader, picks the first audio output, creates small pools
 * and starts delivery. From then on onSample() appends frames on the reader's thread while run()
 * sleeps, reports progress and watches `state`. Both sides share the CMediaRead record, which the
 * reader gets as its context pointer. The order matters: open, wait for the opened notification,
 * query the format, fill the record, start, deliver, stop, close, release.
 */
#include "wave/CMediaRead.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <climits>

#include "CBackgrWorkProt.h"
#include "Rounding.h"
#include "wave/CAudioFileIO.h"
#include "wave/CWavePool.h"

using namespace wmf;

namespace {

std::atomic<int> g_notifyPollMs{CMediaRead::NOTIFY_POLL_MS};
std::atomic<int> g_samplePollMs{CMediaRead::SAMPLE_POLL_MS};

// Polls `done` (under the record's lock) every periodMs until it holds or the
// time-out passes; false on time-out.
template <typename Done>
bool pollUntil(CMediaRead &rec, int periodMs, int timeoutMs, Done done)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        {
            // The lock covers just this test. Sleeping with it held would block the callback that
            // has to set what `done` waits for.
            QMutexLocker locker(&rec.lock);
            if (done())
                return true;
        }
        // The clock is read after the test, so the condition is checked at least once even with a
        // time-out of 0.
        if (t.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(periodMs);
    }
}

} // namespace

void CMediaRead::setPollPeriods(int notifyMs, int sampleMs)
{
    // Negative periods become 0, because msleep() takes an unsigned number and would turn them
    // into a huge wait.
    g_notifyPollMs = std::max(0, notifyMs);
    g_samplePollMs = std::max(0, sampleMs);
}

void CIReadCallback::addRef() { m_ref.ref(); }

void CIReadCallback::release()
{
    // deref() returns false when the count reaches 0. The destructor is private, so the object
    // must come from new and ends here.
    if (!m_ref.deref())
        delete this;
}

WmResult CIReadCallback::onStatus(WmStatus status, WmResult result, void *context)
{
    // The context is the `this` that run() hands to open() and start().
    CMediaRead &rec = *static_cast<CMediaRead *>(context);
    QMutexLocker locker(&rec.lock);
    switch (status) {
    case WM_STATUS_ERROR:
    case WM_STATUS_MISSING_CODEC:
        rec.state = 2;
        break;
    case WM_STATUS_OPENED:
        // An opened notification can carry a failing result. Storing it under the same lock as the
        // flag means run() finds it valid once it sees `opened`.
        rec.openResult = result;
        rec.opened = true;
        break;
    case WM_STATUS_EOF:
        rec.state = 1;
        break;
    case WM_STATUS_STARTED:
        rec.started = true;
        break;
    case WM_STATUS_STOPPED:
        rec.started = false;
        break;
    case WM_STATUS_CLOSED:
        rec.opened = false;
        break;
    }
    return WM_OK;
}

WmResult CIReadCallback::onSample(quint32 output, qint64, qint64, quint32, WmBuffer &buffer, void *context)
{
    CMediaRead &rec = *static_cast<CMediaRead *>(context);
    QMutexLocker locker(&rec.lock);
    // outputNumber is -1 until run() has chosen an output, and the 64-bit comparison keeps every
    // quint32 different from -1. Samples that arrive after an end or an error are dropped.
    if (qint64(output) != rec.outputNumber || rec.state != 0)
        return WM_OK;
    const quint8 *data = nullptr;
    quint32 length = 0;
    // An empty buffer may have a null pointer: it yields no frames and is no error.
    if (wmFailed(buffer.getBufferAndLength(&data, &length)) || (!data && length > 0)) {
        rec.state = 2;
        return WM_OK;
    }
    const int bytesPerSample = rec.bits16 ? 2 : 1;
    const int channels = rec.stereo ? 2 : 1;
    // A frame is one sample per channel, and an incomplete one at the end is dropped: 4098 bytes
    // of 16-bit stereo give 4098 / 4 = 1024 frames.
    const qint64 frames = length / quint32(bytesPerSample * channels);
    // The pools grow with what really arrives (doubling, up to the capacity),
    // never by what the header claims.
    const qint64 wanted = std::min<qint64>(rec.capacity, qint64(rec.sampleCount) + frames);
    // Example: 65000 samples held in a pool of 65536 and 1024 new frames need 66024, so the pool
    // doubles to 131072 unless the capacity is lower.
    if (wanted > rec.pool1->numSamples()) {
        const qint64 doubled = 2 * qint64(rec.pool1->numSamples());
        const qint32 size = qint32(std::min<qint64>(rec.capacity, std::max(wanted, doubled)));
        rec.pool1->setNumSamples(size);
        if (rec.pool2)
            rec.pool2->setNumSamples(size);
    }
    // Taken after the resize, which may move the sample storage.
    float *out1 = rec.pool1->samples.data();
    float *out2 = rec.pool2 ? rec.pool2->samples.data() : nullptr;
    // Frames beyond the capacity are discarded without an error, and the reader runs on to its end
    // of file.
    for (qint64 k = 0; k < frames && rec.sampleCount < rec.capacity; ++k) {
        const quint8 *frame = data + k * bytesPerSample * channels;
        const int i = rec.sampleCount;
        if (rec.bits16) {
            const qint16 l = qFromLittleEndian<qint16>(frame);
            const qint16 r = rec.stereo ? qFromLittleEndian<qint16>(frame + 2) : 0;
            out1[i] = rec.stereo && !rec.separateChannels ? audioMean16(l, r) : audioSample16(l);
            if (out2)
                out2[i] = audioSample16(r);
        } else {
            // 8-bit PCM is unsigned with silence at 128, unlike the signed 16-bit samples above.
            const quint8 l = frame[0];
            const quint8 r = rec.stereo ? frame[1] : 128;
            out1[i] = rec.stereo && !rec.separateChannels ? audioMean8(l, r) : audioSample8(l);
            if (out2)
                out2[i] = audioSample8(r);
        }
        // Counts frames, not single values: both pools are filled up to the same index.
        ++rec.sampleCount;
    }
    return WM_OK;
}

bool CMediaRead::createWavePoolFromMediaFile(const QString &fileName, bool separateChannels, CWavePool *&pool1,
                                             CWavePool *&pool2, QString &msg, CBackgrWorkProt *prot)
{
    // The record lives on this stack frame while the reader's thread writes to it, which is why
    // run() stops and closes the reader before it returns.
    CMediaRead rec;
    rec.separateChannels = separateChannels;
    const bool ok = rec.run(fileName, msg, prot);
    // After a failure both pointers are null, since finish() deletes and clears the pools.
    pool1 = rec.pool1;
    pool2 = rec.pool2;
    return ok;
}

bool CMediaRead::run(const QString &fileName, QString &msg, CBackgrWorkProt *prot)
{
    // Set before anything can fail, so that each failure just appends its reason. The text is
    // still there on success: the return value decides.
    msg = tr("Fehler beim Laden der Datei '%1'").arg(fileName);
    // Starts with a reference count of 1, which belongs to run() and is given back in finish().
    CIReadCallback *callback = new CIReadCallback;
    WmReader *reader = nullptr;
    bool cancelled = false;

    // Everything that has to happen on every path: the reader closed as far as
    // it got and released, the callback released, the pools deleted on failure.
    auto finish = [&](bool ok) {
        if (reader) {
            bool isOpened;
            {
                QMutexLocker locker(&lock);
                isOpened = opened;
            }
            // close() is called without the lock, as the closed notification needs it. The wait
            // ends after STOP_CLOSE_TIMEOUT_MS at the latest.
            if (isOpened && !wmFailed(reader->close()))
                pollUntil(*this, g_notifyPollMs, STOP_CLOSE_TIMEOUT_MS, [this] { return !opened; });
            reader->release();
        }
        callback->release();
        // The pools go last, after the reader is closed and released, because onSample() writes
        // into them.
        if (!ok) {
            delete pool1;
            delete pool2;
            pool1 = nullptr;
            pool2 = nullptr;
        }
        return ok;
    };
    auto fail = [&](const QString &reason) {
        msg += reason;
        return finish(false);
    };

    if (wmFailed(WmReader::create(&reader)))
        return fail(tr(": Reader-Objekt kann nicht erstellt werden."));
    if (wmFailed(reader->open(fileName, callback, this)))
        return fail(tr(": Direkter Fehler beim Öffnen."));
    // open() returning success means only that opening has begun; the real outcome comes in
    // openResult.
    if (!pollUntil(*this, g_notifyPollMs, OPEN_TIMEOUT_MS, [this] { return opened; }))
        return fail(tr(": Fehler beim Öffnen."));
    WmResult opening;
    {
        QMutexLocker locker(&lock);
        opening = openResult;
    }
    if (wmFailed(opening))
        return fail(tr(": Fehler beim Öffnen."));

    qint64 duration = 0;
    if (wmFailed(reader->getDuration(duration)) || duration < 0)
        return fail(tr(": Kann Abspiellänge nicht ermitteln."));
    // The duration counts units of 100 ns, so 25000000 is 2.5 s.
    const double lengthSec = double(duration) / 10000000.0;

    quint32 outputCount = 0;
    if (wmFailed(reader->getOutputCount(outputCount)) || outputCount == 0)
        return fail(tr(": Ungültige Output-Anzahl."));
    WmWaveFormat wave;
    qint32 chosen = -1;
    for (quint32 i = 0; i < outputCount && chosen < 0; ++i) {
        WmMediaType type;
        if (wmFailed(reader->getOutputMediaType(i, type)))
            return fail(tr(": Kann Media-Info nicht lesen."));
        // 18 bytes is the size of a WAVEFORMATEX; a shorter block would not fill `wave`. The first
        // matching output wins, and video outputs are passed over.
        if (type.major == WmMajorType::Audio && type.isWaveFormat && type.formatSize >= 18) {
            chosen = qint32(i);
            wave = type.wave;
        }
    }
    if (chosen < 0)
        return fail(tr(": Datei enthält keine Audiodaten."));

    // Format tag 1 is uncompressed PCM, the one layout onSample() can take apart.
    if (wave.formatTag != 1)
        return fail(tr(": Ungültiges WAV-Format."));
    if (wave.channels != 1 && wave.channels != 2)
        return fail(tr(": Ungültiges WAV-Format. Anzahl Kanäle der Datei ist %1, muss aber 1 (Mono) oder 2 (Stereo) sein.")
                        .arg(wave.channels));
    if (wave.bitsPerSample != 8 && wave.bitsPerSample != 16)
        return fail(tr(": Ungültiges WAV-Format. Bittiefe der Datei ist %1, muss aber 8 oder 16 sein.")
                        .arg(wave.bitsPerSample));
    // As in the WAVE reader: a rate from 1 to the largest int32, since every
    // later time computation divides by it and the pools keep it as an int32.
    if (wave.samplesPerSec < 1 || wave.samplesPerSec > quint32(INT_MAX))
        return fail(tr(": Ungültige Sample-Rate %1.").arg(wave.samplesPerSec));
    const qint32 rate = qint32(wave.samplesPerSec);

    // The pools may grow to 5 s over the announced length, and never beyond what
    // the file could hold; they start small and grow with what is delivered.
    const double expected = std::max(1.0, std::round(rate * lengthSec));
    const qint64 byFile = MAX_SAMPLES_PER_FILE_BYTE * std::max<qint64>(1, QFileInfo(fileName).size());
    const double announced = std::max(1.0, std::round((lengthSec + 5.0) * rate));
    // The minimum is taken in double, so the conversion to qint32 cannot overflow. Example: 1000
    // bytes announcing 10 s at 44100 Hz give min(661500, 64000) = 64000.
    const qint32 cap = qint32(std::min<double>({announced, double(byFile), double(INT_MAX)}));
    {
        // Everything onSample() relies on is in place before start(), since samples may arrive
        // right after it.
        QMutexLocker locker(&lock);
        outputNumber = chosen;
        stereo = wave.channels == 2;
        bits16 = wave.bitsPerSample == 16;
        capacity = cap;
        const qint32 start = std::min(cap, START_SAMPLES);
        pool1 = new CWavePool(start);
        pool1->setSampleRate(rate);
        // Without separateChannels a stereo file gets one pool, and onSample() stores the mean of
        // both channels.
        if (stereo && separateChannels) {
            pool2 = new CWavePool(start);
            pool2->setSampleRate(rate);
        }
    }

    // With a clock of its own making the reader is not bound to playing speed. The largest
    // possible time passed to deliverTime() then lets it decode to the end in one go.
    if (wmFailed(reader->setUserProvidedClock(true)))
        return fail(tr(": Kann kein schnelles Lesen durchführen."));
    if (wmFailed(reader->start(0, 0, 1.0f, this)))
        return fail(tr(": Fehler beim Starten des Lesens."));
    if (wmFailed(reader->deliverTime(~quint64(0))))
        return fail(tr(": Fehler beim Setzen von Leseende."));

    for (;;) {
        qint32 st, count;
        {
            // Copies the two values and lets go of the lock, so that neither the progress report
            // nor the sleep holds up the decoder.
            QMutexLocker locker(&lock);
            st = state;
            count = sampleCount;
        }
        if (st != 0)
            break;
        if (prot && !prot->setProgress(double(count) / expected)) {
            cancelled = true;
            break;
        }
        QThread::msleep(g_samplePollMs);
    }

    // Stopping comes before the final values are read, because until then onSample() may still
    // append.
    if (!wmFailed(reader->stop()))
        pollUntil(*this, g_notifyPollMs, STOP_CLOSE_TIMEOUT_MS, [this] { return !started; });

    qint32 finalState, finalCount;
    {
        QMutexLocker locker(&lock);
        finalState = state;
        finalCount = sampleCount;
    }
    // Tested before the error state, so a cancelled read reports CANCEL alone, in place of the
    // message begun above.
    if (cancelled) {
        msg = QStringLiteral("CANCEL");
        return finish(false);
    }
    if (finalState == 2)
        return fail(tr(": Fehler während des Lesens."));
    if (finalCount == 0)
        return fail(tr(": Kein Inhalt vorhanden."));
    // Keep no room the growth left over: the pools live as long as the document.
    for (CWavePool *pool : {pool1, pool2}) {
        // pool2 is null for mono or mixed files.
        if (pool) {
            pool->setNumSamples(finalCount);
            pool->samples.shrink_to_fit();
        }
    }
    // Closes and releases the reader as on failure, but keeps the pools for the caller.
    return finish(true);
}
