/*
 * Turns one band of rows and segments into tones for overlapping voices, by way of an owner table
 * that says which voice may use which row in which segment. The constructor fixes the band, the
 * accepted area groups and the segments. recogVoiceCluster then needs its steps in order: the row
 * split fills owner, the run pass corrects it, and only then does trackVoice read it. Chord
 * completion follows the tracking because it rewrites the tones found there. NeuroRecogCluster
 * keeps references to most of its inputs, so these must outlive it.
 */
#include "wave/NeuroRecogCluster.h"

#include "CBackgrWorkProt.h"
#include "ToolsNum.h"
#include "wave/AreaPartition.h"
#include "wave/NeuroRecogChords.h"
#include "wave/NeuroRecogVoiceGroups.h"
#include "wave/NeuroRecogVoiceTrack.h"
#include "wave/RecogInstr.h"
#include "wave/RecogParams.h"
#include "wave/ToneAreaResult.h"
#include "wave/VoiceRecogSettings.h"

#include <algorithm>

// C must not be empty and must run from the lowest to the highest voice, since the band is taken
// from the first voice's lower limit and the last voice's upper one. That covers the other voices
// too, because NeuroRecogVoiceGroups has aligned the limits to ascend with the voices.
NeuroRecogCluster::NeuroRecogCluster(const NeuroRecogEnv &env_, const ToneAreaResult &areas_,
                                     const RecogParams &params_, const QVector<VoiceRecogSettings> &voices_,
                                     int firstBeatTick_, const CTempoMap &tempoMap_, int keyFifths_,
                                     const NeuroRecogVoiceGroups &grouping_, int g_, const QVector<int> &C_)
    : env(env_), areas(areas_), params(params_), voices(voices_), firstBeatTick(firstBeatTick_),
      tempoMap(tempoMap_), keyFifths(keyFifths_), grouping(grouping_), g(g_), C(C_), n(C_.size())
{
    level = neuroRecogLevel(params);
    minPitch0 = env.minPitch0;
    frq = env.stdPitchFrq;
    for (int v : C)
        anyChords = anyChords || voices[v].chords;
    lo = grouping.voiceMinLimit[C.first()] - minPitch0;
    hi = grouping.voiceMaxLimit[C.last()] - minPitch0;
    nRows = hi - lo + 1;
    groups.assign(grouping.groupAreaGroups[size_t(g)].begin(), grouping.groupAreaGroups[size_t(g)].end());
    mask = instrMaskOfList(groups);
    areas.toneEventAreas(level, groups, lo, hi, frq, segAreas);
    // segAreas holds the first area of each segment and one closing entry, so {0, 3, 7} means two
    // segments, areas 0..2 and 3..6. An empty list gives -1, which recogVoiceCluster treats like
    // no segments.
    nSeg = int(segAreas.size()) - 1;
}

double NeuroRecogCluster::A(int r, int s) const
{
    return areas.sumGroupAmpl(level, groups, r, firstArea(s), lastArea(s), frq);
}

// recogVoiceCluster and trackVoice use only differences of this sum. r may be hi + 1, which takes
// in the whole band.
double NeuroRecogCluster::B(int r, int s) const
{
    return areas.sumGroupAmplBelow(level, groups, r, firstArea(s), lastArea(s), frq);
}

int NeuroRecogCluster::segStart(int s) const
{
    return areas.areaBounds(level)[size_t(firstArea(s))];
}

int NeuroRecogCluster::segEnd(int s) const
{
    return areas.areaBounds(level)[size_t(lastArea(s)) + 1];
}

// Takes a document voice index such as C[y], not the cluster position y.
int NeuroRecogCluster::rowLo(int v) const
{
    return grouping.voiceMinLimit[v] - minPitch0;
}

int NeuroRecogCluster::rowHi(int v) const
{
    return grouping.voiceMaxLimit[v] - minPitch0;
}

