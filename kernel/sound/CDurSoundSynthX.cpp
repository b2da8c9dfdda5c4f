#include "kernel/sound/CDurSoundSynthX.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "ProgramClock.h"
#include "Rounding.h"
#include "kernel/sound/CDurSoundSynth.h"
#include "kernel/sound/CSoundOutput.h"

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
    if (isRunning()) {
        stopRequested = true;
        wait();
        stopRequested = false;
    }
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

void CDurSoundSynthX::playAuto(int startSample, double tempo, int loopFirst, int loopEndExcl, double clock,
                               double synthDelaySec, double notifyDelaySec)
{
    if (!initialised)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        autoStartSample = std::clamp(startSample, firstSample, lastSample);
        tempoFactor = tempo;
        loopStart = loopFirst;
        loopEnd = loopEndExcl;
        startClock = clock;
        synthDelay = std::max(0.0, synthDelaySec);
        notifyDelay = std::max(0.0, notifyDelaySec);
        lastNotified = -1;
        lastNotifyTime = 0.0;
        mode = 1;
    }
    if (!isRunning())
        start();
}

void CDurSoundSynthX::playSample(int sample, double time, bool force)
{
    if (!initialised)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        requests.push_back({std::max(0.0, time), sample == INT_MIN ? -1 : std::clamp(sample, firstSample, lastSample),
                            force});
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
    if (m == 1) {
        // The format's spectrum sample rate, truncated to whole samples per second.
        const qint64 R = qint64(formatSpectrum.specSampleRate());
        qint64 u = roundHalfAway64(tempoFactor * (now - startClock) * double(R)) + autoStartSample;
        u = std::max<qint64>(u, autoStartSample);
        const qint64 lo = std::max(loopStart, firstSample);
        const qint64 hi = std::min<qint64>(qint64(lastSample) + 1, loopEnd);
        if (lo < hi) {
            const qint64 r = (u - lo) % (hi - lo);
            u = lo + (r < 0 ? r + (hi - lo) : r);
        }
        if (u <= lastSample) {
            requests.push_back({now + synthDelay, int(u), false});
            if (notifyInterval > 0.0 && u != lastNotified && now >= lastNotifyTime + notifyInterval) {
                pending.push_back({false, now + notifyDelay, int(u)});
                lastNotified = int(u);
                lastNotifyTime = now;
            }
        } else {
            requests.push_back({now + synthDelay, -1, false});
            if (notifyInterval > 0.0 && lastNotified != lastSample) {
                pending.push_back({false, now + notifyDelay, lastSample});
                lastNotified = lastSample;
                lastNotifyTime = now;
            }
            pending.push_back({true, now + notifyDelay, 0});
            mode = 2;
        }
    }
    if (m == 1 || m == 2) {
        while (!pending.empty() && pending.front().time <= now) {
            due.push_back(pending.front());
            pending.pop_front();
        }
    } else {
        pending.clear();
    }
    while (!requests.empty() && requests.front().time <= now) {
        requested = requests.front().sample;
        if (requests.front().force)
            lastSynthesised = INT_MIN;
        requests.pop_front();
    }
}

void CDurSoundSynthX::run()
{
    std::unique_ptr<CDurSoundSynth> synth(new CDurSoundSynth);
    int requested = -1;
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
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            decide(now, requested, lastSynthesised, pending, due);
        }
        for (const Notification &n : due) {
            if (n.finished)
                emit si_finished();
            else
                emit si_playPos(n.sample);
        }
        // At most one new sample per block period reaches the synthesiser.
        if (requested != lastSynthesised && now >= lastSynthTime + 1.0 / synthRate) {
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
                    synth->playWavePool(p.pool, p.volume);
                synth->changeSamples(s0, nullptr, s1);
            }
        }
        QThread::msleep(5);
    }
}
