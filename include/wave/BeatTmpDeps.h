#pragma once
// TEMPORARY stand-ins until the helpers, the parallel loop and modPositive land.
#include <cmath>
#include <functional>
#include <vector>
inline double gaussian(double mean, double sigma, double x)
{
    const double z = (x - mean) / sigma;
    return std::exp(-0.5 * z * z) / (std::sqrt(2.0 * M_PI) * sigma);
}
inline double vectorMax(const std::vector<double> &v, int *index = nullptr)
{
    double m = -1.7976931348623157e308;
    int idx = -1;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] > m || (idx < 0 && v[i] == m)) { m = v[i]; idx = int(i); }
    if (index) *index = idx;
    return m;
}
namespace VltHelper {
inline int modPositive(int a, int b) { int r = a % b; return r < 0 ? r + b : r; }
}
inline void parallelFor(int from, int to, std::function<void(int)> f)
{
    for (int i = from; i <= to; ++i) f(i);
}