// p must hold at least one entry, so the caller handles a single voice itself. With two voices,
// rows between high[0] and low[1] may stay unassigned.
void neuroRecogRowSplit(const QVector<double> &p, const std::vector<double> &cum, double total, int lo, int hi,
                        std::vector<int> &low, std::vector<int> &high)
{
    const int n = p.size() + 1;
    auto c = [&](int row) { return cum[size_t(row - lo)]; };
    low.assign(size_t(n), lo);
    high.assign(size_t(n), hi + 1);

    // The row in which the lowest voice's target falls is its own when the
    // target lies nearer the row's upper end, or when the rows below hold less
    // than half of the target.
    double t = p[0] * total;
    for (int i = lo; i < hi; ++i) {
        if (t < c(i + 1)) {
            // With lo = 0, four rows of amplitude 1 and p[0] = 0.5, the target 2 falls at the
            // lower end of row 2, so high[0] = 2 and the voice gets rows 0 and 1.
            high[0] = ((t - c(i)) > (c(i + 1) - t) || p[0] * 0.5 * total > c(i)) ? i + 1 : i;
            break;
        }
    }
    // The highest voice likewise from the top.
    const double q = 1.0 - p[n - 2];
    t = q * total;
    for (int j = hi; j >= lo + 1; --j) {
        const double from = total - c(j);
        const double above = total - c(j + 1);
        if (t < from) {
            low[n - 1] = ((t - above) > (from - t) || q * 0.5 * total > above) ? j : j + 1;
            break;
        }
    }
    // One dominant row can be claimed from both sides: amplitudes 0, 4, 0, 0 shared equally by two
    // voices give high[0] = 2 and low[1] = 1. The boundary then goes to the rounded-down middle,
    // 1, so the row falls to the upper voice and the ranges no longer overlap.
    if (high[0] > low[n - 1]) {
        high[0] = (high[0] + low[n - 1]) / 2;
        low[n - 1] = high[0];
    }
    if (n < 3)
        return;

    // Middle boundaries upward from the lowest voice's end, at most one per row;
    // those that find no row end where the highest voice begins.
    const int stop = low[n - 1];
    low[1] = high[0];
    int j = 1;
    for (int i = high[0]; i < stop - 1 && j < n - 1; ++i) {
        const double target = p[j] * total;
        if (c(i + 1) > target) {
            high[j] = (target - c(i)) > (c(i + 1) - target) ? i + 1 : i;
            if (j < n - 2)
                low[j + 1] = high[j];
            ++j;
        }
    }
    // The first voice left over keeps the rows from its low up to stop; those after it get stop at
    // both ends and so an empty range.
    for (int k = j; k <= n - 2; ++k) {
        high[k] = stop;
        if (k < n - 2)
            low[k + 1] = stop;
    }
}

