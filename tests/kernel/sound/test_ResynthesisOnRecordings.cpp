// Playback of real recordings (made with sox) through their spectra: the
// scheduler with source spectra, the synthesiser and the mixer's capture. The
// resynthesis keeps pitch, order and (with the tempo) the length.
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

#include "ProgramClock.h"
#include "SoundTestSupport.h"
#include "TestSupport.h"
#include "kernel/sound/CDurSoundSynthX.h"
#include "kernel/sound/CSoundCapture.h"
#include "kernel/sound/CSoundOutput.h"
#include "wave/CAudioFileIO.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/WaveSpectrumCalc.h"

using soundtest::channelOf;
using soundtest::peakFrequency;
using soundtest::rms;
using soundtest::toneLevel;
using testing::marisco::makeTempDir;
using testing::marisco::runTool;

namespace {

// The recording made by sox with these arguments after "-n -r 44100 -b 16".
struct Recording
{
    // The reader returns both channels as raw pointers and record() puts them under ownership
    // here. The stereo test requires right to be set before it asks for mode 2.
    std::unique_ptr<CWavePool> left, right;
};

// The first two arguments are the channel option and must stand before the file name, where sox
// reads them as the output's format; the rest are effects and follow it. So "-c 1 synth 1.5 sine
// 440" becomes "-n -r 44100 -b 16 -c 1 r.wav synth 1.5 sine 440".
Recording record(const QStringList &soxArgs)
{
    const QString file = makeTempDir("resynth") + "/r.wav";
    Recording r;
    QString out;
    EXPECT_TRUE(runTool("sox", QStringList{"-n", "-r", "44100", "-b", "16"} + soxArgs.mid(0, 2) + QStringList{file} +
                                   soxArgs.mid(2),
                        &out))
        << out.toStdString();
    CWavePool *p1 = nullptr, *p2 = nullptr;
    QString msg;
    // A helper that returns a value cannot use ASSERT, so a failed read is reported here and the
    // helper still returns what it has.
    EXPECT_TRUE(CAudioFileIO::createWavePoolFromAudioFile(file, true, p1, p2, msg, nullptr)) << msg.toStdString();
    r.left.reset(p1);
    r.right.reset(p2);
    return r;
}

// The document's spectrum of one channel (stereo mode 1 left, 2 right) or of
// a mono recording.
std::unique_ptr<CWaveSpectrum> spectrumOf(const Recording &r, int stereoMode)
{
    QString error;
    // The whole recording is covered, as the last index is inclusive. The left channel must be set
    // even for mode 2, because length and sample rate are read from it.
    std::unique_ptr<CWaveSpectrum> s(Wave_createFFTSpectrumFromPool(
        r.left.get(), r.right.get(), stereoMode, 0, r.left->numSamples() - 1,
        Wave_calcFFTSize(0.1, r.left->getSampleRate()), 100.0, 1, 2.0, true, true, 10000.0, &error, nullptr));
    EXPECT_TRUE(s) << error.toStdString();
    return s;
}

// Plays the spectra once in automatic play from the start, as the sound
// manager sets up a playback (200 ms latency, 50 blocks per second), until
// finished; the captured frames per output channel.
std::vector<std::vector<double>> play(const CWaveSpectrum *s0, const CWaveSpectrum *s1, int phaseMode,
                                      double tempo = 1.0)
{
    // The second spectrum alone decides the channel count; a null one gives a mono playback and a
    // single result vector.
    const bool stereo = s1 != nullptr;
    // Declared before the output that holds its address, so it is destroyed after it.
    CSoundCapture capture;
    CSoundOutput out(&capture);
    // The output runs at the spectrum's rate, so frame counts in the captured data are in that
    // rate and not in the recording's 44100 Hz.
    out.setFormat(QString(), stereo, s0->waveRate(), 10.0, 0.2);
    EXPECT_TRUE(out.start());
    const int key = out.addChannel();
    CDurSoundSynthX sched;
    bool finished = false;
    std::mutex mutex;
    // A direct connection runs the lambda in whichever thread emits the signal, without an event
    // loop. The flag is therefore shared with the waiting thread and guarded by the mutex.
    QObject::connect(
        &sched, &CDurSoundSynthX::si_finished, &sched,
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        },
        Qt::DirectConnection);
    EXPECT_TRUE(sched.init(&out, key, s0, 50.0, phaseMode, 1, 0, s0->numSamples() - 1, stereo, true, stereo, s0, s1,
                           nullptr, nullptr, 0.02))
        << sched.lastError().toStdString();
    sched.playAuto(0, tempo, 0, -1, getTimeSec(), 0.0, out.latencySec());
    // A timeout is only recorded as a failure, so that the scheduler and the output are still
    // stopped below.
    EXPECT_TRUE(soundtest::waitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return finished;
    }));
    QThread::msleep(300); // the tail of the overlap-add
    // The scheduler feeds the output, so it stops first; the captured data is read once both are
    // stopped.
    sched.stop();
    out.stop();
    std::vector<std::vector<double>> channels;
    for (int c = 0; c < (stereo ? 2 : 1); ++c)
        channels.push_back(channelOf(capture.data(), stereo ? 2 : 1, c));
    return channels;
}

