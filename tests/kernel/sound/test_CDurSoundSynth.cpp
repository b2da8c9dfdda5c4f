// The spectral resynthesis on the mixer's capture: its set-up checks and
// figures, the silent pre-roll, held samples, overlap-add or not, mix pools,
// misuse of changeSamples, and the oscillator mode with its cyclic mix-in.
#include "kernel/sound/CDurSoundSynth.h"

#include <QThread>
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <functional>
#include <memory>

#include "SoundTestSupport.h"
#include "ValueCodeTables.h"
#include "kernel/sound/CSoundCapture.h"
#include "kernel/sound/CSoundOutput.h"
#include "wave/CFourierTransform.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/CWindowFunc.h"
#include "wave/WaveSpectrumCalc.h"

using soundtest::waitFor;

namespace {

const int RATE = 22050; // wave rate of the spectrum of a 44.1 kHz recording

// The document's spectrum of a 44.1 kHz sine (22050 Hz, 1025 bins, 100 samples/s).
std::unique_ptr<CWaveSpectrum> sineSpectrum(double frqHz, double sec = 1.0, double ampl = 0.5)
{
    // Builds the tone as a 44.1 kHz recording and runs it through the analysis used for documents,
    // which halves the wave rate to RATE. The default second gives 44100 input samples; 0.2 s
    // gives 8820, enough for the low sample indices the tests pick. An amplitude of 0 gives a
    // valid spectrum of silence.
    CWavePool pool;
    pool.setSampleRate(44100);
    pool.setNumSamples(int(sec * 44100));
    for (int i = 0; i < pool.numSamples(); ++i)
        pool.samples[size_t(i)] = float(ampl * std::sin(2.0 * M_PI * frqHz * i / 44100.0));
    QString error;
    std::unique_ptr<CWaveSpectrum> s(Wave_createDocumentSpectrum(&pool, nullptr, &error, nullptr));
    // ASSERT_TRUE needs a function returning void, so a failure is recorded here and the null
    // pointer still goes back to the caller.
    EXPECT_TRUE(s) << error.toStdString();
    return s;
}

// A spectrum of hand-set bins (not an FFT spectrum) for the oscillator mode.
std::unique_ptr<CWaveSpectrum> binSpectrum(const std::vector<double> &frqs)
{
    // One spectrum sample is enough, because the oscillator tests take the bin frequencies from
    // here and pass their amplitudes in a CSpecSample of their own. The wave rate must equal the
    // mixer's for init to accept the spectrum.
    std::unique_ptr<CWaveSpectrum> s(new CWaveSpectrum);
    s->setSize(1, int(frqs.size()));
    s->setFrqs(frqs);
    s->setWaveRate(RATE);
    s->setSpecSampleRate(100.0);
    s->setIsFFT(false);
    return s;
}

// A running mixer on a capture with one channel.
struct Rig
{
    explicit Rig(bool stereo = false, int rate = RATE) : out(&capture)
    {
        // The last argument is the latency of 0.2 s, 4410 frames at RATE, which decides how long
        // the pre-roll gets.
        out.setFormat(QString(), stereo, rate, 10.0, 0.2);
        started = out.start();
        key = out.addChannel();
    }
    ~Rig()
    {
        // requestStop merely asks. The synthesiser writes into a channel of the output, so the
        // loop waits until it has ended before the output is stopped and the members are
        // destroyed.
        synth.requestStop();
        while (synth.running())
            QThread::msleep(1);
        out.stop();
    }
    // Activates the channel (after init) and waits for `frames` captured frames.
    std::vector<double> play(int frames, int channel = 0)
    {
        // The channel stays inactive until here, so the capture begins with the first frame init
        // wrote and index 0 of the result is the first pre-roll frame. The mixer runs on after the
        // wait, so the result can be longer than asked. On a timeout the failure is recorded and
        // the shorter data is returned.
        out.setChannelActive(key, true);
        EXPECT_TRUE(waitFor([&] { return capture.frames() >= frames; }));
        return soundtest::channelOf(capture.data(), out.isStereo() ? 2 : 1, channel);
    }
    // The order of these members matters: the output is given the capture's address, so the
    // capture must be built before it and destroyed after it. The synthesiser comes last and
    // therefore goes first.
    CSoundCapture capture;
    CSoundOutput out;
    CDurSoundSynth synth;
    bool started = false;
    int key = 0;
};

// Frames of silence the pre-roll writes: whole blocks up to one latency.
int preRollFrames(const CDurSoundSynth &s, const CSoundOutput &out)
{
    // Valid after a successful init, because the block length follows from the synthesis rate.
    // With 0.2 s of latency and 50 blocks per second: 4410 frames, blocks of 22050 / 50 = 441,
    // (4410 + 440) / 441 = 10 blocks, 4410 frames.
    const int buffer = int(std::lround(out.latencySec() * out.sampleRate()));
    return (buffer + s.blockLength() - 1) / s.blockLength() * s.blockLength();
}

// ---- set-up

struct InitArgs
{
    // With the spectrum and the first sample that the test fills in, these defaults form a set-up
    // that init accepts, so a refusal comes from what the row changes.
    bool output = true;
    CWaveSpectrum *spectrum = nullptr;
    double synthRate = 50.0;
    const CSpecSample *sample0 = nullptr;
    const CSpecSample *sample1 = nullptr;
    const CDurSoundSynth::OvertoneRows *overtones = nullptr;
    bool stereo = false;
    bool fftMode = true;
    const CWavePool *cyclicPool = nullptr;
    double cyclicPeriod = 10.0;
    double cyclicVolume = 1.0;
};

// One refused set-up. The change gets the arguments and also the spectrum, since some rows spoil a
// pointer or a number and others the spectrum's own format. The error is compared as the whole
// text.
struct InitRow
{
    const char *name;
    std::function<void(InitArgs &, CWaveSpectrum &)> change;
    const char *error;
};

// Test names in ctest show the row's name, not its bytes.
void PrintTo(const InitRow &r, std::ostream *os)
{
    *os << r.name;
}

// Adds nothing to its base; it gives the rows a suite of their own.
class CDurSoundSynthInit : public ::testing::TestWithParam<InitRow>
{
};

// Checks that a set-up is refused with exactly the row's message and leaves the synthesiser
// stopped and the channel untouched.
TEST_P(CDurSoundSynthInit, ChecksInOrderWithTheirTexts)
{
    Rig rig;
    std::unique_ptr<CWaveSpectrum> spectrum = sineSpectrum(440.0, 0.2);
    ASSERT_TRUE(spectrum);
    // A copy, so rows that alter the spectrum's format afterwards leave this sample with its 1025
    // bins.
    CSpecSample sample = spectrum->sample(5);
    InitArgs a;
    a.spectrum = spectrum.get();
    a.sample0 = &sample;
    // Runs after the pointers are filled in, so that a row can set them back to null.
    GetParam().change(a, *spectrum);
    const bool ok = rig.synth.init(a.output ? &rig.out : nullptr, rig.key, a.stereo, a.spectrum, a.synthRate, 2, 1,
                                   a.sample0, a.overtones, a.sample1, a.fftMode, a.cyclicPool, a.cyclicPeriod,
                                   a.cyclicVolume);
    EXPECT_FALSE(ok);
    EXPECT_EQ(rig.synth.lastError(), QString(GetParam().error));
    EXPECT_FALSE(rig.synth.running());
    // A successful init moves the write position by the pre-roll before it returns, so 0 shows
    // that the refusal came before anything was written.
    EXPECT_EQ(rig.out.channelWritePos(rig.key), 0) << "a refused set-up writes nothing";
}

// The rows keep addresses of these objects until the tests run, so they need static lifetime. The
// sizes are chosen against the 1025 bins: 10 bins and one row do not fit, while 1025 rows fit and
// leave another check to fail.
const CSpecSample SHORT_SAMPLE(10);
const CDurSoundSynth::OvertoneRows ONE_ROW(1);
const CDurSoundSynth::OvertoneRows ROWS_1025(1025);
const CWavePool CYCLIC_POOL(10);

// 1000 bins would mean an FFT of 2 x 1000 - 2 = 1998 values, no power of two, where 1025 bins give
// 2048. A synthesis rate of 5 needs blocks of 22050 / 5 = 4410 frames, more than the 2048 the
// inverse FFT delivers. A rate of 1e-12 needs more frames per block than an int can hold.
INSTANTIATE_TEST_SUITE_P(
    Rows, CDurSoundSynthInit,
    ::testing::Values(
        InitRow{"NoOutput", [](InitArgs &a, CWaveSpectrum &) { a.output = false; },
                "Fehler: Kein Sound-Gerät angegeben."},
        InitRow{"NoOutputBeforeNoSpectrum",
                [](InitArgs &a, CWaveSpectrum &) {
                    // Two faults at once: the message about the output shows that it is checked
                    // before the spectrum.
                    a.output = false;
                    a.spectrum = nullptr;
                },
                "Fehler: Kein Sound-Gerät angegeben."},
        InitRow{"NoSpectrum", [](InitArgs &a, CWaveSpectrum &) { a.spectrum = nullptr; },
                "Fehler: Kein Wave-Spektrum angegeben."},
        InitRow{"NotAnFFTSpectrum", [](InitArgs &, CWaveSpectrum &s) { s.setIsFFT(false); },
                "Fehler: Spektrum ist kein FFT-Spektrum."},
        InitRow{"BinsGiveNoPowerOfTwo", [](InitArgs &, CWaveSpectrum &s) { s.setNumFrqs(1000); },
                "Fehler: Spektrum ist kein FFT-Spektrum."},
        InitRow{"OtherRateThanTheMixer", [](InitArgs &, CWaveSpectrum &s) { s.setWaveRate(44100); },
                "Fehler: Spektrum hat andere Sample-Rate als Sound-Gerät."},
        InitRow{"NoSample", [](InitArgs &a, CWaveSpectrum &) { a.sample0 = nullptr; },
                "Fehler: Kein Wave-Sample angegeben."},
        InitRow{"SampleOfOtherSize", [](InitArgs &a, CWaveSpectrum &) { a.sample1 = &SHORT_SAMPLE; },
                "Fehler: Angegebenes Sample passt nicht zum Spektrum."},
        InitRow{"OvertonesInFFTMode", [](InitArgs &a, CWaveSpectrum &) { a.overtones = &ROWS_1025; },
                "Fehler: Obertonstruktur kann nur im Nicht-FFT-Modus abgespielt werden."},
        InitRow{"OvertonesInStereo",
                [](InitArgs &a, CWaveSpectrum &) {
                    // The FFT mode is off and the row count fits the spectrum, so stereo is what
                    // remains to be refused.
                    a.fftMode = false;
                    a.overtones = &ROWS_1025;
                    a.stereo = true;
                },
                "Fehler: Obertonstruktur nur im Mono-Modus und einem Sample verwendbar."},
        InitRow{"OvertonesWithASecondSample",
                [](InitArgs &a, CWaveSpectrum &) {
                    // The second sample is the first one again, so its size is right and its mere
                    // presence is the fault.
                    a.fftMode = false;
                    a.overtones = &ROWS_1025;
                    a.sample1 = a.sample0;
                },
                "Fehler: Obertonstruktur nur im Mono-Modus und einem Sample verwendbar."},
        InitRow{"OvertoneRowsOfOtherCount",
                [](InitArgs &a, CWaveSpectrum &) {
                    // Mono with a single sample, so the one fault left is the count: 1 row against
                    // 1025 bins.
                    a.fftMode = false;
                    a.overtones = &ONE_ROW;
                },
                "Fehler: Angegebene Obertonstruktur passt nicht zum Spektrum."},
        InitRow{"CyclicPeriodNotPositive",
                [](InitArgs &a, CWaveSpectrum &) {
                    a.cyclicPool = &CYCLIC_POOL;
                    a.cyclicPeriod = 0.0;
                },
                "Fehler: Ungültige zyklische Einmischzeit."},
        InitRow{"CyclicVolumeNegative",
                [](InitArgs &a, CWaveSpectrum &) {
                    a.cyclicPool = &CYCLIC_POOL;
                    a.cyclicVolume = -0.1;
                },
                "Fehler: Ungültige Lautstärkeskalierung für zyklisches Einmischen."},
        InitRow{"SynthRateZero", [](InitArgs &a, CWaveSpectrum &) { a.synthRate = 0.0; },
                "Fehler: Ungültige Syntheserate."},
        InitRow{"SynthRateTooSmallForAnyBlock", [](InitArgs &a, CWaveSpectrum &) { a.synthRate = 1e-12; },
                "Fehler: Ungültige Syntheserate."},
        InitRow{"BlocksLongerThanTheFFT", [](InitArgs &a, CWaveSpectrum &) { a.synthRate = 5.0; },
                "Fehler: Wave-Blöcke werden durch iFFT nicht vollständig überdeckt."}),
    [](const ::testing::TestParamInfo<InitRow> &i) { return i.param.name; });

TEST(CDurSoundSynth, SetUpFiguresOfARecordingsSpectrum)
{
    Rig rig;
    std::unique_ptr<CWaveSpectrum> spectrum = sineSpectrum(440.0, 0.2);
    // The analysis keeps half of 44100 Hz, and an FFT of 2048 values has 2048 / 2 + 1 = 1025 bins.
    ASSERT_EQ(spectrum->waveRate(), 22050);
    ASSERT_EQ(spectrum->numFrqs(), 1025);
    struct
    {
        // The block length is the wave rate over the synthesis rate: 22050 / 50 = 441 and 22050 /
        // 30 = 735. Its share of the FFT decides the window: 441 / 2048 is about 0.22, below 0.3,
        // giving a triangle two blocks wide (882). 735 / 2048 is about 0.36, giving the Gaussian.
        // The second ring is round(30 x 2.2) + 10 = 76.
        double synthRate;
        int blockLen, kind;
        double param;
        int ring;
    } rows[] = {{50.0, 441, CWindowFunc::Triangle, 882.0, 120}, // round(50 x 2.2) + 10
                {30.0, 735, CWindowFunc::Gaussian, 2.5, 76}};   // 735 / 2048 >= 0.3
    for (const auto &r : rows) {
        // The second round calls init on a synthesiser that is already set up, so it also shows
        // that the figures of the first set-up are replaced.
        ASSERT_TRUE(rig.synth.init(&rig.out, rig.key, false, spectrum.get(), r.synthRate, 2, 1, &spectrum->sample(3),
                                   nullptr, nullptr, true, nullptr, 10.0, 1.0))
            << rig.synth.lastError().toStdString();
        EXPECT_EQ(rig.synth.blockLength(), r.blockLen);
        EXPECT_EQ(rig.synth.fftLength(), 2048);
        EXPECT_EQ(rig.synth.ringLength(), r.ring);
        EXPECT_EQ(rig.synth.synthWindowKind(), r.kind);
        EXPECT_EQ(rig.synth.synthWindowParam(), r.param);
        EXPECT_DOUBLE_EQ(rig.synth.blocksPerSec(), 22050.0 / r.blockLen);
    }
}

// ---- sound

class CDurSoundSynthHeld : public ::testing::TestWithParam<int>
{
};

// A held sample keeps sounding: a steady tone at its pitch, silent pre-roll
// first, and no sidebands at the block rate (50 Hz) from phase jumps.
TEST_P(CDurSoundSynthHeld, SteadyToneAfterASilentPreRoll)
{
    Rig rig;
    ASSERT_TRUE(rig.started);
    std::unique_ptr<CWaveSpectrum> spectrum = sineSpectrum(440.0);
    // Taken from the middle of the recording, where the analysis window does not reach past either
    // end of the tone.
    const CSpecSample &held = spectrum->sample(spectrum->numSamples() / 2);
    ASSERT_TRUE(rig.synth.init(&rig.out, rig.key, false, spectrum.get(), 50.0, GetParam(), 1, &held, nullptr,
                               nullptr, true, nullptr, 10.0, 1.0));
    const int pre = preRollFrames(rig.synth, rig.out);
    // init writes the pre-roll itself, and nothing is added to it while the channel is still
    // inactive.
    EXPECT_EQ(rig.out.channelWritePos(rig.key), pre);
    const std::vector<double> x = rig.play(pre + RATE);
    EXPECT_EQ(soundtest::rms(x, 0, pre), 0.0);
    // Measured over the second half of the audible second. A full sine of amplitude 0.5 has an rms
    // of about 0.35, so 0.2 leaves room for losses in the resynthesis.
    const double steady = soundtest::rms(x, pre + RATE / 2, RATE / 2);
    EXPECT_GT(steady, 0.2) << "a sine of amplitude 0.5";
    // Twenty frames are a small part of the 882-frame triangle, so a sound that faded in from
    // nothing at the first audible block would fail here.
    EXPECT_GT(soundtest::rms(x, pre, 20), 0.5 * steady) << "the first audible block overlaps the pre-roll frames";
    // Starts a tenth of a second after the pre-roll and covers half a second, in which 440 Hz
    // completes 220 whole cycles and the side frequencies below also complete whole ones, such as
    // 195 at 390 Hz. The sides lie one and two block rates from the tone: 440 - 50 = 390, 440 -
    // 100 = 340.
    const int first = pre + RATE / 10, n = RATE / 2;
    EXPECT_NEAR(soundtest::peakFrequency(x, first, n, RATE, 400.0, 480.0), 440.0, 1.0);
    const double tone = soundtest::toneLevel(x, first, n, RATE, 440.0);
    // The 8-bit phase codes leave sidebands near -35 dB; a phase that jumps at
    // each block would put tens of percent there.
    for (double side : {390.0, 490.0, 340.0, 540.0})
        EXPECT_LT(soundtest::toneLevel(x, first, n, RATE, side), 0.03 * tone) << side << " Hz";
}

// Mode 0 is absent because it does not correct the phase, so a held sample would jump at block
// borders; the next test uses it for that very property.
INSTANTIATE_TEST_SUITE_P(PhaseModes, CDurSoundSynthHeld, ::testing::Values(1, 2));

// With the analysis window kind 0 there is no overlap-add: each block is the
// first blockLen values of the inverse FFT of the current sample.
TEST(CDurSoundSynth, WindowKindZeroTakesTheFirstValuesOfTheInverseFFT)
{
    Rig rig;
    std::unique_ptr<CWaveSpectrum> spectrum = sineSpectrum(440.0, 0.2);
    // Must come before init, which derives the synthesis window from the analysis window stored in
    // the spectrum.
    spectrum->setWindow(0, 2.0);
    const CSpecSample &held = spectrum->sample(8);
    // Phase mode 0 corrects nothing, so every block is the same frame.
    ASSERT_TRUE(rig.synth.init(&rig.out, rig.key, false, spectrum.get(), 50.0, 0, 0, &held, nullptr, nullptr, true,
                               nullptr, 10.0, 1.0));
    EXPECT_EQ(rig.synth.synthWindowKind(), CWindowFunc::Rectangle);
    const int pre = preRollFrames(rig.synth, rig.out);
    const std::vector<double> x = rig.play(pre + 3 * 441);
    // The expected block is computed apart from the synthesiser: the held sample's FFT values,
    // transformed back over the full 2048 values, of which the first 441 are compared.
    std::vector<std::complex<double>> frame;
    spectrum->getFFTValues(held, frame);
    CFourierTransform(2048).inverse(frame);
    // The expected values are limited to -1..1 like the output, and the tolerance is one step of a
    // 16-bit sample. Every 20th frame is compared in three blocks, which would differ if a block
    // continued the phase of the one before.
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 441; i += 20)
            EXPECT_NEAR(x[size_t(pre + b * 441 + i)], std::clamp(frame[size_t(i)].real(), -1.0, 1.0), 1.0 / 32767)
                << "block " << b << " frame " << i;
}

