/*
 * Runs a thread that picks spectrum samples and passes them to a CDurSoundSynth. The owner's calls
 * store set-up, start data or requests under the mutex; run takes them up in its next step,
 * beginning with decide, which collects what has fallen due. Automatic play goes on through
 * queueAhead, autoSampleAt and fetch, which tie samples to output positions in advance, while
 * sample mode hands over the newest due request. The two sides meet in mode: 0 is sample mode, 1
 * automatic play that still queues, 2 automatic play whose end is queued and whose last
 * notifications are awaited.
 */
#include "kernel/sound/CDurSoundSynthX.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "ProgramClock.h"
#include "Rounding.h"
#include "kernel/sound/CDurSoundSynth.h"
#include "kernel/sound/CSoundOutput.h"

namespace {
// The scheduler's step. Automatic play queues its samples ahead by their places
// in the output, so the step decides only how soon a request or a stop is seen;
// each wake-up costs, and 10 ms halves them against 5.
constexpr unsigned long STEP_MS = 10;
} // namespace

CDurSoundSynthX::CDurSoundSynthX() = default;

CDurSoundSynthX::~CDurSoundSynthX()
{
    stopRequested = true;
    wait();
    // The thread's last writes were under the mutex: taking it once more makes
    // the hand-back visible to the thread sanitizer too (QThread::wait is not).
    std::lock_guard<std::recursive_mutex> lock(mutex);
}

bool CDurSoundSynthX::init(CSoundOutput *out, int key, const CWaveSpectrum *format, double rate, int corrMode,
                           int corrParam, int first, int last, bool isStereo, bool useChannel0, bool useChannel1,
                           const CWaveSpectrum *spectrum0, const CWaveSpectrum *spectrum1, Callback cb, void *data,
                           double interval)
{
    // run() reads the set-up without the mutex, so the thread has to end before any of it changes.
    // The flag is lowered again, or the next thread would quit in its first step.
    if (isRunning()) {
        stopRequested = true;
        wait();
        stopRequested = false;
    }
    // Stays false when a check below fails, so playAuto and playSample do nothing until an init
    // succeeds.
    initialised = false;
    auto fail = [this](const QString &text) {
        error = text;
        return false;
    };
    if (!out)
        return fail(tr("Fehler: Kein Sound-Gerät angegeben."));
    if (!format)
        return fail(tr("Fehler: Kein Format-Spektrum angegeben."));
    // The synthesiser's inverse FFT needs a power-of-two length.
    if (!format->isFFT() || !CDurSoundSynth::fftLengthUsable(format->numFrqs()))
        return fail(tr("Fehler: Format-Spektrum muss FFT-Spektrum sein."));
    if (format->waveRate() != out->sampleRate())
        return fail(tr("Fehler: Format-Spektrum hat andere Sample-Rate als Sound-Gerät."));
    // The negated comparison refuses NaN as well as zero and negative rates; the rate later serves
    // as a divisor for the block length and the block period.
    if (!(rate > 0.0))
        return fail(tr("Fehler: Ungültige Syntheserate."));
    if (last < first)
        return fail(tr("Fehler: Ungültiger Spektrum-Sample-Bereich."));
    if (!useChannel0 && !useChannel1)
        return fail(tr("Fehler: Kein Kanal angegeben."));
    if (cb) {
        if (spectrum0 || spectrum1)
            return fail(tr("Fehler: Inkonsistenz Kanalangabe/Callback."));
    } else {
        // A used channel needs its source and an unused one must have none, so the fetching code
        // can go by useChannel[c] alone.
        if (useChannel0 != (spectrum0 != nullptr))
            return fail(tr("Fehler: Inkonsistenz Kanal 0."));
        if (useChannel1 != (spectrum1 != nullptr))
            return fail(tr("Fehler: Inkonsistenz Kanal 1."));
        if (spectrum0 && (!spectrum0->isFFT() || spectrum0->numFrqs() != format->numFrqs()))
            return fail(tr("Fehler: Format-Inkonsistenz Kanal 0."));
        if (spectrum1 && (!spectrum1->isFFT() || spectrum1->numFrqs() != format->numFrqs()))
            return fail(tr("Fehler: Format-Inkonsistenz Kanal 1."));
        // Samples are read straight from the sources: the range must lie inside each.
        for (const CWaveSpectrum *s : {spectrum0, spectrum1})
            if (s && (first < 0 || last >= s->numSamples()))
                return fail(tr("Fehler: Ungültiger Spektrum-Sample-Bereich."));
    }
    if (interval < 0.0)
        return fail(tr("Fehler: Ungültiges Benachrichtigungs-Intervall."));

    std::lock_guard<std::recursive_mutex> lock(mutex);
    output = out;
    channelKey = key;
    formatSpectrum.copyFormat(*format);
    formatSpectrum.setNumSamples(0);
    synthRate = rate;
    phaseCorrMode = corrMode;
    phaseCorrParam = corrParam;
    firstSample = first;
    lastSample = last;
    stereo = isStereo;
    useChannel[0] = useChannel0;
    useChannel[1] = useChannel1;
    // Kept as pointers, not copied: the source spectra must outlive the playing.
    spectrum[0] = spectrum0;
    spectrum[1] = spectrum1;
    callback = cb;
    userData = data;
    notifyInterval = interval;
    requests.clear();
    mode = 0;
    stopRequested = false;
    initialised = true;
    return true;
}

