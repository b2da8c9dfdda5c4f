// Chord building and note spelling: written values, rests aligned to their value,
// ties across bar lines, triplets and brackets, the spelling tables and the step
// arithmetic of written notes.
#include "wave/CreateChords.h"
#include "wave/NoteSpelling.h"
#include "wave/QuantElem.h"

#include "ScoreChord.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

CFraction fr(int n, int d = 1)
{
    return CFraction(n, d);
}

// Elements as text: "r4" for a quarter rest, "60,62:4~01" for a dotted quarter
// chord of steps 60 and 62 (flags in hex when set).
std::string describe(const std::vector<QuantElem> &elems)
{
    std::string s;
    for (const QuantElem &e : elems) {
        if (!s.empty())
            s += ' ';
        if (e.isRest()) {
            s += 'r';
        } else {
            for (size_t i = 0; i < e.notes.size(); ++i) {
                s += (i ? "," : "") + std::to_string(e.notes[i].step);
                if (e.notes[i].alteration)
                    s += (e.notes[i].alteration > 0 ? "+" : "") + std::to_string(e.notes[i].alteration);
            }
            s += ':';
        }
        s += std::to_string(e.durCode);
        // The hex value is a sum of bits, as the expected strings show: 01 dotted, 02 triplet, 04
        // tied to the next element, 08 tied from the previous one, 10 first and 20 last of a
        // bracket. So ~12 is a triplet value that opens a bracket, and ~0c a value tied on both
        // sides.
        if (e.flags) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "~%02x", unsigned(e.flags));
            s += hex;
        }
    }
    return s;
}

// Times are fractions of a whole note, counted from the start of the voice. The pitch counts
// semitones, whereas the written step counts note letters, seven to the octave; the two meet at
// 60, so pitch 64 is step 62 in C major.
struct Tone
{
    CFraction start;
    CFraction end;
    int pitch;
};

// The upbeat is the part of the first bar that has already passed at time zero. With 1/4 in 4/4
// the first bar line comes at 3/4, which is why an empty voice then gives r4 r2.
struct ChordCase
{
    const char *name;
    std::vector<Tone> tones;
    CMusicTime time;
    CFraction upbeat;
    const char *expected;
};

void PrintTo(const ChordCase &c, std::ostream *os)
{
    *os << c.name;
}

// Splits the tones into the parallel lists that createChords takes, so their lengths agree by
// construction. Settings, when given, must hold one entry per tone or the call ends the program.
std::vector<QuantElem> build(const std::vector<Tone> &tones, const CMusicTime &time = CMusicTime(),
                             const CFraction &upbeat = CFraction(), const CMusicKey &key = CMusicKey(),
                             const std::vector<QuantToneSettings> *settings = nullptr)
{
    std::vector<CFraction> starts, ends;
    std::vector<int> pitches;
    for (const Tone &t : tones) {
        starts.push_back(t.start);
        ends.push_back(t.end);
        pitches.push_back(t.pitch);
    }
    std::vector<QuantElem> out(3); // cleared by the call
    createChords(starts, ends, pitches, settings, nullptr, time, upbeat, key, NoteSpellingFlags(), out);
    return out;
}

class CreateChordsTable : public ::testing::TestWithParam<ChordCase>
{
};

TEST_P(CreateChordsTable, WritesValuesRestsTiesAndBrackets)
{
    const ChordCase &c = GetParam();
    EXPECT_EQ(describe(build(c.tones, c.time, c.upbeat)), c.expected);
}

const CMusicTime FOUR_FOUR(4, 4);

