/*
 * Finds one voice's path through the segments by dynamic programming and cuts it into tones.
 * trackVoice adds up a score per row and segment from the amplitudes, walks back from the best
 * final row, then rates each path segment with voiceLoudnessClass and looks for a loud part after
 * each onset. It reads cl.owner, which must already be filled. The path can move to another row
 * only at an onset the voice owns.
 */
#include "wave/NeuroRecogVoiceTrack.h"

#include "ToolsNum.h"
#include "wave/NeuroRecogCluster.h"
#include "wave/NeuroRecogVoiceGroups.h"
#include "wave/RecogParams.h"
#include "wave/ToneAreaResult.h"
#include "wave/VoiceRecogSettings.h"

#include <limits>
#include <vector>

namespace {

// Loudness thresholds relative to the smoothed loudness, times the factor.
constexpr double LOUD_THRESH = 0.066;
constexpr double QUIET_THRESH = 0.033;
// Weight of staying on a row without an onset, and of the outer voices' own
// quarter of the band.
constexpr double HOLD_WEIGHT = 0.25;
constexpr double OUTER_SHARE = 0.25;
constexpr double OUTER_GAIN = 3.0;

} // namespace

int voiceLoudnessClass(const NeuroRecogCluster &cl, int v, int r, int a0, int a1)
{
    const double own = cl.voices[v].volThreshF;
    const double factor = own >= 0.0 ? own : cl.params.volThreshF;
    const std::vector<int> &bounds = cl.areas.areaBounds(cl.level);
    const int f0 = bounds[size_t(a0)];
    const int f1 = bounds[size_t(a1) + 1];
    const double x = double(cl.areas.sumGroupAmpl(cl.level, cl.groups, r, a0, a1, cl.frq)) / double(f1 - f0);
    const double m = cl.areas.amplSmoothAt((f0 + f1) / 2);
    // With a smoothed loudness of 1000 and a factor of 1, a mean above 66 is loud and one below 33
    // quiet. Both tests are strict, so silence against zero loudness counts as undecided.
    if (x > m * (factor * LOUD_THRESH))
        return 1;
    if (x < m * (factor * QUIET_THRESH))
        return -1;
    return 0;
}

