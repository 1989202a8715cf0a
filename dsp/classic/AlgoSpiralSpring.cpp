// "8. Spiral Spring": a spring tank. Eight Fibonacci allpasses per side chirp the input (the dispersion of a coil),
// a driven tanh pickup feeds two long coil lines, and a golden-ratio rotation couples the two coils back into the
// ladder.
//
// Lines from the shared pools (it does not run the shared network):
//   allpassBankB[0..7]       the chirp ladder, left
//   allpassBankB[8..15]      the chirp ladder, right
//   fdnLines[0], [1]         the two coil lines, left and right
//   fdnDamping[0], [1]       the coils' damping
//   fdnLastFeed[0], [1]      the coils' rotated outputs, fed back into the ladder on the next sample

#include "dsp/reverb/VeloraReverbDSP.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kFibSpringDelays[8] = { 13, 21, 34, 55, 89, 144, 233, 377 }; // samples at 48 kHz
constexpr float kSeasonTension[5] = { 0.618f, 1.0f, 1.272f, 1.618f, 0.809f };
constexpr float kSeasonDampHz[5] = { 9500.0f, 5200.0f, 3200.0f, 2100.0f, 7000.0f };
constexpr float kRightStretch = 1.038f;
constexpr float kCoilLengthL = 1597.0f, kCoilLengthR = 2584.0f; // samples at 48 kHz
// sqrt(0.618034^2 + 0.381966^2): the gain of the coupling rotation below.
constexpr float kRotationGain = 0.726542473f;
constexpr float kRotMajor = 0.618034005f, kRotMinor = 0.381965995f;
constexpr float kMaxLoopGain = 0.95f;

template <bool kWide>
VELORA_TANK_BODY void spiralSpringBody(VeloraReverbDSP& e, float inL, float inR, float& earlyL, float& earlyR,
                                       float& lateL, float& lateR)
{
    const VeloraReverbDSP::BlockConstants& blk = e.blk;
    const float modSinA = e.modSinA;
    const float modSinB = e.modSinB;
    VeloraAllpass* const allpassBankB = e.allpassBankB;
    VeloraDelayLine* const fdnLines = e.fdnLines;
    float* const fdnLastFeed = e.fdnLastFeed;
    OnePole6dB* const fdnDamping = e.fdnDamping;

    const int v = blk.voicing;
    const float r = blk.rateRatio;
    const float sr = blk.sr;
    const float a = modSinA, b = modSinB;

    // The loop gain (feedback x drive x rotation) never exceeds 0.95, however hard the pickup is driven.
    const float m = std::min(0.9f * blk.feedbackGain, 0.94f);
    const float drive = (v == 3 ? 1.4f : 1.05f) * blk.scaledMacro3;
    const float loopGain = m * drive * kRotationGain;
    const float feedback = m * (loopGain > kMaxLoopGain ? kMaxLoopGain / loopGain : 1.0f);
    const float h = -std::clamp(0.618033886f * blk.scaledMacro2, 0.35f, 0.75f);
    const float depth = 1.5f + 0.8f * static_cast<float>(v);
    const float tension = kSeasonTension[v] * blk.scaledMacro1;

    float xL = fdnLastFeed[0] * feedback + inL;
    float xR = fdnLastFeed[1] * feedback + inR;
    for (int k = 0; k < 8; ++k)
    {
        const float n = ((k & 1) ? b : a) * depth;
        xL = allpassBankB[k].process(sanitize(xL), (kFibSpringDelays[k] * tension + n) * r, h);
        xR = allpassBankB[8 + k].process(sanitize(xR), (kFibSpringDelays[k] * tension * kRightStretch - n) * r, h);
    }
    earlyL = 0.65f * xL;
    earlyR = 0.65f * xR;

    fdnLines[0].write(std::tanh(drive * xL));
    fdnLines[1].write(std::tanh(drive * xR));
    const float coil = tension * blk.decayScale * r;
    float l0 = fdnLines[0].read(kCoilLengthL * coil);
    float l1 = fdnLines[1].read(kCoilLengthR * coil);
    l0 = fdnDamping[0].processLP(l0, kSeasonDampHz[v], sr);
    l1 = fdnDamping[1].processLP(l1, kSeasonDampHz[v], sr);

    const float o0 = sanitize(kRotMajor * l0 + kRotMinor * l1);
    const float o1 = sanitize(kRotMajor * l1 - kRotMinor * l0);
    fdnLastFeed[0] = o0;
    fdnLastFeed[1] = o1;
    lateL = 0.85f * o0;
    lateR = 0.85f * o1;
}

} // namespace

void VeloraReverbDSP::processSpiralSpring(float inL, float inR, float& earlyL, float& earlyR, float& lateL,
                                          float& lateR)
{
    VeloraTankCopies::run<spiralSpringBody<true>, spiralSpringBody<false>>(wideTanks, *this, inL, inR, earlyL, earlyR,
                                                                           lateL, lateR);
}
