// Resynthesis values, smoothing and peak groups, the FFT values of a sample and
// the phase correction.
#include "wave/CWaveRealValuesCalc.h"
#include "wave/CWaveSpectrum.h"

#include "ValueCodeTables.h"
#include "wave/CFourierTransform.h"
#include "wave/CWavePool.h"
#include "wave/CWindowFunc.h"
#include "wave/WaveSpectrumCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

using Cplx = std::complex<double>;

// An FFT spectrum of B bins at binHz spacing (bin 0 at 0 Hz).
CWaveSpectrum fftSpec(int numSamples, int B, int fftRate, int windowKind = 0)
{
    CWaveSpectrum s;
    s.setSize(numSamples, B);
    // A real transform of N points has N/2 + 1 bins, so B bins stand for N = 2 * (B - 1). With B =
    // 33 and a rate of 640 that is N = 64: bins 10 Hz apart and a window of 0.1 s.
    s.setFrqsFFT(fftRate, 2 * (B - 1));
    s.setWaveRate(fftRate);
    s.setIsFFT(true);
    s.setWindow(windowKind, 2.0);
    return s;
}

// Bins at freely chosen frequencies, without the FFT flag. The list may start above 0 Hz, which
// lets the smoothing and group tables cover spectra with and without a DC bin.
CWaveSpectrum listSpec(const std::vector<double> &frqs)
{
    CWaveSpectrum s;
    s.setSize(2, int(frqs.size()));
    s.setFrqs(frqs);
    return s;
}

// Amplitudes pass through the 8-bit code and are rounded on the way. The smoothing tables use only
// -1, 0 and 1, because their tolerance of 1e-12 leaves no room for a rounding error.
CSpecSample ampSample(const std::vector<double> &amps)
{
    CSpecSample smp(int(amps.size()));
    for (size_t i = 0; i < amps.size(); ++i)
        smp.bins[i].ampl = encodeAmplCode(amps[i]);
    return smp;
}

// ---- values

TEST(RealValues, SingleBinAtTimeZero)
{
    CWaveSpectrum s = fftSpec(1, 33, 640); // 10 Hz bins, 0.1 s window
    CSpecSample &smp = s.sample(0);
    smp.bins[5].ampl = encodeAmplCode(0.4);
    CWaveRealValuesCalc calc;
    // The fourth argument of calcRealValues picks one of these times by index: 0 is the reference
    // point, 1 lies before the window and 2 lies past its 0.1 s.
    calc.init(&s, {0.0, -0.04, 0.2});
    double value = 0, phase = 1, frq = 0;
    calc.calcRealValues(smp, 0, 32, 0, &value, &phase, &frq);
    // The expected value is the decoded code and not 0.4, since 0.4 was already rounded when it
    // was stored.
    EXPECT_NEAR(value, decodeAmplCode(smp.bins[5].ampl), 1e-12);
    EXPECT_NEAR(phase, 0.0, 1e-12);
    EXPECT_NEAR(frq, 50.0, 1e-3);
    // Phase time offset 0: the window starts at the reference point, so an
    // earlier time lies outside it; so does a time beyond the window.
    calc.calcRealValues(smp, 0, 32, 1, &value, nullptr, nullptr);
    // value still held the amplitude from the first call, so this zero must have been written by
    // the second one.
    EXPECT_EQ(value, 0.0);
    calc.calcRealValues(smp, 0, 32, 2, &value, nullptr, nullptr);
    EXPECT_EQ(value, 0.0);
}

// The range 0 to 0 holds nothing but the DC bin, so the frequency has to come from there: 0 Hz
// plus the stored deviation of 2.5 Hz, within the resolution of the deviation code.
TEST(RealValues, DcOnlyFallsBackToLoudestBin)
{
    CWaveSpectrum s = fftSpec(1, 9, 160);
    CSpecSample &smp = s.sample(0);
    smp.bins[0].ampl = encodeAmplCode(0.3);
    smp.bins[0].dev = encodeDevCode(2.5);
    CWaveRealValuesCalc calc;
    calc.init(&s, {0.01});
    double frq = -1;
    calc.calcRealValues(smp, 0, 0, 0, nullptr, nullptr, &frq);
    EXPECT_NEAR(frq, 2.5, 0.002);
    // A marker value: the range 3 to 2 is empty, and the output must then keep what the caller had
    // in it.
    double untouched = 77;
    calc.calcRealValues(smp, 3, 2, 0, nullptr, nullptr, &untouched);
    EXPECT_EQ(untouched, 77) << "an empty range leaves the frequency alone";
}

