/*
 * Drives ToneRecog from generated spectra through its whole cycle: init binds one or two spectra,
 * a carpet, a pitch range and a standard pitch, then profiles, onset profiles and display samples
 * are requested by sample index. Objects from the caches are locked by the get call and have to be
 * handed back with the matching unlock call, with the same channel and flags. Init must come
 * first, since the accessors end the process without it, and a changed binding rebuilds the
 * caches. Onset results are checked against the cached profiles they derive from.
 */
#include "SineSpectrum.h"
#include "ValueCodeTables.h"
#include "wave/CToneCarpet.h"
#include "wave/CWaveSpectrum.h"
#include "wave/ToneProfiles.h"
#include "wave/ToneRecog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// The channel and sample counts have to match the spectra given to init, otherwise init ends the
// process.
CToneCarpet makeCarpet(int channels, int numSamples)
{
    CToneCarpet c;
    c.setNumChan(channels);
    c.setNumSamples(numSamples);
    return c;
}

// Returns the first step on a tie, and 0 for an empty or silent profile, so a result of 0 does not
// prove that there is a peak.
int peakStep(const std::vector<double> &profile)
{
    int best = 0;
    for (int s = 1; s < int(profile.size()); ++s) {
        if (profile[s] > profile[best])
            best = s;
    }
    return best;
}

// ---- binding and derived values

TEST(ToneRecog, DerivedValuesOfTheDocumentRange)
{
    auto spec = makeSilentSpectrum(10);
    CToneCarpet carpet = makeCarpet(1, 10);
    ToneRecog r;
    ASSERT_TRUE(r.init(spec.get(), nullptr, &carpet, 21, 108, 440.0));
    // Both ends of the range count: 108 - 21 + 1 = 88 pitches, and 158 - 21 + 1 = 138 with the
    // extension upwards. Tone steps are tenths of a semitone (880 and 1380), OT steps are thirds
    // (264 and 414).
    EXPECT_EQ(r.numPitches(), 88);
    EXPECT_EQ(r.maxExtPitch(), 158);
    EXPECT_EQ(r.numExtPitches(), 138);
    EXPECT_EQ(r.numToneSteps(), 880);
    EXPECT_EQ(r.numExtToneSteps(), 1380);
    EXPECT_EQ(r.numOTSteps(), 264);
    EXPECT_EQ(r.numExtOTSteps(), 414);
    EXPECT_EQ(r.numSamples(), 10);
    EXPECT_EQ(r.numChan(), 1);
    EXPECT_EQ(r.stdPitchTenths(), 0);
    EXPECT_EQ(r.minPitch(), 21);
    EXPECT_EQ(r.maxPitch(), 108);
    EXPECT_EQ(r.fmtTone440().stdPitchFrq, 440.0);
    EXPECT_EQ(int(r.toneToOTStep().size()), 1380);
    EXPECT_EQ(r.toneToOTStep()[0], 0);
    EXPECT_EQ(r.toneToOTStep()[1379], 413);
    EXPECT_EQ(int(r.otMapOT().size()), 414);
    EXPECT_EQ(int(r.toneMapOT().size()), 1380);
    EXPECT_TRUE(r.harmonicFilter().isInit());

    ASSERT_TRUE(r.init(spec.get(), nullptr, &carpet, 21, 108, 445.0));
    // 12 * log2(445 / 440) is 0.1956 semitones, or about 2 tenths. The sign is reversed because
    // the value is the shift from the 440 Hz grid to the document's grid: with a higher standard
    // pitch, the same frequency lies lower.
    EXPECT_EQ(r.stdPitchTenths(), -2);
    EXPECT_NEAR(r.stdPitchSemitones(), 0.1956, 1e-4);
    EXPECT_EQ(r.fmtToneStd().stdPitchFrq, 445.0);
    EXPECT_EQ(r.fmtTone440().stdPitchFrq, 440.0);
    ASSERT_TRUE(r.init(spec.get(), nullptr, &carpet, 21, 108, 435.0));
    EXPECT_EQ(r.stdPitchTenths(), 2);
}

