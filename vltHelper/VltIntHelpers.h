#pragma once
// Integer helpers of the helper library, shared by the widgets and the analysis
// (pitch classes, step classes, ring-buffer slots, bar positions).

namespace VltHelper {

// a / b rounded toward minus infinity (b > 0).
int floorDiv(int a, int b);

// a mod b in [0, b): the truncating remainder, plus b when it is negative.
// b must be at least 1.
int modPositive(int a, int b);

// The smallest multiple of b that is >= a, negative a included (b > 0).
int roundUpToMultiple(int a, int b);

} // namespace VltHelper
