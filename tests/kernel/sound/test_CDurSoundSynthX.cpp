// The resynthesis scheduler with a recording callback on the mixer's capture:
// its set-up checks, automatic play (tempo, end, delayed positions), sample
// mode (order, waiting, forcing) and the hand-over to its synthesiser.
#include "kernel/sound/CDurSoundSynthX.h"

#include <QThread>
#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <functional>
#include <mutex>

#include "ProgramClock.h"
#include "Rounding.h"
#include "SoundTestSupport.h"
#include "kernel/sound/CSoundCapture.h"
#include "kernel/sound/CSoundOutput.h"
#include "wave/CWavePool.h"

using soundtest::waitFor;

namespace {

const int RATE = 22050;

// The format of a 44.1 kHz recording's spectrum: 1025 bins, 100 samples per second.
CWaveSpectrum fftFormat(int numSamples = 0, int bins = 1025)
{
    CWaveSpectrum s;
    s.setSize(numSamples, bins);
    s.setFrqsFFT(RATE, 2 * bins - 2);
    s.setWaveRate(RATE);
    s.setIsFFT(true);
    s.setSpecSampleRate(100.0);
    s.setWindow(1, 2.0);
    return s;
}

// What the callback and the signals saw, with the program clock of each.
struct Record
{
    struct Event
    {
        double time;
        int sample;
    };
    std::mutex mutex;
    std::vector<Event> fetched, positions;
    std::vector<double> finished;
    // Appends a pool of 0.5 to the mix pools of the fetch with this number (1 = first).
    int poolAtFetch = 0;
    CWavePool pool{200};

