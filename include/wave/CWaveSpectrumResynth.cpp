// The spectrum record's resynthesis side: smoothed amplitudes, peak groups, the
// FFT values of a sample and the phase correction between synthesis blocks.
#include "wave/CWaveSpectrum.h"

#include <cmath>

#include "ToolsErr.h"
#include "ValueCodeTables.h"
#include "wave/ThreadScratchPool.h"

namespace {

// Working buffers of splitAmplInGroups. bounds ends up one entry longer than peaks, so group g
// runs from bounds[g] to bounds[g + 1]. Leased vectors may still hold old values, which is why
// both are cleared before they are filled.
struct GroupScratch
{
    std::vector<int> bounds;
    std::vector<int> peaks;
};

ThreadScratchPool<GroupScratch> &groupPool()
{
    static ThreadScratchPool<GroupScratch> pool(60);
    return pool;
}

// The second correction mode's smoothed amplitudes and peaks, per thread.
struct CorrectScratch
{
    std::vector<double> smoothed;
    std::vector<int> peak;
};

ThreadScratchPool<CorrectScratch> &correctPool()
{
    static ThreadScratchPool<CorrectScratch> pool(60);
    return pool;
}

// A null mask lets every bin through. A given mask is read without a range check, so it needs an
// entry for each bin index it is asked about.
bool maskAllows(const std::vector<bool> *mask, int k)
{
    return !mask || (*mask)[size_t(k)];
}

// The phase a bin reaches after dt seconds at its real frequency.
double propagated(const CSpecBin &prev, double frq, double dt)
{
    // Phase falls as time advances: with phase 0, deviation 0, 100 Hz and dt 0.0025 s the result
    // is -0.5 pi. It is not wrapped here, so callers hand encodePhaseCode values that can span
    // several turns.
    return decodePhaseCode(prev.phase) - (decodeDevCode(prev.dev) + frq) * 2.0 * M_PI * dt;
}

} // namespace

double CWaveSpectrum::ringStep(int i, int p) const
{
    double dt = timeOfSample(i) - timeOfSample(p);
    // A predecessor at the end of the ring lies later in time than i, so one ring length is added.
    // If p is 0.9 s after i in a 1 s ring, -0.9 becomes 0.1. The step is therefore positive even
    // when i and p are the same sample.
    if (dt <= 0.0)
        dt += m_numSamples / m_specSampleRate;
    return dt;
}

// Averages each bin with its h neighbours on both sides under triangular weights. With a second
// sample the mean of both channels is smoothed. The result is meant for splitAmplInGroups, which
// needs exactly one value per bin.
void CWaveSpectrum::getSmoothedAmpl(const CSpecSample &sample, int h, std::vector<double> &out,
                                    const CSpecSample *second) const
{
    const int B = m_numFrqs;
    if (sample.numFrqs() != B)
        ERR("CWaveSpectrum::getSmoothedAmpl - Invalid sample size");
    if (second && second->numFrqs() != B)
        ERR("CWaveSpectrum::getSmoothedAmpl - Invalid chan1-sample size");
    out.resize(size_t(B));
    // The channels are averaged as decoded amplitudes, not as codes.
    auto a = [&](int k) {
        const double v = decodeAmplCode(sample.bins[size_t(k)].ampl);
        return second ? (v + decodeAmplCode(second->bins[size_t(k)].ampl)) * 0.5 : v;
    };
    int s = 0;
    // A bin at frequency 0 is copied unsmoothed and kept out of its neighbours' averages;
    // everything below starts at s.
    if (B > 0 && m_frqs[0] == 0.0) {
        out[0] = a(0);
        s = 1;
    }
    if (h <= 0) {
        for (int k = s; k < B; ++k)
            out[size_t(k)] = a(k);
    } else if (qint64(B - s) < 2 * qint64(h) + 1) {
        // In 64 bits: a width from the settings store must not wrap around.
        for (int k = s; k < B; ++k)
            out[size_t(k)] = 0.0;
    } else {
        // Dividing by the weight sum keeps a constant spectrum at its level. For h = 1 the raw
        // weights 0.5, 1, 0.5 add up to 2 and become 0.25, 0.5, 0.25.
        double norm = 0.0;
        for (int d = -h; d <= h; ++d)
            norm += 1.0 - double(std::abs(d)) / (h + 1);
        // Bins whose window would reach past either end get 0 instead of a partial average.
        for (int k = s; k < s + h; ++k)
            out[size_t(k)] = 0.0;
        for (int k = B - h; k < B; ++k)
            out[size_t(k)] = 0.0;
        for (int k = s + h; k < B - h; ++k) {
            double sum = 0.0;
            for (int d = -h; d <= h; ++d)
                sum += (1.0 - double(std::abs(d)) / (h + 1)) / norm * a(k + d);
            out[size_t(k)] = sum;
        }
    }
    // Splits ties so that the strict comparison in splitAmplInGroups can still find a peak on a
    // plateau. Values 5, 5, 5 become 5, 5 + 1e-9, 5, because the third is compared with the
    // already raised second. Zeros stay exactly 0.
    for (int k = s + 1; k < B; ++k) {
        if (out[size_t(k)] != 0.0 && out[size_t(k - 1)] != 0.0 && out[size_t(k)] == out[size_t(k - 1)])
            out[size_t(k)] += 1e-9;
    }
}

