// Per-sample cost of the engine's shared chain around the algorithm (preamp, output filters, spatialisers, FX LFO
// clock of an off slot), with the cheapest classic algorithm so the chain dominates. Items processed = samples.

#include "bench/EngineBenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
// Velora FDN at its middle position, both FX slots off; `preampModel` 0 bypasses the preamp.
VeloraReverbDSP::BlockParams chainParams(int preampModel, bool panned)
{
    VeloraReverbDSP::BlockParams p;
    p.uiAlgo = 5;
    p.position = 1;
    p.preampModel = preampModel;
    p.preampDrive = 0.15f;
    p.width = 0.853f;
    p.lowPassHz = 9000.0f;
    p.highPassHz = 150.0f;
    if (panned)
    {
        p.panX = 0.6f;
        p.panY = -0.4f;
        p.panZ = 0.3f;
    }
    return p;
}

void BM_ChainCentre(benchmark::State& s) { renderEngine(s, chainParams(static_cast<int>(s.range(0)), false), 1); }
void BM_ChainPanned(benchmark::State& s) { renderEngine(s, chainParams(static_cast<int>(s.range(0)), true), 1); }
} // namespace

BENCHMARK(BM_ChainCentre)->Arg(0)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChainPanned)->Arg(1)->Unit(benchmark::kMicrosecond);
