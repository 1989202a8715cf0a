#pragma once

// Building blocks shared by the Nova algorithms (set-up maths and the per-sample soft clips).

#include <algorithm>
#include "dsp/reverb/FastMath.h"
#include <cmath>

namespace VeloraNova
{
namespace common
{

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr double kTwoPiD = 6.283185307179586;

template <typename T>
inline T clampv(T x, T lo, T hi) { return x < lo ? lo : (x > hi ? hi : x); }

// One-pole low-pass coefficient for a corner in Hz.
inline float onePoleCoef(float hz, float sr) { return 1.0f - std::exp(-kTwoPi * hz / sr); }

// Magnitude at 1 kHz of the damping one-pole with coefficient a; the hall gains divide by it so the decay is measured
// where the ear judges it.
inline float magnitudeAt1k(float a, float sr)
{
    const float w = kTwoPi * 1000.0f / sr;
    const float b = 1.0f - a;
    const float re = 1.0f - b * std::cos(w);
    const float im = b * std::sin(w);
    return a / std::max(std::sqrt(re * re + im * im), 1e-6f);
}

// Gain that makes a loop of lengthSamples fall 60 dB in t60 seconds.
inline float decayGain(float lengthSamples, float t60, float sr)
{
    return std::pow(10.0f, -3.0f * lengthSamples / (t60 * sr));
}

// Loudness-compensated hall gain: decay gain divided by the damping's 1 kHz magnitude, at most 0.9995.
inline float compensatedGain(float lengthSamples, float t60, float dampCoef, float sr)
{
    return std::min(decayGain(lengthSamples, t60, sr) / magnitudeAt1k(dampCoef, sr), 0.9995f);
}

inline float softClip24(float w)
{
    const float a = std::fabs(w);
    if (a > 2.4f)
        return std::copysign(2.4f + 1.44f * veloraTanh((a - 2.4f) / 1.44f), w);
    return w;
}

inline float softClip2(float w)
{
    const float a = std::fabs(w);
    if (a > 2.0f)
        return std::copysign(2.0f + 1.2f * veloraTanh((a - 2.0f) / 1.2f), w);
    return w;
}

// Phase in [0, 1) advanced by one subtraction per sample.
inline float advancePhase(float phase, float inc)
{
    phase += inc;
    if (phase >= 1.0f)
        phase -= 1.0f;
    return phase;
}

// m x 6 rounded half away from zero, clamped to 0..6 (the seven-step macro tables).
inline int macroStep7(float m) { return clampv((int) std::lround(m * 6.0f), 0, 6); }

} // namespace common
} // namespace VeloraNova

#include "dsp/nova/VeloraNova.h"

namespace VeloraNova
{
namespace common
{

// Input diffusers: two allpasses per side on Lines 16/18 (left) and 17/19 (right); delays as fractions of the rate.
inline void inputDiffusers(std::array<Line, Engine::kLineCount>& lines, float inL, float inR, float sr, float d16,
                           float d17, float d18, float d19, float gA, float gB, float& dL, float& dR)
{
    dL = lines[18].allpass(lines[16].allpass(inL, d16 * sr, gA), d18 * sr, gB);
    dR = lines[19].allpass(lines[17].allpass(inR, d17 * sr, gA), d19 * sr, gB);
}

// Eight-line feedback through a Householder reflection, with the diffuser signals injected, written with the soft clip.
inline void hallFeedback(std::array<Line, Engine::kLineCount>& lines, const float* z, const float* g, float keep,
                         float dL, float dR)
{
    const float s = 0.25f * (z[0] + z[1] + z[2] + z[3] + z[4] + z[5] + z[6] + z[7]);
    for (int k = 0; k < 8; ++k)
    {
        const float inj = (k < 4 ? 0.4f : 0.28f) * ((k & 1) ? dR : dL);
        lines[(size_t) k].write(softClip24((z[k] - s) * g[k] * keep + inj));
    }
}

inline void hallTaps(const float* z, float& lateL, float& lateR)
{
    lateL = 0.5f * (z[0] - z[2] + 0.8f * z[4] - 0.6f * z[6]);
    lateR = 0.5f * (z[1] - z[3] + 0.8f * z[5] - 0.6f * z[7]);
}

} // namespace common
} // namespace VeloraNova
