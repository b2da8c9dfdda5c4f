// Overtone profiles, the harmonic template, coding of carpet samples, the
// carpet computation on computed spectra, the background amplitude and the
// standard pitch and the key.
#include "CBackgrWorkProt.h"
#include "TestSupport.h"
#include "wave/CAudioFileIO.h"
#include "ValueCodeTables.h"
#include "wave/COTProfileFormat.h"
#include "wave/CToneCarpet.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/KeyRecog.h"
#include "wave/OTMap.h"
#include "wave/ToneRecog.h"
#include "wave/WaveSpectrumCalc.h"

#include <gtest/gtest.h>

#include "BoundRecog.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>

namespace {

// The rate of the synthetic pools. carpetOf also uses it for the FFT size of its recordings, so it
// must agree with the 44100 given to sox there.
const int kRate = 44100;

// Builds a row of 16 partials from the values given and fills the rest with zeros. At most 16
// values may be passed, since the copying loop has no bound of its own.
COTProfileRow rowOf(std::initializer_list<double> v)
{
    COTProfileRow r;
    int j = 0;
    for (double x : v)
        r[j++] = x;
    for (; j < 16; ++j)
        r[j] = 0.0;
    return r;
}

// One call treats three rows, each on its own: the natural tone survives, the other two are
// emptied. Emptied rows stay in the profile, so row numbers still stand for tone steps.
TEST(HarmonicTemplate, KeepsFallingRowsAndRemovesOthers)
{
    COTProfile p;
    // A natural tone: falling partials.
    p.push_back(rowOf({1.0, 0.8, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1}));
    // Rising partials correlate negatively with the template.
    p.push_back(rowOf({0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.8, 1.0}));
    // First strong partial is the fifth.
    p.push_back(rowOf({0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0}));
    applyHarmonicTemplate(p);
    EXPECT_GT(p[0][0], 0.0);
    EXPECT_GT(p[0][1], 0.0);
    for (int j = 0; j < 16; ++j) {
        EXPECT_EQ(p[1][j], 0.0) << j;
        EXPECT_EQ(p[2][j], 0.0) << j;
    }
}

// The row sums to 8.5 and partial 2 holds 6.0 of it, more than half. Its neighbours are 1.0 and
// 0.5, so it falls to 0.5, the value of partial 3. The checks compare partials with each other, so
// a common scaling of the row would not upset them.
TEST(HarmonicTemplate, CutsADominatingPartialToItsSmallerNeighbour)
{
    COTProfile p{rowOf({1.0, 6.0, 0.5, 0.4, 0.3, 0.2, 0.1})};
    applyHarmonicTemplate(p);
    // Partial 2 held more than half of the row: it is cut to min(partial 1, partial 3).
    EXPECT_DOUBLE_EQ(p[0][1], p[0][2]);
    EXPECT_LT(p[0][1], p[0][0]);
}

// A small grid: 2 pitches, 1 step per semitone.
struct SmallGrid : ::testing::Test
{
    // gtest builds a new fixture for each test, so weights and amplitudes set in one test do not
    // reach the next.
    void SetUp() override
    {
        // Partial 16 lies 48 semitones above its fundamental, for pitch 61 at 109. The extended
        // range up to 111 therefore holds every partial of both rows.
        fmt.initExtToneScala(60, 61, 61 + 50, 1, 440.0);
        map = buildOTMap(fmt, fmt);
        // The profile spans the extended steps, where partials may lie, while the weights have
        // rows only for the possible fundamentals. Each test then sets just the values it needs.
        profile.assign(size_t(fmt.numExtSteps), 0.0);
        plaus.assign(size_t(fmt.numSteps), COTProfileRow());
    }
    COTProfileFormat fmt;
    OTMap map;
    std::vector<double> profile;
    COTProfile plaus;
    COTProfile out;
};

// The fifth argument selects the strategy, here 0. Doubling a frequency moves it 12 semitones, so
// at one step per semitone step 12 is partial 2 of row 0, stored at index [0][1].
TEST_F(SmallGrid, WinnerTakesAllGivesTheStepToTheMostPlausibleFundamental)
{
    // Step 12 is partial 2 of row 0 (offset 12) and the fundamental... of no row
    // (rows 0 and 1 only); step 1 is partial 1 of row 1 only.
    profile[12] = 3.0;
    plaus[0][1] = 0.7;
    getOTProfileFromToneProfileMapOT(fmt, fmt, map, profile, 0, plaus, out, nullptr);
    ASSERT_EQ(out.size(), size_t(2));
    EXPECT_DOUBLE_EQ(out[0][1], 3.0);
    // All weights zero: nobody receives it.
    plaus[0][1] = 0.0;
    // The same output object is passed again. The 3.0 of the first call must not remain, so the
    // call has to reset what it was given.
    getOTProfileFromToneProfileMapOT(fmt, fmt, map, profile, 0, plaus, out, nullptr);
    EXPECT_DOUBLE_EQ(out[0][1], 0.0);
}

// Strategy 1 shares out a step by weight. Step 1 is the fundamental of row 1, so its 2.0 can only
// show up in out[1][0], and each call below changes only the weight or the boost.
TEST_F(SmallGrid, ProportionalSharesAndSupplement)
{
    profile[1] = 2.0;
    plaus[1][0] = 1e-5; // below the share threshold
    getOTProfileFromToneProfileMapOT(fmt, fmt, map, profile, 1, plaus, out, nullptr);
    EXPECT_DOUBLE_EQ(out[1][0], 0.0);
    // The weight is still too small for a share, so what arrives now comes from the boost alone.
    // These limits let the whole 2.0 through, while those of the next boost let nothing through.
    MapOTBoost full{5.0, -10, 0};
    getOTProfileFromToneProfileMapOT(fmt, fmt, map, profile, 1, plaus, out, &full);
    EXPECT_DOUBLE_EQ(out[1][0], 2.0);
    MapOTBoost none{5.0, 1, 5};
    getOTProfileFromToneProfileMapOT(fmt, fmt, map, profile, 1, plaus, out, &none);
    EXPECT_DOUBLE_EQ(out[1][0], 0.0);
    // With a full weight and no boost the only claimant receives the whole amplitude.
    plaus[1][0] = 1.0;
    getOTProfileFromToneProfileMapOT(fmt, fmt, map, profile, 1, plaus, out, nullptr);
    EXPECT_DOUBLE_EQ(out[1][0], 2.0);
}

// EXPECT_EXIT runs its statement in a child process, so the program's end is seen there and the
// test carries on with its own objects unchanged. The profile has 3 values instead of numExtSteps,
// and 2 is not a known strategy.
TEST_F(SmallGrid, BadSizesEndTheProgram)
{
    std::vector<double> shortProfile(3, 0.0);
    EXPECT_EXIT(getOTProfileFromToneProfile(fmt, shortProfile, out), ::testing::ExitedWithCode(1),
                "getOTProfileFromToneProfile - Invalid tone profile size");
    EXPECT_EXIT(getOTProfileFromToneProfileMapOT(fmt, fmt, map, profile, 2, plaus, out, nullptr),
                ::testing::ExitedWithCode(1), "getOTProfileFromToneProfileMapOT - Invalid map strategy");
}

TEST(CarpetSampleCoding, MonoAndStereoRows)
{
    // Row 0 is silent and must yield no entry. Row 1 has the amplitude sqrt(0.25 + 0.25), about
    // 0.707, and becomes the only entry, with tone step 1.
    COTProfile plain{rowOf({0.0}), rowOf({0.5, 0.5})};
    plain[0][0] = 0.0;
    COTProfile onset{rowOf({0.0}), rowOf({0.0})};
    onset[0][0] = 0.0;
    onset[1][0] = 0.0;
    CToneCarpetSample s;
    // Index 0 is the left or only channel, index 1 the right one; a null there makes the sample
    // mono.
    const COTProfile *p[2] = {&plain, nullptr};
    const COTProfile *o[2] = {&onset, nullptr};
    s.setFromProfiles(p, o);
    ASSERT_EQ(s.entries.size(), size_t(1));
    const CToneCarpetEntry &e = s.entries[0];
    EXPECT_EQ(e.toneStep, 1);
    EXPECT_EQ(e.amplCode[0], encodeAmplCode(std::sqrt(0.5)));
    EXPECT_EQ(e.onsetCode[0], encodeAmplCode(0.0));
    // A missing right channel is marked by code 0, which is not the way silence is written: a
    // silent value gets encodeAmplCode(0.0).
    EXPECT_EQ(e.amplCode[1], 0);
    EXPECT_EQ(e.onsetCode[1], 0);
    // The expected value is about 0.707, not the 0.5 in the row, so the partial is not coded as it
    // stands.
    EXPECT_EQ(e.harmonicCodes[0], encodeAmplCode(std::sqrt(0.5)));
    EXPECT_EQ(e.harmonicCodes[2], encodeAmplCode(0.0));

    // The right channel has amplitudes but no onsets. Either both of its structures are given or
    // neither is.
    const COTProfile *p2[2] = {&plain, &plain};
    const COTProfile *o2[2] = {&onset, nullptr};
    EXPECT_EXIT(s.setFromProfiles(p2, o2), ::testing::ExitedWithCode(1),
                "CToneCarpetSample::setFromProfiles - There must be specified both or no R-channel structures");
    // One onset row faces two amplitude rows, and the two must match row for row.
    COTProfile shortRows{rowOf({1.0})};
    const COTProfile *o4[2] = {&shortRows, nullptr};
    EXPECT_EXIT(s.setFromProfiles(p, o4), ::testing::ExitedWithCode(1),
                "CToneCarpetSample::setFromProfiles - Vector length inconsistency");
    const COTProfile *none[2] = {nullptr, nullptr};
    EXPECT_EXIT(s.setFromProfiles(none, o), ::testing::ExitedWithCode(1),
                "CToneCarpetSample::setFromProfiles - No \\[0\\] structures specified");
    // The same sample is filled a second time and must again hold one entry, not two: a call
    // replaces the earlier entries. Equal input on both sides must give equal codes.
    const COTProfile *o3[2] = {&onset, &onset};
    s.setFromProfiles(p2, o3);
    ASSERT_EQ(s.entries.size(), size_t(1));
    EXPECT_EQ(s.entries[0].amplCode[1], s.entries[0].amplCode[0]);
    EXPECT_FALSE(s.entries[0].isMono());
}

// Adds six partials per frequency, partial h with amplitude 0.1 / h: 440 Hz comes with 880 Hz at
// 0.05 and so on up to 2640 Hz. An empty list gives silence. The pool is local and is gone on
// return, so the spectrum must be usable without it.
std::unique_ptr<CWaveSpectrum> analyse(const std::vector<double> &frqs, double seconds)
{
    CWavePool pool;
    pool.setSampleRate(kRate);
    // The sample count has to be set before the loop, which writes into the pool by index.
    pool.setNumSamples(int(seconds * kRate));
    for (int i = 0; i < pool.numSamples(); ++i) {
        const double t = double(i) / kRate;
        double v = 0.0;
        for (double f : frqs) {
            // A tone with falling partials.
            for (int h = 1; h <= 6; ++h)
                v += 0.1 / h * std::sin(2.0 * M_PI * f * h * t);
        }
        pool.samples[size_t(i)] = float(v);
    }
    QString error;
    std::unique_ptr<CWaveSpectrum> spec(Wave_createDocumentSpectrum(&pool, nullptr, &error, nullptr));
    // ASSERT macros work only in functions returning void, so a failure is recorded here and a
    // null pointer goes back to the caller.
    EXPECT_TRUE(spec) << error.toStdString();
    return spec;
}

std::unique_ptr<BoundRecog> bind(const std::vector<double> &frqs, double seconds)
{
    return bindRecog(analyse(frqs, seconds));
}

// Refuses to go on at the first report. The calculations called with it are expected to stop and
// return 2.
class CancelProt : public CBackgrWorkProt
{
public:
    bool report(double) override { return false; }
};

TEST(CarpetOnSpectrum, HarmonicA4ClustersAtItsStepAndGivesItsPitch)
{
    auto b = bind({440.0}, 0.5);
    ASSERT_TRUE(b);
    // The middle of the tone lies away from its abrupt start and end.
    const int mid = b->carpet.numSamples() / 2;
    ASSERT_TRUE(b->recog.calcCarpet(0, b->carpet.numSamples() - 1, nullptr));
    const auto &entries = b->carpet.samples()[size_t(mid)].entries;
    ASSERT_FALSE(entries.empty());
    const CToneCarpetEntry *best = &entries[0];
    for (const CToneCarpetEntry &e : entries)
        if (decodeAmplCode(e.amplCode[0]) > decodeAmplCode(best->amplCode[0]))
            best = &e;
    // A4 is pitch 69, so its semitone covers steps 480 to 489 with the middle at 484.5. Steps 483
    // to 486 are accepted.
    EXPECT_NEAR(best->toneStep, 484.5, 1.5);

    double frq = 0.0;
    double dev = -1.0;
    ASSERT_EQ(b->recog.calcStdPitchFrq(-1, 0, b->carpet.numSamples() - 1, frq, dev, nullptr), 0);
    EXPECT_NEAR(frq, 440.0, 2.0);

    std::vector<double> bg;
    // With k = 0 the smallest amplitude of five samples counts, so a value above zero means that
    // some step of A4 sounds through the whole window.
    b->recog.getCarpetBackgrAmpl(mid, -1, 5, 0, bg);
    ASSERT_EQ(int(bg.size()), b->recog.numPitches());
    EXPECT_GT(bg[69 - 21], 0.0);
    // At the last sample the window holds one real sample and zeros.
    b->recog.getCarpetBackgrAmpl(b->carpet.numSamples() - 1, -1, 3, 1, bg);
    for (double v : bg)
        EXPECT_EQ(v, 0.0);
}

TEST(CarpetOnSpectrum, SilenceGivesAnEmptyCarpetAndNoPitch)
{
    auto b = bind({}, 0.3);
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->recog.calcCarpet(0, b->carpet.numSamples() - 1, nullptr));
    for (const CToneCarpetSample &s : b->carpet.samples())
        EXPECT_TRUE(s.entries.empty());
    // The preset 440 Hz must still be there afterwards: a return of 1 leaves the frequency
    // untouched.
    double frq = 440.0;
    double dev = 0.0;
    EXPECT_EQ(b->recog.calcStdPitchFrq(-1, 0, b->carpet.numSamples() - 1, frq, dev, nullptr), 1);
    EXPECT_EQ(frq, 440.0);
    EXPECT_EXIT(b->recog.calcCarpet(1, 0, nullptr), ::testing::ExitedWithCode(1),
                "ToneRecog::calcCarpet - Invalid sample area");
    std::vector<double> bg;
    // Ranks count from 0, so a window of 3 allows 0 to 2, and 3 is the first one refused.
    EXPECT_EXIT(b->recog.getCarpetBackgrAmpl(0, -1, 3, 3, bg),
                ::testing::ExitedWithCode(1), "ToneRecog::getCarpetBackgrAmpl - Invalid k value");
}

