#pragma once

// The decay one hears, measured through the reverb engine: the mid-band (500 Hz - 2 kHz) reverberation time of an
// algorithm and position at a decay knob value, on a neutral chain (wet only, filters open, preamp off, no pre-delay,
// macros at 50 %); for a gated position, the length of the burst. Shared by the readout test and by velora_decay_fit,
// which writes the readout table from it.

#include "core/AlgorithmTables.h"
#include "dsp/reverb/VeloraReverbDSP.h"
#include "tools/measure/AudioMeasures.h"

#include <algorithm>
#include <memory>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace EngineDecay
{
// Mono impulse response (left + right) of an algorithm and position at a decay knob value, on the neutral chain.
inline std::vector<double> impulseResponse(int ui, int position, float knob, double renderSeconds, double rate = 48000.0)
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040); // as the processor renders
#endif
    auto dsp = std::make_unique<VeloraReverbDSP>();
    dsp->prepare(rate);
    dsp->setRunningRate(rate);
    VeloraReverbDSP::BlockParams p;
    p.uiAlgo = ui;
    p.position = position;
    p.decay = knob;
    p.dry = 0.0f;
    p.reverb = 1.0f;
    p.early = p.late = 1.0f;
    p.lowPassHz = 20000.0f;
    p.highPassHz = 20.0f;
    p.preampModel = 0;
    p.preampDrive = 0.0f;
    p.preDelayMs = 0.0f;
    p.width = 1.0f;
    p.algoMod1 = p.algoMod2 = p.algoMod3 = 0.5f;
    const int n = static_cast<int>(renderSeconds * rate);
    std::vector<float> l(static_cast<size_t>(n), 0.0f), r(static_cast<size_t>(n), 0.0f);
    l[0] = r[0] = 1.0f;
    for (int start = 0; start < n; start += 512)
        dsp->render(l.data() + start, r.data() + start, std::min(512, n - start), p);
    return AudioMeasures::monoSum(l, r);
}

// Mid-band T30 in seconds (T20 where the render is too short for T30; -1 when it never fell 25 dB). `renderSeconds`
// should reach about 0.7 of the time it measures: the measure extrapolates the rest of the tail.
inline double midBandSeconds(int ui, int position, float knob, double renderSeconds, double rate = 48000.0)
{
    const auto band = AudioMeasures::bandPassed(impulseResponse(ui, position, knob, renderSeconds, rate), 500.0, 2000.0, rate);
    return AudioMeasures::decayTimes(band, rate).best();
}

// Length of a gated burst: the time until its envelope (10 ms windows) has fallen 60 dB below its peak for good.
inline double gateSeconds(int ui, int position, float knob, double renderSeconds = 2.0, double rate = 48000.0)
{
    constexpr double window = 0.01;
    const auto env = AudioMeasures::envelopeDb(impulseResponse(ui, position, knob, renderSeconds, rate), rate, window);
    for (size_t i = env.size(); i-- > 0;)
        if (env[i] > -60.0)
            return static_cast<double>(i + 1) * window;
    return 0.0;
}

// The readout's measure for a position: the gate's length where the position is a gate, the mid-band T30 elsewhere.
inline double readoutMeasure(int ui, int position, float knob, double renderSeconds, double rate = 48000.0)
{
    return isGatedDecay(ui, position) ? gateSeconds(ui, position, knob, 2.0, rate)
                                      : midBandSeconds(ui, position, knob, renderSeconds, rate);
}
} // namespace EngineDecay