// A rest starts on a multiple of its own value within the bar, while a note may start anywhere.
// The tone from 3/4 to 5/4 is cut at the bar line into two tied quarters; the rests after it begin
// at 1/4 of the second bar, where a half cannot start, so r4 comes before r2. In the 16/4 case the
// second tone spans two brackets: its first half closes one (26 = 20 + 04 + 02) and its second
// half opens the next (1a = 10 + 08 + 02).
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateChordsTable,
    ::testing::Values(
        ChordCase{"QuarterThenDottedHalf", {{fr(0), fr(1, 4), 60}, {fr(1, 4), fr(1), 62}}, FOUR_FOUR, fr(0),
                  "60:4 61:2~01"},
        ChordCase{"TiedAcrossTheBarLine", {{fr(3, 4), fr(5, 4), 60}}, FOUR_FOUR, fr(0),
                  "r2 r4 60:4~04 60:4~08 r4 r2"},
        ChordCase{"EighthAfterRests", {{fr(3, 8), fr(1, 2), 60}}, FOUR_FOUR, fr(0), "r4 r8 60:8 r2"},
        ChordCase{"NoteNeedNotBeAligned", {{fr(1, 8), fr(1, 2), 60}}, FOUR_FOUR, fr(0), "r8 60:4~01 r2"},
        ChordCase{"RestAlignedToItsValue", {{fr(1, 2), fr(5, 8), 60}}, FOUR_FOUR, fr(0), "r2 60:8 r8 r4"},
        ChordCase{"TwoBarsAndAQuarter", {{fr(0), fr(9, 4), 60}}, FOUR_FOUR, fr(0), "60:1~04 60:1~0c 60:4~08 r4 r2"},
        ChordCase{"ThirtySecondThenRestsDoubling", {{fr(0), fr(1, 32), 60}}, FOUR_FOUR, fr(0),
                  "60:32 r32 r16 r8 r4 r2"},
        ChordCase{"EighthTriplets",
                  {{fr(0), fr(1, 12), 60}, {fr(1, 12), fr(1, 6), 62}, {fr(1, 6), fr(1, 4), 64}},
                  FOUR_FOUR,
                  fr(0),
                  "60:8~12 61:8~02 62:8~22 r4 r2"},
        ChordCase{"TripletBracketsCountFromTheUpbeat",
                  {{fr(0), fr(1, 6), 60}, {fr(1, 6), fr(1, 3), 60}, {fr(1, 3), fr(1, 2), 60}},
                  FOUR_FOUR,
                  fr(1, 4),
                  "60:4~12 60:4~02 60:4~22 r4"},
        ChordCase{"EqualStartsMakeOneChord", {{fr(0), fr(1, 4), 60}, {fr(0), fr(1, 4), 64}}, FOUR_FOUR, fr(0),
                  "60,62:4 r4 r2"},
        ChordCase{"NoTonesFillTheUpbeatBar", {}, FOUR_FOUR, fr(1, 4), "r4 r2"},
        ChordCase{"NoTonesNoUpbeatNothing", {}, FOUR_FOUR, fr(0), ""},
        ChordCase{"ToneFillsTheUpbeatBar", {{fr(0), fr(3, 4), 60}}, FOUR_FOUR, fr(1, 4), "60:2~01"},
        ChordCase{"ThreeFour", {{fr(0), fr(3, 4), 60}}, CMusicTime(3, 4), fr(0), "60:2~01"},
        ChordCase{"SixEightRestsKeepToTheBar", {{fr(0), fr(1, 8), 60}}, CMusicTime(6, 8), fr(0), "60:8 r8 r4 r4"},
        ChordCase{"GapBetweenChordsIsRests", {{fr(0), fr(1, 8), 60}, {fr(1, 2), fr(1), 60}}, FOUR_FOUR, fr(0),
                  "60:8 r8 r4 60:2"},
        // A triplet group of step 4/3 in a bar of four whole notes: each tone is
        // two tied whole-note triplets, bracketed in threes.
        ChordCase{"TripletStepAboveTwoThirds",
                  {{fr(0), fr(4, 3), 60}, {fr(4, 3), fr(8, 3), 60}, {fr(8, 3), fr(4), 60}},
                  CMusicTime(16, 4),
                  fr(0),
                  "60:1~16 60:1~0a 60:1~26 60:1~1a 60:1~06 60:1~2a"}));

TEST(CreateChords, DurationsOfAVoiceAddUpToItsBars)
{
    const std::vector<QuantElem> elems = build({{fr(0), fr(1, 12), 60},
                                                {fr(1, 12), fr(1, 6), 60},
                                                {fr(1, 6), fr(1, 4), 60},
                                                {fr(3, 8), fr(17, 8), 62},
                                                {fr(5, 2), fr(8, 3), 64},
                                                {fr(8, 3), fr(17, 6), 64},
                                                {fr(17, 6), fr(3), 64}},
                                               FOUR_FOUR, fr(0));
    CFraction sum;
    for (const QuantElem &e : elems)
        sum += e.duration();
    EXPECT_EQ(sum, fr(3));
}

