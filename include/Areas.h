#pragma once
// Areas: a closed integer range [a, b] of indices (samples, bins, tones) or a
// half-open range [a, b) of doubles (times, pixels), and the conversions between a
// position in an area and a fraction 0..1 of it. Any thread.
#include <vector>

// The fraction of index x in [a, b]. A one-cell area gives x - a + 0.5, so the
// cell's own index maps to its middle. x outside the area gives a fraction outside
// [0, 1]. b < a ends the program.
double getAreaF(int a, int b, int x);

// The fraction of x in [a, b). a >= b (or NaN) ends the program.
double getAreaFD(double a, double b, double x);

// The index of fraction t in [a, b], the inverse of getAreaF, rounded halves away
// from zero and not clamped. b < a ends the program.
int getAreaInd(int a, int b, double t);

// Splits [a, b] into min(b - a + 1, n) contiguous, non-empty parts whose sizes
// differ by at most one. An empty area gives no parts; n <= 0 ends the program.
void partitionAreas(int a, int b, int n, std::vector<int> &starts, std::vector<int> &ends);

// The number of threads worth running at once, at least 1.
int getThreadCount();
