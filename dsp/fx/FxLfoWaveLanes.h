#pragma once

// The smooth LFO waves in lanes: the values of VeloraSmoothLFOMath::evaluate for the waves built from sines of the
// phase alone, four or eight phases in registers. VeloraSmoothLFOMath's four- and eight-value calls run these, and a
// type that needs the values in registers (the Vortex voices) calls them directly; either way the same operations in
// the same order, so the same bits.

#include "dsp/fx/FxSimdMath.h"
#include "dsp/fx/FxSimdMath8.h"
#include "dsp/fx/VeloraSmoothLFOMath.h"

#include <algorithm>

namespace FxLfoWaveLanes
{
constexpr float kTwoPi = 6.28318548f;
constexpr float kPhiInv = 0.618034f;   // 1 / phi
constexpr float kPhiInvSq = 0.381966f; // 1 / phi^2

// The wave index as the LFO plays it (0..19).
inline int clampWave(int wave) { return std::min(VeloraSmoothLFOMath::kNumWaves - 1, std::max(0, wave)); }

// Whether `wave` (clamped) runs in lanes: the smooth waves, which need neither the cycle counter nor a table.
inline bool runsInLanes(int wave) { return wave == 0 || wave == 1 || wave == 4 || wave == 8 || wave >= 17; }

#if VELORA_FX_SIMD
// Four values of a wave that runsInLanes, lane k at phase[k].
VELORA_FX_INLINE __m128 four(int wave, __m128 x) noexcept
{
    using namespace FxSimd;
    __m128 p = _mm_sub_ps(x, floor4(x));
    p = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(p, _mm_setzero_ps()), _mm_cmplt_ps(p, splat(1.0f))), p);
    const __m128 one = splat(1.0f);
    const __m128 s1 = sin4(_mm_mul_ps(splat(kTwoPi), p));
    __m128 v;
    switch (wave)
    {
        case 0: v = s1; break;
        case 1: v = _mm_sub_ps(one, _mm_mul_ps(splat(4.0f), absv(_mm_sub_ps(p, splat(0.5f))))); break;
        case 4: v = tanh4(_mm_mul_ps(splat(18.0f), s1)); break;
        case 8: v = _mm_div_ps(tanh4(_mm_mul_ps(splat(2.35f), s1)), splat(0.98198f)); break;
        case 17:
        {
            const __m128 q = _mm_sub_ps(p, _mm_mul_ps(splat(0.145f), s1));
            const __m128 a = sin4(_mm_mul_ps(splat(kTwoPi), q));
            const __m128 b = sin4(_mm_sub_ps(_mm_mul_ps(splat(2.0f * kTwoPi), q), splat(kPhiInv)));
            const __m128 r = _mm_mul_ps(splat(0.89f), _mm_add_ps(a, _mm_mul_ps(splat(0.236068f), b)));
            v = _mm_min_ps(_mm_max_ps(_mm_mul_ps(splat(kPhiInvSq), r), splat(-kPhiInvSq)), splat(kPhiInvSq));
            break;
        }
        case 18:
        {
            const __m128 s2 = sin4(_mm_mul_ps(splat(2.0f * kTwoPi), p));
            const __m128 c1 = cos4(_mm_mul_ps(splat(kTwoPi), p));
            v = _mm_mul_ps(_mm_mul_ps(splat(1.05f), s2), _mm_add_ps(splat(kPhiInv), _mm_mul_ps(splat(kPhiInvSq), c1)));
            v = _mm_min_ps(_mm_max_ps(v, splat(-1.0f)), one);
            break;
        }
        default:
        {
            const __m128 s3 = sin4(_mm_mul_ps(splat(3.0f * kTwoPi), p));
            v = _mm_mul_ps(splat(1.08f), _mm_add_ps(_mm_mul_ps(splat(0.68f), s1), _mm_mul_ps(splat(0.32f), s3)));
            v = _mm_min_ps(_mm_max_ps(v, splat(-1.0f)), one);
            break;
        }
    }
    return v;
}
#endif

#if VELORA_FX_EIGHT
// The same on eight lanes (AVX2 callers only).
VELORA_FX_INLINE8 __m256 eight(int wave, __m256 x) noexcept
{
    using namespace FxSimd8;
    __m256 p = _mm256_sub_ps(x, floor8(x));
    p = _mm256_and_ps(_mm256_and_ps(ge(p, _mm256_setzero_ps()), lt(p, splat(1.0f))), p);
    const __m256 one = splat(1.0f);
    const __m256 s1 = sin8(_mm256_mul_ps(splat(kTwoPi), p));
    __m256 v;
    switch (wave)
    {
        case 0: v = s1; break;
        case 1: v = _mm256_sub_ps(one, _mm256_mul_ps(splat(4.0f), absv(_mm256_sub_ps(p, splat(0.5f))))); break;
        case 4: v = tanh8(_mm256_mul_ps(splat(18.0f), s1)); break;
        case 8: v = _mm256_div_ps(tanh8(_mm256_mul_ps(splat(2.35f), s1)), splat(0.98198f)); break;
        case 17:
        {
            const __m256 q = _mm256_sub_ps(p, _mm256_mul_ps(splat(0.145f), s1));
            const __m256 a = sin8(_mm256_mul_ps(splat(kTwoPi), q));
            const __m256 b = sin8(_mm256_sub_ps(_mm256_mul_ps(splat(2.0f * kTwoPi), q), splat(kPhiInv)));
            const __m256 r = _mm256_mul_ps(splat(0.89f), _mm256_add_ps(a, _mm256_mul_ps(splat(0.236068f), b)));
            v = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(splat(kPhiInvSq), r), splat(-kPhiInvSq)), splat(kPhiInvSq));
            break;
        }
        case 18:
        {
            const __m256 s2 = sin8(_mm256_mul_ps(splat(2.0f * kTwoPi), p));
            const __m256 c1 = cos8(_mm256_mul_ps(splat(kTwoPi), p));
            v = _mm256_mul_ps(_mm256_mul_ps(splat(1.05f), s2),
                              _mm256_add_ps(splat(kPhiInv), _mm256_mul_ps(splat(kPhiInvSq), c1)));
            v = _mm256_min_ps(_mm256_max_ps(v, splat(-1.0f)), one);
            break;
        }
        default:
        {
            const __m256 s3 = sin8(_mm256_mul_ps(splat(3.0f * kTwoPi), p));
            v = _mm256_mul_ps(splat(1.08f),
                              _mm256_add_ps(_mm256_mul_ps(splat(0.68f), s1), _mm256_mul_ps(splat(0.32f), s3)));
            v = _mm256_min_ps(_mm256_max_ps(v, splat(-1.0f)), one);
            break;
        }
    }
    return v;
}
#endif
} // namespace FxLfoWaveLanes
