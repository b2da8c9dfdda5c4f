/*
 * Spreads the amplitudes of a tone grid over the fundamentals that could have them as partials.
 * buildOTMap lists the possible fundamentals of each step, and getOTProfileFromToneProfileMapOT
 * divides the amplitudes along these lists by plausibility. getOTProfileFromToneProfile needs no
 * map: it copies an amplitude whole into each row that could own it. applyHarmonicTemplate works
 * on a finished profile and scales, trims or clears its rows by their shape.
 */
#include "wave/OTMap.h"

#include "wave/COTProfileFormat.h"

#include "Areas.h"
#include "ToolsErr.h"
#include "ToolsNum.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <iterator>

// With an offset of 12, step 30 belongs to row 18. Grid b has its own steps and offsets, so the
// step's centre is located there before b's offset is subtracted. A candidate needs a valid row on
// both grids; a list can therefore be empty.
OTMap buildOTMap(const COTProfileFormat &a, const COTProfileFormat &b)
{
    OTMap map(a.numExtSteps);
    for (int i = 0; i < a.numExtSteps; ++i) {
        const int centreOnB = b.stepOfCentre(a, i);
        for (int j = 0; j < 16; ++j) {
            const int row = i - a.harmonicOffsets[j];
            if (row < 0 || row >= a.numSteps)
                continue;
            const int plausRow = centreOnB - b.harmonicOffsets[j];
            if (plausRow < 0 || plausRow >= b.numSteps)
                continue;
            map[i].push_back({j, row, plausRow});
        }
    }
    return map;
}

void getOTProfileFromToneProfile(const COTProfileFormat &format, const std::vector<double> &profile,
                                 COTProfile &out)
{
    if (int(profile.size()) != format.numExtSteps)
        ERR("getOTProfileFromToneProfile - Invalid tone profile size");
    out.resize(size_t(std::max(0, format.numSteps)));
    for (int r = 0; r < format.numSteps; ++r) {
        COTProfileRow &row = out[size_t(r)];
        for (int j = 0; j < 16; ++j) {
            const int i = r + format.harmonicOffsets[j];
            row[j] = (i >= 0 && i < format.numExtSteps) ? profile[size_t(i)] : 0.0;
        }
    }
}

// The map must come from these two grids: only sizes are checked, and its rows index out and
// plausibility directly. out must not be the plausibility vector, as it is cleared before the
// weights are read.
void getOTProfileFromToneProfileMapOT(const COTProfileFormat &a, const COTProfileFormat &b,
                                      const OTMap &map, const std::vector<double> &profile,
                                      int strategy, const COTProfile &plausibility,
                                      COTProfile &out, const MapOTBoost *boost)
{
    const int c = a.numExtSteps;
    if (int(map.size()) != c)
        ERR("getOTProfileFromToneProfileMapOT - Invalid ot map size");
    if (int(profile.size()) != c)
        ERR("getOTProfileFromToneProfileMapOT - Invalid tone profile size");
    if (int(plausibility.size()) != b.numSteps)
        ERR("getOTProfileFromToneProfileMapOT - Invalid size of tone-plausibility-vector");
    if (strategy != 0 && strategy != 1)
        ERR("getOTProfileFromToneProfileMapOT - Invalid map strategy");

    out.resize(size_t(std::max(0, a.numSteps)));
    // All rows to +0 in one pass (+0 has all bits zero); row by row the fill
    // took a quarter of this function's time.
    static_assert(std::is_trivially_copyable<COTProfileRow>::value && sizeof(COTProfileRow) == 16 * sizeof(double),
                  "rows are plain arrays of doubles");
    // New rows need this too, because a default row has 1.0 in its fundamental.
    if (!out.empty())
        std::memset(static_cast<void *>(out.data()), 0, out.size() * sizeof(COTProfileRow));

    for (int i = 0; i < c; ++i) {
        const double v = profile[size_t(i)];
        if (v == 0.0)
            continue;
        const OTMapCandidateList &list = map[size_t(i)];
        if (strategy == 0) {
            const OTMapCandidate *best = nullptr;
            // With the strict comparison from 0, a tie goes to the lower harmonic and a step
            // without positive weight is dropped.
            double bestW = 0.0;
            for (const OTMapCandidate &k : list) {
                const double w = plausibility[size_t(k.plausRow)][k.harmonic];
                if (w > bestW) {
                    bestW = w;
                    best = &k;
                }
            }
            if (best)
                out[size_t(best->row)][best->harmonic] = v;
            continue;
        }
        double s = 0.0;
        for (const OTMapCandidate &k : list)
            s += plausibility[size_t(k.plausRow)][k.harmonic];
        // Weights 0.6 and 0.2 split an amplitude of 8 into 6 and 2. The limit keeps the division
        // away from a sum near 0.
        if (s > 1e-4) {
            for (const OTMapCandidate &k : list)
                out[size_t(k.row)][k.harmonic] = plausibility[size_t(k.plausRow)][k.harmonic] / s * v;
        }
        // Candidates ascend by harmonic, so only the first can be the step's own fundamental. With
        // v = 10, factor 20 and a best rival weight of 0.3, the rest is 10 - 6 = 4; the cell keeps
        // the larger of its share and the faded rest. This runs even when the weights were too
        // small to share.
        if (boost && !list.empty() && list.front().harmonic == 0) {
            double g = 0.0;
            for (size_t n = 1; n < list.size(); ++n)
                g = std::max(g, plausibility[size_t(list[n].plausRow)][list[n].harmonic]);
            if (v > boost->factor * g) {
                double m;
                // Testing both ends first keeps getAreaF from getting an empty range when lowStep
                // equals highStep.
                if (i <= boost->lowStep)
                    m = 0.0;
                else if (i >= boost->highStep)
                    m = 1.0;
                else
                    m = getAreaF(boost->lowStep, boost->highStep, i);
                double &cell = out[size_t(i)][0];
                cell = std::max(cell, (v - boost->factor * g) * m);
            }
        }
    }
}

