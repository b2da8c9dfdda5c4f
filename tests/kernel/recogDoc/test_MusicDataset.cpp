// The note files of research data sets against hand-written bytes, and the
// damaged ones refused before anything is sized by them.
#include "kernel/recogDoc/MusicDataset.h"

#include <QDir>
#include <gtest/gtest.h>

#include "ResearchSets.h"

using namespace testing::marisco;

namespace {

// File version 9 and note version 7: both read and ignored.
const char *const TWO_NOTES = "09000000 02000000"
                              " 01000000 000000000000e03f 000000000000f43f 45000000 64000000 03000000"
                              " 07000000 0000000000000000 0000000000000040 15000000 00000000 00000000";

// One vector serves both loads. The times can be compared exactly because values such as 0.5 and
// 1.25 have an exact binary form.
TEST(MusicDataset, ReadsTheNotesOfHandWrittenBytes)
{
    const QString path = makeTempDir("notefile") + "/set.tones";
    ASSERT_TRUE(writeFileBytes(path, hexBytes(TWO_NOTES)));
    std::vector<MusicDatasetNote> notes;
    QString err;
    ASSERT_TRUE(MusicDataset::loadNoteFile(path, notes, err)) << err.toStdString();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].start, 0.5);
    EXPECT_EQ(notes[0].end, 1.25);
    EXPECT_EQ(notes[0].pitch, 69);
    EXPECT_EQ(notes[0].velocity, 100);
    EXPECT_EQ(notes[0].instrument, 3);
    EXPECT_EQ(notes[1].start, 0.0);
    EXPECT_EQ(notes[1].end, 2.0);
    EXPECT_EQ(notes[1].pitch, 21);
    EXPECT_EQ(notes[1].velocity, 0);
    EXPECT_EQ(notes[1].instrument, 0);

    ASSERT_TRUE(writeFileBytes(path, hexBytes("01000000 00000000")));
    EXPECT_TRUE(MusicDataset::loadNoteFile(path, notes, err));
    // The vector still held two notes from the first load, so this shows that a load replaces the
    // old content, and that a file without notes is valid.
    EXPECT_TRUE(notes.empty());

    // The defaults of a note that no file has filled: it already has a length of 0.1 s and a
    // velocity of 80.
    const MusicDatasetNote fresh;
    EXPECT_EQ(fresh.start, 0.0);
    EXPECT_EQ(fresh.end, 0.1);
    EXPECT_EQ(fresh.pitch, 0);
    EXPECT_EQ(fresh.velocity, 80);
    EXPECT_EQ(fresh.instrument, 0);
}

struct BadNoteFile
{
    const char *name;
    QByteArray bytes;
    // Only the end of the message; the test puts the function name and the path in front.
    const char *reason;
};

QByteArray twoNotesCut(int n)
{
    return hexBytes(TWO_NOTES).left(n);
}

// The other fields keep the defaults of ResearchNote, so the instrument is the one thing the
// loader can object to.
QByteArray withInstrument(qint32 instrument)
{
    ResearchNote n;
    n.instrument = instrument;
    return noteFileBytes({n});
}

// The count rows have a complete header, so the message names the count instead of a truncated
// file. CountBeyondTheBytes keeps 8 + 32 + 31 = 71 of 72 bytes: the second note lacks just its
// last byte. The instruments -1 and 128 lie right outside the two ends of the range.
const BadNoteFile BAD_NOTE_FILES[] = {
    {"Empty", QByteArray(""), "the file is truncated"},
    {"VersionOnly", twoNotesCut(4), "the file is truncated"},
    {"NegativeCount", hexBytes("01000000 ffffffff"), "note count -1 does not fit the file"},
    {"HugeCount", hexBytes("01000000 ffffff7f"), "note count 2147483647 does not fit the file"},
    {"CountBeyondTheBytes", twoNotesCut(8 + 32 + 31), "note count 2 does not fit the file"},
    {"InstrumentNegative", withInstrument(-1), "instrument -1 outside 0..127"},
    {"InstrumentTooLarge", withInstrument(128), "instrument 128 outside 0..127"},
};

// gtest finds this through the type's namespace and prints the row's name in place of its raw
// bytes.
void PrintTo(const BadNoteFile &row, std::ostream *os)
{
    *os << row.name;
}

class MusicDatasetBadFile : public ::testing::TestWithParam<BadNoteFile>
{
};

TEST_P(MusicDatasetBadFile, RefusedWithTheFileAndReasonNotesUntouched)
{
    const QString path = makeTempDir("notefile-bad") + "/set.tones";
    ASSERT_TRUE(writeFileBytes(path, GetParam().bytes));
    // A marker note: the size and pitch checked at the end show that a refused file neither
    // cleared, extended nor overwrote the caller's notes.
    std::vector<MusicDatasetNote> notes(1);
    notes[0].pitch = 99;
    QString err;
    EXPECT_FALSE(MusicDataset::loadNoteFile(path, notes, err));
    // Both texts go in with one arg() call, so a percent sign in the path is not taken for a
    // placeholder.
    EXPECT_EQ(err, QString("MusicDataset::loadNoteFile - Error reading file '%1': %2").arg(path, GetParam().reason));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].pitch, 99);
}

// The row's name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Files, MusicDatasetBadFile, ::testing::ValuesIn(BAD_NOTE_FILES),
                         [](const ::testing::TestParamInfo<BadNoteFile> &info) { return info.param.name; });

TEST(MusicDataset, FileThatCannotBeOpenedGivesTheDeviceError)
{
    const QString dir = makeTempDir("notefile-open");
    std::vector<MusicDatasetNote> notes;
    QString err;
    EXPECT_FALSE(MusicDataset::loadNoteFile(dir + "/missing.tones", notes, err));
    // Only the beginning is compared, as the device's own text depends on the platform; the size
    // check then shows that some text follows.
    EXPECT_TRUE(err.startsWith("MusicDataset::loadNoteFile - Error reading file '" + dir + "/missing.tones': "));
    EXPECT_GT(err.size(), QString("MusicDataset::loadNoteFile - Error reading file '" + dir + "/missing.tones': ").size())
        << "with the device's error text";
    // A directory under the file's name: the path exists, yet it cannot be opened for reading as a
    // file.
    ASSERT_TRUE(QDir().mkpath(dir + "/folder.tones"));
    EXPECT_FALSE(MusicDataset::loadNoteFile(dir + "/folder.tones", notes, err));
    EXPECT_TRUE(err.startsWith("MusicDataset::loadNoteFile - Error reading file '" + dir + "/folder.tones': "));
}

} // namespace