// EXPECT_EXIT runs its statement in a child process, so calc in this process stays uninitialised
// from one check to the next. Each call breaks one precondition, and the message shows which check
// ended the process.
TEST(RealValuesDeath, Checks)
{
    CWaveRealValuesCalc calc;
    CSpecSample smp;
    EXPECT_EXIT(calc.calcRealValues(smp, 0, 0, 0, nullptr, nullptr, nullptr), ::testing::ExitedWithCode(1),
                "CWaveRealValuesCalc::calcRealValues - Not init");
    EXPECT_EXIT(calc.init(nullptr, {0.0}), ::testing::ExitedWithCode(1),
                "CWaveRealValuesCalc::init - No spectrum specified");
    CWaveSpectrum plain;
    EXPECT_EXIT(calc.init(&plain, {0.0}), ::testing::ExitedWithCode(1),
                "CWaveRealValuesCalc::init - Spectrum is no FFT spectrum");
    // A valid FFT spectrum, so that the empty time vector is the one thing left to refuse.
    CWaveSpectrum f = fftSpec(1, 5, 80);
    EXPECT_EXIT(calc.init(&f, {}), ::testing::ExitedWithCode(1),
                "CWaveRealValuesCalc::init - Time vector size must >= 1");
}

// ---- smoothing and groups

struct SmoothCase
{
    const char *name;
    std::vector<double> frqs;
    std::vector<double> amps;
    // Half-width of the smoothing window, which spans 2h + 1 bins. Zero and negative values mean
    // no smoothing.
    int h;
    std::vector<double> out;
};
// gtest finds this overload through the namespace of SmoothCase and prints the case name instead
// of the raw bytes of the struct. It must therefore stay in the same namespace as the type.
void PrintTo(const SmoothCase &c, std::ostream *os) { *os << c.name; }

class Smoothing : public ::testing::TestWithParam<SmoothCase>
{
};

TEST_P(Smoothing, Table)
{
    const SmoothCase &c = GetParam();
    CWaveSpectrum s = listSpec(c.frqs);
    std::vector<double> out;
    s.getSmoothedAmpl(ampSample(c.amps), c.h, out);
    // Fatal on purpose: the loop below indexes both vectors with one counter.
    ASSERT_EQ(out.size(), c.out.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], c.out[i], 1e-12) << "bin " << i;
}

// At h = 1 the weights are 1/4, 1/2, 1/4, so bin 3 of triangleH1 gets 0.25 + 0.5 + 0 = 0.75. A bin
// at 0 Hz keeps its own amplitude and bin 1 then counts as an edge; edge bins without a full
// window become 0. tooFewBins has three bins beside DC where h = 2 needs five, so only DC
// survives. In plateauBroken the second of two equal neighbours is raised by 1e-9, which the
// tolerance of 1e-12 can still see.
INSTANTIATE_TEST_SUITE_P(
    Table, Smoothing,
    ::testing::Values(SmoothCase{"triangleH1", {0, 1, 2, 3, 4}, {0, 1, 1, 1, 0}, 1, {0, 0, 1, 0.75, 0}},
                      SmoothCase{"noSmoothing", {0, 1, 2}, {-1, 1, 0}, 0, {-1, 1, 0}},
                      SmoothCase{"tooFewBins", {0, 1, 2, 3}, {1, 1, 1, 1}, 2, {1, 0, 0, 0}},
                      SmoothCase{"noDcBin", {5, 6, 7}, {1, 1, 0}, 1, {0, 0.75, 0}},
                      SmoothCase{"plateauBroken", {0, 1, 2, 3}, {0, 1, 1, 0}, 0, {0, 1, 1 + 1e-9, 0}},
                      // Widths from a damaged settings store: 2h + 1 must not wrap.
                      SmoothCase{"widthTwoToThe30", {0, 1, 2, 3}, {1, 1, 1, 1}, 1 << 30, {1, 0, 0, 0}},
                      SmoothCase{"widthIntMax", {0, 1, 2, 3}, {1, 1, 1, 1}, 2147483647, {1, 0, 0, 0}},
                      SmoothCase{"widthNegative", {0, 1, 2}, {-1, 1, 0}, -2147483647 - 1, {-1, 1, 0}}));