TEST(ToneRecog, RepeatedInitKeepsTheCaches)
{
    // Each tone is given as frequency in Hz, amplitude and start time in seconds; the last
    // argument is the number of samples.
    auto spec = makeSineSpectrum({{441.27, 0.5, 0.0}}, 3);
    CToneCarpet carpet = makeCarpet(1, 3);
    ToneRecog r;
    ASSERT_TRUE(r.init(spec.get(), nullptr, &carpet, 21, 108, 440.0));
    // The arguments are sample, channel, grid and smoothing. A grid flag of false selects the
    // fixed 440 Hz grid, true the grid of the document's standard pitch.
    CToneProfileCacheSample *a = r.getToneProfileCacheSample(1, 0, false, false);
    r.unlockToneProfileCacheSample(a, 0, false, false);
    // False means that the binding is unchanged and the caches were kept; true means that they
    // were rebuilt.
    EXPECT_FALSE(r.init(spec.get(), nullptr, &carpet, 21, 108, 440.0));
    // This lock is deliberately held across the next init. As b is still alive then, the new
    // object cannot reuse its address, which is what makes the pointer comparison below
    // meaningful.
    CToneProfileCacheSample *b = r.getToneProfileCacheSample(1, 0, false, false);
    EXPECT_EQ(a, b);  // still cached

    // Another standard pitch rebuilds everything; the locked object survives
    // until it is unlocked.
    ASSERT_TRUE(r.init(spec.get(), nullptr, &carpet, 21, 108, 442.0));
    CToneProfileCacheSample *c = r.getToneProfileCacheSample(1, 0, false, false);
    EXPECT_NE(c, b);
    EXPECT_EQ(c->profile, b->profile);  // the 440 Hz grid does not move
    r.unlockToneProfileCacheSample(b, 0, false, false);
    r.unlockToneProfileCacheSample(c, 0, false, false);

    // A spectrum whose size changed behind the same pointer counts as new.
    spec->setNumSamples(4);
    // The carpet has to grow together with the spectrum, because init rejects differing sample
    // counts.
    carpet.setNumSamples(4);
    EXPECT_TRUE(r.init(spec.get(), nullptr, &carpet, 21, 108, 442.0));
    EXPECT_EQ(r.numSamples(), 4);
}

TEST(ToneRecog, TimesAndTicks)
{
    auto spec = makeSilentSpectrum(10);
    CToneCarpet carpet = makeCarpet(1, 10);
    ToneRecog r;
    r.init(spec.get(), nullptr, &carpet, 21, 108, 440.0);
    // One sample lasts 0.01 s, and the result is the floor of time / 0.01 + 0.5. So -0.005 s gives
    // floor(0.0) = 0 and -0.016 s gives floor(-1.1) = -2, where rounding half away from zero would
    // turn the first into -1.
    EXPECT_EQ(r.tickL(0.03), 3);
    EXPECT_EQ(r.tickL(0.005), 1);   // half-way: the later sample
    EXPECT_EQ(r.tickL(-0.005), 0);  // also for negative times
    EXPECT_EQ(r.tickL(-0.016), -2);
    // Times beyond the int range are limited to the largest int, since converting such a double
    // directly is undefined behaviour.
    EXPECT_EQ(r.tickL(1e300), std::numeric_limits<int>::max());
    EXPECT_DOUBLE_EQ(r.timeOfTick(7), 0.07);
}

