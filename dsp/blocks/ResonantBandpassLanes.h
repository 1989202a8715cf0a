#pragma once

// Up to four ResonantBandpass filters run side by side: coefficients and one sample each. Algorithms whose modal
// resonators follow a new frequency every sample spend most of the resonators' cost on the coefficients; four lanes
// of the same float operations in the same order (no fused multiply-add on baseline x86-64) give every filter exactly
// the coefficients, states and output its own process() would have, so the sound does not change by a single bit.
// Other CPUs take the filters' own scalar code lane by lane.

#include "dsp/blocks/Filters.h"
#include "dsp/blocks/FastMath.h"

namespace VeloraResonatorLanes
{
#if VELORA_HAS_SSE2
// veloraSin(x) / veloraCos(x) of four angles in [0, 1.55], lane for lane the scalar quotient's bits: the same
// reduction and polynomials as the four-lane sine and cosine, worked out once for both. In that range the quadrant is
// 0 or 1 and the angle is not negative, so the only sign left is the cosine's in quadrant 1.
inline __m128 tanLanes(__m128 x) noexcept
{
    const VeloraFastMathDetail::QuarterPiLanes lanes = VeloraFastMathDetail::quarterPiLanes(x);
    const __m128 sp = lanes.sinPoly, cp = lanes.cosPoly;
    // Quadrant 1: the sine takes cosPoly, the cosine takes sinPoly negated.
    const __m128 odd = _mm_castsi128_ps(
        _mm_cmpeq_epi32(_mm_and_si128(lanes.quadrant, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
    const __m128 sine = _mm_or_ps(_mm_and_ps(odd, cp), _mm_andnot_ps(odd, sp));
    const __m128 cosine = _mm_or_ps(_mm_and_ps(odd, _mm_xor_ps(sp, _mm_set1_ps(-0.0f))), _mm_andnot_ps(odd, cp));
    return _mm_div_ps(sine, cosine);
}
#endif

// VeloraFilterDetail::svfCoefficients of four (cutoff, Q) pairs at one rate: a1[i], a2[i], a3[i] equal the scalar
// function's for lane i bit for bit (the same clamps, the same operations in the same order, no fused multiply-add).
inline void svfCoefficients4(const float* cutoffHz, const float* q, float sampleRate, float floorHz, float* a1,
                             float* a2, float* a3) noexcept
{
#if VELORA_HAS_SSE2
    const __m128 cutoff = _mm_loadu_ps(cutoffHz);
    const __m128 floorV = _mm_set1_ps(floorHz);
    const __m128 aboveFloor = _mm_cmpge_ps(cutoff, floorV); // false for NaN: the floor
    __m128 f = _mm_or_ps(_mm_and_ps(aboveFloor, cutoff), _mm_andnot_ps(aboveFloor, floorV));
    const __m128 limit = _mm_set1_ps(0.42f * sampleRate);
    const __m128 overLimit = _mm_and_ps(aboveFloor, _mm_cmpgt_ps(f, limit));
    f = _mm_or_ps(_mm_and_ps(overLimit, limit), _mm_andnot_ps(overLimit, f));
    __m128 arg = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(kPiF), f), _mm_set1_ps(sampleRate));
    // Not above zero (NaN included) -> 0, then at most 1.55 (no NaN is left for min to see).
    arg = _mm_and_ps(_mm_cmpgt_ps(arg, _mm_setzero_ps()), arg);
    arg = _mm_min_ps(arg, _mm_set1_ps(1.55f));
    const __m128 w = tanLanes(arg);
    const __m128 qv = _mm_loadu_ps(q);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 qAbove = _mm_cmpgt_ps(qv, half); // false for NaN: 0.5
    const __m128 k = _mm_div_ps(_mm_set1_ps(1.0f), _mm_or_ps(_mm_and_ps(qAbove, qv), _mm_andnot_ps(qAbove, half)));
    const __m128 c1 = _mm_div_ps(_mm_set1_ps(1.0f), _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(w, _mm_add_ps(w, k))));
    const __m128 c2 = _mm_mul_ps(w, c1);
    _mm_storeu_ps(a1, c1);
    _mm_storeu_ps(a2, c2);
    _mm_storeu_ps(a3, _mm_mul_ps(w, c2));
#else
    for (int i = 0; i < 4; ++i)
    {
        const auto c = VeloraFilterDetail::svfCoefficients(cutoffHz[i], q[i], sampleRate, floorHz);
        a1[i] = c.a1;
        a2[i] = c.a2;
        a3[i] = c.a3;
    }
#endif
}

// Brings up to four resonators up to date for (cutoffHz[i], q[i], sampleRate) at once, as their own
// updateCoefficients would; a null filter leaves its lane unused. Each filter's cache then holds these settings, so
// its process() with the same arguments goes straight to the sample. Filters that hold these settings already
// keep their coefficients (the same values either way).
inline void updateResonantBandpass4(ResonantBandpass* const* filters, const float* cutoffHz, const float* q,
                                    float sampleRate) noexcept
{
    // Settings often hold for long stretches (a mode parked at its resting frequency): nothing to do then.
    bool current = true;
    for (int i = 0; i < 4; ++i)
    {
        const ResonantBandpass* const r = filters[i];
        current = current
                  && (r == nullptr
                      || (cutoffHz[i] == r->cachedHz && q[i] == r->cachedQ && sampleRate == r->cachedRate));
    }
    if (current)
        return;
    float a1[4], a2[4], a3[4];
    svfCoefficients4(cutoffHz, q, sampleRate, ResonantBandpass::kFloorHz, a1, a2, a3);
    for (int i = 0; i < 4; ++i)
    {
        ResonantBandpass* const r = filters[i];
        if (r == nullptr)
            continue;
        r->cachedHz = cutoffHz[i];
        r->cachedQ = q[i];
        r->cachedRate = sampleRate;
        r->a1 = a1[i];
        r->a2 = a2[i];
        r->a3 = a3[i];
    }
}

// One sample through up to four resonators whose coefficients updateResonantBandpass4 has just brought up to date:
// out[i] is filters[i]->process(x[i], ...) with those settings, bit for bit (the same operations lane by lane, the
// same sanitising); a null filter leaves its lane unused (out[i] = 0).
inline void stepResonantBandpass4(ResonantBandpass* const* filters, const float* x, float* out) noexcept
{
#if VELORA_HAS_SSE2
    alignas(16) float c1[4] = {}, c2[4] = {}, c3[4] = {}, s1[4] = {}, s2[4] = {};
    for (int i = 0; i < 4; ++i)
        if (const ResonantBandpass* const r = filters[i])
        {
            c1[i] = r->a1;
            c2[i] = r->a2;
            c3[i] = r->a3;
            s1[i] = r->ic1;
            s2[i] = r->ic2;
        }
    const __m128 a1 = _mm_load_ps(c1), a2 = _mm_load_ps(c2), a3 = _mm_load_ps(c3);
    const __m128 ic1 = _mm_load_ps(s1), ic2 = _mm_load_ps(s2);
    const __m128 u = sanitizeLanes(_mm_loadu_ps(x));
    const __m128 d = _mm_sub_ps(u, ic2);
    const __m128 b = _mm_add_ps(_mm_mul_ps(a1, ic1), _mm_mul_ps(a2, d));
    const __m128 l = _mm_add_ps(_mm_add_ps(ic2, _mm_mul_ps(a2, ic1)), _mm_mul_ps(a3, d));
    const __m128 two = _mm_set1_ps(2.0f);
    _mm_store_ps(s1, sanitizeLanes(_mm_sub_ps(_mm_mul_ps(two, b), ic1)));
    _mm_store_ps(s2, sanitizeLanes(_mm_sub_ps(_mm_mul_ps(two, l), ic2)));
    alignas(16) float y[4];
    _mm_store_ps(y, sanitizeLanes(b));
    for (int i = 0; i < 4; ++i)
    {
        ResonantBandpass* const r = filters[i];
        out[i] = r != nullptr ? y[i] : 0.0f;
        if (r != nullptr)
        {
            r->ic1 = s1[i];
            r->ic2 = s2[i];
        }
    }
#else
    for (int i = 0; i < 4; ++i)
    {
        ResonantBandpass* const r = filters[i];
        out[i] = r != nullptr ? r->process(x[i], r->cachedHz, r->cachedQ, r->cachedRate) : 0.0f;
    }
#endif
}
} // namespace VeloraResonatorLanes
