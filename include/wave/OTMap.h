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