TEST(ToneRecog, InitChecksEndTheProgram)
{
    auto spec = makeSilentSpectrum(10);
    auto other = makeSilentSpectrum(11);
    CToneCarpet mono = makeCarpet(1, 10);
    CToneCarpet stereo = makeCarpet(2, 10);
    CToneCarpet shortCarpet = makeCarpet(1, 9);
    // Every init below runs in a child process, so r is still unbound at each check and no case
    // depends on the one before.
    ToneRecog r;
    EXPECT_EXIT(r.init(nullptr, nullptr, &mono, 21, 108, 440.0), ::testing::ExitedWithCode(1),
                "ToneRecog::init - No wave spectrum specified");
    // The carpet is stereo and fits the first spectrum, so only the 11 samples of the second
    // spectrum against the 10 of the first can trigger the message.
    EXPECT_EXIT(r.init(spec.get(), other.get(), &stereo, 21, 108, 440.0), ::testing::ExitedWithCode(1),
                "ToneRecog::init - Stereo spectrum format inconsistency");
    EXPECT_EXIT(r.init(spec.get(), nullptr, nullptr, 21, 108, 440.0), ::testing::ExitedWithCode(1),
                "ToneRecog::init - No tone carpet specified");
    EXPECT_EXIT(r.init(spec.get(), nullptr, &shortCarpet, 21, 108, 440.0), ::testing::ExitedWithCode(1),
                "ToneRecog::init - Tone carpet format inconsistency");
    EXPECT_EXIT(r.init(spec.get(), nullptr, &stereo, 21, 108, 440.0), ::testing::ExitedWithCode(1),
                "ToneRecog::init - Tone carpet stereo format inconsistency");
    // The reverse of the case above: two spectra make the recording stereo, even if both pointers
    // are the same, and a mono carpet does not fit that.
    EXPECT_EXIT(r.init(spec.get(), spec.get(), &mono, 21, 108, 440.0), ::testing::ExitedWithCode(1),
                "ToneRecog::init - Tone carpet stereo format inconsistency");
    EXPECT_EXIT(r.init(spec.get(), nullptr, &mono, 60, 59, 440.0), ::testing::ExitedWithCode(1),
                "ToneRecog::init - Invalid pitch area");
    EXPECT_EXIT(r.init(spec.get(), nullptr, &mono, 21, 108, 0.0), ::testing::ExitedWithCode(1),
                "ToneRecog::init - Invalid std-pitch-frequency");
    auto empty = makeSilentSpectrum(0);
    CToneCarpet emptyCarpet = makeCarpet(1, 0);
    // Spectrum and carpet agree on 0 samples, so init's own format checks pass; the message comes
    // from the cache, which cannot be set up without a single index.
    EXPECT_EXIT(r.init(empty.get(), nullptr, &emptyCarpet, 21, 108, 440.0), ::testing::ExitedWithCode(1),
                "CEnvCache::init - Max must be >= min");
}

// One row of the table below: a call on an unbound ToneRecog and the text it must end with. The
// name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct NotInitCase
{
    const char *name;
    std::function<void(ToneRecog &)> call;
    const char *message;
};

// GoogleTest finds this function through the argument's namespace and shows the name when a case
// fails, instead of the raw bytes of the struct.
void PrintTo(const NotInitCase &c, std::ostream *os)
{
    *os << c.name;
}

class ToneRecogNotInit : public ::testing::TestWithParam<NotInitCase>
{
};

TEST_P(ToneRecogNotInit, EndsTheProgram)
{
    ToneRecog r;
    EXPECT_EXIT(GetParam().call(r), ::testing::ExitedWithCode(1), GetParam().message);
}

// The getOnsetProfile case below uses a lambda without captures, so its output vector has to live
// at namespace scope.
std::vector<double> g_sink;

// The timeOfTick case expects the text of tickL, because that is the message timeOfTick reports.
// The unlock cases pass a null pointer and still expect "Not init", so the check for init has to
// come before any look at the object.
INSTANTIATE_TEST_SUITE_P(
    Accessors, ToneRecogNotInit,
    ::testing::Values(
        NotInitCase{"minPitch", [](ToneRecog &r) { r.minPitch(); }, "ToneRecog::minPitch - Not init"},
        NotInitCase{"maxPitch", [](ToneRecog &r) { r.maxPitch(); }, "ToneRecog::maxPitch - Not init"},
        NotInitCase{"numPitches", [](ToneRecog &r) { r.numPitches(); }, "ToneRecog::numPitches - Not init"},
        NotInitCase{"numExtPitches", [](ToneRecog &r) { r.numExtPitches(); },
                    "ToneRecog::numExtPitches - Not init"},
        NotInitCase{"numSamples", [](ToneRecog &r) { r.numSamples(); }, "ToneRecog::numSamples - Not init"},
        NotInitCase{"stdPitchFrq", [](ToneRecog &r) { r.stdPitchFrq(); }, "ToneRecog::stdPitchFrq - Not init"},
        NotInitCase{"tickL", [](ToneRecog &r) { r.tickL(1.0); }, "ToneRecog::tickL - Not init"},
        NotInitCase{"timeOfTick", [](ToneRecog &r) { r.timeOfTick(1); }, "ToneRecog::tickL - Not init"},
        NotInitCase{"getToneProfileCacheSample",
                    [](ToneRecog &r) { r.getToneProfileCacheSample(0, 0, false, false); },
                    "ToneRecog::getToneProfileCacheSample - Not init"},
        NotInitCase{"unlockToneProfileCacheSample",
                    [](ToneRecog &r) { r.unlockToneProfileCacheSample(nullptr, 0, false, false); },
                    "ToneRecog::unlockToneProfileCacheSample - Not init"},
        NotInitCase{"getCarpetEcoCacheSample", [](ToneRecog &r) { r.getCarpetEcoCacheSample(0); },
                    "ToneRecog::getCarpetEcoCacheSample - Not init"},
        NotInitCase{"unlockCarpetEcoCacheSample", [](ToneRecog &r) { r.unlockCarpetEcoCacheSample(nullptr); },
                    "ToneRecog::unlockCarpetEcoCacheSample - Not init"},
        NotInitCase{"getOnsetProfile", [](ToneRecog &r) { r.getOnsetProfile(0, 0, g_sink); },
                    "ToneRecog::getOnsetProfile - Not init"}),
    [](const ::testing::TestParamInfo<NotInitCase> &info) { return std::string(info.param.name); });

