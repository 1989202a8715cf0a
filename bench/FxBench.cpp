// Cost of one FX slot per sample at 48 kHz: the LFO clock, the gate, the Vortex panner voices, and every type and
// style with its clock.

#include "dsp/fx/VeloraAnalog3DPanner.h"
#include "dsp/fx/VeloraGateExpander.h"
#include "dsp/fx/VeloraStereo3DFXEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// Samples per timed iteration. Each benchmark reports iterations times this as its items, so the
// inner loops and the signal length must keep using the same constant.
constexpr int kBlock = 512;

// The seed restarts at 1 on each call, so every benchmark reads the same samples. The block is
// replayed from its start each iteration, and because the sine covers about 2.3 cycles, the input
// jumps where the block wraps.
std::vector<float> testSignal()
{
    std::vector<float> v(kBlock);
    uint32_t s = 1u;
    for (int i = 0; i < kBlock; ++i)
    {
        s = s * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^23 give 0 to just under 2, so the noise lies in [-1, 1) and
        // the sum below stays under 0.35 in magnitude.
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
        // Reading the clock's state once per block keeps the compiler from dropping the loop as
        // unused work.
        benchmark::DoNotOptimize(e->lfoState.x);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_FxLfoClock)->Arg(0)->Arg(15)->Arg(17);

void BM_FxGate(benchmark::State& state)
{
    VeloraGateExpander g;
    g.resetRunState();
    // Settings are applied once, before timing, so the figure covers process() alone and the
    // gate's state runs on from block to block.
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

// The six panner voices of a Vortex slot: one call per voice (0), four lanes at a time (1), eight (2), or eight with
// the voices' state held in lanes between samples (3; as 2 where the CPU has no AVX2).
void BM_FxPanners(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    auto p = std::make_unique<VeloraAnalog3DPanner[]>(6);
    VeloraAnalog3DPanner* voices[6];
    for (int k = 0; k < 6; ++k)
    {
        p[k].prepare(48000.0);
        voices[k] = &p[k];
    }
    VeloraAnalog3DPanner::Lanes held;
    // holdLanes is called in mode 3 only. If it returns false, the loop falls through to the
    // processEight branch, so mode 3 then measures the same path as mode 2.
    const bool holding = mode == 3 && VeloraAnalog3DPanner::holdLanes(voices, 6, held);
    const auto sig = testSignal();
    for (auto _ : state)
    {
        float acc = 0.0f;
        for (int i = 0; i < kBlock; ++i)
        {
            const float v = sig[static_cast<size_t>(i)];
            float inL[8], inR[8], x[8], y[8], d[8], outL[8], outR[8];
            // All eight lanes are filled in every mode, although only six have a voice. This
            // setup, with its eight sines, is inside the timed loop, so compare modes by their
            // differences rather than reading a figure as pure panner cost.
            for (int k = 0; k < 8; ++k)
            {
                inL[k] = v;
                inR[k] = -v;
                x[k] = 0.9f * std::sin(0.001f * static_cast<float>(i + 100 * k));
                y[k] = 0.5f + 0.3f * v;
                d[k] = 0.3f;
            }
            if (holding)
            {
                VeloraAnalog3DPanner::processHeld(voices, 6, held, inL, inR, x, y, d, outL, outR);
            }
            else if (mode >= 2)
            {
                VeloraAnalog3DPanner::processEight(voices, 6, inL, inR, x, y, d, outL, outR);
            }
            else if (mode == 1)
            {
                VeloraAnalog3DPanner::processFour(voices, 4, inL, inR, x, y, d, outL, outR);
                // Voices 4 and 5 go in a second call, with every array shifted by 4 so that voice
                // 4 still reads inL[4].
                VeloraAnalog3DPanner::processFour(voices + 4, 2, inL + 4, inR + 4, x + 4, y + 4, d + 4, outL + 4, outR + 4);
            }
            else
            {
                for (int k = 0; k < 6; ++k)
                    p[k].processSample(inL[k], inR[k], x[k], y[k], d[k], outL[k], outR[k]);
            }
            // Stops at six because the per-voice path writes no outputs beyond index 5.
            for (int k = 0; k < 6; ++k)
                acc += outL[k] + outR[k];
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_FxPanners)->DenseRange(0, 3);

// One slot frame: LFO clock then processSample, synced on wave 0 or free-running (the golden-ratio wave).
void runSlot(benchmark::State& state, int type, int style, bool sync)
{
    auto e = std::make_unique<VeloraStereo3DFXEngine>();
    e->prepare(48000.0);
    // Types outside these four families give -1, which skips the array write below and leaves
    // their style argument without effect.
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
            e->advanceLfoClock(sync, 6, 0, 120.0);
            // The two inputs, x and -x, cancel when summed, while the key carries x itself. It is
            // set before processSample so both belong to the same frame.
            e->monoKey = x;
            float l, r;
            e->processSample(x, -x, type, sync, 0, 0.8f, 0.6f, 0.5f, 0.4f, 0.5f, l, r);
            acc += l + r;
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// Arguments: type, style of its family.
void BM_FxSlot(benchmark::State& state)
{
    runSlot(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
}
BENCHMARK(BM_FxSlot)
    ->Args({ 0, 0 })->Args({ 1, 0 })->Args({ 2, 0 })->Args({ 3, 0 })
    ->Args({ 4, 0 })->Args({ 4, 1 })->Args({ 4, 2 })
    ->Args({ 5, 0 })->Args({ 6, 0 })
    ->Args({ 7, 0 })->Args({ 7, 1 })
    ->Args({ 8, 0 })->Args({ 8, 1 })->Args({ 8, 2 })->Args({ 8, 3 })
    ->Args({ 9, 0 })->Args({ 9, 1 })->Args({ 9, 3 })
    ->Args({ 10, 0 });

// Free-running LFO (the default, and the product's worst case with Vortex Ping-Pong). Argument: type.
void BM_FxSlotFree(benchmark::State& state)
{
    // The style is fixed at 0, so these runs take a single argument.
    runSlot(state, static_cast<int>(state.range(0)), 0, false);
}
BENCHMARK(BM_FxSlotFree)->Arg(0)->Arg(6);
} // namespace
