/*
 * Converts between indices and fractions and cuts index ranges into parts. Invalid areas go to
 * ERR, except that partitionAreas returns empty lists for b < a.
 */
#include "Areas.h"

#include "Rounding.h"
#include "ToolsErr.h"

#include <QThread>

#include <algorithm>
#include <cmath>

double getAreaF(int a, int b, int x)
{
    if (b < a)
        ERR("getAreaF - Invalid area");
    if (a == b)
        return double(x) - double(a) + 0.5;
    return (double(x) - double(a)) / (double(b) - double(a));
}

double getAreaFD(double a, double b, double x)
{
    // Negated so that NaN fails too.
    if (!(a < b))
        ERR("getAreaFD - Invalid area");
    return (x - a) / (b - a);
}

int getAreaInd(int a, int b, double t)
{
    if (b < a)
        ERR("getAreaInd - Invalid area");
    // Every t in [0, 1] hits the single cell; outside, t = 1.5 gives a + 1, matching getAreaF.
    if (a == b)
        return (t >= 0.0 && t <= 1.0) ? a : a + roundHalfAway(t - 0.5);
    return a + roundHalfAway((double(b) - double(a)) * t);
}

void partitionAreas(int a, int b, int n, std::vector<int> &starts, std::vector<int> &ends)
{
    starts.clear();
    ends.clear();
    if (b < a)
        return;
    if (n <= 0)
        ERR("partitionAreas - Area count must be >= 1");
    // 64 bits, as the length of a large int range overflows int.
    const qint64 len = qint64(b) - qint64(a) + 1;
    const int count = int(std::min<qint64>(len, n));
    starts.resize(count);
    ends.resize(count);
    // For [0, 9] and n = 4 the step is 2.5: starts 0, 3, 5, 8 and ends 2, 4, 7, 9.
    const double step = double(len) / count;
    for (int i = 0; i < count; ++i)
        starts[i] = a + roundHalfAway(i * step);
    for (int i = 0; i + 1 < count; ++i)
        ends[i] = starts[i + 1] - 1;
    ends[count - 1] = b;
}

int getThreadCount()
{
    return std::max(1, QThread::idealThreadCount());
}
