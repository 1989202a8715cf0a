// Per-sample cost of every classic algorithm at every character position, through the whole engine (input chain,
// algorithm, output chain), at 48 kHz and at 4x oversampling (192 kHz). Arguments: user-facing algorithm, position,
// oversampling factor. Items processed = samples, so 1e9 / items-per-second is nanoseconds per sample.

#include "dsp/reverb/VeloraReverbDSP.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
void BM_ClassicAlgorithm(benchmark::State& state)
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040); // the processor renders with denormals flushed
#endif
    const int ui = static_cast<int>(state.range(0));
    const int position = static_cast<int>(state.range(1));
    const int oversampling = static_cast<int>(state.range(2));
    auto dsp = std::make_unique<VeloraReverbDSP>();
    dsp->prepare(48000.0);
    dsp->setRunningRate(48000.0 * oversampling);

    VeloraReverbDSP::BlockParams params;
    params.uiAlgo = ui;
    params.position = position;
    const int block = 512 * oversampling;
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    uint32_t seed = 777u;
    auto refill = [&] {
        for (int i = 0; i < block; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            left[static_cast<size_t>(i)] = 0.25f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
            seed = seed * 1664525u + 1013904223u;
            right[static_cast<size_t>(i)] = 0.25f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        }
    };
    for (int k = 0; k < 100; ++k) // let the tank fill before measuring
    {
        refill();
        dsp->render(left.data(), right.data(), block, params);
    }
    for (auto _ : state)
    {
        refill();
        dsp->render(left.data(), right.data(), block, params);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void classicArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "ui", "pos", "os" });
    for (const int oversampling : { 1, 4 })
        for (int ui = 0; ui < 11; ++ui)
            for (int position = 0; position < 3; ++position)
                b->Args({ ui, position, oversampling });
}
} // namespace

BENCHMARK(BM_ClassicAlgorithm)->Apply(classicArguments)->Unit(benchmark::kMicrosecond);
