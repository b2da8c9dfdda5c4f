/*
 * Both helpers work on a copy of their input: the average reads it while overwriting the caller's
 * vector, the quantile partly reorders it.
 */
#include "wave/ToneAreaMath.h"

#include "ToolsErr.h"
#include "wave/CWindowFunc.h"

#include <algorithm>

void filterVector(const CWindowFunc &window, std::vector<float> &values, bool excludeCentre)
{
    const int n = window.length();
    if (n % 2 != 1)
        ERR("filterVector - Invalid window size: must be odd");
    const int h = n / 2;
    const std::vector<float> copy(values);
    const int size = int(copy.size());
    const std::vector<double> &w = window.weights();
    for (int i = 0; i < size; ++i) {
        double sum = 0.0;
        double weightSum = 0.0;
        // Keeps i + k inside the vector: with 5 weights and 10 values, k runs from 0 to 2 at i =
        // 0.
        const int kLo = std::max(-h, -i);
        const int kHi = std::min(h, size - 1 - i);
        for (int k = kLo; k <= kHi; ++k) {
            if (excludeCentre && k == 0)
                continue;
            const double wk = w[size_t(h + k)];
            sum += copy[size_t(i + k)] * wk;
            weightSum += wk;
        }
        // A lone value with its centre excluded gathers no weight and becomes 0.
        if (weightSum != 0.0)
            sum /= weightSum;
        values[size_t(i)] = float(sum);
    }
}

float quantileF(double q, const std::vector<float> &values)
{
    const int n = int(values.size());
    if (n == 0)
        return 0.0f;
    // Truncation toward zero; NaN and far-out q end up at the ends.
    const double pos = double(n) * q;
    // Compared as double first, so the int conversion stays in range. For n = 4, q = 0.5 picks
    // index 2, the third smallest.
    int index = 0;
    if (pos >= double(n - 1))
        index = n - 1;
    else if (pos > 0.0)
        index = int(pos);
    std::vector<float> copy(values);
    std::nth_element(copy.begin(), copy.begin() + index, copy.end());
    return copy[size_t(index)];
}
