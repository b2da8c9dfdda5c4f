// Readers of the tone-area result at different standard pitches on several
// threads at once: each call must see its own shift from start to end.
#include "wave/ToneAreaResult.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(ToneAreaResultThreads, ReadersAtDifferentStandardPitches)
{
    ToneAreaResult r;
    r.init(40, 79, 440.0, 8);
    r.areaCounts[3] = 2;
    r.m_areaBounds[3] = {0, 4, 8};
    for (int p = 0; p < r.numPitches; ++p) {
        r.toneStates[3][p] = {{AreaTone::STATE_ONSET, 1}, {AreaTone::STATE_NONE, 1}};
        r.areaAmpls[3][p] = {float(p), float(p) + 0.5f};
    }
    r.rebuildGroupSums(3);
    r.rebuildAlterTab(3);

    // 440 Hz reads row p, 466.16 Hz row p + 1, 415.30 Hz row p - 1.
    const double frqs[] = {440.0, 466.16, 415.30};
    const int shifts[] = {0, 1, -1};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3000; ++i) {
                const int p = 1 + i % 38;
                const int q = p + shifts[t];
                if (r.areaAmpl(3, p, 1, frqs[t]) != float(q) + 0.5f)
                    ++wrong;
                if (r.groupAmpl(3, 0, p, 0, frqs[t]) != float(q))
                    ++wrong;
                if (r.getPitchEntry(3, p, 0, frqs[t]).state != AreaTone::STATE_ONSET)
                    ++wrong;
                if (!r.hasToneEvent(3, {0}, p, p, 0, frqs[t]))
                    ++wrong;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