// The carpet is written by hand, without calcCarpet, to fix the position inside the semitone. The
// ten steps of a semitone centre at 4.5, so step 5 lies half a tenth, or 5 cents, above: 440 *
// 2^(0.05 / 12) = 441.2726 Hz.
TEST(StdPitch, EntriesAtStepFiveOfTheirSemitoneGiveTheCentrePitch)
{
    auto b = bind({}, 0.3);
    ASSERT_TRUE(b);
    for (int s = 0; s < b->carpet.numSamples(); ++s) {
        CToneCarpetEntry e;
        // Strength and pitch change from sample to sample, but the place within the semitone does
        // not, so neither may move the result and the deviation must be 0.
        e.amplCode[0] = encodeAmplCode(0.2 + 0.01 * s);
        e.toneStep = qint16(10 * (s % 40) + 5);
        b->carpet.samples()[size_t(s)].entries = {e};
    }
    double frq = 0.0;
    double dev = -1.0;
    ASSERT_EQ(b->recog.calcStdPitchFrq(-1, 0, b->carpet.numSamples() - 1, frq, dev, nullptr), 0);
    EXPECT_NEAR(frq, 441.2726, 1e-4);
    EXPECT_NEAR(dev, 0.0, 1e-6);

    CancelProt cancel;
    // Values no calculation would return show that a cancelled call writes to neither output.
    double f2 = -7.0;
    double d2 = -7.0;
    EXPECT_EQ(b->recog.calcStdPitchFrq(-1, 0, b->carpet.numSamples() - 1, f2, d2, &cancel), 2);
    EXPECT_EQ(f2, -7.0);
    EXPECT_EQ(d2, -7.0);
}