bool recogVoiceCluster(NeuroRecogCluster &cl, QVector<QVector<NeuroRecogTone>> &results, int &counter,
                       int numDocVoices, CBackgrWorkProt *prot, QVector<NeuroRecogPitchPaths> *pitchPaths)
{
    const int n = cl.n;
    const int nSeg = cl.nSeg;
    const int lo = cl.lo;
    const int hi = cl.hi;
    const int nRows = cl.nRows;
    // Without segments results stays as it is, but the voices still count towards the progress.
    if (nSeg <= 0) {
        counter += n;
        if (prot)
            prot->setProgress(double(counter) / double(numDocVoices));
        return true;
    }

    NeuroRecogPitchPaths *rec = nullptr;
    if (pitchPaths) {
        NeuroRecogPitchPaths pp;
        pp.loPitch = lo + cl.minPitch0;
        pp.hiPitch = hi + cl.minPitch0;
        pp.voices = cl.C;
        pp.numSegments = nSeg;
        pp.segmentAreas = QVector<qint32>(cl.segAreas.begin(), cl.segAreas.end());
        pp.paths.resize(n);
        pitchPaths->append(pp);
        // rec points into pitchPaths, so nothing may be appended there while this call runs.
        rec = &pitchPaths->last();
    }

    // Division of every segment's rows among the voices.
    std::vector<std::vector<int>> low(size_t(n), std::vector<int>(size_t(nSeg), lo));
    std::vector<std::vector<int>> high(size_t(n), std::vector<int>(size_t(nSeg), lo));
    std::vector<double> cum(size_t(nRows) + 1, 0.0);
    QVector<double> lows(n - 1), highs(n - 1);
    AreaPartition part;
    std::vector<int> segLow, segHigh;
    for (int s = 0; s < nSeg; ++s) {
        if (!protUpdate(prot))
            return false;
        // A single voice has no boundary to place, and the split would read p[0] of an empty
        // vector.
        if (n == 1) {
            low[0][size_t(s)] = lo;
            high[0][size_t(s)] = hi + 1;
            continue;
        }
        const double base = cl.B(lo, s);
        for (int k = 0; k <= nRows; ++k)
            cum[size_t(k)] = cl.B(lo + k, s) - base;
        const double total = cum[size_t(nRows)];
        // A silent segment gives every voice an empty range, which also avoids dividing by zero
        // below.
        if (total == 0.0) {
            for (int y = 0; y < n; ++y)
                low[size_t(y)][size_t(s)] = high[size_t(y)][size_t(s)] = lo;
        } else {
            // Boundary j may lie no lower than where voice j + 1 can begin and no higher than
            // where voice j must end. With cum = 0, 1, 3, 6, 10, the upper voice starting at band
            // row 1 and the lower ending at row 2, the share is limited to 0.1..0.6.
            for (int j = 0; j + 1 < n; ++j) {
                lows[j] = cum[size_t(cl.rowLo(cl.C[j + 1]) - lo)] / total;
                highs[j] = cum[size_t(cl.rowHi(cl.C[j]) + 1 - lo)] / total;
            }
            part.init(lows, highs);
            bool settled = false;
            // The partition gets at most 2n - 2 rounds, four for three voices, before finish() is
            // called on it.
            for (int k = 0; k < 2 * n - 2 && !settled; ++k)
                settled = part.iterate();
            if (!settled)
                part.finish();
            neuroRecogRowSplit(part.bounds, cum, total, lo, hi, segLow, segHigh);
            for (int y = 0; y < n; ++y) {
                low[size_t(y)][size_t(s)] = segLow[size_t(y)];
                high[size_t(y)][size_t(s)] = segHigh[size_t(y)];
            }
        }
        // Clamping keeps each range inside the voice's own rows. trackVoice looks at no others, so
        // a row owned from outside them would be lost to every voice.
        for (int y = 0; y < n; ++y) {
            const int m0 = cl.rowLo(cl.C[y]);
            const int m1 = cl.rowHi(cl.C[y]) + 1;
            int &l = low[size_t(y)][size_t(s)];
            int &h = high[size_t(y)][size_t(s)];
            l = std::max(std::min(l, m1), m0);
            h = std::max(std::min(h, m1), m0);
        }
    }

    // Owner table; a higher voice wins where ranges overlap.
    cl.owner.assign(size_t(nRows), std::vector<int>(size_t(nSeg), -1));
    for (int s = 0; s < nSeg; ++s)
        for (int y = 0; y < n; ++y)
            for (int k = low[size_t(y)][size_t(s)]; k < high[size_t(y)][size_t(s)]; ++k)
                cl.owner[size_t(k - lo)][size_t(s)] = y;
    auto ownerRecord = [&]() {
        QVector<QVector<qint32>> out(nRows, QVector<qint32>(nSeg, -1));
        for (int r = 0; r < nRows; ++r)
            for (int s = 0; s < nSeg; ++s) {
                const int y = cl.owner[size_t(r)][size_t(s)];
                out[r][s] = y >= 0 ? cl.C[y] : -1;
            }
        return out;
    };
    if (rec)
        rec->ownerBefore = ownerRecord();

    // Each tone run goes wholly to the voice that holds most of its amplitude.
    std::vector<double> acc(size_t(n), 0.0);
    for (int r = lo; r <= hi; ++r) {
        int runStart = -1;
        for (int s = 0; s < nSeg; ++s) {
            if (runStart < 0) {
                const AreaTone &e = cl.areas.getPitchEntry(cl.level, r, cl.firstArea(s), cl.frq);
                if (e.state != AreaTone::STATE_ONSET || (e.groups & cl.mask) == 0)
                    continue;
                runStart = s;
                std::fill(acc.begin(), acc.end(), 0.0);
            }
            const int y = cl.owner[size_t(r - lo)][size_t(s)];
            // Segments without an owner add nothing here but are still handed over with the run.
            if (y >= 0)
                acc[size_t(y)] += cl.A(r, s);
            // Any state other than none in the next segment ends the run, even an onset of a group
            // outside the mask.
            if (s == nSeg - 1
                || cl.areas.getPitchEntry(cl.level, r, cl.firstArea(s + 1), cl.frq).state != AreaTone::STATE_NONE) {
                // With 3 held by voice 0 and 5 by voice 1 the whole run goes to voice 1. If no
                // voice holds any amplitude, the owners stay as they were.
                int best = -1;
                if (vectorMax(acc, &best) > 0.0)
                    for (int s2 = runStart; s2 <= s; ++s2)
                        cl.owner[size_t(r - lo)][size_t(s2)] = best;
                runStart = -1;
            }
        }
    }
    if (rec)
        rec->ownerAfter = ownerRecord();

    for (int y = 0; y < n; ++y) {
        const int v = cl.C[y];
        // With chords in the cluster inactive voices are tracked too, so that completeChords has
        // their tones; these are cleared at the end.
        if (cl.voices[v].active || cl.anyChords)
            trackVoice(cl, y, results[v], rec ? &rec->paths[y] : nullptr);
        ++counter;
        if (!protSetProgress(prot, double(counter) / double(numDocVoices)))
            return false;
    }
    if (cl.anyChords)
        completeChords(cl, results);
    for (int v : cl.C)
        if (!cl.voices[v].active)
            results[v].clear();
    return true;
}
