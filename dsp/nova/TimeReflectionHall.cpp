// Algorithm 16, Time Reflection Hall: a hall whose recorded tail is replayed backwards by two alternating mirrors.

#include "dsp/nova/NovaCommon.h"
#include "dsp/nova/VeloraNova.h"

#include <algorithm>
#include <cmath>

namespace VeloraNova
{

using namespace common;

namespace
{
constexpr float kMirrorRatios[7] = { 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f };
constexpr float kMirrorPosBeats[3] = { 1.0f, 2.0f, 0.125f };
constexpr float kMirrorLengthMs[8] = { 39.1f, 45.7f, 53.3f, 61.1f, 69.7f, 79.1f, 89.3f, 99.7f };
constexpr float kMirrorStrength[3] = { 0.55f, 0.75f, 0.6f };

// Time Reflection Hall's running values in scratch.
enum MirrorScratch
{
    kTailEnergy = 0,
    kPrevTailEnergy = 1,
    kMirrorGain = 2,
    kMirrorEnvelope = 3,
    kTailPeak = 4  // highest tail energy since the input last played
};

// The mirrors feed the reversed tail back into the hall. A reversal conjugates phase, so some hall mode always finds
// the phase this feedback reinforces; the feedback lifts that mode's amplitude at a rate of about
// injection x tilt x boost x kMirrorCoupling / (the hall's total line length in seconds), against the mode's own decay
// rate. The constant was measured on the hall with the mirror gain held at 1 (the onset of growth in positions I and
// II agrees with it within 1 %). The set-up holds this ratio, the loop gain, at kMirrorLoopGain or below.
constexpr float kMirrorCoupling = 1.65f;
constexpr float kMirrorLoopGain = 0.25f;
// The gain control judges the tail only while it is within 120 dB of its peak; below that it holds its gain.
constexpr float kMirrorJudgedRange = 1e-12f;
// The gain control's cuts stop here instead of reaching 0, so nothing can mistake a cut-off mirror for a fresh start.
constexpr float kMirrorGainFloor = 1e-6f;
} // namespace

void Engine::setupTimeMirror()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float T = std::max(setup.decaySeconds, 0.05f);
    const float fd = std::min(0.45f * sr, p == 1 ? 6200.0f : 7600.0f);
    const float damp = onePoleCoef(fd, sr);
    const float hp = onePoleCoef(std::min(0.45f * sr, 24.0f), sr);
    const float tilt = onePoleCoef(std::min(0.45f * sr, 1400.0f), sr);
    const float size = p == 1 ? 1.3f : 1.0f;
    for (int k = 0; k < 8; ++k)
    {
        onePoles[(size_t) k].coefficient = damp;
        onePoles[(size_t) (24 + k)].coefficient = hp;
        lengths[k] = kMirrorLengthMs[k] * size * sr / 1000.0f;
        gains[k] = compensatedGain(lengths[k], T, damp, sr);
    }
    onePoles[16].coefficient = tilt;
    onePoles[17].coefficient = tilt;

    const int j = macroStep7(setup.macro1);
    const double beats = (double) kMirrorPosBeats[p] * (double) kMirrorRatios[j];
    const double n = 60.0 / std::max(setup.bpm, 20.0) * beats * (double) sr;
    mirror.length = (float) clampv(n, 0.03 * (double) sr, 1.15 * (double) sr);

    // Mirror feedback, held below the loop's stability limit. No hall mode decays more slowly than the slowest line
    // (the mixing is orthogonal and the filters never gain), so that line's rate bounds every mode's. A mirror replays
    // material up to 2N samples old, louder than the tail it feeds by the decay since: its half-sine-weighted mean is
    // the boost. The tilt lifts the lows (or highs) by up to max(t, 1/t).
    float slowest = 1e9f, hallSeconds = 0.0f;
    for (int k = 0; k < 8; ++k)
    {
        slowest = std::min(slowest, -std::log(std::max(gains[k], 1e-30f)) / lengths[k] * sr);
        hallSeconds += lengths[k] / sr;
    }
    slowest = std::max(slowest, 1e-6f);
    const float x = 2.0f * slowest * mirror.length / sr;
    const float boost = kPi * kPi * (1.0f + std::exp(x)) / (2.0f * (kPi * kPi + x * x));
    const float t = std::sqrt(clampv(setup.scaledMacro3, 0.25f, 1.75f));
    const float S = clampv(kMirrorStrength[p] * setup.scaledMacro2, 0.0f, 1.2f);
    const float inj = clampv(0.16f * S, 0.0f, 0.3f);
    const float loop = inj * std::max(t, 1.0f / t) * boost * kMirrorCoupling / (slowest * hallSeconds);
    params[0] = loop > kMirrorLoopGain ? inj * kMirrorLoopGain / loop : inj;
}