// A recording made by sox, read as the document reads it (channels apart), its
// spectrum (channels apart too when stereo) and carpet.
struct FromFile
{
    // The arrays are indexed by channel, and for a mono file the second element stays null. The
    // recogniser comes last and so is destroyed first, before the carpet and spectra it was given.
    std::unique_ptr<CWavePool> pool[2];
    std::unique_ptr<CWaveSpectrum> spec[2];
    CToneCarpet carpet;
    ToneRecog recog;
};

// The arguments follow the output file name, so sox reads them as effects, and these also decide
// the number of channels. Null comes back when sox, the reader or a spectrum fails; callers must
// check it first.
std::unique_ptr<FromFile> carpetOf(const QStringList &soxArgs)
{
    const QString dir = testing::marisco::makeTempDir("carpet");
    const QString wav = dir + "/x.wav";
    QStringList args{"-n", "-r", "44100", "-b", "16", wav};
    args << soxArgs;
    if (!testing::marisco::runTool("sox", args))
        return nullptr;
    // The struct lives on the heap, so the addresses passed to init stay valid when the pointer is
    // returned to the test.
    auto f = std::make_unique<FromFile>();
    CWavePool *a = nullptr;
    CWavePool *b = nullptr;
    QString msg;
    if (!CAudioFileIO::createWavePoolFromAudioFile(wav, true, a, b, msg, nullptr))
        return nullptr;
    f->pool[0].reset(a);
    f->pool[1].reset(b);
    for (int c = 0; c < 2; ++c) {
        if (!f->pool[c])
            continue;
        QString error;
        // Each channel gets a spectrum from its own pool, unlike analyse above, which has a single
        // pool to work from.
        f->spec[c].reset(Wave_createFFTSpectrumFromPool(
            f->pool[c].get(), nullptr, 1, 0, f->pool[c]->numSamples() - 1,
            Wave_calcFFTSize(0.1, kRate), 100.0, 1, 2.0, true, true, 10000.0, &error, nullptr));
        if (!f->spec[c])
            return nullptr;
    }
    // The carpet takes its channel and sample counts from the spectra, and both are set before the
    // recogniser is bound to it.
    f->carpet.setNumChan(f->spec[1] ? 2 : 1);
    f->carpet.setNumSamples(f->spec[0]->numSamples());
    f->recog.init(f->spec[0].get(), f->spec[1].get(), &f->carpet, 21, 108, 440.0);
    return f;
}