// Gives each bin the index of the peak that leads its group and, on request, the group's first and
// last bin. Groups meet at the lowest bin between two neighbouring peaks.
void CWaveSpectrum::splitAmplInGroups(const std::vector<double> &ampl, std::vector<int> &peak, std::vector<int> *first,
                                      std::vector<int> *last) const
{
    const int B = m_numFrqs;
    if (int(ampl.size()) != B)
        ERR("CWaveSpectrum::splitAmplInGroups - Invalid vector length");
    peak.resize(size_t(B));
    if (first)
        first->resize(size_t(B));
    if (last)
        last->resize(size_t(B));
    auto assign = [&](int k, int p, int f, int l) {
        peak[size_t(k)] = p;
        if (first)
            (*first)[size_t(k)] = f;
        if (last)
            (*last)[size_t(k)] = l;
    };
    int s = 0;
    // The bin at frequency 0 forms a group of its own, so it never shares a phase shift with its
    // neighbours.
    if (B > 0 && m_frqs[0] == 0.0) {
        assign(0, 0, 0, 0);
        s = 1;
    }
    if (s >= B)
        return;
    ThreadScratchPool<GroupScratch>::Lease scratch = groupPool().acquire();
    std::vector<int> &peaks = scratch->peaks;
    std::vector<int> &bounds = scratch->bounds;
    peaks.clear();
    // The outermost bins lack a neighbour on one side and so cannot be peaks.
    for (int k = s + 1; k <= B - 2; ++k) {
        if (ampl[size_t(k)] > ampl[size_t(k - 1)] && ampl[size_t(k)] > ampl[size_t(k + 1)])
            peaks.push_back(k);
    }
    // Without a peak all remaining bins form one group led by the middle one: s = 1 and B = 5 give
    // bin 2.
    if (peaks.empty()) {
        for (int k = s; k < B; ++k)
            assign(k, (s + B - 1) / 2, s, B - 1);
        return;
    }
    bounds.clear();
    bounds.push_back(s);
    for (size_t g = 0; g + 1 < peaks.size(); ++g) {
        // Two strict maxima cannot be adjacent, so the bin after a peak always lies before the
        // next one. Among equally low bins the first wins.
        int best = peaks[g] + 1;
        for (int k = peaks[g] + 2; k < peaks[g + 1]; ++k) {
            if (ampl[size_t(k)] < ampl[size_t(best)])
                best = k;
        }
        bounds.push_back(best);
    }
    bounds.push_back(B - 1);
    // A boundary bin is written twice and stays with the right-hand group, although the left group
    // still reports it as its last. With s = 1, B = 11, peaks 3 and 8 and a valley at 5, bins 1 to
    // 4 get peak 3 and bins 5 to 10 get peak 8.
    for (size_t g = 0; g < peaks.size(); ++g) {
        for (int k = bounds[g]; k <= bounds[g + 1]; ++k)
            assign(k, peaks[g], bounds[g], bounds[g + 1]);
    }
}

