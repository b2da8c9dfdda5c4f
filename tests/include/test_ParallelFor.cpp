// The parallel index-range loop, with one and with eight pool threads.
#include "CBackgrWorkProt.h"
#include "ParallelFor.h"

#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Runs each test with the global pool limited to the parameter's thread count.
class ParallelLoop : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        saved = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(GetParam());
    }
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(saved);
    }
    int saved = 0;
};

// Records for every call its index and the order in which the calls began.
struct CallLog
{
    explicit CallLog(int from, int to) : from(from), calls(std::max(0, to - from + 1))
    {
        for (auto &c : calls)
            c = 0;
    }
    void enter(int index)
    {
        QMutexLocker lock(&mutex);
        order.push_back(index);
        ++calls[index - from];
    }
    int from;
    std::vector<std::atomic<int>> calls;
    QMutex mutex;
    std::vector<int> order;
};

TEST_P(ParallelLoop, EveryIndexExactlyOnce)
{
    const int from = -37, to = 1200;
    CallLog log(from, to);
    parallelFor(from, to, [&log](int i) { log.enter(i); });
    for (int i = from; i <= to; ++i)
        ASSERT_EQ(log.calls[i - from].load(), 1) << i;
}

TEST_P(ParallelLoop, IndicesStartInAscendingOrder)
{
    // The indices come from one counter. An index i that begins before a smaller
    // index j can only do so while j's thread is between taking j and calling f,
    // so at most one smaller index per other thread begins after i. A loop that
    // handed out blocks of the range to its threads would break this bound.
    const int n = 3000;
    CallLog log(0, n - 1);
    parallelFor(0, n - 1, [&log](int i) {
        log.enter(i);
        volatile double x = 0; // a little work, so that the threads overlap
        for (int k = 0; k < 200; ++k)
            x = x + k;
    });
    ASSERT_EQ(int(log.order.size()), n);
    const int otherThreads = GetParam() - 1; // the caller is one of the pool's threads
    // Count, for each position, the smaller indices that begin after it (O(n^2) is fine here).
    int worst = 0;
    for (int p = 0; p < n; ++p) {
        int count = 0;
        for (int q = p + 1; q < n; ++q)
            count += log.order[q] < log.order[p];
        worst = std::max(worst, count);
    }
    EXPECT_LE(worst, otherThreads);
}

// A pool of N threads runs the loop on N threads, the caller among them: with
// one, the caller does every index itself.
TEST_P(ParallelLoop, RunsOnAsManyThreadsAsThePoolHolds)
{
    std::mutex mutex;
    std::set<std::thread::id> threads;
    parallelFor(0, 1999, [&](int) {
        volatile double x = 0; // a little work, so that the threads overlap
        for (int k = 0; k < 2000; ++k)
            x = x + k;
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_LE(int(threads.size()), GetParam());
    if (GetParam() == 1) {
        ASSERT_EQ(threads.size(), 1u);
        EXPECT_EQ(*threads.begin(), std::this_thread::get_id());
    }
}

TEST_P(ParallelLoop, OneAndNoIndex)
{
    std::vector<int> seen;
    parallelFor(3, 3, [&seen](int i) { seen.push_back(i); });
    EXPECT_EQ(seen, std::vector<int>{3});
    parallelFor(4, 3, [&seen](int i) { seen.push_back(i); });
    EXPECT_EQ(seen, std::vector<int>{3});
    EXPECT_TRUE(parallelForProt(4, 3, [&seen](int i) { seen.push_back(i); }, nullptr));
    EXPECT_EQ(seen, std::vector<int>{3});
}

class RecordingProt : public CBackgrWorkProt
{
public:
    bool report(double value) override
    {
        reports.push_back(value);
        if (onReport)
            onReport();
        return answer;
    }
    std::vector<double> reports;
    bool answer = true;
    std::function<void()> onReport;
};

TEST_P(ParallelLoop, WithProtocolRunsEveryIndexAndReportsRisingFractions)
{
    // Every call waits for the first report, so the loop takes at least one poll.
    QMutex m;
    QWaitCondition cond;
    bool reported = false;
    RecordingProt prot;
    prot.setArea(0.5, 1.0);
    prot.onReport = [&] {
        QMutexLocker lock(&m);
        reported = true;
        cond.wakeAll();
    };
    const int from = 10, to = 400;
    CallLog log(from, to);
    const bool done = parallelForProt(
        from, to,
        [&](int i) {
            {
                QMutexLocker lock(&m);
                while (!reported)
                    cond.wait(&m);
            }
            log.enter(i);
        },
        &prot);
    EXPECT_TRUE(done);
    for (int i = from; i <= to; ++i)
        ASSERT_EQ(log.calls[i - from].load(), 1) << i;
    ASSERT_FALSE(prot.reports.empty());
    EXPECT_TRUE(std::is_sorted(prot.reports.begin(), prot.reports.end()));
    EXPECT_GE(prot.reports.front(), 0.5);
    EXPECT_LE(prot.reports.back(), 1.0);
}

TEST_P(ParallelLoop, CancelStopsBeforeEveryIndexAndNothingRunsAfterReturn)
{
    // The calls block until the protocol has been asked once, and the protocol
    // answers "cancel". The calls then take 5 ms each, so only a few more can
    // start before the cancel reaches the loop.
    QMutex m;
    QWaitCondition cond;
    bool reported = false;
    RecordingProt prot;
    prot.answer = false;
    prot.onReport = [&] {
        QMutexLocker lock(&m);
        reported = true;
        cond.wakeAll();
    };
    std::atomic<int> entered{0}, exited{0};
    std::atomic<bool> returned{false}, calledAfterReturn{false};
    const int n = 1000;
    const bool done = parallelForProt(
        0, n - 1,
        [&](int) {
            if (returned.load())
                calledAfterReturn = true;
            ++entered;
            {
                QMutexLocker lock(&m);
                while (!reported)
                    cond.wait(&m);
            }
            QThread::msleep(5);
            ++exited;
        },
        &prot);
    const int enteredAtReturn = entered.load();
    const int exitedAtReturn = exited.load();
    returned = true;
    QThreadPool::globalInstance()->waitForDone();

    EXPECT_FALSE(done);
    EXPECT_EQ(prot.reports.size(), 1u);
    EXPECT_EQ(prot.reports.front(), 0.0);
    EXPECT_LT(enteredAtReturn, n);
    EXPECT_EQ(exitedAtReturn, enteredAtReturn); // running calls completed before the return
    EXPECT_FALSE(calledAfterReturn.load());
    EXPECT_EQ(entered.load(), enteredAtReturn);
}

INSTANTIATE_TEST_SUITE_P(PoolThreads, ParallelLoop, ::testing::Values(1, 8),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::to_string(info.param) + "_threads";
                         });

} // namespace