// The steps of the n strongest entries of a sample.
std::vector<int> strongest(const CToneCarpetSample &s, size_t n)
{
    // Sorting works on a copy, so the entries in the carpet keep their order.
    std::vector<CToneCarpetEntry> e = s.entries;
    std::sort(e.begin(), e.end(), [](const CToneCarpetEntry &x, const CToneCarpetEntry &y) {
        return decodeAmplCode(x.mixAmplCode()) > decodeAmplCode(y.mixAmplCode());
    });
    std::vector<int> steps;
    // A sample with fewer than n entries gives a shorter list, and an empty one gives none.
    for (size_t i = 0; i < e.size() && i < n; ++i)
        steps.push_back(e[i].toneStep);
    return steps;
}

// Accepts two tenths of a semitone either way: for step 395 that is 393 to 397.
bool nearAny(const std::vector<int> &steps, int step)
{
    for (int s : steps)
        if (std::abs(s - step) <= 2)
            return true;
    return false;
}

TEST(CarpetOfRecording, PluckedA4ClustersAtItsStep)
{
    auto f = carpetOf({"synth", "1", "pluck", "A4"});
    ASSERT_TRUE(f);
    // The eco cache is reset: a display sample read before the computation must
    // not survive it.
    const int mid = f->carpet.numSamples() / 4;
    CCarpetCacheSample *before = f->recog.getCarpetEcoCacheSample(mid);
    // The answer is worked out while the sample is still held, then the sample is given back
    // before the carpet is computed. A display code of 127 stands for silence.
    const bool emptyBefore = std::all_of(before->ampl.begin(), before->ampl.end(), [](quint8 c) { return c == 127; });
    f->recog.unlockCarpetEcoCacheSample(before);
    EXPECT_TRUE(emptyBefore);
    ASSERT_TRUE(f->recog.calcCarpet(0, f->carpet.numSamples() - 1, nullptr));
    // Looking at a quarter of the second catches the pluck after its attack and before it has died
    // away.
    const std::vector<int> top = strongest(f->carpet.samples()[size_t(mid)], 1);
    ASSERT_EQ(top.size(), size_t(1));
    EXPECT_GE(top[0], 483);
    EXPECT_LE(top[0], 486);
    // The same sample is read again. Had its cached row outlived the computation, it would still
    // show silence at the strongest step.
    CCarpetCacheSample *after = f->recog.getCarpetEcoCacheSample(mid);
    EXPECT_GT(decodeAmplCode(after->ampl[size_t(top[0])]), 0.0);
    f->recog.unlockCarpetEcoCacheSample(after);
}

