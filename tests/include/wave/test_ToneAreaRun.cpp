// The tone-area analysis on a real recording: plucked notes made with sox go
// through the whole road (reader, spectrum, carpet, standard pitch) first.
#include "wave/CAudioFileIO.h"
#include "wave/CToneCarpet.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/ToneAreaAnalyzer.h"
#include "wave/ToneAreaResult.h"
#include "wave/ToneRecog.h"
#include "wave/ToneRecogCaches.h"
#include "wave/WaveSpectrumCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// The road is filled in place: init hands the recogniser the addresses of the spectrum and the
// carpet, and later calls use them without naming them again, so a filled Road must not be moved
// or copied. Members are destroyed from last to first, so the recogniser goes before the carpet,
// the spectrum and the pools.
struct Road
{
    std::unique_ptr<CWavePool> pool1, pool2;
    std::unique_ptr<CWaveSpectrum> spectrum;
    CToneCarpet carpet;
    ToneRecog recog;
    ToneAreaResult result;
};

// Reads the file and runs every stage up to the tone areas as the document does.
bool analyse(const QString &path, Road &r)
{
    CWavePool *raw1 = nullptr, *raw2 = nullptr;
    QString msg;
    if (!CAudioFileIO::createWavePoolFromAudioFile(path, true, raw1, raw2, msg, nullptr))
        return false;
    // The reader hands back raw pointers; from here the Road owns them, also when a later stage
    // fails. The second pool may be null.
    r.pool1.reset(raw1);
    r.pool2.reset(raw2);
    QString specError;
    // Both pools go into one spectrum here, so the recogniser gets no second spectrum below.
    r.spectrum.reset(Wave_createDocumentSpectrum(r.pool1.get(), r.pool2.get(), &specError, nullptr));
    if (!r.spectrum)
        return false;
    r.carpet.setNumSamples(r.spectrum->numSamples());
    r.recog.init(r.spectrum.get(), nullptr, &r.carpet, 21, 108, 440.0);
    r.recog.calcCarpet(0, r.carpet.numSamples() - 1, nullptr);
    // The standard pitch is read from the carpet, so the carpet has to be computed first, on the
    // 440 Hz grid. A return other than 0 means no pitch was found, and 440 Hz is put back.
    double stdPitchHz = 440.0, dev = 0.0;
    if (r.recog.calcStdPitchFrq(-1, 0, r.carpet.numSamples() - 1, stdPitchHz, dev, nullptr) != 0)
        stdPitchHz = 440.0;
    // The second init swaps in the measured pitch while keeping the carpet already computed. The
    // result must be given the same pitch and the same sample count as the recogniser.
    r.recog.init(r.spectrum.get(), nullptr, &r.carpet, 21, 108, stdPitchHz);
    r.result.init(21, 108, stdPitchHz, r.spectrum->numSamples());
    ToneAreaAnalyzer analyzer;
    return analyzer.run(&r.recog, &r.result, nullptr);
}

// True when level 2 has an area starting within [onsetSec - 0.1, onsetSec + 0.02]
// in which a tone of the pitch starts.
bool hasAreaStartAt(const Road &r, int pitch, double onsetSec)
{
    const double sampleTime = r.spectrum->specSampleTime();
    const std::vector<int> &bounds = r.result.areaBounds(2);
    // Bounds enclose the areas, so three bounds such as 0, 4, 8 make two areas. Writing a + 1 on
    // the left keeps the unsigned comparison right for an empty list too.
    for (size_t a = 0; a + 1 < bounds.size(); ++a) {
        // Bounds are sample indices. With a sample time of 0.01 s, bound 45 lies at 0.45 s, inside
        // the window of 0.4 to 0.52 s for an onset at 0.5 s.
        const double t = bounds[a] * sampleTime;
        if (t < onsetSec - 0.1 || t > onsetSec + 0.02)
            continue;
        // Rows start at pitch 21, the lowest one given to init, so pitch 60 is row 39. A pitch
        // outside 21 to 108 has no row.
        if (r.result.toneStates[2][size_t(pitch - 21)][a].state == AreaTone::STATE_ONSET)
            return true;
    }
    return false;
}

