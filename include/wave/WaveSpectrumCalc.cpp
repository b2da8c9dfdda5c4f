#include "wave/WaveSpectrumCalc.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "CBackgrWorkProt.h"
#include "ParallelFor.h"
#include "Rounding.h"
#include "Areas.h"
#include "ToolsNum.h"
#include "ValueCodeTables.h"
#include "wave/CFourierTransform.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/CWindowFunc.h"

namespace {

QString trSpec(const char *text)
{
    return QCoreApplication::translate("Wave_createFFTSpectrumFromPool", text);
}

// Start of sample k's window relative to the area start: the nominal time in
// whole wave samples, rounded down to a whole number of decimation steps.
qint64 windowOffset(qint64 k, double specSampleTime, int waveRate, int decimation)
{
    const qint64 nominal = roundHalfAway64(double(k) * specSampleTime / (1.0 / waveRate));
    return decimation * (nominal / decimation);
}

// The decimation w and the decimated FFT size n for the band limit maxFrq
// (0: none): halved while the rate divides and the halved band still covers
// maxFrq, down to 2.
void decimation(int rate, double maxFrq, int &w, int &n)
{
    if (maxFrq == 0.0 || n == 2)
        return;
    while (rate % (2 * w) == 0 && !(maxFrq > rate * 0.5 / w * 0.5)) {
        n /= 2;
        w *= 2;
        if (n == 2)
            break;
    }
}

// The windows that fit into the area, at most limit.
qint64 windowCount(int areaStart, int areaEnd, int fftSize, double specSampleTime, int rate, int w, qint64 limit)
{
    qint64 count = 0;
    while (count < limit && qint64(areaStart) + windowOffset(count, specSampleTime, rate, w) + fftSize - 1 <= areaEnd)
        ++count;
    return count;
}

// Everything the chunks share: fixed before they start, then only read, except
// the spectrum's samples (each written by the worker of its chunk).
struct SpectrumJob
{
    // The regrouping's fixed parameters: a short window of a quarter length,
    // spread over 3 bins, blended into the bins from 10 on, fully (by half)
    // from bin 80 on.
    static constexpr int SHORT_WINDOW_DIVISOR = 4;
    static constexpr int REGROUP_SPREAD_HALF_WIDTH = 1;
    static constexpr int BLEND_START_BIN = 10;
    static constexpr int BLEND_END_BIN = 80;
    static constexpr double BLEND_MAX = 0.5;

    const CWavePool *pool0 = nullptr;
    const CWavePool *pool1 = nullptr;
    int stereoMode = 0;
    int areaStart = 0;
    int fftSize = 0;          // N, in wave samples
    int decimatedFFTSize = 0; // n
    int decimation = 1;       // w
    int waveRate = 0;
    double specSampleRate = 0.0;
    double specSampleTime = 0.0;
    int windowKind = 0;
    double windowParam = 0.0;
    int numSamples = 0;
    int numFrqs = 0;
    bool regroup = false;

    CWaveSpectrum *spectrum = nullptr;
    std::unique_ptr<CFourierTransform> fft;
    std::unique_ptr<CFourierTransform> shortFft;
    CWindowFunc window;
    CWindowFunc shortWindow;
    std::vector<double> blend; // per bin, regrouping only
    // The deviation table when the workers fill the deviations; null: they are
    // computed over the whole spectrum afterwards.
    const CSpecDevTable *devs = nullptr;

    int chunkSize = 1;
    int numChunks = 0;

    int chunkFirst(int c) const { return c * chunkSize; }
    int chunkLast(int c) const { return std::min(numSamples - 1, (c + 1) * chunkSize - 1); }
};

// One worker's buffers, kept over all the chunks it computes.
struct SpectrumScratch
{
    explicit SpectrumScratch(const SpectrumJob &job);