// ---- tone profiles

TEST(ToneProfile, BinsFallIntoTheStepOfTheirFrequency)
{
    COTProfileFormat fmt;
    fmt.initExtToneScala(21, 108, 158, 10, 440.0);
    CWaveSpectrum spec;
    // One sample with 6 bins; a sample of another size is refused at the end of the test.
    spec.setSize(1, 6);
    spec.setFrqs({0.0, 100.0, 440.0, 441.0, 600.0, 800.0});
    CSpecSample &s = spec.sample(0);
    CToneProfileCacheSample out;
    getToneProfileFromSpectrum(&spec, s, fmt, out);
    ASSERT_EQ(int(out.profile.size()), 1380);
    for (double v : out.profile)
        ASSERT_EQ(v, 0.0);  // silence

    s.bins[0].ampl = encodeAmplCode(0.9);  // the mean bin has no pitch
    // Step s covers the pitches from 20.5 + s / 10 up to the next tenth. 440 Hz is pitch 69.0, and
    // (69.0 - 20.5) * 10 = 485, so a frequency on the boundary belongs to the upper step.
    s.bins[2].ampl = encodeAmplCode(0.5);  // 440 Hz: on the 484/485 boundary -> 485
    s.bins[3].ampl = encodeAmplCode(0.25); // 441 Hz - 0.5 Hz: also step 485
    // The deviation is added to the bin's frequency before the step is chosen: 440.5 Hz is pitch
    // 69.02 and lands in step 485 as well, where the two amplitudes add up.
    s.bins[3].dev = encodeDevCode(-0.5);
    s.bins[4].ampl = encodeAmplCode(0.3);  // 60 Hz - 60 Hz: no frequency left
    s.bins[4].dev = encodeDevCode(-60.0);
    s.bins[5].ampl = encodeAmplCode(0.1);  // 800 Hz + 60 Hz
    s.bins[5].dev = encodeDevCode(60.0);
    // Bin 4 moves from 600 to 60 Hz here, so that its deviation of -60 Hz leaves nothing. The
    // logarithm for the pitch has no finite value at 0 Hz, so such a bin has to be skipped.
    spec.setFrqs({0.0, 100.0, 440.0, 441.0, 60.0, 800.0});
    getToneProfileFromSpectrum(&spec, s, fmt, out);
    // The expected sum uses the decoded codes, because encoding rounds and 0.5 or 0.25 need not
    // come back exactly.
    EXPECT_DOUBLE_EQ(out.profile[485], decodeAmplCode(s.bins[2].ampl) + decodeAmplCode(s.bins[3].ampl));
    EXPECT_EQ(out.profile[484], 0.0);
    const int step860 = fmt.stepOfPitch(69.0 + 12.0 * std::log2(860.0 / 440.0));
    EXPECT_DOUBLE_EQ(out.profile[step860], decodeAmplCode(s.bins[5].ampl));
    double total = 0.0;
    for (double v : out.profile)
        total += v;
    // Nothing may appear outside the two expected steps, which shows that the mean bin and the bin
    // without a frequency were left out altogether and not moved to some other step.
    EXPECT_DOUBLE_EQ(total, out.profile[485] + out.profile[step860]);

    // On the grid of a higher standard pitch the same frequency lies lower.
    COTProfileFormat high;
    high.initExtToneScala(21, 108, 158, 10, 445.0);
    getToneProfileFromSpectrum(&spec, s, high, out);
    // Measured from 445 Hz, 440 Hz is pitch 68.80, and (68.80 - 20.5) * 10 = 483.0 gives step 483.
    EXPECT_GT(out.profile[483], 0.0);

    CSpecSample wrong(5);
    EXPECT_EXIT(getToneProfileFromSpectrum(&spec, wrong, fmt, out), ::testing::ExitedWithCode(1),
                "getToneProfileFromSpectrum - Invalid sample size");
    EXPECT_EXIT(getToneProfileFromSpectrum(nullptr, s, fmt, out), ::testing::ExitedWithCode(1),
                "getToneProfileFromSpectrum - No wave spectrum specified");
}

