#include "wave/ToneAreaAnalyzer.h"

#include "CBackgrWorkProt.h"
#include "ParallelFor.h"
#include "ToolsErr.h"
#include "ToolsNum.h"
#include "wave/CWindowFunc.h"
#include "wave/InstrRecog.h"
#include "wave/ToneAreaMath.h"
#include "wave/ToneAreaResult.h"
#include "wave/ToneRecog.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int LEVELS = 5;
constexpr int MIDDLE_C = 60;

// One running-sum step: the addition in double, the sum kept in single precision.
inline float addF(float sum, double v) { return float(double(sum) + v); }

} // namespace

// ---- driver

ToneAreaTicks ToneAreaTicks::fromRecog(const ToneRecog &recog)
{
    ToneAreaTicks t;
    t.t005 = recog.tickL(0.05);
    t.t007 = recog.tickL(0.07);
    t.t010 = recog.tickL(0.1);
    t.t011 = recog.tickL(0.11);
    t.t020 = recog.tickL(0.2);
    t.t030 = recog.tickL(0.3);
    t.t040 = recog.tickL(0.4);
    t.t100 = recog.tickL(1.0);
    return t;
}


bool ToneAreaAnalyzer::run(ToneRecog *newRecog, ToneAreaResult *newResult, CBackgrWorkProt *prot)
{
    double from = 0.0;
    double to = 1.0;
    if (prot) {
        prot->getArea(from, to);
        prot->setSubArea(0, 6, from, to);
    }
    if (!prepare(newRecog, newResult, prot))
        return false;
    return analyse(prot, from, to);
}