// EXPECT_EXIT runs its statement in a child process and checks the exit code and the message on
// stderr, so the test carries on after a call that ends the program.
TEST(CreateChords, RefusesMismatchedListsAndUpbeatsOutsideTheBar)
{
    std::vector<CFraction> two = {fr(0), fr(1, 4)};
    std::vector<CFraction> one = {fr(1, 4)};
    std::vector<int> pitches = {60, 62};
    std::vector<QuantToneSettings> settings(1);
    std::vector<int> indices(3);
    std::vector<QuantElem> out;
    const NoteSpellingFlags f;
    EXPECT_EXIT(createChords(two, one, pitches, nullptr, nullptr, FOUR_FOUR, fr(0), CMusicKey(), f, out),
                ::testing::ExitedWithCode(1), "createChords - Invalid vector sizes");
    EXPECT_EXIT(createChords(two, two, pitches, &settings, nullptr, FOUR_FOUR, fr(0), CMusicKey(), f, out),
                ::testing::ExitedWithCode(1), "createChords - Invalid vector sizes");
    EXPECT_EXIT(createChords(two, two, pitches, nullptr, &indices, FOUR_FOUR, fr(0), CMusicKey(), f, out),
                ::testing::ExitedWithCode(1), "createChords - Invalid vector sizes");
    // The upbeat must be at least zero and less than the bar length: -1/4 is refused, and so is 1,
    // a full bar of 4/4.
    EXPECT_EXIT(createChords(two, two, pitches, nullptr, nullptr, FOUR_FOUR, fr(-1, 4), CMusicKey(), f, out),
                ::testing::ExitedWithCode(1), "createChords - Invalid time upbeat");
    EXPECT_EXIT(createChords(two, two, pitches, nullptr, nullptr, FOUR_FOUR, fr(1), CMusicKey(), f, out),
                ::testing::ExitedWithCode(1), "createChords - Invalid time upbeat");
    EXPECT_EXIT(createChords(two, two, pitches, nullptr, nullptr, CMusicTime(0, 4), fr(0), CMusicKey(), f, out),
                ::testing::ExitedWithCode(1), "createChords - Invalid time signature");
    EXPECT_EXIT(createChords(two, two, pitches, nullptr, nullptr, CMusicTime(4, 0), fr(0), CMusicKey(), f, out),
                ::testing::ExitedWithCode(1), "createChords - Invalid time signature");
}

// Tone indices travel with the notes. Pitches 60 and 61 both become step 60, so the note with
// index 3 replaces the one with index 7, which findTone then reports as -1. For a tone still
// present it returns the position in notes: index 9 is found at 1.
TEST(CreateChords, ToneIndicesAndDuplicateStepsInAChord)
{
    std::vector<CFraction> starts = {fr(0), fr(0), fr(0)};
    std::vector<CFraction> ends = {fr(1, 4), fr(1, 4), fr(1, 4)};
    // C and C sharp spell to one step: the later one stays.
    std::vector<int> pitches = {60, 61, 64};
    std::vector<int> indices = {7, 3, 9};
    std::vector<QuantElem> out;
    createChords(starts, ends, pitches, nullptr, &indices, FOUR_FOUR, fr(0), CMusicKey(), NoteSpellingFlags(), out);
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out[0].notes.size(), 2u);
    EXPECT_EQ(out[0].notes[0], QuantNote(60, 1, 3));
    EXPECT_EQ(out[0].notes[1], QuantNote(62, 0, 9));
    EXPECT_EQ(out[0].findTone(9), 1);
    EXPECT_EQ(out[0].findTone(7), -1);
}

// Time signatures outside what the quantiser produces (a damaged project file):
// positions off every power-of-two raster must still end, with values no smaller
// than the smallest written one, and never run past the bar line.
struct DamagedCase
{
    const char *name;
    CMusicTime time;
    CFraction upbeat;
    std::vector<Tone> tones;
};

void PrintTo(const DamagedCase &c, std::ostream *os)
{
    *os << c.name;
}

class CreateChordsDamaged : public ::testing::TestWithParam<DamagedCase>
{
};

