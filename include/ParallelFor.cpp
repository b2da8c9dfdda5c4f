#include "ParallelFor.h"

#include "Areas.h"
#include "CBackgrWorkProt.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// The loop runs its own workers on the global pool instead of a QtConcurrent map:
// Qt 5's blocking map only waits for the pool, so a loop started from a pool thread
// while the pool is busy (a nested loop) would wait forever for workers that can
// never start. Here the calling thread of parallelFor works too, and workers that
// have not started when the range is used up are taken back from the pool's queue.

namespace {

const int POLL_MS = 20;

// Orders the set-up of a loop before its workers' first reads: the pool's own
// queue lock is invisible to the thread sanitizer. Held only for an instant.
std::mutex handOverMutex;

// The shared state of one loop. 64 bits, so that handing out past INT_MAX cannot
// wrap around to indices already done.
struct LoopState
{
    LoopState(int from, int to, std::function<void(int)> fn) : next(from), last(to), f(std::move(fn)) {}

    // Takes indices from the one shared counter until the range is used up or the
    // loop is stopped; any thread.
    void work()
    {
        while (!stopped.load()) {
            const qint64 i = next.fetch_add(1);
            if (i > last)
                return;
            f(int(i));
            finished.fetch_add(1);
        }
    }

    std::atomic<qint64> next;
    const qint64 last;
    std::function<void(int)> f;
    std::atomic<bool> stopped{false};
    std::atomic<qint64> finished{0};

    // Workers that have returned. Standard primitives rather than Qt's, so that the
    // thread sanitizer sees the hand-over (Qt's own locks live in uninstrumented code).
    std::mutex mutex;
    std::condition_variable doneChanged;
    int workersDone = 0;
};

class LoopWorker : public QRunnable
{
public:
    explicit LoopWorker(LoopState *state) : m_state(state) { setAutoDelete(false); }
    void run() override
    {
        {
            std::lock_guard<std::mutex> lock(handOverMutex);
        }
        m_state->work();
        std::lock_guard<std::mutex> lock(m_state->mutex); // the last touch of the shared state
        ++m_state->workersDone;
        m_state->doneChanged.notify_all();
    }

private:
    LoopState *m_state;
};

// Up to `count` workers queued on the global pool, owned by the caller. A
// caller that works on the loop itself counts as one of the pool's threads, so
// that a pool of N threads runs the loop on N threads (one: the caller alone).
class LoopWorkers
{
public:
    LoopWorkers(LoopState *state, qint64 count, bool callerWorks) : m_state(state)
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = std::max(1, pool->maxThreadCount()) - (callerWorks ? 1 : 0);
        const qint64 n = std::min<qint64>(count, threads);
        for (qint64 k = 0; k < n; ++k)
            m_workers.push_back(std::make_unique<LoopWorker>(state));
        {
            std::lock_guard<std::mutex> lock(handOverMutex);
        }
        for (auto &w : m_workers)
            pool->start(w.get());
    }

    // True when every worker that started has finished, waiting up to timeoutMs
    // (-1: for ever). Workers still queued are taken back first when takeQueued.
    bool wait(int timeoutMs, bool takeQueued)
    {
        if (takeQueued) {
            for (auto &w : m_workers) {
                if (QThreadPool::globalInstance()->tryTake(w.get()))
                    ++m_taken;
            }
        }
        const int started = int(m_workers.size()) - m_taken;
        std::unique_lock<std::mutex> lock(m_state->mutex);
        const auto allDone = [this, started] { return m_state->workersDone >= started; };
        if (timeoutMs < 0) {
            m_state->doneChanged.wait(lock, allDone);
            return true;
        }
        return m_state->doneChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), allDone);
    }

private:
    LoopState *m_state;
    std::vector<std::unique_ptr<LoopWorker>> m_workers;
    int m_taken = 0;
};

} // namespace

void parallelFor(int from, int to, std::function<void(int)> f)
{
    if (to < from)
        return;
    LoopState state(from, to, std::move(f));
    const qint64 count = qint64(to) - from + 1;
    LoopWorkers workers(&state, count - 1, true);
    state.work();
    workers.wait(-1, true);
}

bool parallelForProt(int from, int to, std::function<void(int)> f, CBackgrWorkProt *prot)
{
    if (!prot) {
        parallelFor(from, to, std::move(f));
        return true;
    }
    if (to < from)
        return true;
    LoopState state(from, to, std::move(f));
    const qint64 count = qint64(to) - from + 1;
    LoopWorkers workers(&state, count, false);
    for (;;) {
        // The range is used up once every started worker has returned; the wait
        // doubles as the 20 ms pause between two reports.
        if (workers.wait(POLL_MS, false))
            return true;
        const double fraction = double(state.finished.load()) / double(count);
        if (!prot->setProgress(fraction)) {
            state.stopped = true;
            workers.wait(-1, true);
            return false;
        }
    }
}
