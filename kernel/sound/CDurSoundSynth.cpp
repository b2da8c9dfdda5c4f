/*
 * Turns spectrum samples into audio blocks on a thread of its own and writes them to one mixer
 * channel. New samples arrive either at once through a single pending slot or through a queue
 * keyed by output position; both end in the pending slot, which is copied into a ring of spectra
 * for every block. Phase correction then works on that ring slot, and synthesis, pool mixing and
 * the write to the mixer follow in that order. The mutex covers only the hand-over of samples and
 * pools, so the synthesis itself runs without it. init has to come first: it sizes all buffers,
 * fills the mixer ahead on the calling thread and only then starts the block loop.
 */
#include "kernel/sound/CDurSoundSynth.h"

#include <algorithm>
#include <cmath>

#include "Rounding.h"
#include "ToolsErr.h"
#include "ValueCodeTables.h"
#include "kernel/sound/CSoundOutput.h"
#include "wave/CFourierTransform.h"
#include "wave/CSineGen.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/CWindowFunc.h"

namespace {

// Blocks of automatic play queued ahead of the one being written.
constexpr int QUEUE_SLOTS = 16;

// Adds an oscillator's block to acc; a frequency outside the generator's band adds nothing.
void addOscillator(std::vector<double> &acc, double frqHz, double ampl, double phase, int sampleRate)
{
    // The generator is built anew for each block and keeps nothing between blocks. A tone is
    // therefore seamless only if the phase passed in already continues the one at the end of the
    // previous block.
    CSineGen gen;
    if (!gen.init(frqHz, ampl, phase, 1.0 / sampleRate))
        return;
    for (double &v : acc)
        v += gen.next();
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares the classes
// held by unique_ptr, and deleting them needs the complete types.
CDurSoundSynth::CDurSoundSynth() = default;

// A power of two has a single bit set, so n & (n - 1) is 0: 1025 bins give 2048 and pass, 1000
// bins give 1998 and fail. One bin would give n = 0, which also passes the bit test, hence the
// separate lower bound.
bool CDurSoundSynth::fftLengthUsable(int numBins)
{
    const int n = 2 * numBins - 2;
    return numBins > 1 && numBins <= (1 << 29) && (n & (n - 1)) == 0;
}

CDurSoundSynth::~CDurSoundSynth()
{
    // The block loop works on members of this object, so the thread must have ended before they
    // are destroyed.
    requestStop();
    wait();
}

bool CDurSoundSynth::init(CSoundOutput *out, int key, bool isStereo, const CWaveSpectrum *spectrum, double synthRate,
                          int corrMode, int corrParam, const CSpecSample *sample0, const OvertoneRows *overtoneRows,
                          const CSpecSample *sample1, bool fftMode, const CWavePool *cyclic, double period,
                          double cyclicVol)
{
    // Everything below is rebuilt without regard to a running block loop, so the old one must be
    // over first. The flag drops shortly before the thread really ends; the wait() after the loop
    // covers that remainder.
    if (isRunningFlag.load()) {
        stopRequested = true;
        while (isRunningFlag.load())
            QThread::msleep(1);
    }
    wait();
    const bool withOvertones = overtoneRows && !overtoneRows->empty();
    auto fail = [this](const QString &text) {
        error = text;
        return false;
    };
    if (!out)
        return fail(tr("Fehler: Kein Sound-Gerät angegeben."));
    if (!spectrum)
        return fail(tr("Fehler: Kein Wave-Spektrum angegeben."));
    // The inverse FFT needs a power-of-two length; a research spectrum may have any bin count.
    if (fftMode && (!spectrum->isFFT() || !fftLengthUsable(spectrum->numFrqs())))
        return fail(tr("Fehler: Spektrum ist kein FFT-Spektrum."));
    // Blocks go to the mixer sample for sample without resampling, so both rates must agree.
    if (spectrum->waveRate() != out->sampleRate())
        return fail(tr("Fehler: Spektrum hat andere Sample-Rate als Sound-Gerät."));
    if (!sample0 && !sample1)
        return fail(tr("Fehler: Kein Wave-Sample angegeben."));
    if ((sample0 && sample0->numFrqs() != spectrum->numFrqs()) ||
        (sample1 && sample1->numFrqs() != spectrum->numFrqs()))
        return fail(tr("Fehler: Angegebenes Sample passt nicht zum Spektrum."));
    if (withOvertones) {
        if (fftMode)
            return fail(tr("Fehler: Obertonstruktur kann nur im Nicht-FFT-Modus abgespielt werden."));
        if (isStereo || sample1)
            return fail(tr("Fehler: Obertonstruktur nur im Mono-Modus und einem Sample verwendbar."));
        if (int(overtoneRows->size()) != spectrum->numFrqs())
            return fail(tr("Fehler: Angegebene Obertonstruktur passt nicht zum Spektrum."));
    }

    output = out;
    channelKey = key;
    stereo = isStereo;
    // Later hand-overs are checked against these two flags, because they decide which rings and
    // buffers exist until the next init.
    hasChannel[0] = sample0 != nullptr;
    hasChannel[1] = sample1 != nullptr;
    outputLatency = out->latencySec();
    phaseCorrMode = corrMode;
    phaseCorrParam = corrParam;
    cyclicPool = cyclic;
    if (cyclicPool) {
        if (!(period > 0.0))
            return fail(tr("Fehler: Ungültige zyklische Einmischzeit."));
        if (cyclicVol < 0.0)
            return fail(tr("Fehler: Ungültige Lautstärkeskalierung für zyklisches Einmischen."));
        cyclicPeriod = period;
        cyclicVolume = cyclicVol;
    }

    numBins = spectrum->numFrqs();
    sampleRate = spectrum->waveRate();
    // Checked in double first, so that a tiny rate cannot overflow the block length.
    const double blockLenExact = synthRate > 0.0 ? std::round(sampleRate / synthRate) : 0.0;
    if (!(synthRate > 0.0) || !(blockLenExact >= 1.0) || blockLenExact > double(1 << 30))
        return fail(tr("Fehler: Ungültige Syntheserate."));
    // The block length is a whole number of samples, so the real block rate is computed back from
    // it. At 44100 Hz a request for 130 blocks per second gives 339 samples and about 130.09
    // blocks per second; timing below must use this value and not synthRate.
    blockLen = int(blockLenExact);
    blocksPerSecond = double(sampleRate) / blockLen;
    fftSize = fftMode ? 2 * numBins - 2 : 0;
    // Only the inverse FFT has to cover a block; oscillators make any length.
    if (fftMode && fftSize < blockLen)
        return fail(tr("Fehler: Wave-Blöcke werden durch iFFT nicht vollständig überdeckt."));
    // With 100 blocks per second and 0.1 s latency this gives 220 slots. In FFT mode the ring must
    // also hold a whole frame plus the block cleared behind it, or a frame would wrap onto its own
    // start: 2048 / 441 + 3 = 7 slots are 3087 samples, enough for 2048 + 441.
    ringSamples = roundHalfAway(blocksPerSecond * (outputLatency + 2.0)) + 10;
    if (fftMode)
        ringSamples = std::max(ringSamples, fftSize / blockLen + 3);
    olaLen = ringSamples * blockLen;

    // Ring spectra: consecutive slots one block apart, so the phase correction
    // advances phases by the synthesis hop.
    for (int c = 0; c < 2; ++c) {
        ringSpectrum[c].reset();
        // Mono output always uses slot 0, even when only sample1 was given; convertSamples puts
        // that sample there too.
        const bool synthesised = stereo ? hasChannel[c] : c == 0;
        if (!synthesised)
            continue;
        ringSpectrum[c].reset(new CWaveSpectrum);
        CWaveSpectrum &ring = *ringSpectrum[c];
        ring.setSize(ringSamples, numBins);
        ring.setFrqs(spectrum->frqs());
        ring.setSpecSampleRate(blocksPerSecond);
        ring.setWaveRate(sampleRate);
        ring.setIsFFT(spectrum->isFFT());
        ring.setPhaseTimeOffset(spectrum->phaseTimeOffset());
        ring.setSampleTimes(0, -1);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        for (CSpecSample &s : pendingSample) {
            s.setNumFrqs(numBins);
            s.resetBins(true, true, true);
        }
        // Must follow the ring set-up, since mixing two samples to mono goes through
        // ringSpectrum[0].
        setPending(sample0, fftMode ? nullptr : overtoneRows, sample1);
        pendingPools.clear();
        pendingPools.reserve(32);
        activePools.clear();
        activePools.reserve(32);
        queue.resize(QUEUE_SLOTS);
        for (QueuedSample &q : queue) {
            for (CSpecSample &qs : q.samples)
                qs.setNumFrqs(numBins);
            q.pools.reserve(8);
        }
        queueHead = 0;
        queueCount = 0;
    }

    fft.reset();
    window.reset();
    useWindow = spectrum->windowKind();
    if (fftMode) {
        fft.reset(new CFourierTransform(fftSize));
        // The window follows the ratio of hop to frame. A hop of 441 in a frame of 2048 is 0.215
        // and takes the triangle with parameter 882; a hop of 1024 is 0.5 and takes the Gaussian.
        if (useWindow != 0 && double(blockLen) / fftSize < 0.3) {
            windowKind = CWindowFunc::Triangle;
            windowParam = 2.0 * blockLen;
        } else if (useWindow != 0) {
            windowKind = CWindowFunc::Gaussian;
            windowParam = 2.5;
        } else {
            windowKind = CWindowFunc::Rectangle;
            windowParam = spectrum->windowParam();
        }
        window.reset(new CWindowFunc(fftSize, windowKind, windowParam));
    }

    accumulator.assign(fftMode ? 0 : size_t(blockLen), 0.0);
    fftBuffer.assign(size_t(fftSize), std::complex<double>());
    for (int c = 0; c < 2; ++c) {
        outBlock[c].assign(size_t(blockLen), 0.0f);
        const bool ola = fftMode && ringSpectrum[c];
        olaSignal[c].assign(ola ? size_t(olaLen) : 0, 0.0);
        olaWeight[c].assign(ola ? size_t(olaLen) : 0, 0.0);
    }

    if (!cyclicPool) {
        cyclicPos = std::numeric_limits<double>::max();
    } else {
        // The maximum value marks that no cyclic pool was in use. Only then does the count start
        // at minus one period, so the pool first sounds a full period later; a repeated init with
        // a cyclic pool carries on from the position reached.
        if (cyclicPos == std::numeric_limits<double>::max())
            cyclicPos = -cyclicPeriod;
        // Scaled so that the decay per second does not depend on the block rate: 100 blocks per
        // second give 0.99 per block, 50 give about 0.98, and both leave about 0.37 after a
        // second.
        envelopeDecay = std::pow(0.99, 100.0 / blocksPerSecond);
        envelope = 0.0;
    }

    // Pre-roll: the mixer gets one latency of silence while the rings and
    // phases warm up, so the first audible block already overlaps earlier frames.
    ringIndex = 0;
    // The first block has no predecessor in the ring to continue from, so it keeps its phases
    // uncorrected.
    synthesizeBlock(false, true);
    while (output->channelNeedsData(channelKey))
        synthesizeBlock(true, true);

    // Both flags are set before the thread starts. A leftover stop request would end the loop at
    // once, and with the running flag already up, changeSamples and queueSamples are accepted as
    // soon as init returns.
    stopRequested = false;
    isRunningFlag = true;
    start(QThread::TimeCriticalPriority);
    return true;
}

void CDurSoundSynth::convertSamples(const CSpecSample *sample0, const CSpecSample *sample1, CSpecSample out[2])
{
    if (stereo) {
        if (sample0)
            out[0].copyFrom(*sample0);
        if (sample1)
            out[1].copyFrom(*sample1);
    } else if (sample0 && sample1) {
        ringSpectrum[0]->getMonoSample(*sample0, *sample1, out[0]);
    } else {
        out[0].copyFrom(sample0 ? *sample0 : *sample1);
    }
}

// Without overtone rows the pending table is emptied, so the oscillators return to the bins' own
// amplitudes. In FFT mode the table is left alone because nothing reads it.
void CDurSoundSynth::setPending(const CSpecSample *sample0, const OvertoneRows *overtoneRows,
                                const CSpecSample *sample1)
{
    convertSamples(sample0, sample1, pendingSample);
    if (fftSize == 0)
        pendingOvertones = overtoneRows ? *overtoneRows : OvertoneRows();
}

// Entries must be queued in ascending position order, because the block loop looks only at the
// head and an early entry behind a later one would have to wait for it. Samples and pool entries
// are copied into the slot, while the pools themselves are only pointed to.
bool CDurSoundSynth::queueSamples(qint64 position, const CSpecSample *sample0, const CSpecSample *sample1,
                                  const std::vector<CDurSoundXMixPool> &pools)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!isRunningFlag.load() || queueCount >= int(queue.size()))
        return false;
    if ((sample0 != nullptr) != hasChannel[0] || (sample1 != nullptr) != hasChannel[1])
        ERR("CDurSoundSynth::queueSamples - Inconsistency error with init");
    if ((sample0 && sample0->numFrqs() != numBins) || (sample1 && sample1->numFrqs() != numBins))
        ERR("CDurSoundSynth::queueSamples - Invalid sample size");
    // The free slot lies behind the last used one, wrapping round: with 16 slots, head 14 and 3
    // entries, the next is slot 1.
    QueuedSample &q = queue[size_t((queueHead + queueCount) % int(queue.size()))];
    q.position = position;
    convertSamples(sample0, sample1, q.samples);
    q.pools.clear();
    // Null pools are skipped, and those beyond the reserved capacity are dropped rather than
    // letting the list grow.
    for (const CDurSoundXMixPool &p : pools)
        if (p.pool && q.pools.size() < q.pools.capacity())
            q.pools.push_back(p);
    ++queueCount;
    return true;
}

