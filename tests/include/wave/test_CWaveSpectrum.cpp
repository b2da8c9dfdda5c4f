// The spectrum record: format setters, bin lookup, sample times, the FFT bin
// encoding and its phase convention, the mono combination, and the ".spec" form.
#include "wave/CWaveSpectrum.h"

#include "CBackgrWorkProt.h"
#include "SerArchive.h"
#include "ValueCodeTables.h"
#include "wave/CFourierTransform.h"
#include "wave/PhaseCodeOfVector.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "TestSupport.h"

using testing::marisco::hexBytes;

namespace {

using Cplx = std::complex<double>;

// A window of 2048 values has 2048 / 2 + 1 = 1025 bins, from 0 Hz up to half the rate. The wave
// rate is set separately from the frequencies, because sample times are rounded with it.
CWaveSpectrum fftSpectrum(int numSamples = 3)
{
    CWaveSpectrum s;
    s.setSize(numSamples, 1025);
    s.setFrqsFFT(22050, 2048);
    s.setWaveRate(22050);
    s.setIsFFT(true);
    return s;
}

TEST(WaveSpectrum, Defaults)
{
    CWaveSpectrum s;
    ASSERT_EQ(s.numSamples(), 200);
    ASSERT_EQ(s.numFrqs(), 500);
    EXPECT_EQ(s.specSampleRate(), 100.0);
    EXPECT_EQ(s.waveRate(), 10000);
    EXPECT_FALSE(s.isFFT());
    // The default bins are 10 Hz apart, so bin 7 lies at 70 Hz and the last one, 499, at 4990 Hz.
    EXPECT_EQ(s.frq(7), 70.0);
    EXPECT_EQ(s.maxFrq(), 4990.0);
    for (int i = 0; i < s.numFrqs(); ++i) {
        // Code 127 stands for angle zero, so a default spectrum has no phase advance in any bin.
        EXPECT_EQ(s.phaseAdvance(i), 127);
        EXPECT_EQ(s.frqFlags()[size_t(i)], 1);
    }
    for (const CSpecSample &smp : s.samples()) {
        ASSERT_EQ(smp.numFrqs(), 500);
        // A time of -1 marks a sample whose time has not been set. timeOfSample then works from
        // the index and the sample rate, 3 / 100 = 0.03 s, as checked at the end.
        EXPECT_EQ(smp.time, -1.0);
        for (const CSpecBin &b : smp.bins) {
            ASSERT_EQ(b.ampl, 127);
            ASSERT_EQ(b.phase, 127);
            ASSERT_EQ(b.dev, 32767);
        }
    }
    EXPECT_DOUBLE_EQ(s.timeOfSample(3), 0.03);
}

// Growing must fill in three places: new bins in existing samples, whole new samples, and the
// per-bin frequencies and flags. A new bin gets frequency 0 rather than the next step of a grid,
// so the caller has to set frequencies after enlarging.
TEST(WaveSpectrum, ResizeKeepsCodesAndGrowsWithDefaults)
{
    CWaveSpectrum s;
    s.setSize(2, 3);
    s.sample(1).bins[2] = CSpecBin{200, 10, 5};
    s.frqFlags()[2] = 7;
    s.setSize(3, 5);
    EXPECT_EQ(s.sample(1).bins[2].ampl, 200);
    EXPECT_EQ(s.sample(1).bins[2].dev, 5);
    EXPECT_EQ(s.sample(2).numFrqs(), 5);
    EXPECT_EQ(s.sample(1).bins[4].ampl, 127);
    EXPECT_EQ(s.frq(4), 0.0);
    EXPECT_EQ(s.frqFlags()[2], 7);
    EXPECT_EQ(s.frqFlags()[4], 1);
    // Reducing the number of bins also shortens the bins of every existing sample, which keeps the
    // samples in step with the frequency list.
    s.setNumFrqs(2);
    EXPECT_EQ(s.sample(0).numFrqs(), 2);
    s.setNumSamples(1);
    EXPECT_EQ(int(s.samples().size()), 1);
}

TEST(WaveSpectrum, FftFrequenciesAndWindowTime)
{
    CWaveSpectrum s = fftSpectrum();
    // The bin width 22050 / 2048 is exact in binary, so equality is fair here, and 1024 such steps
    // give exactly 11025.
    EXPECT_EQ(s.frq(1), 10.7666015625);
    EXPECT_EQ(s.frq(1024), 11025.0);
    EXPECT_NEAR(s.windowTime(), 2048.0 / 22050.0, 1e-15);
}

// With fft set, the bins come from fftSpectrum. Otherwise a list of 0, 100 and 200 Hz is used.
struct FrqIndexCase
{
    const char *name;
    bool fft;
    double frq;
    int bin;
};
void PrintTo(const FrqIndexCase &c, std::ostream *os) { *os << c.name; }

class WaveSpectrumFrqIndex : public ::testing::TestWithParam<FrqIndexCase>
{
};

TEST_P(WaveSpectrumFrqIndex, FindsTheBin)
{
    const FrqIndexCase &c = GetParam();
    CWaveSpectrum s;
    if (c.fft) {
        s = fftSpectrum(1);
    } else {
        s.setSize(1, 3);
        s.setFrqs({0.0, 100.0, 200.0});
    }
    // Bin 0 is never the answer in these cases. On the FFT grid the index is rounded and held
    // within 1 to 1024: 440 / 10.7666 = 40.87 gives 41, and 5.38 Hz, just under half a bin, gives
    // 1 instead of 0. The request of 1e300 Hz is far beyond what an int can hold, so the limit has
    // to act before any conversion. In the list the nearest frequency wins and a tie goes up, so
    // 150 Hz gives bin 2 and 149 Hz bin 1.
    EXPECT_EQ(s.getFrqIndex(c.frq), c.bin);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaveSpectrumFrqIndex,
    ::testing::Values(FrqIndexCase{"fftZeroIsNotDc", true, 0.0, 1}, FrqIndexCase{"fftBelowHalfBin", true, 5.38, 1},
                      FrqIndexCase{"fftA4", true, 440.0, 41}, FrqIndexCase{"fftAboveTop", true, 20000.0, 1024},
                      FrqIndexCase{"fftHuge", true, 1e300, 1024}, FrqIndexCase{"fftNegative", true, -50.0, 1},
                      FrqIndexCase{"listSkipsZeroBin", false, 50.0, 1},
                      FrqIndexCase{"listTieGoesUp", false, 150.0, 2},
                      FrqIndexCase{"listNearerLower", false, 149.0, 1},
                      FrqIndexCase{"listNoneAbove", false, 250.0, 2}));

TEST(WaveSpectrum, SampleTimesRoundToWholeWaveSamples)
{
    CWaveSpectrum s = fftSpectrum(4);
    s.setSpecSampleRate(100.0);
    // The end index -1 means up to the last sample. At 100 samples per second the spacing is 220.5
    // wave samples, so sample 1 lands on 221 and sample 3, at 661.5, on 662. Each time is rounded
    // from its own index, so the error does not add up.
    s.setSampleTimes(0, -1);
    EXPECT_EQ(s.sample(0).time, 0.0);
    EXPECT_EQ(s.sample(1).time, 221.0 / 22050);
    EXPECT_EQ(s.sample(3).time, 662.0 / 22050);
    EXPECT_EQ(s.timeOfSample(3), 662.0 / 22050);
}

TEST(WaveSpectrum, PhaseAdvanceFollowsOffsetAndFormatCopies)
{
    CWaveSpectrum s;
    s.setSize(1, 4);
    s.setFrqs({0.0, 1.0, 2.0, 0.25});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.phaseAdvance(i), 127) << "offset 0";
    // The advance of a bin is 2 pi times frequency times offset, stored as a phase code. At 2 Hz
    // this gives 2 pi * 2 * 0.25 = pi, at 0.25 Hz pi / 8. Setting the offset has to refresh the
    // codes of all the bins.
    s.setPhaseTimeOffset(0.25); // quarter turn per Hz
    EXPECT_EQ(s.phaseAdvance(0), 127);
    EXPECT_EQ(s.phaseAdvance(1), encodePhaseCode(M_PI / 2));
    EXPECT_EQ(s.phaseAdvance(2), encodePhaseCode(M_PI));
    EXPECT_EQ(s.phaseAdvance(3), encodePhaseCode(M_PI / 8));