TEST(Smoothing, TwoChannelsAreAveraged)
{
    CWaveSpectrum s = listSpec({0, 1, 2});
    std::vector<double> out;
    const CSpecSample b = ampSample({0, 0, 0});
    // With h = 0 nothing but the averaging acts: (1 + 0) / 2 = 0.5. Both numbers are exact in
    // binary, which allows the comparison with EXPECT_EQ.
    s.getSmoothedAmpl(ampSample({1, 1, 0}), 0, out, &b);
    EXPECT_EQ(out, (std::vector<double>{0.5, 0.5, 0}));
}

struct GroupCase
{
    const char *name;
    std::vector<double> frqs;
    std::vector<double> amps;
    // One entry per bin: the peak of the bin's group and the group's first and last bin, both
    // inclusive.
    std::vector<int> peak, first, last;
};
void PrintTo(const GroupCase &c, std::ostream *os) { *os << c.name; }

class Groups : public ::testing::TestWithParam<GroupCase>
{
};

TEST_P(Groups, Table)
{
    const GroupCase &c = GetParam();
    CWaveSpectrum s = listSpec(c.frqs);
    std::vector<int> peak, first, last;
    // The amplitudes go in as plain doubles, not as codes, so ties such as 1, 1 in the table are
    // exact.
    s.splitAmplInGroups(c.amps, peak, &first, &last);
    EXPECT_EQ(peak, c.peak);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
}

// In twoPeaks the minimum between peaks 2 and 5 is bin 3. It counts as the last bin of the lower
// group and the first of the upper one, but its own entry names peak 5. A DC bin forms a group of
// its own. An edge bin is no peak, and without an inner peak the middle of the range stands in: (1
// + 3) / 2 = 2 in firstBinIsNoPeak, (0 + 3) / 2 = 1 in rising.
INSTANTIATE_TEST_SUITE_P(
    Table, Groups,
    ::testing::Values(GroupCase{"twoPeaks",
                                {0, 1, 2, 3, 4, 5, 6},
                                {0, 1, 3, 1, 2, 5, 2},
                                {0, 2, 2, 5, 5, 5, 5},
                                {0, 1, 1, 3, 3, 3, 3},
                                {0, 3, 3, 6, 6, 6, 6}},
                      GroupCase{"flat", {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}, {0, 2, 2, 2, 2}, {0, 1, 1, 1, 1},
                                {0, 4, 4, 4, 4}},
                      GroupCase{"rising", {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 1, 1, 1}, {0, 0, 0, 0}, {3, 3, 3, 3}},
                      GroupCase{"minimumTieTakesFirst",
                                {0, 1, 2, 3, 4, 5, 6, 7},
                                {0, 0, 2, 1, 1, 2, 0, 0},
                                {0, 2, 2, 5, 5, 5, 5, 5},
                                {0, 1, 1, 3, 3, 3, 3, 3},
                                {0, 3, 3, 7, 7, 7, 7, 7}},
                      GroupCase{"firstBinIsNoPeak", {0, 1, 2, 3}, {0, 5, 1, 0}, {0, 2, 2, 2}, {0, 1, 1, 1},
                                {0, 3, 3, 3}}));

TEST(GroupsDeath, WrongLength)
{
    CWaveSpectrum s = listSpec({0, 1, 2});
    std::vector<int> peak;
    EXPECT_EXIT(s.splitAmplInGroups({1, 2}, peak), ::testing::ExitedWithCode(1),
                "CWaveSpectrum::splitAmplInGroups - Invalid vector length");
    std::vector<double> out;
    // Two bins against the spectrum's three. The same sample serves first as the main channel and
    // then, next to a fitting one, as the second channel, so that each size check is reached
    // separately.
    CSpecSample wrong(2);
    EXPECT_EXIT(s.getSmoothedAmpl(wrong, 1, out), ::testing::ExitedWithCode(1),
                "CWaveSpectrum::getSmoothedAmpl - Invalid sample size");
    CSpecSample ok(3);
    EXPECT_EXIT(s.getSmoothedAmpl(ok, 1, out, &wrong), ::testing::ExitedWithCode(1),
                "CWaveSpectrum::getSmoothedAmpl - Invalid chan1-sample size");
}