// A mix pool starts at a block start + fftSize / 2, continues across blocks and
// ends with its last sample.
TEST(CDurSoundSynth, MixPoolsStartAtTheSampleCentreAndEndWithTheirLastSample)
{
    Rig rig;
    // Amplitude 0 makes the resynthesis contribute nothing, so whatever is heard comes from the
    // pool.
    std::unique_ptr<CWaveSpectrum> spectrum = sineSpectrum(440.0, 0.2, 0.0); // silence
    ASSERT_TRUE(rig.synth.init(&rig.out, rig.key, false, spectrum.get(), 50.0, 2, 1, &spectrum->sample(3), nullptr,
                               nullptr, true, nullptr, 10.0, 1.0));
    CWavePool pool(1000); // longer than two blocks
    pool.setSampleRate(RATE);
    std::fill(pool.samples.begin(), pool.samples.end(), 0.25f);
    // Queued before the channel becomes active. The level 0.25 times the volume 2.0 gives the 0.5
    // looked for below.
    rig.synth.playWavePool(&pool, 2.0);
    const std::vector<double> x = rig.play(RATE);
    int start = 0;
    while (start < int(x.size()) && x[size_t(start)] == 0.0)
        ++start;
    // Stops the test if the pool never sounded, before start is used as an index.
    ASSERT_LT(start, int(x.size()));
    // The pre-roll is whole blocks, so block starts are multiples of 441 from frame 0. Which block
    // picks the pool up is left open: 1024, 1465 and 1906 would all pass.
    EXPECT_EQ((start - 1024) % 441, 0) << "first frame " << start;
    int end = start;
    while (end < int(x.size()) && std::fabs(x[size_t(end)] - 0.5) < 1e-4)
        ++end;
    // A start 1024 - 2 x 441 = 142 frames into a block splits the pool into 299 + 441 + 260 frames
    // over three blocks. A gap, a repeated frame or a wrong level at a border would end the run
    // before 1000.
    EXPECT_EQ(end - start, 1000);
    EXPECT_EQ(soundtest::rms(x, end, int(x.size()) - end), 0.0);
}

