// Concurrency stress of the parallel loop and the worker protocol, meant to run
// under ThreadSanitizer: plain (non-atomic) per-index results written by the pool
// and read by the caller after the loop, nested loops, and a cancel from another
// thread while the loop reports.
#include "CBackgrWorkProtWorker.h"
#include "ParallelFor.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(ParallelForStress, ResultsWrittenInTheLoopAreVisibleAfterIt)
{
    QThreadPool::globalInstance()->setMaxThreadCount(8);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + (round * 37) % 300;
        std::vector<int> out(n, -1);
        parallelFor(0, n - 1, [&out, round](int i) { out[i] = i * 3 + round; });
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(out[i], i * 3 + round) << "round " << round;
    }
}

TEST(ParallelForStress, NestedLoopsFinishAndCoverEveryPair)
{
    QThreadPool::globalInstance()->setMaxThreadCount(4);
    const int outer = 24, inner = 50;
    std::vector<int> hits(outer * inner, 0);
    parallelFor(0, outer - 1, [&hits](int o) {
        parallelFor(0, inner - 1, [&hits, o](int i) { hits[o * inner + i] += 1; });
    });
    for (int h : hits)
        ASSERT_EQ(h, 1);
}

TEST(ParallelForStress, CancelFromAnotherThreadWhileTheLoopReports)
{
    QThreadPool::globalInstance()->setMaxThreadCount(8);
    for (int round = 0; round < 5; ++round) {
        CBackgrWorkProtWorker prot;
        std::atomic<int> calls{0};
        std::atomic<bool> returned{false}, calledAfterReturn{false};
        std::thread gui([&prot, &calls] {
            while (calls.load() < 50)
                std::this_thread::yield();
            prot.cancel();
        });
        const bool done = parallelForProt(
            0, 100000,
            [&](int) {
                if (returned.load())
                    calledAfterReturn = true;
                ++calls;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            },
            &prot);
        returned = true;
        gui.join();
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_FALSE(done);
        EXPECT_TRUE(prot.isCanceled());
        EXPECT_LT(calls.load(), 100001);
        EXPECT_FALSE(calledAfterReturn.load());
    }
}

} // namespace
