/*
 * Finds beats by dynamic programming over ticks. trackBeat checks its inputs and hands them to a
 * Tracker, whose run builds the ratio tables, has step fill the state tables in parallel, then
 * walks back from the best final state. A state is a beat at tick t with bar position b and
 * distance class d to the beat before it; a path is rated by its onsets, by the ratios of
 * successive distances and by the marks it meets. trackBeatEff runs the same search on blocks of
 * ticks and then picks one tick in each chosen block.
 */
#include "wave/BeatRecog3.h"

#include "ParallelFor.h"
#include "Rounding.h"
#include "ToolsErr.h"
#include "ToolsNum.h"
#include "vltHelper/VltIntHelpers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

// At 0.01 s a tick, the tempo limits 50 and 300 become distances of 120 and 20 ticks. The caller
// has to set sampleCount to the length of its input vectors.
BeatRecog3::Params::Params()
    : sampleCount(1), tickLength(0.01), timeNumerator(4), beat1Weight(1.15), beatMidWeight(0.5),
      distFunc(&BeatRecog3::distFunc1), minTempo(50.0), maxTempo(300.0), minDistRel(1.0 / 1.3), maxDistRel(1.3)
{
}

// Rates the ratio x of two successive beat distances, with the value 1 at x = 1. y is the share of
// the way to the limit and uses 1/x below 1, so that shortening and lengthening count alike: with
// limits 1/1.3 and 1.3, x = 1.15 gives 0.15 / 0.3 = 0.5 and x = 1/1.15 gives -0.5.
double BeatRecog3::distFunc1(double x, double lo, double hi)
{
    if (!(x >= lo && x <= hi))
        ERR("BeatRecog3::distFunc1 - x is out of range");
    double y = 0.0;
    if (x > 1.0)
        y = (x - 1.0) / (hi - 1.0);
    else if (x < 1.0)
        y = (1.0 - 1.0 / x) / (1.0 / lo - 1.0);
    return gaussian(0.0, 1.0, 3.0 * y) / gaussian(0.0, 1.0, 0.0);
}

namespace {

// A path's score is units x U + rest, where the unit U exceeds every sum of onset
// and regularity scores a path can collect (U = 2N(N Dmax w(1) + Omax (mid + 1)
// w1 N) + 1): a met mark is worth 4N + 1 units, a penalty -1 unit, an unreached
// state -4N units. Kept apart, the units stay exact; as one double they reach
// 10^16 and more on long recordings with many marks, where rounding swamps the
// onset scores and the path falls apart between the marks.
struct Score
{
    qint64 units;
    double rest;

    bool operator>(const Score &o) const { return units != o.units ? units > o.units : rest > o.rest; }
};

// One run of the search: the inputs, the tables built before the parallel fill,
// and the state tables. The states of tick t are stored together, so that the
// one thread that fills a tick writes one contiguous stretch and a step reads
// the classes of its predecessor tick side by side.
class Tracker
{
public:
    // Keeps references only: the parameters and vectors must outlive the run.
    Tracker(const BeatRecog3::Params &par, const std::vector<double> &onset, const std::vector<double> &dist,
            const std::vector<qint32> &constraint, const std::vector<qint32> &barConstraint)
        : m_par(par), m_onset(onset), m_dist(dist), m_constr(constraint), m_barConstr(barConstraint),
          m_n(par.sampleCount), m_num(par.timeNumerator)
    {
    }

    void run(qint32 &firstBarPos, std::vector<qint32> &beats, bool *constraintsHonoured);

private:
    // With 4 bar positions and m_k = 101, state (2, 1, 5) lies at (2 * 4 + 1) * 102 + 5 = 923.
    size_t at(int t, int b, int d) const { return (size_t(t) * size_t(m_num) + size_t(b)) * size_t(m_k + 1) + size_t(d); }
    double weight(int j, int g) const { return m_w[size_t(j) * size_t(m_dMax + 1) + size_t(g)]; }
    bool valid(int j, int g) const { return m_v[size_t(j) * size_t(m_dMax + 1) + size_t(g)] != 0; }
    // Blocks until tick t is filled. A blocking wait, not a spin: on a loaded
    // machine the thread that fills t may be descheduled, and spinning threads
    // would take its processor time.
    void waitFinished(int t)
    {
        // The acquire load pairs with the release store in markFinished, so a set flag also makes
        // the states of tick t visible, without the mutex.
        if (m_finished[size_t(t)].load(std::memory_order_acquire))
            return;
        std::unique_lock<std::mutex> lock(m_finishedMutex);
        m_finishedChanged.wait(lock, [&] { return m_finished[size_t(t)].load(std::memory_order_acquire) != 0; });
    }
    void markFinished(int t)
    {
        {
            // Setting the flag under the mutex keeps a waiter from testing it, finding 0 and
            // missing the notification before it sleeps.
            std::lock_guard<std::mutex> lock(m_finishedMutex);
            m_finished[size_t(t)].store(1, std::memory_order_release);
        }
        m_finishedChanged.notify_all();
    }
    void step(int t);

