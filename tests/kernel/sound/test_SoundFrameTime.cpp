// The one conversion between frames and the audio clock: a frame is heard at
// its window's centre, the way back finds the same frame, indices stay inside
// the document; the resynthesis' frames are laid where their windows start.
#include "kernel/sound/SoundFrameTime.h"

#include <gtest/gtest.h>

#include "kernel/recogDoc/RecogDoc.h"
#include "wave/CWaveSpectrum.h"

namespace {

struct FrameRow
{
    const char *name;
    double secPerFrame, windowSec;
    int frameCount;
};

class SoundFrameTimeRows : public ::testing::TestWithParam<FrameRow>
{
};

TEST_P(SoundFrameTimeRows, HeardAtTheWindowCentreAndBackToTheSameFrame)
{
    const FrameRow &r = GetParam();
    const SoundFrameTime ft(r.secPerFrame, r.windowSec, r.frameCount);
    EXPECT_DOUBLE_EQ(ft.centreSec(), r.windowSec / 2);
    for (int f : {0, 1, 7, r.frameCount / 2, r.frameCount - 1}) {
        const double sec = ft.frameToSec(f);
        EXPECT_NEAR(sec, f * r.secPerFrame + r.windowSec / 2, 1e-12) << f;
        EXPECT_NEAR(ft.secToFrame(sec), f, 1e-9) << f;
        EXPECT_EQ(ft.secToFrameIndex(sec), f);
        // Within half a frame either side the same frame is heard.
        EXPECT_EQ(ft.secToFrameIndex(sec + 0.49 * r.secPerFrame), f);
        EXPECT_EQ(ft.secToFrameIndex(sec - 0.49 * r.secPerFrame), f);
        // The resynthesis lays a frame where its window starts.
        EXPECT_NEAR(ft.resynthFrameToSec(f), f * r.secPerFrame, 1e-12);
        EXPECT_EQ(ft.resynthFrameAt(ft.resynthFrameToSec(f)), f);
    }
    // A moment before the first window's centre is the first frame, one after
    // the end the last.
    EXPECT_EQ(ft.secToFrameIndex(0.0), 0);
    EXPECT_EQ(ft.secToFrameIndex(-5.0), 0);
    EXPECT_EQ(ft.secToFrameIndex(1e9), r.frameCount - 1);
    EXPECT_EQ(ft.resynthFrameAt(-1.0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, SoundFrameTimeRows,
    ::testing::Values(FrameRow{"Analysis22050", 0.01, 2048.0 / 22050, 350},
                      FrameRow{"Analysis44100", 512.0 / 44100, 4096.0 / 44100, 1000},
                      FrameRow{"NoWindow", 0.02, 0.0, 10}),
    [](const ::testing::TestParamInfo<FrameRow> &i) { return std::string(i.param.name); });

// Nonsense grids give no division by zero and no index outside.
TEST(SoundFrameTime, ADegenerateGridStaysInside)
{
    const SoundFrameTime none(0.0, -1.0, 0);
    EXPECT_EQ(none.secToFrameIndex(3.0), 0);
    EXPECT_EQ(none.resynthFrameAt(3.0), 0);
    EXPECT_EQ(none.centreSec(), 0.0);
    EXPECT_EQ(none.frameToSec(5), 0.0);
}

// A document's grid: its frames over its duration and the window of its first
// spectrum (an empty document has neither).
TEST(SoundFrameTime, OfADocumentTakesItsFramesAndItsWindow)
{
    RecogDoc doc;
    const SoundFrameTime ft = SoundFrameTime::ofDoc(doc);
    ASSERT_GT(doc.frameCount(), 0);
    EXPECT_NEAR(ft.secPerFrame(), doc.duration() / doc.frameCount(), 1e-12);
    EXPECT_NEAR(ft.resynthFrameToSec(3), doc.frameToTime(3), 1e-12);
    const double window = doc.spectrum(0) ? doc.spectrum(0)->windowTime() : 0.0;
    EXPECT_NEAR(ft.frameToSec(3), doc.frameToTime(3) + window / 2, 1e-12);
}

} // namespace