// EXPECT_EXIT runs its statement in a child process, so the rig and its threads are built there
// and end with it. The misuse must end that child with code 1 and print the given text.
TEST(CDurSoundSynthDeathTest, ChangeSamplesMisuseEndsTheProgram)
{
    // A running mono synthesiser set up with one sample on channel 0.
    auto misuse = [](const std::function<void(CDurSoundSynth &, const CSpecSample &)> &call) {
        Rig rig;
        std::unique_ptr<CWaveSpectrum> spectrum = sineSpectrum(440.0, 0.2);
        const CSpecSample sample = spectrum->sample(3);
        // If the set-up fails, the lambda returns without the misuse; the child then does not exit
        // as expected and the check fails.
        if (!rig.synth.init(&rig.out, rig.key, false, spectrum.get(), 50.0, 2, 1, &sample, nullptr, nullptr, true,
                            nullptr, 10.0, 1.0))
            return;
        call(rig.synth, sample);
    };
    const CSpecSample shortSample(10);
    const CDurSoundSynth::OvertoneRows rows(1025);
    // A second sample, although init was given one: the number of samples is fixed by init.
    EXPECT_EXIT(misuse([](CDurSoundSynth &s, const CSpecSample &smp) { s.changeSamples(&smp, nullptr, &smp); }),
                ::testing::ExitedWithCode(1), "CDurSoundSynth::changeSamples - Inconsistency error with init");
    // The opposite case: init had a first sample, so it cannot be left out later.
    EXPECT_EXIT(misuse([](CDurSoundSynth &s, const CSpecSample &) { s.changeSamples(nullptr, nullptr, nullptr); }),
                ::testing::ExitedWithCode(1), "CDurSoundSynth::changeSamples - Inconsistency error with init");
    EXPECT_EXIT(misuse([&](CDurSoundSynth &s, const CSpecSample &) { s.changeSamples(&shortSample, nullptr, nullptr); }),
                ::testing::ExitedWithCode(1), "CDurSoundSynth::changeSamples - Invalid sample size");
    // The 1025 rows match the bin count, so the refusal is due to the FFT mode and not to the
    // size.
    EXPECT_EXIT(misuse([&](CDurSoundSynth &s, const CSpecSample &smp) { s.changeSamples(&smp, &rows, nullptr); }),
                ::testing::ExitedWithCode(1),
                "CDurSoundSynth::changeSamples - Use of overtone vector is only possible in none-fft-mode");
    EXPECT_EXIT(misuse([](CDurSoundSynth &s, const CSpecSample &) { s.playWavePool(nullptr, 1.0); }),
                ::testing::ExitedWithCode(1), "CDurSoundSynth::playWavePool - No wave pool specified");
}

