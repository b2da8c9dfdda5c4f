// The per-thread scratch pool, the FFT used by several threads at once, and the
// no-allocation rule of the steady state (counted by replacing operator new).
#include "ValueCodeTables.h"
#include "wave/CFourierTransform.h"
#include "wave/CWaveSpectrum.h"
#include "wave/ThreadScratchPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>

namespace {
thread_local long t_allocations = 0;
}

void *operator new(std::size_t n)
{
    ++t_allocations;
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

using Cplx = std::complex<double>;

double g_fakeNow = 0.0;
double fakeClock() { return g_fakeNow; }

struct Rec
{
    std::vector<double> buf;
};

// Threads that take a record and then stay alive until the test ends: a thread
// that has ended may hand its id on to the next one, which would then find the
// old record.
class ParkedThreads
{
public:
    ~ParkedThreads()
    {
        release = true;
        for (std::thread &t : threads)
            t.join();
    }
    // Acquires and releases once on a new thread, which then waits.
    void touch(ThreadScratchPool<Rec> &pool)
    {
        std::atomic<bool> done{false};
        threads.emplace_back([&] {
            bool isNew = false;
            {
                auto lease = pool.acquire(isNew);
            }
            EXPECT_TRUE(isNew);
            done = true;
            while (!release)
                std::this_thread::yield();
        });
        while (!done)
            std::this_thread::yield();
    }

private:
    std::atomic<bool> release{false};
    std::vector<std::thread> threads;
};

TEST(ScratchPool, SameThreadGetsItsRecordBack)
{
    ThreadScratchPool<Rec> pool(60, &fakeClock);
    Rec *first = nullptr;
    {
        bool isNew = false;
        auto lease = pool.acquire(isNew);
        EXPECT_TRUE(isNew);
        lease->buf.resize(10);
        first = lease.get();
    }
    bool isNew = true;
    auto again = pool.acquire(isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(again->buf.size(), 10u) << "buffers survive between calls";
}

TEST(ScratchPool, IdleRecordsGoWhenANewThreadArrives)
{
    g_fakeNow = 100.0;
    ThreadScratchPool<Rec> pool(60, &fakeClock);
    ParkedThreads threads;
    threads.touch(pool); // idle since 100
    threads.touch(pool);
    EXPECT_EQ(pool.recordCount(), 2);

    g_fakeNow = 159.5;
    threads.touch(pool); // not yet 60 s idle: nothing goes
    EXPECT_EQ(pool.recordCount(), 3);

    g_fakeNow = 160.0; // exactly 60 s after the first two
    threads.touch(pool);
    EXPECT_EQ(pool.recordCount(), 2);
}

TEST(ScratchPool, RecordInUseSurvivesAndKnownThreadsCleanNothing)
{
    g_fakeNow = 0.0;
    ThreadScratchPool<Rec> pool(60, &fakeClock);
    ParkedThreads threads;
    auto held = pool.acquire(); // this thread, in use throughout
    threads.touch(pool);
    g_fakeNow = 1000.0;
    {
        auto again = pool.acquire(); // a known thread: no cleaning
    }
    EXPECT_EQ(pool.recordCount(), 2);
    held.release();
    auto mine = pool.acquire();   // marks this thread's record in use again
    threads.touch(pool);     // removes the other thread's old record only
    EXPECT_EQ(pool.recordCount(), 2);
}

TEST(ScratchPool, NegativeIdleTimeNeverCleans)
{
    g_fakeNow = 0.0;
    ThreadScratchPool<Rec> pool(-1, &fakeClock);
    ParkedThreads threads;
    threads.touch(pool);
    g_fakeNow = 1e9;
    threads.touch(pool);
    EXPECT_EQ(pool.recordCount(), 2);
}

ComplexVec signal(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    ComplexVec x(n);
    for (Cplx &v : x)
        v = Cplx(u(rng), u(rng));
    return x;
}

TEST(FourierThreads, EightThreadsShareOneObject)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    const CFourierTransform fft(4096);
    // Expected results computed on this thread first.
    std::vector<ComplexVec> inputs, expected;
    for (int t = 0; t < kThreads; ++t) {
        const int n = 256 << (t % 5); // 256 .. 4096
        inputs.push_back(signal(n, 50u + unsigned(t)));
        ComplexVec e = inputs.back();
        fft.forwardReference(e);
        expected.push_back(e);
    }
    std::atomic<int> failures{0};
    std::atomic<long> steadyAllocations{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ComplexVec work = inputs[t];
            fft.forward(work); // first use sizes this thread's scratch
            fft.inverse(work);
            ++ready;
            while (ready.load() < kThreads) {
            }
            const long before = t_allocations;
            for (int r = 0; r < kRounds; ++r) {
                work = inputs[t]; // same size: no allocation
                if (!fft.forward(work)) {
                    ++failures;
                    continue;
                }
                for (size_t i = 0; i < work.size(); ++i) {
                    if (std::abs(work[i] - expected[t][i]) > 1e-12)
                        ++failures;
                }
                fft.inverse(work);
                for (size_t i = 0; i < work.size(); ++i) {
                    if (std::abs(work[i] - inputs[t][i]) > 1e-12)
                        ++failures;
                }
            }
            steadyAllocations += t_allocations - before;
        });
    }
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(steadyAllocations.load(), 0) << "transforms allocate after a thread's first use";
}

TEST(FourierThreads, FirstUsePerThreadAllocatesThenNever)
{
    const CFourierTransform fft(1024);
    ComplexVec x = signal(1024, 3);
    const long a0 = t_allocations;
    fft.forward(x);
    EXPECT_GT(t_allocations, a0) << "the counter sees the first use's scratch";
    const long a1 = t_allocations;
    for (int i = 0; i < 100; ++i) {
        fft.forward(x);
        fft.inverse(x);
        fft.forwardReference(x);
    }
    EXPECT_EQ(t_allocations, a1);
}

// The synthesis thread's calls: peak groups, both correction modes and the FFT
// values of a sample, on several threads at once, each with its own spectra.
TEST(ResynthesisThreads, NoAllocationInTheSteadyState)
{
    constexpr int kThreads = 4;
    std::atomic<long> steadyAllocations{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(unsigned(100 + t));
            std::uniform_int_distribution<int> code(127, 254);
            CWaveSpectrum l, r;
            for (CWaveSpectrum *s : {&l, &r}) {
                s->setSize(2, 1025);
                s->setFrqsFFT(22050, 2048);
                s->setIsFFT(true);
                for (CSpecSample &smp : s->samples()) {
                    for (CSpecBin &b : smp.bins) {
                        b.ampl = quint8(code(rng));
                        b.phase = quint8(code(rng) - 100);
                    }
                }
            }
            std::vector<double> smoothed;
            std::vector<int> peak, first, last;
            ComplexVec values;
            auto round = [&] {
                l.getSmoothedAmpl(l.sample(0), 2, smoothed);
                l.splitAmplInGroups(smoothed, peak, &first, &last);
                l.correctPhases(0, 1, 2, 2);
                l.correctPhases(0, 1, 1, 0);
                CWaveSpectrum::correctStereoPhases(l, r, 0, 1, 2, 1);
                CWaveSpectrum::correctStereoPhases(l, r, 0, 1, 1, 0);
                l.getFFTValues(l.sample(1), values);
            };
            round(); // sizes this thread's scratch and the outputs
            ++ready;
            while (ready.load() < kThreads) {
            }
            const long before = t_allocations;
            for (int i = 0; i < 20; ++i)
                round();
            steadyAllocations += t_allocations - before;
        });
    }
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(steadyAllocations.load(), 0);
}

} // namespace
