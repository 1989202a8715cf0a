// The slot LFO clock: one step per sample, run by the reverb engine's output chain.

#include "dsp/fx/FxLfo.h"
#include "dsp/fx/VeloraSmoothLFOMath.h"
#include "dsp/fx/VeloraStereo3DFXEngine.h"

#include <algorithm>
#include <cmath>

float fxLfoRateHz(bool sync, int division, double bpm)
{
    double hz;
    if (sync)
    {
        const double tempo = std::isfinite(bpm) ? std::max(bpm, 20.0) : 120.0;
        hz = (tempo / 60.0) / kFxLfoDivBeats[std::min(16, std::max(0, division))];
    }
    else
    {
        // Free-running: the 1.618-bar cycle at 120 beats per minute, whatever the host tempo.
        hz = 1.0 / (0.5 * kFxLfoDivBeats[kFxLfoFreeDivision]);
    }
    return std::min(kFxLfoMaxHz, std::max(kFxLfoMinHz, static_cast<float>(hz)));
}

namespace
{
// Publishes a double phase as a float in [0, 1): a value just below 1 that rounds up becomes 0.
inline float publishPhase(double p)
{
    const float f = static_cast<float>(p);
    return f < 1.0f ? f : 0.0f;
}
} // namespace

namespace
{
// What one clock step needs besides the state; the same for every step of a block.
struct ClockStep
{
    int wave;
    float rate;
    double beatRate;
};

ClockStep clockStepFor(bool sync, int division, int wave, double tempoBpm)
{
    ClockStep c;
    c.wave = sync ? std::min(VeloraSmoothLFOMath::kNumWaves - 1, std::max(0, wave)) : VeloraSmoothLFOMath::kPhiWave;
    c.rate = fxLfoRateHz(sync, division, tempoBpm);
    const double tempo = std::isfinite(tempoBpm) ? std::max(tempoBpm, 20.0) : 120.0;
    c.beatRate = sync ? tempo / 60.0 : std::max(2.0 * static_cast<double>(c.rate), 0.5);
    return c;
}

// One step of the phases and the three smoothed taps.
inline void stepClock(FxLfoState& s, const ClockStep& c, double fs, float smoothing)
{
    s.phaseAccum += static_cast<double>(c.rate) / fs;
    s.beatPhaseAccum += c.beatRate / fs;
    if (s.beatPhaseAccum >= 1.0)
        s.beatPhaseAccum -= std::floor(s.beatPhaseAccum);
    if (s.phaseAccum >= 1.0)
    {
        s.phaseAccum -= std::floor(s.phaseAccum);
        s.cycle += kFxLfoCycleStep;
        if (s.cycle >= kFxLfoCycleWrap)
            s.cycle -= kFxLfoCycleWrap;
    }
    s.phase = publishPhase(s.phaseAccum);
    s.beatPhase = publishPhase(s.beatPhaseAccum);

    float pY = s.phase + kFxLfoTapOffsetY;
    if (pY >= 1.0f)
        pY -= 1.0f;
    float pZ = s.phase + kFxLfoTapOffsetZ;
    if (pZ >= 1.0f)
        pZ -= 1.0f;
    // The three taps side by side (the fourth lane repeats the first and is not used).
    const float phases[4] = { s.phase, pY, pZ, s.phase };
    const float cycles[4] = { s.cycle, s.cycle + kFxLfoTapCycleY, s.cycle + kFxLfoTapCycleZ, s.cycle };
    float taps[4];
    VeloraSmoothLFOMath::evaluateFour(c.wave, phases, cycles, taps);
    s.x += (taps[0] - s.x) * smoothing;
    s.y += (taps[1] - s.y) * smoothing;
    s.z += (taps[2] - s.z) * smoothing;
}

// The clock's fields, and the phases continued from what someone else (a reset, a test) may have published.
void beginClock(VeloraStereo3DFXEngine& e, bool sync, float rate, double tempoBpm)
{
    FxLfoState& s = e.lfoState;
    e.lfoSync = sync;
    e.bpm = tempoBpm;
    s.active = true;
    e.lfoRateHz = rate;
    if (publishPhase(s.phaseAccum) != s.phase)
        s.phaseAccum = s.phase;
    if (publishPhase(s.beatPhaseAccum) != s.beatPhase)
        s.beatPhaseAccum = s.beatPhase;
}
} // namespace

void VeloraStereo3DFXEngine::advanceLfoClock(bool sync, int division, int wave, double tempoBpm)
{
    const ClockStep c = clockStepFor(sync, division, wave, tempoBpm);
    beginClock(*this, sync, c.rate, tempoBpm);
    stepClock(lfoState, c, sampleRate, lfoSmoothing);
}

void advanceFxLfoClockSteps(VeloraStereo3DFXEngine& engine, bool sync, int division, int wave, double tempoBpm,
                            int numSteps)
{
    if (numSteps <= 0)
        return;
    const ClockStep c = clockStepFor(sync, division, wave, tempoBpm);
    beginClock(engine, sync, c.rate, tempoBpm);
    // Each step publishes the phases it continues from, so the check above holds for every later step.
    for (int i = 0; i < numSteps; ++i)
        stepClock(engine.lfoState, c, engine.sampleRate, engine.lfoSmoothing);
}
