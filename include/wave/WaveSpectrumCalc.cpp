#include "wave/WaveSpectrumCalc.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <memory>
#include <vector>

#include "CBackgrWorkProt.h"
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

// Held while a call creates and starts its tasks, taken by each task before it
// reads anything: the pool's own queue lock is invisible to the thread sanitizer.
std::mutex handOverMutex;

// One part on the global thread pool. Owned by the calling function, which
// waits for the part's running flag to drop before it deletes it; the part
// touches nothing of the task after that.
class SpectrumPartTask : public QRunnable
{
public:
    explicit SpectrumPartTask(CCreateFFTSpectrumFromPool_Data *data) : data(data) { setAutoDelete(false); }
    void run() override
    {
        {
            std::lock_guard<std::mutex> lock(handOverMutex);
        }
        Wave_createFFTSpectrumPart(data);
    }

private:
    CCreateFFTSpectrumFromPool_Data *data;
};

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
    spectrum->setSize(numSamples, numFrqs);
    spectrum->setSpecSampleRate(specSampleRate);
    spectrum->setFrqsFFT(rate / w, n);
    spectrum->setWaveRate(rate / w);
    spectrum->setIsFFT(true);
    spectrum->setWindow(windowKind, windowParam);
    if (windowKind == CWindowFunc::Gaussian)
        spectrum->setPhaseTimeOffset(fftSize * 0.5 / rate);

    std::vector<int> starts, ends;
    partitionAreas(0, numSamples - 1, numParts > 0 ? numParts : getThreadCount(), starts, ends);
    std::recursive_mutex mutex;
    std::vector<std::unique_ptr<CCreateFFTSpectrumFromPool_Data>> parts;
    for (size_t p = 0; p < starts.size(); ++p) {
        auto d = std::make_unique<CCreateFFTSpectrumFromPool_Data>();
        d->pool0 = pool0;
        d->pool1 = pool1;
        d->stereoMode = stereoMode;
        d->areaStart = areaStart;
        d->areaEnd = areaEnd;
        d->fftSize = fftSize;
        d->specSampleRate = specSampleRate;
        d->windowKind = windowKind;
        d->windowParam = windowParam;
        d->calcDevs = calcDevs;
        d->regroup = regroup;
        d->maxFrq = maxFrq;
        d->waveRate = rate;
        d->decimation = w;
        d->decimatedFFTSize = n;
        d->waveSampleTime = 1.0 / rate;
        d->specSampleTime = T;
        d->numSamples = numSamples;
        d->fullNumFrqs = fftSize / 2 + 1;
        d->numFrqs = numFrqs;
        d->spectrum = spectrum.get();
        d->mutex = &mutex;
        d->partFirst = starts[p];
        d->partLast = ends[p];
        d->running = true;
        parts.push_back(std::move(d));
    }
    std::vector<std::unique_ptr<SpectrumPartTask>> tasks;
    {
        std::lock_guard<std::mutex> handOver(handOverMutex);
        for (auto &d : parts)
            tasks.push_back(std::make_unique<SpectrumPartTask>(d.get()));
        for (auto &t : tasks)
            QThreadPool::globalInstance()->start(t.get());
    }

    bool cancelled = false;
    for (;;) {
        int done = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            for (auto &d : parts)
                done += d->progress;
        }
        if (done == numSamples)
            break;
        if (prot && !prot->setProgress(double(done) / numSamples)) {
            cancelled = true;
            for (auto &d : parts)
                d->cancel = true;
            break;
        }
        QThread::msleep(20);
    }
    for (;;) {
        bool anyRunning = false;
        for (auto &d : parts)
            anyRunning = anyRunning || d->running.load();
        if (!anyRunning)
            break;
        QThread::msleep(50);
    }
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
    if (calcDevs)
        spectrum->calcFrqDeviations();
    return spectrum.release();
}