TEST(CDurSoundSynthDeathTest, OvertoneMisuseInOscillatorMode)
{
    // The rig and the synthesiser share the stereo flag, and init gets no overtone rows, so it
    // accepts the set-up and the fault first appears in changeSamples.
    auto misuse = [](bool stereo, const CDurSoundSynth::OvertoneRows &rows, bool second) {
        Rig rig(stereo);
        std::unique_ptr<CWaveSpectrum> spectrum = binSpectrum({0.0, 440.0});
        const CSpecSample sample(2);
        if (!rig.synth.init(&rig.out, rig.key, stereo, spectrum.get(), 50.0, 1, 0, &sample, nullptr,
                            second ? &sample : nullptr, false, nullptr, 10.0, 1.0))
            return;
        rig.synth.changeSamples(&sample, &rows, second ? &sample : nullptr);
    };
    // Two rows match the two bins of the spectrum, so the first two calls fail on stereo and on
    // the second sample; three rows fail on the count alone.
    const CDurSoundSynth::OvertoneRows two(2), three(3);
    EXPECT_EXIT(misuse(true, two, false), ::testing::ExitedWithCode(1),
                "CDurSoundSynth::changeSamples - Use of overtone vector is only possible in mono-mode and with one "
                "sample");
    EXPECT_EXIT(misuse(false, two, true), ::testing::ExitedWithCode(1),
                "CDurSoundSynth::changeSamples - Use of overtone vector is only possible in mono-mode and with one "
                "sample");
    EXPECT_EXIT(misuse(false, three, false), ::testing::ExitedWithCode(1),
                "CDurSoundSynth::changeSamples - Invalid size of overtone vector");
}