void CDurSoundSynth::clearQueue()
{
    // Only the indices are reset, so the slots keep their buffers. A sample already moved to the
    // pending slot goes on sounding.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    queueHead = 0;
    queueCount = 0;
}

void CDurSoundSynth::changeSamples(const CSpecSample *sample0, const OvertoneRows *overtoneRows,
                                   const CSpecSample *sample1)
{
    // There is one pending slot, so of several calls between two blocks only the last is heard.
    // When the thread is not running the call has no effect.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!isRunningFlag.load())
        return;
    if ((sample0 != nullptr) != hasChannel[0] || (sample1 != nullptr) != hasChannel[1])
        ERR("CDurSoundSynth::changeSamples - Inconsistency error with init");
    if ((sample0 && sample0->numFrqs() != numBins) || (sample1 && sample1->numFrqs() != numBins))
        ERR("CDurSoundSynth::changeSamples - Invalid sample size");
    if (overtoneRows && !overtoneRows->empty()) {
        if (fftSize > 0)
            ERR("CDurSoundSynth::changeSamples - Use of overtone vector is only possible in none-fft-mode");
        if (stereo || sample1)
            ERR("CDurSoundSynth::changeSamples - Use of overtone vector is only possible in mono-mode and with one "
                "sample");
        if (int(overtoneRows->size()) != numBins)
            ERR("CDurSoundSynth::changeSamples - Invalid size of overtone vector");
    }
    setPending(sample0, overtoneRows, sample1);
}

