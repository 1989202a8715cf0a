#pragma once

#include "dsp/blocks/Sanitize.h"
#include "dsp/blocks/FastMath.h"

#include <cfloat>
#include <cmath>

// Filter primitives shared by the reverb and FX engines. Each caches its coefficients for the last
// (cutoff, Q, rate) it saw, so tan and division run only when an argument changes; per-sample calls
// allocate nothing. Inputs and states pass the sanitise rule, so one bad sample cannot stick.

constexpr float kTwoPiF = 6.28318548f;
constexpr float kPiF = 3.14159274f;

// 6 dB/octave one-pole with a cached coefficient. The first call always computes the coefficient.
struct OnePole6dB
{
    float state = 0.0f;      // last low-pass output
    float cachedHz = -1.0f;  // cutoff the coefficient belongs to
    float cachedRate = 0.0f; // rate the coefficient belongs to
    float coef = 0.0f;       // smoothing coefficient in (0, 1)

    static float coefficientFor(float cutoffHz, float sampleRate) noexcept
    {
        float w = kTwoPiF * cutoffHz / sampleRate;
        // Written so that a NaN (zero or non-finite rate) falls to the slowest setting.
        if (!(w > 0.0005f))
            w = 0.0005f;
        else if (w > 0.99f)
            w = 0.99f;
        return w / (1.0f + w);
    }

    void updateCoefficient(float cutoffHz, float sampleRate) noexcept
    {
        if (cutoffHz == cachedHz && sampleRate == cachedRate)
            return;
        cachedHz = cutoffHz;
        cachedRate = sampleRate;
        coef = coefficientFor(cutoffHz, sampleRate);
    }

    float processLP(float x, float cutoffHz, float sampleRate) noexcept
    {
        updateCoefficient(cutoffHz, sampleRate);
        return stepLP(x);
    }

    // Returns the input minus the low-pass state. The input passes unclamped (a hot input stays hot),
    // but a non-finite input counts as 0 so it can never escape through the high-pass path.
    float processHP(float x, float cutoffHz, float sampleRate) noexcept
    {
        updateCoefficient(cutoffHz, sampleRate);
        return stepHP(x);
    }

    // processLP and processHP with the coefficient as it stands (the caller brought it up to date once per block).
    float stepLP(float x) noexcept
    {
        state = sanitize(state + coef * (sanitize(x) - state));
        return state;
    }

    float stepHP(float x) noexcept
    {
        const float s = sanitize(x);
        state = sanitize(state + coef * (s - state));
        const float passed = (std::fabs(x) <= FLT_MAX) ? x : 0.0f;
        return passed - state;
    }

    void reset() noexcept { state = 0.0f; }
};

namespace VeloraFilterDetail
{
// Trapezoidal state-variable coefficients. Below `floorHz` the floor replaces the cutoff (the
// 0.42 x rate limit is not applied to it); above, the cutoff is limited to 0.42 x rate.
struct SvfCoefficients
{
    float k, a1, a2, a3;
};

inline SvfCoefficients svfCoefficients(float cutoffHz, float q, float sampleRate, float floorHz) noexcept
{
    float f = cutoffHz >= floorHz ? cutoffHz : floorHz; // NaN cutoff -> floor
    const float limit = 0.42f * sampleRate;
    if (cutoffHz >= floorHz && f > limit)
        f = limit;
    float arg = kPiF * f / sampleRate;
    // Keeps tan finite and positive for any rate, including zero or non-finite ones.
    if (!(arg > 0.0f))
        arg = 0.0f;
    else if (arg > 1.55f)
        arg = 1.55f;
    const float w = veloraSin(arg) / veloraCos(arg); // tan, within a few ulps, without the library call
    const float k = 1.0f / (q > 0.5f ? q : 0.5f);    // NaN Q -> 0.5
    const float a1 = 1.0f / (1.0f + w * (w + k));
    const float a2 = w * a1;
    const float a3 = w * a2;
    return { k, a1, a2, a3 };
}

#if VELORA_HAS_SSE2
// sanitize() of four lanes.
#endif

// Integrator saturation: soft, bounded to +-1.05, and 0 for non-finite values.
inline float saturate(float t) noexcept
{
    if (!(std::fabs(t) <= FLT_MAX))
        return 0.0f;
    const float c = t > 8.0f ? 8.0f : (t < -8.0f ? -8.0f : t);
    return 1.05f * veloraTanh(0.95f * c);
}
} // namespace VeloraFilterDetail

