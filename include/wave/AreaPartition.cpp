/*
 * Starts from equal parts, then corrects the worst boundary in each step; finish clamps each
 * boundary on its own, without stretching its neighbours.
 */
#include "wave/AreaPartition.h"

#include "ToolsErr.h"

#include <algorithm>
#include <cmath>

void AreaPartition::init(const QVector<double> &newLows, const QVector<double> &newHighs)
{
    // Every step reads highs[i] for each boundary.
    if (newHighs.size() < newLows.size())
        ERR("AreaPartition::init - Fewer upper than lower ends");
    count = newLows.size();
    lows = newLows;
    highs = newHighs;
    bounds.resize(count);
    for (int i = 0; i < count; ++i)
        bounds[i] = double(i + 1) / double(count + 1);
}

bool AreaPartition::iterate()
{
    if (count == 0)
        ERR("AreaPartition::iterate - Not init");
    int k = -1;
    double delta = 0.0;
    double largest = 0.0;
    for (int i = 0; i < count; ++i) {
        const double c = std::max(lows[i], std::min(bounds[i], highs[i]));
        const double d = c - bounds[i];
        if (std::fabs(d) > largest) {
            largest = std::fabs(d);
            k = i;
            delta = d;
        }
    }
    if (k < 0)
        return true;
    // Both bk and 1 - bk are divisors, so the boundary must lie strictly inside (0, 1). Example:
    // with bounds 0.25, 0.5, 0.75 and the middle one moved by 0.1, the others gain 0.25 / 0.5 *
    // 0.1 = 0.05 and become 0.3 and 0.8.
    const double bk = bounds[k];
    for (int j = 0; j < k; ++j)
        bounds[j] += bounds[j] / bk * delta;
    for (int j = k + 1; j < count; ++j)
        bounds[j] += (1.0 - bounds[j]) / (1.0 - bk) * delta;
    bounds[k] = bk + delta;
    return false;
}

void AreaPartition::finish()
{
    if (count == 0)
        ERR("AreaPartition::iterate - Not init");
    for (int i = 0; i < count; ++i)
        bounds[i] = std::max(lows[i], std::min(bounds[i], highs[i]));
}
