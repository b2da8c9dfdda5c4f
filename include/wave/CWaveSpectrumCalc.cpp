// The spectrum record's part of the spectrum computation: frequency deviations
// from phase changes, and the regrouping of a short spectrum onto the long one.
#include "wave/CWaveSpectrum.h"

#include <algorithm>
#include <cmath>

#include "Rounding.h"
#include "ToolsErr.h"
#include "ToolsNum.h"
#include "ValueCodeTables.h"
#include "wave/CWindowFunc.h"
#include "wave/ThreadScratchPool.h"

namespace {

// The time steps between consecutive samples, in whole wave samples, and per
// step a table from phase-difference code to deviation code (rebuilt per bin).
struct DevStepTable
{
    int stepCount = 0;
    std::vector<double> stepSec;     // per step
    std::vector<int> stepOfPair;     // per sample pair i, i+1
    std::vector<qint64> stepSamples; // scratch: distinct steps in wave samples
    std::vector<quint16> codes;      // stepCount x 256
};

ThreadScratchPool<DevStepTable> &devStepPool()
{
    static ThreadScratchPool<DevStepTable> pool(60);
    return pool;
}

// Real-frequency deviation (real minus bin frequency) of a partial whose phase
// code changed by phaseDiff over dt seconds. The partial's frequency stays
// positive: a measured offset at or above the bin frequency is taken one turn
// lower.
double deviationOf(double frq, double phaseDiff, double dt)
{
    const double l = wrapPhase(phaseDiff + 2.0 * M_PI * frq * dt);
    double m = l / (2.0 * M_PI * dt);
    if (frq <= m)
        m = (l - 2.0 * M_PI) / (2.0 * M_PI * dt);
    return -m;
}

// Scratch of the regrouping, one per thread: it runs once per spectrum sample.
struct RegroupScratch
{
    std::vector<double> r;
    std::vector<double> q;
    CWindowFunc spread;
    int spreadHalfWidth = -1;
};

} // namespace

void CWaveSpectrum::calcFrqDeviations()
{
    const int S = m_numSamples;
    const int B = m_numFrqs;
    if (S < 2 || B == 0) {
        for (int i = 0; i < B; ++i)
            calcFrqDeviationsOfBin(i, i == 0);
        return;
    }
    // Bin 0 builds the step table; then, when the tables of all bins fit in a
    // few megabytes, the samples are walked once in storage order instead of
    // once per bin. Same tables, same codes as bin by bin.
    calcFrqDeviationsOfBin(0, true);
    bool isNew = false;
    ThreadScratchPool<DevStepTable>::Lease rec = devStepPool().acquire(isNew);
    DevStepTable &t = *rec;
    const size_t perBin = size_t(t.stepCount) * 256;
    if (isNew || perBin * size_t(B) > (size_t(4) << 20)) {
        rec.release();
        for (int i = 1; i < B; ++i)
            calcFrqDeviationsOfBin(i, false);
        return;
    }
    t.codes.resize(perBin * size_t(B));
    for (int k = 1; k < B; ++k) {
        const double f = m_frqs[size_t(k)];
        for (int st = 0; st < t.stepCount; ++st) {
            quint16 *row = t.codes.data() + size_t(k) * perBin + size_t(st) * 256;
            for (int p = 0; p < 256; ++p)
                row[p] = f == 0.0 ? 32767 : encodeDevCode(deviationOf(f, decodePhaseCode(quint8(p)), t.stepSec[size_t(st)]));
        }
    }
    for (int i = 0; i + 1 < S; ++i) {
        CSpecBin *cur = m_samples[size_t(i)].bins.data();
        const CSpecBin *next = m_samples[size_t(i + 1)].bins.data();
        const quint16 *step = t.codes.data() + size_t(t.stepOfPair[size_t(i)]) * 256;
        for (int k = 1; k < B; ++k)
            cur[k].dev = step[size_t(k) * perBin + PHASE_CODE_DIFF[next[k].phase][cur[k].phase]];
    }
    CSpecBin *lastBins = m_samples[size_t(S - 1)].bins.data();
    const CSpecBin *before = m_samples[size_t(S - 2)].bins.data();
    for (int k = 1; k < B; ++k)
        lastBins[k].dev = before[k].dev;
}

