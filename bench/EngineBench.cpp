// Per-sample cost of the reverb engine's classic algorithms, through the whole engine (input chain, algorithm,
// output chain with both spatialisers and the FX LFO clock), at 48 kHz with and without 4x oversampling.
// Items processed = samples, so the reported rate is samples per second; 1e9 / rate is nanoseconds per sample.

#include "dsp/reverb/VeloraReverbDSP.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
void renderAlgorithm(benchmark::State& state, int ui, int position)
{
    const int oversampling = static_cast<int>(state.range(0));
    auto dsp = std::make_unique<VeloraReverbDSP>();
    dsp->prepare(48000.0);
    dsp->setRunningRate(48000.0 * oversampling);

    VeloraReverbDSP::BlockParams params;
    params.uiAlgo = ui;
    params.position = position;
    const int block = 512 * oversampling;
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    uint32_t seed = 12345u;
    auto refill = [&] {
        for (int i = 0; i < block; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            left[static_cast<size_t>(i)] = 0.25f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
            right[static_cast<size_t>(i)] = left[static_cast<size_t>(i)];
        }
    };
    // Let the tank fill before measuring.
    for (int k = 0; k < 200; ++k)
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
