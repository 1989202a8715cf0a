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

void VeloraStereo3DFXEngine::advanceLfoClock(bool sync, int division, int wave, double tempoBpm)
{
    FxLfoState& s = lfoState;
    lfoSync = sync;
    bpm = tempoBpm;
    s.active = true;

    const int w = sync ? std::min(VeloraSmoothLFOMath::kNumWaves - 1, std::max(0, wave)) : VeloraSmoothLFOMath::kPhiWave;
    const float rate = fxLfoRateHz(sync, division, tempoBpm);
    lfoRateHz = rate;
    const double tempo = std::isfinite(tempoBpm) ? std::max(tempoBpm, 20.0) : 120.0;
    const double beatRate = sync ? tempo / 60.0 : std::max(2.0 * static_cast<double>(rate), 0.5);

    // Someone else (a reset, a test) may have written the published phases: continue from what they say.
    if (publishPhase(s.phaseAccum) != s.phase)
        s.phaseAccum = s.phase;
    if (publishPhase(s.beatPhaseAccum) != s.beatPhase)
        s.beatPhaseAccum = s.beatPhase;

    const double fs = sampleRate;
    s.phaseAccum += static_cast<double>(rate) / fs;
    s.beatPhaseAccum += beatRate / fs;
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
    const float X = VeloraSmoothLFOMath::evaluate(w, s.phase, s.cycle);
    const float Y = VeloraSmoothLFOMath::evaluate(w, pY, s.cycle + kFxLfoTapCycleY);
    const float Z = VeloraSmoothLFOMath::evaluate(w, pZ, s.cycle + kFxLfoTapCycleZ);
    s.x += (X - s.x) * lfoSmoothing;
    s.y += (Y - s.y) * lfoSmoothing;
    s.z += (Z - s.z) * lfoSmoothing;
}