// Six seconds of stereo plucks, a new pair every 1.5 s: longer than one block
// of samples whose profiles are computed together.
std::unique_ptr<FromFile> sixSecondsOfPlucks()
{
    // A ":" starts a new effects chain whose sound follows in the same file, so four chains of 1.5
    // s make 6 s. The left channel holds the first pluck alone, the right one the second plus the
    // first at 0.3, so mixing up the channels would show.
    QStringList args;
    const char *pairs[4][2] = {{"C4", "G3"}, {"E4", "C3"}, {"G4", "E3"}, {"C5", "G3"}};
    for (int i = 0; i < 4; ++i) {
        if (i)
            args << ":";
        args << "synth" << "1.5" << "pluck" << pairs[i][0] << "pluck" << pairs[i][1] << "remix" << "1"
             << "1v0.3,2";
    }
    return carpetOf(args);
}

TEST(CarpetOfRecording, AreaOverSeveralBlocksEqualsSampleBySample)
{
    auto f = sixSecondsOfPlucks();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->carpet.numChan(), 2);
    const int n = f->carpet.numSamples();
    ASSERT_GT(n, 550);
    // Starting at 37 instead of 0 checks that an area may begin anywhere and that samples before
    // it stay empty.
    const int first = 37;
    ASSERT_TRUE(f->recog.calcCarpet(first, n - 1, nullptr));
    // This has to be a copy, because calcCarpetSample below writes into the same carpet.
    const std::vector<CToneCarpetSample> area = f->carpet.samples();
    for (int s = 0; s < first; ++s)
        EXPECT_TRUE(area[size_t(s)].entries.empty()) << s;
    // One sample at a time, its profiles from the recogniser's caches.
    for (int s = first; s < n; ++s) {
        f->recog.calcCarpetSample(s);
        const std::vector<CToneCarpetEntry> &one = f->carpet.samples()[size_t(s)].entries;
        const std::vector<CToneCarpetEntry> &all = area[size_t(s)].entries;
        // Equal lengths are asserted first, since the comparison below reads that many bytes from
        // both lists. It is bytewise, so a difference in any single code counts.
        ASSERT_EQ(one.size(), all.size()) << s;
        EXPECT_EQ(std::memcmp(one.data(), all.data(), one.size() * sizeof(CToneCarpetEntry)), 0) << s;
    }
    // Two empty carpets would be equal as well. More than one entry per sample on average shows
    // that there was something to compare.
    size_t entries = 0;
    for (const CToneCarpetSample &sample : area)
        entries += sample.entries.size();
    EXPECT_GT(entries, size_t(n));
}