    std::vector<float> x;
    ComplexVec cx;
    // The regrouping: two consecutive samples of the short-window spectrum.
    int shortFftSize;
    int shortBins;
    int shortOffset;
    CWaveSpectrum shortSpec;
    std::vector<float> y;
    ComplexVec cy;
    std::vector<double> old;
    CSpecSample regrouped;
};

SpectrumScratch::SpectrumScratch(const SpectrumJob &job)
    : x(size_t(job.fftSize)),
      cx(size_t(job.fftSize)),
      shortFftSize(job.regroup ? job.fftSize / SpectrumJob::SHORT_WINDOW_DIVISOR : 2),
      shortBins(job.regroup ? job.decimatedFFTSize / SpectrumJob::SHORT_WINDOW_DIVISOR : 2),
      shortOffset(job.fftSize / 2 - shortFftSize / 2),
      y(size_t(shortFftSize)),
      cy(size_t(shortFftSize)),
      old(size_t(job.numFrqs), 0.0),
      regrouped(job.numFrqs)
{
    const int rate = job.waveRate;
    const int w = job.decimation;
    shortSpec.setSize(2, shortBins / 2 + 1);
    shortSpec.setFrqsFFT(rate / w, shortBins);
    shortSpec.setSpecSampleRate(job.specSampleRate);
    shortSpec.setWaveRate(rate / w);
    shortSpec.setIsFFT(true);
    shortSpec.setWindow(job.windowKind, job.windowParam);
    if (job.windowKind == CWindowFunc::Gaussian)
        shortSpec.setPhaseTimeOffset(shortFftSize * 0.5 / rate);
}

// count mono samples of the stereo mode from wave sample start on. Inside the
// pools the loop reads them directly (the same arithmetic as
// getWavePoolStToMoSample, which takes the samples at the edges).
void monoSamples(const SpectrumJob &job, qint64 start, int count, float *out)
{
    const CWavePool *l = job.pool0;
    const CWavePool *r = job.pool1;
    auto inside = [start, count](const CWavePool *p) {
        return start >= 0 && start + count <= qint64(p->numSamples());
    };
    switch (job.stereoMode) {
    case WAVEPOOL_ST_MEAN:
    case WAVEPOOL_ST_KARAOKE:
        if (inside(l) && inside(r)) {
            const float *a = l->samples.data() + start;
            const float *b = r->samples.data() + start;
            if (job.stereoMode == WAVEPOOL_ST_MEAN) {
                for (int i = 0; i < count; ++i) {
                    const float s = a[i] + b[i];
                    out[i] = float(double(s) * 0.5);
                }
            } else {
                for (int i = 0; i < count; ++i) {
                    const float s = a[i] - b[i];
                    out[i] = float(double(s) * 0.5);
                }
            }
            return;
        }
        break;
    case WAVEPOOL_ST_LEFT:
        if (inside(l)) {
            std::copy(l->samples.data() + start, l->samples.data() + start + count, out);
            return;
        }
        break;
    case WAVEPOOL_ST_RIGHT:
        if (inside(r)) {
            std::copy(r->samples.data() + start, r->samples.data() + start + count, out);
            return;
        }
        break;
    default:
        break;
    }
    for (int i = 0; i < count; ++i)
        out[i] = getWavePoolStToMoSample(l, r, job.stereoMode, int(start + i));
}

// The windowed, mean-free FFT of count mono samples from start on into cx;
// returns the mean. The sum runs in sample order.
double windowedFFT(const SpectrumJob &job, const CFourierTransform &fft, const CWindowFunc &window, qint64 start,
                   int count, std::vector<float> &x, ComplexVec &cx)
{
    monoSamples(job, start, count, x.data());
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += x[size_t(i)];
    const double mean = sum / count;
    const double *weights = window.weights().data();
    for (int i = 0; i < count; ++i)
        cx[size_t(i)] = std::complex<double>(weights[i] * (x[size_t(i)] - mean), 0.0);
    fft.forward(cx);
    return mean;
}

// Samples first..last: their spectra, the regrouping (which needs the short
// spectrum of sample last + 1 too) and, when the table is there, the deviations
// of first..last - 1 (the last one needs the next chunk's phases).
void computeChunk(SpectrumJob &job, SpectrumScratch &s, int first, int last)
{
    const int n = job.decimatedFFTSize;
    const int rate = job.waveRate;
    const double waveSampleTime = 1.0 / rate;
    CWaveSpectrum &spec = *job.spectrum;
    const int L = s.shortBins;

    for (int v = first; v <= last + 1; ++v) {
        const qint64 offset = windowOffset(v, job.specSampleTime, rate, job.decimation);
        const qint64 start = offset + job.areaStart;
        if (v <= last) {
            const double mean = windowedFFT(job, *job.fft, job.window, start, job.fftSize, s.x, s.cx);
            CSpecSample &smp = spec.sample(v);
            smp.setNumFrqs(job.numFrqs);
            spec.fillFromFFT(smp, s.cx, n);
            smp.bins[0].ampl = encodeAmplCode(mean);
        }
        if (job.regroup && v < job.numSamples) {
            CSpecSample &s0 = s.shortSpec.sample(0);
            CSpecSample &s1 = s.shortSpec.sample(1);
            if (v > first)
                s0.copyFrom(s1);
            const double mean =
                windowedFFT(job, *job.shortFft, job.shortWindow, start + s.shortOffset, s.shortFftSize, s.y, s.cy);
            s.shortSpec.fillFromFFT(s1, s.cy, L);
            s1.bins[0].ampl = encodeAmplCode(mean);
            if (v > first) {
                const double tv = double(offset) * waveSampleTime;
                s1.time = tv - spec.timeOfSample(v - 1);
                CSpecSample &prev = spec.sample(v - 1);
                for (int i = 0; i < job.numFrqs; ++i)
                    s.old[size_t(i)] = decodeAmplCode(prev.bins[size_t(i)].ampl);
                s.shortSpec.calcSampleFrqDeviations(0);
                // Only the regrouped amplitudes are blended in.
                spec.regroupRealFrqs(s.shortSpec, s0, s.regrouped, SpectrumJob::REGROUP_SPREAD_HALF_WIDTH, false);
                for (int i = 0; i < job.numFrqs; ++i) {
                    const double g = job.blend[size_t(i)];
                    prev.bins[size_t(i)].ampl = encodeAmplCode((1.0 - g) * s.old[size_t(i)] +
                                                               g * decodeAmplCode(s.regrouped.bins[size_t(i)].ampl));
                }
            }
        }
        if (job.devs && v > first && v <= last)
            job.devs->applyToSample(spec, v - 1);
    }
}

} // namespace