    CWaveSpectrum c;
    c.setSize(7, 9);
    // Copying the format takes over bins, frequencies and offset but not the number of samples:
    // the seven samples stay and each is resized from nine bins to four.
    c.copyFormat(s);
    EXPECT_EQ(c.numSamples(), 7);
    EXPECT_EQ(c.numFrqs(), 4);
    EXPECT_EQ(c.sample(6).numFrqs(), 4);
    EXPECT_EQ(c.frq(3), 0.25);
    EXPECT_EQ(c.phaseTimeOffset(), 0.25);
    EXPECT_EQ(c.phaseAdvance(1), s.phaseAdvance(1));
}

TEST(WaveSpectrum, FillFromFftWorkedExample)
{
    CWaveSpectrum s;
    s.setSize(1, 3);
    s.setFrqsFFT(4, 4);
    s.sample(0).bins[1].dev = 1234;
    // Bin 1 and its mirror value share the energy of one sinusoid, so the amplitude is twice 0.25.
    // Bin 0 and the top bin have no mirror partner and are not doubled. A value (re, im) is coded
    // with the angle atan2(-re, -im), which is zero for bin 1 and -pi/2 for the positive top
    // value.
    const ComplexVec x{0.5, Cplx(0, -0.25), 0.2, Cplx(0, 0.25)};
    s.fillFromFFT(s.sample(0), x, 4);
    const auto &b = s.sample(0).bins;
    EXPECT_EQ(b[0].ampl, encodeAmplCode(0.5));
    EXPECT_EQ(b[0].phase, 127);
    EXPECT_EQ(b[1].ampl, encodeAmplCode(0.5));
    EXPECT_EQ(b[1].phase, 127);
    EXPECT_EQ(b[1].dev, 1234) << "deviations stay untouched";
    EXPECT_EQ(b[2].ampl, encodeAmplCode(0.2));
    EXPECT_EQ(b[2].phase, encodePhaseCode(-M_PI / 2));

    // A negative top value turns the angle to +pi/2; a phase advance is taken off.
    s.setPhaseTimeOffset(0.125); // bin 1 (1 Hz): advance pi/4
    const ComplexVec y{-0.1, Cplx(0, -0.25), -0.3, Cplx(0, 0.25)};
    s.fillFromFFT(s.sample(0), y);
    EXPECT_EQ(b[0].ampl, encodeAmplCode(-0.1)) << "bin 0 holds the signed mean";
    // PHASE_CODE_DIFF subtracts the second code from the first. Bin 1 has angle zero, so the
    // negative of its advance is left.
    EXPECT_EQ(b[1].phase, PHASE_CODE_DIFF[127][encodePhaseCode(M_PI / 4)]);
    EXPECT_EQ(b[2].ampl, encodeAmplCode(0.3));
    // The top bin lies at 2 Hz, so its advance is 2 pi * 2 * 0.125 = pi/2, which cancels the angle
    // of the negative value.
    EXPECT_EQ(b[2].phase, PHASE_CODE_DIFF[encodePhaseCode(M_PI / 2)][encodePhaseCode(M_PI / 2)]);
}

