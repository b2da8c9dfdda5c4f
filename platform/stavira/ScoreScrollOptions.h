#pragma once
// How the page view scrolls to a target (the selection's cursor): the share of
// the viewport kept free around it, and whether a selection the user makes
// scrolls its cursor into view.
struct ScoreScrollOptions
{
    // Fractions of the viewport's width and height kept free around the target.
    double marginLeft = 0.1;
    double marginTop = 0.1;
    double marginRight = 0.1;
    double marginBottom = 0.1;
    // Seconds a smooth scroll takes (0: jump).
    double smoothSec = 0.0;
    // The user's selection changes scroll their cursor into view.
    bool autoScroll = true;

    bool operator==(const ScoreScrollOptions &o) const
    {
        return marginLeft == o.marginLeft && marginTop == o.marginTop && marginRight == o.marginRight
               && marginBottom == o.marginBottom && smoothSec == o.smoothSec && autoScroll == o.autoScroll;
    }
    bool operator!=(const ScoreScrollOptions &o) const { return !(*this == o); }
};
