#pragma once
// Tone profiles: the spectrum of one sample folded onto a pitch grid, one summed
// linear amplitude per step of the grid's extended range. Pure functions of their
// inputs; any thread.
#include <vector>

class COTProfileFormat;
class CSpecSample;
class CWaveSpectrum;
struct CToneProfileCacheSample;

// Adds every bin's amplitude to the step of its partial's frequency (bin
// frequency plus the bin's deviation) on the format's grid.
void getToneProfileFromSpectrum(const CWaveSpectrum *spectrum, const CSpecSample &sample,
                                const COTProfileFormat &format, CToneProfileCacheSample &out);

// In place: each value becomes the window-weighted sum of its 2 * size + 1
// neighbours (window kind and parameter of CWindowFunc, scaled to a largest
// weight of 1; no renormalisation at the edges).
void smoothToneProfile(std::vector<double> &profile, int size, int windowKind, double param);

// The mean of two channels' profiles.
void getMonoToneProfile(const std::vector<double> &left, const std::vector<double> &right,
                        std::vector<double> &out);

// In place: keeps what is new against the wind profiles (earlier samples): from
// each step the mean over the winds of their largest value within radius steps
// is taken away, never below 0.
void filterOnsetToneProfile(const std::vector<const std::vector<double> *> &winds,
                            std::vector<double> &profile, int radius);

// What one wind takes away before the mean: per step its largest value within
// radius steps, never below 0; n values from wind into out. A wind serves 20
// samples, so the carpet computes this once per wind.
void spreadOnsetWind(const double *wind, int n, int radius, double *out);

// filterOnsetToneProfile from winds already spread with spreadOnsetWind at the
// same radius (nearest first, each with profile.size() values): the same values.
void filterOnsetToneProfileSpread(const double *const *spreadWinds, int count, std::vector<double> &profile);
