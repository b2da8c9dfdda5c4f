// MusicNet's folders and label files on a fake data-set tree: the order of
// the sub-folders, the columns found by name, sample numbers into seconds, the
// line ends, and the faults of a label file as messages.
#include "kernel/recogDoc/MusicNet.h"

#include <QDir>
#include <gtest/gtest.h>

#include "ResearchSets.h"

using namespace testing::marisco;

namespace {

// Which sub-folders hold the ID's recording and label file, and which one
// each lookup must answer.
struct FolderRow
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold
    // letters, digits or underscores only.
    const char *name;
    // A folder may appear here whatever its name suggests: recordings are also planted in label
    // folders and label files in data folders.
    QStringList wavIn;
    QStringList csvIn;
    const char *dataDir;  // empty: none
    const char *labelDir; // empty: none
};

// The lists name folders out of search order on purpose, so that the order of creation cannot
// decide the answer. In TrainBeforeTest the recording lies in test_data and train_labels. The
// search order is train_data, train_labels, test_data, test_labels, so train_labels must answer
// although it is named for labels.
const FolderRow FOLDER_ROWS[] = {
    {"EachInItsOwn", {"train_data"}, {"train_labels"}, "train_data", "train_labels"},
    {"TrainBeforeTest", {"test_data", "train_labels"}, {"test_labels", "test_data"}, "train_labels", "test_data"},
    {"DataBeforeLabels", {"test_labels", "test_data"}, {"test_labels"}, "test_data", "test_labels"},
    {"OnlyTheLast", {"test_labels"}, {"test_labels"}, "test_labels", "test_labels"},
    {"NoLabels", {"train_data"}, {}, "train_data", ""},
    {"Nothing", {}, {}, "", ""},
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside the struct.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const FolderRow &row, std::ostream *os)
{
    *os << row.name;
}

class MusicNetFolders : public ::testing::TestWithParam<FolderRow>
{
};