void CDurSoundSynth::playWavePool(const CWavePool *pool, double volume, double offsetSec)
{
    if (!pool)
        ERR("CDurSoundSynth::playWavePool - No wave pool specified");
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The start position is fixed only when the next block takes the entry. Entries still waiting
    // here are discarded by init.
    pendingPools.push_back({pool, volume, offsetSec});
}

void CDurSoundSynth::run()
{
    while (!stopRequested.load()) {
        while (!stopRequested.load() && output->channelNeedsData(channelKey))
            synthesizeBlock(true, false);
        // Asleep until the next block is due (at most 20 ms, so a stop is seen
        // soon): polling every millisecond costs more than the synthesis.
        const double waitSec = output->channelNeedsDataInSec(channelKey);
        // The lower bound keeps the loop from spinning when the wait is zero or negative: it then
        // sleeps 1 ms, while 0.05 s is cut to 20 ms.
        QThread::usleep((unsigned long)(std::clamp(waitSec, 0.001, 0.020) * 1e6));
    }
    releaseBuffers();
    // Cleared last, because init waits for this flag before it rebuilds the buffers released
    // above.
    isRunningFlag = false;
}

void CDurSoundSynth::releaseBuffers()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    ringSpectrum[0].reset();
    ringSpectrum[1].reset();
    fft.reset();
    window.reset();
}