TEST(ToneProfile, GeneratedSinesPeakAtTheirSteps)
{
    // 441.27 Hz is the centre of step 485 (pitch 69.05); 440 Hz its lower edge.
    auto centre = makeSineSpectrum({{441.2718, 0.5, 0.0}}, 2);
    auto edge = makeSineSpectrum({{440.0, 0.5, 0.0}}, 2);
    auto low = makeSineSpectrum({{110.0 * std::pow(2.0, 0.03 / 12.0), 0.5, 0.0}}, 2);
    CToneCarpet carpet = makeCarpet(1, 2);
    ToneRecog r;
    r.init(centre.get(), nullptr, &carpet, 21, 108, 440.0);
    CToneProfileCacheSample *p = r.getToneProfileCacheSample(1, 0, false, false);
    EXPECT_EQ(peakStep(p->profile), 485);
    EXPECT_DOUBLE_EQ(p->max, p->profile[485]);
    EXPECT_GT(p->max, 0.4);
    // The factor only leaves room for rounding; norm must not drop noticeably below the largest
    // value.
    EXPECT_GT(p->norm, p->max * 0.999);
    r.unlockToneProfileCacheSample(p, 0, false, false);

    // The smoothed profile keeps the peak and spreads it to +-2 steps.
    p = r.getToneProfileCacheSample(1, 0, false, true);
    EXPECT_EQ(peakStep(p->profile), 485);
    EXPECT_GT(p->profile[483], 0.0);
    r.unlockToneProfileCacheSample(p, 0, false, true);

    // On the document's grid at 445 Hz the same tone lies 2 steps lower.
    r.init(centre.get(), nullptr, &carpet, 21, 108, 445.0);
    // Relative to 445 Hz the tone has pitch 68.85, the middle of step 483. Channel -1 is allowed
    // for a mono recording and means its only channel.
    p = r.getToneProfileCacheSample(1, -1, true, false);
    EXPECT_EQ(peakStep(p->profile), 483);
    r.unlockToneProfileCacheSample(p, -1, true, false);

    r.init(edge.get(), nullptr, &carpet, 21, 108, 440.0);
    p = r.getToneProfileCacheSample(0, 0, false, false);
    const int e = peakStep(p->profile);
    // The tone sits exactly on the boundary, so the rounding of the coded deviation decides
    // between the two steps and both are accepted.
    EXPECT_TRUE(e == 484 || e == 485) << e;
    r.unlockToneProfileCacheSample(p, 0, false, false);

    // A2 + 3 cents, with 2 bins per semitone there: still its step.
    r.init(low.get(), nullptr, &carpet, 21, 108, 440.0);
    p = r.getToneProfileCacheSample(0, 0, false, false);
    EXPECT_EQ(peakStep(p->profile), 245);
    r.unlockToneProfileCacheSample(p, 0, false, false);
}

