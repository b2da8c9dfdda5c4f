#pragma once
// TEMPORARY stand-ins until the helpers, the parallel loop and modPositive land.
#include <cmath>
#include <functional>
#include <vector>
inline void parallelFor(int from, int to, std::function<void(int)> f)
{
    for (int i = from; i <= to; ++i) f(i);
}
