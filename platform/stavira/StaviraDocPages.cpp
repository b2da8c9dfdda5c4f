// The page side of the score document: the strip of special page widths and
// the optimal division into systems, which measures the bars.
#include "StaviraDoc.h"

#include "StaviraEngraver.h"
#include "StaviraPageLayout.h"

void StaviraDoc::setSpecialPageWidths(const QVector<int> &widths)
{
    m_specialPageWidths = widths;
    ++m_revision;
}

bool StaviraDoc::optimalSystemStarts(const ScoreDivisionParams &params, std::vector<int> &starts) const
{
    const StaviraEngraver engraver(*this);
    float firstLine = 0.0f, otherLine = 0.0f;
    if (!StaviraPageLayout::lineWidths(*this, engraver, firstLine, otherLine))
        return false;
    const std::vector<int> &bars = engraver.barStarts();
    const std::vector<float> widths = engraver.barWidths();
    starts.assign(1, 0);
    // Whole bars while they fit; a bar wider than a line gets a system of its own.
    float room = firstLine - engraver.startSignsWidth(0, true);
    float used = 0.0f;
    bool empty = true;
    for (size_t b = 0; b < bars.size(); ++b) {
        const bool pickupEnds = b == 1 && params.pickupApart && m_pickupTicks > 0;
        if (!empty && (used + widths[b] > room || pickupEnds)) {
            starts.push_back(bars[b]);
            room = otherLine - engraver.startSignsWidth(bars[b], false);
            used = 0.0f;
        }
        used += widths[b];
        empty = false;
    }
    return true;
}