TEST(WaveSpectrum, FillFromFftBandLimitedTopIsSilent)
{
    CWaveSpectrum s;
    s.setSize(1, 3);
    s.setFrqsFFT(8, 4);
    // The eight values are equal and nonzero, so silence in bin 2 cannot come from the data. Its
    // phase still gets the code that a positive top value would have, while bin 1 is doubled as
    // usual.
    ComplexVec x(8, Cplx(0.1, 0.2));
    s.fillFromFFT(s.sample(0), x, 4);
    EXPECT_EQ(s.sample(0).bins[2].ampl, 127);
    EXPECT_EQ(s.sample(0).bins[2].phase, encodePhaseCode(-M_PI / 2));
    EXPECT_EQ(s.sample(0).bins[1].ampl, encodeAmplCode(2 * std::abs(Cplx(0.1, 0.2))));
}

// The phase convention: a sinusoid A sin(2 pi f t + psi) on a bin stores the
// negated phase at the sample's reference point.
TEST(WaveSpectrum, FillFromFftPhaseIsNegatedPhaseAtReference)
{
    // With 64 values at rate 64 the bins are 1 Hz apart, so 5 Hz falls exactly on bin 5 and
    // nothing leaks into its neighbours.
    const int n = 64;
    const double rate = 64.0, f = 5.0, amp = 0.5, psi = 0.7;
    CFourierTransform fft(n);
    ComplexVec x(n);
    for (int j = 0; j < n; ++j)
        x[j] = amp * std::sin(2 * M_PI * f * j / rate + psi);
    // The amplitude check below needs forward() to divide by the length: a sinusoid of 0.5 must
    // leave magnitude 0.25 in bin 5, which fillFromFFT doubles again.
    fft.forward(x);
    for (double offset : {0.0, 0.5, 0.3}) {
        CWaveSpectrum s;
        s.setSize(1, n / 2 + 1);
        s.setFrqsFFT(int(rate), n);
        s.setPhaseTimeOffset(offset);
        s.fillFromFFT(s.sample(0), x);
        const CSpecBin &b = s.sample(0).bins[5];
        EXPECT_NEAR(decodeAmplCode(b.ampl), amp, 0.01);
        const double expected = -(2 * M_PI * f * offset + psi);
        // The expected phase runs over several turns, about -16.4 for offset 0.5, while a code
        // covers one turn. The remainder compares the two modulo 2 pi. The tolerance is one code
        // step, since the angle and the advance are each rounded by up to half a step.
        const double diff = std::remainder(decodePhaseCode(b.phase) - expected, 2 * M_PI);
        EXPECT_LE(std::fabs(diff), 2 * M_PI / 254) << "offset " << offset;
    }
}