void Engine::procTimeMirror(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const int pos = setup.position;
    const float sr = setup.sampleRate;

    float dL, dR;
    inputDiffusers(lines, inL, inR, sr, 0.0053f, 0.0071f, 0.0127f, 0.0163f, 0.6f, 0.5f, dL, dR);
    earlyL = 0.5f * dL;
    earlyR = 0.5f * dR;

    float z[8];
    readClampedBank(lines, 0, lengths, z, 8);
    dampAndBlock(onePoles, 0, 24, z, 8);
    float a, b;
    hallTaps(z, a, b);
    Line& recL = lines[kTapLineL];
    Line& recR = lines[kTapLineR];
    recL.write(a);
    recR.write(b);

    // Two mirrors restart alternately every half period; each replays the recorded tail backwards at normal speed
    // (its read delay grows twice as fast as time), faded in and out by a half-sine.
    const float N = mirror.length;
    mirror.counter += 1.0f;
    // A mirror restarts only once its half-sine has closed: while the period grows, the one due would be cut mid-way.
    if (mirror.counter >= 0.5f * N && mirror.age[mirror.active] >= N)
    {
        mirror.counter = 0.0f;
        mirror.age[mirror.active] = 0.0f;
        mirror.active ^= 1;
    }
    float mL = 0.0f, mR = 0.0f;
    for (int j = 0; j < 2; ++j)
    {
        float& age = mirror.age[j];
        if (age < N)
        {
            const float w = std::sin(kPi * age / N);
            mL += w * recL.readClamped(2.0f * age + 1.0f);
            mR += w * recR.readClamped(2.0f * age + 1.0f);
            age += 1.0f;
        }
    }

    const float t = std::sqrt(clampv(setup.scaledMacro3, 0.25f, 1.75f));
    const float lL = onePoles[16].process(mL);
    const float lR = onePoles[17].process(mR);
    const float tiltL = (mL - lL) * t + lL / t;
    const float tiltR = (mR - lR) * t + lR / t;

    const float S = clampv(kMirrorStrength[pos] * setup.scaledMacro2, 0.0f, 1.2f);
    lateL = 0.8f * a + 0.7f * S * tiltL;
    lateR = 0.8f * b + 0.7f * S * tiltR;

    float& E = scratch[kTailEnergy];
    E += (a * a + b * b - E) / (0.05f * sr);
    const float lvl = std::fabs(inL) + std::fabs(inR);
    float& env = scratch[kMirrorEnvelope];
    env += (lvl - env) * (lvl > env ? 0.01f : 0.0005f);

    // The mirrors back off while the tail rings longer than set and the input is silent. The loop is stable at any
    // gain (the set-up holds the feedback below its limit); the control only shapes how long the reflections linger.
    // A gain of 0 is the fresh state after a reset; cuts stop at a small floor above it.
    float& gain = scratch[kMirrorGain];
    if (! (gain > 0.0f))
        gain = 1.0f;
    if (++mirror.tick >= (int32_t) (0.1f * sr))
    {
        mirror.tick = 0;
        float& prev = scratch[kPrevTailEnergy];
        float& peak = scratch[kTailPeak];
        const bool playing = env >= 0.002f;
        peak = playing ? E : std::max(peak, E);
        const float slowest = std::pow(10.0f, -0.6f / (1.5f * std::max(setup.decaySeconds, 0.2f)));
        const bool judged = prev > peak * kMirrorJudgedRange;
        if (playing || (judged && ! (E > prev * slowest)))
            gain = std::min(1.0f, 1.02f * gain + 0.002f);
        else if (judged)
            gain = std::max(kMirrorGainFloor, 0.8f * gain);
        // Otherwise the tail is far below its peak (or silent) and not judged: the gain holds.
        prev = E;
    }

    const float inj = params[0] * gain;
    hallFeedback(lines, z, gains, 1.0f, dL + inj * tiltL, dR + inj * tiltR);
}

} // namespace VeloraNova