void CWaveSpectrum::calcFrqDeviationsOfBin(int bin, bool rebuildSteps)
{
    const int S = m_numSamples;
    if (S == 0)
        return;
    if (S == 1) {
        m_samples[0].bins[size_t(bin)].dev = 32767;
        return;
    }
    bool isNew = false;
    ThreadScratchPool<DevStepTable>::Lease rec = devStepPool().acquire(isNew);
    DevStepTable &t = *rec;
    if (rebuildSteps || isNew || int(t.stepOfPair.size()) != S - 1) {
        // Only the step lengths that occur get a table, so odd sample times (a
        // loaded file) cannot blow the table up.
        const double waveSampleTime = 1.0 / m_waveRate;
        t.stepSamples.clear();
        t.stepOfPair.resize(size_t(S - 1));
        std::vector<qint64> pairSteps(size_t(S - 1));
        for (int i = 0; i + 1 < S; ++i) {
            const double h = std::round((timeOfSample(i + 1) - timeOfSample(i)) / waveSampleTime);
            pairSteps[size_t(i)] = std::isfinite(h) ? qint64(std::clamp(h, -1e15, 1e15)) : 0;
        }
        t.stepSamples = pairSteps;
        std::sort(t.stepSamples.begin(), t.stepSamples.end());
        t.stepSamples.erase(std::unique(t.stepSamples.begin(), t.stepSamples.end()), t.stepSamples.end());
        t.stepCount = int(t.stepSamples.size());
        t.stepSec.resize(size_t(t.stepCount));
        for (int k = 0; k < t.stepCount; ++k)
            t.stepSec[size_t(k)] = double(t.stepSamples[size_t(k)]) * waveSampleTime;
        for (int i = 0; i + 1 < S; ++i)
            t.stepOfPair[size_t(i)] = int(std::lower_bound(t.stepSamples.begin(), t.stepSamples.end(),
                                                           pairSteps[size_t(i)]) -
                                          t.stepSamples.begin());
    }
    const double f = m_frqs[size_t(bin)];
    if (f == 0.0) {
        for (CSpecSample &s : m_samples)
            s.bins[size_t(bin)].dev = 32767;
        return;
    }
    t.codes.resize(size_t(t.stepCount) * 256);
    for (int k = 0; k < t.stepCount; ++k) {
        quint16 *row = t.codes.data() + size_t(k) * 256;
        for (int p = 0; p < 256; ++p)
            row[p] = encodeDevCode(deviationOf(f, decodePhaseCode(quint8(p)), t.stepSec[size_t(k)]));
    }
    for (int i = 0; i + 1 < S; ++i) {
        const quint8 diff = PHASE_CODE_DIFF[m_samples[size_t(i + 1)].bins[size_t(bin)].phase]
                                           [m_samples[size_t(i)].bins[size_t(bin)].phase];
        m_samples[size_t(i)].bins[size_t(bin)].dev = t.codes[size_t(t.stepOfPair[size_t(i)]) * 256 + diff];
    }
    m_samples[size_t(S - 1)].bins[size_t(bin)].dev = m_samples[size_t(S - 2)].bins[size_t(bin)].dev;
}

void CWaveSpectrum::calcSampleFrqDeviations(int row)
{
    CSpecSample &out = m_samples[size_t(row)];
    const int j = row == m_numSamples - 1 ? row - 1 : row;
    for (int i = 0; i < m_numFrqs; ++i) {
        const double f = m_frqs[size_t(i)];
        if (m_numSamples == 1 || f == 0.0) {
            out.bins[size_t(i)].dev = 32767;
            continue;
        }
        const double dt = timeOfSample(j + 1) - timeOfSample(j);
        const double phaseDiff = decodePhaseCode(m_samples[size_t(j + 1)].bins[size_t(i)].phase) -
                                 decodePhaseCode(m_samples[size_t(j)].bins[size_t(i)].phase);
        out.bins[size_t(i)].dev = encodeDevCode(deviationOf(f, phaseDiff, dt));
    }
}

void CWaveSpectrum::regroupRealFrqs(const CWaveSpectrum &shortSpec, const CSpecSample &shortSample,
                                    CSpecSample &out, int h) const
{
    if (!m_isFFT)
        ERR("CWaveSpectrum::regroupRealFrqs - this-spectrum is no FFT spectrum");
    if (shortSample.numFrqs() != shortSpec.numFrqs())
        ERR("CWaveSpectrum::regroupRealFrqs - invalid src-sample size");
    if (h < 0)
        ERR("CWaveSpectrum::regroupRealFrqs - invalid smooth size");
    static thread_local RegroupScratch scratch;
    if (scratch.spreadHalfWidth != h) {
        scratch.spread.init(2 * h + 1, CWindowFunc::Gaussian, 2.0);
        scratch.spread.normalizeSum();
        scratch.spreadHalfWidth = h;
    }
    const int B = m_numFrqs;
    out.setNumFrqs(B);
    scratch.r.assign(size_t(B), 0.0);
    scratch.q.assign(size_t(B), 0.0);
    for (CSpecBin &b : out.bins)
        b.ampl = 127;
    if (B == 0)
        return;
    out.bins[0].dev = 32767;
    if (shortSpec.frq(0) == 0.0)
        out.bins[0].ampl = shortSample.bins[0].ampl;
    const double width = B > 1 ? m_frqs[1] : 0.0;
    if (!(width > 0.0))
        return;
    for (int j = 0; j < shortSpec.numFrqs(); ++j) {
        const double fj = shortSpec.frq(j);
        if (fj == 0.0)
            continue;
        const CSpecBin &sb = shortSample.bins[size_t(j)];
        const double a = decodeAmplCode(sb.ampl);
        const double real = fj + decodeDevCode(sb.dev);
        const int c = roundHalfAway(real / width);
        for (int k = std::max(1, c - h); k <= c + h && k < B; ++k) {
            const double m = scratch.spread.value(k - c + h) * a;
            CSpecBin &ob = out.bins[size_t(k)];
            ob.ampl = encodeAmplCode(decodeAmplCode(ob.ampl) + m);
            scratch.r[size_t(k)] += (real - m_frqs[size_t(k)]) * m;
            scratch.q[size_t(k)] += m;
        }
    }
    for (int k = 1; k < B; ++k) {
        const double q = scratch.q[size_t(k)];
        out.bins[size_t(k)].dev = q > 0 ? encodeDevCode(scratch.r[size_t(k)] / q) : 32767;
    }
}
