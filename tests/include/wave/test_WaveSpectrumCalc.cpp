// The spectrum computation on synthetic pools with known answers: format and
// decimation, validation, amplitudes and deviations of sines, stereo modes,
// regrouping, independence of the work split, cancel.
#include "wave/WaveSpectrumCalc.h"

#include "CBackgrWorkProt.h"
#include "ToolsErr.h"
#include "ValueCodeTables.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace {

using SpecPtr = std::unique_ptr<CWaveSpectrum>;

// Samples the signal at the times i / rate. One refusal case passes rate 0: the floating-point
// division then yields NaN or infinite times instead of stopping, and the samples do not matter
// because the call is refused.
CWavePool makePool(int rate, int numSamples, const std::function<double(double)> &signal)
{
    CWavePool p(numSamples);
    p.setSampleRate(rate);
    for (int i = 0; i < numSamples; ++i)
        p.samples[size_t(i)] = float(signal(double(i) / rate));
    return p;
}

// The parameters are captured by value, so the returned function stays valid after this call.
std::function<double(double)> sine(double amp, double frq, double phase = 0.0)
{
    return [=](double t) { return amp * std::sin(2 * M_PI * frq * t + phase); };
}

// The document's call on one pool (mode 1) with the given settings.
struct Settings
{
    int fftSize = 4096;
    double specRate = 100.0;
    // 1 is the Gaussian window, 0 the rectangular one that the sine test chooses.
    int windowKind = 1;
    double windowParam = 2.0;
    bool devs = true;
    bool regroup = true;
    // Upper limit in Hz that decides how far the wave is decimated; 0 means no limit.
    double maxFrq = 10000.0;
    int parts = 0;
};

// areaEnd is the index of the last wave sample, inclusive, and a negative value stands for the end
// of the pool. At least one pool must be given in that case, since its length is read. The message
// is handed out on success too, so a caller can reuse one string for several calls.
SpecPtr compute(const CWavePool *left, const CWavePool *right, int mode, const Settings &s, QString *error = nullptr,
                CBackgrWorkProt *prot = nullptr, int areaEnd = -1)
{
    const CWavePool *any = left ? left : right;
    if (areaEnd < 0)
        areaEnd = any->numSamples() - 1;
    QString err;
    SpecPtr r(Wave_createFFTSpectrumFromPool(left, right, mode, 0, areaEnd, s.fftSize, s.specRate, s.windowKind,
                                             s.windowParam, s.devs, s.regroup, s.maxFrq, &err, prot, s.parts));
    if (error)
        *error = err;
    return r;
}

TEST(SpectrumCalc, FftSizeIsTheNearestPowerOfTwo)
{
    // 0.1 s at 44100 Hz are 4410 samples, nearer to 4096 than to 8192, while 800 samples at 8000
    // Hz go up to 1024.
    EXPECT_EQ(Wave_calcFFTSize(0.1, 44100), 4096);
    EXPECT_EQ(Wave_calcFFTSize(0.1, 22050), 2048);
    EXPECT_EQ(Wave_calcFFTSize(0.1, 8000), 1024);
    // Zero and negative lengths end at the lower bound 2, a huge length at the upper bound 2^30.
    EXPECT_EQ(Wave_calcFFTSize(0.0, 44100), 2);
    EXPECT_EQ(Wave_calcFFTSize(6.0, 1), 4) << "ties go down";
    EXPECT_EQ(Wave_calcFFTSize(12.0, 1), 8);
    EXPECT_EQ(Wave_calcFFTSize(13.0, 1), 16);
    EXPECT_EQ(Wave_calcFFTSize(-1.0, 44100), 2);
    EXPECT_EQ(Wave_calcFFTSize(1e12, 44100), 1 << 30);
}

// One row of the format table. With decimation factor d, waveRate is rate / d and bins is fftSize
// / d / 2 + 1.
struct FormatCase
{
    const char *name;
    int rate;
    int fftSize;
    double maxFrq;
    int bins;
    int waveRate;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }

class SpectrumFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(SpectrumFormat, DecimationAndBins)
{
    const FormatCase &c = GetParam();
    // The pool is exactly one window long, the shortest that still gives a spectrum sample.
    const CWavePool pool = makePool(c.rate, c.fftSize, [](double) { return 0.0; });
    Settings s;
    s.fftSize = c.fftSize;
    s.maxFrq = c.maxFrq;
    SpecPtr spec = compute(&pool, nullptr, 1, s);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->numFrqs(), c.bins);
    EXPECT_EQ(spec->waveRate(), c.waveRate);
    EXPECT_TRUE(spec->isFFT());
    // Decimation divides the rate and the window length by the same factor, so the spacing stays:
    // 44100 / 4096 and 22050 / 2048 are both about 10.77 Hz.
    EXPECT_DOUBLE_EQ(spec->frq(1), double(c.rate) / c.fftSize) << "the full FFT's bin spacing";
    // The phases refer to the middle of the window, half a window length after its start.
    EXPECT_DOUBLE_EQ(spec->phaseTimeOffset(), c.fftSize * 0.5 / c.rate);
}

// Halving 44100 Hz keeps frequencies up to 11025 Hz, enough for the limit 10000, and halving again
// would not. A limit of 2000 would allow factor 8, which still reaches 2756 Hz, but the factor
// stops at 4. In the last row factor 4 shrinks the window from 8 to 2 samples, which leaves 2
// bins.
INSTANTIATE_TEST_SUITE_P(Table, SpectrumFormat,
                         ::testing::Values(FormatCase{"documentDefaults", 44100, 4096, 10000, 1025, 22050},
                                           FormatCase{"noLimit", 44100, 4096, 0, 2049, 44100},
                                           FormatCase{"limit5000StopsAt4", 44100, 4096, 5000, 513, 11025},
                                           FormatCase{"limit2000StopsAt4", 44100, 4096, 2000, 513, 11025},
                                           FormatCase{"rate22050", 22050, 2048, 10000, 1025, 22050},
                                           FormatCase{"downToTwo", 1024, 8, 1, 2, 256}));

TEST(SpectrumCalc, SampleCountAndTimesOfOneSecond)
{
    const CWavePool pool = makePool(44100, 44100, sine(0.3, 1000));
    SpecPtr spec = compute(&pool, nullptr, 1, Settings());
    ASSERT_TRUE(spec);
    // Windows of 4096 start every 441 samples: (44100 - 4096) / 441 is 90.7, so 90 further windows
    // fit after the first.
    EXPECT_EQ(spec->numSamples(), 91);
    EXPECT_EQ(spec->sample(1).time, 440.0 / 44100) << "441 rounded down to whole decimation steps";
    EXPECT_EQ(spec->sample(0).time, 0.0);
    EXPECT_EQ(spec->specSampleRate(), 100.0);
}

// The area end is inclusive: 4094 gives 4095 wave samples, one too few for a window of 4096, and
// 4095 gives exactly one window.
TEST(SpectrumCalc, SmallestArea)
{
    const CWavePool pool = makePool(8000, 5000, sine(0.3, 1000));
    QString err;
    EXPECT_FALSE(compute(&pool, nullptr, 1, Settings(), &err, nullptr, 4094));
    EXPECT_EQ(err, "Fehler: Bereich des Wave-Pools ist zu klein, so dass sich kein einziges Spektrum-Sample bilden "
                   "lässt.");
    SpecPtr one = compute(&pool, nullptr, 1, Settings(), &err, nullptr, 4095);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->numSamples(), 1);
}

// Arguments of one refused call and its message. The rows are filled by position, and rate1 comes
// before rate0: in ratesDiffer the right pool has 8000 Hz and the left one 16000 Hz.
struct RefusalCase
{
    const char *name;
    int mode;
    bool pool0;
    bool pool1;
    int rate1;
    int rate0;
    int areaEnd;
    int fftSize;
    double specRate;
    const char *message;
};
void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

