// Key estimation from pitch-class profiles and the sharp-or-flat vote.
#include "wave/AlterRecog.h"
#include "wave/KeyRecog.h"

#include <gtest/gtest.h>

#include <set>

// Stays outside the anonymous namespace so that gtest finds it by argument lookup. Any mode other
// than MINOR prints as major, including an invalid one.
void PrintTo(const KeyRecogKey &k, std::ostream *os)
{
    *os << (k.mode == KeyRecogKey::MINOR ? "minor " : "major ") << k.fifths;
}

namespace {

// Builds a twelve-element profile, index 0 being C, with the listed pitch classes at one amplitude
// and the rest silent. Entries must lie in 0 to 11, as nothing checks the index.
std::vector<double> profile(std::initializer_list<int> pitchClasses, double amplitude = 1.0)
{
    std::vector<double> ampl(12, 0.0);
    for (int p : pitchClasses)
        ampl[p] = amplitude;
    return ampl;
}

KeyRecogKey major(int fifths)
{
    return KeyRecogKey(KeyRecogKey::MAJOR, fifths);
}

KeyRecogKey minor(int fifths)
{
    return KeyRecogKey(KeyRecogKey::MINOR, fifths);
}

// gtest builds a new fixture for each test, so every test starts with a freshly initialised
// recogniser and empty result vectors.
class KeyRecogTest : public ::testing::Test
{
protected:
    void SetUp() override { recog.init(); }
    KeyRecog recog;
    std::vector<KeyRecogKey> keys;
    std::vector<double> scores;
};

// Each fifth moves the tonic by 7 semitones modulo 12, and a minor tonic lies 9 above the major
// one with the same signature. For minor(-6): -42 gives 6, and 6 + 9 = 15 gives 3.
TEST(KeyRecogKeyTest, TonicScaleAndMusicKey)
{
    EXPECT_EQ(major(0).tonic(), 0);
    EXPECT_EQ(minor(0).tonic(), 9);
    EXPECT_EQ(major(-1).tonic(), 5);
    EXPECT_EQ(major(6).tonic(), 6);
    EXPECT_EQ(minor(-6).tonic(), 3);

    std::vector<int> pcs;
    std::vector<double> weights;
    // Minor has eight entries because both the natural and the raised seventh count, here G and G
    // sharp. Each weighs 0.75 instead of 1.
    minor(0).scaleDegrees(pcs, &weights);
    EXPECT_EQ(pcs, (std::vector<int>{9, 11, 0, 2, 4, 5, 7, 8}));
    EXPECT_EQ(weights, (std::vector<double>{1, 1, 1, 1, 1, 1, 0.75, 0.75}));
    major(2).scaleDegrees(pcs);
    EXPECT_EQ(pcs, (std::vector<int>{2, 4, 6, 7, 9, 11, 1}));
    // A mode that is neither major nor minor must clear both vectors, which still hold earlier
    // results at this point.
    KeyRecogKey(2, 0).scaleDegrees(pcs, &weights);
    EXPECT_TRUE(pcs.empty());
    EXPECT_TRUE(weights.empty());

    EXPECT_EQ(minor(3).toMusicKey(), CMusicKey(3, true));
    EXPECT_EQ(major(-4).toMusicKey(), CMusicKey(-4, false));
}

// The order is part of the contract, since ties are settled by index: majors from -6 to 6 occupy 0
// to 12, minors 13 to 25. A second init must not append the keys again.
TEST_F(KeyRecogTest, InitBuildsTheKeysOnce)
{
    ASSERT_EQ(int(recog.keys().size()), KeyRecog::KEY_COUNT);
    EXPECT_EQ(recog.keys()[0], major(-6));
    EXPECT_EQ(recog.keys()[12], major(6));
    EXPECT_EQ(recog.keys()[13], minor(-6));
    EXPECT_EQ(recog.keys()[25], minor(6));
    recog.init();
    EXPECT_EQ(int(recog.keys().size()), KeyRecog::KEY_COUNT);
}

// Scores are divided by the best one, here 7 for C major. A minor reaches 6.75 because G weighs
// 0.75, and F and G major each miss one tone. D minor and E minor tie at 5.75, and D minor takes
// the last place through its lower index.
TEST_F(KeyRecogTest, CMajorScaleRanksCMajorThenAMinor)
{
    ASSERT_TRUE(recog.analyzeKey(profile({0, 2, 4, 5, 7, 9, 11}), 5, keys, scores));
    EXPECT_EQ(keys, (std::vector<KeyRecogKey>{major(0), minor(0), major(-1), major(1), minor(-1)}));
    ASSERT_EQ(scores.size(), 5u);
    EXPECT_EQ(scores[0], 1.0);
    EXPECT_NEAR(scores[1], 6.75 / 7, 1e-12);
    EXPECT_NEAR(scores[2], 6.0 / 7, 1e-12);
    EXPECT_NEAR(scores[3], 6.0 / 7, 1e-12);
    EXPECT_NEAR(scores[4], 5.75 / 7, 1e-12);

    // The scores are scratch: a second call on the same object gives the same.
    std::vector<KeyRecogKey> again;
    std::vector<double> againScores;
    recog.analyzeKey(profile({0, 2, 4, 5, 7, 9, 11}), 5, again, againScores);
    EXPECT_EQ(again, keys);
    EXPECT_EQ(againScores, scores);
}

// C, E and G all lie in F, C and G major and in E minor, so four keys tie at the top. F minor
// follows with 1 + 1 + 0.75 = 2.75, ahead of D minor and A minor with the same sum but higher
// indices. The amplitude 0.3 cancels out when the scores are scaled.
TEST_F(KeyRecogTest, TriadTiesGoToTheLowerIndex)
{
    ASSERT_TRUE(recog.analyzeKey(profile({0, 4, 7}, 0.3), 5, keys, scores));
    EXPECT_EQ(keys, (std::vector<KeyRecogKey>{major(-1), major(0), major(1), minor(1), minor(-4)}));
    EXPECT_EQ(scores[0], 1.0);
    EXPECT_EQ(scores[1], 1.0);
    EXPECT_EQ(scores[2], 1.0);
    EXPECT_EQ(scores[3], 1.0);
    EXPECT_NEAR(scores[4], 2.75 / 3, 1e-12);
}

// The suggestion count is an upper limit, not a promise. A silent profile returns false with both
// vectors empty.
TEST_F(KeyRecogTest, OnlyKeysWithAPositiveScoreAreReturned)
{
    EXPECT_FALSE(recog.analyzeKey(profile({}), 3, keys, scores));
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(scores.empty());

    // C sharp alone lies in the scales of a handful of keys only.
    ASSERT_TRUE(recog.analyzeKey(profile({1}), 26, keys, scores));
    EXPECT_LT(keys.size(), 26u);
    for (const KeyRecogKey &k : keys) {
        std::vector<int> pcs;
        k.scaleDegrees(pcs);
        EXPECT_NE(std::find(pcs.begin(), pcs.end(), 1), pcs.end());
    }
    // Negative amplitudes only: nothing scores above 0.
    EXPECT_FALSE(recog.analyzeKey(std::vector<double>(12, -1.0), 26, keys, scores));
}

// All amplitudes are positive, running from 1.0 to 2.1, so no key scores zero and asking for 26
// must return 26. The set would shrink if a key came back twice.
TEST_F(KeyRecogTest, FullProfileReturnsEveryKeyOnceInDescendingOrder)
{
    std::vector<double> ampl(12);
    for (int p = 0; p < 12; ++p)
        ampl[p] = 1.0 + 0.1 * p;
    ASSERT_TRUE(recog.analyzeKey(ampl, 26, keys, scores));
    ASSERT_EQ(keys.size(), 26u);
    EXPECT_EQ(scores[0], 1.0);
    for (size_t i = 1; i < scores.size(); ++i) {
        EXPECT_LE(scores[i], scores[i - 1]);
        EXPECT_GT(scores[i], 0.0);
    }
    std::set<std::pair<int, int>> seen;
    for (const KeyRecogKey &k : keys)
        seen.insert({k.mode, k.fifths});
    EXPECT_EQ(seen.size(), 26u);
}

// Each call breaks one precondition and keeps the others valid, so the message identifies the
// check that fired. The uninitialised recogniser, for instance, gets a proper profile and count.
TEST(KeyRecogDeath, RefusesUseBeforeInitAndBadArguments)
{
    std::vector<KeyRecogKey> keys;
    std::vector<double> scores;
    KeyRecog fresh;
    EXPECT_EXIT(fresh.analyzeKey(profile({0}), 1, keys, scores), ::testing::ExitedWithCode(1),
                "KeyRecog::analyzeKey - Not init");
    KeyRecog recog;
    recog.init();
    EXPECT_EXIT(recog.analyzeKey(std::vector<double>(11, 1.0), 1, keys, scores), ::testing::ExitedWithCode(1),
                "KeyRecog::analyzeKey - Invalid tone-ampl vector size");
    EXPECT_EXIT(recog.analyzeKey(profile({0}), 0, keys, scores), ::testing::ExitedWithCode(1),
                "KeyRecog::analyzeKey - Invalid suggestion count");
}

// expected is +1 for sharp, -1 for flat and 0 for a tone of the key itself, in which case
// confidence is -1.
struct AlterCase
{
    const char *name;
    int fifths;
    int pitch;
    std::vector<int> sounding; // pitch classes with amplitude 0.5
    int expected;
    double confidence;
};

void PrintTo(const AlterCase &c, std::ostream *os)
{
    *os << c.name;
}

class AlterVote : public ::testing::TestWithParam<AlterCase>
{
};

TEST_P(AlterVote, SharpOrFlat)
{
    const AlterCase &c = GetParam();
    QVector<double> ampl(12, 0.0);
    for (int p : c.sounding)
        ampl[p] = 0.5;
    // The odd start value shows up if recogAlter fails to write the confidence. The second call
    // below checks that the pointer may be omitted.
    double confidence = 123.0;
    EXPECT_EQ(AlterRecog::recogAlter(c.fifths, c.pitch, ampl, &confidence), c.expected);
    EXPECT_DOUBLE_EQ(confidence, c.confidence);
    EXPECT_EQ(AlterRecog::recogAlter(c.fifths, c.pitch, ampl), c.expected);
}

// Pitches are folded into one octave, so 61 and -11 both mean pitch class 1. In these rows the
// confidence of an altered tone equals the summed amplitudes: two tones at 0.5 give 1.0, six give
// 3.0. The even vote also gives 1.0, so the value does not measure how clear the decision was.
// Ties and silence go to sharp.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlterVote,
    ::testing::Values(AlterCase{"CSharpBeforeDAndA", 0, 1, {2, 9}, +1, 1.0},
                      AlterCase{"DFlatAfterCAndF", 0, 1, {0, 5}, -1, 1.0},
                      AlterCase{"MidiPitchCounts", 0, 61, {0, 5}, -1, 1.0},
                      AlterCase{"NegativePitch", 0, -11, {2, 9}, +1, 1.0},
                      AlterCase{"SilenceIsSharp", 0, 1, {}, +1, 0.0},
                      AlterCase{"EvenVoteIsSharp", 0, 1, {0, 2}, +1, 1.0},
                      AlterCase{"BFlatFromItsRow", 0, 10, {0, 2, 5, 7, 9, 11}, -1, 3.0},
                      AlterCase{"DiatonicC", 0, 0, {0, 1, 2, 3}, 0, -1.0},
                      AlterCase{"DiatonicB", 0, 11, {1, 2}, 0, -1.0},
                      AlterCase{"DiatonicInDMajor", 2, 6, {}, 0, -1.0},
                      AlterCase{"DMajorGSharpBeforeA", 2, 68, {9}, +1, 0.5},
                      AlterCase{"DMajorAFlatAfterG", 2, 8, {7}, -1, 0.5},
                      AlterCase{"GesMajorNaturalIsDiatonicElsewhere", -6, 5, {}, 0, -1.0}),
    [](const ::testing::TestParamInfo<AlterCase> &info) { return std::string(info.param.name); });