void CDurSoundSynth::synthesizeBlock(bool phaseCorrection, bool mute)
{
    // Read once per block, so that the choice of queued samples and the start of new pools refer
    // to the same position.
    const qint64 writePos = output->channelWritePos(channelKey);
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // Queued samples whose place has come: the latest of them is this block's.
        while (queueCount > 0 && queue[size_t(queueHead)].position <= writePos) {
            // Each due entry overwrites the pending sample but adds its pools, so a late block
            // skips samples without losing clicks. With entries at 0, 441 and 882 and a block at
            // 500, the first two are taken, the second one sounds and the third stays.
            QueuedSample &q = queue[size_t(queueHead)];
            for (int c = 0; c < 2; ++c)
                if (ringSpectrum[c])
                    pendingSample[c].copyFrom(q.samples[c]);
            for (const CDurSoundXMixPool &p : q.pools)
                if (pendingPools.size() < pendingPools.capacity())
                    pendingPools.push_back(p);
            queueHead = (queueHead + 1) % int(queue.size());
            --queueCount;
        }
        // The pending sample is copied and not consumed, which is why an unchanged sample feeds
        // block after block.
        for (int c = 0; c < 2; ++c)
            if (ringSpectrum[c])
                ringSpectrum[c]->sample(ringIndex).copyFrom(pendingSample[c]);
        if (fftSize == 0)
            overtones = pendingOvertones;
        for (const CDurSoundXMixPool &p : pendingPools) {
            // Beyond a few seconds either way nothing of a click would sound anyway.
            const qint64 offset = std::isnan(p.offsetSec)
                                      ? qint64(fftSize / 2)
                                      : roundHalfAway64(std::clamp(p.offsetSec, -10.0, 10.0) * sampleRate);
            activePools.push_back({p.pool, p.volume, writePos + offset});
        }
        pendingPools.clear();
    }
    if (phaseCorrection) {
        if (ringSpectrum[0] && ringSpectrum[1])
            CWaveSpectrum::correctStereoPhases(*ringSpectrum[0], *ringSpectrum[1], ringIndex, ringIndex,
                                               phaseCorrMode, phaseCorrParam);
        else
            for (auto &ring : ringSpectrum)
                if (ring)
                    ring->correctPhases(ringIndex, ringIndex, phaseCorrMode, phaseCorrParam);
    }
    for (int c = 0; c < 2; ++c) {
        if (!ringSpectrum[c])
            std::fill(outBlock[c].begin(), outBlock[c].end(), 0.0f);
        else if (fftSize > 0)
            synthesizeFFT(c);
        else
            synthesizeOscillators(c);
    }
    // Muting comes after the synthesis, so the overlap sums still build up. It comes before the
    // cyclic mix, which then measures silence and leaves the envelope at 0 during the pre-roll.
    if (mute)
        for (std::vector<float> &b : outBlock)
            std::fill(b.begin(), b.end(), 0.0f);
    mixCyclicPool();
    mixActivePools(writePos);
    if (stereo)
        output->writeBufferData(channelKey, &outBlock[0], &outBlock[1]);
    else
        output->writeBufferData(channelKey, &outBlock[0], &outBlock[0]);
    if (++ringIndex == ringSamples)
        ringIndex = 0;
}

