#include "wave/ToneArea.h"

#include "ToolsErr.h"
#include "ToolsNum.h"

#include <algorithm>
#include <vector>

void ToneArea::init(int a, int b, int c, int d, double x)
{
    if (qint64(d) - qint64(a) - 1 < 0)
        ERR("ToneArea::init - Invalid window corners");
    first = a + 1;
    last = d - 1;
    weights.resize(d - a - 1);
    for (int s = first; s <= last; ++s)
        weights[s - first] = x * smoothTrapezoid(a, b, c, d, s);
}

ToneArea ToneAreaCandidate::toArea() const
{
    ToneArea area;
    area.init(a, b, c, d, x);
    return area;
}

// ---- trapezoid edges

const ToneAreaEdges::Edge *ToneAreaEdges::find(int length) const
{
    for (const Edge &e : m_edges)
        if (e.length == length)
            return &e;
    return nullptr;
}

const double *ToneAreaEdges::rising(int length) const
{
    const Edge *e = find(length);
    return e ? e->rising.data() : nullptr;
}

const double *ToneAreaEdges::falling(int length) const
{
    const Edge *e = find(length);
    return e ? e->falling.data() : nullptr;
}

void ToneAreaEdges::ensure(int length)
{
    if (length < 1 || find(length))
        return;
    Edge e;
    e.length = length;
    e.rising.assign(size_t(length), 0.0);
    e.falling.assign(size_t(length), 0.0);
    // The corners shifted so that a (rising) or c (falling) lies at 0; the other
    // corners do not enter the edge's values.
    for (int j = 1; j < length; ++j) {
        e.rising[size_t(j)] = smoothTrapezoid(0, length, length, length + 1, j);
        e.falling[size_t(j)] = smoothTrapezoid(-1, 0, 0, length, j);
    }
    m_edges.push_back(std::move(e));
}

void ToneAreaEdges::addLengthsOf(const std::vector<ToneAreaCandidate> &candidates)
{
    for (const ToneAreaCandidate &c : candidates) {
        ensure(c.b - c.a);
        ensure(c.d - c.c);
    }
}

// ---- merging

