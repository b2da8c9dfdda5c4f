// The tone-area analysis splits its candidate search and its levels over Qt's
// global pool: whatever the pool's size, and whether or not it drops its working
// data early, every table of the result must come out the same, bit for bit.
#include "wave/CAudioFileIO.h"
#include "wave/CToneCarpet.h"
#include "wave/CWavePool.h"
#include "wave/CWaveSpectrum.h"
#include "wave/ToneAreaAnalyzer.h"
#include "wave/ToneAreaResult.h"
#include "wave/ToneRecog.h"
#include "wave/WaveSpectrumCalc.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// Sets the size of Qt's global pool and restores it however the test ends.
struct PoolSize
{
    // This initializer runs before the constructor body, so it reads the old size before
    // setMaxThreadCount replaces it.
    int saved = QThreadPool::globalInstance()->maxThreadCount();
    explicit PoolSize(int n) { QThreadPool::globalInstance()->setMaxThreadCount(n); }
    ~PoolSize() { QThreadPool::globalInstance()->setMaxThreadCount(saved); }
    // A copy would carry the same saved size and put it back at its own end of scope, possibly
    // while the original still needs the test's size.
    PoolSize(const PoolSize &) = delete;
    PoolSize &operator=(const PoolSize &) = delete;
};

// Compares the raw bytes, which is stricter than ==: 0.0 and -0.0 differ, while two NaNs with the
// same bits are equal.
template <class T>
bool sameBits(const std::vector<T> &a, const std::vector<T> &b)
{
    // The empty check comes first because data() of an empty vector may be null, which memcmp must
    // not be given.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Overload resolution prefers this more specialised form for nested vectors. The flat form would
// compare the bytes of the inner vector objects, that is their pointers, instead of their
// elements.
template <class T>
bool sameBits(const std::vector<std::vector<T>> &a, const std::vector<std::vector<T>> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i], b[i]))
            return false;
    return true;
}

// Compares field by field, so that padding bytes an AreaTone may have cannot make equal states
// look different.
bool sameStates(const std::vector<std::vector<AreaTone>> &a, const std::vector<std::vector<AreaTone>> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t q = 0; q < a.size(); ++q) {
        if (a[q].size() != b[q].size())
            return false;
        for (size_t k = 0; k < a[q].size(); ++k)
            if (a[q][k].state != b[q][k].state || a[q][k].groups != b[q][k].groups)
                return false;
    }
    return true;
}

struct RunCase
{
    const char *name;
    int poolThreads;
    // Passed to setReleaseEarly; it must change when working data is dropped, not what the result
    // holds.
    bool releaseEarly;
};

