// Per-sample cost of every classic algorithm at every character position, through the whole engine (input chain,
// algorithm, output chain), at 48 kHz and at 4x oversampling (192 kHz). Arguments: user-facing algorithm, position,
// oversampling factor. Items processed = samples, so 1e9 / items-per-second is nanoseconds per sample.
// BM_ClassicAlgorithmCopy runs the same at 48 kHz with the tanks' AVX2 copies (wide 1, where the CPU has AVX2) or their
// baseline copies (wide 0), so the two can be compared on one machine.

#include "bench/EngineBenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_ClassicAlgorithm(benchmark::State& state)
{
    renderEngineAlgorithm(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                          static_cast<int>(state.range(2)));
}

void classicArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "ui", "pos", "os" });
    for (const int oversampling : { 1, 4 })
        for (int ui = 0; ui < 11; ++ui)
            for (int position = 0; position < 3; ++position)
                b->Args({ ui, position, oversampling });
}

void BM_ClassicAlgorithmCopy(benchmark::State& state)
{
    VeloraReverbDSP::BlockParams params;
    params.uiAlgo = static_cast<int>(state.range(0));
    params.position = static_cast<int>(state.range(1));
    renderEngine(state, params, 1, state.range(2) != 0);
}

void copyArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "ui", "pos", "wide" });
    for (int ui = 0; ui < 11; ++ui)
        for (int position = 0; position < 3; ++position)
            for (const int wide : { 0, 1 })
                b->Args({ ui, position, wide });
}
} // namespace

BENCHMARK(BM_ClassicAlgorithm)->Apply(classicArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassicAlgorithmCopy)->Apply(copyArguments)->Unit(benchmark::kMicrosecond);