// A size mismatch ends the process with code 1 instead of resizing. For getMonoSample the check
// concerns the two sources; the output may start with no bins at all. copyFrom needs a target of
// the right size beforehand.
TEST(WaveSpectrumDeath, SizeChecks)
{
    CWaveSpectrum s;
    s.setSize(1, 3);
    CSpecSample wrong(4);
    const ComplexVec x(4);
    EXPECT_EXIT(s.fillFromFFT(wrong, x, 4), ::testing::ExitedWithCode(1),
                "CWaveSpectrum::fillFromFFT - Invalid sample size");
    CSpecSample ok(3), out;
    EXPECT_EXIT(s.getMonoSample(ok, wrong, out), ::testing::ExitedWithCode(1),
                "CWaveSpectrum::getMonoSample - Invalid src-sample-sizes");
    EXPECT_EXIT(ok.copyFrom(wrong), ::testing::ExitedWithCode(1), "CSpecSample::copyFrom - Invalid sizes");
}

TEST(WaveSpectrum, MonoSampleMeansAmplitudesAndTakesTheLouderPhase)
{
    CWaveSpectrum s;
    s.setSize(1, 3);
    s.setFrqs({0.0, 10.0, 20.0});
    CSpecSample l(3), r(3), out;
    // getMonoSample sets the size of the output but leaves its time alone, so the caller's value
    // must survive.
    out.time = 4.0;
    l.bins = {{encodeAmplCode(0.5), 10, 100}, {encodeAmplCode(0.5), 20, 200}, {encodeAmplCode(0.2), 30, 300}};
    r.bins = {{encodeAmplCode(0.1), 11, 101}, {encodeAmplCode(0.5), 21, 201}, {encodeAmplCode(0.6), 31, 301}};
    s.getMonoSample(l, r, out);
    ASSERT_EQ(out.numFrqs(), 3);
    EXPECT_EQ(out.time, 4.0);
    // The mean is taken of decoded amplitudes and then encoded again, not of the codes themselves.
    EXPECT_EQ(out.bins[0].ampl, encodeAmplCode((decodeAmplCode(l.bins[0].ampl) + decodeAmplCode(r.bins[0].ampl)) * 0.5));
    // The left channel is louder here, yet its phase and deviation are not taken: at 0 Hz both get
    // their neutral codes.
    EXPECT_EQ(out.bins[0].phase, 127) << "bin at 0 Hz";
    EXPECT_EQ(out.bins[0].dev, 32767);
    EXPECT_EQ(out.bins[1].phase, 21) << "equal amplitudes take the right channel";
    EXPECT_EQ(out.bins[1].dev, 201);
    EXPECT_EQ(out.bins[2].phase, 31);
    EXPECT_EQ(out.bins[2].dev, 301);
}

