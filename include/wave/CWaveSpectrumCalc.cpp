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

// The distinct time steps between consecutive samples in whole wave samples
// (sorted), each in seconds, and per sample pair i, i+1 the index of its step.
// Only the step lengths that occur get an entry, so odd sample times (a loaded
// file) cannot blow a table up. Returns the number of steps.
int timeStepsOfPairs(const CWaveSpectrum &spec, std::vector<qint64> &stepSamples, std::vector<double> &stepSec,
                     std::vector<int> &stepOfPair)
{
    const int S = spec.numSamples();
    const double waveSampleTime = 1.0 / spec.waveRate();
    stepOfPair.resize(size_t(S - 1));
    std::vector<qint64> pairSteps(size_t(S - 1));
    for (int i = 0; i + 1 < S; ++i) {
        const double h = std::round((spec.timeOfSample(i + 1) - spec.timeOfSample(i)) / waveSampleTime);
        pairSteps[size_t(i)] = std::isfinite(h) ? qint64(std::clamp(h, -1e15, 1e15)) : 0;
    }
    stepSamples = pairSteps;
    std::sort(stepSamples.begin(), stepSamples.end());
    stepSamples.erase(std::unique(stepSamples.begin(), stepSamples.end()), stepSamples.end());
    const int count = int(stepSamples.size());
    stepSec.resize(size_t(count));
    for (int k = 0; k < count; ++k)
        stepSec[size_t(k)] = double(stepSamples[size_t(k)]) * waveSampleTime;
    for (int i = 0; i + 1 < S; ++i)
        stepOfPair[size_t(i)] =
            int(std::lower_bound(stepSamples.begin(), stepSamples.end(), pairSteps[size_t(i)]) - stepSamples.begin());
    return count;
}

// The deviation code of every phase-difference code for bin frequency f and a
// step of dt seconds.
void deviationCodesOfStep(double f, double dt, quint16 *row)
{
    for (int p = 0; p < 256; ++p)
        row[p] = encodeDevCode(deviationOf(f, decodePhaseCode(quint8(p)), dt));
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
    CSpecDevTable table;
    if (S < 2 || B == 0 || !table.prepare(*this, CSpecDevTable::DEFAULT_MAX_ENTRIES)) {
        for (int i = 0; i < B; ++i)
            calcFrqDeviationsOfBin(i, i == 0);
        return;
    }
    // The tables of all bins fit in a few megabytes: the samples are walked once
    // in storage order instead of once per bin. Same codes as bin by bin.
    for (int k = 0; k < B; ++k)
        table.fillBin(*this, k);
    for (int i = 0; i + 1 < S; ++i)
        table.applyToSample(*this, i);
    table.copyToLastSample(*this);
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
    if (rebuildSteps || isNew || int(t.stepOfPair.size()) != S - 1)
        t.stepCount = timeStepsOfPairs(*this, t.stepSamples, t.stepSec, t.stepOfPair);
    const double f = m_frqs[size_t(bin)];
    if (f == 0.0) {
        for (CSpecSample &s : m_samples)
            s.bins[size_t(bin)].dev = 32767;
        return;
    }
    t.codes.resize(size_t(t.stepCount) * 256);
    for (int k = 0; k < t.stepCount; ++k)
        deviationCodesOfStep(f, t.stepSec[size_t(k)], t.codes.data() + size_t(k) * 256);
    for (int i = 0; i + 1 < S; ++i) {
        const quint8 diff = PHASE_CODE_DIFF[m_samples[size_t(i + 1)].bins[size_t(bin)].phase]
                                           [m_samples[size_t(i)].bins[size_t(bin)].phase];
        m_samples[size_t(i)].bins[size_t(bin)].dev = t.codes[size_t(t.stepOfPair[size_t(i)]) * 256 + diff];
    }
    m_samples[size_t(S - 1)].bins[size_t(bin)].dev = m_samples[size_t(S - 2)].bins[size_t(bin)].dev;
}

// ---- deviation table

bool CSpecDevTable::prepare(const CWaveSpectrum &spec, size_t maxEntries)
{
    m_numFrqs = 0;
    m_stepCount = 0;
    m_codes.clear();
    if (spec.numSamples() < 2 || spec.numFrqs() == 0)
        return false;
    std::vector<qint64> stepSamples;
    m_stepCount = timeStepsOfPairs(spec, stepSamples, m_stepSec, m_stepOfPair);
    const size_t perBin = size_t(m_stepCount) * 256;
    if (perBin * size_t(spec.numFrqs()) > maxEntries) {
        m_stepCount = 0;
        return false;
    }
    m_numFrqs = spec.numFrqs();
    m_perBin = perBin;
    m_codes.resize(perBin * size_t(m_numFrqs));
    return true;
}

void CSpecDevTable::fillBin(const CWaveSpectrum &spec, int k)
{
    const double f = spec.frq(k);
    quint16 *bin = m_codes.data() + size_t(k) * m_perBin;
    for (int st = 0; st < m_stepCount; ++st) {
        quint16 *row = bin + size_t(st) * 256;
        if (f == 0.0)
            std::fill(row, row + 256, quint16(32767));
        else
            deviationCodesOfStep(f, m_stepSec[size_t(st)], row);
    }
}

void CSpecDevTable::applyToSample(CWaveSpectrum &spec, int i) const
{
    CSpecBin *cur = spec.sample(i).bins.data();
    const CSpecBin *next = spec.sample(i + 1).bins.data();
    const quint16 *step = m_codes.data() + size_t(m_stepOfPair[size_t(i)]) * 256;
    for (int k = 0; k < m_numFrqs; ++k)
        cur[k].dev = step[size_t(k) * m_perBin + PHASE_CODE_DIFF[next[k].phase][cur[k].phase]];
}

void CSpecDevTable::copyToLastSample(CWaveSpectrum &spec) const
{
    const int S = spec.numSamples();
    CSpecBin *last = spec.sample(S - 1).bins.data();
    const CSpecBin *before = spec.sample(S - 2).bins.data();
    for (int k = 0; k < m_numFrqs; ++k)
        last[k].dev = before[k].dev;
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
                                    CSpecSample &out, int h, bool withDevs) const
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
    if (withDevs) {
        scratch.r.assign(size_t(B), 0.0);
        scratch.q.assign(size_t(B), 0.0);
    }
    for (CSpecBin &b : out.bins)
        b.ampl = 127;
    if (B == 0)
        return;
    if (withDevs)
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
            if (withDevs) {
                scratch.r[size_t(k)] += (real - m_frqs[size_t(k)]) * m;
                scratch.q[size_t(k)] += m;
            }
        }
    }
    if (!withDevs)
        return;
    for (int k = 1; k < B; ++k) {
        const double q = scratch.q[size_t(k)];
        out.bins[size_t(k)].dev = q > 0 ? encodeDevCode(scratch.r[size_t(k)] / q) : 32767;
    }
}