// ---- oscillator mode

struct OscRow
{
    // One bin frequency and the level it should sound with.
    const char *name;
    double binHz;
    double wantLevel; // amplitude of the output at binHz (0: silence)
};

// Test names in ctest show the row's name, not its bytes.
void PrintTo(const OscRow &r, std::ostream *os)
{
    *os << r.name;
}

// Adds nothing to its base; it separates these rows from the other suites.
class CDurSoundSynthOscillators : public ::testing::TestWithParam<OscRow>
{
};

TEST_P(CDurSoundSynthOscillators, ABinSoundsAtItsFrequencyInsideTheBand)
{
    const OscRow &r = GetParam();
    Rig rig;
    std::unique_ptr<CWaveSpectrum> spectrum = binSpectrum({0.0, r.binHz});
    // Bin 0, at 0 Hz, is left as constructed; the row's frequency belongs to bin 1.
    CSpecSample sample(2);
    // Amplitudes are stored as codes, so 0.5 comes back slightly rounded; the level check allows
    // 0.01 for this.
    sample.bins[1].ampl = encodeAmplCode(0.5);
    ASSERT_TRUE(rig.synth.init(&rig.out, rig.key, false, spectrum.get(), 50.0, 1, 0, &sample, nullptr, nullptr, false,
                               nullptr, 10.0, 1.0))
        << rig.synth.lastError().toStdString();
    // A length of 0 shows that this mode works without an inverse FFT.
    EXPECT_EQ(rig.synth.fftLength(), 0);
    const int pre = preRollFrames(rig.synth, rig.out);
    const std::vector<double> x = rig.play(pre + RATE);
    // A bin outside the band must add nothing at all, so the whole capture is compared with exact
    // zero.
    if (r.wantLevel == 0.0) {
        EXPECT_EQ(soundtest::rms(x, 0, int(x.size())), 0.0);
        return;
    }
    EXPECT_NEAR(soundtest::peakFrequency(x, pre, RATE / 2, RATE, r.binHz - 20.0, r.binHz + 20.0), r.binHz, 0.1);
    EXPECT_NEAR(soundtest::toneLevel(x, pre, RATE / 2, RATE, r.binHz), r.wantLevel, 0.01);
}