    const BeatRecog3::Params &m_par;
    const std::vector<double> &m_onset;
    const std::vector<double> &m_dist;
    const std::vector<qint32> &m_constr;
    const std::vector<qint32> &m_barConstr;
    const int m_n;
    const int m_num;

    int m_dMin = 1;
    int m_dMax = 1;
    // Number of regular classes: class d < m_k is a distance of m_dMin + d ticks. Class m_k is a
    // jump from the last constrained tick, used only when that distance is not a regular one.
    int m_k = 1;
    std::vector<double> m_w; // ratio weights [previous distance][next distance]
    std::vector<char> m_v;   // ratio within [lo, hi]
    std::vector<int> m_lastConstr;
    qint64 m_bonusUnits = 0; // a met mark
    Score m_neg{0, 0.0};     // an unreachable state

    std::vector<Score> m_s;
    // Tick of the beat before the predecessor, -1 if there is none. The predecessor itself follows
    // from the class.
    std::vector<qint32> m_l;
    // Bar constraint at the path's latest bar line, -1 if that line has none or the path has no
    // bar line yet.
    std::vector<qint32> m_m;
    std::unique_ptr<std::atomic<unsigned char>[]> m_finished;
    std::mutex m_finishedMutex;
    std::condition_variable m_finishedChanged;
};

void Tracker::run(qint32 &firstBarPos, std::vector<qint32> &beats, bool *constraintsHonoured)
{
    const double lo = m_par.minDistRel;
    const double hi = m_par.maxDistRel;
    m_dMin = std::max(1, roundHalfAway(60.0 / m_par.maxTempo / m_par.tickLength));
    m_dMax = std::max(1, roundHalfAway(60.0 / m_par.minTempo / m_par.tickLength));
    m_k = m_dMax - m_dMin + 1;

    const size_t side = size_t(m_dMax + 1);
    m_w.assign(side * side, 0.0);
    m_v.assign(side * side, 0);
    for (int j = m_dMin; j <= m_dMax; ++j) {
        for (int g = m_dMin; g <= m_dMax; ++g) {
            const double x = double(g) / double(j);
            if (x >= lo && x <= hi) {
                m_w[size_t(j) * side + size_t(g)] = m_par.distFunc(x, lo, hi);
                m_v[size_t(j) * side + size_t(g)] = 1;
            }
        }
    }

    // The last constrained tick strictly before t, or -1. With marks at 3 and 7, entry 3 is -1,
    // entry 7 is 3 and entry 8 is 7.
    m_lastConstr.assign(size_t(m_n), -1);
    for (int t = 1, last = -1; t < m_n; ++t) {
        if (m_constr[size_t(t - 1)] >= 0)
            last = t - 1;
        m_lastConstr[size_t(t)] = last;
    }

    // The bonus of one met mark outweighs every other possible score sum, and one
    // penalty outweighs all onset and regularity scores of a path.
    m_bonusUnits = 4 * qint64(m_n) + 1;
    // A beat costs at most two penalty units, one for a jump and one for a bad ratio. A path of N
    // beats therefore stays at -2N or above, and no reached state can be mistaken for this value.
    m_neg = Score{-4 * qint64(m_n), 0.0};

    const size_t states = size_t(m_n) * size_t(m_num) * size_t(m_k + 1);
    m_s.assign(states, m_neg);
    m_l.assign(states, -1);
    m_m.assign(states, -1);
    m_finished.reset(new std::atomic<unsigned char>[size_t(m_n)]);
    for (int t = 0; t < m_n; ++t)
        m_finished[size_t(t)].store(0, std::memory_order_relaxed);

    // A step waits only for lower ticks, and the loop starts indices in
    // ascending order, so the lowest running tick never waits for a tick that
    // no thread has taken.
    parallelFor(0, m_n - 1, [this](int t) { step(t); });

    Score best = m_neg;
    int bestT = -1, bestD = -1, bestB = -1;
    // A path must end within the last m_dMax ticks, or it could stop early. Among equal scores the
    // first one found stays.
    for (int t = std::max(0, m_n - m_dMax); t < m_n; ++t) {
        for (int d = 0; d <= m_k; ++d) {
            for (int b = 0; b < m_num; ++b) {
                const Score &s = m_s[at(t, b, d)];
                if (s > best) {
                    best = s;
                    bestT = t;
                    bestD = d;
                    bestB = b;
                }
            }
        }
    }

    qint32 maxBarConstr = -1;
    for (qint32 v : m_barConstr)
        maxBarConstr = std::max(maxBarConstr, v);
    const int tappedBars = maxBarConstr + 1;
    if (bestT < 0) {
        // Nothing reachable: only a run without marks to meet is honoured. Every
        // constrained tick can hold a state, so a tapped bar line is what is missed.
        if (constraintsHonoured)
            *constraintsHonoured = tappedBars == 0;
        return;
    }

    // Walks back with t as the current beat and p as its predecessor. The distance t - p alone
    // tells the class, because class m_k never holds a regular distance; m_l then supplies the
    // predecessor of p.
    int t = bestT;
    int b = bestB;
    int p = bestD < m_k ? t - m_dMin - bestD : m_lastConstr[size_t(t)];
    std::vector<qint32> rev;
    rev.push_back(t);
    while (p >= 0) {
        rev.push_back(p);
        int cls = t - p - m_dMin;
        if (cls < 0 || cls >= m_k)
            cls = m_k;
        const int before = m_l[at(t, b, cls)];
        b = VltHelper::modPositive(b - 1, m_num);
        if (before < 0)
            break;
        t = p;
        p = before;
    }
    beats.assign(rev.rbegin(), rev.rend());
    // Counts back from the position of the last beat: with 4 positions, position 2 at the end and
    // 6 beats, 2 - 6 + 1 = -3 wraps to 1.
    firstBarPos = VltHelper::modPositive(bestB - int(beats.size()) + 1, m_num);

    if (constraintsHonoured) {
        qint64 constrained = 0;
        for (qint32 c : m_constr)
            constrained += c >= 0 ? 1 : 0;
        // Full marks less the largest allowance for penalties. With N = 1000 and 3 marks, 3 * 4001
        // - 4000 = 8003 units are needed, while a path that meets two marks has at most 8002.
        const Score needed{(constrained + tappedBars) * m_bonusUnits + m_neg.units, 0.0};
        *constraintsHonoured = !(needed > best);
    }
}

// Fills all states of tick t from states of lower ticks. It writes only the entries of t, so
// different ticks can run at the same time once their predecessors are finished. States left
// untouched keep m_neg and count as unreachable.
void Tracker::step(int t)
{
    const int bc = m_barConstr[size_t(t)];
    const int c = m_constr[size_t(t)];
    const double lo = m_par.minDistRel;
    const double hi = m_par.maxDistRel;
    const int k = m_k;

    // Going down from the longest distance visits the regular predecessors in ascending order, so
    // the ticks most likely to be finished are waited for first.
    for (int d = k; d >= 0; --d) {
        int g = 0;
        int f = 0;
        if (d < k) {
            g = m_dMin + d;
            f = t - g;
        } else {
            f = m_lastConstr[size_t(t)];
            g = t - f;
            if (g >= m_dMin && g <= m_dMax)
                continue; // a regular class holds this distance
        }
        const int mid = (t + f) / 2;
        if (f >= 0)
            waitFinished(f);

        int jLo = m_dMin;
        int jHi = m_dMax;
        if (d < k) {
            // Limits the previous distance j to those with g / j inside [lo, hi]: for g = 55 and
            // limits 1/1.3 and 1.3, j runs from 43 to 71.
            jLo = int(std::max(double(m_dMin), std::ceil(double(g) / hi)));
            jHi = int(std::min(double(m_dMax), std::floor(double(g) / lo)));
        }

        // The predecessor that itself follows the last constrained tick before f.
        int jumpClass = k;
        // With no constrained tick before f the entry is -1, and the distance counts from there as
        // f + 1.
        int jumpDist = 0;
        if (f >= 0) {
            jumpDist = f - m_lastConstr[size_t(f)];
            if (jumpDist >= m_dMin && jumpDist <= m_dMax)
                jumpClass = jumpDist - m_dMin;
        }

        // Weights the onsets by a slowly growing power of the distance: twice the distance gives
        // about 1.26 times the gain.
        const double span = std::pow(double(g), 0.33);
        // For an opening beat f is negative and g exceeds t; the minimum then counts only the
        // ticks that exist.
        const double reg = m_dist[size_t(t)] * double(std::min(g, t));

        for (int b = 0; b < m_num; ++b) {
            if (c == BeatRecog3::ConstrNoBeat || (c == BeatRecog3::ConstrNoBarLine && b == 0))
                continue;
            const int pb = VltHelper::modPositive(b - 1, m_num);
            // A mark from 0 to m_num - 1 asks for that bar position, m_num for any beat and m_num
            // + 1 for any beat but the bar line. A beat that does not fit the mark is still
            // allowed, only without the bonus.
            qint64 bonus = (c == b || c == m_num || (c == m_num + 1 && b > 0)) ? m_bonusUnits : 0;
            if (d == k)
                bonus -= 1;
            double s = m_onset[size_t(t)] + (mid >= 0 ? m_onset[size_t(mid)] * m_par.beatMidWeight : 0.0);
            if (b == 0)
                s *= m_par.beat1Weight;
            const double gain = span * s;

            Score best = m_neg;
            int choice = -1;
            auto consider = [&](Score prev, double w, int cls) {
                Score cand{prev.units + bonus, prev.rest + w * reg + gain};
                if (bc >= 0 && b == 0) {
                    // Tapped bars must follow each other without a gap: bar 3 earns its bonus only
                    // if the previous bar line of the path carried 2. Bar 0 needs a previous bar
                    // line without a number, or none at all.
                    const int e = f >= 0 ? m_m[at(f, pb, cls)] : -1;
                    if (bc == e + 1)
                        cand.units += m_bonusUnits;
                }
                if (cand > best) {
                    best = cand;
                    choice = cls;
                }
            };

            for (int j = jLo; j <= jHi; ++j) {
                Score prev = f >= 0 ? m_s[at(f, pb, j - m_dMin)] : Score{0, 0.0};
                if (!(prev > m_neg))
                    continue;
                double w = 0.0;
                if (d < k) {
                    w = weight(j, g);
                } else {
                    int jj = j;
                    int gg = g;
                    // A jump longer than m_dMax lies outside the table, so both distances shrink
                    // by the same factor and keep their ratio: m_dMax = 120, g = 240 and j = 100
                    // are looked up as 120 and 50.
                    if (g > m_dMax) {
                        gg = m_dMax;
                        jj = roundHalfAway(double(j) * m_dMax / g);
                    }
                    w = weight(jj, gg);
                    if (!valid(jj, gg))
                        prev.units -= 1;
                }
                consider(prev, w, j - m_dMin);
            }

            if (f < 0) {
                // An opening beat has no earlier distance to compare, so it may start without a
                // ratio penalty. The class is a mere placeholder, since choice is not used for a
                // lookup when f < 0.
                consider(Score{0, 0.0}, 0.0, k / 2);
            } else {
                // Lets a path go on from a predecessor reached from its last constrained tick even
                // if the ratio is out of range, at the price of one unit. This is how a path gets
                // past marks that do not fit an even tempo.
                Score prev = m_s[at(f, pb, jumpClass)];
                if (prev > m_neg) {
                    // Scales by the longer distance so that both fit the table: with m_dMax = 120,
                    // distances 300 and 240 become 120 and 96.
                    const int mx = std::max(g, jumpDist);
                    int jj = jumpDist;
                    int gg = g;
                    if (mx > m_dMax) {
                        jj = roundHalfAway(double(jumpDist) * m_dMax / mx);
                        gg = roundHalfAway(double(g) * m_dMax / mx);
                    }
                    if (!valid(jj, gg))
                        prev.units -= 1;
                    consider(prev, weight(jj, gg), jumpClass);
                }
            }

            if (choice < 0)
                continue;
            const size_t here = at(t, b, d);
            m_s[here] = best;
            if (f >= 0) {
                const int before = choice >= k ? m_lastConstr[size_t(f)] : f - choice - m_dMin;
                if (before >= 0)
                    m_l[here] = before;
            }
            // A bar line starts the bar count anew from its own constraint; other beats hand on
            // the value of the chosen predecessor.
            if (b == 0)
                m_m[here] = bc;
            else if (f >= 0)
                m_m[here] = m_m[at(f, pb, choice)];
        }
    }
    markFinished(t);
}

// The search indexes the four vectors by tick without further checks, so each must hold
// sampleCount entries. Call it after the check for a negative count, which the cast to size_t
// would turn into a huge number.
void checkInputs(const char *fn, const BeatRecog3::Params &par, const std::vector<double> &onset,
                 const std::vector<double> &dist, const std::vector<qint32> &constraint,
                 const std::vector<qint32> &barConstraint)
{
    const size_t n = size_t(par.sampleCount);
    const QString cls = QStringLiteral("BeatRecog3::") + QLatin1String(fn);
    if (onset.size() != n)
        ERR(cls + " - Invalid onset-measure vector length");
    if (dist.size() != n)
        ERR(cls + " - Invalid dist-measure vector length");
    if (constraint.size() != n)
        ERR(cls + " - Invalid constraint vector length");
    if (barConstraint.size() != n)
        ERR(cls + " - Invalid bar-constraint vector length");
}

} // namespace