// Full amplitude on every pitch class would produce votes for both sides, yet tones of the scale
// must still return 0 and -1.
TEST(AlterVote, DiatonicToneIgnoresAmplitudes)
{
    QVector<double> loud(12, 9.0);
    for (int pc : {0, 2, 4, 5, 7, 9, 11}) {
        double confidence = 0.0;
        EXPECT_EQ(AlterRecog::recogAlter(0, pc, loud, &confidence), 0) << pc;
        EXPECT_EQ(confidence, -1.0);
    }
}

// Keys run from -6 to 6, so 7 and -7 are the nearest values outside. The vector must have exactly
// twelve elements.
TEST(AlterVoteDeath, RefusesBadKeyAndVector)
{
    EXPECT_EXIT(AlterRecog::recogAlter(7, 1, QVector<double>(12, 0.0)), ::testing::ExitedWithCode(1),
                "AlterRecog::recogAlter - Invalid key");
    EXPECT_EXIT(AlterRecog::recogAlter(-7, 1, QVector<double>(12, 0.0)), ::testing::ExitedWithCode(1),
                "AlterRecog::recogAlter - Invalid key");
    EXPECT_EXIT(AlterRecog::recogAlter(0, 1, QVector<double>(11, 0.0)), ::testing::ExitedWithCode(1),
                "AlterRecog::recogAlter - Invalid ampl vector length");
}

} // namespace