TEST(SpecSample, ResetCopyScale)
{
    CSpecSample a(2);
    a.bins = {{200, 3, 4}, {100, 5, 6}};
    a.time = 1.5;
    CSpecSample b = a;
    // The three flags select amplitude, phase and deviation, in this order. Phase 3 survives this
    // call and is cleared by the next one, which resets nothing else.
    b.resetBins(true, false, true);
    EXPECT_EQ(b.bins[0].ampl, 127);
    EXPECT_EQ(b.bins[0].phase, 3);
    EXPECT_EQ(b.bins[1].dev, 32767);
    b.resetBins(false, true, false);
    EXPECT_EQ(b.bins[1].phase, 127);

    CSpecSample c(2);
    c.copyFrom(a);
    EXPECT_EQ(c.bins[1].phase, 5);
    EXPECT_EQ(c.time, -1.0) << "the time is not copied";

    c.scaleAmpl(0.5);
    // Scaling decodes, multiplies and encodes again. Halving the code itself would be wrong,
    // because silence is code 127 and not 0.
    EXPECT_EQ(c.bins[0].ampl, encodeAmplCode(decodeAmplCode(200) * 0.5));
    EXPECT_EQ(c.bins[1].ampl, encodeAmplCode(decodeAmplCode(100) * 0.5));
}

// ---- the ".spec" form

// Reports through a counter and cancels after a given number of reports.
class CountingProt : public CBackgrWorkProt
{
public:
    explicit CountingProt(int cancelAfter = -1) : cancelAfter(cancelAfter) {}
    bool report(double value) override
    {
        values.push_back(value);
        // The value is recorded before the decision, so the refused report counts too: with
        // cancelAfter 2 the first call returns true and the second false. A negative limit lets
        // the work run to its end.
        return cancelAfter < 0 || int(values.size()) < cancelAfter;
    }
    int cancelAfter;
    std::vector<double> values;
};

// Returns whatever was written, even after a cancel; the outcome of serialize goes to result when
// the caller asks for it.
QByteArray storeSpectrum(CWaveSpectrum &s, bool withDevs, CBackgrWorkProt *prot = nullptr, bool *result = nullptr)
{
    QByteArray bytes;
    QDataStream st(&bytes, QIODevice::WriteOnly);
    initArchiveStream(st);
    SerArchive ar(&st, true, true);
    const bool ok = s.serialize(ar, withDevs, prot);
    if (result)
        *result = ok;
    return bytes;
}

// Hands back both the return value and the stream status, since a cancelled load and a damaged
// stream both return false and differ just in the status.
bool loadSpectrum(const QByteArray &bytes, CWaveSpectrum &s, bool withDevs, QDataStream::Status *status,
                  CBackgrWorkProt *prot = nullptr)
{
    QDataStream st(bytes);
    initArchiveStream(st);
    SerArchive ar(&st, false, true);
    const bool ok = s.serialize(ar, withDevs, prot);
    *status = st.status();
    return ok;
}

// The fields get values that are easy to tell apart in a hex dump, and 0x1234 and 0xfffe show the
// byte order of the deviations.
CWaveSpectrum smallSpectrum()
{
    CWaveSpectrum s;
    s.setSize(1, 2);
    s.setSpecSampleRate(2.0);
    s.setFrqs({0.0, 1.5});
    s.frqFlags()[1] = 2;
    s.sample(0).bins = {{0x81, 0x7f, 0x1234}, {0xfe, 0x03, 0xfffe}};
    s.sample(0).time = 0.5;
    s.setWaveRate(8000);
    s.setIsFFT(true);
    s.setWindow(1, 2.0);
    s.setPhaseTimeOffset(0.25);
    return s;
}