void CDurSoundSynth::synthesizeFFT(int c)
{
    const CWaveSpectrum &ring = *ringSpectrum[c];
    ring.getFFTValues(ring.sample(ringIndex), fftBuffer);
    fft->inverse(fftBuffer);
    float *out = outBlock[c].data();
    // Without a window the frames do not overlap: the first blockLen values are the block and the
    // rest of the frame is discarded.
    if (useWindow == 0) {
        for (int i = 0; i < blockLen; ++i)
            out[i] = float(fftBuffer[size_t(i)].real());
        return;
    }
    double *signal = olaSignal[c].data();
    double *weight = olaWeight[c].data();
    // The frame starts at this block's place in the overlap ring and reaches into the following
    // ones. Later frames start further on, so this block's cells are final once the frame has been
    // added.
    int p = ringIndex * blockLen;
    for (int k = 0; k < fftSize; ++k) {
        const double w = window->value(k);
        signal[p] += w * fftBuffer[size_t(k)].real();
        weight[p] += w;
        if (++p == olaLen)
            p = 0;
    }
    // The cells the next frame reaches first start from zero.
    for (int i = 0; i < blockLen; ++i) {
        signal[p] = 0.0;
        weight[p] = 0.0;
        if (++p == olaLen)
            p = 0;
    }
    const int base = ringIndex * blockLen;
    for (int i = 0; i < blockLen; ++i) {
        const double w = weight[base + i];
        // Dividing by the summed window weights keeps the level even, however many frames overlap
        // here. Where the weight is 0 the plain sum is used, which avoids a division by zero.
        out[i] = float(w > 0.0 ? signal[base + i] / w : signal[base + i]);
    }
}

