#include "wave/OTMap.h"

#include "wave/COTProfileFormat.h"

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
