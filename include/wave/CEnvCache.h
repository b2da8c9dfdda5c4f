#pragma once
// Sliding-window cache: keeps the objects of a window of consecutive indices,
// creates missing ones on demand and moves the window when an index outside it
// is asked for. Objects handed out locked outlive the window until their last
// unlock. Every operation runs under the cache's (recursive) mutex, so one
// cache serialises its creator's work; any thread may call it.
#include "ToolsErr.h"
#include "vltHelper/VltIntHelpers.h"

#include <QMutex>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

#include <algorithm>
#include <map>
#include <vector>

template <class T>
class CEnvCacheObjCreator
{
public:
    virtual ~CEnvCacheObjCreator() = default;
    // A new object for index; the cache owns it.
    virtual T *createObject(int index) = 0;
};

template <class T>
class CEnvCache
{
public:
    CEnvCache() : m_ownMutex(QMutex::Recursive), m_mutex(&m_ownMutex) {}
    CEnvCache(const CEnvCache &) = delete;
    CEnvCache &operator=(const CEnvCache &) = delete;

    ~CEnvCache()
    {
        // Objects still locked now belong to their holders' last unlock, which can
        // no longer happen; they are left alone rather than freed under a reader.
        if (m_initialised)
            releaseSlots();
    }

    // Range [min, max] with min(maxCount, max - min + 1) slots (at least one).
    // A second init empties the cache; locked objects survive until unlocked.
    void init(int min, int max, int maxCount, CEnvCacheObjCreator<T> *creator,
              QMutex *sharedMutex = nullptr)
    {
        m_mutex = sharedMutex ? sharedMutex : &m_ownMutex;
        Locker locker(m_mutex);
        if (max < min)
            ERR("CEnvCache::init - Max must be >= min");
        if (!creator)
            ERR("CEnvCache::init - No creator specified");
        if (m_initialised)
            releaseSlots();
        m_min = min;
        m_max = max;
        const qint64 range = qint64(max) - qint64(min) + 1;
        m_count = int(std::max<qint64>(1, std::min<qint64>(maxCount, range)));
        m_creator = creator;
        m_windowStart = min;
        m_windowEnd = min + m_count - 1;
        m_slots.assign(m_count, nullptr);
        m_ringOffset = 0;
        m_initialised = true;
    }

    // The object for index, created when missing. With lock the object stays
    // valid until the matching unlockObject; without, only until the next
    // getObject of any thread.
    T *getObject(int index, bool lock)
    {
        Locker locker(m_mutex);
        return getObjectLocked(index, lock);
    }

    // getObject(first + i * step, true) for i = 0 .. count - 1 in order, under one
    // hold of the mutex: a worker that needs a run of neighbours takes the lock
    // once, not once per object.
    void getObjects(int first, int step, int count, T **out)
    {
        Locker locker(m_mutex);
        for (int i = 0; i < count; ++i)
            out[i] = getObjectLocked(first + i * step, true);
    }

    void unlockObject(T *obj)
    {
        Locker locker(m_mutex);
        unlockObjectLocked(obj);
    }

    // unlockObject for each, under one hold of the mutex.
    void unlockObjects(T *const *objs, int count)
    {
        Locker locker(m_mutex);
        for (int i = 0; i < count; ++i)
            unlockObjectLocked(objs[i]);
    }

    // Drops every cached object (locked ones when unlocked); the window stays.
    void releaseAll()
    {
        Locker locker(m_mutex);
        if (m_initialised)
            releaseSlots();
    }

private:
    T *getObjectLocked(int index, bool lock)
    {
        if (!m_initialised)
            ERR("CEnvCache::getObject - Not init");
        if (index < m_min || index > m_max)
            ERR("CEnvCache::getObject - Invalid index");
        if (index < m_windowStart || index > m_windowEnd) {
            const qint64 shift = index < m_windowStart ? qint64(index) - m_windowStart
                                                       : qint64(index) - m_windowEnd;
            if (shift < 0) {
                const int n = int(std::min<qint64>(m_count, -shift));
                for (int k = 1; k <= n; ++k)
                    releaseSlot(VltHelper::modPositive(m_ringOffset - k, m_count));
            } else {
                const int n = int(std::min<qint64>(m_count, shift));
                for (int k = 0; k < n; ++k)
                    releaseSlot(VltHelper::modPositive(m_ringOffset + k, m_count));
            }
            m_windowStart = int(m_windowStart + shift);
            m_windowEnd = int(m_windowEnd + shift);
            m_ringOffset = VltHelper::modPositive(m_ringOffset + int(shift % m_count), m_count);
        }
        T *&slot = m_slots[slotOf(index)];
        if (!slot)
            slot = m_creator->createObject(index);
        T *obj = slot;
        if (lock)
            ++m_locks[obj].count;
        return obj;
    }

    void unlockObjectLocked(T *obj)
    {
        auto it = m_locks.find(obj);
        if (it == m_locks.end())
            ERR("CEnvCache::unlockObject - Specified object is not locked");
        if (--it->second.count > 0)
            return;
        const bool del = it->second.deleteWhenUnlocked;
        m_locks.erase(it);
        if (del)
            delete obj;
    }

public:
    bool isInit() const { return m_initialised; }
    int count() const { return m_count; }
    int windowStart() const
    {
        Locker locker(m_mutex);
        return m_windowStart;
    }
    int windowEnd() const
    {
        Locker locker(m_mutex);
        return m_windowEnd;
    }
    // Number of objects handed out locked and not yet unlocked (tests, checks).
    int lockedObjectCount() const
    {
        Locker locker(m_mutex);
        return int(m_locks.size());
    }

private:
    // Qt's recursive mutex lives in the uninstrumented Qt library, so a
    // ThreadSanitizer build is told about its ordering explicitly.
    struct Locker
    {
        explicit Locker(QMutex *m) : m(m)
        {
            m->lock();
#if defined(__SANITIZE_THREAD__)
            __tsan_acquire(m);
#endif
        }
        ~Locker()
        {
#if defined(__SANITIZE_THREAD__)
            __tsan_release(m);
#endif
            m->unlock();
        }
        Locker(const Locker &) = delete;
        Locker &operator=(const Locker &) = delete;
        QMutex *m;
    };

    struct LockEntry
    {
        int count = 0;
        bool deleteWhenUnlocked = false;
    };

    int slotOf(int index) const
    {
        return VltHelper::modPositive(m_ringOffset + (index - m_windowStart), m_count);
    }

    void releaseSlot(int slot)
    {
        T *obj = m_slots[slot];
        if (!obj)
            return;
        auto it = m_locks.find(obj);
        if (it != m_locks.end())
            it->second.deleteWhenUnlocked = true;
        else
            delete obj;
        m_slots[slot] = nullptr;
    }

    void releaseSlots()
    {
        for (int s = 0; s < int(m_slots.size()); ++s)
            releaseSlot(s);
    }

    QMutex m_ownMutex;
    QMutex *m_mutex;
    std::map<T *, LockEntry> m_locks;
    bool m_initialised = false;
    int m_min = 0;
    int m_max = 0;
    int m_count = 1;
    CEnvCacheObjCreator<T> *m_creator = nullptr;
    int m_windowStart = 0;
    int m_windowEnd = 0;
    std::vector<T *> m_slots;
    int m_ringOffset = 0;
};