int Wave_calcFFTSize(double seconds, int waveRate)
{
    const double v = double(waveRate) * seconds;
    // Windows beyond 2^30 samples are not meaningful; the clamp keeps the
    // rounding inside int.
    if (!(v > 2.0))
        return 2;
    const int a = v > double(1 << 30) ? (1 << 30) : roundHalfAway(v);
    if (a <= 2)
        return 2;
    const double e = logBase(2.0, a);
    const int lower = roundHalfAway(std::pow(2.0, std::floor(e)));
    const int upper = roundHalfAway(std::pow(2.0, std::ceil(e)));
    return (upper - a < a - lower) ? upper : lower;
}

bool Wave_fftSpectrumCounts(int waveRate, int areaStart, int areaEnd, int fftSize, double specSampleRate,
                            double maxFrq, int maxFrames, int &numSamples, int &numFrqs)
{
    numSamples = numFrqs = 0;
    if (waveRate <= 0 || areaEnd < areaStart || fftSize < 2 || !isPowerOf(2, fftSize) || !(specSampleRate > 0.0) ||
        !std::isfinite(specSampleRate) || maxFrames < 0)
        return false;
    int w = 1;
    int n = fftSize;
    decimation(waveRate, maxFrq, w, n);
    const qint64 count =
        windowCount(areaStart, areaEnd, fftSize, 1.0 / specSampleRate, waveRate, w, qint64(maxFrames) + 1);
    if (count == 0)
        return false;
    numSamples = int(count);
    numFrqs = n / 2 + 1;
    return true;
}

