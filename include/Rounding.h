#pragma once
// The program's rounding rules in one place, so that each computation names the
// rule it uses instead of spelling it out.
#include <cmath>
#include <cstdint>
#include <limits>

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

// The same rules for values that may come from a damaged file or a dialog
// without limits: NaN gives 0, and results beyond the int range saturate at its
// ends instead of taking the undefined conversion.
inline int saturateToInt(double rounded)
{
    if (std::isnan(rounded))
        return 0;
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

inline int roundHalfAwaySat(double x)
{
    return saturateToInt(std::round(x));
}

inline int roundHalfUpSat(double x)
{
    return saturateToInt(std::floor(x + 0.5));
}

// Qt's qRound: (x >= 0) ? int(x + 0.5) : int(x - 1 + 0.5) truncated; halves of
// negative values round up (-2.5 -> -2), as Qt does.
inline int roundQt(double x)
{
    return x >= 0.0 ? int(x + 0.5) : int(x - double(int(x - 1)) + 0.5) + int(x - 1);
}