void CDurSoundSynth::synthesizeOscillators(int c)
{
    const CWaveSpectrum &ring = *ringSpectrum[c];
    const CSpecSample &sample = ring.sample(ringIndex);
    std::fill(accumulator.begin(), accumulator.end(), 0.0);
    for (int j = 0; j < numBins; ++j) {
        const CSpecBin &bin = sample.bins[size_t(j)];
        const double a = decodeAmplCode(bin.ampl);
        if (a == 0.0)
            continue;
        const double f0 = ring.frq(j);
        // A bin at 0 Hz is a constant offset, added directly instead of through an oscillator.
        if (f0 == 0.0) {
            for (double &v : accumulator)
                v += a;
            continue;
        }
        const double frq = f0 + decodeDevCode(bin.dev);
        const double phase = decodePhaseCode(bin.phase);
        // With overtone rows the bin's own amplitude only decides whether it sounds; the levels
        // come from the row. Frequency and phase are both multiplied by h, so the harmonics stay
        // locked to the fundamental: 222 Hz gives 666 Hz at three times the phase for h = 3.
        if (!overtones.empty() && c == 0) {
            for (int h = 1; h <= 16; ++h) {
                const double amplH = overtones[size_t(j)][size_t(h - 1)];
                if (amplH != 0.0)
                    addOscillator(accumulator, h * frq, amplH, h * phase, sampleRate);
            }
        } else {
            addOscillator(accumulator, frq, a, phase, sampleRate);
        }
    }
    std::transform(accumulator.begin(), accumulator.end(), outBlock[c].begin(),
                   [](double v) { return float(v); });
}

void CDurSoundSynth::mixCyclicPool()
{
    if (!cyclicPool)
        return;
    const int outChannels = stereo ? 2 : 1;
    double half = 0.0;
    for (int c = 0; c < outChannels; ++c) {
        const auto mm = std::minmax_element(outBlock[c].begin(), outBlock[c].end());
        // Half the peak-to-peak range of the louder channel measures the level, so a constant
        // offset does not count. The smoothing makes the gain follow slowly: a steady 0.5 at a
        // decay of 0.99 raises the envelope to only 0.005 after one block.
        half = std::max(half, (double(*mm.second) - double(*mm.first)) / 2.0);
    }
    envelope = (1.0 - envelopeDecay) * half + envelopeDecay * envelope;
    const double gain = cyclicVolume * envelope;
    const int len = cyclicPool->numSamples();
    for (int i = 0; i < blockLen; ++i) {
        const double t = cyclicPos + double(i) / sampleRate;
        if (t < 0.0)
            continue;
        const int64_t index = roundHalfAway64(t / cyclicPool->sampleTime());
        if (index >= len)
            break;
        const float v = float(cyclicPool->samples[size_t(index)] * gain);
        for (int c = 0; c < outChannels; ++c)
            outBlock[c][size_t(i)] += v;
    }
    // The position moves in whole blocks and restarts at a block start, so the period is in effect
    // rounded up: 1.005 s at 100 blocks per second repeats every 1.01 s. A pool longer than the
    // period is cut off at the restart.
    cyclicPos += 1.0 / blocksPerSecond;
    if (cyclicPos >= cyclicPeriod)
        cyclicPos = 0.0;
}

void CDurSoundSynth::mixActivePools(qint64 writePos)
{
    const int outChannels = stereo ? 2 : 1;
    for (size_t a = 0; a < activePools.size();) {
        const ActivePool &ap = activePools[a];
        // Negative while the start is still ahead. For a start 1024 samples on and blocks of 441,
        // two blocks pass untouched and the third begins the pool at its sample 142.
        const double t0 = double(writePos - ap.startPos) / sampleRate;
        const int len = ap.pool->numSamples();
        bool finished = false;
        for (int i = 0; i < blockLen; ++i) {
            const double t = t0 + double(i) / sampleRate;
            if (t < 0.0)
                continue;
            const int64_t index = roundHalfAway64(t / ap.pool->sampleTime());
            if (index >= len) {
                finished = true;
                break;
            }
            const float v = float(ap.pool->samples[size_t(index)] * ap.volume);
            for (int c = 0; c < outChannels; ++c)
                outBlock[c][size_t(i)] += v;
        }
        // Erasing moves the next entry to index a, so a advances only when nothing was erased. A
        // pool whose last sample falls on the end of a block is removed one block later.
        if (finished)
            activePools.erase(activePools.begin() + std::ptrdiff_t(a));
        else
            ++a;
    }
}