void BeatRecog3::trackBeat(const Params &par, const std::vector<double> &onsetMeasure,
                           const std::vector<double> &distMeasure, const std::vector<qint32> &constraint,
                           const std::vector<qint32> &barConstraint, qint32 &firstBarPos,
                           std::vector<qint32> &beats, bool *constraintsHonoured)
{
    if (par.sampleCount < 0)
        ERR("BeatRecog3::trackBeat - Invalid sample count");
    // Written as a negation so that NaN, which fails every comparison, is rejected too.
    if (!(par.tickLength > 0.0))
        ERR("BeatRecog3::trackBeat - Invalid tick length");
    if (par.timeNumerator < 1)
        ERR("BeatRecog3::trackBeat - Invalid time numerator");
    if (par.beat1Weight < 0.0)
        ERR("BeatRecog3::trackBeat - Invalid beat-1 weight factor");
    if (par.beatMidWeight < 0.0)
        ERR("BeatRecog3::trackBeat - Invalid beat-mid weight factor");
    if (!(par.minTempo > 0.0) || !(par.minTempo <= par.maxTempo))
        ERR("BeatRecog3::trackBeat - Invalid tempo area");
    if (!(par.minDistRel > 0.0 && par.minDistRel <= 1.0))
        ERR("BeatRecog3::trackBeat - Invalid min-dist-rel factor");
    if (!(par.maxDistRel >= 1.0))
        ERR("BeatRecog3::trackBeat - Invalid max-dist-rel factor");
    checkInputs("trackBeat", par, onsetMeasure, distMeasure, constraint, barConstraint);

    // Gives the outputs defined values first: an empty recording returns no beats and counts as
    // honoured.
    firstBarPos = 0;
    beats.clear();
    if (constraintsHonoured)
        *constraintsHonoured = true;
    if (par.sampleCount == 0)
        return;
    Tracker(par, onsetMeasure, distMeasure, constraint, barConstraint).run(firstBarPos, beats, constraintsHonoured);
}