// Every sample's display row of a computed carpet, as the tone areas read them.
void displayRowsOf(FromFile &f, std::vector<CCarpetCacheSample> &rows, std::vector<const CCarpetCacheSample *> &ptrs)
{
    const int n = f.carpet.numSamples();
    // The rows get their final size before any pointer is taken. The caller must not resize them
    // while it uses the pointers, and the pointers do not outlive the rows.
    rows.assign(static_cast<size_t>(n), CCarpetCacheSample());
    ptrs.clear();
    for (int s = 0; s < n; ++s) {
        f.recog.computeCarpetEcoSample(s, rows[size_t(s)]);
        ptrs.push_back(&rows[size_t(s)]);
    }
}

TEST(CarpetOfRecording, BackgroundsFromGivenRowsEqualThoseFromTheCache)
{
    auto f = sixSecondsOfPlucks();
    ASSERT_TRUE(f);
    const int n = f->carpet.numSamples();
    ASSERT_TRUE(f->recog.calcCarpet(0, n - 1, nullptr));
    std::vector<CCarpetCacheSample> rows;
    std::vector<const CCarpetCacheSample *> ptrs;
    displayRowsOf(*f, rows, ptrs);
    // Windows inside the recording and windows that run past its end, on the
    // mix and on each channel.
    struct Case
    {
        int channel, window, k;
    };
    // Rank 69 of 70 is the largest value in the window. For the last 69 samples that window also
    // runs past the end, so silence is among its values.
    const Case cases[] = {{-1, 10, 5}, {0, 10, 5}, {1, 3, 0}, {-1, 70, 69}};
    std::vector<double> fromCache, fromRows;
    for (const Case &c : cases) {
        for (int s = 0; s < n; s += 7) {
            f->recog.getCarpetBackgrAmpl(s, c.channel, c.window, c.k, fromCache);
            // This overload reads the rows forward from the pointer it gets, so the list is
            // advanced to sample s. Near the end fewer than c.window pointers remain.
            f->recog.getCarpetBackgrAmpl(s, ptrs.data() + s, c.channel, c.window, c.k, fromRows);
            ASSERT_EQ(fromCache, fromRows) << s << " " << c.channel << " " << c.window;
        }
    }
    // Makes sure that the equal results were not just zeros.
    f->recog.getCarpetBackgrAmpl(n / 2, -1, 10, 5, fromCache);
    EXPECT_GT(*std::max_element(fromCache.begin(), fromCache.end()), 0.0);
}

// The background of a step is the smaller of its own amplitude and the k-th
// smallest (from 0) of the window's amplitudes, silence past the recording's
// end, summed over the pitch's steps in step order: checked against that
// selection, done here with nth_element, for every window size and rank up to
// 17, on the mix and on each channel, inside the recording and at its end.
TEST(CarpetOfRecording, BackgroundsAreTheWindowsSelectedAmplitudes)
{
    auto f = sixSecondsOfPlucks();
    ASSERT_TRUE(f);
    const int n = f->carpet.numSamples();
    ASSERT_TRUE(f->recog.calcCarpet(0, n - 1, nullptr));
    std::vector<CCarpetCacheSample> rows;
    std::vector<const CCarpetCacheSample *> ptrs;
    displayRowsOf(*f, rows, ptrs);
    const quint8 silence = encodeAmplCode(0.0);
    const int steps = int(rows[0].ampl.size());
    const int pitches = f->recog.numPitches();
    // A pitch must own a whole number of steps, or t / perPitch below would put steps into the
    // wrong pitch.
    ASSERT_EQ(steps % pitches, 0);
    const int perPitch = steps / pitches;
    std::vector<double> got;
    std::vector<double> expected;
    std::vector<quint8> codes;
    for (int channel : {-1, 0, 1}) {
        for (int window = 1; window <= 17; ++window) {
            // Up to window 4 all ranks are tried, beyond that every third: window 17 takes 0, 3,
            // 6, 9, 12 and 15.
            for (int k = 0; k < window; k += (window > 4 ? 3 : 1)) {
                // Sample n - window is the last whose window still fits, while n - 1 has only
                // itself and silence after it. The check below skips a negative index.
                for (int s : {0, 1, n / 3, n / 2 + 5, n - window, n - 2, n - 1}) {
                    if (s < 0)
                        continue;
                    f->recog.getCarpetBackgrAmpl(s, ptrs.data() + s, channel, window, k, got);
                    expected.assign(size_t(pitches), 0.0);
                    for (int t = 0; t < steps; ++t) {
                        // Places past the end keep this silence, because the loop below stops at
                        // sample n.
                        codes.assign(size_t(window), silence);
                        for (int w = 0; w < window && s + w < n; ++w) {
                            const CCarpetCacheSample &r = rows[size_t(s + w)];
                            codes[size_t(w)] = (channel < 0 ? r.ampl : r.channelAmpl[channel])[size_t(t)];
                        }
                        // The sample's own amplitude is read before nth_element, which reorders
                        // the codes and may move another one to the front.
                        const double cur = decodeAmplCode(codes[0]);
                        std::nth_element(codes.begin(), codes.begin() + k, codes.end());
                        // Steps are added in rising order, as the comparison is for exactly equal
                        // doubles and another order could round differently.
                        expected[size_t(t / perPitch)] += std::min(cur, decodeAmplCode(codes[size_t(k)]));
                    }
                    ASSERT_EQ(got, expected) << "channel " << channel << " window " << window << " k " << k
                                             << " sample " << s;
                }
            }
        }
    }
}