void Wave_createFFTSpectrumPart(CCreateFFTSpectrumFromPool_Data *d)
{
    const int N = d->fftSize;
    const int n = d->decimatedFFTSize;
    const int w = d->decimation;
    const int rate = d->waveRate;
    const double waveSampleTime = 1.0 / rate;
    CWaveSpectrum &spec = *d->spectrum;

    const CFourierTransform fft(N);
    const CWindowFunc window(N, d->windowKind, d->windowParam);
    std::vector<float> x(static_cast<size_t>(N));
    ComplexVec cx(static_cast<size_t>(N));

    const bool regroup = d->regroup;
    const int a = regroup ? N / d->shortWindowDivisor : 2;
    const int L = regroup ? n / d->shortWindowDivisor : 2;
    const int shortOffset = N / 2 - a / 2;
    CWaveSpectrum shortSpec;
    shortSpec.setSize(2, L / 2 + 1);
    shortSpec.setFrqsFFT(rate / w, L);
    shortSpec.setSpecSampleRate(d->specSampleRate);
    shortSpec.setWaveRate(rate / w);
    shortSpec.setIsFFT(true);
    shortSpec.setWindow(d->windowKind, d->windowParam);
    if (d->windowKind == CWindowFunc::Gaussian)
        shortSpec.setPhaseTimeOffset(a * 0.5 / rate);
    const CFourierTransform shortFft(a);
    const CWindowFunc shortWindow(a, d->windowKind, d->windowParam);
    std::vector<float> y(static_cast<size_t>(a));
    ComplexVec cy(static_cast<size_t>(a));
    std::vector<double> blend(size_t(d->numFrqs), 0.0);
    std::vector<double> old(size_t(d->numFrqs), 0.0);
    if (regroup) {
        for (int i = 0; i < d->numFrqs; ++i) {
            if (i <= d->blendStartBin)
                blend[size_t(i)] = 0.0;
            else if (i < d->blendEndBin)
                blend[size_t(i)] = double(i - d->blendStartBin) / (d->blendEndBin - d->blendStartBin) * d->blendMax;
            else
                blend[size_t(i)] = d->blendMax;
        }
    }
    CSpecSample regrouped(d->numFrqs);

    for (int v = d->partFirst; v <= d->partLast + 1; ++v) {
        const qint64 start = windowOffset(v, d->specSampleTime, rate, w) + d->areaStart;
        const double tv = double(start - d->areaStart) * waveSampleTime;
        if (v <= d->partLast) {
            double sum = 0.0;
            for (int i = 0; i < N; ++i) {
                x[size_t(i)] = getWavePoolStToMoSample(d->pool0, d->pool1, d->stereoMode, int(start + i));
                sum += x[size_t(i)];
            }
            const double mean = sum / N;
            for (int i = 0; i < N; ++i)
                cx[size_t(i)] = std::complex<double>(window.value(i) * (x[size_t(i)] - mean), 0.0);
            fft.forward(cx);
            CSpecSample &smp = spec.sample(v);
            spec.fillFromFFT(smp, cx, n);
            smp.bins[0].ampl = encodeAmplCode(mean);
            smp.time = tv;
        }
        if (regroup && v < d->numSamples) {
            CSpecSample &s0 = shortSpec.sample(0);
            CSpecSample &s1 = shortSpec.sample(1);
            if (v > d->partFirst)
                s0.copyFrom(s1);
            double sum = 0.0;
            for (int i = 0; i < a; ++i) {
                y[size_t(i)] =
                    getWavePoolStToMoSample(d->pool0, d->pool1, d->stereoMode, int(start + shortOffset + i));
                sum += y[size_t(i)];
            }
            const double mean = sum / a;
            for (int i = 0; i < a; ++i)
                cy[size_t(i)] = std::complex<double>(shortWindow.value(i) * (y[size_t(i)] - mean), 0.0);
            shortFft.forward(cy);
            shortSpec.fillFromFFT(s1, cy, L);
            s1.bins[0].ampl = encodeAmplCode(mean);
            if (v > d->partFirst) {
                s1.time = tv - spec.timeOfSample(v - 1);
                CSpecSample &prev = spec.sample(v - 1);
                for (int i = 0; i < d->numFrqs; ++i)
                    old[size_t(i)] = decodeAmplCode(prev.bins[size_t(i)].ampl);
                shortSpec.calcSampleFrqDeviations(0);
                spec.regroupRealFrqs(shortSpec, s0, regrouped, d->regroupSpreadHalfWidth);
                for (int i = 0; i < d->numFrqs; ++i) {
                    const double g = blend[size_t(i)];
                    prev.bins[size_t(i)].ampl = encodeAmplCode((1.0 - g) * old[size_t(i)] +
                                                               g * decodeAmplCode(regrouped.bins[size_t(i)].ampl));
                }
            }
        }
        if (d->cancel)
            break;
        if (v <= d->partLast) {
            std::lock_guard<std::recursive_mutex> lock(*d->mutex);
            ++d->progress;
        }
    }
    d->running = false;
}

CWaveSpectrum *Wave_createDocumentSpectrum(const CWavePool *pool0, const CWavePool *pool1, QString *error,
                                           CBackgrWorkProt *prot)
{
    return Wave_createFFTSpectrumFromPool(pool0, pool1, pool1 ? 0 : 1, 0, pool0->numSamples() - 1,
                                          Wave_calcFFTSize(0.1, pool0->getSampleRate()), 100.0, 1, 2.0, true, true,
                                          10000.0, error, prot);
}