TEST(ToneProfile, ChannelsOfStereoAndMonoRecordings)
{
    const double a = 441.2718;                       // step 485
    // Seven semitones up are 70 steps, hence 485 + 70 = 555. The two tones lie far enough apart
    // for each channel to be recognised by its peak.
    const double b = 441.2718 * std::pow(2.0, 7.0 / 12.0);  // step 555
    auto left = makeSineSpectrum({{a, 0.5, 0.0}}, 2);
    auto right = makeSineSpectrum({{b, 0.5, 0.0}}, 2);
    CToneCarpet stereo = makeCarpet(2, 2);
    ToneRecog r;
    r.init(left.get(), right.get(), &stereo, 21, 108, 440.0);
    EXPECT_EQ(r.numChan(), 2);
    CToneProfileCacheSample *l = r.getToneProfileCacheSample(0, 0, false, false);
    CToneProfileCacheSample *rt = r.getToneProfileCacheSample(0, 1, false, false);
    CToneProfileCacheSample *mix = r.getToneProfileCacheSample(0, -1, false, false);
    // Channels -1 and 2 both stand for the mix and lead to the same cached object.
    CToneProfileCacheSample *mix2 = r.getToneProfileCacheSample(0, 2, false, false);
    EXPECT_EQ(mix, mix2);
    EXPECT_EQ(peakStep(l->profile), 485);
    EXPECT_EQ(peakStep(rt->profile), 555);
    EXPECT_EQ(rt->profile[485], 0.0);
    // The mix holds both tones at about half their amplitude.
    EXPECT_NEAR(mix->profile[485], 0.5 * l->profile[485], 0.05 * l->profile[485]);
    EXPECT_NEAR(mix->profile[555], 0.5 * rt->profile[555], 0.05 * rt->profile[555]);
    r.unlockToneProfileCacheSample(l, 0, false, false);
    r.unlockToneProfileCacheSample(rt, 1, false, false);
    r.unlockToneProfileCacheSample(mix, -1, false, false);
    // The mix was fetched twice and so is locked twice; each fetch needs its own unlock, even
    // though both pointers are equal.
    r.unlockToneProfileCacheSample(mix2, 2, false, false);

    // Mono: channel -1 is the only channel.
    CToneCarpet mono = makeCarpet(1, 2);
    r.init(left.get(), nullptr, &mono, 21, 108, 440.0);
    CToneProfileCacheSample *m = r.getToneProfileCacheSample(0, -1, false, false);
    CToneProfileCacheSample *z = r.getToneProfileCacheSample(0, 0, false, false);
    EXPECT_EQ(m, z);
    r.unlockToneProfileCacheSample(m, -1, false, false);
    r.unlockToneProfileCacheSample(z, 0, false, false);
    // The mix caches of a mono recording fall back to its channel.
    CToneProfileCacheSample *fallback = r.getToneProfileCacheSample(0, 2, false, false);
    EXPECT_EQ(peakStep(fallback->profile), 485);
    r.unlockToneProfileCacheSample(fallback, 2, false, false);
    // There is no right channel to read.
    EXPECT_EXIT(r.getToneProfileCacheSample(0, 1, false, false), ::testing::ExitedWithCode(1),
                "ToneRecog::getToneProfileCacheSample - Invalid channel");
    // With 2 samples the valid indices are 0 and 1. The range is checked by the cache, hence its
    // name in the message.
    EXPECT_EXIT(r.getToneProfileCacheSample(2, 0, false, false), ::testing::ExitedWithCode(1),
                "CEnvCache::getObject - Invalid index");
}

// ---- onset profiles

TEST(OnsetProfile, FirstSamplesAndSteadyTone)
{
    auto spec = makeSineSpectrum({{441.2718, 0.5, 0.0}, {1000.0, 0.2, 0.0}}, 30);
    CToneCarpet carpet = makeCarpet(1, 30);
    ToneRecog r;
    r.init(spec.get(), nullptr, &carpet, 21, 108, 440.0);
    std::vector<double> onset;
    r.getOnsetProfile(0, 0, onset);
    CToneProfileCacheSample *p0 = r.getToneProfileCacheSample(0, 0, false, false);
    EXPECT_EQ(onset, p0->profile);  // nothing before sample 0

    // p0 and p1 both stay locked until the comparison is done, because their profiles are read
    // throughout the loop.
    CToneProfileCacheSample *p1 = r.getToneProfileCacheSample(1, 0, false, false);
    r.getOnsetProfile(1, 0, onset);
    for (int k = 0; k < 1380; ++k) {
        double m = 0.0;
        // Sample 1 has a single predecessor, so the mean over the winds is just sample 0: its
        // largest value within 5 steps on either side is subtracted and the rest is cut at 0.
        for (int j = std::max(0, k - 5); j <= std::min(1379, k + 5); ++j)
            m = std::max(m, p0->profile[j]);
        ASSERT_DOUBLE_EQ(onset[k], std::max(0.0, p1->profile[k] - m)) << k;
    }
    r.unlockToneProfileCacheSample(p0, 0, false, false);
    r.unlockToneProfileCacheSample(p1, 0, false, false);

    // A steady tone has no onset at its steps from the second sample on, up to
    // the amplitude codes' rounding of the windows' slightly different views.
    const int stepA = 485;
    const int stepB = r.fmtTone440().stepOfPitch(69.0 + 12.0 * std::log2(1000.0 / 440.0));
    double worst = 0.0;
    for (int s = 1; s < 30; ++s) {
        r.getOnsetProfile(s, 0, onset);
        CToneProfileCacheSample *p = r.getToneProfileCacheSample(s, 0, false, false);
        for (int k = -2; k <= 2; ++k) {
            // The onset is taken relative to the tone's own value in the same sample, so the loud
            // and the quiet tone are held to the same 2 % limit.
            worst = std::max(worst, onset[stepA + k] / p->profile[stepA]);
            worst = std::max(worst, onset[stepB + k] / p->profile[stepB]);
        }
        r.unlockToneProfileCacheSample(p, 0, false, false);
    }
    EXPECT_LT(worst, 0.02);
    std::printf("steady tones: largest onset at their steps %.2f%% of the tone\n", 100.0 * worst);
}

