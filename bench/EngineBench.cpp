// Per-sample cost of the reverb engine's classic algorithms, through the whole engine (input chain, algorithm,
// output chain with both spatialisers and the FX LFO clock), at 48 kHz with and without 4x oversampling.
// Items processed = samples, so the reported rate is samples per second; 1e9 / rate is nanoseconds per sample.

#include "bench/EngineBenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
void renderAlgorithm(benchmark::State& state, int ui, int position)
{
    renderEngineAlgorithm(state, ui, position, static_cast<int>(state.range(0)));
}

void BM_ConchShell(benchmark::State& s) { renderAlgorithm(s, 6, 1); }
void BM_SunflowerGalaxyIII(benchmark::State& s) { renderAlgorithm(s, 10, 2); }
void BM_EdfuSanctum(benchmark::State& s) { renderAlgorithm(s, 8, 1); }
void BM_StudioClassicsGate(benchmark::State& s) { renderAlgorithm(s, 9, 0); }
void BM_StudioClassicsPlate(benchmark::State& s) { renderAlgorithm(s, 9, 1); }
void BM_StudioClassicsHall(benchmark::State& s) { renderAlgorithm(s, 9, 2); }
} // namespace

BENCHMARK(BM_ConchShell)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SunflowerGalaxyIII)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EdfuSanctum)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StudioClassicsGate)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StudioClassicsPlate)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StudioClassicsHall)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
