// Algorithm 14, Acoustic Black Hole: six sections of lengthening, darkening allpass pairs (a tapered wedge).
// Algorithm 15, Glymphatic Tide: a hall whose damping, delays and feedback breathe with a slow tide while the input rests.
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
constexpr float kBlackHoleRatio[3] = { 1.25f, 1.48f, 1.36f };
constexpr float kBlackHoleFirstMs[3] = { 34.0f, 27.0f, 30.0f };
constexpr float kBlackHoleFirstHz[3] = { 9000.0f, 7000.0f, 8000.0f };
constexpr float kBlackHoleWeight[6] = { 0.55f, 0.6f, 0.62f, 0.6f, 0.55f, 0.5f };

constexpr float kTideSize[3] = { 0.85f, 1.15f, 1.45f };
constexpr float kTideLengthMs[8] = { 43.7f, 51.1f, 59.3f, 67.9f, 77.3f, 86.9f, 97.1f, 108.7f };
constexpr float kTideHz[3] = { 0.33f, 0.2f, 0.125f };
constexpr float kTideDepth[3] = { 0.45f, 0.8f, 1.0f };

constexpr float kMirrorRatios[7] = { 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f };
constexpr float kMirrorPosBeats[3] = { 1.0f, 2.0f, 0.125f };
constexpr float kMirrorLengthMs[8] = { 39.1f, 45.7f, 53.3f, 61.1f, 69.7f, 79.1f, 89.3f, 99.7f };
constexpr float kMirrorStrength[3] = { 0.55f, 0.75f, 0.6f };

// Glymphatic Tide's running values in scratch.
enum TideScratch
{
    kTidePhase = 0,
    kFlushPhase = 1,
    kTideEnvelope = 2,
    kTideRest = 3,
    kTideLowPass = 4  // 8 swept low-pass states
};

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

void Engine::setupBlackHole()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float r = 1.0f + setup.scaledMacro1 * (kBlackHoleRatio[p] - 1.0f);
    const float q = 0.62f + 0.18f * (2.0f - setup.scaledMacro2);
    float L = kBlackHoleFirstMs[p] * sr / 1000.0f;
    float f = kBlackHoleFirstHz[p];
    for (int i = 0; i < 6; ++i)
    {
        const float lenA = std::min(1.15f * sr, L);
        const float lenB = std::min(1.15f * sr, 1.043f * L);
        const float T = std::max(setup.decaySeconds * (0.2f + 0.085f * (float) i), 0.12f);
        lengths[i] = lenA;
        lengths[6 + i] = lenB;
        gains[i] = std::min(decayGain(lenA, T, sr), 0.9f);
        gains[6 + i] = std::min(decayGain(lenB, T, sr), 0.9f);
        onePoles[(size_t) i].coefficient = onePoleCoef(clampv(f, 5.0f, 0.45f * sr), sr);
        onePoles[(size_t) (6 + i)].coefficient = onePoleCoef(clampv(0.96f * f, 5.0f, 0.45f * sr), sr);
        params[i] = (6.0f + 2.7f * (float) i) * sr / 1000.0f;
        L *= r;
        f *= q;
    }
}

