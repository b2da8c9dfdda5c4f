// The tone-area result's derived tables for one level of a recording, and the
// instrument net that the level step builds and reads for each of five levels.
#include "SerArchive.h"
#include "wave/InstrRecog.h"
#include "wave/ToneAreaResult.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

#include <random>

namespace {

// A piano-range result with about three areas per second of music and a few
// tones starting in each area, some of them black keys, some held over areas.
void fillLevel(ToneAreaResult &r, int areas)
{
    const int samplesPerArea = 33;
    r.init(21, 108, 440.0, areas * samplesPerArea);
    const int L = 2;
    r.areaCounts[L] = areas;
    r.m_areaBounds[L].resize(size_t(areas) + 1);
    for (int a = 0; a <= areas; ++a)
        r.m_areaBounds[L][size_t(a)] = a * samplesPerArea;
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> pitch(15, 60);
    std::uniform_real_distribution<float> amp(0.01f, 1.0f);
    for (int p = 0; p < r.numPitches; ++p) {
        r.toneStates[L][size_t(p)].assign(size_t(areas), AreaTone());
        r.areaAmpls[L][size_t(p)].assign(size_t(areas), 0.0f);
    }
    for (int a = 0; a < areas; ++a)
        for (int t = 0; t < 4; ++t) {
            const int p = pitch(gen);
            r.toneStates[L][size_t(p)][size_t(a)] = {AreaTone::STATE_ONSET, 1};
            for (int k = a; k < std::min(areas, a + 3); ++k)
                r.areaAmpls[L][size_t(p)][size_t(k)] = amp(gen);
        }
}

void BM_ToneAreaRebuildAlterTab(benchmark::State &state)
{
    ToneAreaResult r;
    fillLevel(r, int(state.range(0)));
    for (auto _ : state)
        r.rebuildAlterTab(2);
    state.SetLabel(std::to_string(state.range(0) / 180) + " min");
}
BENCHMARK(BM_ToneAreaRebuildAlterTab)->Arg(540)->Arg(1800)->Unit(benchmark::kMillisecond);

void BM_ToneAreaRebuildGroupSums(benchmark::State &state)
{
    ToneAreaResult r;
    fillLevel(r, int(state.range(0)));
    for (auto _ : state)
        r.rebuildGroupSums(2);
}
BENCHMARK(BM_ToneAreaRebuildGroupSums)->Arg(1800)->Unit(benchmark::kMillisecond);

// Loading a stored result rebuilds both derived tables of all five levels.
void BM_ToneAreaLoad(benchmark::State &state)
{
    ToneAreaResult r;
    fillLevel(r, 1800);
    QByteArray bytes;
    {
        QDataStream s(&bytes, QIODevice::WriteOnly);
        initArchiveStream(s);
        SerArchive ar(&s, true, true);
        r.serialize(ar);
    }
    for (auto _ : state) {
        ToneAreaResult back;
        QDataStream s(bytes);
        initArchiveStream(s);
        SerArchive ar(&s, false, true);
        back.serialize(ar);
        benchmark::DoNotOptimize(back.areaCount(2));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ToneAreaLoad)->Unit(benchmark::kMillisecond);

void BM_InstrRecogInit(benchmark::State &state)
{
    int slot = 0;
    for (auto _ : state) {
        InstrRecog recog;
        recog.init(reinterpret_cast<ToneRecog *>(&slot));
        benchmark::DoNotOptimize(recog.net());
    }
}
BENCHMARK(BM_InstrRecogInit)->Unit(benchmark::kMillisecond);

} // namespace
