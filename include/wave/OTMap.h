#pragma once
// Overtone maps: for every step of a tone grid, the fundamentals whose partials
// could have sounded there.
#include <QtGlobal>

#include <vector>

class COTProfileFormat;

// Step i may be partial harmonic + 1 of the fundamental at row (on the tone grid)
// and plausRow (on the plausibility grid).
struct OTMapCandidate
{
    qint32 harmonic;
    qint32 row;
    qint32 plausRow;
};

using OTMapCandidateList = std::vector<OTMapCandidate>;
// One candidate list per step of a tone grid's extended range.
using OTMap = std::vector<OTMapCandidateList>;

// The map of tone grid a laid onto plausibility grid b; candidates by ascending
// harmonic.
OTMap buildOTMap(const COTProfileFormat &a, const COTProfileFormat &b);

// The amplitudes of partials 1..16 (index 0 = the fundamental) of one
// fundamental step.
struct COTProfileRow
{
    double v[16] = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double &operator[](int j) { return v[j]; }
    double operator[](int j) const { return v[j]; }
};
// One row per step of a grid's pitch range; plausibility vectors share the form.
using COTProfile = std::vector<COTProfileRow>;

// A boost of steps that are fundamentals themselves: a step's own amplitude
// beyond factor times the best competing explanation is added to its
// fundamental, fading in from lowStep (nothing) to highStep (all).
struct MapOTBoost
{
    double factor;
    qint32 lowStep;
    qint32 highStep;
};

// Row r, partial j = profile[r + harmonicOffsets[j]] (0 beyond the profile).
void getOTProfileFromToneProfile(const COTProfileFormat &format, const std::vector<double> &profile,
                                 COTProfile &out);

// Shares every step of the tone profile (on grid a) among the fundamentals that
// may have it as a partial, weighted by their plausibility rows (on grid b).
// strategy 0: the most plausible takes all; 1: shares proportional to the
// weights. boost (strategy 1 only, may be null) adds the step's unexplained
// rest to its own fundamental.
void getOTProfileFromToneProfileMapOT(const COTProfileFormat &a, const COTProfileFormat &b,
                                      const OTMap &map, const std::vector<double> &profile,
                                      int strategy, const COTProfile &plausibility,
                                      COTProfile &out, const MapOTBoost *boost);

// In place: keeps only rows whose partials fall off like a natural tone and
// cuts down partials that dominate a row on their own.
void applyHarmonicTemplate(COTProfile &profile);
