// Tone-area result: shifted readers, group sums, accidentals, the archive form
// with its checks on damaged records.
#include "SerArchive.h"
#include "wave/ToneAreaResult.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

namespace {

const double kStd = 440.0;
const double kUp = 466.16;   // one semitone above 440 Hz
const double kDown = 415.30; // one semitone below

// A small result: MIDI pitches 60..64 (C, C#, D, D#, E), 10 samples. Level 2
// has three areas [0, 3), [3, 6), [6, 10); the other levels none.
void fillSmall(ToneAreaResult &r)
{
    r.init(60, 64, kStd, 10);
    const int L = 2;
    r.areaCounts[L] = 3;
    r.m_areaBounds[L] = {0, 3, 6, 10};
    for (int p = 0; p < 5; ++p) {
        r.toneStates[L][p].assign(3, AreaTone());
        r.areaAmpls[L][p].assign(3, 0.0f);
    }
    // Pitch 0 (C): onset in area 0 of group 0, continues.
    r.toneStates[L][0][0] = {AreaTone::STATE_ONSET, 1};
    r.toneStates[L][0][1] = {AreaTone::STATE_NONE, 1};
    r.areaAmpls[L][0] = {2.0f, 1.0f, 0.0f};
    // Pitch 2 (D): onset in area 1 with both groups, ended in area 2.
    r.toneStates[L][2][1] = {AreaTone::STATE_ONSET, 3};
    r.toneStates[L][2][2] = {AreaTone::STATE_END, 3};
    r.areaAmpls[L][2] = {0.0f, 4.0f, 8.0f};
    // Pitch 4 (E): group 1 onset in area 2.
    r.toneStates[L][4][2] = {AreaTone::STATE_ONSET, 2};
    r.areaAmpls[L][4] = {0.0f, 0.0f, 3.0f};
    for (int level = 0; level < TONE_AREA_LEVELS; ++level) {
        r.rebuildGroupSums(level);
        r.rebuildAlterTab(level);
    }
}

TEST(ToneAreaResult, DefaultObject)
{
    ToneAreaResult r;
    for (int level = 0; level < TONE_AREA_LEVELS; ++level) {
        EXPECT_EQ(r.areaCount(level), 0);
        EXPECT_EQ(r.areaBounds(level), std::vector<int>{0});
    }
    EXPECT_EQ(r.stdPitchFrq(), 440.0);
    EXPECT_EQ(r.numPitches, 88);
    r.init(30, 40, 442.0, 4);
    EXPECT_EQ(r.numPitches, 11);
    EXPECT_EQ(r.amplLongAt(3), 0.0001f);
    EXPECT_EQ(r.onsetEnvAt(3), 0.0f);
    std::vector<int> out{7, 7};
    r.toneEventAreas(1, {0, 1}, 0, 10, 442.0, out);
    EXPECT_EQ(out, std::vector<int>{0});
}

TEST(ToneAreaResult, InitRejectsAnEmptyRange)
{
    EXPECT_EXIT(ToneAreaResult().init(60, 59, 440.0, 0), ::testing::ExitedWithCode(1),
                "ToneAreaResult::init - Invalid range");
}

TEST(ToneAreaResultShift, OwnPitchAtTheTablesStandardPitch)
{
    ToneAreaResult r;
    fillSmall(r);
    EXPECT_EQ(r.getPitchEntry(2, 2, 1, kStd).state, AreaTone::STATE_ONSET);
    EXPECT_EQ(r.getPitchEntry(2, 2, 1, kStd).groups, 3);
    EXPECT_EQ(r.areaAmpl(2, 2, 2, kStd), 8.0f);
}

TEST(ToneAreaResultShift, OneSemitoneUpReadsTheNextRow)
{
    ToneAreaResult r;
    fillSmall(r);
    // Pitch index 1 at 466.16 Hz is table row 2.
    EXPECT_EQ(r.getPitchEntry(2, 1, 1, kUp).state, AreaTone::STATE_ONSET);
    EXPECT_EQ(r.areaAmpl(2, 1, 1, kUp), 4.0f);
    EXPECT_EQ(r.groupAmpl(2, 0, 1, 1, kUp), 2.0f);
    // The highest pitch reads beyond the table: the out-of-range answers.
    const AreaTone &e = r.getPitchEntry(2, 4, 2, kUp);
    EXPECT_EQ(e.state, AreaTone::STATE_NONE);
    EXPECT_EQ(e.groups, 0);
    EXPECT_EQ(r.areaAmpl(2, 4, 2, kUp), 0.0f);
    EXPECT_EQ(r.groupAmpl(2, 1, 4, 2, kUp), 0.0f);
    EXPECT_EQ(r.alterAt(2, 0, 4, 2, kUp), 1);
    // One semitone down: the lowest pitch is out of range.
    EXPECT_EQ(r.areaAmpl(2, 0, 0, kDown), 0.0f);
    EXPECT_EQ(r.areaAmpl(2, 1, 0, kDown), 2.0f);
}

// A recomputation at another standard pitch must not keep the shift cached for
// the old one.
TEST(ToneAreaResultShift, ResetForgetsTheCachedShift)
{
    ToneAreaResult r;
    fillSmall(r);
    EXPECT_EQ(r.areaAmpl(2, 1, 1, kUp), 4.0f);
    r.m_stdPitchFrq = kUp;
    EXPECT_EQ(r.areaAmpl(2, 1, 1, kUp), 4.0f);
    r.resetShift();
    EXPECT_EQ(r.areaAmpl(2, 2, 1, kUp), 4.0f);
}

// 12 log2(f / 440) is exactly -6.5 and 5.5 for these frequencies; halves round
// toward plus infinity.
TEST(ToneAreaResultShift, HalvesRoundUp)
{
    ToneAreaResult r;
    r.init(60, 80, kStd, 1);
    r.areaCounts[0] = 1;
    r.m_areaBounds[0] = {0, 1};
    for (int p = 0; p < r.numPitches; ++p)
        r.areaAmpls[0][p] = {float(p)};
    EXPECT_EQ(r.areaAmpl(0, 10, 0, 302.2698024407796), 4.0f); // shift -6, not -7
    EXPECT_EQ(r.areaAmpl(0, 10, 0, 604.5396048815592), 16.0f); // shift +6
}

TEST(ToneAreaResultShift, UnusableFrequencyReadsUnshifted)
{
    ToneAreaResult r;
    fillSmall(r);
    for (double frq : {0.0, -440.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(r.areaAmpl(2, 2, 2, frq), 8.0f) << frq;
}

TEST(ToneAreaResultGroups, SharesAndSums)
{
    ToneAreaResult r;
    fillSmall(r);
    // Area 1: C continues in group 0 (1.0), D starts with groups 3 (4.0 split).
    EXPECT_EQ(r.groupAmpl(2, 0, 0, 1, kStd), 1.0f);
    EXPECT_EQ(r.groupAmpl(2, 0, 2, 1, kStd), 2.0f);
    EXPECT_EQ(r.groupAmpl(2, 1, 2, 1, kStd), 2.0f);
    // Area 2: D has ended (state 1) and contributes nothing; E is group 1.
    EXPECT_EQ(r.groupAmpl(2, 0, 2, 2, kStd), 0.0f);
    EXPECT_EQ(r.groupAmpl(2, 1, 2, 2, kStd), 0.0f);
    EXPECT_EQ(r.groupAmpl(2, 1, 4, 2, kStd), 3.0f);
    // Far above the range: the whole area's share; the pitch itself has none.
    EXPECT_EQ(r.groupAmplBelow(2, 0, 500, 1, kStd), 3.0f);
    EXPECT_EQ(r.groupAmplBelow(2, 1, 500, 1, kStd), 2.0f);
    EXPECT_EQ(r.groupAmplBelow(2, 0, -500, 1, kStd), 0.0f);
    EXPECT_EQ(r.groupAmpl(2, 0, 500, 1, kStd), 0.0f);
    // No group other than 0 and 1 holds amplitude.
    EXPECT_EQ(r.groupAmplBelow(2, 2, 500, 1, kStd), 0.0f);

    EXPECT_EQ(r.sumGroupAmpl(2, {0, 1}, 2, 0, 2, kStd), 4.0f);
    EXPECT_EQ(r.sumGroupAmpl(2, {0}, 0, 0, 1, kStd), 3.0f);
    EXPECT_EQ(r.sumGroupAmpl(2, {}, 0, 0, 2, kStd), 0.0f);
    EXPECT_EQ(r.sumGroupAmpl(2, {0}, 0, 2, 1, kStd), 0.0f);
    EXPECT_EQ(r.sumGroupAmplBelow(2, {0, 1}, 3, 1, 2, kStd), 3.0f + 2.0f);
}

struct EventCase
{
    const char *name;
    std::vector<int> groups;
    int lo;
    int hi;
    double frq;
    std::vector<int> areas;
};

void PrintTo(const EventCase &c, std::ostream *os) { *os << c.name; }

class ToneAreaResultEvents : public ::testing::TestWithParam<EventCase>
{
};

TEST_P(ToneAreaResultEvents, AreasWithEvents)
{
    ToneAreaResult r;
    fillSmall(r);
    std::vector<int> out;
    r.toneEventAreas(2, GetParam().groups, GetParam().lo, GetParam().hi, GetParam().frq, out);
    EXPECT_EQ(out, GetParam().areas);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToneAreaResultEvents,
    ::testing::Values(EventCase{"allGroupsAllPitches", {0, 1}, 0, 4, kStd, {0, 1, 2, 3}},
                      EventCase{"group0", {0}, 0, 4, kStd, {0, 1, 2, 3}},
                      // Group 1: D starts in 1 and ends in 2, E starts in 2.
                      EventCase{"group1", {1}, 0, 4, kStd, {1, 2, 3}},
                      EventCase{"onlyC", {0, 1}, 0, 0, kStd, {0, 3}},
                      // A band without tones, and one beyond the table.
                      EventCase{"emptyBand", {0, 1}, 1, 1, kStd, {3}},
                      EventCase{"aboveTable", {0, 1}, 5, 90, kStd, {3}},
                      EventCase{"noGroups", {}, 0, 4, kStd, {3}},
                      // Shifted: band 1..1 at 466.16 Hz is row 2 (D).
                      EventCase{"shiftedBand", {0, 1}, 1, 1, kUp, {1, 2, 3}}));

// An onset of another group right after a sounding tone of an accepted group
// counts too: the sounding tone ends there.
TEST(ToneAreaResultEventsPrevious, OnsetAfterSoundingTone)
{
    ToneAreaResult r;
    fillSmall(r);
    r.toneStates[2][0][1] = {AreaTone::STATE_ONSET, 2}; // C re-struck by group 1
    EXPECT_TRUE(r.hasToneEvent(2, {0}, 0, 0, 1, kStd));
    r.toneStates[2][0][0] = {AreaTone::STATE_END, 1}; // ... unless the tone had ended
    EXPECT_FALSE(r.hasToneEvent(2, {0}, 0, 0, 1, kStd));
}

// The accidental of a black-key tone comes from the neighbouring areas when its
// own area does not decide: the nearer one first (the earlier one on a tie
// loses), widening until the votes are clear.
struct AlterCase
{
    const char *name;
    std::vector<int> bounds; // 4 areas; the tone is C# in area 2
    float dAmpl;             // D in area 0 votes sharp
    float fAmpl;             // F in area 3 votes flat
    signed char expected;
};

void PrintTo(const AlterCase &c, std::ostream *os) { *os << c.name; }

class ToneAreaResultAlter : public ::testing::TestWithParam<AlterCase>
{
};

TEST_P(ToneAreaResultAlter, WidensToTheNearerNeighbour)
{
    const AlterCase &c = GetParam();
    ToneAreaResult r;
    r.init(60, 65, kStd, c.bounds.back());
    const int L = 1;
    r.areaCounts[L] = 4;
    r.m_areaBounds[L] = c.bounds;
    for (int p = 0; p < r.numPitches; ++p) {
        r.toneStates[L][p].assign(4, AreaTone());
        r.areaAmpls[L][p].assign(4, 0.0f);
    }
    r.toneStates[L][1][2] = {AreaTone::STATE_ONSET, 1};
    r.toneStates[L][1][3] = {AreaTone::STATE_END, 1};
    r.areaAmpls[L][1][2] = 1.0f;
    r.areaAmpls[L][2][0] = c.dAmpl;
    r.areaAmpls[L][5][3] = c.fAmpl;
    r.rebuildGroupSums(L);
    // Step by step, and widened in one go from the start.
    for (int exactSteps : {1000, 0}) {
        r.rebuildAlterTab(L, exactSteps);
        EXPECT_EQ(r.alterAt(L, 0, 1, 2, kStd), c.expected) << exactSteps;
        // Only the tone's own areas get the choice.
        EXPECT_EQ(r.alterAt(L, 0, 1, 3, kStd), 1) << exactSteps;
        // C# belongs to D major: nothing to choose there.
        EXPECT_EQ(r.alterAt(L, 2, 1, 2, kStd), 1) << exactSteps;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToneAreaResultAlter,
    ::testing::Values(
        // Area 1 (empty) is taken first; then area 0 is nearer than area 3.
        AlterCase{"earlierNearer", {0, 3, 4, 6, 20}, 4.0f, 4.0f, +1},
        AlterCase{"laterNearer", {0, 1, 4, 6, 20}, 4.0f, 4.0f, -1},
        AlterCase{"tieTakesLater", {0, 2, 4, 6, 20}, 4.0f, 4.0f, -1},
        // Too weak to be certain even with every area: the last choice stays.
        AlterCase{"neverCertain", {0, 3, 4, 6, 20}, 0.1f, 0.0f, +1},
        AlterCase{"noVotesAtAll", {0, 3, 4, 6, 20}, 0.0f, 0.0f, +1}));

// A vote widened in one go stops where the step-by-step widening stops. Seeded
// levels of mostly silent areas (empty ones and ties among the distances
// included), amplitudes powers of two so that every sum is exact: every budget
// of single steps gives the same tables.
TEST(ToneAreaResultAlter, WideningAtOnceMatchesStepByStep)
{
    std::mt19937 rng(4711);
    const float amplitudes[] = {0.25f, 1.0f, 2.0f, 8.0f};
    int fallbacksCompared = 0;
    for (int round = 0; round < 60; ++round) {
        const int nA = 1 + int(rng() % 80);
        std::vector<int> bounds{0};
        for (int a = 0; a < nA; ++a)
            bounds.push_back(bounds.back() + int(rng() % 4));
        ToneAreaResult r;
        r.init(55, 70, kStd, bounds.back());
        const int L = 3;
        r.areaCounts[L] = nA;
        r.m_areaBounds[L] = bounds;
        for (int p = 0; p < r.numPitches; ++p) {
            r.toneStates[L][p].assign(size_t(nA), AreaTone());
            r.areaAmpls[L][p].assign(size_t(nA), 0.0f);
            for (int a = 0; a < nA; ++a) {
                if (rng() % 8 != 0)
                    continue;
                r.toneStates[L][p][a] = {rng() % 2 == 0 ? AreaTone::STATE_ONSET : AreaTone::STATE_NONE, 1};
                r.areaAmpls[L][p][a] = amplitudes[rng() % 4];
            }
        }
        r.rebuildAlterTab(L, std::numeric_limits<int>::max());
        const auto stepwise = r.alterTab[L];
        for (int exactSteps : {0, 1, 5}) {
            r.rebuildAlterTab(L, exactSteps);
            EXPECT_EQ(r.alterTab[L], stepwise) << "round " << round << ", " << exactSteps << " exact steps";
            fallbacksCompared += nA > exactSteps + 1;
        }
    }
    EXPECT_GT(fallbacksCompared, 100);
}

// The key follows the shift: read one semitone up, the C major table row of C#
// is asked for in the key a semitone up (D flat, five flats), whose table the
// rebuild filled like any other.
TEST(ToneAreaResultAlterShift, KeyIsTransposedWithThePitch)
{
    ToneAreaResult r;
    r.init(60, 65, kStd, 20);
    const int L = 0;
    r.areaCounts[L] = 1;
    r.m_areaBounds[L] = {0, 20};
    for (int p = 0; p < r.numPitches; ++p) {
        r.toneStates[L][p].assign(1, AreaTone());
        r.areaAmpls[L][p].assign(1, 0.0f);
    }
    r.toneStates[L][1][0] = {AreaTone::STATE_ONSET, 1};
    r.areaAmpls[L][1][0] = 1.0f;
    r.areaAmpls[L][2][0] = 4.0f;
    r.rebuildAlterTab(L);
    r.alterTab[L][6 - 5][1][0] = -1; // mark the five-flat table
    EXPECT_EQ(r.alterAt(L, 0, 0, 0, kUp), -1);
    EXPECT_EQ(r.alterAt(L, 0, 1, 0, kStd), +1);
}

// ---- archive

void putI32(QByteArray &b, qint32 v)
{
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char *>(&v), 4);
}

void putF64(QByteArray &b, double d)
{
    quint64 u;
    std::memcpy(&u, &d, 8);
    u = qToLittleEndian(u);
    b.append(reinterpret_cast<const char *>(&u), 8);
}

void putF32(QByteArray &b, float f)
{
    quint32 u;
    std::memcpy(&u, &f, 4);
    u = qToLittleEndian(u);
    b.append(reinterpret_cast<const char *>(&u), 4);
}

// A stored record written field by field, independent of the class's writer.
struct RawRecord
{
    qint32 version = 1;
    qint32 minPitch = 60;
    qint32 maxPitch = 61;
    qint32 numPitches = 2;
    double stdPitchFrq = 441.0;
    qint32 numSamples = 3;
    double fullAmpl = 0.5;
    std::vector<float> ampl{0.1f, 0.2f, 0.3f};
    std::vector<float> amplSmooth{0.1f, 0.1f, 0.1f};
    std::vector<float> amplLong{0.2f, 0.2f, 0.2f};
    std::vector<float> onsetEnv{1.0f, 0.0f, 0.5f};
    float onsetEnvMax = 1.0f;
    std::vector<int> areaCounts{0, 0, 2, 0, 0};
    std::vector<std::vector<int>> bounds{{0}, {0}, {0, 1, 3}, {0}, {0}};
    // [level][pitch][area] packed bytes
    std::vector<std::vector<std::vector<quint8>>> states{
        {{}, {}}, {{}, {}}, {{0x04, 0xfe}, {0x02, 0x09}}, {{}, {}}, {{}, {}}};
    std::vector<std::vector<std::vector<float>>> ampls{
        {{}, {}}, {{}, {}}, {{1.5f, 0.5f}, {0.0f, 2.0f}}, {{}, {}}, {{}, {}}};

    QByteArray bytes() const
    {
        QByteArray b;
        putI32(b, version);
        putI32(b, minPitch);
        putI32(b, maxPitch);
        putI32(b, numPitches);
        putF64(b, stdPitchFrq);
        putI32(b, numSamples);
        putF64(b, fullAmpl);
        for (const auto *curve : {&ampl, &amplSmooth, &amplLong, &onsetEnv}) {
            putI32(b, qint32(curve->size()));
            for (float f : *curve)
                putF32(b, f);
        }
        putF32(b, onsetEnvMax);
        putI32(b, qint32(areaCounts.size()));
        for (int c : areaCounts)
            putI32(b, c);
        putI32(b, qint32(bounds.size()));
        for (const auto &level : bounds) {
            putI32(b, qint32(level.size()));
            for (int v : level)
                putI32(b, v);
        }
        putI32(b, qint32(states.size()));
        for (const auto &level : states) {
            putI32(b, qint32(level.size()));
            for (const auto &pitch : level) {
                putI32(b, qint32(pitch.size()));
                for (quint8 v : pitch)
                    b.append(char(v));
            }
        }
        putI32(b, qint32(ampls.size()));
        for (const auto &level : ampls) {
            putI32(b, qint32(level.size()));
            for (const auto &pitch : level) {
                putI32(b, qint32(pitch.size()));
                for (float f : pitch)
                    putF32(b, f);
            }
        }
        return b;
    }
};

QByteArray store(ToneAreaResult &r)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    initArchiveStream(s);
    SerArchive ar(&s, true, true);
    r.serialize(ar);
    return bytes;
}

QDataStream::Status load(const QByteArray &bytes, ToneAreaResult &r)
{
    QDataStream s(bytes);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    r.serialize(ar);
    return s.status();
}

TEST(ToneAreaResultArchive, ReadsAndWritesTheHandWrittenRecord)
{
    const RawRecord raw;
    ToneAreaResult r;
    ASSERT_EQ(load(raw.bytes(), r), QDataStream::Ok);
    EXPECT_EQ(r.numPitches, 2);
    EXPECT_EQ(r.stdPitchFrq(), 441.0);
    EXPECT_EQ(r.onsetEnvAt(2), 0.5f);
    EXPECT_EQ(r.areaBounds(2), (std::vector<int>{0, 1, 3}));
    // 0x04: state 0, group 0; 0xfe: state 2, groups 63; 0x09: state 1, group 1.
    EXPECT_EQ(r.getPitchEntry(2, 0, 0, 441.0).state, 0);
    EXPECT_EQ(r.getPitchEntry(2, 0, 0, 441.0).groups, 1);
    EXPECT_EQ(r.getPitchEntry(2, 0, 1, 441.0).state, 2);
    EXPECT_EQ(r.getPitchEntry(2, 0, 1, 441.0).groups, 63);
    EXPECT_EQ(r.getPitchEntry(2, 1, 1, 441.0).state, 1);
    EXPECT_EQ(r.getPitchEntry(2, 1, 1, 441.0).groups, 2);
    // The derived sums were rebuilt: pitch 0 in area 1 carries groups 3 (63 & 3).
    EXPECT_EQ(r.groupAmpl(2, 0, 0, 1, 441.0), 0.25f);
    EXPECT_EQ(r.groupAmpl(2, 1, 1, 1, 441.0), 0.0f); // state 1 contributes nothing

    EXPECT_EQ(store(r).toHex(), raw.bytes().toHex());
}

TEST(ToneAreaResultArchive, RoundTripRebuildsTheDerivedTables)
{
    ToneAreaResult a;
    fillSmall(a);
    // Give the accidental table something to decide: C# onset between C and D.
    a.toneStates[2][1][1] = {AreaTone::STATE_ONSET, 1};
    a.areaAmpls[2][1][1] = 1.0f;
    a.rebuildGroupSums(2);
    a.rebuildAlterTab(2);
    ToneAreaResult b;
    ASSERT_EQ(load(store(a), b), QDataStream::Ok);
    EXPECT_EQ(b.groupSums, a.groupSums);
    EXPECT_EQ(b.alterTab, a.alterTab);
    EXPECT_EQ(b.alterAt(2, 0, 1, 1, kStd), +1);
    EXPECT_EQ(store(b), store(a));
}

TEST(ToneAreaResultArchive, NewerVersionThrows)
{
    RawRecord raw;
    raw.version = 2;
    ToneAreaResult r;
    EXPECT_THROW(load(raw.bytes(), r), WrongVersionException);
}

struct DamageCase
{
    const char *name;
    std::function<void(RawRecord &)> damage;
    QDataStream::Status status;
};

void PrintTo(const DamageCase &c, std::ostream *os) { *os << c.name; }

class ToneAreaResultDamaged : public ::testing::TestWithParam<DamageCase>
{
};

// A damaged record fails the load and leaves the result as it was; the readers
// never see tables that do not match their counts.
TEST_P(ToneAreaResultDamaged, FailsCleanly)
{
    RawRecord raw;
    GetParam().damage(raw);
    ToneAreaResult r;
    fillSmall(r);
    const QByteArray before = store(r);
    EXPECT_EQ(load(raw.bytes(), r), GetParam().status);
    EXPECT_EQ(store(r), before);
}

const auto kCorrupt = QDataStream::ReadCorruptData;

INSTANTIATE_TEST_SUITE_P(
    Table, ToneAreaResultDamaged,
    ::testing::Values(
        DamageCase{"fourLevels", [](RawRecord &w) { w.areaCounts.pop_back(); }, kCorrupt},
        DamageCase{"fourStateLevels", [](RawRecord &w) { w.states.pop_back(); }, kCorrupt},
        DamageCase{"fourAmplLevels", [](RawRecord &w) { w.ampls.pop_back(); }, kCorrupt},
        DamageCase{"pitchCountDisagrees", [](RawRecord &w) { w.numPitches = 3; }, kCorrupt},
        DamageCase{"pitchAboveMidi",
                   [](RawRecord &w) {
                       w.minPitch = 127;
                       w.maxPitch = 128;
                   },
                   kCorrupt},
        DamageCase{"negativePitch",
                   [](RawRecord &w) {
                       w.minPitch = -1;
                       w.maxPitch = 0;
                   },
                   kCorrupt},
        DamageCase{"emptyPitchRange",
                   [](RawRecord &w) {
                       w.maxPitch = 59;
                       w.numPitches = 0;
                   },
                   kCorrupt},
        DamageCase{"levelPitchCount", [](RawRecord &w) { w.states[2].pop_back(); }, kCorrupt},
        DamageCase{"levelAmplPitchCount", [](RawRecord &w) { w.ampls[0].push_back({}); }, kCorrupt},
        DamageCase{"entriesPerArea", [](RawRecord &w) { w.states[2][1].push_back(2); }, kCorrupt},
        DamageCase{"amplsPerArea", [](RawRecord &w) { w.ampls[2][0].pop_back(); }, kCorrupt},
        DamageCase{"boundsDescending", [](RawRecord &w) { w.bounds[2] = {2, 1, 3}; }, kCorrupt},
        DamageCase{"boundsCount", [](RawRecord &w) { w.bounds[2] = {0, 3}; }, kCorrupt},
        DamageCase{"lastBoundNotEnd", [](RawRecord &w) { w.bounds[2] = {0, 1, 2}; }, kCorrupt},
        DamageCase{"boundBeyondEnd", [](RawRecord &w) { w.bounds[2] = {0, 4, 3}; }, kCorrupt},
        DamageCase{"negativeFirstBound", [](RawRecord &w) { w.bounds[2] = {-1, 1, 3}; }, kCorrupt},
        DamageCase{"emptyLevelBound", [](RawRecord &w) { w.bounds[0] = {5}; }, kCorrupt},
        DamageCase{"negativeAreaCount", [](RawRecord &w) { w.areaCounts[0] = -1; }, kCorrupt},
        DamageCase{"curveLength", [](RawRecord &w) { w.amplLong.pop_back(); }, kCorrupt},
        DamageCase{"zeroStdPitch", [](RawRecord &w) { w.stdPitchFrq = 0.0; }, kCorrupt},
        DamageCase{"nanStdPitch", [](RawRecord &w) { w.stdPitchFrq = std::nan(""); }, kCorrupt},
        DamageCase{"infiniteStdPitch", [](RawRecord &w) { w.stdPitchFrq = INFINITY; }, kCorrupt}));

TEST(ToneAreaResultDamagedBytes, LyingCountsAndTruncation)
{
    ToneAreaResult r;
    fillSmall(r);
    const QByteArray before = store(r);
    const QByteArray good = RawRecord().bytes();

    // The level count of the tone states claims 2^30 levels.
    QByteArray huge = good;
    // Header 36 bytes, four curves of 16, the onset maximum 4, the area counts
    // 24, the bounds 52: the tone states' level count sits at 180.
    const int statesAt = 180;
    ASSERT_EQ(huge.mid(statesAt, 4).toHex(), QByteArray("05000000"));
    huge[statesAt + 3] = 0x40;
    EXPECT_EQ(load(huge, r), QDataStream::ReadPastEnd);
    EXPECT_EQ(store(r), before);

    for (int cut : {0, 10, good.size() / 2, good.size() - 1}) {
        EXPECT_EQ(load(good.left(cut), r), QDataStream::ReadPastEnd) << cut;
        EXPECT_EQ(store(r), before) << cut;
    }
}

// A 24 MB record of 600,000 pitches and no areas: refused by its pitch range
// before its tables are read (it used to take 1.2 GB for the derived tables).
TEST(ToneAreaResultDamagedBytes, PitchRangeBeyondMidiIsRefusedUnread)
{
    const int pitches = 600000;
    RawRecord w;
    w.minPitch = 0;
    w.maxPitch = pitches - 1;
    w.numPitches = pitches;
    w.areaCounts = {0, 0, 0, 0, 0};
    w.bounds = {{0}, {0}, {0}, {0}, {0}};
    w.states.clear();
    w.ampls.clear();
    QByteArray bytes = w.bytes();
    bytes.chop(8); // the two empty level counts
    const QByteArray emptyPitches(4 * pitches, '\0');
    for (int table = 0; table < 2; ++table) {
        putI32(bytes, TONE_AREA_LEVELS);
        for (int level = 0; level < TONE_AREA_LEVELS; ++level) {
            putI32(bytes, pitches);
            bytes += emptyPitches;
        }
    }
    ToneAreaResult r;
    fillSmall(r);
    const QByteArray before = store(r);
    QDataStream s(bytes);
    initArchiveStream(s);
    SerArchive ar(&s, false, true);
    r.serialize(ar);
    EXPECT_EQ(s.status(), QDataStream::ReadCorruptData);
    EXPECT_LT(s.device()->pos(), 100);
    EXPECT_EQ(store(r), before);
}

// 8000 one-area onsets of C# that nothing around them decides (a tone's own
// pitch casts no vote), and one C at the far start: every onset's vote widens
// over all areas before the C makes it flat. It loads in time about linear in
// its size (it used to be quadratic: 15 s for 72 KB) with that answer.
TEST(ToneAreaResultDamagedBytes, UncertainTonesWidenOverEveryArea)
{
    const int areas = 8000;
    RawRecord w;
    w.numSamples = 0;
    w.ampl.clear();
    w.amplSmooth.clear();
    w.amplLong.clear();
    w.onsetEnv.clear();
    w.areaCounts = {0, 0, areas, 0, 0};
    w.bounds[2].assign(size_t(areas) + 1, 0);
    std::vector<quint8> c(size_t(areas), 0x02);
    c[0] = 0x04;
    w.states[2] = {c, std::vector<quint8>(size_t(areas), 0x04)};
    std::vector<float> cAmpl(size_t(areas), 0.0f);
    cAmpl[0] = 1.0f;
    w.ampls[2] = {cAmpl, std::vector<float>(size_t(areas), 1.0f)};
    ToneAreaResult r;
    ASSERT_EQ(load(w.bytes(), r), QDataStream::Ok);
    for (int a : {0, 1, areas / 2, areas - 1})
        EXPECT_EQ(r.alterAt(2, 0, 1, a, 441.0), -1) << a;
}

} // namespace
