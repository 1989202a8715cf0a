// Per-sample cost of each Nova algorithm at a 48 kHz base rate, running at 1x (48 kHz) and 4x (192 kHz), and the cost
// of preparing the Nova engine.

#include "dsp/nova/VeloraNova.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
// `moving`: the decay knob and the three macros sweep back and forth (a new value every block, a full sweep in about
// half a second), as a hand on the knobs or host automation moves them; otherwise they stand still.
void runNova(benchmark::State& state, bool moving)
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040);  // the render path flushes denormals
#endif
    const int novaIndex = (int) state.range(0);
    const int oversampling = (int) state.range(1);
    const double baseRate = 48000.0;
    const double rate = baseRate * oversampling;
    constexpr int kBlock = 512;

    auto engine = std::make_unique<VeloraNova::Engine>();
    engine->prepare(baseRate);

    std::vector<float> noise(kBlock);
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> dist(-0.3f, 0.3f);
    for (auto& v : noise)
        v = dist(gen);

    VeloraNova::BlockRequest rq;
    rq.novaIndex = novaIndex;
    rq.position = 1;
    rq.decayKnob = 8.0f;
    rq.sampleRate = rate;
    rq.numSamples = kBlock;
    rq.firstBlock = true;

    float sink = 0.0f;
    int block = 0;
    for (auto _ : state)
    {
        if (moving)
        {
            // A triangle from 20 % to 80 % and back, 48 blocks each way.
            const float x = (float) std::abs((block++ % 96) - 48) / 48.0f;
            rq.decayKnob = 2.0f + 10.0f * x;
            rq.macro1 = 0.2f + 0.6f * x;
            rq.macro2 = 0.8f - 0.6f * x;
            rq.macro3 = 0.2f + 0.6f * x;
        }
        engine->runControlPlane(rq);
        rq.firstBlock = false;
        for (int i = 0; i < kBlock; ++i)
        {
            float eL, eR, lL, lR;
            engine->processSample(noise[(size_t) i], noise[(size_t) (kBlock - 1 - i)], eL, eR, lL, lR);
            sink += eL + lR;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["per_sample"] = benchmark::Counter((double) state.iterations() * kBlock,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("algorithm " + std::to_string(12 + novaIndex) + " at " + std::to_string(oversampling) + "x"
                   + (moving ? ", knobs moving" : ""));
}

// Preparing the Nova engine at 48 kHz: a new engine's first prepare, and a repeated prepare at the same rate after a
// second of algorithm `range(0)` (the cloud, index 7, writes no lines; the others do). Wall-clock time of each whole
// step: report the median of the repetitions.
void novaFirstPrepare(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto engine = std::make_unique<VeloraNova::Engine>();
        engine->prepare(48000.0);
        benchmark::DoNotOptimize(engine.get());
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}

void novaRepeatedPrepare(benchmark::State& state)
{
    auto engine = std::make_unique<VeloraNova::Engine>();
    engine->prepare(48000.0);
    VeloraNova::BlockRequest rq;
    rq.novaIndex = (int) state.range(0);
    rq.numSamples = 512;
    for (auto _ : state)
    {
        state.PauseTiming();
        rq.firstBlock = true;
        for (int b = 0; b < 94; ++b)
        {
            engine->runControlPlane(rq);
            rq.firstBlock = false;
            for (int i = 0; i < rq.numSamples; ++i)
            {
                float eL, eR, lL, lR;
                engine->processSample(0.1f, -0.1f, eL, eR, lL, lR);
            }
        }
        state.ResumeTiming();
        engine->prepare(48000.0);
        benchmark::DoNotOptimize(engine.get());
    }
}

void novaAlgorithm(benchmark::State& state) { runNova(state, false); }
void novaAlgorithmKnobsMoving(benchmark::State& state) { runNova(state, true); }
} // namespace

BENCHMARK(novaAlgorithm)->ArgsProduct({ benchmark::CreateDenseRange(0, 10, 1), { 1, 4 } })->Unit(benchmark::kMicrosecond);
BENCHMARK(novaAlgorithmKnobsMoving)
    ->ArgsProduct({ benchmark::CreateDenseRange(0, 10, 1), { 1 } })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(novaFirstPrepare)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(novaRepeatedPrepare)->Arg(7)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