TEST(ToneAreaRun, FourPluckedNotesGiveAnAreaStartEach)
{
    const QString dir = makeTempDir("tonearea-run");
    const char *notes[] = {"C4", "E4", "G4", "C5"};
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        const QString part = dir + QString("/n%1.wav").arg(i);
        ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", part, "synth", "0.5", "pluck", notes[i]}));
        parts << part;
    }
    const QString wav = dir + "/melody.wav";
    // Given several inputs, sox joins them end to end, so note i of half a second each starts at
    // 0.5 * i seconds.
    ASSERT_TRUE(runTool("sox", parts + QStringList{wav}));

    Road r;
    ASSERT_TRUE(analyse(wav, r));
    // These are the MIDI numbers of the notes above, in the same order; both lists are read with
    // the same index.
    const int pitches[] = {60, 64, 67, 72};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(hasAreaStartAt(r, pitches[i], 0.5 * i)) << "note " << notes[i];
    // A neighbour a whole tone away was never played.
    EXPECT_FALSE(hasAreaStartAt(r, 62, 0.5));
}

TEST(ToneAreaRun, HeldChordStartsTogether)
{
    const QString dir = makeTempDir("tonearea-chord");
    const QString wav = dir + "/chord.wav";
    // Each pluck gets a channel of its own; "remix -" mixes them down to one, and the gain step
    // then brings the peak to -3 dB.
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", wav, "synth", "1.5", "pluck", "C4",
                                "pluck", "E4", "pluck", "G4", "remix", "-", "gain", "-n", "-3"}));
    Road r;
    ASSERT_TRUE(analyse(wav, r));
    // For an onset at 0 the accepted window ends at 0.02 s, so all three tones must start in an
    // area right at the beginning.
    for (int pitch : {60, 64, 67})
        EXPECT_TRUE(hasAreaStartAt(r, pitch, 0.0)) << "pitch " << pitch;
}

// The preparation computes profiles and backgrounds block by block on all
// threads; its running sums must be those of a plain walk through the
// recogniser's caches on one thread, across block boundaries too.
TEST(ToneAreaRun, ParallelPreparationSumsAsAWalkOnOneThread)
{
    const QString dir = makeTempDir("tonearea-sums");
    QStringList parts;
    const char *notes[] = {"C3", "G3", "E4", "C4", "A3", "F4", "D4", "B3"};
    // Sixteen notes of 0.4 s give 6.4 s, the eight names played twice over.
    for (int i = 0; i < 16; ++i) {
        const QString part = dir + QString("/n%1.wav").arg(i);
        ASSERT_TRUE(
            runTool("sox", {"-n", "-r", "22050", "-b", "16", "-c", "1", part, "synth", "0.4", "pluck", notes[i % 8]}));
        parts << part;
    }
    const QString wav = dir + "/long.wav";
    ASSERT_TRUE(runTool("sox", parts + QStringList{wav}));
    Road r;
    ASSERT_TRUE(analyse(wav, r));
    // The analyzer inside analyse is gone when it returns, and its sums with it. A second run with
    // an analyzer that lives on lets the test read them.
    ToneAreaResult result;
    result.init(21, 108, r.recog.stdPitchFrq(), r.spectrum->numSamples());
    ToneAreaAnalyzer analyzer;
    ASSERT_TRUE(analyzer.run(&r.recog, &result, nullptr));

    const int n = r.recog.numSamples();
    ASSERT_GT(n, 600) << "more than one block";
    const int e = r.recog.numExtPitches();
    const int p = r.recog.numPitches();
    // Each row has one column more than there are samples and starts with 0, so the sum over
    // samples a to b - 1 is column b minus column a.
    std::vector<std::vector<float>> cumProfile(size_t(e), std::vector<float>(size_t(n) + 1, 0.0f));
    std::vector<float> ampl(static_cast<size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        CToneProfileCacheSample *s = r.recog.getToneProfileCacheSample(i, -1, true, false);
        // A pitch covers ten profile steps. The limit copes with a profile shorter than 10 * e and
        // leaves out steps beyond it.
        const int values = std::min(int(s->profile.size()), 10 * e);
        double squares = 0.0;
        for (int k = 0; k < e; ++k) {
            float sum = cumProfile[size_t(k)][size_t(i)];
            for (int j = 10 * k; j < std::min(values, 10 * k + 10); ++j) {
                // The sum is rounded to float after every step, not once per sample. The
                // comparison below is exact, so the order of adding and the places of rounding
                // must stay as they are.
                sum = float(double(sum) + s->profile[size_t(j)]);
                squares += s->profile[size_t(j)] * s->profile[size_t(j)];
            }
            cumProfile[size_t(k)][size_t(i) + 1] = sum;
        }
        ampl[size_t(i)] = float(std::sqrt(squares));
        // Each sample taken from the cache is given back with the same arguments before the next
        // one is fetched.
        r.recog.unlockToneProfileCacheSample(s, -1, true, false);
    }
    EXPECT_TRUE(analyzer.cumProfileSums() == cumProfile);
    EXPECT_TRUE(analyzer.amplCurve() == ampl);

    const ToneAreaTicks ticks = ToneAreaTicks::fromRecog(r.recog);
    const int window = std::max(1, ticks.t010);
    // The rank has to lie below the window size, or getCarpetBackgrAmpl ends the program. Ticks of
    // 10 and 5 give window 10 and k 5; a t010 of 0 gives window 1 and k 0.
    const int k = std::min(window - 1, ticks.t005);
    std::vector<std::vector<float>> cumBackgr(size_t(p), std::vector<float>(size_t(n) + 1, 0.0f));
    std::vector<double> background;
    for (int i = 0; i < n; ++i) {
        r.recog.getCarpetBackgrAmpl(i, -1, window, k, background);
        // The background already comes as one value per pitch, so here the running sum is rounded
        // once per sample.
        for (int q = 0; q < p; ++q)
            cumBackgr[size_t(q)][size_t(i) + 1] = float(double(cumBackgr[size_t(q)][size_t(i)]) + background[size_t(q)]);
    }
    EXPECT_TRUE(analyzer.cumBackgrSums() == cumBackgr);
}

} // namespace

