#pragma once
// Divides [0, 1] by n inner boundaries so that each boundary lies inside its own
// allowed interval. Starting from equal parts, each step moves the boundary
// farthest outside its interval onto the nearest edge and stretches the parts on
// either side proportionally, so their ratios stay the same.
//
// Calling order: init, iterate until it returns true or the caller's step limit
// is reached, then finish when the limit was reached. The intervals must lie
// strictly inside (0, 1).
#include <QVector>

class AreaPartition
{
public:
    AreaPartition() = default;

    // bounds start at (i + 1) / (n + 1); highs needs as many entries as lows.
    // May be called again to start over.
    void init(const QVector<double> &lows, const QVector<double> &highs);
    // One correction step; true when every boundary already lies inside its
    // interval (nothing changed), false after a correction.
    bool iterate();
    // Puts every boundary into its interval, regardless of the order.
    void finish();

    // Current boundary positions, ascending within [0, 1] while the intervals
    // can all be met.
    QVector<double> bounds;

private:
    int count = 0;
    QVector<double> lows;
    QVector<double> highs;
};
