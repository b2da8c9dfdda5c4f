#pragma once
// Spectra of generated sines for the tone-recogniser tests.
#include "wave/CWaveSpectrum.h"

#include <memory>
#include <vector>

struct Partial
{
    double frqHz;
    double ampl;
    double startSec;  // silent before
};

// A spectrum as the analysis makes it: Gaussian windows of 2048 wave samples at
// 22050 Hz, 100 spectrum samples per second, each window starting at the rounded
// nominal sample time. Every sounding bin's deviation is what an ideal
// measurement gives for a signal of one partial: that partial's frequency minus
// the bin's (the nearest partial where there are several).
std::unique_ptr<CWaveSpectrum> makeSineSpectrum(const std::vector<Partial> &partials, int numSamples);

// The same format, every bin silent.
std::unique_ptr<CWaveSpectrum> makeSilentSpectrum(int numSamples);