// The document's load drops the profile sums and each level's rise candidates
// as soon as the run no longer reads them; the result must be that of a run
// that keeps them, on a recording of several blocks and many onsets.
TEST(ToneAreaRun, ReleasingEarlyGivesTheSameResult)
{
    const QString dir = makeTempDir("tonearea-release");
    QStringList parts;
    const char *notes[] = {"C3", "E4", "G3", "C5", "A3", "F4", "D3", "B4", "E3", "G4"};
    for (int i = 0; i < 20; ++i) {
        const QString part = dir + QString("/n%1.wav").arg(i);
        // Each part sounds two notes, three places apart in the list and wrapping round: part 8
        // plays E3 with E4. Twenty parts of 0.3 s make 6 s.
        ASSERT_TRUE(runTool("sox", {"-n", "-r", "22050", "-b", "16", "-c", "1", part, "synth", "0.3", "pluck",
                                    notes[i % 10], "pluck", notes[(i + 3) % 10], "remix", "-", "gain", "-n", "-3"}));
        parts << part;
    }
    const QString wav = dir + "/long.wav";
    ASSERT_TRUE(runTool("sox", parts + QStringList{wav}));
    Road r;
    ASSERT_TRUE(analyse(wav, r));
    ASSERT_GT(r.recog.numSamples(), 512) << "more than one block";

    ToneAreaResult released;
    released.init(21, 108, r.recog.stdPitchFrq(), r.spectrum->numSamples());
    ToneAreaAnalyzer analyzer;
    // The flag has to be set before the run, since it acts while the run goes on. The reference
    // result came from analyse, whose analyzer leaves the flag alone.
    analyzer.setReleaseEarly(true);
    ASSERT_TRUE(analyzer.run(&r.recog, &released, nullptr));

    const ToneAreaResult &kept = r.result;
    EXPECT_EQ(released.fullAmpl, kept.fullAmpl);
    EXPECT_TRUE(released.onsetEnv == kept.onsetEnv);
    // The counts must match before the levels are compared one by one, so a difference stops the
    // test here.
    ASSERT_EQ(released.areaCounts, kept.areaCounts);
    for (int level = 0; level < TONE_AREA_LEVELS; ++level) {
        const size_t lv = size_t(level);
        // With a single area per level the comparisons would say little about the onsets, so at
        // least two are asked for.
        EXPECT_GT(kept.areaCount(level), 1) << "level " << level;
        EXPECT_EQ(released.areaBounds(level), kept.areaBounds(level)) << "level " << level;
        EXPECT_TRUE(released.areaAmpls[lv] == kept.areaAmpls[lv]) << "level " << level;
        ASSERT_EQ(released.toneStates[lv].size(), kept.toneStates[lv].size());
        for (size_t q = 0; q < kept.toneStates[lv].size(); ++q) {
            // Sizes are asserted before the elements are read, because the inner loop indexes both
            // rows by the length of the kept one.
            ASSERT_EQ(released.toneStates[lv][q].size(), kept.toneStates[lv][q].size());
            for (size_t a = 0; a < kept.toneStates[lv][q].size(); ++a) {
                EXPECT_EQ(released.toneStates[lv][q][a].state, kept.toneStates[lv][q][a].state);
                EXPECT_EQ(released.toneStates[lv][q][a].groups, kept.toneStates[lv][q][a].groups);
            }
        }
    }
}
