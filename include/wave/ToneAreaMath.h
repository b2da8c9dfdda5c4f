#pragma once
// The two numeric helpers of the tone-area analysis: a renormalised weighted
// moving average and a quantile.
#include <vector>

class CWindowFunc;

// Weighted moving average with the window centred on each value. Where the window
// reaches past the ends, the weights of the samples inside are renormalised; with
// excludeCentre the value itself takes no part. A value whose weights sum to 0
// becomes the unnormalised sum. Ends the program for a window of even length.
void filterVector(const CWindowFunc &window, std::vector<float> &values, bool excludeCentre);

// The element at index (int)(n * q) (limited to 0 .. n-1) of the ascending
// order; 0 for an empty vector.
float quantileF(double q, const std::vector<float> &values);
