#pragma once

// The decay one hears, measured through the reverb engine: the mid-band (500 Hz - 2 kHz) reverberation time of an
// algorithm and position at a decay knob value and macro settings, on a neutral chain (wet only, filters open, preamp
// off, no pre-delay); for a gated position, the length of the burst. Shared by the readout test, by velora_decay_fit,
// which writes the readout tables from it, and by velora_decay_check.

#include "core/DecayGrid.h"
#include "dsp/reverb/VeloraReverbDSP.h"
#include "tools/measure/AudioMeasures.h"
#include "tools/measure/PreparedEngine.h"

#include <algorithm>
#include <memory>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace EngineDecay
{
// The three macros in the parameters' units (0..100); 50 is neutral.
struct Macros
{
    float m1 = 50.0f, m2 = 50.0f, m3 = 50.0f;
};

// The settings of the neutral chain: wet only, filters open, preamp off, no pre-delay, no FX.
inline VeloraReverbDSP::BlockParams neutralChain(int ui, int position, float knob, Macros macros)
{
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
    p.algoMod1 = 0.01f * macros.m1;
    p.algoMod2 = 0.01f * macros.m2;
    p.algoMod3 = 0.01f * macros.m3;
    return p;
}

// Mono impulse response (left + right) of an algorithm and position at a decay knob value, on the neutral chain.
inline std::vector<double> impulseResponse(int ui, int position, float knob, double renderSeconds, Macros macros = {},
                                           double rate = 48000.0)
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040); // as the processor renders
#endif
    const PreparedEngine::Engine dsp = PreparedEngine::take(rate);
    dsp->setRunningRate(rate);
    const VeloraReverbDSP::BlockParams p = neutralChain(ui, position, knob, macros);
    const int n = static_cast<int>(renderSeconds * rate);
    std::vector<float> l(static_cast<size_t>(n), 0.0f), r(static_cast<size_t>(n), 0.0f);
    l[0] = r[0] = 1.0f;
    for (int start = 0; start < n; start += 512)
        dsp->render(l.data() + start, r.data() + start, std::min(512, n - start), p);
    return AudioMeasures::monoSum(l, r);
}

// Mid-band T30 in seconds (T20 where the render is too short for T30; -1 when it never fell 25 dB). `renderSeconds`
// should reach about 0.7 of the time it measures: the measure extrapolates the rest of the tail.
inline double midBandSeconds(int ui, int position, float knob, double renderSeconds, Macros macros = {},
                             double rate = 48000.0)
{
    const auto band
        = AudioMeasures::bandPassed(impulseResponse(ui, position, knob, renderSeconds, macros, rate), 500.0, 2000.0, rate);
    return AudioMeasures::decayTimes(band, rate).best();
}

// Length of a gated burst: the time until its envelope (10 ms windows) has fallen 60 dB below its peak for good.
inline double gateSeconds(int ui, int position, float knob, double renderSeconds = 2.0, Macros macros = {},
                          double rate = 48000.0)
{
    constexpr double window = 0.01;
    const auto env
        = AudioMeasures::envelopeDb(impulseResponse(ui, position, knob, renderSeconds, macros, rate), rate, window);
    for (size_t i = env.size(); i-- > 0;)
        if (env[i] > -60.0)
            return static_cast<double>(i + 1) * window;
    return 0.0;
}

// The readout's measure for a position: the gate's length where the position is a gate, the mid-band T30 elsewhere.
inline double readoutMeasure(int ui, int position, float knob, double renderSeconds, Macros macros = {},
                             double rate = 48000.0)
{
    return isGatedDecay(ui, position) ? gateSeconds(ui, position, knob, std::max(2.0, renderSeconds), macros, rate)
                                      : midBandSeconds(ui, position, knob, renderSeconds, macros, rate);
}

// The readout's measure where the decay is not known beforehand: renders for about as long as `guessSeconds` needs,
// and again, longer, while the result says the render was too short for it (it never fell 25 dB, or it measured more
// than a fifth above the guess), up to `longestRender` seconds.
inline double readoutMeasureAnyLength(int ui, int position, float knob, Macros macros, double guessSeconds,
                                      double longestRender = 240.0)
{
    double guess = std::max(guessSeconds, 0.05);
    for (;;)
    {
        const double render = std::min(0.8 * guess + 0.6, longestRender);
        const double measured = readoutMeasure(ui, position, knob, render, macros);
        const bool tooShort = isGatedDecay(ui, position) ? measured > render - 0.1 : ! (measured > 0.0) || measured > 1.2 * guess;
        if (! tooShort || render >= longestRender)
            return measured;
        guess = measured > 0.0 ? std::max(measured, 1.5 * guess) : 3.0 * guess;
    }
}
} // namespace EngineDecay
