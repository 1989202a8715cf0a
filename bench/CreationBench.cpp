// Cost of creating an engine (construct + first prepare at 48 kHz) and of preparing it again at the same rate after a
// short render, as a host does when it restarts playback. Wall-clock time of each whole step: report the median of
// the repetitions (`--benchmark_repetitions=N --benchmark_report_aggregates_only=true`).

#include "dsp/reverb/VeloraReverbDSP.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
void BM_EngineCreation(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto dsp = std::make_unique<VeloraReverbDSP>();
        dsp->prepare(48000.0);
        benchmark::DoNotOptimize(dsp.get());
        state.PauseTiming();
        dsp.reset();
        state.ResumeTiming();
    }
}

// A second prepare at the same rate after one second of audio through preset 0's algorithm.
void BM_EngineRepeatedPrepare(benchmark::State& state)
{
    auto dsp = std::make_unique<VeloraReverbDSP>();
    dsp->prepare(48000.0);
    dsp->setRunningRate(48000.0);
    VeloraReverbDSP::BlockParams params;
    std::vector<float> left(512, 0.1f), right(512, -0.1f);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int k = 0; k < 94; ++k)
            dsp->render(left.data(), right.data(), 512, params);
        state.ResumeTiming();
        dsp->prepare(48000.0);
        dsp->setRunningRate(48000.0);
        benchmark::DoNotOptimize(dsp.get());
    }
}
} // namespace

BENCHMARK(BM_EngineCreation)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_EngineRepeatedPrepare)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
