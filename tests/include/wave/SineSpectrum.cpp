/*
 * Synthesises a windowed sum of sines for each spectrum sample, transforms it and lets the
 * spectrum fill its bins from the result. The computed deviations are written afterwards, so that
 * they replace whatever the fill left there. The silent variant sets only size, frequencies and
 * sample rate and computes no bins.
 */
#include "SineSpectrum.h"

#include "ValueCodeTables.h"
#include "wave/CFourierTransform.h"
#include "wave/CWindowFunc.h"

#include <cmath>

namespace {

const int kWaveRate = 22050;
const int kFftSize = 2048;
const double kSpecRate = 100.0;

} // namespace

std::unique_ptr<CWaveSpectrum> makeSineSpectrum(const std::vector<Partial> &partials, int numSamples)
{
    auto spec = std::make_unique<CWaveSpectrum>();
    spec->setSize(numSamples, kFftSize / 2 + 1);
    spec->setFrqsFFT(kWaveRate, kFftSize);
    spec->setSpecSampleRate(kSpecRate);
    spec->setWaveRate(kWaveRate);
    spec->setIsFFT(true);
    spec->setWindow(1, 2.0);
    spec->setSampleTimes(0, -1);
    CWindowFunc win(kFftSize, 1, 2.0);
    CFourierTransform fft(kFftSize);
    ComplexVec x(kFftSize);
    for (int s = 0; s < numSamples; ++s) {
        // Windows start 220.5 wave samples apart: sample 1 starts at 221, sample 2 at 441.
        const long start = std::lround(s * kWaveRate / kSpecRate);
        for (int j = 0; j < kFftSize; ++j) {
            // Time counts from the start of the recording, so a partial's phase runs on from
            // window to window.
            const double t = double(start + j) / kWaveRate;
            double v = 0.0;
            for (const Partial &p : partials) {
                if (t >= p.startSec)
                    v += p.ampl * std::sin(2.0 * M_PI * p.frqHz * t);
            }
            x[j] = win.value(j) * v;
        }
        fft.forward(x);
        CSpecSample &smp = spec->sample(s);
        spec->fillFromFFT(smp, x);
        // Bin 0 keeps the deviation from the fill.
        for (int i = 1; i < smp.numFrqs(); ++i) {
            double best = 1e300;
            for (const Partial &p : partials) {
                const double d = p.frqHz - spec->frq(i);
                // On a tie the earlier partial stays; startSec plays no part here.
                if (std::fabs(d) < std::fabs(best))
                    best = d;
            }
            smp.bins[i].dev = encodeDevCode(best);
        }
    }
    return spec;
}

std::unique_ptr<CWaveSpectrum> makeSilentSpectrum(int numSamples)
{
    auto spec = std::make_unique<CWaveSpectrum>();
    spec->setSize(numSamples, kFftSize / 2 + 1);
    spec->setFrqsFFT(kWaveRate, kFftSize);
    spec->setSpecSampleRate(kSpecRate);
    return spec;
}