TEST(OnsetProfile, InvalidArgumentsEndTheProgram)
{
    auto spec = makeSilentSpectrum(30);
    CToneCarpet carpet = makeCarpet(1, 30);
    ToneRecog r;
    r.init(spec.get(), nullptr, &carpet, 21, 108, 440.0);
    std::vector<double> onset;
    EXPECT_EXIT(r.getOnsetProfile(30, 0, onset), ::testing::ExitedWithCode(1),
                "ToneRecog::getOnsetProfile - Invalid sample index");
    EXPECT_EXIT(r.getOnsetProfile(-1, 0, onset), ::testing::ExitedWithCode(1),
                "ToneRecog::getOnsetProfile - Invalid sample index");
    // Only channels that exist can be asked for an onset: channel 1 fails for a mono recording,
    // and so does -1, although the tone profiles accept it.
    EXPECT_EXIT(r.getOnsetProfile(3, 1, onset), ::testing::ExitedWithCode(1),
                "ToneRecog::getOnsetProfile - Invalid channel");
    EXPECT_EXIT(r.getOnsetProfile(3, -1, onset), ::testing::ExitedWithCode(1),
                "ToneRecog::getOnsetProfile - Invalid channel");
}

TEST(OnsetProfile, ToneStartingAtHalfASecond)
{
    // Sample times are window starts: a window of 2048 / 22050 s = 0.093 s
    // starting at t reaches the tone once t + 0.093 > 0.5.
    auto spec = makeSineSpectrum({{441.2718, 0.5, 0.5}}, 80);
    CToneCarpet carpet = makeCarpet(1, 80);
    ToneRecog r;
    r.init(spec.get(), nullptr, &carpet, 21, 108, 440.0);
    // Sample 75 starts at 0.75 s, well after the tone's start, so its whole window is filled and
    // gives the steady amplitude as a reference.
    CToneProfileCacheSample *steady = r.getToneProfileCacheSample(75, 0, false, false);
    const double full = steady->profile[485];
    r.unlockToneProfileCacheSample(steady, 0, false, false);
    std::vector<double> onset;
    // -1 means that no sample was found; the lower bounds below then fail.
    int first = -1;
    int strongest = -1;
    double strongestValue = 0.0;
    for (int s = 0; s < 80; ++s) {
        r.getOnsetProfile(s, 0, onset);
        const double v = onset[485];
        // The 5 % threshold passes over faint traces, and the test for first < 0 keeps the
        // earliest hit.
        if (first < 0 && v > 0.05 * full)
            first = s;
        if (v > strongestValue) {
            strongestValue = v;
            strongest = s;
        }
    }
    // 0.5 - 0.093 = 0.407 s, so sample 41 at 0.41 s is the first whose window touches the tone.
    // From sample 50 on the window starts inside it, so the onset has to have shown up by then.
    EXPECT_GE(first, 41);
    EXPECT_LE(first, 50);
    EXPECT_GE(strongest, 41);
    EXPECT_LE(strongest, 52);
    EXPECT_GT(strongestValue, 0.3 * full);
    std::printf("tone at 0.5 s: onset above 5%% from sample %d (%.2f s), strongest at %d (%.2f s, %.0f%% of the"
                " steady amplitude)\n", first, r.timeOfTick(first), strongest, r.timeOfTick(strongest),
                100.0 * strongestValue / full);
}