TEST_P(CreateChordsDamaged, EndsWithBoundedValues)
{
    const DamagedCase &c = GetParam();
    const std::vector<QuantElem> elems = build(c.tones, c.time, c.upbeat);
    CFraction sum;
    for (const QuantElem &e : elems) {
        EXPECT_GE(e.durCode, 1);
        // The duration code is the denominator of the written value, so this upper limit on the
        // code is the lower limit on the length.
        EXPECT_LE(e.durCode, SMALLEST_WRITTEN_VALUE);
        sum += e.duration();
    }
    const CFraction lastEnd = c.tones.empty() ? fr(0) : c.tones.back().end;
    const CFraction bar = c.time.barLength();
    // Off the raster a bar may not be filled exactly, so only an upper bound is checked: closing
    // rests may at most complete the bar in which the last tone ends. The 1e-9 absorbs rounding in
    // the conversion to double.
    EXPECT_LE(sum.toDouble(), (lastEnd + bar).toDouble() + 1e-9);
    EXPECT_LT(elems.size(), 400u);
}

// A bar of 3/5 shows the difficulty: taking 1/2 leaves 1/10, taking 1/16 then leaves 3/80, and
// some remainder stays however small the values get. The filling therefore needs a stop of its
// own.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateChordsDamaged,
    ::testing::Values(DamagedCase{"TwelfthsBar", CMusicTime(4, 12), fr(0), {{fr(0), fr(1, 12), 60}}},
                      DamagedCase{"SeventhsBar", CMusicTime(5, 7), fr(1, 7), {{fr(1, 7), fr(3, 7), 60}}},
                      DamagedCase{"ThirdsWithUpbeat", CMusicTime(1, 3), fr(1, 5), {{fr(1, 10), fr(9, 10), 60}}},
                      DamagedCase{"NinthsNote", CMusicTime(4, 4), fr(0), {{fr(1, 9), fr(2, 9), 60}}},
                      DamagedCase{"TinyGapBeforeBarLine", CMusicTime(3, 5), fr(0), {{fr(0), fr(3, 5), 60}}},
                      DamagedCase{"LargeOddBar", CMusicTime(31, 3), fr(1, 3), {{fr(2, 3), fr(7, 1), 60}}}));

// Fifths counts the sharps of the key signature when positive and its flats when negative. Variant
// zero lets the key decide, a negative variant asks for flats and a positive one for sharps.
struct SpellingCase
{
    const char *name;
    int fifths;
    int variant;
    int pitch;
    int step;
    int alteration;
};

void PrintTo(const SpellingCase &c, std::ostream *os)
{
    *os << c.name;
}

class Spelling : public ::testing::TestWithParam<SpellingCase>
{
};

TEST_P(Spelling, PitchBecomesStepAndAlteration)
{
    const SpellingCase &c = GetParam();
    std::vector<QuantToneSettings> settings(1);
    settings[0].spellingVariant = qint16(c.variant);
    const std::vector<QuantElem> elems =
        build({{fr(0), fr(1, 4), c.pitch}}, FOUR_FOUR, fr(0), CMusicKey(c.fifths, false), &settings);
    ASSERT_FALSE(elems.empty());
    ASSERT_EQ(elems[0].notes.size(), 1u);
    EXPECT_EQ(elems[0].notes[0].step, c.step);
    EXPECT_EQ(elems[0].notes[0].alteration, c.alteration);
}

// Variant zero in C major mixes both signs: 61 is step 60 raised, but 63 is step 62 lowered. Pitch
// 0 lies five octaves below 60, so its step is 60 - 5 * 7 = 25. Pitch 127 is a G at step 60 + 5 *
// 7 + 4 = 99, above the range, and comes down an octave to 92. With six sharps pitch 0 is a raised
// B on step 24, below the range, and folds up to 31.
INSTANTIATE_TEST_SUITE_P(
    Cases, Spelling,
    ::testing::Values(SpellingCase{"CMajorCSharp", 0, 0, 61, 60, 1}, SpellingCase{"CMajorEFlat", 0, 0, 63, 62, -1},
                      SpellingCase{"CMajorFSharp", 0, 0, 66, 63, 1}, SpellingCase{"CMajorGSharp", 0, 0, 68, 64, 1},
                      SpellingCase{"CMajorBFlat", 0, 0, 70, 66, -1}, SpellingCase{"FlatsDFlat", 0, -1, 61, 61, -1},
                      SpellingCase{"FlatsEFlat", 0, -1, 63, 62, -1}, SpellingCase{"FlatsGFlat", 0, -1, 66, 64, -1},
                      SpellingCase{"FlatsAFlat", 0, -1, 68, 65, -1}, SpellingCase{"FlatsBFlat", 0, -1, 70, 66, -1},
                      SpellingCase{"SharpsCSharp", 0, 1, 61, 60, 1}, SpellingCase{"SharpsDSharp", 0, 1, 63, 61, 1},
                      SpellingCase{"SharpsFSharp", 0, 1, 66, 63, 1}, SpellingCase{"SharpsGSharp", 0, 1, 68, 64, 1},
                      SpellingCase{"SharpsASharp", 0, 1, 70, 65, 1},
                      // Only a damaged file brings these; the sign decides.
                      SpellingCase{"VariantTwoIsSharps", 0, 2, 63, 61, 1},
                      SpellingCase{"VariantMinusSevenIsFlats", 0, -7, 61, 61, -1},
                      SpellingCase{"GMajorFSharpFromSignature", 1, 0, 66, 63, 1},
                      SpellingCase{"GMajorFNatural", 1, 0, 65, 63, 0},
                      SpellingCase{"FMajorBFlatFromSignature", -1, 0, 70, 66, -1},
                      SpellingCase{"FMajorBNatural", -1, 0, 71, 66, 0},
                      SpellingCase{"DMajorCSharpBelow", 2, 0, 61, 60, 1},
                      SpellingCase{"EFlatMajorEFlat", -3, 0, 63, 62, -1},
                      SpellingCase{"FSharpMajorESharp", 6, 0, 65, 62, 1},
                      SpellingCase{"LowestPitch", 0, 0, 0, 25, 0}, SpellingCase{"HighestPitchFolds", 0, 0, 127, 92, 0},
                      SpellingCase{"LowestPitchInFSharpIsBSharp", 6, 0, 0, 31, 1}));

