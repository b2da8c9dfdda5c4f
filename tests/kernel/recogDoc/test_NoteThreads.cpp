// The notes of a recording do not depend on the number of threads in Qt's
// global pool, which computes the spectrum parts and the carpet samples.
#include "kernel/recogDoc/AnalysisRoad.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace testing::marisco;

namespace {

// Restores the pool's thread count however the test ends.
struct PoolThreads
{
    int saved = QThreadPool::globalInstance()->maxThreadCount();
    explicit PoolThreads(int n) { QThreadPool::globalInstance()->setMaxThreadCount(n); }
    ~PoolThreads() { QThreadPool::globalInstance()->setMaxThreadCount(saved); }
};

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

    QVector<QVector<NeuroRecogTone>> notes[2];
    const int threads[2] = {1, 8};
    for (int i = 0; i < 2; ++i) {
        PoolThreads pool(threads[i]);
        AnalysisRoad road;
        QString error;
        ASSERT_TRUE(road.run(wav, &error)) << error.toStdString();
        notes[i] = road.notes;
    }
    ASSERT_EQ(notes[0].size(), 2);
    EXPECT_FALSE(notes[0][0].isEmpty());
    EXPECT_TRUE(notes[0] == notes[1]);
}

} // namespace
