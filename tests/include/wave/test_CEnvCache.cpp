#include "wave/CEnvCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// An object that reports its destruction, so the tests see what the cache frees.
struct Obj
{
    Obj(int i, std::atomic<int> *alive) : index(i), alive(alive) { ++*alive; }
    ~Obj() { --*alive; }
    int index;
    std::atomic<int> *alive;
};

struct Creator : CEnvCacheObjCreator<Obj>
{
    Obj *createObject(int index) override
    {
        ++created;
        return new Obj(index, &alive);
    }
    std::atomic<int> created{0};
    std::atomic<int> alive{0};
};

TEST(CEnvCache, SlotCount)
{
    Creator c;
    CEnvCache<Obj> cache;
    cache.init(0, 4, 2000, &c);
    EXPECT_EQ(cache.count(), 5);
    cache.init(0, 99, 0, &c);
    EXPECT_EQ(cache.count(), 1);
    cache.init(0, 99, -3, &c);
    EXPECT_EQ(cache.count(), 1);
    cache.init(7, 7, 10, &c);
    EXPECT_EQ(cache.count(), 1);
}

TEST(CEnvCache, RingWindowMovesJustFarEnough)
{
    Creator c;
    CEnvCache<Obj> cache;
    cache.init(0, 9, 3, &c);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cache.getObject(i, false)->index, i);
    EXPECT_EQ(c.created, 3);
    EXPECT_EQ(cache.windowStart(), 0);

    EXPECT_EQ(cache.getObject(5, false)->index, 5);
    EXPECT_EQ(cache.windowStart(), 3);
    EXPECT_EQ(cache.windowEnd(), 5);
    EXPECT_EQ(c.alive, 1);  // 0, 1, 2 released
    EXPECT_EQ(c.created, 4);

    Obj *four = cache.getObject(4, false);
    EXPECT_EQ(four->index, 4);
    EXPECT_EQ(c.created, 5);
    EXPECT_EQ(cache.getObject(4, false), four);  // hit
    EXPECT_EQ(c.created, 5);

    Obj *three = cache.getObject(3, false);
    EXPECT_EQ(cache.getObject(1, false)->index, 1);
    EXPECT_EQ(cache.windowStart(), 1);
    EXPECT_EQ(cache.windowEnd(), 3);
    EXPECT_EQ(c.alive, 2);  // 4 and 5 released, 3 kept, 1 new
    EXPECT_EQ(cache.getObject(3, false), three);
    EXPECT_EQ(cache.getObject(2, false)->index, 2);
    EXPECT_EQ(c.alive, 3);

    // Walking through every index and back hands out the right object each time.
    for (int i = 0; i <= 9; ++i)
        EXPECT_EQ(cache.getObject(i, false)->index, i);
    for (int i = 9; i >= 0; --i)
        EXPECT_EQ(cache.getObject(i, false)->index, i);
    EXPECT_EQ(cache.getObject(9, false)->index, 9);
    EXPECT_EQ(cache.getObject(0, false)->index, 0);
    EXPECT_LE(c.alive, 3);
}

TEST(CEnvCache, LockedObjectsOutliveTheWindow)
{
    Creator c;
    CEnvCache<Obj> cache;
    cache.init(0, 99, 4, &c);
    Obj *zero = cache.getObject(0, true);
    EXPECT_EQ(cache.getObject(0, true), zero);  // locked twice
    cache.getObject(50, false);                 // zero drops out of the window
    EXPECT_EQ(c.alive, 2);
    EXPECT_EQ(zero->index, 0);                  // still readable
    cache.unlockObject(zero);
    EXPECT_EQ(c.alive, 2);                      // one lock left
    EXPECT_EQ(zero->index, 0);
    cache.unlockObject(zero);
    EXPECT_EQ(c.alive, 1);                      // last unlock deletes it
    EXPECT_EQ(cache.lockedObjectCount(), 0);

    // A locked object still in the window is just unlocked, not deleted.
    Obj *fifty = cache.getObject(50, true);
    cache.unlockObject(fifty);
    EXPECT_EQ(c.alive, 1);
    EXPECT_EQ(cache.getObject(50, false), fifty);

    // Re-init and releaseAll drop every object; locked ones wait for their unlock.
    Obj *held = cache.getObject(51, true);
    cache.releaseAll();
    EXPECT_EQ(c.alive, 1);
    EXPECT_EQ(held->index, 51);
    EXPECT_NE(cache.getObject(51, false), nullptr);
    EXPECT_EQ(c.alive, 2);                      // a fresh object for 51
    cache.init(0, 9, 3, &c);
    EXPECT_EQ(c.alive, 1);
    cache.unlockObject(held);
    EXPECT_EQ(c.alive, 0);
}