// ---- FFT values

// Steps between two phase codes on the circle.
int phaseSteps(int a, int b)
{
    // The phase circle has 254 steps, so codes 0 and 254 mean the same angle: 254 % 254 = 0. The
    // shorter way round counts, so codes 2 and 252 are 4 steps apart, not 250.
    int d = std::abs(a - b) % 254;
    return std::min(d, 254 - d);
}

TEST(FftValues, ThreeBinsRoundTrip)
{
    // Three bins stand for a transform of four points: DC, one ordinary bin and the top bin. Only
    // bin 1 has a mirror image, at index 3.
    CWaveSpectrum s = fftSpec(1, 3, 4);
    CSpecSample &smp = s.sample(0);
    smp.bins = {{encodeAmplCode(0.1), 127, 32767}, {encodeAmplCode(0.6), 40, 32767}, {encodeAmplCode(0.3), 64, 32767}};
    ComplexVec v;
    s.getFFTValues(smp, v);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[3], std::conj(v[1]));
    // A fresh sample, so that whatever matches below came from the FFT values alone.
    CSpecSample back(3);
    s.fillFromFFT(back, v);
    for (int k = 0; k < 3; ++k) {
        // Amplitude codes must return unchanged, while a phase may land one step away after the
        // detour through real and imaginary parts.
        EXPECT_EQ(back.bins[size_t(k)].ampl, smp.bins[size_t(k)].ampl) << "bin " << k;
        EXPECT_LE(phaseSteps(back.bins[size_t(k)].phase, smp.bins[size_t(k)].phase), 1) << "bin " << k;
    }
}

// A sample filled from a full transform of a real signal gives that transform
// back within the codes' resolution: amplitudes to one code step (cubic code:
// a step at amplitude a is about 3 a^(2/3) / 127), phases to one phase step.
TEST(FftValues, InverseOfFillFromFft)
{
    const int n = 256;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-0.4, 0.4);
    ComplexVec x(n);
    for (Cplx &v : x)
        v = u(rng);
    CFourierTransform fft(n);
    fft.forward(x);
    // The spectrum's phase time offset shifts the stored phases. Filling and reading see the same
    // offset, so it has to cancel out, for 0.013 s as well as for 0.
    for (double offset : {0.0, 0.013}) {
        CWaveSpectrum s = fftSpec(1, n / 2 + 1, 1000);
        s.setPhaseTimeOffset(offset);
        s.fillFromFFT(s.sample(0), x);
        ComplexVec v;
        s.getFFTValues(s.sample(0), v);
        ASSERT_EQ(int(v.size()), n);
        for (int k = 0; k <= n / 2; ++k) {
            // An ordinary bin shares its amplitude with its mirror image, hence the factor 2. Bins
            // 0 and n / 2 have no mirror image and count once.
            const double expAmp = k == 0 || k == n / 2 ? std::fabs(x[size_t(k)].real()) : 2 * std::abs(x[size_t(k)]);
            const double gotAmp = k == 0 || k == n / 2 ? std::fabs(v[size_t(k)].real()) : 2 * std::abs(v[size_t(k)]);
            // For an amplitude of 0.125 the step is 3 * 0.25 / 127, about 0.006. The added 1e-6
            // keeps the tolerance from vanishing for amplitudes near zero.
            const double ampStep = 3 * std::cbrt(expAmp * expAmp) / 127 + 1e-6;
            EXPECT_NEAR(gotAmp, expAmp, ampStep) << "bin " << k;
            // Very quiet bins are left out, because an amplitude that rounds to zero has no
            // meaningful angle.
            if (k > 0 && k < n / 2 && expAmp > 1e-3) {
                // remainder folds the difference into -pi to pi. Angles of 3.1 and -3.1 differ by
                // 6.2 in plain numbers but only by about 0.08 on the circle.
                const double dPhase = std::remainder(std::arg(v[size_t(k)]) - std::arg(x[size_t(k)]), 2 * M_PI);
                EXPECT_LE(std::fabs(dPhase), 2 * M_PI / 254) << "bin " << k;
            }
            if (k > 0 && k < n / 2) {
                EXPECT_EQ(v[size_t(n - k)], std::conj(v[size_t(k)]));
            }
        }
        // The amplitude check compared the magnitude of this bin, so a flipped sign would have
        // gone unnoticed there.
        EXPECT_EQ(std::signbit(v[size_t(n / 2)].real()), std::signbit(x[size_t(n / 2)].real())) << "top bin's sign";
    }
}

