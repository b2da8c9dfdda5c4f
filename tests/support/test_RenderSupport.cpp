// The rendering support of the accuracy tests: the MIDI file writer against
// hand-written bytes, FluidSynth on a short file, and the note measure on small
// hand tables.
#include "RenderSupport.h"
#include "TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using namespace testing::marisco;

namespace {

// Names the instances of a case table after their cases.
const auto caseName = [](const auto &info) { return std::string(info.param.name); };

const char *const HEADER_TICKS_480 = "4d546864 00000006 0000 0001 01e0 ";
const char *const TEMPO_120 = "00 ff5103 07a120 ";

struct MidiCase
{
    const char *name;
    QVector<RenderNote> notes;
    const char *hex;
};

void PrintTo(const MidiCase &c, std::ostream *os)
{
    *os << c.name;
}

class MidiFileBytes : public ::testing::TestWithParam<MidiCase>
{
};

TEST_P(MidiFileBytes, MatchHandWrittenLayout)
{
    const MidiCase &c = GetParam();
    QString error;
    const QByteArray bytes = makeMidiFile(c.notes, &error);
    EXPECT_EQ(bytes.toHex(' '), hexBytes(c.hex).toHex(' ')) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    RenderSupport, MidiFileBytes,
    ::testing::Values(
        // A repeated C4 (its end and restart at one tick: end first) under a violin
        // E5 on channel 1; 240-tick steps as two-byte lengths.
        MidiCase{"repeat_and_second_channel",
                 {{60, 0.0, 0.5, 100, 0, 0}, {60, 0.5, 0.25, 100, 0, 0}, {76, 0.25, 1.0, 80, 40, 1}},
                 "4d546864 00000006 0000 0001 01e0 4d54726b 0000002d "
                 "00 ff5103 07a120 00 c000 00 c128 "
                 "00 903c64 8170 914c50 8170 803c40 00 903c64 8170 803c40 8360 814c40 "
                 "00 ff2f00"},
        // A flute A4 after 20 s: the rest needs a three-byte length.
        MidiCase{"long_rest", {{69, 20.0, 0.5, 64, 73, 0}},
                 "4d546864 00000006 0000 0001 01e0 4d54726b 00000019 "
                 "00 ff5103 07a120 00 c049 "
                 "819600 904540 8360 804540 00 ff2f00"},
        // No notes: tempo and end of track only.
        MidiCase{"empty", {}, "4d546864 00000006 0000 0001 01e0 4d54726b 0000000b 00 ff5103 07a120 00 ff2f00"}),
    caseName);

struct BadNoteCase
{
    const char *name;
    RenderNote note;
};

void PrintTo(const BadNoteCase &c, std::ostream *os)
{
    *os << c.name;
}

class MidiFileRejects : public ::testing::TestWithParam<BadNoteCase>
{
};

TEST_P(MidiFileRejects, OutOfRangeNote)
{
    QString error;
    const RenderNote good;
    EXPECT_TRUE(makeMidiFile({good, GetParam().note}, &error).isEmpty());
    EXPECT_TRUE(error.startsWith("note 1:")) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(RenderSupport, MidiFileRejects,
                         ::testing::Values(BadNoteCase{"pitch_128", {128, 0.0, 0.5, 90, 0, 0}},
                                           BadNoteCase{"velocity_0", {60, 0.0, 0.5, 0, 0, 0}},
                                           BadNoteCase{"program_128", {60, 0.0, 0.5, 90, 128, 0}},
                                           BadNoteCase{"channel_16", {60, 0.0, 0.5, 90, 0, 16}},
                                           BadNoteCase{"negative_onset", {60, -0.1, 0.5, 90, 0, 0}},
                                           BadNoteCase{"nan_onset", {60, std::nan(""), 0.5, 90, 0, 0}},
                                           BadNoteCase{"below_one_tick", {60, 1.0, 0.0002, 90, 0, 0}}),
    caseName);

TEST(RenderSupport, FluidSynthRendersTheNotes)
{
    if (!haveMidiRenderer())
        GTEST_SKIP() << "fluidsynth or the FluidR3 sound font missing";
    const QString dir = makeTempDir("render");
    const QString wav = dir + "/a4.wav";
    QString error;
    ASSERT_TRUE(renderNotes({{69, 0.2, 0.5, 100, 0, 0}}, wav, 0.5, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(dir + "/a4.mid").isFile());
    // 44100 Hz stereo 16-bit: the 0.7 s up to the note's end at least.
    EXPECT_GT(QFileInfo(wav).size(), qint64(0.7 * 44100 * 4));
    EXPECT_FALSE(renderMidi(dir + "/missing.mid", dir + "/missing.wav", 0.5, &error));
}

// Pitch a number of cents above A4.
double centsAboveA4(double cents)
{
    return 440.0 * std::pow(2.0, cents / 1200.0);
}

struct ScoreCase
{
    const char *name;
    QVector<ScoredNote> ref;
    QVector<ScoredNote> est;
    double shiftSec;
    int matched;
    double precision;
    double recall;
    double f1;
};

void PrintTo(const ScoreCase &c, std::ostream *os)
{
    *os << c.name;
}

class NoteMeasure : public ::testing::TestWithParam<ScoreCase>
{
};

TEST_P(NoteMeasure, HandTable)
{
    const ScoreCase &c = GetParam();
    const NoteScore s = scoreNotes(c.ref, c.est, c.shiftSec);
    EXPECT_EQ(s.numRef, c.ref.size());
    EXPECT_EQ(s.numEst, c.est.size());
    EXPECT_EQ(s.matched, c.matched);
    EXPECT_NEAR(s.precision, c.precision, 1e-12);
    EXPECT_NEAR(s.recall, c.recall, 1e-12);
    EXPECT_NEAR(s.f1, c.f1, 1e-12);
}

const double A4 = 440.0;
const double C5 = 523.2511306011972;

INSTANTIATE_TEST_SUITE_P(
    RenderSupport, NoteMeasure,
    ::testing::Values(
        ScoreCase{"all_found", {{0.0, A4}, {0.5, C5}}, {{0.01, A4}, {0.49, C5}}, 0.0, 2, 1.0, 1.0, 1.0},
        ScoreCase{"onset_50ms_is_in", {{1.0, A4}}, {{1.05, A4}}, 0.0, 1, 1.0, 1.0, 1.0},
        ScoreCase{"onset_51ms_is_out", {{1.0, A4}}, {{0.949, A4}}, 0.0, 0, 0.0, 0.0, 0.0},
        ScoreCase{"pitch_49_cents_is_in", {{0.0, A4}}, {{0.0, centsAboveA4(-49)}}, 0.0, 1, 1.0, 1.0, 1.0},
        ScoreCase{"pitch_51_cents_is_out", {{0.0, A4}}, {{0.0, centsAboveA4(51)}}, 0.0, 0, 0.0, 0.0, 0.0},
        ScoreCase{"neighbour_semitone_is_out", {{0.0, A4}}, {{0.0, centsAboveA4(100)}}, 0.0, 0, 0.0, 0.0, 0.0},
        // Two finds of one note: one matches, the other is a false find.
        ScoreCase{"one_to_one", {{0.0, A4}}, {{0.0, A4}, {0.02, A4}}, 0.0, 1, 0.5, 1.0, 2.0 / 3.0},
        // The nearest pairing (0.00 with 0.03) would leave 0.06 without a partner.
        ScoreCase{"maximum_matching", {{0.0, A4}, {0.06, A4}}, {{0.03, A4}, {-0.04, A4}}, 0.0, 2, 1.0, 1.0, 1.0},
        // Found 80 ms early (window starts): out plainly, in with the half window added.
        ScoreCase{"early_unshifted", {{1.0, A4}}, {{0.92, A4}}, 0.0, 0, 0.0, 0.0, 0.0},
        ScoreCase{"early_shifted", {{1.0, A4}}, {{0.92, A4}}, 0.05, 1, 1.0, 1.0, 1.0},
        ScoreCase{"partial", {{0.0, A4}, {0.5, A4}, {1.0, C5}}, {{0.0, A4}, {1.0, A4}}, 0.0, 1, 0.5, 1.0 / 3.0, 0.4},
        ScoreCase{"nothing_found", {{0.0, A4}}, {}, 0.0, 0, 0.0, 0.0, 0.0},
        ScoreCase{"nothing_played", {}, {{0.0, A4}}, 0.0, 0, 0.0, 0.0, 0.0}),
    caseName);

} // namespace