// The 88 bytes divide into a 16-byte header, 12 bytes per bin for frequency and flag, a 20-byte
// sample starting at offset 40, and a 28-byte trailer. A bin is stored as amplitude, phase and
// 16-bit deviation. The damage cases below patch and cut at these offsets.
const char *kSmallSpecHex =
    "01000000 02000000 0000000000000040"      // S, B, 2.0 samples/s
    "0000000000000000 000000000000f83f"       // 0.0 Hz, 1.5 Hz
    "01000000 02000000"                       // flags
    "02000000 817f 3412 fe03 feff 000000000000e03f" // sample: b = 2, bins, time 0.5
    "401f0000 01000000 01000000 0000000000000040 000000000000d03f"; // 8000, FFT, kind, 2.0, 0.25

TEST(WaveSpectrumArchive, LayoutWithDeviations)
{
    CWaveSpectrum s = smallSpectrum();
    EXPECT_EQ(storeSpectrum(s, true).toHex(' '), hexBytes(kSmallSpecHex).toHex(' '));
}

// Leaving out deviations saves two bytes per bin and sample. The expected layout carries no mark
// of this, so the reader must be given the same withDevs value as the writer.
TEST(WaveSpectrumArchive, LayoutWithoutDeviations)
{
    CWaveSpectrum s = smallSpectrum();
    const char *hex = "01000000 02000000 0000000000000040 0000000000000000 000000000000f83f 01000000 02000000"
                      "02000000 817f fe03 000000000000e03f"
                      "401f0000 01000000 01000000 0000000000000040 000000000000d03f";
    EXPECT_EQ(storeSpectrum(s, false).toHex(' '), hexBytes(hex).toHex(' '));
}

TEST(WaveSpectrumArchive, LoadsTheHandWrittenBytes)
{
    CWaveSpectrum s;
    QDataStream::Status st;
    ASSERT_TRUE(loadSpectrum(hexBytes(kSmallSpecHex), s, true, &st));
    EXPECT_EQ(st, QDataStream::Ok);
    ASSERT_EQ(s.numSamples(), 1);
    ASSERT_EQ(s.numFrqs(), 2);
    EXPECT_EQ(s.specSampleRate(), 2.0);
    EXPECT_EQ(s.frq(1), 1.5);
    EXPECT_EQ(s.frqFlags()[1], 2);
    EXPECT_EQ(s.sample(0).bins[0].dev, 0x1234);
    EXPECT_EQ(s.sample(0).bins[1].ampl, 0xfe);
    EXPECT_EQ(s.sample(0).time, 0.5);
    EXPECT_EQ(s.waveRate(), 8000);
    EXPECT_TRUE(s.isFFT());
    EXPECT_EQ(s.windowKind(), 1);
    EXPECT_EQ(s.phaseTimeOffset(), 0.25);
    // The advance codes are not part of the layout, so a load has to derive them from frequency
    // and offset: 2 pi * 1.5 * 0.25 = 3 pi / 4.
    EXPECT_EQ(s.phaseAdvance(1), encodePhaseCode(2 * M_PI * 1.5 * 0.25)) << "advances recomputed after loading";
}

TEST(WaveSpectrumArchive, SizeFormulaAndRoundTrip)
{
    CWaveSpectrum s = fftSpectrum(3);
    s.setSize(3, 5);
    s.sample(2).bins[4] = CSpecBin{1, 2, 3};
    for (bool devs : {true, false}) {
        const QByteArray bytes = storeSpectrum(s, devs);
        // Header and trailer take 44 bytes, and a sample adds 12 for its bin count and time. With
        // five bins and three samples this gives 44 + 60 + 3 * 32 = 200 bytes with deviations and
        // 170 without.
        EXPECT_EQ(bytes.size(), 44 + 12 * 5 + 3 * (12 + (devs ? 4 : 2) * 5)) << "deviations " << devs;
        CWaveSpectrum back;
        QDataStream::Status st;
        ASSERT_TRUE(loadSpectrum(bytes, back, devs, &st));
        EXPECT_EQ(back.sample(2).bins[4].ampl, 1);
        // Deviations that were not stored come back as the neutral 32767, not as zero.
        EXPECT_EQ(back.sample(2).bins[4].dev, devs ? 3 : 32767);
    }
}

