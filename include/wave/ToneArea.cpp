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

void combineAreasToSharp(int numSample, const QVector<ToneArea> &areas, QVector<int> &assign)
{
    if (numSample < 0)
        ERR("combineAreasToSharp - Invalid numSample value");
    const int numAreas = areas.size();
    assign.fill(-1, numAreas);
    if (numSample == 0 || numAreas == 0)
        return;

    // The windows covering each sample, in ascending window order, packed into one
    // array (offsets per sample); a window leaves a sample's set when it is assigned.
    std::vector<int> offsets(size_t(numSample) + 1, 0);
    auto clipped = [numSample](const ToneArea &area, int &lo, int &hi) {
        lo = std::max(area.first, 0);
        hi = std::min(area.last, numSample - 1);
        return lo <= hi;
    };
    int lo = 0;
    int hi = 0;
    for (const ToneArea &area : areas) {
        if (clipped(area, lo, hi))
            for (int s = lo; s <= hi; ++s)
                ++offsets[size_t(s) + 1];
    }
    for (int s = 0; s < numSample; ++s)
        offsets[size_t(s) + 1] += offsets[size_t(s)];
    std::vector<int> covering(static_cast<size_t>(offsets[size_t(numSample)]));
    std::vector<int> fill(offsets.begin(), offsets.end() - 1);
    std::vector<int> open(size_t(numSample), 0);
    std::vector<double> sums(size_t(numSample), 0.0);
    for (int c = 0; c < numAreas; ++c) {
        const ToneArea &area = areas[c];
        if (!clipped(area, lo, hi))
            continue;
        for (int s = lo; s <= hi; ++s) {
            covering[size_t(fill[size_t(s)]++)] = c;
            ++open[size_t(s)];
            sums[size_t(s)] += area.weights[s - area.first];
        }
    }

    std::vector<int> chosen;
    for (;;) {
        int best = -1;
        double bestSum = -NUM_DOUBLE_MAX;
        for (int s = 0; s < numSample; ++s) {
            if (open[size_t(s)] > 0 && sums[size_t(s)] > bestSum) {
                bestSum = sums[size_t(s)];
                best = s;
            }
        }
        if (best < 0)
            return;
        chosen.clear();
        for (int k = offsets[size_t(best)]; k < offsets[size_t(best) + 1]; ++k) {
            const int c = covering[size_t(k)];
            if (assign[c] < 0)
                chosen.push_back(c);
        }
        for (int c : chosen)
            assign[c] = best;
        for (int c : chosen) {
            const ToneArea &area = areas[c];
            clipped(area, lo, hi);
            for (int s = lo; s <= hi; ++s) {
                --open[size_t(s)];
                sums[size_t(s)] -= area.weights[s - area.first];
            }
        }
    }
}
