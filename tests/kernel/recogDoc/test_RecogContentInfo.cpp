// Where a project's recording may lie: the paths kept of it and the three
// places looked at, in order.
#include "kernel/recogDoc/RecogContentInfo.h"

#include <QDir>

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// One recording path and one project path, with the parts that must be kept of them and the places
// that must then be offered.
struct PathCase
{
    const char *name;
    const char *audio;
    // Path of the project file, not of its folder; empty while there is none.
    const char *project;
    const char *absDir;
    const char *relDir;
    // Candidates 0, 1, 2 for the project path.
    const char *candidates[3];
};

class RecogContentInfoPaths : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(RecogContentInfoPaths, KeptPathsAndCandidates)
{
    const PathCase c = GetParam();
    RecogContentInfo info;
    // A leftover value shows that setAudioPaths also overwrites relDir when the result is empty,
    // as in NoProject and BesideTheProject.
    info.audio.relDir = "stale";
    info.setAudioPaths(c.audio, c.project);
    EXPECT_EQ(info.audio.fileName, "take.wav");
    EXPECT_EQ(info.audio.absDir, c.absDir);
    EXPECT_EQ(info.audio.relDir, c.relDir);
    // Candidate 0 is the file name beside the project, 1 goes through relDir from the project's
    // folder, 2 uses absDir. For "../audio" seen from /music/projects, candidate 1 must come out
    // as /music/audio/take.wav, with the ".." resolved.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(info.audioFilePath(i, c.project), c.candidates[i]) << "candidate " << i;
    // Any other candidate is the absolute one.
    EXPECT_EQ(info.audioFilePath(7, c.project), c.candidates[2]);
}

// In Cleaned both paths reduce to the folder /music/takes, so relDir must be empty: the folders
// are compared after cleaning, not as typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecogContentInfoPaths,
    ::testing::Values(
        // No project yet: no relative directory; candidate 1 equals candidate 0.
        PathCase{"NoProject",
                 "/music/takes/take.wav",
                 "",
                 "/music/takes",
                 "",
                 {"take.wav", "take.wav", "/music/takes/take.wav"}},
        PathCase{"BesideTheProject",
                 "/music/takes/take.wav",
                 "/music/takes/song.vltmr",
                 "/music/takes",
                 "",
                 {"/music/takes/take.wav", "/music/takes/take.wav", "/music/takes/take.wav"}},
        PathCase{"BelowTheProject",
                 "/music/takes/raw/take.wav",
                 "/music/takes/song.vltmr",
                 "/music/takes/raw",
                 "raw",
                 {"/music/takes/take.wav", "/music/takes/raw/take.wav", "/music/takes/raw/take.wav"}},
        PathCase{"BesideAFolderOfTheProject",
                 "/music/audio/take.wav",
                 "/music/projects/song.vltmr",
                 "/music/audio",
                 "../audio",
                 {"/music/projects/take.wav", "/music/audio/take.wav", "/music/audio/take.wav"}},
        // Unclean paths come out cleaned.
        PathCase{"Cleaned",
                 "/music/./takes//raw/../take.wav",
                 "/music/takes/sub/../song.vltmr",
                 "/music/takes",
                 "",
                 {"/music/takes/take.wav", "/music/takes/take.wav", "/music/takes/take.wav"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RecogContentInfo, RelativeRecordingPathIsMadeAbsolute)
{
    // A recording named relative to the working folder must stay found when
    // the working folder changes.
    const QString dir = QDir(makeTempDir("contentinfo")).canonicalPath();
    // The working folder belongs to the whole process, so it is kept here and put back for the
    // tests that follow.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir));
    RecogContentInfo info;
    // The relative path has to be resolved during this call, while the temporary folder is still
    // the current one.
    info.setAudioPaths("sub/take.wav", QString());
    // Going back before the checks is the point of the test: a path resolved only on lookup would
    // now land below the old folder.
    ASSERT_TRUE(QDir::setCurrent(saved));
    EXPECT_EQ(info.audio.absDir, dir + "/sub");
    // Candidate 2 needs no project path, so it works for a recording whose project has not been
    // saved.
    EXPECT_EQ(info.audioFilePath(2, QString()), dir + "/sub/take.wav");
}

TEST(RecogContentInfo, DefaultsOfANewRecord)
{
    const RecogContentInfo info;
    EXPECT_FALSE(info.accepted);
    EXPECT_EQ(info.audio.channels, 0);
    EXPECT_FALSE(info.audio.singing);
    EXPECT_EQ(info.analysis.karaoke, 0);
    EXPECT_EQ(info.analysis.numChannels, 1);
    // With 100 frames a second the frames lie 10 ms apart, so neighbouring 0.1 s windows overlap
    // by 90 ms.
    EXPECT_DOUBLE_EQ(info.analysis.windowSec, 0.1);
    EXPECT_DOUBLE_EQ(info.analysis.frameRate, 100.0);
    EXPECT_DOUBLE_EQ(info.analysis.maxFrq, 10000.0);
    // Both counts start at zero, so a new record claims no spectrum size.
    EXPECT_EQ(info.analysis.frameCount, 0);
    EXPECT_EQ(info.analysis.binCount, 0);
}

} // namespace