TEST(ToneAreaAnalyzerThreads, EveryPoolSizeGivesTheSameTables)
{
    // Plucked two-note chords, more than one block of the preparation long and
    // with many onsets, through the whole road up to the carpet.
    const QString dir = makeTempDir("tonearea-threads");
    QStringList parts;
    const char *notes[] = {"C3", "E4", "G3", "C5", "A3", "F4", "D3", "B4", "E3", "G4", "A2", "D5"};
    for (int i = 0; i < 24; ++i) {
        const QString part = dir + QString("/n%1.wav").arg(i);
        // The second note lies five places further on, wrapping round: i = 0 plays C3 with F4, i =
        // 7 plays B4 with C3. The 24 parts are thus 12 different chords, played twice.
        ASSERT_TRUE(runTool("sox", {"-n", "-r", "22050", "-b", "16", "-c", "1", part, "synth", "0.25", "pluck",
                                    notes[i % 12], "pluck", notes[(i + 5) % 12], "remix", "-", "gain", "-n", "-3"}));
        parts << part;
    }
    const QString wav = dir + "/chords.wav";
    // With several input files sox joins them end to end into the last name given: 24 parts of
    // 0.25 s make 6 s.
    ASSERT_TRUE(runTool("sox", parts + QStringList{wav}));
    CWavePool *raw1 = nullptr, *raw2 = nullptr;
    QString msg;
    ASSERT_TRUE(CAudioFileIO::createWavePoolFromAudioFile(wav, true, raw1, raw2, msg, nullptr));
    // The pools come back as raw pointers and are owned from here on. Declared before the spectrum
    // made from them, they are also destroyed after it.
    std::unique_ptr<CWavePool> pool1(raw1), pool2(raw2);
    QString specError;
    std::unique_ptr<CWaveSpectrum> spectrum(Wave_createDocumentSpectrum(pool1.get(), pool2.get(), &specError, nullptr));
    ASSERT_TRUE(spectrum);
    CToneCarpet carpet;
    carpet.setNumSamples(spectrum->numSamples());
    ToneRecog recog;
    recog.init(spectrum.get(), nullptr, &carpet, 21, 108, 440.0);
    // The last sample is inclusive, hence the - 1: this covers the whole carpet.
    ASSERT_TRUE(recog.calcCarpet(0, carpet.numSamples() - 1, nullptr));
    ASSERT_GT(recog.numSamples(), 512) << "more than one block";

    // The first case is the reference for all later ones, so the single-threaded run has to stay
    // at the front.
    const RunCase cases[] = {{"one thread", 1, false}, {"two threads", 2, false}, {"eight threads", 8, false},
                             {"eight threads, dropping early", 8, true}};
    ToneAreaResult first;
    bool haveFirst = false;
    for (const RunCase &c : cases) {
        SCOPED_TRACE(c.name);
        ToneAreaResult r;
        r.init(21, 108, 440.0, recog.numSamples());
        {
            // Declared before the analyzer, so the analyzer is gone before the old pool size
            // returns. A failing ASSERT_TRUE leaves the function, and the destructor still
            // restores the size.
            PoolSize pool(c.poolThreads);
            ToneAreaAnalyzer analyzer;
            analyzer.setReleaseEarly(c.releaseEarly);
            ASSERT_TRUE(analyzer.run(&recog, &r, nullptr));
        }
        if (!haveFirst) {
            // Without enough areas on every level, the comparisons below could pass on nearly
            // empty tables.
            for (int level = 0; level < TONE_AREA_LEVELS; ++level)
                EXPECT_GT(r.areaCount(level), 10) << "level " << level;
            // Zero samples are enough here, since the curves and tables are overwritten right
            // below. A table added to the result needs a copy here and a comparison further down
            // to be covered.
            first.init(21, 108, 440.0, 0);
            first.fullAmpl = r.fullAmpl;
            first.ampl = r.ampl;
            first.amplSmooth = r.amplSmooth;
            first.amplLong = r.amplLong;
            first.onsetEnv = r.onsetEnv;
            first.m_onsetEnvMax = r.m_onsetEnvMax;
            first.areaCounts = r.areaCounts;
            first.m_areaBounds = r.m_areaBounds;
            first.toneStates = r.toneStates;
            first.areaAmpls = r.areaAmpls;
            first.groupSums = r.groupSums;
            first.alterTab = r.alterTab;
            haveFirst = true;
            continue;
        }
        // Compared as bytes for the same reason as in sameBits; == would let 0.0 pass for -0.0.
        EXPECT_EQ(std::memcmp(&r.fullAmpl, &first.fullAmpl, sizeof(double)), 0);
        EXPECT_TRUE(sameBits(r.ampl, first.ampl));
        EXPECT_TRUE(sameBits(r.amplSmooth, first.amplSmooth));
        EXPECT_TRUE(sameBits(r.amplLong, first.amplLong));
        EXPECT_TRUE(sameBits(r.onsetEnv, first.onsetEnv));
        EXPECT_EQ(r.areaCounts, first.areaCounts);
        for (int level = 0; level < TONE_AREA_LEVELS; ++level) {
            const size_t lv = size_t(level);
            EXPECT_EQ(r.areaBounds(level), first.areaBounds(level)) << "level " << level;
            EXPECT_TRUE(sameStates(r.toneStates[lv], first.toneStates[lv])) << "level " << level;
            EXPECT_TRUE(sameBits(r.areaAmpls[lv], first.areaAmpls[lv])) << "level " << level;
            // Must stop the test on a mismatch, because the loop below indexes both tables by the
            // size of the first.
            ASSERT_EQ(r.groupSums[lv].size(), first.groupSums[lv].size());
            for (size_t g = 0; g < first.groupSums[lv].size(); ++g)
                EXPECT_TRUE(sameBits(r.groupSums[lv][g], first.groupSums[lv][g])) << "level " << level;
            ASSERT_EQ(r.alterTab[lv].size(), first.alterTab[lv].size());
            for (size_t k = 0; k < first.alterTab[lv].size(); ++k)
                EXPECT_TRUE(sameBits(r.alterTab[lv][k], first.alterTab[lv][k])) << "level " << level;
        }
    }
}

} // namespace