// Zero-delay-feedback state-variable filter whose two integrators saturate, so resonant settings
// driven hard stay bounded and warm instead of blowing up.
struct StateVariableMorphFilter
{
    static constexpr float kFloorHz = 30.0f;

    float ic1 = 0.0f; // band integrator
    float ic2 = 0.0f; // low integrator
    float cachedHz = -1.0f;
    float cachedQ = -1.0f;
    float cachedRate = 0.0f;
    float k = 0.0f; // damping, 1 / max(Q, 0.5)
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

    void updateCoefficients(float cutoffHz, float q, float sampleRate) noexcept
    {
        if (cutoffHz == cachedHz && q == cachedQ && sampleRate == cachedRate)
            return;
        cachedHz = cutoffHz;
        cachedQ = q;
        cachedRate = sampleRate;
        const auto c = VeloraFilterDetail::svfCoefficients(cutoffHz, q, sampleRate, kFloorHz);
        k = c.k;
        a1 = c.a1;
        a2 = c.a2;
        a3 = c.a3;
    }

    void process(float x, float cutoffHz, float q, float sampleRate, float& low, float& band, float& high) noexcept
    {
        updateCoefficients(cutoffHz, q, sampleRate);
        step(x, low, band, high);
    }

    // One sample with the coefficients as they stand.
    void step(float x, float& low, float& band, float& high) noexcept
    {
        const float u = sanitize(x);
        const float d = u - ic2;
        const float b = a1 * ic1 + a2 * d;
        const float l = ic2 + a2 * ic1 + a3 * d;
        ic1 = VeloraFilterDetail::saturate(2.0f * b - ic1);
        ic2 = VeloraFilterDetail::saturate(2.0f * l - ic2);
        low = sanitize(l);
        band = sanitize(b);
        high = sanitize(u - k * b - l);
    }

    // step() of four filters at once (each with its own coefficients, brought up to date by the caller), lane i the
    // same as f[i]->step(x[i], ...) bit for bit: the same operations in the same order, four lanes wide.
    static void stepFour(StateVariableMorphFilter* const f[4], const float* x, float* low, float* band,
                         float* high) noexcept
    {
#if VELORA_HAS_SSE2
        FourLanes lanes(f);
        __m128 l, b, h;
        lanes.step(_mm_loadu_ps(x), l, b, h);
        lanes.store(f);
        _mm_storeu_ps(low, l);
        _mm_storeu_ps(band, b);
        _mm_storeu_ps(high, h);
#else
        for (int i = 0; i < 4; ++i)
            f[i]->step(x[i], low[i], band[i], high[i]);
#endif
    }

#if VELORA_HAS_SSE2
    // Four filters held in registers (coefficients and integrators) for a run of samples: load, step as often as
    // needed, store. Each step is stepFour's arithmetic, lane i the same as f[i]->step() bit for bit.
    struct FourLanes
    {
        __m128 c1, c2, c3, kk, s1, s2;

        explicit FourLanes(StateVariableMorphFilter* const f[4]) noexcept
            : c1(_mm_setr_ps(f[0]->a1, f[1]->a1, f[2]->a1, f[3]->a1)),
              c2(_mm_setr_ps(f[0]->a2, f[1]->a2, f[2]->a2, f[3]->a2)),
              c3(_mm_setr_ps(f[0]->a3, f[1]->a3, f[2]->a3, f[3]->a3)),
              kk(_mm_setr_ps(f[0]->k, f[1]->k, f[2]->k, f[3]->k)),
              s1(_mm_setr_ps(f[0]->ic1, f[1]->ic1, f[2]->ic1, f[3]->ic1)),
              s2(_mm_setr_ps(f[0]->ic2, f[1]->ic2, f[2]->ic2, f[3]->ic2))
        {}

