// The notes of a recording do not depend on the number of threads in Qt's
// global pool, which computes the spectrum parts and the carpet samples.
#include "NewProject.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace testing::marisco;

namespace {

TEST(NoteThreads, SameNotesWithOneAndEightPoolThreads)
{
    // Plucked C3 held under C4 E4 G4 C5: two seconds, both voices of the preset
    // busy (-R: the same pluck noise in every run).
    const QString dir = makeTempDir("notes-threads");
    QStringList parts;
    const char *melody[] = {"C4", "E4", "G4", "C5"};
    for (int i = 0; i < 4; ++i) {
        parts << dir + QString("/n%1.wav").arg(i);
        ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", parts.last(), "synth", "0.5", "pluck",
                                    melody[i]}));
    }
    const QString upper = dir + "/upper.wav", lower = dir + "/lower.wav", wav = dir + "/both.wav";
    ASSERT_TRUE(runTool("sox", parts + QStringList{upper}));
    ASSERT_TRUE(runTool("sox", {"-n", "-r", "44100", "-b", "16", "-c", "1", lower, "synth", "2", "pluck", "C3"}));
    ASSERT_TRUE(runTool("sox", {"-m", upper, lower, wav}));

    std::vector<RecogTone> notes[2][2];
    const int threads[2] = {1, 8};
    for (int i = 0; i < 2; ++i) {
        PoolThreads pool(threads[i]);
        QString error;
        const std::unique_ptr<RecogDoc> doc = newProject(wav, &error);
        ASSERT_TRUE(doc) << error.toStdString();
        ASSERT_EQ(doc->toneTable().voiceCount(), 2);
        for (int v = 0; v < 2; ++v)
            notes[i][v] = doc->toneTable().tones(v);
    }
    EXPECT_FALSE(notes[0][0].empty());
    for (int v = 0; v < 2; ++v)
        EXPECT_TRUE(notes[0][v] == notes[1][v]) << "voice " << v;
}

} // namespace