// Builds a tree for the row and runs both lookups on it, so a mix-up of the .wav and .csv searches
// shows up as a wrong folder.
TEST_P(MusicNetFolders, FirstSubFolderInOrderHoldingTheFileAnswers)
{
    const FolderRow &row = GetParam();
    const QString root = makeTempDir("musicnet-folders");
    for (const QString &sub : row.wavIn)
        ASSERT_TRUE(writeFileBytes(root + "/" + sub + "/2191.wav", "RIFF"));
    for (const QString &sub : row.csvIn)
        ASSERT_TRUE(writeFileBytes(root + "/" + sub + "/2191.csv", "start_time,end_time,instrument,note\n"));
    // Another ID's files never answer.
    ASSERT_TRUE(writeFileBytes(root + "/train_data/2192.wav", "RIFF"));
    // These two files also make train_data exist in every row. In the row Nothing the folder is
    // there but the lookup must still fail, which catches a search that tests for the folder
    // instead of the file.
    ASSERT_TRUE(writeFileBytes(root + "/train_data/2192.csv", "x"));

    const MusicNet net(root);
    for (bool labels : {false, true}) {
        SCOPED_TRACE(labels ? "labels" : "recording");
        const QString expected = QString::fromLatin1(labels ? row.labelDir : row.dataDir);
        // The start value is one no lookup can return, so the check after a failure proves that
        // dir was not written.
        QString dir = "untouched", err;
        const bool found = net.dirForID("2191", labels, dir, err);
        if (expected.isEmpty()) {
            EXPECT_FALSE(found);
            EXPECT_EQ(err, "MusicNet::dirForID - No dir for ID '2191' found");
            EXPECT_EQ(dir, "untouched");
        } else {
            EXPECT_TRUE(found) << err.toStdString();
            EXPECT_EQ(dir, root + "/" + expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, MusicNetFolders, ::testing::ValuesIn(FOLDER_ROWS),
                         [](const ::testing::TestParamInfo<FolderRow> &info) { return info.param.name; });

// HOME and the research root are shared by the whole process, so the test puts both back before it
// ends.
TEST(MusicNet, SubFoldersAndRootBelowTheHomeFolder)
{
    // The search order that the folder rows rely on; a change here changes which of two copies of
    // a file is used.
    EXPECT_EQ(MusicNet::subFolders(), (QStringList{"train_data", "train_labels", "test_data", "test_labels"}));
    const QString home = makeTempDir("musicnet-home");
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.toLocal8Bit());
    EXPECT_EQ(MusicNet::researchRoot(), home + "/Libs/MusicDatasets/MusicNet/musicnet");
    EXPECT_EQ(MusicNet().root(), home + "/Libs/MusicDatasets/MusicNet/musicnet");
    MusicNet::setResearchRoot("/data/musicnet");
    EXPECT_EQ(MusicNet::researchRoot(), "/data/musicnet");
    EXPECT_EQ(MusicNet().root(), "/data/musicnet");
    // A null string drops the override. This has to come before HOME is restored, because the next
    // line expects the default below the temporary home.
    MusicNet::setResearchRoot(QString());
    EXPECT_EQ(MusicNet::researchRoot(), home + "/Libs/MusicDatasets/MusicNet/musicnet");
    qputenv("HOME", savedHome);
    EXPECT_EQ(MusicNet().sampleRate(), 44100);
}

// ---------------------------------------------------------------- label files

struct LabelRow
{
    const char *name;
    // Kept as bytes so that CR and LF reach the file exactly as written in the row.
    QByteArray text;
    std::vector<MusicDatasetNote> notes; // when error is empty
    const char *error;                   // "%1" stands for the file's path
};

// Builds an expected note with times in seconds and a zero-based instrument: the file's 43 is
// expected as 42. The label rows have no velocity column, so the fixed 80 is what the reader must
// supply.
MusicDatasetNote note(double start, double end, int pitch, int instrument)
{
    MusicDatasetNote n;
    n.start = start;
    n.end = end;
    n.pitch = pitch;
    n.instrument = instrument;
    n.velocity = 80;
    return n;
}

// Expected when a needed field is absent or is not an integer, as with "C4" or "0.5".
const char *const READ_ERROR = "MusicNet::readNotes - Error reading data in file '%1')";
// Expected when the fields are integers but break a range: the start must be at least 0 and below
// the end, the pitch 0 to 127, the instrument 1 to 128.
const char *const INVALID = "MusicNet::readNotes - Invalid data in file '%1')";

// Sample numbers divided by 44100 give the seconds: 22050 becomes 0.5. Columns are matched by
// whole, case-sensitive name, so "notes" and "Instrument" do not count. An empty file reports
// start_time, the first column looked for. InstrumentLowest holds the smallest 32-bit integer:
// taking 1 from it before the range check would overflow. FaultAfterGoodLines makes sure that
// notes already read are not handed out when a later line fails.
const LabelRow LABEL_ROWS[] = {
    {"MusicNetOrder",
     "start_time,end_time,instrument,note,start_beat,end_beat,note_value\n"
     "9182,90078,43,53,4.0,1.5,Dotted Quarter\n"
     "9182,33758,42,65,4.0,0.5,Eighth\n",
     {note(9182 / 44100.0, 90078 / 44100.0, 53, 42), note(9182 / 44100.0, 33758 / 44100.0, 65, 41)},
     ""},
    // The column a lookup needs stands last: its text must not keep the line end.
    {"CrlfWithNeededColumnLast",
     "note,end_time,start_time,instrument\r\n60,44100,1,1\r\n72,22051,22050,128\r\n",
     {note(1 / 44100.0, 1.0, 60, 0), note(0.5, 22051 / 44100.0, 72, 127)},
     ""},
    {"BlankLinesSkipped", "start_time,end_time,note,instrument\n\n0,441,21,1\r\n\r\n  \n441,882,108,2\n\n",
     {note(0.0, 0.01, 21, 0), note(0.01, 0.02, 108, 1)}, ""},
    {"LastLineWithoutLineEnd", "start_time,end_time,note,instrument\n0,441,21,1", {note(0.0, 0.01, 21, 0)}, ""},
    {"HeaderOnly", "start_time,end_time,note,instrument\n", {}, ""},
    {"MissingStart", "end_time,note,instrument\n", {},
     "MusicNet::readNotes - File '%1' doesn't contain column 'start_time'"},
    {"MissingEnd", "start_time,note,instrument\n", {},
     "MusicNet::readNotes - File '%1' doesn't contain column 'end_time'"},
    {"MissingNote", "start_time,end_time,instrument,notes\n", {},
     "MusicNet::readNotes - File '%1' doesn't contain column 'note'"},
    {"MissingInstrument", "start_time,end_time,note,Instrument\n", {},
     "MusicNet::readNotes - File '%1' doesn't contain column 'instrument'"},
    {"EmptyFile", "", {}, "MusicNet::readNotes - File '%1' doesn't contain column 'start_time'"},
    {"ShortLine", "start_time,end_time,note,instrument\n0,441,60\n", {}, READ_ERROR},
    {"NotANumber", "start_time,end_time,note,instrument\n0,441,C4,1\n", {}, READ_ERROR},
    {"FractionalSample", "start_time,end_time,note,instrument\n0.5,441,60,1\n", {}, READ_ERROR},
    {"InstrumentZero", "start_time,end_time,note,instrument\n0,441,60,0\n", {}, INVALID},
    {"InstrumentTooLarge", "start_time,end_time,note,instrument\n0,441,60,129\n", {}, INVALID},
    {"InstrumentLowest", "start_time,end_time,note,instrument\n0,441,60,-2147483648\n", {}, INVALID},
    {"NegativeStart", "start_time,end_time,note,instrument\n-1,441,60,1\n", {}, INVALID},
    {"StartAtEnd", "start_time,end_time,note,instrument\n441,441,60,1\n", {}, INVALID},
    {"PitchTooHigh", "start_time,end_time,note,instrument\n0,441,128,1\n", {}, INVALID},
    {"PitchNegative", "start_time,end_time,note,instrument\n0,441,-1,1\n", {}, INVALID},
    {"FaultAfterGoodLines", "start_time,end_time,note,instrument\n0,441,60,1\n441,0,60,1\n", {}, INVALID},
};

void PrintTo(const LabelRow &row, std::ostream *os)
{
    *os << row.name;
}

class MusicNetLabels : public ::testing::TestWithParam<LabelRow>
{
};

// Writes the row's text as a label file and reads it back through the folder search, so the path
// in an expected message includes the sub-folder found.
TEST_P(MusicNetLabels, ReadAsNotesOrRefusedWithTheText)
{
    const LabelRow &row = GetParam();
    const QString root = makeTempDir("musicnet-labels");
    ASSERT_TRUE(writeFileBytes(root + "/train_labels/1727.csv", row.text));
    const QString path = root + "/train_labels/1727.csv";
    // The old note serves both outcomes: after a failure it must still be there, and after a
    // success it must be gone. HeaderOnly therefore expects zero notes, not one.
    std::vector<MusicDatasetNote> notes{note(7.0, 8.0, 1, 2)};
    QString err;
    const bool ok = MusicNet(root).readNotes("1727", notes, err);
    // An empty text marks a row that must succeed, so error may be "" but not null.
    if (*row.error) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(err, QString::fromLatin1(row.error).arg(path));
        ASSERT_EQ(notes.size(), 1u) << "notes untouched";
        EXPECT_EQ(notes[0].start, 7.0);
        return;
    }
    ASSERT_TRUE(ok) << err.toStdString();
    ASSERT_EQ(notes.size(), row.notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        // Exact comparison of doubles works because one correctly rounded division gives the same
        // value as the literal: 441 / 44100.0 equals 0.01. Multiplying by a stored 1 / 44100 could
        // differ in the last bit.
        EXPECT_EQ(notes[i].start, row.notes[i].start);
        EXPECT_EQ(notes[i].end, row.notes[i].end);
        EXPECT_EQ(notes[i].pitch, row.notes[i].pitch);
        EXPECT_EQ(notes[i].instrument, row.notes[i].instrument);
        EXPECT_EQ(notes[i].velocity, 80);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MusicNetLabels, ::testing::ValuesIn(LABEL_ROWS),
                         [](const ::testing::TestParamInfo<LabelRow> &info) { return info.param.name; });

TEST(MusicNet, LabelFileThatCannotBeOpenedOrFoundIsNamed)
{
    const QString root = makeTempDir("musicnet-open");
    // A folder with the label file's name is found but cannot be read.
    ASSERT_TRUE(QDir().mkpath(root + "/test_labels/1759.csv"));
    std::vector<MusicDatasetNote> notes;
    QString err;
    // The search accepts the folder as the label file, so the failure comes from opening it and
    // the message carries the full path.
    EXPECT_FALSE(MusicNet(root).readNotes("1759", notes, err));
    EXPECT_EQ(err, "MusicNet::readNotes - Cannot open file '" + root + "/test_labels/1759.csv'");
    // Here the search itself fails, and its message must come through readNotes unchanged,
    // replacing the text left by the call before.
    EXPECT_FALSE(MusicNet(root).readNotes("1760", notes, err));
    EXPECT_EQ(err, "MusicNet::dirForID - No dir for ID '1760' found");
}

} // namespace