// 11020 Hz is still below half the wave rate (11025 Hz) yet must be silent, so the band ends a
// little under that limit; at the bottom it starts above 0.01 Hz.
INSTANTIATE_TEST_SUITE_P(Rows, CDurSoundSynthOscillators,
                         ::testing::Values(OscRow{"Bin440", 440.0, 0.5}, OscRow{"AboveTheBand", 11020.0, 0.0},
                                           OscRow{"BelowTheBand", 0.01, 0.0}),
                         [](const ::testing::TestParamInfo<OscRow> &i) { return i.param.name; });

TEST(CDurSoundSynth, OvertoneRowsSoundTheirHarmonics)
{
    Rig rig;
    std::unique_ptr<CWaveSpectrum> spectrum = binSpectrum({0.0, 200.0});
    CSpecSample sample(2);
    sample.bins[1].ampl = encodeAmplCode(0.5); // only decides that the bin sounds
    CDurSoundSynth::OvertoneRows rows(2);
    // The second index counts harmonics from 0, so index h sounds at (h + 1) times the bin's
    // frequency: 0 is 200 Hz and 2 is 600 Hz.
    rows[1][0] = 0.3;
    rows[1][2] = 0.1; // the third harmonic, 600 Hz
    ASSERT_TRUE(rig.synth.init(&rig.out, rig.key, false, spectrum.get(), 50.0, 1, 0, &sample, &rows, nullptr, false,
                               nullptr, 10.0, 1.0));
    const int pre = preRollFrames(rig.synth, rig.out);
    const std::vector<double> x = rig.play(pre + RATE);
    // The level is the row's 0.3 and not the bin's 0.5, so the rows replace the bin's amplitude.
    // The second harmonic at 400 Hz was not set and must stay silent.
    EXPECT_NEAR(soundtest::toneLevel(x, pre, RATE / 2, RATE, 200.0), 0.3, 0.01);
    EXPECT_NEAR(soundtest::toneLevel(x, pre, RATE / 2, RATE, 400.0), 0.0, 0.01);
    EXPECT_NEAR(soundtest::toneLevel(x, pre, RATE / 2, RATE, 600.0), 0.1, 0.01);
}