class SpectrumRefusal : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(SpectrumRefusal, GivesTheFirstFailingMessage)
{
    const RefusalCase &c = GetParam();
    const CWavePool p0 = makePool(c.rate0, 8192, sine(0.1, 100));
    const CWavePool p1 = makePool(c.rate1, 8192, sine(0.1, 100));
    QString err;
    // The function is called directly because compute would replace the negative area end of
    // areaReversed by the end of the pool.
    CWaveSpectrum *s = Wave_createFFTSpectrumFromPool(c.pool0 ? &p0 : nullptr, c.pool1 ? &p1 : nullptr, c.mode, 0,
                                                      c.areaEnd, c.fftSize, c.specRate, 1, 2.0, true, true, 10000,
                                                      &err, nullptr);
    EXPECT_EQ(s, nullptr);
    // Deleting null does nothing; this frees a spectrum that was returned against expectation.
    delete s;
    EXPECT_EQ(err, QString::fromUtf8(c.message));
}

// The fixed order of the checks matters where two arguments are bad: fftSizeWinsOverRate has
// window size 1 and spectrum rate 0, and the window size must be reported. NaN has a row of its
// own because each ordered comparison with it is false, so a plain test for values up to zero
// would let it through.
INSTANTIATE_TEST_SUITE_P(
    Table, SpectrumRefusal,
    ::testing::Values(
        RefusalCase{"modeFour", 4, true, true, 8000, 8000, 8191, 1024, 100, "Fehler: Ungültiger Stereomodus."},
        RefusalCase{"modeNegative", -1, true, true, 8000, 8000, 8191, 1024, 100, "Fehler: Ungültiger Stereomodus."},
        RefusalCase{"meanWithoutLeft", 0, false, true, 8000, 8000, 8191, 1024, 100,
                    "Fehler: Kein Wave-Pool 0 angegeben."},
        RefusalCase{"meanWithoutRight", 0, true, false, 8000, 8000, 8191, 1024, 100,
                    "Fehler: Kein Wave-Pool 1 angegeben."},
        RefusalCase{"rightWithoutRight", 2, true, false, 8000, 8000, 8191, 1024, 100,
                    "Fehler: Kein Wave-Pool 1 angegeben."},
        RefusalCase{"areaReversed", 1, true, false, 8000, 8000, -5, 1024, 100,
                    "Fehler: Ungültiger Bereich im Wave-Pool."},
        RefusalCase{"ratesDiffer", 3, true, true, 8000, 16000, 8191, 1024, 100,
                    "Fehler: Wave-Sample-Rate der beiden Pools stimmt nicht überein."},
        RefusalCase{"poolRateZero", 1, true, false, 0, 0, 8191, 1024, 100,
                    "Fehler: Ungültige Sample-Rate des Wave-Pools."},
        RefusalCase{"fftSizeOne", 1, true, false, 8000, 8000, 8191, 1, 100,
                    "Fehler: Unzulässige Größe für FFT-Fenster."},
        RefusalCase{"fftSizeNotPow2", 1, true, false, 8000, 8000, 8191, 1000, 100,
                    "Fehler: Unzulässige Größe für FFT-Fenster."},
        RefusalCase{"fftSizeWinsOverRate", 1, true, false, 8000, 8000, 8191, 1, 0,
                    "Fehler: Unzulässige Größe für FFT-Fenster."},
        RefusalCase{"specRateZero", 1, true, false, 8000, 8000, 8191, 1024, 0,
                    "Fehler: Unzulässige Sample-Rate für Spektrum-Samples."},
        RefusalCase{"specRateNaN", 1, true, false, 8000, 8000, 8191, 1024, NAN,
                    "Fehler: Unzulässige Sample-Rate für Spektrum-Samples."}));