void trackVoice(const NeuroRecogCluster &cl, int y, QVector<NeuroRecogTone> &tones, QVector<qint32> *pathPitches)
{
    tones.clear();
    const int v = cl.C[y];
    const int vLo = cl.rowLo(v);
    const int vHi = cl.rowHi(v);
    const int nR = vHi - vLo + 1;
    const int nSeg = cl.nSeg;
    const int n = cl.n;
    const int lo = cl.lo;
    // pathPitches is left untouched on this way out.
    if (nR <= 0 || nSeg <= 0)
        return;
    auto owns = [&](int r, int s) { return cl.owner[size_t(r - lo)][size_t(s)] == y; };
    auto isOnset = [&](int r, int s) {
        const AreaTone &e = cl.areas.getPitchEntry(cl.level, r, cl.firstArea(s), cl.frq);
        return e.state == AreaTone::STATE_ONSET && (e.groups & cl.mask) != 0;
    };

    // score[s][i], back[s][i]
    std::vector<float> score(size_t(nR) * size_t(nSeg), 0.0f);
    // Holds the row in segment s - 1 from which row i was reached; 16 bits suffice because limits
    // within 0..127 allow at most 128 rows.
    std::vector<qint16> back(size_t(nR) * size_t(nSeg), 0);
    auto sc = [&](int i, int s) -> float & { return score[size_t(s) * size_t(nR) + size_t(i)]; };
    auto bk = [&](int i, int s) -> qint16 & { return back[size_t(s) * size_t(nR) + size_t(i)]; };
    const bool outer = (n == 2 || n == 3) && (y == 0 || y == n - 1);

    for (int s = 0; s < nSeg; ++s) {
        double bottom = 0.0, top = 0.0, total = 0.0;
        if (outer) {
            bottom = cl.B(lo, s);
            top = cl.B(cl.hi + 1, s);
            total = top - bottom;
        }
        for (int i = 0; i < nR; ++i) {
            const int r = vLo + i;
            // A row the voice does not own earns nothing but keeps its score, so the path can rest
            // there until an owned onset draws it away.
            if (!owns(r, s)) {
                if (s == 0) {
                    sc(i, s) = 0.0f;
                } else {
                    sc(i, s) = sc(i, s - 1);
                    bk(i, s) = qint16(i);
                }
                continue;
            }
            double gain = cl.A(r, s);
            // For the lowest voice f is the amplitude below the row, for the highest the amplitude
            // above it. With row amplitudes 1, 2, 5, 2 the lowest voice sees shares 0, 0.1, 0.3
            // and 0.8, so its gain is tripled in the first two rows.
            if (outer && total > 0.0) {
                const double f = y == 0 ? cl.B(r, s) - bottom : top - cl.B(r + 1, s);
                if (f / total <= OUTER_SHARE)
                    gain *= OUTER_GAIN;
            }
            if (isOnset(r, s)) {
                if (s == 0) {
                    sc(i, 0) = float(gain);
                } else {
                    double best = -NUM_DOUBLE_MAX;
                    int bestJ = 0;
                    // The gain is the same for every predecessor, so the highest previous score
                    // wins, and the lowest row among equals.
                    for (int j = 0; j < nR; ++j) {
                        const double x = double(sc(j, s - 1)) + gain;
                        if (x > best) {
                            best = x;
                            bestJ = j;
                        }
                    }
                    sc(i, s) = float(best);
                    bk(i, s) = qint16(bestJ);
                }
            } else if (s == 0) {
                sc(i, 0) = float(HOLD_WEIGHT * gain);
            } else {
                sc(i, s) = float(double(sc(i, s - 1)) + HOLD_WEIGHT * gain);
                bk(i, s) = qint16(i);
            }
        }
    }

    std::vector<int> path(size_t(nSeg), 0);
    double best = -NUM_DOUBLE_MAX;
    int d = 0;
    for (int i = 0; i < nR; ++i)
        if (double(sc(i, nSeg - 1)) > best) {
            best = sc(i, nSeg - 1);
            d = i;
        }
    path[size_t(nSeg) - 1] = d;
    // The back entry of segment s + 1 names the row at s, hence the walk from the end.
    for (int s = nSeg - 2; s >= 0; --s) {
        d = bk(d, s + 1);
        path[size_t(s)] = d;
    }
    if (pathPitches) {
        pathPitches->resize(nSeg);
        for (int s = 0; s < nSeg; ++s)
            (*pathPitches)[s] = path[size_t(s)] + vLo + cl.minPitch0;
    }

    std::vector<int> cls(static_cast<size_t>(nSeg));
    std::vector<char> startFlag(static_cast<size_t>(nSeg)), noCont(static_cast<size_t>(nSeg));
    for (int s = 0; s < nSeg; ++s) {
        const int r = vLo + path[size_t(s)];
        cls[size_t(s)] = voiceLoudnessClass(cl, v, r, cl.firstArea(s), cl.lastArea(s));
        const AreaTone &e = cl.areas.getPitchEntry(cl.level, r, cl.firstArea(s), cl.frq);
        startFlag[size_t(s)] = e.state == AreaTone::STATE_ONSET && owns(r, s) && (e.groups & cl.mask) != 0;
        // Any state but none blocks continuation, even an onset that is not the voice's own.
        noCont[size_t(s)] = e.state != AreaTone::STATE_NONE;
    }

    const std::vector<int> &bounds = cl.areas.areaBounds(cl.level);
    for (int s = 0; s < nSeg;) {
        if (!startFlag[size_t(s)]) {
            ++s;
            continue;
        }
        // The span: the path stays on the onset's row while its area continues.
        int j = s;
        while (j < nSeg - 1 && path[size_t(j) + 1] == path[size_t(s)] && !noCont[size_t(j) + 1])
            ++j;
        // The span needs one loud segment, and the tone then lasts until just before the next
        // quiet one. Classes 0, 1, 0, -1, 1 give segments 0..2: the start goes back to the onset,
        // and the later loud segment is dropped with the rest of the span.
        int k = s;
        while (k <= j && cls[size_t(k)] != 1)
            ++k;
        if (k <= j) {
            int t = k;
            while (t < j && cls[size_t(t) + 1] != -1)
                ++t;
            const int r = vLo + path[size_t(s)];
            NeuroRecogTone tone;
            tone.pitch = r + cl.minPitch0;
            tone.alter = cl.areas.alterAt(cl.level, cl.keyFifths, r, cl.firstArea(s), cl.frq);
            tone.startFrame = bounds[size_t(cl.firstArea(s))];
            tone.endFrame = bounds[size_t(cl.segAreas[size_t(t) + 1])];
            // The middle decides: with a limit of 1000 a tone 800..1100 is dropped, while
            // 900..1200 is kept with its start unchanged.
            if (cl.firstBeatTick < (tone.startFrame + tone.endFrame) / 2)
                tones.append(tone);
        }
        s = j + 1;
    }
}