double CDurSoundSynthX::playAuto(int startSample, double tempo, int loopFirst, int loopEndExcl, double clock,
                                 double synthDelaySec, double notifyDelaySec)
{
    if (!initialised)
        return clock;
    const double delay = std::max(0.0, notifyDelaySec);
    // The start sample's block: the first block boundary at or after the place
    // heard at clock + delay, and not the one the synthesiser may be writing
    // now (the scheduler queues it in its next step). Blocks follow each other
    // from the channel's write position, so their grid is known in advance.
    const int rate = output->sampleRate();
    const int blockLen = std::max(1, int(std::lround(double(rate) / synthRate)));
    const qint64 target = output->positionAtClock(clock + delay);
    const qint64 first = output->channelWritePos(channelKey) + blockLen;
    // Rounds up to the block grid. With blocks of 882 frames (44100 / 50) and first = 10882, a
    // target of 12000 gives (1118 + 881) / 882 = 2 blocks, so 12646; a target at or before first
    // takes first itself.
    const qint64 startPos = target <= first ? first : first + (target - first + blockLen - 1) / blockLen * blockLen;
    const double aligned = output->clockOfPosition(startPos) - delay;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        autoStartSample = std::clamp(startSample, firstSample, lastSample);
        tempoFactor = tempo;
        loopStart = loopFirst;
        loopEnd = loopEndExcl;
        startClock = aligned;
        synthDelay = std::max(0.0, synthDelaySec);
        notifyDelay = delay;
        autoStartPos = startPos;
        blockFrames = blockLen;
        nextQueuePos = startPos;
        // Blocks of an earlier start may still be queued; the scheduler thread drops them before
        // it queues any of this start.
        queueReset = true;
        lastNotified = -1;
        // So far in the past that the first block passes the interval test in queueAhead.
        lastNotifyTime = -1e300;
        mode = 1;
    }
    if (!isRunning())
        start();
    return aligned;
}

void CDurSoundSynthX::playSample(int sample, double time, bool force)
{
    if (!initialised)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // INT_MIN becomes -1, the index for silence, while other values are clamped: with a range
        // of 0..99, 150 plays 99 and -5 plays 0.
        requests.push_back({std::max(0.0, time), sample == INT_MIN ? -1 : std::clamp(sample, firstSample, lastSample),
                            force});
        // Automatic play ends now even if time lies in the future; its blocks queued ahead have to
        // be dropped, or they would still sound.
        if (mode != 0)
            queueReset = true;
        mode = 0;
    }
    if (!isRunning())
        start();
}

void CDurSoundSynthX::stop()
{
    if (initialised && isRunning()) {
        stopRequested = true;
        wait();
        stopRequested = false;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex);
}

void CDurSoundSynthX::decide(double now, int &requested, int &lastSynthesised, std::deque<Notification> &pending,
                             std::vector<Notification> &due)
{
    const int m = mode;
    if (m == 1 || m == 2) {
        while (!pending.empty() && pending.front().time <= now) {
            due.push_back(pending.front());
            pending.pop_front();
        }
        // Sample mode starts afresh after automatic play.
        lastSynthesised = INT_MIN;
    } else {
        // Whatever automatic play had still to announce, its si_finished included, is dropped once
        // sample mode takes over.
        pending.clear();
    }
    // Only the front is looked at, so a request waits for those made before it. Of several due at
    // once the last wins, but a force among them counts for it: 10, 20 (forced) and 30 leave
    // requested = 30, fetched even if 30 sounds already.
    while (!requests.empty() && requests.front().time <= now) {
        requested = requests.front().sample;
        if (requests.front().force)
            lastSynthesised = INT_MIN;
        requests.pop_front();
    }
}

