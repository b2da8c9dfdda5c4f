#pragma once
// The program's rounding rules in one place, so that each computation names the
// rule it uses instead of spelling it out.
#include <cmath>
#include <cstdint>

// Nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3).
inline int roundHalfAway(double x)
{
    return static_cast<int>(std::lround(x));
}

inline int64_t roundHalfAway64(double x)
{
    return static_cast<int64_t>(std::llround(x));
}

// floor(x + 0.5): halves round up (2.5 -> 3, -2.5 -> -2).
inline int roundHalfUp(double x)
{
    return static_cast<int>(std::floor(x + 0.5));
}

// Qt's qRound: (x >= 0) ? int(x + 0.5) : int(x - 1 + 0.5) truncated; halves of
// negative values round up (-2.5 -> -2), as Qt does.
inline int roundQt(double x)
{
    return x >= 0.0 ? int(x + 0.5) : int(x - double(int(x - 1)) + 0.5) + int(x - 1);
}