// The cyclic pool first sounds one period after the start (the first pre-roll
// frame), scaled by the music's loudness.
TEST(CDurSoundSynth, CyclicMixInFirstSoundsOnePeriodAfterTheStart)
{
    Rig rig;
    std::unique_ptr<CWaveSpectrum> spectrum = binSpectrum({0.0, 440.0});
    CSpecSample sample(2);
    // Quiet music keeps the search below simple: the sine stays near 0.01, far under the threshold
    // of 0.1 that marks the click.
    sample.bins[1].ampl = encodeAmplCode(0.01);
    CWavePool click(10);
    click.setSampleRate(RATE);
    // The mix-in is scaled down by the music's loudness, so the pool needs a large level: 100 x
    // 0.01 gives at most about 1.
    std::fill(click.samples.begin(), click.samples.end(), 100.0f);
    ASSERT_TRUE(rig.synth.init(&rig.out, rig.key, false, spectrum.get(), 50.0, 1, 0, &sample, nullptr, nullptr, false,
                               &click, 0.5, 1.0));
    const std::vector<double> x = rig.play(RATE);
    int first = 0;
    while (first < int(x.size()) && std::fabs(x[size_t(first)]) < 0.1)
        ++first;
    // The period of 0.5 s is 11025 frames, counted from capture frame 0, so the pre-roll is part
    // of it.
    EXPECT_NEAR(first, RATE / 2, 1);
    // gain = volume x envelope; the envelope follows half the sine's
    // peak-to-peak, with a decay of 0.99^2 per block, from the first audible
    // block (the pre-roll is muted) to the click's block.
    const double a = decodeAmplCode(sample.bins[1].ampl);
    // With the click at frame 11025 and a pre-roll of 10 blocks: 11025 / 441 + 1 - 10 = 16 audible
    // blocks, the click's own included. The envelope has then reached 1 - 0.9801^16, about 0.275
    // of the amplitude, so the click is expected near 0.275.
    const int audibleBlocks = first / 441 + 1 - preRollFrames(rig.synth, rig.out) / 441;
    EXPECT_NEAR(x[size_t(first)], 100.0 * a * (1.0 - std::pow(0.9801, audibleBlocks)), 0.01);
}

} // namespace
