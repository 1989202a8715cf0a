#pragma once

// Building blocks shared by the Nova algorithms (set-up maths and the per-sample soft clips).

#include <algorithm>
#include "dsp/blocks/FastMath.h"
#include "dsp/blocks/Sanitize.h"
#include <cfloat>
#include <cmath>

// The engine's one SSE2 switch (FastMath.h; on every x86-64 target); other processors take the scalar paths.
#if VELORA_HAS_SSE2
#define VELORA_NOVA_SSE 1
#endif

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


#if VELORA_NOVA_SSE
#endif

// lines[first + k].write(x[k]) for k < n: the sanitising runs four lines at a time, with the same result per value.
inline void writeBank(std::array<Line, Engine::kLineCount>& lines, int first, const float* x, int n) noexcept
{
    int k = 0;
#if VELORA_NOVA_SSE
    for (; k + 4 <= n; k += 4)
    {
        alignas(16) float clean[4];
        _mm_store_ps(clean, sanitizeLanes(_mm_loadu_ps(x + k)));
        for (int j = 0; j < 4; ++j)
        {
            Line& line = lines[(size_t) (first + k + j)];
            line.buffer[(size_t) line.writeIndex] = clean[j];
            line.writeIndex = (line.writeIndex + 1) & line.mask;
        }
    }
#endif
    for (; k < n; ++k)
        lines[(size_t) (first + k)].write(x[k]);
}

// Eight-line feedback through a Householder reflection, with the diffuser signals injected, written with the soft clip.
inline void hallFeedback(std::array<Line, Engine::kLineCount>& lines, const float* z, const float* g, float keep,
                         float dL, float dR)
{
    const float s = 0.25f * (z[0] + z[1] + z[2] + z[3] + z[4] + z[5] + z[6] + z[7]);
    float w[8];
    for (int k = 0; k < 8; ++k)
    {
        const float inj = (k < 4 ? 0.4f : 0.28f) * ((k & 1) ? dR : dL);
        w[k] = softClip24((z[k] - s) * g[k] * keep + inj);
    }
    writeBank(lines, 0, w, 8);
}

// out[k] = lines[first + k].readClamped(delays[k]) for k < n.
inline void readClampedBank(const std::array<Line, Engine::kLineCount>& lines, int first, const float* delays,
                            float* out, int n) noexcept
{
    int k = 0;
#if VELORA_NOVA_SSE
    // Four lines at a time: the clamps and the Catmull-Rom arithmetic of Line::read run side by side, the same
    // operations in each lane; only the taps are fetched one by one.
    const __m128 one = _mm_set1_ps(1.0f);
    for (; k + 4 <= n; k += 4)
    {
        const Line* L = &lines[(size_t) (first + k)];
        const __m128 guard = _mm_setr_ps(L[0].guard, L[1].guard, L[2].guard, L[3].guard);
        // d >= 1 ? d : 1 (a non-finite delay reads at 1), then d <= guard ? d : guard.
        const __m128 d = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(delays + k), one), guard);
        const __m128i whole = _mm_cvttps_epi32(d);
        const __m128 f = _mm_sub_ps(d, _mm_cvtepi32_ps(whole));
        alignas(16) int32_t i[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i), whole);
        // Each line's four taps are neighbours [w - 3, w]: one load unless they straddle the buffer's wrap; the
        // four rows (p3 p2 p1 p0) then turn into one vector per tap.
        __m128 row[4];
        for (int j = 0; j < 4; ++j)
        {
            const float* b = L[j].buffer.data();
            const int32_t m = L[j].mask;
            const int32_t w = L[j].writeIndex - i[j];
            const int32_t first = (w - 3) & m;
            row[j] = first <= m - 3 ? _mm_loadu_ps(b + first)
                                    : _mm_setr_ps(b[(w - 3) & m], b[(w - 2) & m], b[(w - 1) & m], b[w & m]);
        }
        _MM_TRANSPOSE4_PS(row[0], row[1], row[2], row[3]);
        const __m128 p0 = row[3], p1 = row[2], p2 = row[1], p3 = row[0];
        const __m128 c1 = _mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(p2, p0));
        const __m128 c2 = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(p0, _mm_mul_ps(_mm_set1_ps(2.5f), p1)),
                                                _mm_mul_ps(_mm_set1_ps(2.0f), p2)),
                                     _mm_mul_ps(_mm_set1_ps(0.5f), p3));
        const __m128 c3 = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(p3, p0)),
                                     _mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(p1, p2)));
        const __m128 horner = _mm_add_ps(c1, _mm_mul_ps(f, _mm_add_ps(c2, _mm_mul_ps(f, c3))));
        _mm_storeu_ps(out + k, _mm_add_ps(p1, _mm_mul_ps(f, horner)));
    }
