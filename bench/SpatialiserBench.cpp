// Cost of the 3D spatialiser per stereo sample: at the centre (the direction terms are skipped), at a
// fixed off-centre position, and while the position moves (the elevation band recomputes its tangent).
#include "dsp/reverb/Spatialiser3D.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kBlock = 256;

std::vector<float> testSignal(int n, float phaseStep)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = 0.5f * std::sin(phaseStep * static_cast<float>(i));
    return v;
}

void runSpatialiser(benchmark::State& state, float x, float y, float z, bool moving)
{
    VeloraReverb3DSpatializer s;
    s.prepare(static_cast<double>(state.range(0)));
    const auto left = testSignal(kBlock, 0.031f), right = testSignal(kBlock, 0.047f);
    float t = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            float l = left[static_cast<size_t>(i)], r = right[static_cast<size_t>(i)];
            if (moving)
                t += 1.0e-4f;
            s.processSample(l, r, moving ? std::sin(t) : x, y, moving ? std::cos(0.7f * t) : z);
            benchmark::DoNotOptimize(l);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    // Seconds per stereo sample (printed with an SI prefix, e.g. "150n").
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(kBlock),
                                                      benchmark::Counter::kIsIterationInvariantRate
                                                          | benchmark::Counter::kInvert);
}

void BM_SpatialiserCentre(benchmark::State& state) { runSpatialiser(state, 0.0f, 0.0f, 0.0f, false); }
void BM_SpatialiserFixedOffCentre(benchmark::State& state) { runSpatialiser(state, 0.6f, -0.4f, 0.3f, false); }
void BM_SpatialiserMoving(benchmark::State& state) { runSpatialiser(state, 0.0f, 0.2f, 0.0f, true); }
} // namespace

BENCHMARK(BM_SpatialiserCentre)->Arg(48000)->Arg(192000);
BENCHMARK(BM_SpatialiserFixedOffCentre)->Arg(48000)->Arg(192000);
BENCHMARK(BM_SpatialiserMoving)->Arg(48000)->Arg(192000);