namespace {

// Samples per block of the search for the largest sum: the search compares the
// blocks' own best samples, and only blocks whose sums changed look again.
constexpr int kSearchBlock = 64;

// The merging for any source of windows. Src gives count(), window(c, lo, hi)
// (the window clipped to the samples; false when nothing is left) and
// add/subtract(c, lo, hi, sums) (its weights on the clipped samples).
template <class Src>
void combineWindows(int numSample, const Src &src, int *assign)
{
    const int numAreas = src.count();
    std::fill(assign, assign + numAreas, -1);
    if (numSample == 0 || numAreas == 0)
        return;

    // Open windows and summed weights per sample, the windows added in
    // ascending order.
    std::vector<int> open(size_t(numSample), 0);
    std::vector<double> sums(size_t(numSample), 0.0);
    // The windows covering a sample are found by length class (class k: 2^k to
    // 2^(k+1) - 1 samples), each class ordered by first sample: a window of the
    // class covers s only if it starts at most its class's longest length before.
    constexpr int kClasses = 32;
    int classCount[kClasses] = {};
    int classLongest[kClasses] = {};
    auto classOf = [](int length) {
        int k = 0;
        while (length > 1) {
            length >>= 1;
            ++k;
        }
        return k;
    };
    int lo = 0;
    int hi = 0;
    for (int c = 0; c < numAreas; ++c) {
        if (!src.window(c, lo, hi))
            continue;
        for (int s = lo; s <= hi; ++s)
            ++open[size_t(s)];
        src.add(c, lo, hi, sums.data());
        const int k = classOf(hi - lo + 1);
        ++classCount[k];
        classLongest[k] = std::max(classLongest[k], hi - lo + 1);
    }
    struct Entry
    {
        int lo;
        int hi;
        int c;
    };
    int classStart[kClasses + 1] = {};
    for (int k = 0; k < kClasses; ++k)
        classStart[k + 1] = classStart[k] + classCount[k];
    // Ordered by first sample (then window) with one counting pass, then dealt
    // out to the classes in that order.
    std::vector<Entry> entries(static_cast<size_t>(classStart[kClasses]));
    {
        std::vector<int> startOf(size_t(numSample) + 1, 0);
        for (int c = 0; c < numAreas; ++c)
            if (src.window(c, lo, hi))
                ++startOf[size_t(lo) + 1];
        for (int s = 0; s < numSample; ++s)
            startOf[size_t(s) + 1] += startOf[size_t(s)];
        std::vector<Entry> byFirst(entries.size());
        for (int c = 0; c < numAreas; ++c)
            if (src.window(c, lo, hi))
                byFirst[size_t(startOf[size_t(lo)]++)] = Entry{lo, hi, c};
        int fill[kClasses];
        std::copy(classStart, classStart + kClasses, fill);
        for (const Entry &e : byFirst)
            entries[size_t(fill[classOf(e.hi - e.lo + 1)]++)] = e;
    }

    // The earliest open sample of the largest sum in each block (-1: none). A
    // scan over the blocks' picks in order then gives the earliest of the
    // largest sums overall, as a scan over every sample would.
    const int numBlocks = (numSample + kSearchBlock - 1) / kSearchBlock;
    std::vector<int> blockBest(size_t(numBlocks), -1);
    auto searchBlock = [&](int b) {
        int best = -1;
        double bestSum = -NUM_DOUBLE_MAX;
        const int sEnd = std::min(numSample, (b + 1) * kSearchBlock);
        for (int s = b * kSearchBlock; s < sEnd; ++s) {
            if (open[size_t(s)] > 0 && sums[size_t(s)] > bestSum) {
                bestSum = sums[size_t(s)];
                best = s;
            }
        }
        blockBest[size_t(b)] = best;
    };
    for (int b = 0; b < numBlocks; ++b)
        searchBlock(b);

    std::vector<int> chosen;
    std::vector<char> changed(size_t(numBlocks), 0);
    std::vector<int> changedBlocks;
    for (;;) {
        int best = -1;
        double bestSum = -NUM_DOUBLE_MAX;
        for (int b = 0; b < numBlocks; ++b) {
            const int s = blockBest[size_t(b)];
            if (s >= 0 && sums[size_t(s)] > bestSum) {
                bestSum = sums[size_t(s)];
                best = s;
            }
        }
        if (best < 0)
            return;
        chosen.clear();
        for (int k = 0; k < kClasses; ++k) {
            if (classCount[k] == 0)
                continue;
            const auto begin = entries.begin() + classStart[k];
            const auto end = entries.begin() + classStart[k + 1];
            const int from = best - classLongest[k] + 1;
            auto it = std::lower_bound(begin, end, from, [](const Entry &e, int v) { return e.lo < v; });
            for (; it != end && it->lo <= best; ++it)
                if (it->hi >= best && assign[it->c] < 0)
                    chosen.push_back(it->c);
        }
        // The windows leave the sums in ascending order, as they entered them.
        std::sort(chosen.begin(), chosen.end());
        for (int c : chosen)
            assign[c] = best;
        for (int c : chosen) {
            src.window(c, lo, hi);
            src.subtract(c, lo, hi, sums.data());
            for (int s = lo; s <= hi; ++s)
                --open[size_t(s)];
            for (int b = lo / kSearchBlock; b <= hi / kSearchBlock; ++b) {
                if (!changed[size_t(b)]) {
                    changed[size_t(b)] = 1;
                    changedBlocks.push_back(b);
                }
            }
        }
        for (int b : changedBlocks) {
            searchBlock(b);
            changed[size_t(b)] = 0;
        }
        changedBlocks.clear();
    }
}

// Windows with their own weights.
class AreaWindows
{
public:
    AreaWindows(int numSample, const QVector<ToneArea> &areas) : m_numSample(numSample), m_areas(areas) {}
    int count() const { return m_areas.size(); }
    bool window(int c, int &lo, int &hi) const
    {
        const ToneArea &area = m_areas[c];
        lo = std::max(area.first, 0);
        hi = std::min(area.last, m_numSample - 1);
        return lo <= hi;
    }
    void add(int c, int lo, int hi, double *sums) const
    {
        const ToneArea &area = m_areas[c];
        for (int s = lo; s <= hi; ++s)
            sums[s] += area.weights[s - area.first];
    }
    void subtract(int c, int lo, int hi, double *sums) const
    {
        const ToneArea &area = m_areas[c];
        for (int s = lo; s <= hi; ++s)
            sums[s] -= area.weights[s - area.first];
    }

private:
    int m_numSample;
    const QVector<ToneArea> &m_areas;
};

// Candidates of several lists as one, their weights from the edge tables.
class CandidateWindows
{
public:
    CandidateWindows(int numSample, const std::vector<const std::vector<ToneAreaCandidate> *> &lists,
                     const ToneAreaEdges &edges)
        : m_numSample(numSample), m_lists(lists), m_edges(edges)
    {
        m_starts.push_back(0);
        for (const std::vector<ToneAreaCandidate> *list : lists)
            m_starts.push_back(m_starts.back() + int(list->size()));
    }
    int count() const { return m_starts.back(); }
    const ToneAreaCandidate &at(int c) const
    {
        size_t k = 0;
        while (c >= m_starts[k + 1])
            ++k;
        return (*m_lists[k])[size_t(c - m_starts[k])];
    }
    bool window(int c, int &lo, int &hi) const
    {
        const ToneAreaCandidate &w = at(c);
        lo = std::max(w.a + 1, 0);
        hi = std::min(w.d - 1, m_numSample - 1);
        return lo <= hi;
    }
    // x times the trapezoid: the rising edge before b, 1 up to c, the falling
    // edge after c.
    template <class Op>
    void apply(int c, int lo, int hi, double *sums, Op op) const
    {
        const ToneAreaCandidate &w = at(c);
        const double x = w.x;
        int s = lo;
        if (s < w.b) {
            const double *up = m_edges.rising(w.b - w.a);
            for (const int end = std::min(hi, w.b - 1); s <= end; ++s)
                op(sums[s], x * up[s - w.a]);
        }
        for (const int end = std::min(hi, w.c); s <= end; ++s)
            op(sums[s], x);
        if (s <= hi) {
            const double *down = m_edges.falling(w.d - w.c);
            for (; s <= hi; ++s)
                op(sums[s], x * down[s - w.c]);
        }
    }
    void add(int c, int lo, int hi, double *sums) const
    {
        apply(c, lo, hi, sums, [](double &sum, double w) { sum += w; });
    }
    void subtract(int c, int lo, int hi, double *sums) const
    {
        apply(c, lo, hi, sums, [](double &sum, double w) { sum -= w; });
    }

private:
    int m_numSample;
    const std::vector<const std::vector<ToneAreaCandidate> *> &m_lists;
    const ToneAreaEdges &m_edges;
    std::vector<int> m_starts;
};

} // namespace

void combineAreasToSharp(int numSample, const QVector<ToneArea> &areas, QVector<int> &assign)
{
    if (numSample < 0)
        ERR("combineAreasToSharp - Invalid numSample value");
    assign.resize(areas.size());
    combineWindows(numSample, AreaWindows(numSample, areas), assign.data());
}

void combineCandidatesToSharp(int numSample, const std::vector<const std::vector<ToneAreaCandidate> *> &lists,
                              const ToneAreaEdges &edges, std::vector<int> &assign)
{
    if (numSample < 0)
        ERR("combineCandidatesToSharp - Invalid numSample value");
    const CandidateWindows windows(numSample, lists, edges);
    assign.resize(size_t(windows.count()));
    combineWindows(numSample, windows, assign.data());
}
