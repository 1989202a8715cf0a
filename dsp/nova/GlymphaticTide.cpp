// Algorithm 15, Glymphatic Tide: a hall whose damping, delays and feedback breathe with a slow tide while the input rests.

#include "dsp/nova/NovaCommon.h"
#include "dsp/nova/VeloraNova.h"

#include <algorithm>
#include <cmath>

namespace VeloraNova
{

using namespace common;

namespace
{
// An eight-line hall is slowly modulated by one low-frequency phase, whose effect fades in when
// the input falls quiet and out when it returns. setupGlymphatic sets the lengths, gains and
// blocker coefficients. For each sample procGlymphatic follows the input level, turns it into a
// tide depth D, and lets D drive the delay swing, the low-pass cutoff and the feedback loss. The
// running state lives in scratch, so it carries over from sample to sample.
constexpr float kTideSize[3] = { 0.85f, 1.15f, 1.45f };
constexpr float kTideLengthMs[8] = { 43.7f, 51.1f, 59.3f, 67.9f, 77.3f, 86.9f, 97.1f, 108.7f };
constexpr float kTideHz[3] = { 0.33f, 0.2f, 0.125f };
constexpr float kTideDepth[3] = { 0.45f, 0.8f, 1.0f };

// Glymphatic Tide's running values in scratch.
enum TideScratch
{
    kTidePhase = 0,
    kFlushPhase = 1,
    kTideEnvelope = 2,
    kTideRest = 3,
    // Takes scratch 4 to 11, one state per line, so a further entry has to start at 12.
    kTideLowPass = 4  // 8 swept low-pass states
};
} // namespace

void Engine::setupGlymphatic()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float T = std::max(setup.decaySeconds, 0.05f);
    const float hp = onePoleCoef(std::min(0.45f * sr, 24.0f), sr);
    // Used only for the gains: the damping itself runs in scratch, and its cutoff sits at the same
    // 6200 Hz when D is 0.
    const float damp = onePoleCoef(std::min(0.45f * sr, 6200.0f), sr);
    for (int k = 0; k < 8; ++k)
    {
        onePoles[(size_t) (24 + k)].coefficient = hp;
        lengths[k] = kTideLengthMs[k] * kTideSize[p] * sr / 1000.0f;
        gains[k] = compensatedGain(lengths[k], T, damp, sr);
    }
}

void Engine::procGlymphatic(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const int pos = setup.position;
    const float sr = setup.sampleRate;

    const float lvl = std::fabs(inL) + std::fabs(inR);
    float env = scratch[kTideEnvelope];
    // Rises in about 100 samples and falls in about 2500, so short gaps between notes don't count
    // as rest.
    env += (lvl - env) * (lvl > env ? 0.01f : 0.0004f);
    scratch[kTideEnvelope] = env;

    // The tide acts only while the input rests.
    const bool playing = env > 0.004f;
    const float restTarget = playing ? 0.0f : 1.0f;
    const float restTime = playing ? 0.25f : 1.6f;
    scratch[kTideRest] += (restTarget - scratch[kTideRest]) / (restTime * sr);
    const float rest = scratch[kTideRest];

    scratch[kTidePhase] = advancePhase(scratch[kTidePhase], kTideHz[pos] * setup.scaledMacro1 / sr);
    const float th = kTwoPi * scratch[kTidePhase];
    const float s1 = std::sin(th);
    // The lags set the order within a cycle: the delay swing peaks first, then the damping is
    // darkest, then the feedback loss peaks.
    const float s2 = std::sin(th - 0.6f);
    const float s3 = std::sin(th - 1.2f);

    const float D = rest * kTideDepth[pos] * std::min(1.5f, setup.scaledMacro2);
    const float pulse = std::max(0.0f, s3) * std::max(0.0f, s3);

    // At D = 1 the cutoff moves between about 2350 Hz (s2 = 1) and 16400 Hz (s2 = -1), before the
    // clamp.
    const float fd = clampv(6200.0f * std::exp2(-1.4f * D * s2), 300.0f, 0.45f * sr);
    const float a = 1.0f - std::exp(-kTwoPi * fd / sr);

    float dL, dR;
    inputDiffusers(lines, inL, inR, sr, 0.0047f, 0.0061f, 0.0113f, 0.0149f, 0.62f, 0.55f, dL, dR);
    earlyL = 0.55f * dL;
    earlyR = 0.55f * dR;

    float F = 0.014f * setup.scaledMacro3 * D * pulse;
    if (pos == 2)
        F *= 1.25f;
    // The loss acts on every trip round the loop and so compounds; the cap holds keep at 0.94 or
    // more.
    const float keep = 1.0f - std::min(0.06f, F);

    const float depth = (1.2f + 4.5f * D * (1.0f + s1)) * setup.rateRatio;
    scratch[kFlushPhase] = advancePhase(scratch[kFlushPhase], 0.29f / sr);
    const float sw = std::sin(kTwoPi * scratch[kFlushPhase]);

    float z[8], delays[8];
    for (int k = 0; k < 8; ++k)
        delays[k] = lengths[k] + (0.7f + 0.08f * (float) k) * depth * ((k & 1) ? sw : -sw);
    readClampedBank(lines, 0, delays, z, 8);
    for (int k = 0; k < 8; ++k)
    {
        const float y = z[k];
        float& lp = scratch[kTideLowPass + k];
        lp += a * (y - lp);
        z[k] = onePoles[(size_t) (24 + k)].block(lp);
    }

    hallTaps(z, lateL, lateR);
    if (pos == 2)
    {
        const float phi = 0.6f * D * (-s2);
        const float c = std::cos(phi), sn = std::sin(phi);
        // A rotation moves the image without changing the summed energy of the two sides. Both
        // results need the old pair, hence the temporaries.
        const float l = lateL * c - lateR * sn;
        const float r = lateL * sn + lateR * c;
        lateL = l;
        lateR = r;
    }

    hallFeedback(lines, z, gains, keep, dL, dR);
}

} // namespace VeloraNova