TEST(CarpetOfRecording, StereoTriadHasItsPitchesAmongTheStrongestRows)
{
    // C4, E4, G4 plucked (a piano-like decaying sound), the same in both channels
    // apart from the level.
    auto f = carpetOf({"synth", "1", "pluck", "C4", "pluck", "E4", "pluck", "G4",
                       "remix", "1,2,3", "1v0.5,2v0.5,3v0.5", "norm", "-3"});
    ASSERT_TRUE(f);
    ASSERT_EQ(f->carpet.numChan(), 2);
    ASSERT_TRUE(f->recog.calcCarpet(0, f->carpet.numSamples() - 1, nullptr));
    const CToneCarpetSample &s = f->carpet.samples()[size_t(f->carpet.numSamples() / 4)];
    ASSERT_FALSE(s.entries.empty());
    EXPECT_FALSE(s.entries[0].isMono());
    // Six places for three tones leave room for strong neighbouring steps or overtones.
    const std::vector<int> top = strongest(s, 6);
    // The centre steps are 395, 435 and 465: pitch 60, for example, gives 10 * (60 - 21) + 5.
    for (int pitch : {60, 64, 67})
        EXPECT_TRUE(nearAny(top, 10 * (pitch - 21) + 5)) << pitch;
}

} // namespace

