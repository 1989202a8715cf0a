// Cost of one FX slot per sample at 48 kHz: the LFO clock, the gate, and every type and style with its clock.

#include "dsp/fx/VeloraGateExpander.h"
#include "dsp/fx/VeloraStereo3DFXEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int kBlock = 512;

std::vector<float> testSignal()
{
    std::vector<float> v(kBlock);
    uint32_t s = 1u;
    for (int i = 0; i < kBlock; ++i)
    {
        s = s * 1664525u + 1013904223u;
        const float noise = static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
        v[static_cast<size_t>(i)] = 0.3f * std::sin(0.0287f * static_cast<float>(i)) + 0.05f * noise;
    }
    return v;
}

void BM_FxLfoClock(benchmark::State& state)
{
    auto e = std::make_unique<VeloraStereo3DFXEngine>();
    e->setSampleRate(48000.0);
    const int wave = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
            e->advanceLfoClock(true, 6, wave, 120.0);
        benchmark::DoNotOptimize(e->lfoState.x);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_FxLfoClock)->Arg(0)->Arg(15)->Arg(17);

void BM_FxGate(benchmark::State& state)
{
    VeloraGateExpander g;
    g.resetRunState();
    g.setBlock(48000.0f, static_cast<int>(state.range(0)), 0.5f, 0.5f, 0.3f, 0.8f, false, 120.0);
    const auto sig = testSignal();
    for (auto _ : state)
    {
        float acc = 0.0f;
        for (int i = 0; i < kBlock; ++i)
            acc += g.process(sig[static_cast<size_t>(i)], -sig[static_cast<size_t>(i)], 0.8f);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_FxGate)->DenseRange(0, 3);

// One slot frame: LFO clock then processSample. Arguments: type, style of its family.
void BM_FxSlot(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    const int style = static_cast<int>(state.range(1));
    auto e = std::make_unique<VeloraStereo3DFXEngine>();
    e->prepare(48000.0);
    const int family = type == SweepingFilter ? 0 : type == Flanger ? 1 : type == Chorus ? 2 : type == Phaser ? 3 : -1;
    if (family >= 0)
        e->requestedStyle[family] = style;
    const auto sig = testSignal();
    for (auto _ : state)
    {
        float acc = 0.0f;
        for (int i = 0; i < kBlock; ++i)
        {
            const float x = sig[static_cast<size_t>(i)];
            e->advanceLfoClock(true, 6, 0, 120.0);
            e->monoKey = x;
            float l, r;
            e->processSample(x, -x, type, true, 0, 0.8f, 0.6f, 0.5f, 0.4f, 0.5f, l, r);
            acc += l + r;
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_FxSlot)
    ->Args({ 0, 0 })->Args({ 1, 0 })->Args({ 2, 0 })->Args({ 3, 0 })
    ->Args({ 4, 0 })->Args({ 4, 1 })->Args({ 4, 2 })
    ->Args({ 5, 0 })->Args({ 6, 0 })
    ->Args({ 7, 0 })->Args({ 7, 1 })
    ->Args({ 8, 0 })->Args({ 8, 1 })->Args({ 8, 2 })->Args({ 8, 3 })
    ->Args({ 9, 0 })->Args({ 9, 1 })->Args({ 9, 3 })
    ->Args({ 10, 0 });
} // namespace