// Expands B bins into the 2 * (B - 1) conjugate-symmetric values of a real signal's transform, so
// 5 bins give 8 values. Fewer than 2 bins give an empty result.
void CWaveSpectrum::getFFTValues(const CSpecSample &sample, std::vector<std::complex<double>> &out) const
{
    const int B = sample.numFrqs();
    const int N = 2 * (B - 1);
    out.resize(size_t(std::max(N, 0)));
    if (N <= 0)
        return;
    out[0] = std::complex<double>(decodeAmplCode(sample.bins[0].ampl), 0.0);
    for (int k = 1; k <= B - 2; ++k) {
        const CSpecBin &b = sample.bins[size_t(k)];
        const double half = decodeAmplCode(b.ampl) * 0.5;
        // The bin's phase advance is added in the code domain through the table, before decoding.
        const double theta = decodePhaseCode(PHASE_CODE_SUM[b.phase][m_phaseAdvance[size_t(k)]]);
        // Each half of the mirrored pair carries half the amplitude. Phase 0 gives (0, -half), so
        // an unscaled inverse transform with a positive exponent yields amplitude * sin(x -
        // theta).
        out[size_t(k)] = std::complex<double>(-std::sin(theta) * half, -std::cos(theta) * half);
        out[size_t(N - k)] = std::conj(out[size_t(k)]);
    }
    const CSpecBin &top = sample.bins[size_t(B - 1)];
    const double a = decodeAmplCode(top.ampl);
    const double theta = decodePhaseCode(PHASE_CODE_SUM[top.phase][m_phaseAdvance[size_t(B - 1)]]);
    // The top bin is its own mirror, so it keeps the full amplitude and must be real. Only the
    // sign of its phase survives.
    out[size_t(B - 1)] = std::complex<double>(theta < 0 ? a : -a, 0.0);
}

// Rewrites the phases of samples first to last so that each continues from its predecessor in the
// ring. Samples go in ascending order because each step builds on the phases just written for the
// one before. Modes other than 1 and 2 change nothing.
void CWaveSpectrum::correctPhases(int first, int last, int mode, int h, const std::vector<bool> *mask)
{
    if (mode != 1 && mode != 2)
        return;
    const int B = m_numFrqs;
    const int s = (B > 0 && m_frqs[0] == 0.0) ? 1 : 0;
    for (int i = first; i <= last; ++i) {
        const int p = previousInRing(i);
        const double dt = ringStep(i, p);
        const CSpecSample &prev = m_samples[size_t(p)];
        CSpecSample &cur = m_samples[size_t(i)];
        if (mode == 1) {
            // Mode 1 treats each bin alone: its old phase is dropped and replaced by the
            // predecessor's phase carried forward.
            for (int k = 0; k < B; ++k) {
                const double f = m_frqs[size_t(k)];
                if (f != 0.0 && maskAllows(mask, k))
                    cur.bins[size_t(k)].phase = encodePhaseCode(propagated(prev.bins[size_t(k)], f, dt));
            }
        } else {
            ThreadScratchPool<CorrectScratch>::Lease scratch = correctPool().acquire();
            // Mode 2 takes the groups from the predecessor's amplitudes and shifts each group as a
            // whole, which keeps the phase differences inside it.
            getSmoothedAmpl(prev, h, scratch->smoothed);
            splitAmplInGroups(scratch->smoothed, scratch->peak);
            int runPeak = -1;
            double c = 0.0;
            for (int k = s; k < B; ++k) {
                const int P = scratch->peak[size_t(k)];
                // Groups are contiguous, so the shift is worked out once on entering a group,
                // before its peak bin is overwritten. A carried phase of 1.0 against a current 0.4
                // adds 0.6 to each bin the mask admits. The peak sets the shift even if the mask
                // excludes it.
                if (P != runPeak) {
                    runPeak = P;
                    c = propagated(prev.bins[size_t(P)], m_frqs[size_t(P)], dt) -
                        decodePhaseCode(cur.bins[size_t(P)].phase);
                }
                if (maskAllows(mask, k))
                    cur.bins[size_t(k)].phase = encodePhaseCode(decodePhaseCode(cur.bins[size_t(k)].phase) + c);
            }
        }
    }
    // Done after the loop because mode 2 can still read this amplitude from earlier samples of the
    // range.
    if (m_isFFT && B > 0 && maskAllows(mask, B - 1)) {
        for (int i = first; i <= last; ++i)
            m_samples[size_t(i)].bins[size_t(B - 1)].ampl = 127;
    }
}