    Record()
    {
        pool.setSampleRate(RATE);
        std::fill(pool.samples.begin(), pool.samples.end(), 0.5f);
    }
    static void callback(void *data, int sample, CSpecSample &, CSpecSample &, std::vector<CDurSoundXMixPool> &pools)
    {
        Record *r = static_cast<Record *>(data);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->fetched.push_back({getTimeSec(), sample});
        if (int(r->fetched.size()) == r->poolAtFetch)
            pools.push_back({&r->pool, 1.0});
    }
    void connect(CDurSoundSynthX &x)
    {
        QObject::connect(
            &x, &CDurSoundSynthX::si_playPos, &x,
            [this](int s) {
                std::lock_guard<std::mutex> lock(mutex);
                positions.push_back({getTimeSec(), s});
            },
            Qt::DirectConnection);
        QObject::connect(
            &x, &CDurSoundSynthX::si_finished, &x,
            [this] {
                std::lock_guard<std::mutex> lock(mutex);
                finished.push_back(getTimeSec());
            },
            Qt::DirectConnection);
    }
    template <class T> T locked(const std::function<T()> &f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return f();
    }
    std::vector<Event> fetchedCopy() { return locked<std::vector<Event>>([&] { return fetched; }); }
};

struct Rig
{
    Rig() : out(&capture)
    {
        out.setFormat(QString(), false, RATE, 10.0, 0.2);
        started = out.start();
        key = out.addChannel();
        record.connect(sched);
    }
    ~Rig()
    {
        sched.stop();
        out.stop();
    }
    bool initCallback(int first, int last, double synthRate = 50.0, double notifyInterval = 0.02)
    {
        return sched.init(&out, key, &format, synthRate, 2, 1, first, last, false, true, false, nullptr, nullptr,
                          &Record::callback, &record, notifyInterval);
    }
    CSoundCapture capture;
    CSoundOutput out;
    CWaveSpectrum format = fftFormat();
    Record record;
    CDurSoundSynthX sched;
    bool started = false;
    int key = 0;
};

// ---- set-up

struct InitArgs
{
    bool output = true;
    CWaveSpectrum *format = nullptr;
    double synthRate = 50.0;
    int first = 0, last = 9;
    bool use0 = true, use1 = false;
    const CWaveSpectrum *spectrum0 = nullptr, *spectrum1 = nullptr;
    bool callback = false;
    double notifyInterval = 0.02;
};

struct InitRow
{
    const char *name;
    std::function<void(InitArgs &, CWaveSpectrum &format, CWaveSpectrum &source)> change;
    const char *error;
};

// Test names in ctest show the row's name, not its bytes.
void PrintTo(const InitRow &r, std::ostream *os)
{
    *os << r.name;
}

class CDurSoundSynthXInit : public ::testing::TestWithParam<InitRow>
{
};

TEST_P(CDurSoundSynthXInit, ChecksInOrderWithTheirTexts)
{
    Rig rig;
    CWaveSpectrum source = fftFormat(10);
    InitArgs a;
    a.format = &rig.format;
    a.spectrum0 = &source;
    GetParam().change(a, rig.format, source);
    EXPECT_FALSE(rig.sched.init(a.output ? &rig.out : nullptr, rig.key, a.format, a.synthRate, 2, 1, a.first, a.last,
                                a.use1, a.use0, a.use1, a.spectrum0, a.spectrum1,
                                a.callback ? &Record::callback : nullptr, &rig.record, a.notifyInterval));
    EXPECT_EQ(rig.sched.lastError(), QString(GetParam().error));
    rig.sched.playAuto(0, 1.0, 0, -1, getTimeSec(), 0.0, 0.0);
    EXPECT_FALSE(rig.sched.isRunning()) << "a refused set-up does not play";
}

using A = InitArgs;
using S = CWaveSpectrum;

INSTANTIATE_TEST_SUITE_P(
    Rows, CDurSoundSynthXInit,
    ::testing::Values(
        InitRow{"NoOutput", [](A &a, S &, S &) { a.output = false; }, "Fehler: Kein Sound-Gerät angegeben."},
        InitRow{"NoOutputBeforeNoFormat",
                [](A &a, S &, S &) {
                    a.output = false;
                    a.format = nullptr;
                },
                "Fehler: Kein Sound-Gerät angegeben."},
        InitRow{"NoFormat", [](A &a, S &, S &) { a.format = nullptr; }, "Fehler: Kein Format-Spektrum angegeben."},
        InitRow{"FormatNotFFT", [](A &, S &f, S &) { f.setIsFFT(false); },
                "Fehler: Format-Spektrum muss FFT-Spektrum sein."},
        InitRow{"FormatBinsGiveNoPowerOfTwo", [](A &, S &f, S &) { f.setNumFrqs(1000); },
                "Fehler: Format-Spektrum muss FFT-Spektrum sein."},
        InitRow{"FormatOfOtherRate", [](A &, S &f, S &) { f.setWaveRate(44100); },
                "Fehler: Format-Spektrum hat andere Sample-Rate als Sound-Gerät."},
        InitRow{"SynthRateNotPositive", [](A &a, S &, S &) { a.synthRate = 0.0; },
                "Fehler: Ungültige Syntheserate."},
        InitRow{"LastBeforeFirst",
                [](A &a, S &, S &) {
                    a.first = 5;
                    a.last = 4;
                },
                "Fehler: Ungültiger Spektrum-Sample-Bereich."},
        InitRow{"NoChannel", [](A &a, S &, S &) { a.use0 = false; }, "Fehler: Kein Kanal angegeben."},
        InitRow{"CallbackWithASpectrum", [](A &a, S &, S &) { a.callback = true; },
                "Fehler: Inkonsistenz Kanalangabe/Callback."},
        InitRow{"Channel0WithoutSpectrum", [](A &a, S &, S &) { a.spectrum0 = nullptr; },
                "Fehler: Inkonsistenz Kanal 0."},
        InitRow{"Spectrum1WithoutChannel1", [](A &a, S &, S &s) { a.spectrum1 = &s; },
                "Fehler: Inkonsistenz Kanal 1."},
        InitRow{"Spectrum0NotFFT", [](A &, S &, S &s) { s.setIsFFT(false); }, "Fehler: Format-Inkonsistenz Kanal 0."},
        InitRow{"Spectrum0OfOtherBins", [](A &, S &, S &s) { s.setNumFrqs(513); },
                "Fehler: Format-Inkonsistenz Kanal 0."},
        InitRow{"Spectrum1OfOtherBins",
                [](A &a, S &, S &s) {
                    static S other = fftFormat(10, 513);
                    a.use1 = true;
                    a.spectrum1 = &other;
                    (void)s;
                },
                "Fehler: Format-Inkonsistenz Kanal 1."},
        InitRow{"RangeBeforeTheSource", [](A &a, S &, S &) { a.first = -1; },
                "Fehler: Ungültiger Spektrum-Sample-Bereich."},
        InitRow{"RangePastTheSource", [](A &a, S &, S &) { a.last = 10; },
                "Fehler: Ungültiger Spektrum-Sample-Bereich."},
        InitRow{"NegativeNotifyInterval", [](A &a, S &, S &) { a.notifyInterval = -0.01; },
                "Fehler: Ungültiges Benachrichtigungs-Intervall."}),
    [](const ::testing::TestParamInfo<InitRow> &i) { return i.param.name; });

// ---- automatic play

class CDurSoundSynthXAuto : public ::testing::TestWithParam<double>
{
};

// Samples follow u = round(tempo x (heard - start - notifyDelay) x R) + start
// sample with R = 100, where heard is when the sample's block is heard; past the
// last sample: silence, the last position once, then finished. Positions come
// when their sample is heard; a sample is fetched no earlier than the output
// needs it (one latency and a few blocks ahead).
TEST_P(CDurSoundSynthXAuto, SamplesFollowTheClockAtTheTempoAndEndOnce)
{
    // The range lasts 1.5 s at tempo 2: long enough for several fetches even when
    // the first one, which sets the synthesiser up, is slow (sanitizers, load).
    const double tempo = GetParam(), notifyDelay = 0.1;
    const int first = 5, last = 304;
    Rig rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.initCallback(first, last));
    const double start = getTimeSec();
    rig.sched.playAuto(first, tempo, 0, -1, start, 0.0, notifyDelay);
    ASSERT_TRUE(waitFor([&] { return rig.record.locked<bool>([&] { return !rig.record.finished.empty(); }); }));
    QThread::msleep(100); // time for anything wrongly sent after the end
    rig.sched.stop();