// ---- display samples of the carpet

TEST(ToneRecogCaches, CreatorsWithoutDataEndTheProgram)
{
    CToneProfileCacheCreator profiles;
    EXPECT_EXIT(profiles.createObject(0), ::testing::ExitedWithCode(1),
                "CToneProfileCacheCreator::createObject - Not init");
    auto spec = makeSilentSpectrum(2);
    // A spectrum alone is not enough: the profile format is still a default one without a scale,
    // so the creator has to refuse as before.
    profiles.set(spec.get(), nullptr, 1, COTProfileFormat(), false);
    EXPECT_EXIT(profiles.createObject(0), ::testing::ExitedWithCode(1),
                "CToneProfileCacheCreator::createObject - Not init");
    CCarpetCacheSampleCreator display;
    EXPECT_EXIT(display.createObject(0), ::testing::ExitedWithCode(1),
                "CCarpetCacheSampleCreator::createObject - Not init");
}

TEST(CarpetEcoCache, MonoAndStereoDisplaySamples)
{
    auto spec = makeSilentSpectrum(3);
    CToneCarpet mono = makeCarpet(1, 3);
    CToneCarpetEntry e;
    e.amplCode[0] = 200;
    e.onsetCode[0] = 160;
    e.toneStep = 485;
    CToneCarpetEntry out;
    out.amplCode[0] = 220;
    // The shift at 445 Hz is -2 steps, so step 1 becomes -1. Such a tone has to be dropped;
    // writing it to the display would go outside the array or falsely mark step 0.
    out.toneStep = 1;  // at 445 Hz it falls off the lower end
    mono.samples()[1].entries = {out, e};
    ToneRecog r;
    r.init(spec.get(), nullptr, &mono, 21, 108, 445.0);
    CCarpetCacheSample *d = r.getCarpetEcoCacheSample(1);
    // The display covers the 880 steps of the document's range, without the extension used for
    // profiles.
    ASSERT_EQ(d->ampl.size(), 880u);
    // A mono recording leaves the arrays of the single channels empty, so callers must not index
    // them without a check.
    EXPECT_TRUE(d->channelAmpl[0].empty());
    EXPECT_TRUE(d->channelOnset[1].empty());
    for (int t = 0; t < 880; ++t) {
        // The tone moves from 485 to 483 on the document's grid. All other steps hold 127, the
        // code of zero; 0 would decode to -1.0.
        EXPECT_EQ(d->ampl[t], t == 483 ? 200 : 127) << t;
        EXPECT_EQ(d->onset[t], t == 483 ? 160 : 127) << t;
    }
    r.unlockCarpetEcoCacheSample(d);

    auto right = makeSilentSpectrum(3);
    CToneCarpet stereo = makeCarpet(2, 3);
    e.amplCode[1] = 180;
    e.onsetCode[1] = 127;
    stereo.samples()[2].entries = {e};
    // At 440 Hz both grids coincide, so the tone stays at step 485 this time.
    r.init(spec.get(), right.get(), &stereo, 21, 108, 440.0);
    d = r.getCarpetEcoCacheSample(2);
    EXPECT_EQ(d->ampl[485], e.mixAmplCode());
    EXPECT_EQ(d->onset[485], AMPL_CODE_MEAN[160][127]);
    EXPECT_EQ(d->channelAmpl[0][485], 200);
    EXPECT_EQ(d->channelAmpl[1][485], 180);
    EXPECT_EQ(d->channelOnset[0][485], 160);
    EXPECT_EQ(d->channelOnset[1][485], 127);
    EXPECT_EQ(d->channelAmpl[1][484], 127);
    r.unlockCarpetEcoCacheSample(d);
    // The object was already returned above, and a second unlock is treated as an error and not
    // ignored.
    EXPECT_EXIT(r.unlockCarpetEcoCacheSample(d), ::testing::ExitedWithCode(1),
                "CEnvCache::unlockObject - Specified object is not locked");
}

} // namespace