// The range runs from 25 to 94, ten octaves of seven steps. Folding moves by whole octaves until
// the step is inside: 17 passes 24 and lands on 31, 102 passes 95 and lands on 88.
TEST(NoteSpelling, FoldKeepsTheStepClassInTheWrittenRange)
{
    EXPECT_EQ(foldDiatonicStep(60), 60);
    EXPECT_EQ(foldDiatonicStep(25), 25);
    EXPECT_EQ(foldDiatonicStep(94), 94);
    EXPECT_EQ(foldDiatonicStep(24), 31);
    EXPECT_EQ(foldDiatonicStep(18), 25);
    EXPECT_EQ(foldDiatonicStep(17), 31);
    EXPECT_EQ(foldDiatonicStep(95), 88);
    EXPECT_EQ(foldDiatonicStep(101), 94);
    EXPECT_EQ(foldDiatonicStep(102), 88);
    // The extremes of int must fold without overflow. The check widens to long long for the same
    // reason, as f - INT_MIN does not fit an int; a remainder of 0 means the note letter is kept.
    for (int s : {INT_MIN, INT_MIN + 1, -1000, 0, 1000, INT_MAX}) {
        const int f = foldDiatonicStep(s);
        EXPECT_TRUE(f >= LOWEST_STEP && f <= HIGHEST_STEP) << s;
        EXPECT_EQ(((long long)f - s) % 7, 0) << s;
    }
}

// The tables are indexed by pitch class, 0 for C to 11 for B, and give the letter, 0 for C to 6
// for B, with its alteration. Cleared flags choose flats and set flags sharps: class 1 is letter 1
// with -1, or letter 0 with +1.
TEST(NoteSpelling, TablesAndKeySignatures)
{
    int degree[12];
    int alteration[12];
    NoteSpellingFlags flags;
    flags.clearAll();
    buildSpellingTables(flags, degree, alteration);
    EXPECT_EQ(std::vector<int>(degree, degree + 12), (std::vector<int>{0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6}));
    EXPECT_EQ(std::vector<int>(alteration, alteration + 12), (std::vector<int>{0, -1, 0, -1, 0, 0, -1, 0, -1, 0, -1, 0}));
    flags.setAll();
    buildSpellingTables(flags, degree, alteration);
    EXPECT_EQ(std::vector<int>(degree, degree + 12), (std::vector<int>{0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6}));
    EXPECT_EQ(std::vector<int>(alteration, alteration + 12), (std::vector<int>{0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0}));

    // Entries are ordered by letter from C. Three sharps fall on F, C and G, hence positions 3, 0
    // and 4; two flats fall on B and E, positions 6 and 2. Counts beyond seven act as seven, even
    // INT_MIN, which cannot be negated as an int.
    std::vector<int> sig;
    CMusicKey(3, false).signatureAlterations(sig);
    EXPECT_EQ(sig, (std::vector<int>{1, 0, 0, 1, 1, 0, 0}));
    CMusicKey(-2, true).signatureAlterations(sig);
    EXPECT_EQ(sig, (std::vector<int>{0, 0, -1, 0, 0, 0, -1}));
    CMusicKey(99, false).signatureAlterations(sig);
    EXPECT_EQ(sig, std::vector<int>(7, 1));
    CMusicKey(INT_MIN, false).signatureAlterations(sig);
    EXPECT_EQ(sig, std::vector<int>(7, -1));
}