    const std::vector<Record::Event> fetched = rig.record.fetchedCopy();
    ASSERT_GE(fetched.size(), 2u);
    const double lead = 0.2 + 0.1; // the output's latency and a few blocks
    bool inOrder = true, notAhead = true;
    for (size_t i = 0; i < fetched.size(); ++i) {
        const Record::Event &e = fetched[i];
        inOrder = inOrder && (i == 0 || e.sample >= fetched[i - 1].sample) && e.sample >= first && e.sample <= last;
        notAhead = notAhead && e.sample <= roundHalfAway(tempo * (e.time - start + lead) * 100.0) + first;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(notAhead);

    std::lock_guard<std::mutex> lock(rig.record.mutex);
    ASSERT_GE(rig.record.positions.size(), 2u);
    // The reported samples advance at the tempo.
    const Record::Event &p0 = rig.record.positions.front(), &p1 = rig.record.positions.back();
    EXPECT_NEAR((p1.sample - p0.sample) / (p1.time - p0.time), tempo * 100.0, tempo * 10.0);
    EXPECT_EQ(rig.record.finished.size(), 1u);
    EXPECT_EQ(rig.record.positions.back().sample, last) << "the last sample is reported";
    int lastCount = 0;
    for (size_t i = 0; i < rig.record.positions.size(); ++i) {
        const Record::Event &p = rig.record.positions[i];
        lastCount += p.sample == last;
        EXPECT_GE(p.time, start + (p.sample - first - 0.5) / (tempo * 100.0) + notifyDelay) << "position " << p.sample;
        EXPECT_TRUE(i == 0 || p.sample > rig.record.positions[i - 1].sample);
    }
    EXPECT_EQ(lastCount, 1);
    EXPECT_GE(rig.record.finished.front(), rig.record.positions.back().time);
    EXPECT_GE(rig.record.finished.front(), start + (last + 1 - first - 0.5) / (tempo * 100.0) + notifyDelay);
}

INSTANTIATE_TEST_SUITE_P(Tempo, CDurSoundSynthXAuto, ::testing::Values(1.0, 2.0));

TEST(CDurSoundSynthX, AtMostOneNewSamplePerBlockPeriod)
{
    Rig rig;
    // 2 blocks per second: the synthesiser refuses blocks longer than its FFT,
    // playback stays silent, but the scheduler fetches at its pace all the same.
    ASSERT_TRUE(rig.initCallback(0, 1000, 2.0));
    const double t0 = getTimeSec();
    rig.sched.playAuto(0, 1.0, 0, -1, t0, 0.0, 0.0);
    QThread::msleep(1300);
    rig.sched.stop();
    const double t1 = getTimeSec();
    const size_t fetches = rig.record.fetchedCopy().size();
    EXPECT_GE(fetches, 1u);
    EXPECT_LE(fetches, size_t((t1 - t0) / 0.5) + 1);
}

// ---- sample mode

TEST(CDurSoundSynthX, SampleModeRequestsInOrderFutureOnesWaitForcedOnesRefetch)
{
    Rig rig;
    ASSERT_TRUE(rig.initCallback(0, 99));
    const double now = getTimeSec();
    rig.sched.playSample(10, now, false);
    rig.sched.playSample(20, now + 0.3, false);
    ASSERT_TRUE(waitFor([&] { return rig.record.fetchedCopy().size() >= 2; }));
    std::vector<Record::Event> f = rig.record.fetchedCopy();
    EXPECT_EQ(f[0].sample, 10);
    EXPECT_EQ(f[1].sample, 20);
    EXPECT_GE(f[1].time, now + 0.3) << "a request waits for its time";

    // The same sample again is not fetched again unless forced; the marker 30
    // shows that the first request was taken.
    rig.sched.playSample(20, getTimeSec(), false);
    rig.sched.playSample(30, getTimeSec() + 0.05, false);
    ASSERT_TRUE(waitFor([&] { return rig.record.fetchedCopy().size() >= 3; }));
    rig.sched.playSample(30, getTimeSec(), true);
    ASSERT_TRUE(waitFor([&] { return rig.record.fetchedCopy().size() >= 4; }));
    // Out of range: clamped; the smallest int: silence, which needs no callback.
    rig.sched.playSample(500, getTimeSec(), false);
    ASSERT_TRUE(waitFor([&] { return rig.record.fetchedCopy().size() >= 5; }));
    rig.sched.playSample(INT_MIN, getTimeSec(), false);
    QThread::msleep(100);
    rig.sched.stop();
    f = rig.record.fetchedCopy();
    std::vector<int> samples;
    for (const Record::Event &e : f)
        samples.push_back(e.sample);
    EXPECT_EQ(samples, (std::vector<int>{10, 20, 30, 30, 99}));
    std::lock_guard<std::mutex> lock(rig.record.mutex);
    EXPECT_TRUE(rig.record.positions.empty()) << "no positions in sample mode";
}

// The first fetch sets the synthesiser up and activates the channel; its mix
// pools are not used. Later pools sound. stop deactivates the channel.
TEST(CDurSoundSynthX, FirstFetchSetsUpLaterPoolsSoundStopDeactivates)
{
    for (int poolAt : {1, 2}) {
        Rig rig;
        rig.record.poolAtFetch = poolAt;
        ASSERT_TRUE(rig.initCallback(0, 99));
        rig.sched.playSample(10, getTimeSec(), false);
        ASSERT_TRUE(waitFor([&] { return rig.record.fetchedCopy().size() >= 1; }));
        rig.sched.playSample(11, getTimeSec(), false);
        ASSERT_TRUE(waitFor([&] { return rig.capture.frames() >= RATE; })) << "the channel is active";
        rig.sched.stop();
        const std::vector<double> x = soundtest::channelOf(rig.capture.data(), 1, 0);
        const double level = soundtest::rms(x, 0, int(x.size()));
        if (poolAt == 1)
            EXPECT_EQ(level, 0.0) << "the first fetch's pool is not used";
        else
            EXPECT_GT(level, 0.0) << "a later fetch's pool sounds";
        const qint64 frames = rig.capture.frames();
        QThread::msleep(200);
        EXPECT_EQ(rig.capture.frames(), frames) << "nothing more reaches the device once stopped";
    }
}

} // namespace
