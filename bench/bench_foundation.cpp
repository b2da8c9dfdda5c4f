// Value codes (encoded and decoded for every spectrum bin and carpet entry) and the
// per-index cost of the parallel loop.
#include "ParallelFor.h"
#include "ValueCodeTables.h"

#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <atomic>
#include <random>
#include <vector>

namespace {

// Draws 4096 values from a fixed seed before the timing starts, so runs are comparable and the
// random generator costs nothing in the loops.
std::vector<double> randomValues(double lo, double hi)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(lo, hi);
    std::vector<double> v(4096);
    for (double &x : v)
        x = dist(rng);
    return v;
}

void BM_EncodeAmplCode(benchmark::State &state)
{
    const std::vector<double> v = randomValues(-1.0, 1.0);
    for (auto _ : state) {
        // Summing the codes uses each result, so the compiler cannot drop the encoding.
        unsigned sum = 0;
        for (double x : v)
            sum += encodeAmplCode(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(v.size()));
}
BENCHMARK(BM_EncodeAmplCode);

void BM_EncodePhaseCode(benchmark::State &state)
{
    // The range goes well past ±pi, so the input is not confined to one turn.
    const std::vector<double> v = randomValues(-10.0, 10.0);
    for (auto _ : state) {
        unsigned sum = 0;
        for (double x : v)
            sum += encodePhaseCode(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(v.size()));
}
BENCHMARK(BM_EncodePhaseCode);

void BM_AmplMeanTable(benchmark::State &state)
{
    std::vector<quint8> a(4096), b(4096);
    for (size_t i = 0; i < a.size(); ++i) {
        // The cast wraps at 256: i = 37 gives 259, stored as 3. Both factors are odd, so each
        // array runs through all 256 codes, and the same 256 pairs come round 16 times in the 4096
        // lookups.
        a[i] = quint8(i * 7);
        b[i] = quint8(i * 13);
    }
    for (auto _ : state) {
        unsigned sum = 0;
        for (size_t i = 0; i < a.size(); ++i)
            sum += AMPL_CODE_MEAN[a[i]][b[i]];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(a.size()));
}
BENCHMARK(BM_AmplMeanTable);

// Cost of handing out one index when the work per index is tiny; argument: pool threads.
void BM_ParallelForPerIndex(benchmark::State &state)
{
    const int saved = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(int(state.range(0)));
    const int n = 10000;
    std::atomic<long> sink{0};
    // The upper bound is inclusive, hence n - 1 for n indices. The sum must be atomic because
    // several threads may add to it; relaxed order is enough, as only the total counts.
    for (auto _ : state)
        parallelFor(0, n - 1, [&sink](int i) { sink.fetch_add(i, std::memory_order_relaxed); });
    QThreadPool::globalInstance()->setMaxThreadCount(saved);
    state.SetItemsProcessed(state.iterations() * n);
}
// Wall time, since the calling thread's CPU time would leave out the pool's threads.
BENCHMARK(BM_ParallelForPerIndex)->Arg(1)->Arg(8)->UseRealTime();

} // namespace