int CDurSoundSynthX::autoSampleAt(qint64 pos) const
{
    // The format's spectrum sample rate, truncated to whole samples per second.
    const qint64 R = qint64(formatSpectrum.specSampleRate());
    // Reckoned afresh from the distance to the start's block, so rounding does not add up from
    // block to block. At 44100 Hz, R = 100, tempo 1 and start sample 0, 4410 frames give 0.1 s and
    // u = 10.
    const double sec = double(pos - autoStartPos) / std::max(1, formatSpectrum.waveRate());
    qint64 u = roundHalfAway64(tempoFactor * sec * double(R)) + autoStartSample;
    u = std::max<qint64>(u, autoStartSample);
    const qint64 lo = std::max(loopStart, firstSample);
    const qint64 hi = std::min<qint64>(qint64(lastSample) + 1, loopEnd);
    // The loop is clipped to the playable range and wraps by the remainder: with lo = 5 and hi =
    // 8, u = 10 becomes 5 + 5 % 3 = 7. A u below the loop is mapped into it too: 3 has the
    // remainder -2, raised to 1, and becomes 6. An empty loop leaves u alone.
    if (lo < hi) {
        const qint64 r = (u - lo) % (hi - lo);
        u = lo + (r < 0 ? r + (hi - lo) : r);
    }
    // A wrapped u stays below hi, so -1, and with it the end of automatic play, comes only without
    // a loop.
    return u <= lastSample ? int(u) : -1;
}

void CDurSoundSynthX::fetch(int sample, CSpecSample local[2], const CSpecSample *given[2],
                            std::vector<CDurSoundXMixPool> &mixPools)
{
    // The default suits silence and the callback, which fill local; a source spectrum's sample is
    // passed by its address instead, without a copy.
    given[0] = &local[0];
    given[1] = &local[1];
    mixPools.clear();
    if (sample < 0) {
        for (int c = 0; c < 2; ++c)
            local[c].resetBins(true, true, true);
    } else if (callback) {
        callback(userData, sample, local[0], local[1], mixPools);
    } else {
        for (int c = 0; c < 2; ++c)
            if (useChannel[c])
                given[c] = &spectrum[c]->sample(sample);
    }
}

void CDurSoundSynthX::queueAhead(CDurSoundSynth &synth, std::deque<Notification> &pending, CSpecSample local[2],
                                 std::vector<CDurSoundXMixPool> &mixPools)
{
    const qint64 next = output->channelWritePos(channelKey);
    const qint64 rate = std::max(1, formatSpectrum.waveRate());
    for (;;) {
        qint64 pos = 0;
        int sample = -1;
        double heard = 0.0;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            // The owner may have changed the mode or asked for a stop since decide ran, or during
            // the last fetch.
            if (mode != 1 || stopRequested.load())
                return;
            if (queueReset) {
                synth.clearQueue();
                queueReset = false;
                lastQueued = INT_MIN;
            }
            // Places the synthesiser has passed already (a stalled machine) are
            // skipped, on the grid of the start's block.
            if (nextQueuePos < next && next > autoStartPos)
                nextQueuePos = autoStartPos + (next - autoStartPos + blockFrames - 1) / blockFrames * blockFrames;
            // Ahead by more than a step of this thread (10 ms) and the block
            // the synthesiser may write meanwhile.
            const qint64 horizon = next + std::max<qint64>(2 * qint64(blockFrames), qint64(0.04 * double(rate)));
            // With blocks of 480 frames at 48000 Hz the horizon lies max(960, 1920) = 1920 frames
            // ahead, which is four blocks.
            if (nextQueuePos > horizon)
                return;
            pos = nextQueuePos;
            sample = autoSampleAt(pos);
            // startClock + notifyDelay is when the start's block is heard; a later block adds its
            // distance, e.g. 882 frames at 44100 Hz add 0.02 s.
            heard = startClock + notifyDelay + double(pos - autoStartPos) / double(rate);
        }
        bool queued = true;
        // A sample that spans several blocks is handed over once, so its mix pools are too. The
        // fetch runs without the mutex, so a slow callback does not block the owner's calls on it.
        if (sample != lastQueued) {
            const CSpecSample *given[2];
            fetch(sample, local, given, mixPools);
            const CSpecSample *s0 = useChannel[0] ? given[0] : nullptr;
            const CSpecSample *s1 = useChannel[1] ? given[1] : nullptr;
            // A synthesiser that does not run (a failed set-up) takes nothing;
            // the places pass all the same.
            queued = !synth.running() || synth.queueSamples(pos, s0, s1, mixPools);
            if (queued)
                lastQueued = sample;
        }
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (!queued)
            return; // the queue is full: this place again at the next step
        nextQueuePos = pos + blockFrames;
        if (sample < 0) {
            // The interval may have swallowed the last sample's report; it is made up here, ahead
            // of the end signal with the same time, so a display finishes on the last sample.
            if (notifyInterval > 0.0 && lastNotified != lastSample) {
                pending.push_back({false, heard, lastSample});
                lastNotified = lastSample;
            }
            pending.push_back({true, heard, 0});
            mode = 2;
            return;
        }
        // Spaced by audible time, not by the time of queueing. With an interval of 0.05 s and a
        // new sample every 0.02 s, reports fall at 0, 0.06 and 0.12 s. An interval of 0 reports no
        // positions, only the end.
        if (notifyInterval > 0.0 && sample != lastNotified && heard >= lastNotifyTime + notifyInterval) {
            pending.push_back({false, heard, sample});
            lastNotified = sample;
            lastNotifyTime = heard;
        }
    }
}