// Correlation from -1 to 1. Removing the means and dividing by both spreads makes it blind to
// offset and scale, so only the shape of the curves counts. The vectors need equal length and some
// variation, as a constant one makes the divisor zero.
double pearson(const std::vector<double> &a, const std::vector<double> &b)
{
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= a.size();
    mb /= b.size();
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

// A spectrum sample of a 440 Hz sine, turned back by the inverse transform, is
// the window-weighted, mean-free analysis frame at the spectrum's wave rate.
TEST(FftValues, SineSampleResynthesisesTheAnalysisFrame)
{
    const int rate = 44100;
    CWavePool pool(rate / 2);
    pool.setSampleRate(rate);
    // The sine rides on a constant 0.05. The analysis has to take this out before windowing, as it
    // would otherwise show up in the shape of the window.
    for (int i = 0; i < pool.numSamples(); ++i)
        pool.samples[size_t(i)] = float(0.5 * std::sin(2 * M_PI * 440 * i / rate + 0.4) + 0.05);
    QString err;
    std::unique_ptr<CWaveSpectrum> spec(Wave_createFFTSpectrumFromPool(&pool, nullptr, 1, 0, pool.numSamples() - 1,
                                                                       4096, 100, 1, 2.0, false, false, 10000, &err,
                                                                       nullptr));
    ASSERT_TRUE(spec) << err.toStdString();
    // Half the pool's rate: a frame of 4096 pool samples therefore comes back as 2048 values, each
    // standing for two pool samples.
    ASSERT_EQ(spec->waveRate(), 22050);
    const int v = 5;
    ComplexVec values;
    spec->getFFTValues(spec->sample(v), values);
    ASSERT_EQ(values.size(), 2048u);
    CFourierTransform fft(2048);
    fft.inverse(values);

    // The time of a spectrum sample is the start of its frame, here converted to an index into the
    // pool.
    const int start = int(std::lround(spec->sample(v).time * rate));
    // Kind and parameter must equal the 1 and 2.0 passed to the analysis above, or the two curves
    // differ in shape.
    const CWindowFunc window(4096, 1, 2.0);
    double mean = 0;
    for (int i = 0; i < 4096; ++i)
        mean += pool.samples[size_t(start + i)];
    mean /= 4096;
    std::vector<double> frame, back;
    for (int m = 0; m < 2048; ++m) {
        // The mean is taken over all 4096 samples, but only every second one is compared, to match
        // the halved wave rate.
        frame.push_back(window.value(2 * m) * (pool.samples[size_t(start + 2 * m)] - mean));
        back.push_back(values[size_t(m)].real());
    }
    EXPECT_GT(pearson(frame, back), 0.99);
}

// ---- phase correction

TEST(PhaseCorrection, ModeOnePropagatesByTheRealFrequency)
{
    CWaveSpectrum s;
    s.setSize(2, 3);
    s.setFrqs({0.0, 100.0, 200.0});
    s.sample(0).time = 0.0;
    s.sample(1).time = 0.01;
    s.sample(1).bins[1].phase = 30;
    s.sample(1).bins[2].phase = 30;
    s.correctPhases(1, 1, 1, 0);
    // 100 Hz over 0.01 s is one whole turn, so the phase of sample 0 comes back, whatever sample 1
    // held before. 127 is the code of phase zero.
    EXPECT_EQ(s.sample(1).bins[1].phase, 127);
    s.sample(0).bins[1].dev = encodeDevCode(10.0);
    s.correctPhases(1, 1, 1, 0);
    // The deviation is read from the earlier sample: 110 Hz over 0.01 s is 1.1 turns, which leaves
    // -0.1 turn, or -0.2 pi.
    EXPECT_EQ(s.sample(1).bins[1].phase, encodePhaseCode(-2 * M_PI * (100 + decodeDevCode(encodeDevCode(10.0))) * 0.01));
    EXPECT_NEAR(decodePhaseCode(s.sample(1).bins[1].phase), -0.2 * M_PI, 2 * M_PI / 254);

    // One flag per bin; false keeps a bin out of the correction. Bin 2 is set back to 30 first
    // because the calls above have overwritten it.
    const std::vector<bool> mask{true, true, false};
    s.sample(1).bins[2].phase = 30;
    s.correctPhases(1, 1, 1, 0, &mask);
    EXPECT_EQ(s.sample(1).bins[2].phase, 30) << "masked bin keeps its phase";
}

TEST(PhaseCorrection, OtherModesChangeNothing)
{
    CWaveSpectrum s = fftSpec(2, 5, 80);
    s.sample(1).bins[4].ampl = 200;
    s.sample(1).bins[2].phase = 33;
    // Mode 3 is neither of the two correcting modes, so the top bin is not silenced either.
    s.correctPhases(0, 1, 3, 1);
    EXPECT_EQ(s.sample(1).bins[4].ampl, 200);
    EXPECT_EQ(s.sample(1).bins[2].phase, 33);
    // The same samples with mode 1. Bin 4 lies at 40 Hz, half the rate of 80, and gets 127, the
    // code of amplitude zero.
    s.correctPhases(0, 1, 1, 1);
    EXPECT_EQ(s.sample(1).bins[4].ampl, 127) << "the top bin of an FFT spectrum goes silent";
}

TEST(PhaseCorrection, RingWrapsForSampleZero)
{
    CWaveSpectrum s;
    s.setSize(4, 2);
    s.setFrqs({0.0, 20.0});
    // The four samples lie 0.01 s apart, so the ring closes after 0.04 s.
    s.setSpecSampleRate(100);
    s.sample(3).bins[1].phase = 127;
    // Sample 0 follows sample 3 after 0.04 - 0.03 = 0.01 s of the ring.
    s.correctPhases(0, 0, 1, 0);
    // Sample 3 has phase zero, so only the advance remains: 20 Hz * 0.01 s = 0.2 turn, with a
    // negative sign.
    EXPECT_EQ(s.sample(0).bins[1].phase, encodePhaseCode(-2 * M_PI * 20 * 0.01));
}

TEST(PhaseCorrection, ModeTwoRotatesGroupsByTheirPeak)
{
    CWaveSpectrum s;
    s.setSize(2, 7);
    s.setFrqs({0, 10, 20, 30, 40, 50, 60});
    s.sample(0).time = 0.0;
    s.sample(1).time = 0.01;
    const std::vector<double> amps{0, 0.1, 0.5, 0.1, 0.2, 0.6, 0.2};
    for (int k = 0; k < 7; ++k) {
        // The amplitudes are set on sample 0 alone, so the groups come from the earlier sample:
        // bins 1 to 2 around peak 2 and bins 3 to 6 around peak 5. The two phase ramps have
        // different slopes, which tells a kept offset from one copied over from sample 0.
        s.sample(0).bins[size_t(k)].ampl = encodeAmplCode(amps[size_t(k)]);
        s.sample(0).bins[size_t(k)].phase = quint8(100 + 5 * k);
        s.sample(1).bins[size_t(k)].phase = quint8(20 + 9 * k);
    }
    const CSpecSample before = s.sample(1);
    s.correctPhases(1, 1, 2, 0);
    // Peaks 2 and 5; the peaks get their propagated phase...
    for (int P : {2, 5}) {
        const double expect = decodePhaseCode(s.sample(0).bins[size_t(P)].phase) - 2 * M_PI * 10 * P * 0.01;
        // Zero steps on the circle rather than equal codes, since 0 and 254 are the same phase.
        EXPECT_LE(phaseSteps(s.sample(1).bins[size_t(P)].phase, encodePhaseCode(expect)), 0) << "peak " << P;
    }
    // ...and the other bins of a group keep their offset to the peak.
    auto offset = [](const CSpecSample &smp, int k, int P) {
        return std::remainder(decodePhaseCode(smp.bins[size_t(k)].phase) - decodePhaseCode(smp.bins[size_t(P)].phase),
                              2 * M_PI);
    };
    for (auto [k, P] : {std::pair<int, int>{1, 2}, {3, 5}, {4, 5}, {6, 5}}) {
        // Two steps of tolerance, because the bin and its peak are each rounded to a code.
        EXPECT_NEAR(offset(s.sample(1), k, P), offset(before, k, P), 2 * 2 * M_PI / 254) << "bin " << k;
    }
    EXPECT_EQ(s.sample(1).bins[0].phase, before.bins[0].phase) << "the DC bin stays";
}

TEST(PhaseCorrection, StereoKeepsTheChannelDifference)
{
    CWaveSpectrum l, r;
    for (CWaveSpectrum *s : {&l, &r}) {
        s->setSize(2, 3);
        s->setFrqs({0.0, 100.0, 200.0});
        s->sample(0).time = 0.0;
        s->sample(1).time = 0.01;
    }
    // The left channel is louder in bin 1 and leads. 100 Hz gives a whole turn, so left takes over
    // its previous code 157. Right was 20 steps ahead of left and must stay so, which gives 157 +
    // 20 = 177.
    l.sample(1).bins[1] = {encodeAmplCode(0.5), 127, 32767};
    r.sample(1).bins[1] = {encodeAmplCode(0.2), 127 + 20, 32767};
    l.sample(0).bins[1].phase = 127 + 30; // the louder channel's previous phase
    r.sample(1).bins[2] = {encodeAmplCode(0.5), 127 + 10, 32767};
    l.sample(1).bins[2] = {encodeAmplCode(0.5), 127 + 40, 32767}; // tie: left leads
    CWaveSpectrum::correctStereoPhases(l, r, 1, 1, 1, 0);
    EXPECT_EQ(l.sample(1).bins[1].phase, encodePhaseCode(decodePhaseCode(127 + 30) - 2 * M_PI));
    EXPECT_EQ(r.sample(1).bins[1].phase,
              encodePhaseCode(decodePhaseCode(127 + 30) - 2 * M_PI - (decodePhaseCode(127) - decodePhaseCode(147))));
    // 200 Hz makes two whole turns from phase zero, so left ends at zero again. Right was 30 steps
    // behind (137 against 167) and stays 30 steps behind.
    EXPECT_EQ(l.sample(1).bins[2].phase, encodePhaseCode(-4 * M_PI));
    EXPECT_EQ(r.sample(1).bins[2].phase,
              encodePhaseCode(-4 * M_PI - (decodePhaseCode(127 + 40) - decodePhaseCode(127 + 10))));
}

TEST(PhaseCorrection, StereoModeTwoAppliesOneCorrectionToBothChannels)
{
    CWaveSpectrum l = fftSpec(2, 9, 160), r = fftSpec(2, 9, 160);
    for (CWaveSpectrum *s : {&l, &r}) {
        s->sample(0).time = 0.0;
        s->sample(1).time = 0.01;
    }
    for (int k = 0; k < 9; ++k) {
        // The left channel dominates with its peak in bin 4, while the right one is flat and
        // quiet. Grouped on its own, the right channel would have no such peak to follow.
        l.sample(0).bins[size_t(k)].ampl = encodeAmplCode(k == 4 ? 0.8 : 0.1 * (k % 3));
        r.sample(0).bins[size_t(k)].ampl = encodeAmplCode(0.05);
        l.sample(1).bins[size_t(k)].phase = quint8(10 * k);
        r.sample(1).bins[size_t(k)].phase = quint8(10 * k + 7);
        l.sample(1).bins[size_t(k)].ampl = 200;
        r.sample(1).bins[size_t(k)].ampl = 200;
    }
    const CSpecSample l1 = l.sample(1), r1 = r.sample(1);
    CWaveSpectrum::correctStereoPhases(l, r, 1, 1, 2, 1);
    // DC and the top bin are left out; the top bin is checked separately below.
    for (int k = 1; k < 8; ++k) {
        const double dl = decodePhaseCode(l.sample(1).bins[size_t(k)].phase) - decodePhaseCode(l1.bins[size_t(k)].phase);
        const double dr = decodePhaseCode(r.sample(1).bins[size_t(k)].phase) - decodePhaseCode(r1.bins[size_t(k)].phase);
        // dl and dr are the rotations of the two channels. They must agree on the circle, give or
        // take one rounding step for each channel.
        EXPECT_NEAR(std::remainder(dl - dr, 2 * M_PI), 0.0, 2 * 2 * M_PI / 254) << "bin " << k;
    }
    EXPECT_EQ(l.sample(1).bins[8].ampl, 127);
    EXPECT_EQ(r.sample(1).bins[8].ampl, 127);
}

} // namespace