namespace {

// A synthetic carpet: every sample holds the same tones (MIDI pitch and
// amplitude), written at the centre step of their semitone plus a shift in
// tenths on the 440 Hz grid.
struct KeyCase
{
    // This becomes part of the test's name in gtest, so it must be unique and made of letters and
    // digits.
    const char *name;
    std::vector<std::pair<int, double>> tones;
    int shiftTenths;
    double stdPitchFrq;
    int channel;
    // The return value expected from calcKey. The two fields after it are checked only when this
    // is 0.
    int result;
    int fifths;
    bool minor;
};

// gtest finds this by its name and uses it to print a parameter, so a failure shows the case's
// name.
void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeyFromCarpet : public ::testing::TestWithParam<KeyCase>
{
};

// For tonic 60 the scale lies at 60 to 71 with 0.3, and the triad an octave higher at 72, 76 and
// 79 with 0.6. The triad is always 0, 4, 7, that is major, whatever steps are passed.
std::vector<std::pair<int, double>> scaleWithTriad(int tonic, const std::vector<int> &steps)
{
    std::vector<std::pair<int, double>> tones;
    for (int st : steps)
        tones.emplace_back(tonic + st, 0.3);
    // The tonic triad sounds louder than the other degrees.
    for (int st : {0, 4, 7})
        tones.emplace_back(tonic + st + 12, 0.6);
    return tones;
}

const std::vector<int> kMajorSteps = {0, 2, 4, 5, 7, 9, 11};
const std::vector<int> kMinorSteps = {0, 2, 3, 5, 7, 8, 10};

TEST_P(KeyFromCarpet, RanksTheKeyOfThePitchClasses)
{
    const KeyCase &c = GetParam();
    // The silent spectrum only provides the number of samples; the tones are written into the
    // carpet by hand.
    auto b = bindRecog(analyse({}, 0.3), c.stdPitchFrq);
    ASSERT_TRUE(b);
    for (CToneCarpetSample &s : b->carpet.samples()) {
        for (const auto &t : c.tones) {
            CToneCarpetEntry e;
            e.amplCode[0] = encodeAmplCode(t.second);
            // Pitch 60 is written at step 395, or at 399 with a shift of 4 tenths. The step always
            // refers to the 440 Hz grid, whatever standard pitch the recogniser was given.
            e.toneStep = qint16(10 * (t.first - 21) + 5 + c.shiftTenths);
            s.entries.push_back(e);
        }
    }
    // Stale content must go whatever the result.
    std::vector<KeyRecogKey> keys(2, KeyRecogKey(KeyRecogKey::MINOR, 5));
    std::vector<double> scores(2, -3.0);
    ASSERT_EQ(b->recog.calcKey(c.channel, 0, b->carpet.numSamples() - 1, 3, keys, scores, nullptr), c.result);
    // A result without a key must leave both lists empty, although they came in with two elements
    // each.
    if (c.result != 0) {
        EXPECT_TRUE(keys.empty());
        EXPECT_TRUE(scores.empty());
        return;
    }
    ASSERT_FALSE(keys.empty());
    ASSERT_EQ(keys.size(), scores.size());
    EXPECT_LE(keys.size(), size_t(3));
    EXPECT_EQ(keys[0].toMusicKey().fifths, c.fifths);
    EXPECT_EQ(keys[0].toMusicKey().minor, c.minor);
    // Scores are relative to the best key, which gets exactly 1; the others follow in falling
    // order.
    EXPECT_DOUBLE_EQ(scores[0], 1.0);
    for (size_t i = 1; i < scores.size(); ++i)
        EXPECT_LE(scores[i], scores[i - 1]);
}

// Fifths count sharps upwards and flats downwards: G major is 1, E flat major is -3. In the
// semitone case pitch 61 is written at step 405 and read at 466.16 Hz, one semitone higher, so it
// counts as C and the key stays at 0 fifths.
INSTANTIATE_TEST_SUITE_P(
    Carpets, KeyFromCarpet,
    ::testing::Values(
        KeyCase{"CMajor", scaleWithTriad(60, kMajorSteps), 0, 440.0, -1, 0, 0, false},
        KeyCase{"GMajor", scaleWithTriad(55, kMajorSteps), 0, 440.0, -1, 0, 1, false},
        KeyCase{"EFlatMajorLowAndHigh", scaleWithTriad(39, kMajorSteps), 0, 440.0, 0, 0, -3, false},
        // Tuned a semitone high: the tones lie at C sharp on the 440 Hz grid and
        // are read as C on the recording's own grid.
        KeyCase{"CMajorTunedASemitoneHigh", scaleWithTriad(61, kMajorSteps), 0, 440.0 * std::pow(2.0, 1.0 / 12.0),
                -1, 0, 0, false},
        // Four tenths sharp, read at the matching standard pitch, stays C.
        KeyCase{"CMajorTunedFourTenthsSharp", scaleWithTriad(60, kMajorSteps), 4,
                440.0 * std::pow(2.0, 0.4 / 12.0), -1, 0, 0, false},
        KeyCase{"NoTones", {}, 0, 440.0, -1, 1, 0, false},
        // Entries beyond the top of the grid are not read.
        KeyCase{"TonesAboveTheGrid", {{110, 0.5}, {115, 0.5}}, 0, 440.0, -1, 1, 0, false},
        // The right channel of a mono carpet decodes to -1 and adds nothing.
        KeyCase{"MissingRightChannel", scaleWithTriad(60, kMajorSteps), 0, 440.0, 1, 1, 0, false}),
    [](const ::testing::TestParamInfo<KeyCase> &i) { return std::string(i.param.name); });

TEST(KeyFromCarpetErrors, CancelEmptiesTheOutputsAndABadCountEnds)
{
    auto b = bind({}, 0.3);
    ASSERT_TRUE(b);
    for (CToneCarpetSample &s : b->carpet.samples()) {
        CToneCarpetEntry e;
        e.amplCode[0] = encodeAmplCode(0.5);
        e.toneStep = qint16(10 * (60 - 21) + 5);
        s.entries = {e};
    }
    std::vector<KeyRecogKey> keys(1);
    std::vector<double> scores(1, 1.0);
    CancelProt cancel;
    // The lists come in filled, and a cancelled call must empty them. calcStdPitchFrq differs
    // here: on cancel it leaves its outputs as they were.
    EXPECT_EQ(b->recog.calcKey(-1, 0, b->carpet.numSamples() - 1, 1, keys, scores, &cancel), 2);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(scores.empty());
    // An area beyond the carpet is cut to it.
    EXPECT_EQ(b->recog.calcKey(-1, 0, b->carpet.numSamples() + 50, 1, keys, scores, nullptr), 0);
    EXPECT_EQ(keys.size(), size_t(1));
    // At least one suggestion has to be asked for, and 0 ends the program.
    EXPECT_EXIT(b->recog.calcKey(-1, 0, b->carpet.numSamples() - 1, 0, keys, scores, nullptr),
                ::testing::ExitedWithCode(1), "KeyRecog::analyzeKey - Invalid suggestion count");
    // This recogniser was never given a spectrum or a carpet. The suggestion count is valid here,
    // so the missing init is what ends the program.
    ToneRecog unbound;
    EXPECT_EXIT(unbound.calcKey(-1, 0, 0, 1, keys, scores, nullptr), ::testing::ExitedWithCode(1),
                "ToneRecog::calcKey - Not init");
}

} // namespace
