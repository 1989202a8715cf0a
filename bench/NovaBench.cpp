// Per-sample cost of each Nova algorithm at a 48 kHz base rate, running at 1x (48 kHz) and 4x (192 kHz).

#include "dsp/nova/VeloraNova.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
void novaAlgorithm(benchmark::State& state)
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
    for (auto _ : state)
    {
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
    state.SetLabel("algorithm " + std::to_string(12 + novaIndex) + " at " + std::to_string(oversampling) + "x");
}
} // namespace

BENCHMARK(novaAlgorithm)->ArgsProduct({ benchmark::CreateDenseRange(0, 10, 1), { 1, 4 } })->Unit(benchmark::kMicrosecond);