namespace {

double rowNorm(const double *x)
{
    double s = 0.0;
    for (int j = 0; j < 16; ++j)
        s += x[j] * x[j];
    return std::sqrt(s);
}

// The falling template: 1 - j/16, centred and scaled to norm 1. Built once, on
// the first call (a function-local static: every carpet worker reads it
// several times per sample, so it takes no lock after that).
struct HarmonicTemplate
{
    double v[16];
    HarmonicTemplate()
    {
        double mean = 0.0;
        for (int j = 0; j < 16; ++j) {
            v[j] = 1.0 - j / 16.0;
            mean += v[j];
        }
        mean /= 16.0;
        // Centred values run from 0.46875 to -0.46875; at norm 1, their dot product with a
        // centred, normed row is the correlation.
        for (int j = 0; j < 16; ++j)
            v[j] -= mean;
        const double n = rowNorm(v);
        for (int j = 0; j < 16; ++j)
            v[j] /= n;
    }
};

const double *harmonicTemplate()
{
    static const HarmonicTemplate tmpl;
    return tmpl.v;
}

void zeroRow(COTProfileRow &row)
{
    std::fill(std::begin(row.v), std::end(row.v), 0.0);
}

} // namespace

void applyHarmonicTemplate(COTProfile &profile)
{
    const double *t = harmonicTemplate();
    for (COTProfileRow &row : profile) {
        double *x = row.v;
        // An empty row (+0 only) would be zeroed again: most rows are empty.
        if (allPositiveZero(x, 16))
            continue;
        double mean = 0.0;
        for (int j = 0; j < 16; ++j)
            mean += x[j];
        mean /= 16.0;
        double d[16];
        for (int j = 0; j < 16; ++j)
            d[j] = x[j] - mean;
        const double n = rowNorm(d);
        double corr = 0.0;
        // A flat row has no slope to compare: corr stays 0 and the row is cleared.
        if (n > 1e-4) {
            for (int j = 0; j < 16; ++j)
                corr += t[j] * d[j];
            corr /= n;
        }
        if (corr <= 0.0) {
            zeroRow(row);
            continue;
        }
        double sum = 0.0;
        for (int j = 0; j < 16; ++j) {
            x[j] *= corr;
            sum += x[j];
        }

        double r[16];
        // A nearly silent row counts as pure fundamental, so f becomes 0 and both share tests pass
        // without a division by almost 0.
        if (sum <= 1e-4) {
            std::fill(std::begin(r), std::end(r), 0.0);
            r[0] = 1.0;
        } else {
            for (int j = 0; j < 16; ++j)
                r[j] = x[j] / sum;
        }
        int f = 16;
        for (int j = 0; j < 16; ++j) {
            if (r[j] > 1.0 / 16.0) {
                f = j;
                break;
            }
        }
        if (f > 3) {
            zeroRow(row);
            continue;
        }
        if (f >= 1) {
            int above = 0;
            for (int j = f; j < 16; ++j)
                if (r[j] > 1.0 / 16.0)
                    ++above;
            // The later the first partial above the average share of 1/16, the more such partials
            // are needed: f = 2 asks for at least 4.
            if (above < f + 2) {
                zeroRow(row);
                continue;
            }
        }

        const double half = sum / 2.0;
        // Limits come from this uncut copy, so one cut does not affect the next. In {2, 6, 1, 1,
        // 0, ...} half is 5, and the 6 falls to min(2, 1) = 1.
        double c[16];
        std::copy(x, x + 16, c);
        for (int j = 1; j < 16; ++j) {
            if (c[j] > half) {
                const double v = j < 15 ? std::min(c[j - 1], c[j + 1]) : 0.0;
                x[j] = std::min(x[j], v);
            }
        }
        // Two strong neighbours can each pass the single test. In {2, 1, 3, 3, 1, 0, ...} the
        // pair's 6 exceeds 5, so both fall to 1.
        for (int j = 2; j < 15; ++j) {
            if (c[j] + c[j + 1] > half) {
                const double w = j < 14 ? std::min(c[j - 1], c[j + 2]) : 0.0;
                x[j] = std::min(x[j], w);
                x[j + 1] = std::min(x[j + 1], w);
            }
        }
        if (rowNorm(x) <= 1e-4)
            zeroRow(row);
    }
}