// Joins ticks into blocks of factor ticks, tracks the beats on the blocks and refines each result
// to a tick of its block. Fewer ticks and shorter distance ranges shrink the state tables, while
// the beats are returned in the original ticks.
void BeatRecog3::trackBeatEff(double newTickLength, const Params &par, const std::vector<double> &onsetMeasure,
                              const std::vector<double> &distMeasure, const std::vector<qint32> &constraint,
                              const std::vector<qint32> &barConstraint, qint32 &firstBarPos,
                              std::vector<qint32> &beats, bool *constraintsHonoured)
{
    if (par.sampleCount < 0)
        ERR("BeatRecog3::trackBeatEff - Invalid sample count");
    if (!(par.tickLength > 0.0))
        ERR("BeatRecog3::trackBeatEff - Invalid tick length");
    if (!(newTickLength > 0.0))
        ERR("BeatRecog3::trackBeatEff - Invalid new tick length");
    checkInputs("trackBeatEff", par, onsetMeasure, distMeasure, constraint, barConstraint);

    const int n = par.sampleCount;
    // Any factor from N on gives one block; the cap keeps the rounding in range.
    const double ratio = std::min(newTickLength / par.tickLength, 1e9);
    const int factor = std::max(1, roundHalfAway(ratio));
    if (factor == 1 || n == 0) {
        trackBeat(par, onsetMeasure, distMeasure, constraint, barConstraint, firstBarPos, beats,
                  constraintsHonoured);
        return;
    }

    // Rounds up so that a short last block is kept: 10 ticks with factor 4 give 9 / 4 + 1 = 3
    // blocks, the last one holding ticks 8 and 9.
    const int nc = (n - 1) / factor + 1;
    Params coarse = par;
    coarse.sampleCount = nc;
    // Uses the rounded factor, not newTickLength, so that the tempo limits fit the real length of
    // a block.
    coarse.tickLength = factor * par.tickLength;
    std::vector<double> cOnset(size_t(nc), 0.0);
    std::vector<double> cDist(size_t(nc), 0.0);
    std::vector<qint32> cConstr(size_t(nc), ConstrFree);
    std::vector<qint32> cBar(size_t(nc), -1);
    bool crowdedBlock = false;
    for (int blk = 0; blk < nc; ++blk) {
        const int first = blk * factor;
        const int last = std::min(first + factor - 1, n - 1);
        int marks = 0;
        qint32 firstMark = ConstrFree;
        bool onlyForbidden = true;
        bool anyNoBeat = false;
        for (int i = first; i <= last; ++i) {
            const size_t u = size_t(i);
            // Maxima rather than means, so that a single strong onset is not diluted by its quiet
            // neighbours.
            cOnset[size_t(blk)] = std::max(cOnset[size_t(blk)], onsetMeasure[u]);
            cDist[size_t(blk)] = std::max(cDist[size_t(blk)], distMeasure[u]);
            const qint32 c = constraint[u];
            if (c >= 0) {
                if (marks++ == 0)
                    firstMark = c;
            }
            if (c == ConstrNoBeat)
                anyNoBeat = true;
            else if (c != ConstrNoBarLine)
                onlyForbidden = false;
            if (barConstraint[u] >= 0)
                cBar[size_t(blk)] = barConstraint[u];
        }
        // A mark outranks all restrictions in its block. Without one, the block is restricted only
        // if every tick is, and a mix of both kinds counts as no beat; a single free tick leaves
        // the block free.
        if (marks > 0)
            cConstr[size_t(blk)] = firstMark;
        else if (onlyForbidden)
            cConstr[size_t(blk)] = anyNoBeat ? ConstrNoBeat : ConstrNoBarLine;
        // A block can hold one beat only, so a second mark in it is bound to be missed, whatever
        // the coarse search reports.
        if (marks > 1)
            crowdedBlock = true;
    }

    std::vector<qint32> coarseBeats;
    trackBeat(coarse, cOnset, cDist, cConstr, cBar, firstBarPos, coarseBeats, constraintsHonoured);
    if (crowdedBlock && constraintsHonoured)
        *constraintsHonoured = false;

    // The bar-constraint lift puts a tapped tick above every plain onset.
    const double tapLift = vectorMax(onsetMeasure) * 1.1 + 1.0;
    beats.clear();
    beats.reserve(coarseBeats.size());
    for (size_t k = 0; k < coarseBeats.size(); ++k) {
        // Bar position of beat k, needed because a bar line has stricter rules below: with
        // firstBarPos 1 and 4 positions, beat 5 gets 1 + 1 = 2.
        const int pos = VltHelper::modPositive(firstBarPos + int(k % size_t(par.timeNumerator)), par.timeNumerator);
        const int first = factor * coarseBeats[k];
        const int last = std::min(first + factor - 1, n - 1);
        int chosen = -1;
        // The first marked tick wins outright, matching the mark that stood for the block in the
        // coarse search.
        for (int m = first; m <= last && chosen < 0; ++m) {
            if (constraint[size_t(m)] >= 0)
                chosen = m;
        }
        if (chosen < 0) {
            double best = -1.0;
            int firstAllowed = -1;
            for (int m = first; m <= last; ++m) {
                const qint32 c = constraint[size_t(m)];
                if (c == ConstrNoBeat || (pos == 0 && c == ConstrNoBarLine))
                    continue;
                if (firstAllowed < 0)
                    firstAllowed = m;
                const double v = onsetMeasure[size_t(m)] + (barConstraint[size_t(m)] >= 0 ? tapLift : 0.0);
                // Strictly greater, so the earliest of equal ticks is taken.
                if (v > best) {
                    best = v;
                    chosen = m;
                }
            }
            // Measures at or below -1 beat no tick; the beat still needs a place
            // the coarse search allowed.
            if (chosen < 0)
                chosen = firstAllowed >= 0 ? firstAllowed : first;
        }
        // Blocks do not overlap, so the ticks stay in ascending order. A distance can differ from
        // its coarse value by up to factor - 1 ticks.
        beats.push_back(chosen);
    }
}