// A run taken in one call moves the window as the single calls would, in
// order, and every object stays locked until the run is given back.
TEST(CEnvCache, RunOfNeighboursInOneCall)
{
    Creator c;
    CEnvCache<Obj> cache;
    cache.init(0, 9, 3, &c);
    Obj *run[4];
    cache.getObjects(6, -1, 4, run);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(run[i]->index, 6 - i);
    // 6 opened the window at [4, 6]; 3 then moved it down to [3, 5], so 6 is out
    // of the window but still locked and alive.
    EXPECT_EQ(cache.windowStart(), 3);
    EXPECT_EQ(cache.windowEnd(), 5);
    EXPECT_EQ(cache.lockedObjectCount(), 4);
    EXPECT_EQ(c.alive, 4);
    cache.unlockObjects(run, 4);
    EXPECT_EQ(cache.lockedObjectCount(), 0);
    EXPECT_EQ(c.alive, 3);

    Obj *up[2];
    cache.getObjects(4, 1, 2, up);
    EXPECT_EQ(up[0]->index, 4);
    EXPECT_EQ(up[1]->index, 5);
    EXPECT_EQ(c.created, 4) << "4 and 5 were still in the window";
    cache.unlockObjects(up, 2);
}

TEST(CEnvCache, MisuseEndsTheProgram)
{
    Creator c;
    CEnvCache<Obj> cache;
    EXPECT_EXIT(cache.getObject(0, false), ::testing::ExitedWithCode(1), "CEnvCache::getObject - Not init");
    EXPECT_EXIT(cache.init(5, 4, 10, &c), ::testing::ExitedWithCode(1), "CEnvCache::init - Max must be >= min");
    EXPECT_EXIT(cache.init(0, 4, 10, nullptr), ::testing::ExitedWithCode(1),
                "CEnvCache::init - No creator specified");
    cache.init(0, 9, 3, &c);
    EXPECT_EXIT(cache.getObject(10, false), ::testing::ExitedWithCode(1), "CEnvCache::getObject - Invalid index");
    EXPECT_EXIT(cache.getObject(-1, false), ::testing::ExitedWithCode(1), "CEnvCache::getObject - Invalid index");
    Obj *o = cache.getObject(1, true);
    cache.unlockObject(o);
    EXPECT_EXIT(cache.unlockObject(o), ::testing::ExitedWithCode(1),
                "CEnvCache::unlockObject - Specified object is not locked");
    Obj *never = cache.getObject(2, false);
    EXPECT_EXIT(cache.unlockObject(never), ::testing::ExitedWithCode(1),
                "CEnvCache::unlockObject - Specified object is not locked");
}

TEST(CEnvCache, SharedMutexIsUsed)
{
    Creator c;
    QMutex shared(QMutex::Recursive);
    CEnvCache<Obj> a;
    CEnvCache<Obj> b;
    a.init(0, 9, 3, &c, &shared);
    b.init(0, 9, 3, &c, &shared);
    shared.lock();  // recursive: the caches can still be used from this thread
    EXPECT_EQ(a.getObject(1, false)->index, 1);
    EXPECT_EQ(b.getObject(2, false)->index, 2);
    shared.unlock();
}

// Many threads asking for the same and for different indices at once: every
// object handed out locked must be the one for its index and stay intact until
// unlocked, and nothing may be freed twice or leak once all are unlocked.
TEST(CEnvCache, ConcurrentReadersStress)
{
    Creator c;
    auto cache = std::make_unique<CEnvCache<Obj>>();
    cache->init(0, 499, 16, &c);
    std::atomic<int> bad{0};
    const int threads = 8;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            unsigned seed = 12345u + unsigned(t);
            std::vector<Obj *> held;
            for (int n = 0; n < 3000; ++n) {
                seed = seed * 1103515245u + 12345u;
                // Half the threads walk together over the same indices, the others jump.
                const int index = (t % 2 == 0) ? (n / 3) % 500 : int((seed >> 8) % 500);
                Obj *o = cache->getObject(index, true);
                if (o->index != index)
                    ++bad;
                held.push_back(o);
                if (held.size() > 4) {
                    if (held.front()->index < 0 || held.front()->index >= 500)
                        ++bad;
                    cache->unlockObject(held.front());
                    held.erase(held.begin());
                }
            }
            for (Obj *o : held)
                cache->unlockObject(o);
        });
    }
    for (std::thread &w : workers)
        w.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(cache->lockedObjectCount(), 0);
    EXPECT_LE(c.alive, 16);
    cache.reset();
    EXPECT_EQ(c.alive, 0);
}

} // namespace
