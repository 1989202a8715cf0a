#pragma once
// One engine rendering noise through one classic algorithm, measured per block; shared by the engine benchmarks.
// Items processed = samples, so 1e9 / items-per-second is nanoseconds per sample.

#include "dsp/reverb/VeloraReverbDSP.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

// The engine with the given settings; `wideTanks` picks the tanks' AVX2 copies (where the CPU has them) or their
// baseline copies.
inline void renderEngine(benchmark::State& state, const VeloraReverbDSP::BlockParams& params, int oversampling,
                         bool wideTanks = VeloraTankCopies::wideAvailable())
{
    auto dsp = std::make_unique<VeloraReverbDSP>();
    dsp->prepare(48000.0);
    dsp->setRunningRate(48000.0 * oversampling);
    dsp->wideTanks = wideTanks && VeloraTankCopies::wideAvailable();
    if (wideTanks && !dsp->wideTanks)
        state.SkipWithError("this CPU runs the baseline copies only");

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

inline void renderEngineAlgorithm(benchmark::State& state, int ui, int position, int oversampling)
{
    VeloraReverbDSP::BlockParams params;
    params.uiAlgo = ui;
    params.position = position;
    renderEngine(state, params, oversampling);
}