bool ToneAreaAnalyzer::prepare(ToneRecog *newRecog, ToneAreaResult *newResult, CBackgrWorkProt *prot)
{
    recog = newRecog;
    result = newResult;
    geo.minPitch = recog->minPitch();
    geo.maxPitch = recog->maxPitch();
    geo.numExtPitches = recog->numExtPitches();
    geo.numSamples = recog->numSamples();
    geo.stdPitchFrq = recog->stdPitchFrq();
    numPitches = recog->numPitches();
    ticks = ToneAreaTicks::fromRecog(*recog);
    clearCandidates();
    const int n = geo.numSamples;
    const int e = geo.numExtPitches;
    const int p = numPitches;

    // The profiles and backgrounds of a block of samples are computed on all
    // threads; then each single-precision running sum takes them sample by
    // sample in order, one row per task, so every sum is that of a walk on one
    // thread.
    constexpr int kBlock = 512;
    const int steps = recog->fmtToneStd().numExtSteps;
    const int values = std::min(steps, 10 * e);
    // One array for the block's profile values, laid out row by row (the ten
    // values of row k of every sample of the block together), so that a row's
    // walk reads one stretch of memory; its memory goes back whole.
    const int blockLen = std::min(n, kBlock);
    const int rowsWithValues = (values + 9) / 10;
    std::vector<double> profiles(size_t(rowsWithValues) * size_t(blockLen) * 10);
    auto rowOf = [&](int k, int offset) {
        return profiles.data() + (size_t(k) * size_t(blockLen) + size_t(offset)) * 10;
    };
    // Each row is made by the task that first walks it: the pool threads'
    // heaps have room left by the earlier steps, the calling thread's less.
    cumProfile.assign(size_t(e), std::vector<float>(n == 0 ? 1 : 0, 0.0f));
    ampl.assign(size_t(n), 0.0f);
    for (int b0 = 0; b0 < n; b0 += kBlock) {
        const int b1 = std::min(n, b0 + kBlock);
        parallelFor(b0, b1 - 1, [&](int s) {
            thread_local CToneProfileCacheSample one;
            recog->computeToneProfile(s, -1, true, false, one);
            const double *profile = one.profile.data();
            double squares = 0.0;
            for (int j = 0; j < values; ++j)
                squares += profile[j] * profile[j];
            ampl[size_t(s)] = float(std::sqrt(squares));
            for (int k = 0; k < rowsWithValues; ++k)
                std::copy(profile + 10 * k, profile + std::min(values, 10 * k + 10), rowOf(k, s - b0));
        });
        parallelFor(0, e - 1, [&](int k) {
            std::vector<float> &row = cumProfile[size_t(k)];
            if (b0 == 0)
                row.assign(size_t(n) + 1, 0.0f);
            float sum = row[size_t(b0)];
            const int count = std::max(0, std::min(values, 10 * k + 10) - 10 * k);
            for (int i = b0 + 1; i <= b1; ++i) {
                if (count > 0) {
                    const double *v = rowOf(k, i - 1 - b0);
                    for (int j = 0; j < count; ++j)
                        sum = addF(sum, v[j]);
                }
                row[size_t(i)] = sum;
            }
        });
    }
    profiles.clear();
    profiles.shrink_to_fit();
    smoothCurves();

    cumBackgr.assign(size_t(p), std::vector<float>(n == 0 ? 1 : 0, 0.0f));
    const int window = std::max(1, ticks.t010);
    const int k = std::min(window - 1, ticks.t005);
    std::vector<std::vector<double>> backgrounds(size_t(std::min(n, kBlock)));
    // The display forms of the carpet samples that a block's windows reach, also
    // computed per block on all threads rather than through the recogniser's
    // cache of them.
    std::vector<CCarpetCacheSample> rows(size_t(std::min(n, kBlock + window - 1)));
    std::vector<const CCarpetCacheSample *> rowPtrs(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        rowPtrs[r] = &rows[r];
    for (int b0 = 0; b0 < n; b0 += kBlock) {
        const int b1 = std::min(n, b0 + kBlock);
        const int r1 = std::min(n, b1 + window - 1);
        parallelFor(b0, r1 - 1, [&](int s) { recog->computeCarpetEcoSample(s, rows[size_t(s - b0)]); });
        parallelFor(b0, b1 - 1, [&](int s) {
            recog->getCarpetBackgrAmpl(s, rowPtrs.data() + (s - b0), -1, window, k, backgrounds[size_t(s - b0)]);
        });
        parallelFor(0, p - 1, [&](int q) {
            std::vector<float> &row = cumBackgr[size_t(q)];
            if (b0 == 0)
                row.assign(size_t(n) + 1, 0.0f);
            for (int i = b0; i < b1; ++i)
                row[size_t(i) + 1] = addF(row[size_t(i)], backgrounds[size_t(i - b0)][size_t(q)]);
        });
        if (prot && !prot->setProgress(double(b1 - 1) / double(n)))
            return false;
    }
    return true;
}

bool ToneAreaAnalyzer::runFromCurves(const ToneAreaGeometry &geometry, const ToneAreaTicks &newTicks,
                                     std::vector<float> newAmpl, std::vector<std::vector<float>> newCumProfile,
                                     std::vector<std::vector<float>> newCumBackgr, ToneAreaResult *newResult,
                                     CBackgrWorkProt *prot)
{
    const int n = geometry.numSamples;
    const int p = geometry.maxPitch - geometry.minPitch + 1;
    auto shaped = [n](const std::vector<std::vector<float>> &v, int rows) {
        if (int(v.size()) != rows)
            return false;
        for (const std::vector<float> &row : v)
            if (int(row.size()) != n + 1)
                return false;
        return true;
    };
    if (n < 0 || p < 1 || geometry.numExtPitches < p || int(newAmpl.size()) != n
        || !shaped(newCumProfile, geometry.numExtPitches) || !shaped(newCumBackgr, p))
        ERR("ToneAreaAnalyzer::runFromCurves - Curves do not fit the geometry");
    double from = 0.0;
    double to = 1.0;
    if (prot) {
        prot->getArea(from, to);
        prot->setSubArea(0, 6, from, to);
    }
    recog = nullptr;
    result = newResult;
    geo = geometry;
    ticks = newTicks;
    numPitches = p;
    ampl = std::move(newAmpl);
    cumProfile = std::move(newCumProfile);
    cumBackgr = std::move(newCumBackgr);
    smoothCurves();
    clearCandidates();
    return analyse(prot, from, to);
}

bool ToneAreaAnalyzer::analyse(CBackgrWorkProt *prot, double from, double to)
{
    result->resetShift();
    result->minPitch = geo.minPitch;
    result->maxPitch = geo.maxPitch;
    result->numPitches = numPitches;
    result->m_stdPitchFrq = geo.stdPitchFrq;
    result->numSamples = geo.numSamples;

    calcFullAmpl();
    findCandidates();
    // Only the flux and harmonic candidates read the profile sums, and every
    // list is found now.
    if (releaseEarly)
        std::vector<std::vector<float>>().swap(cumProfile);

    result->areaCounts.resize(LEVELS);
    result->m_areaBounds.resize(LEVELS);
    result->toneStates.resize(LEVELS);
    result->areaAmpls.resize(LEVELS);
    result->groupSums.resize(LEVELS);
    result->alterTab.resize(LEVELS);

    // The levels read only the candidates and the background sums: they are
    // worked out side by side (the largest first), then taken into the result
    // one after the other with their reports, so that a cancel leaves the
    // levels as a run level by level would.
    // First the areas and their amplitudes, the only steps that read the
    // candidates and the background sums, so that those can go before the
    // derived tables are made (group sums and accidentals, each its own task).
    std::vector<std::unique_ptr<ToneAreaResult>> tables(LEVELS);
    parallelFor(0, LEVELS - 1, [&](int task) {
        const int level = LEVELS - 1 - task;
        auto scratch = std::make_unique<ToneAreaResult>();
        findLevelAreas(level, *scratch);
        tables[size_t(level)] = std::move(scratch);
    });
    if (releaseEarly) {
        clearCandidates();
        std::vector<std::vector<float>>().swap(cumBackgr);
    }
    parallelFor(0, 2 * LEVELS - 1, [&](int task) {
        const int level = LEVELS - 1 - task / 2;
        if (task % 2 == 0)
            tables[size_t(level)]->rebuildAlterTab(level);
        else
            tables[size_t(level)]->rebuildGroupSums(level);
    });
    for (int level = 0; level < LEVELS; ++level) {
        if (prot)
            prot->setSubArea(level + 1, 6, from, to);
        if (!commitLevel(level, *tables[size_t(level)], prot))
            return false;
        tables[size_t(level)].reset();
    }
    calcOnsetEnv();
    if (prot)
        prot->setArea(from, to);
    return true;
}

// ---- candidate lists

void ToneAreaAnalyzer::clearCandidates()
{
    for (Candidates &list : fluxAndHarmonic)
        Candidates().swap(list);
    for (Candidates &list : rise)
        Candidates().swap(list);
    edges = ToneAreaEdges();
    candidatesFound = false;
}

namespace {

// Joins the parts in order into target, freeing each part once taken.
void joinParts(std::vector<ToneAreaCandidate> &target, std::vector<std::vector<ToneAreaCandidate>> &parts)
{
    size_t total = 0;
    for (const std::vector<ToneAreaCandidate> &part : parts)
        total += part.size();
    target.reserve(total);
    for (std::vector<ToneAreaCandidate> &part : parts) {
        target.insert(target.end(), part.begin(), part.end());
        std::vector<ToneAreaCandidate>().swap(part);
    }
}

} // namespace

void ToneAreaAnalyzer::findCandidates()
{
    // Each list reads only the curves and the full amplitude. The harmonic and
    // rise lists are found pitch by pitch, each pitch into its own parts (all
    // harmonic types, all rise factors at once: they share their sums), and
    // the parts joined in pitch order; the flux list splits its samples. The
    // lists are those that a walk pitch by pitch would find.
    clearCandidates();
    const int p = numPitches;
    std::vector<std::vector<Candidates>> harmonic(4, std::vector<Candidates>(size_t(p)));
    std::vector<std::vector<Candidates>> rises(3, std::vector<Candidates>(size_t(p)));
    // Task 0, the flux list (which splits itself further), starts first.
    parallelFor(0, 2 * p, [&](int task) {
        if (task == 0) {
            findFluxCandidates(fluxAndHarmonic[0]);
            return;
        }
        const int pitch = (task - 1) % p;
        Candidates parts[4];
        if (task <= p) {
            findHarmonicCandidatesOfPitch(pitch, parts);
            for (int t = 0; t < 4; ++t)
                harmonic[size_t(t)][size_t(pitch)] = std::move(parts[t]);
        } else {
            findRiseCandidatesOfPitch(pitch, parts);
            for (int r = 0; r < 3; ++r)
                rises[size_t(r)][size_t(pitch)] = std::move(parts[r]);
        }
    });
    for (int t = 0; t < 4; ++t)
        joinParts(fluxAndHarmonic[t + 1], harmonic[size_t(t)]);
    for (int r = 0; r < 3; ++r)
        joinParts(rise[r], rises[size_t(r)]);
    for (const Candidates &list : fluxAndHarmonic)
        edges.addLengthsOf(list);
    for (const Candidates &list : rise)
        edges.addLengthsOf(list);
    candidatesFound = true;
}

// ---- curves

void ToneAreaAnalyzer::smoothCurves()
{
    // The two curves side by side.
    parallelFor(0, 1, [this](int curve) {
        if (curve == 0) {
            amplSmooth = ampl;
            filterVector(CWindowFunc(ToneAreaTicks::odd(ticks.t040), CWindowFunc::Gaussian, 2.0), amplSmooth, false);
            return;
        }
        amplLong = ampl;
        filterVector(CWindowFunc(ToneAreaTicks::odd(ticks.t100), CWindowFunc::Rectangle, 0.0), amplLong, false);
        for (float &v : amplLong)
            v = std::max(v, 0.0001f);
    });
}

void ToneAreaAnalyzer::calcFullAmpl()
{
    double q = quantileF(0.9, ampl);
    qDebug() << "calc fullAmpl: 0.9 quantile =" << q;
    const double m = 0.5 * double(vectorMaxF(ampl));
    if (m > q) {
        q = m;
        qDebug() << "... corrected with max-ampl to" << m;
    }
    result->fullAmpl = q;
    result->ampl = ampl;
    result->amplSmooth = amplSmooth;
    result->amplLong = amplLong;
}

void ToneAreaAnalyzer::calcOnsetEnv()
{
    const int n = geo.numSamples;
    constexpr int level = 2;
    std::vector<float> &env = result->onsetEnv;
    env.assign(size_t(n), 0.0f);
    const int areas = result->areaCount(level);
    const std::vector<int> &bounds = result->areaBounds(level);
    // The tables are read as they are: they were just made at the standard
    // pitch they are read at, so the shifted readers would shift by nothing.
    const std::vector<std::vector<AreaTone>> &states = result->toneStates[size_t(level)];
    const std::vector<std::vector<float>> &amps = result->areaAmpls[size_t(level)];
    for (int a = 0; a < areas; ++a) {
        double s = 0.0;
        for (int p = 0; p < numPitches; ++p) {
            const std::vector<AreaTone> &row = states[size_t(p)];
            if (row[size_t(a)].state != AreaTone::STATE_ONSET)
                continue;
            // The tone's amplitude over every area it sounds in.
            float v = amps[size_t(p)][size_t(a)];
            for (int k = a + 1; k < areas && row[size_t(k)].state == AreaTone::STATE_NONE; ++k)
                v = addF(v, amps[size_t(p)][size_t(k)]);
            s += double(v) * double(v);
        }
        env[size_t(bounds[size_t(a)])] = float(std::sqrt(s));
    }
    filterVector(CWindowFunc(ToneAreaTicks::odd(ticks.t011), CWindowFunc::Gaussian, 2.0), env, false);
    vectorScaleF(env, float(100.0 / ticks.t100 * 0.5));
    result->m_onsetEnvMax = vectorMaxF(env);
}

// ---- onset candidates

bool ToneAreaAnalyzer::hasRise(int pitch, int i, int r, int w, double x) const
{
    const std::vector<float> &cum = cumBackgr[size_t(pitch)];
    const int n = geo.numSamples;
    const double floor = 0.001 * result->fullAmpl;
    const int tLo = std::max(i - r, 0);
    const int tHi = std::min(i + r, n - 1);
    for (int t = tLo; t <= tHi; ++t) {
        const float rise = (cum[size_t(std::min(t + w, n))] - cum[size_t(t)]) / float(w);
        if (double(rise) > floor) {
            const float back = (cum[size_t(t)] - cum[size_t(std::max(t - w, 0))]) / float(w);
            if (double(rise) > double(back) * x)
                return true;
        }
    }
    return false;
}

namespace {

void appendAreas(const std::vector<ToneAreaCandidate> &candidates, QVector<ToneArea> &areas,
                 QVector<ToneAreaPitch> &pitches)
{
    for (const ToneAreaCandidate &c : candidates) {
        areas.append(c.toArea());
        pitches.append(ToneAreaPitch{c.pitch, float(c.x)});
    }
}

} // namespace

void ToneAreaAnalyzer::addFluxCandidates(QVector<ToneArea> &areas, QVector<ToneAreaPitch> &pitches) const
{
    Candidates list;
    findFluxCandidates(list);
    appendAreas(list, areas, pitches);
}

void ToneAreaAnalyzer::addHarmonicCandidates(QVector<ToneArea> &areas, QVector<ToneAreaPitch> &pitches,
                                             int type) const
{
    if (type < 1 || type > 4)
        return;
    for (int p = 0; p < numPitches; ++p) {
        Candidates parts[4];
        findHarmonicCandidatesOfPitch(p, parts);
        appendAreas(parts[type - 1], areas, pitches);
    }
}

void ToneAreaAnalyzer::addRiseCandidates(QVector<ToneArea> &areas, QVector<ToneAreaPitch> &pitches,
                                         int lvl) const
{
    for (int p = 0; p < numPitches; ++p) {
        Candidates parts[3];
        findRiseCandidatesOfPitch(p, parts);
        appendAreas(parts[riseListOf(lvl)], areas, pitches);
    }
}

void ToneAreaAnalyzer::findFluxCandidates(Candidates &out) const
{
    const int n = geo.numSamples;
    const int a = std::max(1, ticks.t020);
    const int d = std::max(1, ticks.t010);
    std::vector<float> flux(size_t(n), 0.0f);
    // Stretches of samples side by side; within one, pitch by pitch over its
    // samples: each sample still sums its pitches in ascending order.
    constexpr int kStretch = 1024;
    const int stretches = (n + kStretch - 1) / kStretch;
    parallelFor(0, stretches - 1, [&](int part) {
        const int i0 = part * kStretch;
        const int i1 = std::min(n, i0 + kStretch);
        for (const std::vector<float> &c : cumProfile) {
            for (int i = i0; i < i1; ++i) {
                const float future = c[size_t(std::min(i + a, n))] - c[size_t(i)];
                const float past = c[size_t(i)] - c[size_t(std::max(i - a, 0))];
                flux[size_t(i)] = addF(flux[size_t(i)], std::max(0.0, double(future) - 2.0 * double(past)));
            }
        }
    });
    for (float &v : flux)
        v /= float(a);
    filterVector(CWindowFunc(ToneAreaTicks::odd(ticks.t030), CWindowFunc::Gaussian, 2.0), flux, false);
    breakPlateaus(flux, 0.0f, true);
    std::vector<int> peaks;
    for (int i = 1; i < n - 1; ++i)
        if (flux[size_t(i)] > flux[size_t(i) - 1] && flux[size_t(i)] > flux[size_t(i) + 1])
            peaks.push_back(i);
    // Each peak's pitches in its own part, joined in peak order.
    constexpr int kPeaks = 64;
    const int peakParts = (int(peaks.size()) + kPeaks - 1) / kPeaks;
    std::vector<Candidates> parts(static_cast<size_t>(peakParts));
    parallelFor(0, peakParts - 1, [&](int part) {
        const size_t k1 = std::min(peaks.size(), size_t(part + 1) * kPeaks);
        for (size_t k = size_t(part) * kPeaks; k < k1; ++k) {
            const int i = peaks[k];
            const float v = float(double(flux[size_t(i)]) * 0.01);
            for (int p = 0; p < numPitches; ++p)
                if (hasRise(p, i, 0, d, 3.0))
                    parts[size_t(part)].push_back(ToneAreaCandidate{i - d, i, i, i + d, v, p});
        }
    });
    joinParts(out, parts);
}

void ToneAreaAnalyzer::findHarmonicCandidatesOfPitch(int p, Candidates out[4]) const
{
    static const int offsets[8] = {0, 12, 19, 24, 28, 31, 34, 36};
    struct Params
    {
        double factor;
        int r;
        int w;
        double x;
        int h;
    };
    const int t007 = std::max(1, ticks.t007);
    const int t005 = std::max(1, ticks.t005);
    const int t010 = std::max(1, ticks.t010);
    const Params table[4] = {{1.6, 0, t010, 5.0, t010},
                             {1.6, 0, t010, 0.0, t010},
                             {1.35, 2, t007, 0.0, t010},
                             {1.25, 3, t005, 0.0, t007}};
    const int n = geo.numSamples;
    const int e = geo.numExtPitches;
    const int a = std::max(1, ticks.t005);
    const int dist = std::max(1, ticks.t020);

    // The squared sums of the harmonics' roots after and before each sample;
    // the types differ only in how they weigh them.
    std::vector<double> after(static_cast<size_t>(n));
    std::vector<double> before(static_cast<size_t>(n));
    const std::vector<float> *cums[8];
    int harmonics = 0;
    for (int k = 0; k < 8; ++k)
        if (p + offsets[k] < e)
            cums[harmonics++] = &cumProfile[size_t(p + offsets[k])];
    for (int i = 0; i < n; ++i) {
        const size_t hi = size_t(std::min(i + a, n));
        const size_t lo = size_t(std::max(i - a, 0));
        const size_t at = size_t(i);
        double f = 0.0;
        double b = 0.0;
        for (int k = 0; k < harmonics; ++k) {
            const std::vector<float> &c = *cums[k];
            f += double(std::sqrt(c[hi] - c[at]));
            b += double(std::sqrt(c[at] - c[lo]));
        }
        f *= f;
        b *= b;
        after[at] = f;
        before[at] = b;
    }
    std::vector<float> strength(static_cast<size_t>(n));
    for (int type = 1; type <= 4; ++type) {
        const Params &prm = table[type - 1];
        for (int i = 0; i < n; ++i)
            strength[size_t(i)] = float(std::max(after[size_t(i)] - prm.factor * before[size_t(i)], 0.0) / a);
        breakPlateaus(strength, 0.0f, true);
        int lastPeak = 0;
        double lastLevel = 0.0;
        bool allowed = true;
        for (int i = 1; i < n - 1; ++i) {
            const double level = after[size_t(i)] / a;
            if (i > lastPeak + dist || 0.75 * lastLevel > level)
                allowed = true;
            const float v = strength[size_t(i)];
            if (v > strength[size_t(i) - 1] && v > strength[size_t(i) + 1] && allowed
                && hasRise(p, i, prm.r, prm.w, prm.x)) {
                out[type - 1].push_back(ToneAreaCandidate{i - prm.h, i, i, i + prm.h, v, p});
                lastPeak = i;
                allowed = false;
                lastLevel = level;
            }
        }
    }
}

void ToneAreaAnalyzer::findRiseCandidatesOfPitch(int p, Candidates out[3]) const
{
    const int n = geo.numSamples;
    const int reach = 2 * std::max(1, ticks.t010 / 2);
    const int r = std::max(1, ticks.t020);
    const double fa = result->fullAmpl;
    const float weight = float(fa * 1e-9);

    // The least and largest two-sample slope around each sample; the lists
    // differ only in the factor a rise must reach.
    std::vector<double> mn(static_cast<size_t>(n));
    std::vector<double> mx(static_cast<size_t>(n));
    const std::vector<float> &cum = cumBackgr[size_t(p)];
    for (int i = 0; i < n; ++i) {
        double smallest = NUM_DOUBLE_MAX;
        double largest = 0.0;
        const int kEnd = std::min(i + reach, n - 1);
        for (int k = std::max(i - reach, 0); k < kEnd; k += 2) {
            const float s = (cum[size_t(k) + 2] - cum[size_t(k)]) * 0.5f;
            smallest = std::min(smallest, double(s));
            largest = std::max(largest, double(s));
        }
        mn[size_t(i)] = smallest;
        mx[size_t(i)] = largest;
    }
    static const double factors[3] = {10.0, 7.5, 5.0};
    for (int list = 0; list < 3; ++list) {
        const double factor = factors[list];
        double runMin = NUM_DOUBLE_MAX;
        int arg = -1;
        for (int i = 0; i < n; ++i) {
            if (runMin >= mx[size_t(i)]) {
                runMin = mx[size_t(i)];
                arg = i;
            }
            const double m = mn[size_t(i)];
            if (!(m > 0.001 * fa && m > factor * runMin))
                continue;
            int lo = arg + reach;
            int hi = i - reach;
            if (hi < lo)
                lo = hi = (i + arg) / 2;
            int s = lo;
            while (s < hi && s + reach >= 0 && s + reach < n && mn[size_t(s + reach)] <= 0.5 * m)
                ++s;
            out[list].push_back(ToneAreaCandidate{s - r, s, hi, hi + r, weight, p});
            runMin = mx[size_t(i)];
            arg = i;
        }
    }
}

// ---- level step

bool ToneAreaAnalyzer::calcLevel(int level, CBackgrWorkProt *prot)
{
    if (!candidatesFound)
        findCandidates();
    ToneAreaResult tables;
    findLevelAreas(level, tables);
    tables.rebuildGroupSums(level);
    tables.rebuildAlterTab(level);
    return commitLevel(level, tables, prot);
}

void ToneAreaAnalyzer::findLevelAreas(int level, ToneAreaResult &tables) const
{
    // The instrument net is built for every level, though nothing evaluates it:
    // every onset gets area group 0.
    InstrRecog instrRecog;
    if (recog)
        instrRecog.init(recog);

    const int n = geo.numSamples;
    const int p = numPitches;
    const size_t lv = size_t(level);
    tables.init(geo.minPitch, geo.maxPitch, geo.stdPitchFrq, 0);
    tables.minPitch = geo.minPitch;
    tables.numPitches = p;

    // Flux, the harmonic types up to the level and the level's rise list, as
    // one list.
    std::vector<const Candidates *> lists;
    for (int kind = 0; kind <= level; ++kind)
        lists.push_back(&fluxAndHarmonic[kind]);
    lists.push_back(&rise[riseListOf(level)]);
    std::vector<int> assign;
    combineCandidatesToSharp(n, lists, edges, assign);

    // Area index of every onset position (-1: none).
    std::vector<int> areaOfSample(size_t(n), -1);
    for (int pos : assign)
        if (pos >= 0)
            areaOfSample[size_t(pos)] = 0;
    std::vector<int> &bounds = tables.m_areaBounds[lv];
    bounds.clear();
    for (int s = 0; s < n; ++s) {
        if (areaOfSample[size_t(s)] >= 0) {
            areaOfSample[size_t(s)] = int(bounds.size());
            bounds.push_back(s);
        }
    }
    const int numAreas = int(bounds.size());
    bounds.push_back(n);
    tables.areaCounts[lv] = numAreas;

    std::vector<std::vector<AreaTone>> &states = tables.toneStates[lv];
    states.assign(size_t(p), std::vector<AreaTone>(size_t(numAreas)));
    size_t c = 0;
    for (const Candidates *list : lists) {
        for (const ToneAreaCandidate &candidate : *list) {
            if (assign[c] >= 0)
                states[size_t(candidate.pitch)][size_t(areaOfSample[size_t(assign[c])])].state =
                    AreaTone::STATE_ONSET;
            ++c;
        }
    }
    // Every onset gets group 0, which the following areas of the tone carry.
    for (std::vector<AreaTone> &row : states) {
        qint32 carried = 0;
        for (AreaTone &entry : row) {
            if (entry.state == AreaTone::STATE_ONSET) {
                entry.groups = 1;
                carried = entry.groups;
            } else {
                entry.groups = carried;
                if (entry.state == AreaTone::STATE_END)
                    carried = 0;
            }
        }
    }

    std::vector<std::vector<float>> &amp = tables.areaAmpls[lv];
    amp.assign(size_t(p), std::vector<float>(size_t(numAreas)));
    for (int q = 0; q < p; ++q) {
        const std::vector<float> &cum = cumBackgr[size_t(q)];
        for (int a = 0; a < numAreas; ++a)
            amp[size_t(q)][size_t(a)] = cum[size_t(bounds[size_t(a) + 1])] - cum[size_t(bounds[size_t(a)])];
    }

    if (geo.minPitch < MIDDLE_C && geo.maxPitch > MIDDLE_C) {
        suppressLowNeighbours(amp, 0, MIDDLE_C - 1 - geo.minPitch);
        suppressHighBroadband(amp, MIDDLE_C - geo.minPitch, p - 1);
    }

    excludeNeighbours(amp);
}

bool ToneAreaAnalyzer::commitLevel(int level, ToneAreaResult &tables, CBackgrWorkProt *prot)
{
    const size_t lv = size_t(level);
    const int numAreas = tables.areaCounts[lv];
    result->m_areaBounds[lv] = std::move(tables.m_areaBounds[lv]);
    result->areaCounts[lv] = numAreas;
    result->toneStates[lv] = std::move(tables.toneStates[lv]);
    // One report per area, as the areas' onsets get their group.
    for (int a = 0; a < numAreas; ++a) {
        if (prot && !prot->setProgress(double(a) / double(numAreas))) {
            // Cancelled: the onsets up to this area have their group, nothing
            // else has one yet, and the amplitudes and derived tables stay old.
            for (std::vector<AreaTone> &row : result->toneStates[lv])
                for (int k = 0; k < numAreas; ++k)
                    row[size_t(k)].groups = row[size_t(k)].state == AreaTone::STATE_ONSET && k <= a ? 1 : 0;
            return false;
        }
    }
    result->areaAmpls[lv] = std::move(tables.areaAmpls[lv]);
    result->groupSums[lv] = std::move(tables.groupSums[lv]);
    result->alterTab[lv] = std::move(tables.alterTab[lv]);
    return true;
}

void ToneAreaAnalyzer::excludeNeighbours(std::vector<std::vector<float>> &amp)
{
    // Each comparison sees the previous one's result, so a rising run keeps only
    // its top.
    const size_t p = amp.size();
    for (size_t q = 0; q + 1 < p; ++q) {
        std::vector<float> &low = amp[q];
        std::vector<float> &high = amp[q + 1];
        for (size_t a = 0; a < low.size(); ++a) {
            if (low[a] < high[a])
                low[a] = 0.0f;
            else
                high[a] = 0.0f;
        }
    }
}

void ToneAreaAnalyzer::suppressLowNeighbours(std::vector<std::vector<float>> &amp, int first, int last)
{
    if (last < first)
        return;
    const int p = int(amp.size());
    const std::vector<std::vector<float>> copy(amp);
    for (int q = first; q <= last; ++q) {
        std::vector<float> &row = amp[size_t(q)];
        for (size_t a = 0; a < row.size(); ++a) {
            double m = 0.0;
            if (q > 0)
                m = std::max(m, double(copy[size_t(q) - 1][a]));
            if (q < p - 1)
                m = std::max(m, double(copy[size_t(q) + 1][a]));
            row[a] = float(std::max(double(copy[size_t(q)][a]) - 2.0 * m, 0.0));
        }
    }
}

void ToneAreaAnalyzer::suppressHighBroadband(std::vector<std::vector<float>> &amp, int first, int last)
{
    if (last < first)
        return;
    const int p = int(amp.size());
    std::vector<std::vector<float>> low(amp);
    for (int q = 0; q < p; ++q) {
        for (size_t a = 0; a < low[size_t(q)].size(); ++a) {
            float m = amp[size_t(q)][a];
            if (q > 0)
                m = std::min(m, amp[size_t(q) - 1][a]);
            if (q < p - 1)
                m = std::min(m, amp[size_t(q) + 1][a]);
            low[size_t(q)][a] = m;
        }
    }
    for (int q = first; q <= last; ++q) {
        std::vector<float> &row = amp[size_t(q)];
        for (size_t a = 0; a < row.size(); ++a) {
            double wide = 0.0;
            for (int k = std::max(q - 2, 0); k <= std::min(q + 2, p - 1); ++k)
                wide = std::max(wide, double(low[size_t(k)][a]));
            row[a] = float(std::max(double(row[a]) - 5.0 * wide, 0.0));
        }
    }
}