TEST(WaveSpectrumArchive, ReportsEverySampleAndCancels)
{
    CWaveSpectrum s = fftSpectrum(4);
    CountingProt prot;
    bool ok = false;
    const QByteArray bytes = storeSpectrum(s, true, &prot, &ok);
    EXPECT_TRUE(ok);
    // Progress is the sample index over the number of samples, so four samples report 0 to 0.75
    // and 1.0 is not reported.
    EXPECT_EQ(prot.values, (std::vector<double>{0.0, 0.25, 0.5, 0.75}));

    CountingProt cancelStore(2);
    storeSpectrum(s, true, &cancelStore, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(cancelStore.values.size(), 2u) << "stops at the first false";

    CWaveSpectrum target;
    // The third of four reports refuses, so two samples have already passed when the load stops.
    // The target must still have its default 200 samples.
    CountingProt cancelLoad(3);
    QDataStream::Status st;
    EXPECT_FALSE(loadSpectrum(bytes, target, true, &st, &cancelLoad));
    EXPECT_EQ(st, QDataStream::Ok) << "a cancel is not a damaged stream";
    EXPECT_EQ(target.numSamples(), 200) << "a cancelled load leaves the spectrum as it was";
}

struct DamageCase
{
    const char *name;
    QByteArray bytes;
};
void PrintTo(const DamageCase &c, std::ostream *os) { *os << c.name; }

class WaveSpectrumDamaged : public ::testing::TestWithParam<DamageCase>
{
};

// A bad status together with the false result tells damage from a cancel. The last sample is
// checked as well, so a spectrum resized halfway through would be caught.
TEST_P(WaveSpectrumDamaged, FailsCleanlyAndKeepsTheSpectrum)
{
    CWaveSpectrum s;
    QDataStream::Status st;
    EXPECT_FALSE(loadSpectrum(GetParam().bytes, s, true, &st));
    EXPECT_NE(st, QDataStream::Ok);
    EXPECT_EQ(s.numSamples(), 200);
    EXPECT_EQ(s.numFrqs(), 500);
    EXPECT_EQ(s.sample(199).numFrqs(), 500);
}

// Overwrites bytes in place and keeps the total length, so a case differs from the good form in
// one field: offset 0 is the sample count, 4 the bin count and 40 the bin count repeated inside
// the sample.
QByteArray patched(int offset, const char *hex)
{
    QByteArray b = hexBytes(kSmallSpecHex);
    const QByteArray p = hexBytes(hex);
    b.replace(offset, p.size(), p);
    return b;
}

// A cut at 60 bytes ends exactly after the sample, so the whole trailer is absent; a cut at 44
// leaves just the sample's bin count. Claiming three samples would need 128 bytes and claiming two
// needs 108, against the 88 present. In the latter case the 28 trailer bytes are long enough to be
// taken for a second sample, so the damage is less obvious than in the other count cases.
INSTANTIATE_TEST_SUITE_P(
    Table, WaveSpectrumDamaged,
    ::testing::Values(DamageCase{"empty", QByteArray()},
                      DamageCase{"truncatedTrailer", hexBytes(kSmallSpecHex).left(60)},
                      DamageCase{"truncatedSample", hexBytes(kSmallSpecHex).left(44)},
                      DamageCase{"sampleBinCountDiffers", patched(40, "01000000")},
                      DamageCase{"sampleBinCountHuge", patched(40, "ffffff7f")},
                      DamageCase{"hugeSampleCount", patched(0, "ffffff7f")},
                      DamageCase{"hugeBinCount", patched(4, "ffffff7f")},
                      DamageCase{"negativeSampleCount", patched(0, "ffffffff")},
                      DamageCase{"negativeBinCount", patched(4, "feffffff")},
                      DamageCase{"moreSamplesThanBytes", patched(0, "03000000")},
                      DamageCase{"secondSampleMissing", patched(0, "02000000")}));

// ---- the phase code of a vector's angle

quint8 libraryPhaseCode(double y, double x)
{
    return encodePhaseCode(std::atan2(y, x));
}

// Every vector (y, x) one at a time and all of them in one block (as the FFT
// values -x - iy, in blocks of every length up to 9 and then the rest, so that
// the vector unit's remainder runs too) against the library angle's code.
void expectLibraryCodes(const std::vector<std::pair<double, double>> &yx)
{
    // The block function works on FFT values and takes the angle atan2(-re, -im), so y is stored
    // negated as the real part and x negated as the imaginary part.
    std::vector<std::complex<double>> values;
    for (const auto &v : yx) {
        ASSERT_EQ(encodePhaseCodeOfVector(v.first, v.second), libraryPhaseCode(v.first, v.second))
            << v.first << ", " << v.second;
        values.emplace_back(-v.first, -v.second);
    }
    std::vector<quint8> codes(values.size());
    size_t at = 0;
    // Lengths 1 to 9 use up the first 45 values. The next round takes everything left in one
    // block, which also ends the loop.
    for (int len = 1; at < values.size(); ++len) {
        const size_t n = len <= 9 ? std::min(size_t(len), values.size() - at) : values.size() - at;
        encodePhaseCodesOfFFTValues(values.data() + at, int(n), codes.data() + at);
        at += n;
    }
    for (size_t i = 0; i < yx.size(); ++i)
        ASSERT_EQ(codes[i], libraryPhaseCode(yx[i].first, yx[i].second)) << yx[i].first << ", " << yx[i].second;
}

// Directions on every code boundary and on the wrap at +-pi, each component
// also one step up and down, at lengths from subnormal to huge: where a fast
// angle would round to the neighbouring code.
TEST(PhaseCodeOfVector, EqualsTheLibraryCodeAtEveryCodeBoundary)
{
    std::vector<std::pair<double, double>> yx;
    const double lengths[] = {1e-310, 1e-5, 0.37, 1.0, 3e5, 1e300};
    for (int c = 0; c <= 255; ++c) {
        // Codes are rounded, so the border between code c - 1 and code c lies half a step below c.
        // For c = 0 this is below -pi, and the direction comes back just under +pi.
        const double boundary = (c - 0.5) / PHASE_CODE_FACTOR - M_PI;
        for (double len : lengths) {
            const double y0 = len * std::sin(boundary);
            const double x0 = len * std::cos(boundary);
            // Three neighbours per component give nine vectors around each border point, which
            // makes 256 * 6 * 9 = 13824 vectors in total.
            for (double y : {std::nextafter(y0, -HUGE_VAL), y0, std::nextafter(y0, HUGE_VAL)}) {
                for (double x : {std::nextafter(x0, -HUGE_VAL), x0, std::nextafter(x0, HUGE_VAL)})
                    yx.emplace_back(y, x);
            }
        }
    }
    expectLibraryCodes(yx);
}

TEST(PhaseCodeOfVector, EqualsTheLibraryCodeForRandomVectors)
{
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> scale(-320, 300);
    std::vector<std::pair<double, double>> yx;
    for (int i = 0; i < 1000000; ++i) {
        // The exponent is drawn in tenths, so magnitudes run from 10^-32 to 10^30.
        const double m = std::pow(10.0, scale(rng) / 10.0);
        const double y = u(rng) * m;
        const double x = (i % 7 == 0 ? u(rng) * 1e-9 : u(rng)) * m; // some nearly on the y axis
        yx.emplace_back(y, x);
        // The swapped pair turns the vectors close to the y axis into vectors close to the x axis.
        yx.emplace_back(x, y);
    }
    expectLibraryCodes(yx);
}

TEST(PhaseCodeOfVector, EqualsTheLibraryCodeForSpecialValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    // The signed zeros matter because atan2 tells them apart: atan2(0, -0) is pi and atan2(-0, -0)
    // is -pi, whereas a positive x gives a zero angle. Two infinities also have a defined angle,
    // such as pi/4. For NaN no particular code is demanded, just the one that encodePhaseCode
    // gives for the library's result. The 11 values form 121 pairs.
    const double values[] = {0.0, -0.0, 1.0, -1.0, tiny, -tiny, 1e308, -1e308, inf, -inf, nan};
    std::vector<std::pair<double, double>> yx;
    for (double y : values) {
        for (double x : values)
            yx.emplace_back(y, x);
    }
    expectLibraryCodes(yx);
}

} // namespace
