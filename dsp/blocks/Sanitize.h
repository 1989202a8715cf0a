#pragma once

#include "dsp/blocks/FastMath.h"

#include <cfloat>
#include <cmath>

// The one rule that keeps every stored and emitted sample usable: a non-finite value becomes 0,
// anything else is clamped to [-8, 8]. Applied to every delay-line write, every filter input and
// state, and every sample an engine emits, so a single bad sample can never poison a tank.
constexpr float kSanitizeLimit = 8.0f;

inline float sanitize(float x) noexcept
{
    // |NaN| <= FLT_MAX is false, so NaN and both infinities take the 0 branch without a library call.
    if (!(std::fabs(x) <= FLT_MAX))
        return 0.0f;
    return x > kSanitizeLimit ? kSanitizeLimit : (x < -kSanitizeLimit ? -kSanitizeLimit : x);
}

#if VELORA_HAS_SSE2
// All ones in the lanes whose |x| is at most FLT_MAX (finite), zero in NaN and infinite lanes.
inline __m128 finiteLanes(__m128 x) noexcept
{
    const __m128 magnitude = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    return _mm_cmple_ps(magnitude, _mm_set1_ps(FLT_MAX));
}

// sanitize() lane by lane, with the input as the first operand of the clamps (cheaper in registers).
inline __m128 sanitizeLanes(__m128 x) noexcept
{
    const __m128 clamped = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-kSanitizeLimit)), _mm_set1_ps(kSanitizeLimit));
    return _mm_and_ps(clamped, finiteLanes(x));
}
#endif