        void store(StateVariableMorphFilter* const f[4]) const noexcept
        {
            alignas(16) float t[8];
            _mm_store_ps(t, s1);
            _mm_store_ps(t + 4, s2);
            for (int i = 0; i < 4; ++i)
            {
                f[i]->ic1 = t[i];
                f[i]->ic2 = t[4 + i];
            }
        }

        void step(__m128 x, __m128& low, __m128& band, __m128& high) noexcept
        {
            using namespace VeloraFilterDetail;
            const __m128 u = sanitizeLanes(x);
            const __m128 d = _mm_sub_ps(u, s2);
            const __m128 b = _mm_add_ps(_mm_mul_ps(c1, s1), _mm_mul_ps(c2, d));
            const __m128 l = _mm_add_ps(_mm_add_ps(s2, _mm_mul_ps(c2, s1)), _mm_mul_ps(c3, d));
            const __m128 two = _mm_set1_ps(2.0f);
            alignas(16) float t[8];
            // saturate(): non-finite to 0, clamp to +-8 (sanitize's rule), then 1.05 tanh(0.95 c).
            const __m128 drive = _mm_set1_ps(0.95f);
            _mm_store_ps(t, _mm_mul_ps(drive, sanitizeLanes(_mm_sub_ps(_mm_mul_ps(two, b), s1))));
            _mm_store_ps(t + 4, _mm_mul_ps(drive, sanitizeLanes(_mm_sub_ps(_mm_mul_ps(two, l), s2))));
            veloraTanh4(t, t);
            veloraTanh4(t + 4, t + 4);
            const __m128 out = _mm_set1_ps(1.05f);
            s1 = _mm_mul_ps(out, _mm_load_ps(t));
            s2 = _mm_mul_ps(out, _mm_load_ps(t + 4));
            low = sanitizeLanes(l);
            band = sanitizeLanes(b);
            high = sanitizeLanes(_mm_sub_ps(_mm_sub_ps(u, _mm_mul_ps(kk, b)), l));
        }
    };
#endif

    void reset() noexcept { ic1 = ic2 = 0.0f; }
};

// Linear state-variable band-pass (no saturation); the FX engine's band-pass and the reverb engine's
// resonators.
struct ResonantBandpass
{
    static constexpr float kFloorHz = 20.0f;

    float ic1 = 0.0f;
    float ic2 = 0.0f;
    float cachedHz = -1.0f;
    float cachedQ = -1.0f;
    float cachedRate = 0.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

    void updateCoefficients(float cutoffHz, float q, float sampleRate) noexcept
    {
        if (cutoffHz == cachedHz && q == cachedQ && sampleRate == cachedRate)
            return;
        cachedHz = cutoffHz;
        cachedQ = q;
        cachedRate = sampleRate;
        const auto c = VeloraFilterDetail::svfCoefficients(cutoffHz, q, sampleRate, kFloorHz);
        a1 = c.a1;
        a2 = c.a2;
        a3 = c.a3;
    }

    float process(float x, float cutoffHz, float q, float sampleRate) noexcept
    {
        const float u = sanitize(x);
        updateCoefficients(cutoffHz, q, sampleRate);
        const float d = u - ic2;
        const float b = a1 * ic1 + a2 * d;
        const float l = ic2 + a2 * ic1 + a3 * d;
        ic1 = sanitize(2.0f * b - ic1);
        ic2 = sanitize(2.0f * l - ic2);
        return sanitize(b);
    }

    void reset() noexcept { ic1 = ic2 = 0.0f; }
};