// The frames whose 50 ms neighbourhood is louder than a third of the loudest.
std::pair<int, int> audibleRange(const std::vector<double> &x, int rate)
{
    // 50 ms in whole frames, 1102 at 22050 Hz. The loop steps by full windows, so a shorter rest
    // at the end is ignored.
    const int w = rate / 20;
    std::vector<double> levels;
    double top = 0.0;
    for (int i = 0; i + w <= int(x.size()); i += w) {
        levels.push_back(rms(x, i, w));
        top = std::max(top, levels.back());
    }
    // Silence leaves both at -1, because no level is greater than a third of 0; the range then has
    // length 0 and the callers' length checks fail.
    int first = -1, last = -1;
    for (int k = 0; k < int(levels.size()); ++k)
        if (levels[size_t(k)] > top / 3.0) {
            if (first < 0)
                first = k * w;
            // The end is exclusive and moves on with each loud window, so quiet gaps between the
            // first and the last loud window belong to the range.
            last = (k + 1) * w;
        }
    return {first, last};
}

class ResynthesisPhaseMode : public ::testing::TestWithParam<int>
{
};

TEST_P(ResynthesisPhaseMode, A440HzRecordingComesBackAt440Hz)
{
    const Recording r = record({"-c", "1", "synth", "1.5", "sine", "440"});
    std::unique_ptr<CWaveSpectrum> s = spectrumOf(r, 1);
    // The literal 22050 in the steps below is this rate, half that of the recording.
    ASSERT_EQ(s->waveRate(), 22050);
    const std::vector<double> x = play(s.get(), nullptr, GetParam()).front();
    const auto range = audibleRange(x, 22050);
    // More than one second is also what keeps the half-second window around the middle inside the
    // audible range.
    ASSERT_GT(range.second - range.first, 22050) << "about 1.5 s audible";
    const int mid = (range.first + range.second) / 2;
    // The 11025 frames lie around the middle, clear of the fading at both ends.
    EXPECT_NEAR(peakFrequency(x, mid - 11025 / 2, 11025, 22050, 400.0, 480.0), 440.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ResynthesisPhaseMode, ::testing::Values(1, 2));

TEST(Resynthesis, TwoTonesKeepTheirOrder)
{
    const QString dir = makeTempDir("resynth-two");
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", dir + "/a.wav", "synth", "1", "sine", "440"}));
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", dir + "/b.wav", "synth", "1", "sine", "660"}));
    // Given two input files, sox joins them end to end: 440 Hz in the first second, 660 Hz in the
    // second.
    ASSERT_TRUE(runTool("sox", {dir + "/a.wav", dir + "/b.wav", dir + "/ab.wav"}));
    Recording r;
    CWavePool *p1 = nullptr, *p2 = nullptr;
    QString msg;
    ASSERT_TRUE(CAudioFileIO::createWavePoolFromAudioFile(dir + "/ab.wav", true, p1, p2, msg, nullptr));
    r.left.reset(p1);
    std::unique_ptr<CWaveSpectrum> s = spectrumOf(r, 1);
    const std::vector<double> x = play(s.get(), nullptr, 2).front();
    // The time centres of the two tones' energy, in 50 ms steps.
    const int w = 22050 / 20;
    // c sums level times position and m sums the level, so c / m is the level-weighted mean
    // position in frames.
    double c440 = 0.0, m440 = 0.0, c660 = 0.0, m660 = 0.0;
    for (int i = 0; i + w <= int(x.size()); i += w) {
        const double a = toneLevel(x, i, w, 22050, 440.0), b = toneLevel(x, i, w, 22050, 660.0);
        c440 += a * i;
        m440 += a;
        c660 += b * i;
        m660 += b;
    }
    // A tone that is missing altogether would turn the quotient below into 0 / 0.
    ASSERT_GT(m440, 0.0);
    ASSERT_GT(m660, 0.0);
    // Ideal centres are 0.5 s and 1.5 s, 22050 frames apart. Demanding 0.7 of that, 15435 frames,
    // leaves room for blurred edges.
    EXPECT_LT(c440 / m440 + 0.7 * 22050, c660 / m660) << "440 Hz about a second before 660 Hz";
}

TEST(Resynthesis, TempoTwoHalvesTheLengthAtTheSamePitch)
{
    const Recording r = record({"-c", "1", "synth", "2", "sine", "440"});
    std::unique_ptr<CWaveSpectrum> s = spectrumOf(r, 1);
    const std::vector<double> normal = play(s.get(), nullptr, 2, 1.0).front();
    const std::vector<double> fast = play(s.get(), nullptr, 2, 2.0).front();
    const auto n = audibleRange(normal, 22050), f = audibleRange(fast, 22050);
    // Two seconds at tempo 2 should last one, a ratio of 0.5; the bounds allow for the 50 ms grid
    // and the tails.
    const double ratio = double(f.second - f.first) / (n.second - n.first);
    EXPECT_GT(ratio, 0.35);
    EXPECT_LT(ratio, 0.65);
    const int mid = (f.first + f.second) / 2;
    // The window is halved to 5512 frames because the fast playback has only about half the
    // audible length.
    EXPECT_NEAR(peakFrequency(fast, mid - 11025 / 4, 11025 / 2, 22050, 400.0, 480.0), 440.0, 1.0);
}

// Two spectra of a stereo recording (stereo modes 1 and 2) play each side at its pitch.
TEST(Resynthesis, StereoSidesKeepTheirPitches)
{
    // With two channels, sox gives the first tone to the left and the second to the right.
    const Recording r = record({"-c", "2", "synth", "1.5", "sine", "440", "sine", "660"});
    ASSERT_TRUE(r.right);
    std::unique_ptr<CWaveSpectrum> left = spectrumOf(r, 1), right = spectrumOf(r, 2);
    const std::vector<std::vector<double>> x = play(left.get(), right.get(), 2);
    ASSERT_EQ(x.size(), 2u);
    // Measured on the left side alone and used for both, since the two tones last equally long.
    const auto range = audibleRange(x[0], 22050);
    const int first = (range.first + range.second) / 2 - 5512, n = 11025;
    // The search band holds both tones, so exchanged or mixed sides would show up as the wrong
    // peak.
    EXPECT_NEAR(peakFrequency(x[0], first, n, 22050, 400.0, 700.0), 440.0, 1.0);
    EXPECT_NEAR(peakFrequency(x[1], first, n, 22050, 400.0, 700.0), 660.0, 1.0);
    // The other side's tone may reach at most a twentieth of the side's own, which a mere search
    // for the peak would not reveal.
    EXPECT_LT(toneLevel(x[0], first, n, 22050, 660.0), 0.05 * toneLevel(x[0], first, n, 22050, 440.0));
    EXPECT_LT(toneLevel(x[1], first, n, 22050, 440.0), 0.05 * toneLevel(x[1], first, n, 22050, 660.0));
}

} // namespace
