// Forward transforms of the analysis sizes, ours beside FFTW for scale.
#include "wave/CFourierTransform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#ifdef MARISCO_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

// The fixed seed gives both transforms the same input for a given size.
ComplexVec benchSignal(int n)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    ComplexVec x(n);
    for (auto &v : x)
        v = {u(rng), u(rng)};
    return x;
}

void fftOurs(benchmark::State &state)
{
    const int n = int(state.range(0));
    const CFourierTransform fft(n);
    const ComplexVec input = benchSignal(n);
    ComplexVec work = input;
    // One transform ahead of the loop keeps first-use costs, such as cold caches, out of the
    // timing.
    fft.forward(work);
    for (auto _ : state) {
        // The transform works in place, so the input is copied back each time; otherwise every
        // pass would transform the previous result.
        work = input;
        fft.forward(work);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(fftOurs)->Name("FFT/ours")->Arg(1024)->Arg(4096);

#ifdef MARISCO_BENCH_FFTW
void fftFftw(benchmark::State &state)
{
    const int n = int(state.range(0));
    const ComplexVec input = benchSignal(n);
    ComplexVec work = input;
    auto *data = reinterpret_cast<fftw_complex *>(work.data());
    // FFTW_MEASURE overwrites the array while planning, which is why the loop refills it before
    // each execution. The plan is tied to this address, so work must keep its buffer.
    fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_MEASURE);
    for (auto _ : state) {
        work = input; // same copy and scaling as ours, so the two compare
        fftw_execute(plan);
        // FFTW leaves its forward transform unscaled.
        const double inv = 1.0 / n;
        for (auto &v : work)
            v *= inv;
        benchmark::DoNotOptimize(work.data());
    }
    fftw_destroy_plan(plan);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(fftFftw)->Name("FFT/fftw")->Arg(1024)->Arg(4096);
#endif

} // namespace