CWaveSpectrum *Wave_createFFTSpectrumFromPool(const CWavePool *pool0, const CWavePool *pool1, int stereoMode,
                                              int areaStart, int areaEnd, int fftSize, double specSampleRate,
                                              int windowKind, double windowParam, bool calcDevs, bool regroup,
                                              double maxFrq, QString *error, CBackgrWorkProt *prot, int numParts)
{
    auto fail = [error](const QString &msg) -> CWaveSpectrum * {
        if (error)
            *error = msg;
        return nullptr;
    };
    if (stereoMode < 0 || stereoMode > 3)
        return fail(trSpec("Fehler: Ungültiger Stereomodus."));
    if (stereoMode != 2 && !pool0)
        return fail(trSpec("Fehler: Kein Wave-Pool 0 angegeben."));
    if (stereoMode != 1 && !pool1)
        return fail(trSpec("Fehler: Kein Wave-Pool 1 angegeben."));
    if (areaEnd < areaStart)
        return fail(trSpec("Fehler: Ungültiger Bereich im Wave-Pool."));
    if ((stereoMode == 0 || stereoMode == 3) && pool0->getSampleRate() != pool1->getSampleRate())
        return fail(trSpec("Fehler: Wave-Sample-Rate der beiden Pools stimmt nicht überein."));
    const int rate = stereoMode == 2 ? pool1->getSampleRate() : pool0->getSampleRate();
    // A rate of 0 would put every window at the same place and let the sample
    // count grow without end.
    if (rate <= 0)
        return fail(trSpec("Fehler: Ungültige Sample-Rate des Wave-Pools."));
    if (fftSize < 2 || !isPowerOf(2, fftSize))
        return fail(trSpec("Fehler: Unzulässige Größe für FFT-Fenster."));
    if (!(specSampleRate > 0.0) || !std::isfinite(specSampleRate))
        return fail(trSpec("Fehler: Unzulässige Sample-Rate für Spektrum-Samples."));

    int w = 1;
    int n = fftSize;
    decimation(rate, maxFrq, w, n);

    const double T = 1.0 / specSampleRate;
    const qint64 count = windowCount(areaStart, areaEnd, fftSize, T, rate, w, std::numeric_limits<int>::max());
    if (count == 0)
        return fail(trSpec("Fehler: Bereich des Wave-Pools ist zu klein, so dass sich kein einziges "
                           "Spektrum-Sample bilden lässt."));
    const int numSamples = int(count);
    const int numFrqs = n / 2 + 1;
    if (regroup && (n / 4 < 2 || numFrqs - 1 < 80))
        regroup = false;

    auto spectrum = std::make_unique<CWaveSpectrum>();
    spectrum->setSizeUnfilled(numSamples, numFrqs);
    spectrum->setSpecSampleRate(specSampleRate);
    spectrum->setFrqsFFT(rate / w, n);
    spectrum->setWaveRate(rate / w);
    spectrum->setIsFFT(true);
    spectrum->setWindow(windowKind, windowParam);
    if (windowKind == CWindowFunc::Gaussian)
        spectrum->setPhaseTimeOffset(fftSize * 0.5 / rate);
    // Each sample's window start in seconds from the area start, in whole wave
    // samples: known before any sample is computed, so the deviation table can
    // be built first.
    const double waveSampleTime = 1.0 / rate;
    for (int v = 0; v < numSamples; ++v)
        spectrum->sample(v).time = double(windowOffset(v, T, rate, w)) * waveSampleTime;

    SpectrumJob job;
    job.pool0 = pool0;
    job.pool1 = pool1;
    job.stereoMode = stereoMode;
    job.areaStart = areaStart;
    job.fftSize = fftSize;
    job.decimatedFFTSize = n;
    job.decimation = w;
    job.waveRate = rate;
    job.specSampleRate = specSampleRate;
    job.specSampleTime = T;
    job.windowKind = windowKind;
    job.windowParam = windowParam;
    job.numSamples = numSamples;
    job.numFrqs = numFrqs;
    job.regroup = regroup;
    job.spectrum = spectrum.get();
    job.fft = std::make_unique<CFourierTransform>(fftSize);
    job.window.init(fftSize, windowKind, windowParam);
    const int shortSize = regroup ? fftSize / SpectrumJob::SHORT_WINDOW_DIVISOR : 2;
    job.shortFft = std::make_unique<CFourierTransform>(shortSize);
    job.shortWindow.init(shortSize, windowKind, windowParam);
    job.blend.assign(size_t(numFrqs), 0.0);
    if (regroup) {
        const int b0 = SpectrumJob::BLEND_START_BIN;
        const int b1 = SpectrumJob::BLEND_END_BIN;
        for (int i = 0; i < numFrqs; ++i) {
            if (i <= b0)
                job.blend[size_t(i)] = 0.0;
            else if (i < b1)
                job.blend[size_t(i)] = double(i - b0) / (b1 - b0) * SpectrumJob::BLEND_MAX;
            else
                job.blend[size_t(i)] = SpectrumJob::BLEND_MAX;
        }
    }
    CSpecDevTable devs;
    if (calcDevs && devs.prepare(*spectrum, CSpecDevTable::DEFAULT_MAX_ENTRIES)) {
        parallelFor(0, devs.numFrqs() - 1, [&devs, &spectrum](int k) { devs.fillBin(*spectrum, k); });
        job.devs = &devs;
    }

    // Chunks of a few dozen samples handed out one by one, so that a worker
    // slowed by other load holds up little at the end; numParts only sets how
    // finely the samples are cut.
    const int numWorkers = std::max(1, numParts > 0 ? numParts : getThreadCount());
    job.chunkSize = std::clamp((numSamples + 4 * numWorkers - 1) / (4 * numWorkers), 1, 32);
    job.numChunks = (numSamples + job.chunkSize - 1) / job.chunkSize;
    // A worker's buffers serve every chunk it computes: they are taken from and
    // given back to a list of spare ones.
    std::mutex spareMutex;
    std::vector<std::unique_ptr<SpectrumScratch>> spare;
    auto computeChunkOf = [&](int c) {
        std::unique_ptr<SpectrumScratch> scratch;
        {
            std::lock_guard<std::mutex> lock(spareMutex);
            if (!spare.empty()) {
                scratch = std::move(spare.back());
                spare.pop_back();
            }
        }
        if (!scratch)
            scratch = std::make_unique<SpectrumScratch>(job);
        computeChunk(job, *scratch, job.chunkFirst(c), job.chunkLast(c));
        std::lock_guard<std::mutex> lock(spareMutex);
        spare.push_back(std::move(scratch));
    };
    // The first report comes at once, so that a spectrum done within the loop's
    // first 20 ms can still be cancelled.
    const bool cancelled = prot && (!prot->setProgress(0.0) ||
                                    !parallelForProt(0, job.numChunks - 1, computeChunkOf, prot));
    if (!prot)
        parallelFor(0, job.numChunks - 1, computeChunkOf);
    if (cancelled) {
        if (error)
            *error = QStringLiteral("CANCEL");
        return nullptr;
    }
    if (regroup && numSamples > 1) {
        std::vector<CSpecBin> &last = spectrum->sample(numSamples - 1).bins;
        const std::vector<CSpecBin> &before = spectrum->sample(numSamples - 2).bins;
        for (int i = 0; i < numFrqs; ++i)
            last[size_t(i)].ampl = before[size_t(i)].ampl;
    }
    if (job.devs) {
        // The last sample of each chunk but the final one waited for the next
        // chunk's phases.
        for (int c = 0; c + 1 < job.numChunks; ++c)
            devs.applyToSample(*spectrum, job.chunkLast(c));
        devs.copyToLastSample(*spectrum);
    } else if (calcDevs) {
        spectrum->calcFrqDeviations();
    }
    return spectrum.release();
}

CWaveSpectrum *Wave_createDocumentSpectrum(const CWavePool *pool0, const CWavePool *pool1, QString *error,
                                           CBackgrWorkProt *prot)
{
    return Wave_createFFTSpectrumFromPool(pool0, pool1, pool1 ? 0 : 1, 0, pool0->numSamples() - 1,
                                          Wave_calcFFTSize(0.1, pool0->getSampleRate()), 100.0, 1, 2.0, true, true,
                                          10000.0, error, prot);
}
