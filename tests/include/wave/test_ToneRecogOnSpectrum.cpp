// The tone recogniser on spectra that the analysis itself computes from
// generated recordings (44100 Hz, the document's defaults: window 0.1 s, 100
// spectrum samples per second, up to 10000 Hz).
#include "wave/CToneCarpet.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/PitchHelpers.h"
#include "wave/ToneRecog.h"
#include "wave/WaveSpectrumCalc.h"

#include <gtest/gtest.h>

#include "BoundRecog.h"

#include <cmath>
#include <memory>

namespace {

const int kRate = 44100;

// One sine of a generated recording. It is silent before startSec and begins there at phase zero,
// so the signal itself makes no jump at the onset.
struct Tone
{
    double frqHz;
    double ampl;
    double startSec;
};

// Adds the tones into one mono pool and runs the document's own analysis on it. A failure is
// recorded here with its error text, but EXPECT_TRUE does not stop the test, so the result can be
// null.
std::unique_ptr<CWaveSpectrum> analyse(const std::vector<Tone> &tones, double seconds)
{
    CWavePool pool;
    pool.setSampleRate(kRate);
    pool.setNumSamples(int(seconds * kRate));
    for (int i = 0; i < pool.numSamples(); ++i) {
        const double t = double(i) / kRate;
        double v = 0.0;
        for (const Tone &tone : tones) {
            if (t >= tone.startSec)
                v += tone.ampl * std::sin(2.0 * M_PI * tone.frqHz * (t - tone.startSec));
        }
        pool.samples[size_t(i)] = float(v);
    }
    QString error;
    std::unique_ptr<CWaveSpectrum> spec(Wave_createDocumentSpectrum(&pool, nullptr, &error, nullptr));
    EXPECT_TRUE(spec) << error.toStdString();
    return spec;
}

// Index of the largest value. The strict comparison lets the lowest step win a tie, and an empty
// profile gives 0.
int peakStep(const std::vector<double> &p)
{
    int best = 0;
    for (int s = 1; s < int(p.size()); ++s) {
        if (p[s] > p[best])
            best = s;
    }
    return best;
}

std::unique_ptr<BoundRecog> bind(const std::vector<Tone> &tones, double seconds)
{
    return bindRecog(analyse(tones, seconds));
}

// 441.2718 Hz is about pitch 69.05, the middle of step 485, so the peak must sit there in each
// inner sample. 440 Hz is pitch 69.00, the border between steps 484 and 485, where either may win
// but no other step.
TEST(ToneRecogOnSpectrum, SinePeaksAtItsStep)
{
    auto centre = bind({{441.2718, 0.5, 0.0}}, 0.6);
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->spec->numFrqs(), 1025);
    int hits = 0;
    const int n = centre->recog.numSamples();
    // Ten samples at each end are left out, which is why n - 20 hits are expected.
    for (int s = 10; s < n - 10; ++s) {
        CToneProfileCacheSample *p = centre->recog.getToneProfileCacheSample(s, -1, false, false);
        hits += peakStep(p->profile) == 485;
        // Each fetched cache sample is given back with the arguments it was fetched with, after
        // its profile has been read.
        centre->recog.unlockToneProfileCacheSample(p, -1, false, false);
    }
    EXPECT_EQ(hits, n - 20);

    auto edge = bind({{440.0, 0.5, 0.0}}, 0.6);
    ASSERT_TRUE(edge);
    int low = 0, high = 0;
    for (int s = 10; s < n - 10; ++s) {
        CToneProfileCacheSample *p = edge->recog.getToneProfileCacheSample(s, 0, false, false);
        const int k = peakStep(p->profile);
        low += k == 484;
        high += k == 485;
        edge->recog.unlockToneProfileCacheSample(p, 0, false, false);
    }
    EXPECT_EQ(low + high, n - 20);
    std::printf("441.27 Hz: peak at step 485 in %d of %d samples; 440 Hz: step 484 in %d, step 485 in %d\n",
                hits, n - 20, low, high);
}

// A tone that sounds from the start must show almost no onset, while one that enters at 0.5 s must
// show its onset near that time. Both are measured against their own steady profile values.
TEST(ToneRecogOnSpectrum, OnsetsOfSteadyAndStartingTones)
{
    auto b = bind({{441.2718, 0.4, 0.0}, {pitchToFrq(440.0, 76.05), 0.3, 0.5}}, 1.0);
    ASSERT_TRUE(b);
    ToneRecog &r = b->recog;
    const int stepA = 485;
    const int stepE = r.fmtTone440().stepOfPitch(76.05);  // E5 at its step centre
    std::vector<double> onset;
    double steadyWorst = 0.0;
    int first = -1, strongest = -1;
    double strongestValue = 0.0;
    // Sample 90 lies near 0.9 s, when both tones have long been sounding. The two reference values
    // are copied out before the sample is unlocked.
    CToneProfileCacheSample *late = r.getToneProfileCacheSample(90, 0, false, false);
    const double fullA = late->profile[stepA];
    const double fullE = late->profile[stepE];
    r.unlockToneProfileCacheSample(late, 0, false, false);
    for (int s = 1; s < r.numSamples() - 5; ++s) {
        r.getOnsetProfile(s, 0, onset);
        steadyWorst = std::max(steadyWorst, onset[stepA] / fullA);
        // The test on first keeps the earliest sample above 5 percent; later ones no longer change
        // it.
        if (first < 0 && onset[stepE] > 0.05 * fullE)
            first = s;
        if (onset[stepE] > strongestValue) {
            strongestValue = onset[stepE];
            strongest = s;
        }
    }
    // Windows of 0.093 s start at the sample times: the tone at 0.5 s shows from
    // the window that reaches it, at most about a window before.
    EXPECT_GE(r.timeOfTick(first), 0.5 - 0.1);
    EXPECT_LE(r.timeOfTick(first), 0.5);
    EXPECT_GE(r.timeOfTick(strongest), 0.5 - 0.1);
    // The strongest onset may come up to 0.03 s after the tone starts, about three spectrum
    // samples at 100 per second.
    EXPECT_LE(r.timeOfTick(strongest), 0.53);
    EXPECT_LT(steadyWorst, 0.05);
    std::printf("steady A4: largest onset %.2f%% of the tone; E5 from 0.5 s: onset above 5%% at %.2f s, strongest"
                " at %.2f s (%.0f%% of the steady amplitude)\n",
                100.0 * steadyWorst, r.timeOfTick(first), r.timeOfTick(strongest), 100.0 * strongestValue / fullE);
}

} // namespace