struct NormalizeCase
{
    const char *name;
    int step;
    int alteration;
    int stepOut;
    int alterationOut;
};

void PrintTo(const NormalizeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Normalize : public ::testing::TestWithParam<NormalizeCase>
{
};

TEST_P(Normalize, KeepsTheSoundingPitch)
{
    const NormalizeCase &c = GetParam();
    QuantNote n(c.step, c.alteration);
    n.normalize();
    EXPECT_EQ(n.step, c.stepOut);
    EXPECT_EQ(n.alteration, c.alterationOut);
}

// An alteration beyond two moves to the neighbouring letter until it fits: F + 5 becomes G + 3 and
// then A + 1, as these letters lie two semitones apart. From C down to B is only one semitone, so
// C - 3 becomes B - 2. In the last case B + 3 on step 94 becomes C + 2 on step 95, which is
// outside the range and folds to 88; after folding the pitch is kept only up to octaves.
INSTANTIATE_TEST_SUITE_P(Cases, Normalize,
                         ::testing::Values(NormalizeCase{"InRange", 60, -2, 60, -2},
                                           NormalizeCase{"TripleSharpC", 60, 3, 61, 1},
                                           NormalizeCase{"TripleFlatC", 60, -3, 59, -2},
                                           NormalizeCase{"FPlusFive", 63, 5, 65, 1},
                                           NormalizeCase{"ManyOctaves", 60, 1000, 89, 2},
                                           NormalizeCase{"ManyOctavesDown", 60, -1001, 30, -2},
                                           NormalizeCase{"FoldsAfterwards", 94, 3, 88, 2}));

TEST(QuantElem, DurationDuplicatesAndScoreChord)
{
    QuantElem e;
    EXPECT_EQ(e.duration(), fr(1, 4));
    e.durCode = 8;
    e.flags = QuantElem::DOTTED;
    EXPECT_EQ(e.duration(), fr(3, 16));
    e.flags = QuantElem::TRIPLET;
    EXPECT_EQ(e.duration(), fr(1, 12));

    // Of the notes that share a step the last one wins, and the survivors stand in rising order of
    // step. The tone numbers 3 and 4 show which were kept.
    e.notes = {QuantNote(60, 0, 1), QuantNote(61, 0, 2), QuantNote(60, 1, 3), QuantNote(61, -1, 4)};
    e.removeDuplicateSteps();
    ASSERT_EQ(e.notes.size(), 2u);
    EXPECT_EQ(e.notes[0], QuantNote(60, 1, 3));
    EXPECT_EQ(e.notes[1], QuantNote(61, -1, 4));

    QuantElem dotted;
    dotted.flags = QuantElem::DOTTED;
    dotted.notes = {QuantNote(60, 0)};
    ScoreChord chord;
    chord.notes = {ScoreNote{1, 1}, ScoreNote{2, 2}};
    dotted.toScoreChord(chord);
    // The score stores the value as a power of two, 2 for a quarter and 5 for a 32nd, and counts
    // steps from the lowest one: 60 - 25 = 35. A quarter is 384 ticks, so the dotted one has 384 *
    // 3 / 2 = 576.
    EXPECT_EQ(chord.durationStep, 2);
    EXPECT_EQ(chord.flags, 0x01);
    ASSERT_EQ(chord.notes.size(), 1u);
    EXPECT_EQ(chord.notes[0], (ScoreNote{35, 0}));
    EXPECT_EQ(chord.ticks(), 576);

    QuantElem rest;
    rest.durCode = 32;
    // Only the six bits 01 to 20 reach the score, so ff arrives as 3f. The chord still holds the
    // note of the conversion above, which must be cleared for it to count as a rest.
    rest.flags = 0xff;
    rest.toScoreChord(chord);
    EXPECT_TRUE(chord.isRest());
    EXPECT_EQ(chord.flags, 0x3f);
    EXPECT_EQ(chord.durationStep, 5);
}

} // namespace
