// The tone table's rebuild of its orders and interval maps, which runs under
// the document's tone lock on every update of a tone drag, and the point
// lookup that note playback makes at every step.
#include "kernel/recogDoc/RecogToneTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

// Overlapping tones of one voice in list order shuffled: a start every 1..20
// frames, lasting 20..200 frames (some ten sound at once), rhythm times at
// 200 frames per whole note.
std::vector<RecogTone> overlappingTones(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> gap(1, 20);
    std::uniform_int_distribution<int> length(20, 200);
    std::vector<RecogTone> tones(static_cast<size_t>(n));
    int at = 0;
    for (RecogTone &t : tones) {
        at += gap(rng);
        t.startFrame = at;
        t.endFrame = at + length(rng);
        t.start = t.quantStart = CFraction(t.startFrame, 200);
        t.end = t.quantEnd = CFraction(t.endFrame, 200);
    }
    std::shuffle(tones.begin(), tones.end(), rng);
    return tones;
}

RecogToneTable tableOf(int voices, int tonesPerVoice)
{
    RecogToneLists lists;
    for (int v = 0; v < voices; ++v)
        lists.push_back(overlappingTones(tonesPerVoice, 17u + unsigned(v)));
    RecogToneTable table;
    table.setTones(lists);
    return table;
}

void BM_ToneTableReindexAll(benchmark::State &state)
{
    const int voices = int(state.range(0));
    const int perVoice = int(state.range(1));
    RecogToneTable table = tableOf(voices, perVoice);
    for (auto _ : state) {
        table.reindex(-1, true, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * voices * perVoice);
}
BENCHMARK(BM_ToneTableReindexAll)->Args({4, 3000})->Args({1, 3000})->Args({4, 30000})->Unit(benchmark::kMillisecond);

// Lookups of the tones sounding at moments spread over the table; lookup
// returns how many it found.
template <typename Lookup> void lookUpMoments(benchmark::State &state, Lookup lookup)
{
    const RecogToneTable table = tableOf(1, int(state.range(0)));
    const IntervalMap<double> &map = table.timeMap(0);
    const double span = map.keys().back();
    double x = 0.0;
    size_t found = 0;
    for (auto _ : state) {
        found += lookup(map, x);
        x += 0.37;
        if (x > span)
            x -= span;
    }
    benchmark::DoNotOptimize(found);
    state.counters["tonesPerLookup"] = benchmark::Counter(double(found) / double(state.iterations()));
}

// One lookup as playback asks it: with ten times the tones the cost stays
// that of the few tones found.
void BM_ToneTablePointQuery(benchmark::State &state)
{
    lookUpMoments(state, [](const IntervalMap<double> &map, double x) { return map.listAt(x).size(); });
}
BENCHMARK(BM_ToneTablePointQuery)->Arg(3000)->Arg(30000);

// The same moment through the range query, which sorts what it finds.
void BM_ToneTableRangeQueryPoint(benchmark::State &state)
{
    lookUpMoments(state, [](const IntervalMap<double> &map, double x) { return map.query(x, x).size(); });
}
BENCHMARK(BM_ToneTableRangeQueryPoint)->Arg(3000)->Arg(30000);

} // namespace