void CDurSoundSynthX::run()
{
    std::unique_ptr<CDurSoundSynth> synth(new CDurSoundSynth);
    int requested = -1;
    // Differs from any sample and from the -1 of silence, so sample mode can set the synthesiser
    // up with silence before the first request is due.
    int lastSynthesised = INT_MIN;
    double lastSynthTime = 0.0;
    bool synthSetUp = false;
    std::deque<Notification> pending;
    std::vector<Notification> due;
    const int bins = formatSpectrum.numFrqs();
    CSpecSample local[2] = {CSpecSample(bins), CSpecSample(bins)};
    std::vector<CDurSoundXMixPool> mixPools;
    mixPools.reserve(16);
    for (;;) {
        if (stopRequested.load()) {
            if (synth->running()) {
                // The synthesiser must have ended before its channel is switched off and before
                // synth is destroyed on return.
                synth->requestStop();
                while (synth->running())
                    QThread::msleep(1);
            }
            output->setChannelActive(channelKey, false);
            std::lock_guard<std::recursive_mutex> lock(mutex);
            requests.clear();
            break;
        }
        const double now = getTimeSec();
        due.clear();
        int m = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            decide(now, requested, lastSynthesised, pending, due);
            m = mode;
            // In automatic play queueAhead empties the queue itself; before the set-up nothing is
            // queued, and the flag waits.
            if (queueReset && synthSetUp && m == 0) {
                synth->clearQueue();
                queueReset = false;
            }
        }
        for (const Notification &n : due) {
            if (n.finished)
                emit si_finished();
            else
                emit si_playPos(n.sample);
        }
        if (m == 1) {
            if (!synthSetUp) {
                // Automatic play starts from silence: its blocks before the
                // start's place sound nothing.
                synthSetUp = true;
                for (CSpecSample &l : local)
                    l.resetBins(true, true, true);
                // synthSetUp is already raised, so a failed set-up is not tried again: the channel
                // is not activated, and queueAhead lets the places pass.
                if (synth->init(output, channelKey, stereo, &formatSpectrum, synthRate, phaseCorrMode, phaseCorrParam,
                                useChannel[0] ? &local[0] : nullptr, nullptr, useChannel[1] ? &local[1] : nullptr,
                                true, nullptr, 10.0, 1.0))
                    output->setChannelActive(channelKey, true);
            }
            queueAhead(*synth, pending, local, mixPools);
        }
        // Sample mode: at most one new sample per block period reaches the synthesiser.
        if (m == 0 && requested != lastSynthesised && now >= lastSynthTime + 1.0 / synthRate) {
            const CSpecSample *given[2] = {&local[0], &local[1]};
            mixPools.clear();
            if (requested < 0) {
                for (CSpecSample &s : local)
                    s.resetBins(true, true, true);
            } else if (callback) {
                callback(userData, requested, local[0], local[1], mixPools);
            } else {
                for (int c = 0; c < 2; ++c)
                    if (useChannel[c])
                        given[c] = &spectrum[c]->sample(requested);
            }
            // Noted before the hand-over, whether or not that succeeds, so the same sample is not
            // fetched at each step. Requests within one block period overwrite requested: at 50
            // Hz, 20, 21 and 22 falling due in the 20 ms after a fetch lead to a fetch of 22
            // alone.
            lastSynthesised = requested;
            lastSynthTime = now;
            const CSpecSample *s0 = useChannel[0] ? given[0] : nullptr;
            const CSpecSample *s1 = useChannel[1] ? given[1] : nullptr;
            if (!synthSetUp) {
                // The first fetch sets the synthesiser up; its mix pools are not used.
                synthSetUp = true;
                if (synth->init(output, channelKey, stereo, &formatSpectrum, synthRate, phaseCorrMode, phaseCorrParam,
                                s0, nullptr, s1, true, nullptr, 10.0, 1.0))
                    output->setChannelActive(channelKey, true);
            } else if (synth->running()) {
                for (const CDurSoundXMixPool &p : mixPools)
                    synth->playWavePool(p.pool, p.volume, p.offsetSec);
                synth->changeSamples(s0, nullptr, s1);
            }
        }
        QThread::msleep(STEP_MS);
    }
}
