/*
 * Corrects C++ division, which truncates toward zero, for negative numbers.
 */
#include "vltHelper/VltIntHelpers.h"

namespace VltHelper {

int floorDiv(int a, int b)
{
    if (a >= 0 || a % b == 0)
        return a / b;
    // -7 / 3 truncates to -2, so this gives -3.
    return a / b - 1;
}

int modPositive(int a, int b)
{
    const int r = a % b;
    return r < 0 ? r + b : r;
}

int roundUpToMultiple(int a, int b)
{
    return (floorDiv(a - 1, b) + 1) * b;
}

} // namespace VltHelper
