#pragma once
// Per-thread scratch records for numeric code that runs on Qt's thread pool: each
// calling thread gets its own record, which survives between calls, so the hot
// paths keep their work buffers instead of allocating them per call.
#include <QThread>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "ProgramClock.h"

template <class R>
class ThreadScratchPool
{
    struct Entry
    {
        std::unique_ptr<R> record;
        double lastUseSec = 0.0;
        bool inUse = false;
    };

public:
    using ClockFn = double (*)();

    // A leased record; releases it when it goes out of scope, so an early return
    // of the caller cannot leave the record marked in use.
    class Lease
    {
    public:
        Lease() = default;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        Lease(Lease &&o) noexcept { *this = std::move(o); }
        Lease &operator=(Lease &&o) noexcept
        {
            if (this != &o) {
                release();
                rec = o.rec;
                inUse = o.inUse;
                mutex = o.mutex;
                o.rec = nullptr;
                o.inUse = nullptr;
                o.mutex = nullptr;
            }
            return *this;
        }
        ~Lease() { release(); }

        R *get() const { return rec; }
        R &operator*() const { return *rec; }
        R *operator->() const { return rec; }

        void release()
        {
            if (inUse) {
                std::lock_guard<std::recursive_mutex> lock(*mutex);
                *inUse = false;
            }
            rec = nullptr;
            inUse = nullptr;
            mutex = nullptr;
        }

    private:
        friend class ThreadScratchPool;
        Lease(R *r, bool *flag, std::recursive_mutex *m) : rec(r), inUse(flag), mutex(m) {}
        R *rec = nullptr;
        bool *inUse = nullptr;
        std::recursive_mutex *mutex = nullptr;
    };

    // maxIdleSec: records unused for this long are deleted when a new thread
    // registers; negative keeps them until the pool dies. clock: the time base of
    // the idle check (the program clock unless a test supplies its own).
    explicit ThreadScratchPool(int maxIdleSec = 60, ClockFn clock = &getTimeSec)
        : maxIdleSec(maxIdleSec), clock(clock)
    {
    }
    ThreadScratchPool(const ThreadScratchPool &) = delete;
    ThreadScratchPool &operator=(const ThreadScratchPool &) = delete;

    // The calling thread's record, marked in use until the lease is released.
    // isNew tells that the record was created by this call: its buffers are empty
    // and the caller sizes them. Any thread; allocates only when a thread arrives
    // for the first time.
    Lease acquire(bool &isNew)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        const double now = clock();
        const Qt::HANDLE tid = QThread::currentThreadId();
        auto it = entries.find(tid);
        if (it != entries.end()) {
            it->second.lastUseSec = now;
            it->second.inUse = true;
            isNew = false;
            return Lease(it->second.record.get(), &it->second.inUse, &mutex);
        }
        if (maxIdleSec >= 0) {
            for (auto e = entries.begin(); e != entries.end();) {
                if (!e->second.inUse && e->second.lastUseSec + maxIdleSec <= now)
                    e = entries.erase(e);
                else
                    ++e;
            }
        }
        Entry &entry = entries[tid];
        entry.record = std::make_unique<R>();
        entry.lastUseSec = now;
        entry.inUse = true;
        isNew = true;
        return Lease(entry.record.get(), &entry.inUse, &mutex);
    }

    Lease acquire()
    {
        bool isNew = false;
        return acquire(isNew);
    }

    // Number of records held (for tests and diagnostics). Any thread.
    int recordCount() const
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return int(entries.size());
    }

private:
    const int maxIdleSec;
    const ClockFn clock;
    std::map<Qt::HANDLE, Entry> entries;
    mutable std::recursive_mutex mutex;
};