#endif
    for (; k < n; ++k)
        out[k] = lines[(size_t) (first + k)].readClamped(delays[k]);
}

#if VELORA_NOVA_SSE
// OnePoleSlot::process of slots p[0 .. 3] ({state, coefficient} pairs side by side) with the same arithmetic in each
// lane; returns the new states.
inline __m128 onePole4(OnePoleSlot* p, __m128 x) noexcept
{
    static_assert(sizeof(OnePoleSlot) == 2 * sizeof(float), "one-pole slots are {state, coefficient} pairs");
    float* f = reinterpret_cast<float*>(p);
    const __m128 v0 = _mm_loadu_ps(f), v1 = _mm_loadu_ps(f + 4);
    __m128 state = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 coefficient = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1));
    state = _mm_add_ps(state, _mm_mul_ps(coefficient, _mm_sub_ps(x, state)));
    _mm_storeu_ps(f, _mm_unpacklo_ps(state, coefficient));
    _mm_storeu_ps(f + 4, _mm_unpackhi_ps(state, coefficient));
    return state;
}
#endif

// Damping low-pass then blocker on n line outputs in place:
// z[k] = onePoles[blockFirst + k].block(onePoles[dampFirst + k].process(z[k])).
inline void dampAndBlock(std::array<OnePoleSlot, 48>& onePoles, int dampFirst, int blockFirst, float* z, int n) noexcept
{
    int k = 0;
#if VELORA_NOVA_SSE
    for (; k + 4 <= n; k += 4)
    {
        const __m128 lp = onePole4(&onePoles[(size_t) (dampFirst + k)], _mm_loadu_ps(z + k));
        _mm_storeu_ps(z + k, _mm_sub_ps(lp, onePole4(&onePoles[(size_t) (blockFirst + k)], lp)));
    }
#endif
    for (; k < n; ++k)
        z[k] = onePoles[(size_t) (blockFirst + k)].block(onePoles[(size_t) (dampFirst + k)].process(z[k]));
}

// Input diffusers: two allpasses per side on Lines 16/18 (left) and 17/19 (right); delays as fractions of the rate.
// Line::allpass on each, with the four reads side by side first and the four writes together last (four different
// lines, each read before it is written, so nothing changes).
inline void inputDiffusers(std::array<Line, Engine::kLineCount>& lines, float inL, float inR, float sr, float d16,
                           float d17, float d18, float d19, float gA, float gB, float& dL, float& dR)
{
    const float delays[4] = { d16 * sr, d17 * sr, d18 * sr, d19 * sr };
    float v[4], w[4];
    readClampedBank(lines, 16, delays, v, 4);
    w[0] = inL + gA * v[0];
    w[1] = inR + gA * v[1];
    const float aL = v[0] - gA * w[0];
    const float aR = v[1] - gA * w[1];
    w[2] = aL + gB * v[2];
    w[3] = aR + gB * v[3];
    dL = v[2] - gB * w[2];
    dR = v[3] - gB * w[3];
    writeBank(lines, 16, w, 4);
}

inline void hallTaps(const float* z, float& lateL, float& lateR)
{
    lateL = 0.5f * (z[0] - z[2] + 0.8f * z[4] - 0.6f * z[6]);
    lateR = 0.5f * (z[1] - z[3] + 0.8f * z[5] - 0.6f * z[7]);
}

} // namespace common
} // namespace VeloraNova