// A Gaussian window alone would spread a constant into the bins next to bin 0. Since bin 1 must be
// empty as well, the mean has to be kept out of the windowed transform and stored in bin 0
// separately.
TEST(SpectrumCalc, ConstantSignalOnlyHasAMean)
{
    const CWavePool pool = makePool(22050, 8000, [](double) { return 0.25; });
    SpecPtr spec = compute(&pool, nullptr, 1, Settings());
    ASSERT_TRUE(spec);
    for (const CSpecSample &smp : spec->samples()) {
        ASSERT_EQ(smp.bins[0].ampl, encodeAmplCode(0.25));
        // 127 is the amplitude code of an empty bin.
        for (int i = 1; i < spec->numFrqs(); ++i)
            ASSERT_EQ(smp.bins[size_t(i)].ampl, 127) << "bin " << i;
    }
}

// Distance of the sine from the centre of the tested bin and the error allowed for the measured
// deviation, both in Hz.
struct SineCase
{
    const char *name;
    double offsetHz;
    double tolHz;
};
void PrintTo(const SineCase &c, std::ostream *os) { *os << c.name; }

class SpectrumSine : public ::testing::TestWithParam<SineCase>
{
};

// A sine at (or near) a bin centre, rectangular window, no regrouping: the peak
// amplitude and the deviation from the bin frequency.
TEST_P(SpectrumSine, AmplitudeAndDeviation)
{
    const SineCase &c = GetParam();
    const int bin = 41;
    // Bin 41 is centred at about 441.4 Hz. A sine there makes 41 whole periods in the window, so
    // the rectangular window does not spread it into other bins.
    const double binHz = 44100.0 / 4096;
    const CWavePool pool = makePool(44100, 44100 / 2, sine(0.5, bin * binHz + c.offsetHz, 0.3));
    Settings s;
    s.windowKind = 0;
    s.regroup = false;
    SpecPtr spec = compute(&pool, nullptr, 1, s);
    ASSERT_TRUE(spec);
    ASSERT_GT(spec->numSamples(), 10);
    for (int v = 0; v < spec->numSamples(); ++v) {
        const CSpecBin &b = spec->sample(v).bins[bin];
        // Away from the bin centre the rectangular window lowers the peak, so the amplitude is
        // compared just for the centred sine. The deviation must be right in each case, with its
        // sign: a sine 4 Hz below the centre gives about -4.
        if (c.offsetHz == 0.0) {
            EXPECT_NEAR(decodeAmplCode(b.ampl), 0.5, 0.01) << "sample " << v;
        }
        EXPECT_NEAR(decodeDevCode(b.dev), c.offsetHz, c.tolHz) << "sample " << v;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SpectrumSine,
                         ::testing::Values(SineCase{"atBinCentre", 0.0, 0.5}, SineCase{"threeHzAbove", 3.0, 0.5},
                                           SineCase{"fourHzBelow", -4.0, 0.5}));

// Mean, left, right and half difference of a stereo pair: left holds 440 Hz,
// right 1000 Hz, and a 2000 Hz "voice" sits in the centre of both.
TEST(SpectrumCalc, StereoModes)
{
    const int rate = 22050;
    const CWavePool left = makePool(rate, rate / 2, [](double t) {
        return 0.4 * std::sin(2 * M_PI * 440 * t) + 0.3 * std::sin(2 * M_PI * 2000 * t);
    });
    const CWavePool right = makePool(rate, rate / 2, [](double t) {
        return 0.2 * std::sin(2 * M_PI * 1000 * t) + 0.3 * std::sin(2 * M_PI * 2000 * t);
    });
    Settings s;
    s.fftSize = 2048;
    s.regroup = false;
    // Largest amplitude within one bin of the wanted frequency, read from the middle spectrum
    // sample. The neighbours are included because the tones do not lie on bin centres.
    auto peak = [](const CWaveSpectrum &spec, double hz) {
        const int k = spec.getFrqIndex(hz);
        double m = 0;
        for (int i = k - 1; i <= k + 1; ++i)
            m = std::max(m, decodeAmplCode(spec.sample(spec.numSamples() / 2).bins[size_t(i)].ampl));
        return m;
    };
    struct Expect
    {
        int mode;
        double a440, a1000, a2000;
    };
    // The mean halves what one channel holds alone, 0.4 to 0.2 and 0.2 to 0.1, and keeps the
    // shared 0.3. The half difference gives the same halves but cancels the shared tone.
    for (const Expect &e : {Expect{0, 0.2, 0.1, 0.3}, Expect{1, 0.4, 0.0, 0.3}, Expect{2, 0.0, 0.2, 0.3},
                            Expect{3, 0.2, 0.1, 0.0}}) {
        // Modes 1 and 2 get null for the pool they do not use, which also proves that they work
        // without it.
        SpecPtr spec = compute(e.mode == 2 ? nullptr : &left, e.mode == 1 ? nullptr : &right, e.mode, s);
        ASSERT_TRUE(spec) << "mode " << e.mode;
        // A Gaussian window spreads a sinusoid over a few bins; its peak bin
        // keeps most of the amplitude.
        EXPECT_NEAR(peak(*spec, 440), e.a440, 0.05 + 0.1 * e.a440) << "mode " << e.mode;
        // The tolerance has a fixed part and a tenth of the expected value: 0.05 where nothing
        // should remain, 0.09 for an amplitude of 0.4.
        EXPECT_NEAR(peak(*spec, 1000), e.a1000, 0.05 + 0.1 * e.a1000) << "mode " << e.mode;
        EXPECT_NEAR(peak(*spec, 2000), e.a2000, 0.05 + 0.1 * e.a2000) << "mode " << e.mode;
    }
}

// Sum of the amplitudes two and more bins away from the peak, relative to the peak.
double spread(const CSpecSample &smp, int peakBin)
{
    double side = 0;
    // Reads eight bins on both sides without a range check, so the peak must be at least eight
    // bins from either end, and its amplitude must not be zero for the division below.
    for (int i = peakBin - 8; i <= peakBin + 8; ++i) {
        if (std::abs(i - peakBin) >= 2)
            side += decodeAmplCode(smp.bins[size_t(i)].ampl);
    }
    return side / decodeAmplCode(smp.bins[size_t(peakBin)].ampl);
}

// The same recording is analysed with and without regrouping, so differences come from that step.
// At 3000 Hz the peak is near bin 279, well inside the range where the blending applies.
TEST(SpectrumCalc, RegroupingSharpensHighPeaksAndCopiesTheLastSample)
{
    const CWavePool pool = makePool(44100, 44100 / 2, sine(0.5, 3000.0));
    Settings plain;
    plain.regroup = false;
    SpecPtr a = compute(&pool, nullptr, 1, plain);
    SpecPtr b = compute(&pool, nullptr, 1, Settings());
    ASSERT_TRUE(a && b);
    const int k = a->getFrqIndex(3000.0);
    ASSERT_GE(k, 80) << "bins from 80 on blend half of the regrouped spectrum";
    const int mid = a->numSamples() / 2;
    // Regrouping has to take away at least a fifth of the amplitude beside the peak.
    EXPECT_LT(spread(b->sample(mid), k), spread(a->sample(mid), k) * 0.8);
    // After regrouping, the last sample carries the amplitudes of the one before it. The test for
    // the smallest bin count uses this equality as its sign that regrouping ran.
    const int last = b->numSamples() - 1;
    for (int i = 0; i < b->numFrqs(); ++i)
        ASSERT_EQ(b->sample(last).bins[size_t(i)].ampl, b->sample(last - 1).bins[size_t(i)].ampl);
}

// Noise from a fixed seed, so a run can be repeated. Its neighbouring spectrum samples differ,
// unlike those of a steady sine, so codes that match by chance cannot hide an error.
CWavePool noisePool(int rate, int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    CWavePool p(n);
    p.setSampleRate(rate);
    for (float &v : p.samples)
        v = float(u(rng));
    return p;
}

TEST(SpectrumCalc, RegroupingNeedsEnoughBins)
{
    const CWavePool pool = noisePool(8000, 4000, 5);
    Settings s;
    // Without a limit there is no decimation, so the bin count follows directly from the window
    // size: 512 / 2 + 1 = 257 and 128 / 2 + 1 = 65.
    s.maxFrq = 0;
    // Compares the amplitudes of the last two samples, so the spectrum needs at least two. On
    // noise they agree when the last sample was copied.
    auto lastEqualsBefore = [](const CWaveSpectrum &spec) {
        const int last = spec.numSamples() - 1;
        for (int i = 0; i < spec.numFrqs(); ++i) {
            if (spec.sample(last).bins[size_t(i)].ampl != spec.sample(last - 1).bins[size_t(i)].ampl)
                return false;
        }
        return true;
    };
    s.fftSize = 512; // 257 bins: regrouping runs
    SpecPtr big = compute(&pool, nullptr, 1, s);
    ASSERT_TRUE(big);
    EXPECT_TRUE(lastEqualsBefore(*big));
    s.fftSize = 128; // 65 bins: switched off silently
    SpecPtr small = compute(&pool, nullptr, 1, s);
    ASSERT_TRUE(small);
    EXPECT_FALSE(lastEqualsBefore(*small));
}

// ---- the record's part: deviations and regrouping

TEST(SpectrumDeviations, TableFormAgreesWithExactForm)
{
    const CWavePool pool = makePool(22050, 22050, [](double t) {
        return 0.3 * std::sin(2 * M_PI * 700 * t) + 0.2 * std::sin(2 * M_PI * 1234.5 * t + 1);
    });
    Settings s;
    s.fftSize = 2048;
    s.regroup = false;
    SpecPtr spec = compute(&pool, nullptr, 1, s);
    ASSERT_TRUE(spec);
    // The copy keeps amplitudes and phases, and its deviations are then recomputed by the exact
    // form while spec keeps those of the analysis.
    CWaveSpectrum exact = *spec;
    for (int v = 0; v < exact.numSamples(); ++v)
        exact.calcSampleFrqDeviations(v);
    // The table form quantises the phase difference to a code step: at most
    // half a step of 2 pi / 254 over the sample step.
    const double tolHz = (M_PI / 254) / (2 * M_PI * 0.01) + 0.01;
    for (double hz : {700.0, 1234.5}) {
        const int k = spec->getFrqIndex(hz);
        for (int v = 0; v < spec->numSamples(); ++v) {
            EXPECT_NEAR(decodeDevCode(spec->sample(v).bins[size_t(k)].dev),
                        decodeDevCode(exact.sample(v).bins[size_t(k)].dev), tolHz);
            // The exact form is also held against the truth, so both forms cannot be wrong
            // together: 700 Hz falls in bin 65 at 699.83 Hz and must give about 0.17 Hz.
            EXPECT_NEAR(decodeDevCode(exact.sample(v).bins[size_t(k)].dev), hz - spec->frq(k), 0.5);
        }
    }
    for (const CSpecSample &smp : spec->samples())
        ASSERT_EQ(smp.bins[0].dev, 32767) << "the DC bin has no deviation";
}

TEST(SpectrumDeviations, WholeSpectrumEqualsBinByBin)
{
    const CWavePool pool = noisePool(44100, 44100 / 2, 8);
    Settings s;
    // The deviations are left out of the analysis, so both ways below start from the same spectrum
    // and fill them in themselves.
    s.devs = false;
    SpecPtr spec = compute(&pool, nullptr, 1, s);
    ASSERT_TRUE(spec);
    CWaveSpectrum byBin = *spec;
    spec->calcFrqDeviations();
    // The bins are done in rising order, and the second argument is true for the first of them
    // alone.
    for (int k = 0; k < byBin.numFrqs(); ++k)
        byBin.calcFrqDeviationsOfBin(k, k == 0);
    for (int v = 0; v < spec->numSamples(); ++v) {
        for (int k = 0; k < spec->numFrqs(); ++k)
            ASSERT_EQ(spec->sample(v).bins[size_t(k)].dev, byBin.sample(v).bins[size_t(k)].dev) << v << "/" << k;
    }
}

// The workers fill the deviations chunk by chunk and the chunks' last samples
// once all are done: the same codes as one pass over the finished spectrum, for
// sample counts around the chunk sizes and several worker counts.
TEST(SpectrumDeviations, WorkersGiveTheCodesOfOnePassOverTheSpectrum)
{
    const CWavePool pool = noisePool(44100, 44100, 9);
    // 33, 65 and 97 are one above a multiple of 32, and 64 is exactly on one. {2, 8} asks for more
    // parts than there are samples, and {1, 1} has no neighbour to form a phase difference with.
    const struct
    {
        int numSamples;
        int parts;
    } cases[] = {{1, 1}, {2, 8}, {3, 1}, {5, 2}, {33, 8}, {64, 1}, {65, 3}, {97, 8}};
    for (const auto &c : cases) {
        Settings s;
        s.parts = c.parts;
        // Window i starts at 441 i; the area holds just the last window.
        SpecPtr spec = compute(&pool, nullptr, 1, s, nullptr, nullptr, 441 * (c.numSamples - 1) + 4095);
        ASSERT_TRUE(spec);
        // The count is checked first, because a wrong area end would move the case away from the
        // chunk border it is meant for. For 3 samples the area ends at 882 + 4095 = 4977.
        ASSERT_EQ(spec->numSamples(), c.numSamples);
        CWaveSpectrum whole = *spec;
        whole.calcFrqDeviations();
        for (int v = 0; v < spec->numSamples(); ++v) {
            for (int k = 0; k < spec->numFrqs(); ++k)
                ASSERT_EQ(spec->sample(v).bins[size_t(k)].dev, whole.sample(v).bins[size_t(k)].dev)
                    << c.numSamples << " samples, " << c.parts << " parts: " << v << "/" << k;
        }
    }
}

// A deviation comes from the phase change between two samples, so a lone sample has to get the
// code for none, 32767. The value 5 is put in before each call to prove that the call overwrites
// it.
TEST(SpectrumDeviations, SingleSampleHasNone)
{
    CWaveSpectrum s;
    s.setSize(1, 4);
    s.sample(0).bins[2].dev = 5;
    s.calcFrqDeviations();
    EXPECT_EQ(s.sample(0).bins[2].dev, 32767);
    s.sample(0).bins[2].dev = 5;
    s.calcSampleFrqDeviations(0);
    EXPECT_EQ(s.sample(0).bins[2].dev, 32767);
}

// One peak of the short spectrum is moved to its real frequency in the finer grid of the long one
// and spread there over neighbouring bins. The smooth size 1 means one bin to each side.
TEST(SpectrumRegroup, SpreadsOntoThreeBinsAtTheRealFrequency)
{
    CWaveSpectrum longSpec;
    longSpec.setSize(1, 65);
    longSpec.setFrqsFFT(1280, 128); // 10 Hz bins
    longSpec.setIsFFT(true);
    CWaveSpectrum shortSpec;
    shortSpec.setSize(2, 17);
    shortSpec.setFrqsFFT(1280, 32); // 40 Hz bins
    shortSpec.setIsFFT(true);
    CSpecSample &s0 = shortSpec.sample(0);
    s0.bins[0].ampl = encodeAmplCode(0.125);
    s0.bins[3].ampl = encodeAmplCode(0.5);
    // Short bin 3 is 120 Hz, and 12 Hz more makes 132 Hz, or 13.2 long bins, which rounds to 13.
    s0.bins[3].dev = encodeDevCode(12.0); // 132 Hz: long bin 13
    CSpecSample out;
    longSpec.regroupRealFrqs(shortSpec, s0, out, 1);
    ASSERT_EQ(out.numFrqs(), 65);
    EXPECT_EQ(out.bins[0].ampl, encodeAmplCode(0.125)) << "DC passes through";
    // The weights are 1 in the middle and exp(-2), about 0.135, beside it. Dividing by their sum
    // 1.271 keeps the total at 0.5: about 0.393 in bin 13 and 0.053 in bins 12 and 14.
    const double e2 = std::exp(-2.0), sum = 1 + 2 * e2;
    EXPECT_NEAR(decodeAmplCode(out.bins[13].ampl), 0.5 / sum, 0.01);
    EXPECT_NEAR(decodeAmplCode(out.bins[12].ampl), 0.5 * e2 / sum, 0.005);
    EXPECT_NEAR(decodeAmplCode(out.bins[14].ampl), 0.5 * e2 / sum, 0.005);
    EXPECT_EQ(out.bins[11].ampl, 127);
    // The deviation is taken through its code and back, because the spectrum holds the quantised
    // value and not exactly 12.
    const double real = 120.0 + decodeDevCode(encodeDevCode(12.0));
    // Each bin that receives a share points to the same real frequency, so bin 12 gets about 12 Hz
    // and bin 13 about 2 Hz.
    EXPECT_NEAR(decodeDevCode(out.bins[12].dev), real - 120.0, 0.002);
    EXPECT_NEAR(decodeDevCode(out.bins[13].dev), real - 130.0, 0.002);
    EXPECT_EQ(out.bins[20].dev, 32767);

    CSpecSample amplOnly;
    // With the last argument false the amplitudes must be the same, while the deviations keep the
    // 32767 of the fresh sample.
    longSpec.regroupRealFrqs(shortSpec, s0, amplOnly, 1, false);
    ASSERT_EQ(amplOnly.numFrqs(), 65);
    for (int k = 0; k < 65; ++k) {
        EXPECT_EQ(amplOnly.bins[size_t(k)].ampl, out.bins[size_t(k)].ampl) << k;
        EXPECT_EQ(amplOnly.bins[size_t(k)].dev, 32767) << "deviations left as they were: " << k;
    }
}

// EXPECT_EXIT runs each call in a child process, so a failed check can end that process with code
// 1 while the test goes on. The calls follow the order of the checks, each one getting past those
// before it.
TEST(SpectrumRegroupDeath, Checks)
{
    CWaveSpectrum plain;
    plain.setSize(1, 5);
    CWaveSpectrum shortSpec;
    shortSpec.setSize(2, 3);
    CSpecSample out;
    EXPECT_EXIT(plain.regroupRealFrqs(shortSpec, shortSpec.sample(0), out, 1), ::testing::ExitedWithCode(1),
                "CWaveSpectrum::regroupRealFrqs - this-spectrum is no FFT spectrum");
    // Marking the spectrum as FFT gets past the first check, so the sample with 4 bins meets the
    // size check against the 3 bins of the short spectrum.
    plain.setIsFFT(true);
    CSpecSample wrong(4);
    EXPECT_EXIT(plain.regroupRealFrqs(shortSpec, wrong, out, 1), ::testing::ExitedWithCode(1),
                "CWaveSpectrum::regroupRealFrqs - invalid src-sample size");
    // Sizes and FFT flag are now in order, so the negative smooth size is what gets refused.
    EXPECT_EXIT(plain.regroupRealFrqs(shortSpec, shortSpec.sample(0), out, -1), ::testing::ExitedWithCode(1),
                "CWaveSpectrum::regroupRealFrqs - invalid smooth size");
}

} // namespace