void Engine::procBlackHole(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const int pos = setup.position;
    float c = std::min(0.55f, 0.22f * setup.scaledMacro3);
    if (c < 0.0f)
        c = 0.0f;
    float xL = 0.6f * inL + c * scratch[1];
    float xR = 0.6f * inR + c * scratch[2];

    scratch[0] = advancePhase(scratch[0], 0.13f / setup.sampleRate);
    // Only the spiral descent moves its delays with the slow sine.
    const float s = pos == 2 ? std::sin(kTwoPi * scratch[0]) : 0.0f;

    // No section reads what another section writes in this sample, and every read is at least one sample behind the
    // write, so the 24 reads come first, twelve lines at a time; the chain then only does each allpass's arithmetic.
    float d[12], v[12];
    for (int i = 0; i < 6; ++i)
    {
        const float mod = pos == 2 ? (0.6f + 0.9f * (float) i) * s * setup.rateRatio : 0.0f;
        d[i] = lengths[i] + mod;
        d[6 + i] = lengths[6 + i] - mod;
    }
    readClampedBank(lines, 0, d, v, 12);
    float d2[12], v2[12];
    for (int i = 0; i < 6; ++i)
    {
        d2[i] = params[i];
        d2[6 + i] = 1.07f * params[i];
    }
    readClampedBank(lines, 16, d2, v2, 12);

    // Line::allpass with the read done: w = x + g v is kept for the line, v - g w goes on. The writes follow the
    // chain, twelve lines at a time.
    float w[12], w2[12];
    auto allpassWith = [](float x, float read, float g, float& written) {
        written = x + g * read;
        return read - g * written;
    };

    earlyL = earlyR = lateL = lateR = 0.0f;
    for (int i = 0; i < 6; ++i)
    {
        float a = allpassWith(xL, v[i], gains[i], w[i]);
        float b = allpassWith(xR, v[6 + i], gains[6 + i], w[6 + i]);
        a = onePoles[(size_t) i].process(a);
        b = onePoles[(size_t) (6 + i)].process(b);
        const float oL = allpassWith(a, v2[i], 0.5f, w2[i]);
        const float oR = allpassWith(b, v2[6 + i], 0.5f, w2[6 + i]);
        if (i < 2)
        {
            earlyL += kBlackHoleWeight[i] * oL;
            earlyR += kBlackHoleWeight[i] * oR;
        }
        else
        {
            lateL += kBlackHoleWeight[i] * oL;
            lateR += kBlackHoleWeight[i] * oR;
        }
        // In the spiral descent the echoes change sides after every odd section.
        if (pos == 2 && (i & 1))
        {
            xL = oR;
            xR = oL;
        }
        else
        {
            xL = oL;
            xR = oR;
        }
    }
    writeBank(lines, 0, w, 12);
    writeBank(lines, 16, w2, 12);
    // The tip's reflection: the input a seventh section would get, sign inverted. In the dark event horizon it returns on
    // the other side (as the spiral descent's does), so it cannot lock onto one chain's own modes and ring them out.
    if (pos == 1)
    {
        scratch[1] = -xR;
        scratch[2] = -xL;
    }
    else
    {
        scratch[1] = -xL;
        scratch[2] = -xR;
    }

    earlyL *= 0.664f;
    earlyR *= 0.664f;
    lateL *= 0.6225f;
    lateR *= 0.6225f;
}

void Engine::setupGlymphatic()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float T = std::max(setup.decaySeconds, 0.05f);
    const float hp = onePoleCoef(std::min(0.45f * sr, 24.0f), sr);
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
    const float s2 = std::sin(th - 0.6f);
    const float s3 = std::sin(th - 1.2f);

    const float D = rest * kTideDepth[pos] * std::min(1.5f, setup.scaledMacro2);
    const float pulse = std::max(0.0f, s3) * std::max(0.0f, s3);

    const float fd = clampv(6200.0f * std::exp2(-1.4f * D * s2), 300.0f, 0.45f * sr);
    const float a = 1.0f - std::exp(-kTwoPi * fd / sr);

    float dL, dR;
    inputDiffusers(lines, inL, inR, sr, 0.0047f, 0.0061f, 0.0113f, 0.0149f, 0.62f, 0.55f, dL, dR);
    earlyL = 0.55f * dL;
    earlyR = 0.55f * dR;

    float F = 0.014f * setup.scaledMacro3 * D * pulse;
    if (pos == 2)
        F *= 1.25f;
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
        const float l = lateL * c - lateR * sn;
        const float r = lateL * sn + lateR * c;
        lateL = l;
        lateR = r;
    }

    hallFeedback(lines, z, gains, keep, dL, dR);
}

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