void CWaveSpectrum::correctStereoPhases(CWaveSpectrum &left, CWaveSpectrum &right, int first, int last, int mode,
                                        int h)
{
    correctStereoPhasesMasked(left, right, first, last, mode, h, nullptr);
}

// Corrects both channels together so that the phase difference between them survives. Frequencies,
// groups and the predecessor index come from L alone, so R must have the same bins and ring
// layout.
void CWaveSpectrum::correctStereoPhasesMasked(CWaveSpectrum &L, CWaveSpectrum &R, int first, int last, int mode,
                                              int h, const std::vector<bool> *mask)
{
    if (mode != 1 && mode != 2)
        return;
    const int B = L.m_numFrqs;
    const int s = (B > 0 && L.m_frqs[0] == 0.0) ? 1 : 0;
    for (int i = first; i <= last; ++i) {
        const int p = L.previousInRing(i);
        const double dtL = L.ringStep(i, p);
        const double dtR = R.ringStep(i, p);
        CSpecSample &curL = L.m_samples[size_t(i)];
        CSpecSample &curR = R.m_samples[size_t(i)];
        const CSpecSample &prevL = L.m_samples[size_t(p)];
        const CSpecSample &prevR = R.m_samples[size_t(p)];
        if (mode == 1) {
            for (int k = 0; k < B; ++k) {
                const double f = L.m_frqs[size_t(k)];
                if (f == 0.0 || !maskAllows(mask, k))
                    continue;
                // The channel that is louder in the current sample leads this bin; a tie goes to
                // the left.
                const bool leftLouder =
                    decodeAmplCode(curL.bins[size_t(k)].ampl) >= decodeAmplCode(curR.bins[size_t(k)].ampl);
                CSpecBin &c = leftLouder ? curL.bins[size_t(k)] : curR.bins[size_t(k)];
                CSpecBin &d = leftLouder ? curR.bins[size_t(k)] : curL.bins[size_t(k)];
                const CSpecBin &cp = leftLouder ? prevL.bins[size_t(k)] : prevR.bins[size_t(k)];
                // Taken before either phase is overwritten. With phases 1.0 and 0.7 the difference
                // is 0.3, so a carried phase of 2.0 leaves the quieter channel at 1.7.
                const double diff = decodePhaseCode(c.phase) - decodePhaseCode(d.phase);
                const double F = propagated(cp, f, leftLouder ? dtL : dtR);
                c.phase = encodePhaseCode(F);
                d.phase = encodePhaseCode(F - diff);
            }
        } else {
            ThreadScratchPool<CorrectScratch>::Lease scratch = correctPool().acquire();
            // Both channels share one grouping, made from their averaged previous amplitudes.
            L.getSmoothedAmpl(prevL, h, scratch->smoothed, &prevR);
            L.splitAmplInGroups(scratch->smoothed, scratch->peak);
            int runPeak = -1;
            double c = 0.0;
            for (int k = s; k < B; ++k) {
                const int P = scratch->peak[size_t(k)];
                if (P != runPeak) {
                    runPeak = P;
                    // Here the previous sample decides which channel leads, judged at the group's
                    // peak. Its shift is then applied to both channels.
                    const bool leftLouder =
                        decodeAmplCode(prevL.bins[size_t(P)].ampl) >= decodeAmplCode(prevR.bins[size_t(P)].ampl);
                    const CSpecSample &cp = leftLouder ? prevL : prevR;
                    const CSpecSample &ci = leftLouder ? curL : curR;
                    c = propagated(cp.bins[size_t(P)], L.m_frqs[size_t(P)], leftLouder ? dtL : dtR) -
                        decodePhaseCode(ci.bins[size_t(P)].phase);
                }
                if (maskAllows(mask, k)) {
                    curL.bins[size_t(k)].phase = encodePhaseCode(decodePhaseCode(curL.bins[size_t(k)].phase) + c);
                    curR.bins[size_t(k)].phase = encodePhaseCode(decodePhaseCode(curR.bins[size_t(k)].phase) + c);
                }
            }
        }
    }
    for (CWaveSpectrum *sp : {&L, &R}) {
        if (sp->m_isFFT && sp->m_numFrqs > 0) {
            for (int i = first; i <= last; ++i)
                sp->m_samples[size_t(i)].bins[size_t(sp->m_numFrqs - 1)].ampl = 127;
        }
    }
}
