#pragma once

// Eight-lane (AVX2) forms of the four-lane helpers in FxSimdMath.h, for the voices that run eight side by side (the
// six Vortex voices and their LFO values fit one register instead of two half-empty ones). Each lane does exactly
// the float operations of the four-lane helper it mirrors, in the same order and without fused multiply-adds, so
// the results are the same bits on either path.
//
// Only code compiled for AVX2 may call these (every function here carries the target attribute); callers ask
// FxSimd8::available() at run time and take the four-lane path otherwise. Defining VELORA_FX_EIGHT as 0 leaves the
// four-lane paths only.

#include "dsp/fx/FxSimdMath.h"
#include "dsp/blocks/Sanitize.h"

#ifndef VELORA_FX_EIGHT
#if VELORA_FX_SIMD && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define VELORA_FX_EIGHT 1
#else
#define VELORA_FX_EIGHT 0
#endif
#endif

#if VELORA_FX_EIGHT
#include <immintrin.h>

#define VELORA_FX_AVX2 __attribute__((target("avx2")))
#define VELORA_FX_INLINE8 inline __attribute__((always_inline, target("avx2")))

namespace FxSimd8
{
namespace Detail
{
// Read once when the library loads, so the render thread only ever reads a constant.
inline const bool kAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
} // namespace Detail

// Whether this CPU (and its operating system) runs AVX2.
inline bool available() noexcept { return Detail::kAvx2; }

VELORA_FX_INLINE8 __m256 splat(float v) noexcept { return _mm256_set1_ps(v); }
VELORA_FX_INLINE8 __m256 select(__m256 mask, __m256 a, __m256 b) noexcept
{
    return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
}
VELORA_FX_INLINE8 __m256 absv(__m256 x) noexcept { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x); }
VELORA_FX_INLINE8 __m256 lt(__m256 a, __m256 b) noexcept { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
VELORA_FX_INLINE8 __m256 le(__m256 a, __m256 b) noexcept { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
VELORA_FX_INLINE8 __m256 gt(__m256 a, __m256 b) noexcept { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
VELORA_FX_INLINE8 __m256 ge(__m256 a, __m256 b) noexcept { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }

// FxSimd::clampNanLo for eight lanes.
VELORA_FX_INLINE8 __m256 clampNanLo(__m256 v, float lo, float hi) noexcept
{
    const __m256 l = splat(lo), h = splat(hi);
    return select(ge(v, l), select(le(v, h), v, h), l);
}

// sanitizeLanes for eight lanes.
VELORA_FX_INLINE8 __m256 sanitize8(__m256 x) noexcept
{
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(x, splat(-kSanitizeLimit)), splat(kSanitizeLimit));
    const __m256 magnitude = _mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
    return _mm256_and_ps(clamped, le(magnitude, splat(FLT_MAX)));
}

// FxSimd::floor4 for eight lanes.
VELORA_FX_INLINE8 __m256 floor8(__m256 x) noexcept
{
    const __m256 inRange = lt(absv(x), splat(8388608.0f));
    const __m256 t = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(x));
    const __m256 f = _mm256_sub_ps(t, _mm256_and_ps(gt(t, x), splat(1.0f)));
    return select(inRange, f, x);
}

// FxSimd::exp2_4 for eight lanes.
VELORA_FX_INLINE8 __m256 exp2_8(__m256 x) noexcept
{
    using namespace FxSimd::Exp2Poly;
    const __m256 lo = splat(kLo), hi = splat(kHi);
    x = select(ge(x, lo), select(le(x, hi), x, hi), lo);
    const __m256 n = floor8(_mm256_add_ps(x, splat(0.5f)));
    const __m256 f = _mm256_sub_ps(x, n);
    __m256 p = splat(kC[0]);
    for (int k = 1; k < 6; ++k)
        p = _mm256_add_ps(_mm256_mul_ps(p, f), splat(kC[k]));
    p = _mm256_add_ps(_mm256_mul_ps(p, f), splat(1.0f));
    const __m256i bits = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvttps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(p, _mm256_castsi256_ps(bits));
}

// veloraTanhLanes for eight lanes.
VELORA_FX_INLINE8 __m256 tanh8(__m256 x) noexcept
{
    const __m256 xc = _mm256_min_ps(splat(7.90531110763549805f), _mm256_max_ps(splat(-7.90531110763549805f), x));
    const __m256 x2 = _mm256_mul_ps(xc, xc);
    __m256 p = splat(-2.76076847742355e-16f);
    p = _mm256_add_ps(_mm256_mul_ps(p, x2), splat(2.00018790482477e-13f));
    p = _mm256_add_ps(_mm256_mul_ps(p, x2), splat(-8.60467152213735e-11f));
    p = _mm256_add_ps(_mm256_mul_ps(p, x2), splat(5.12229709037114e-08f));
    p = _mm256_add_ps(_mm256_mul_ps(p, x2), splat(1.48572235717979e-05f));
    p = _mm256_add_ps(_mm256_mul_ps(p, x2), splat(6.37261928875436e-04f));
    p = _mm256_add_ps(_mm256_mul_ps(p, x2), splat(4.89352455891786e-03f));
    p = _mm256_mul_ps(p, xc);
    __m256 q = splat(1.19825839466702e-06f);
    q = _mm256_add_ps(_mm256_mul_ps(q, x2), splat(1.18534705686654e-04f));
    q = _mm256_add_ps(_mm256_mul_ps(q, x2), splat(2.26843463243900e-03f));
    q = _mm256_add_ps(_mm256_mul_ps(q, x2), splat(4.89352518554385e-03f));
    const __m256 tiny = lt(absv(x), splat(0.0004f));
    const __m256 r = _mm256_div_ps(p, q);
    return _mm256_or_ps(_mm256_and_ps(tiny, x), _mm256_andnot_ps(tiny, r));
}

namespace Detail
{
struct QuarterPi
{
    __m256 sinPoly, cosPoly;
    __m256i quadrant;
};

// VeloraFastMathDetail::quarterPiLanes for eight non-negative lanes.
VELORA_FX_INLINE8 QuarterPi quarterPi(__m256 ax) noexcept
{
    __m256i j = _mm256_cvttps_epi32(_mm256_mul_ps(ax, splat(1.27323954473516f)));
    j = _mm256_and_si256(_mm256_add_epi32(j, _mm256_set1_epi32(1)), _mm256_set1_epi32(~1));
    const __m256 y = _mm256_cvtepi32_ps(j);
    const __m256 r = _mm256_sub_ps(_mm256_sub_ps(_mm256_sub_ps(ax, _mm256_mul_ps(y, splat(0.78515625f))),
                                                 _mm256_mul_ps(y, splat(2.4187564849853515625e-4f))),
                                   _mm256_mul_ps(y, splat(3.77489497744594108e-8f)));
    const __m256 z = _mm256_mul_ps(r, r);
    __m256 sp = _mm256_add_ps(_mm256_mul_ps(splat(-1.9515295891e-4f), z), splat(8.3321608736e-3f));
    sp = _mm256_sub_ps(_mm256_mul_ps(sp, z), splat(1.6666654611e-1f));
    sp = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(sp, z), r), r);
    __m256 cp = _mm256_sub_ps(_mm256_mul_ps(splat(2.443315711809948e-5f), z), splat(1.388731625493765e-3f));
    cp = _mm256_add_ps(_mm256_mul_ps(cp, z), splat(4.166664568298827e-2f));
    cp = _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_mul_ps(cp, z), z), _mm256_mul_ps(splat(0.5f), z)),
                       splat(1.0f));
    return { sp, cp, _mm256_srai_epi32(j, 1) };
}

VELORA_FX_INLINE8 __m256 bitMask(__m256i q, int bit) noexcept
{
    const __m256i b = _mm256_set1_epi32(bit);
    return _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(q, b), b));
}

VELORA_FX_INLINE8 bool allInRange(__m256 x) noexcept
{
    return _mm256_movemask_ps(le(absv(x), splat(8192.0f))) == 0xFF;
}

// Lanes beyond the polynomials' range (or NaN) take the library-backed scalar functions, out of the hot path.
__attribute__((noinline, cold, target("avx2"))) inline void laneByLane(__m256 x, __m256& s, __m256& c) noexcept
{
    alignas(32) float v[8], vs[8], vc[8];
    _mm256_store_ps(v, x);
    for (int k = 0; k < 8; ++k)
    {
        vs[k] = veloraSin(v[k]);
        vc[k] = veloraCos(v[k]);
    }
    s = _mm256_load_ps(vs);
    c = _mm256_load_ps(vc);
}
} // namespace Detail

// FxSimd::sinCos4 for eight lanes.
VELORA_FX_INLINE8 void sinCos8(__m256 x, __m256& s, __m256& c) noexcept
{
    if (!Detail::allInRange(x))
    {
        Detail::laneByLane(x, s, c);
        return;
    }
    const Detail::QuarterPi L = Detail::quarterPi(absv(x));
    const __m256i q = L.quadrant;
    const __m256 odd = Detail::bitMask(q, 1);
    const __m256 sign = splat(-0.0f);
    s = _mm256_xor_ps(select(odd, L.cosPoly, L.sinPoly), _mm256_and_ps(Detail::bitMask(q, 2), sign));
    s = _mm256_xor_ps(s, _mm256_and_ps(lt(x, _mm256_setzero_ps()), sign));
    c = _mm256_xor_ps(select(odd, L.sinPoly, L.cosPoly),
                      _mm256_and_ps(Detail::bitMask(_mm256_add_epi32(q, _mm256_set1_epi32(1)), 2), sign));
}

// FxSimd::sin4 for eight lanes.
VELORA_FX_INLINE8 __m256 sin8(__m256 x) noexcept
{
    __m256 s, c;
    if (!Detail::allInRange(x))
    {
        Detail::laneByLane(x, s, c);
        return s;
    }
    const Detail::QuarterPi L = Detail::quarterPi(absv(x));
    const __m256i q = L.quadrant;
    __m256 v = select(Detail::bitMask(q, 1), L.cosPoly, L.sinPoly);
    v = _mm256_xor_ps(v, _mm256_and_ps(Detail::bitMask(q, 2), splat(-0.0f)));
    return _mm256_xor_ps(v, _mm256_and_ps(lt(x, _mm256_setzero_ps()), splat(-0.0f)));
}

// FxSimd::cos4 for eight lanes.
VELORA_FX_INLINE8 __m256 cos8(__m256 x) noexcept
{
    __m256 s, c;
    if (!Detail::allInRange(x))
    {
        Detail::laneByLane(x, s, c);
        return c;
    }
    const Detail::QuarterPi L = Detail::quarterPi(absv(x));
    const __m256i q = L.quadrant;
    const __m256 v = select(Detail::bitMask(q, 1), L.sinPoly, L.cosPoly);
    const __m256 negative = Detail::bitMask(_mm256_add_epi32(q, _mm256_set1_epi32(1)), 2);
    return _mm256_xor_ps(v, _mm256_and_ps(negative, splat(-0.0f)));
}

// FxSimd::bandpass4 for eight lanes.
VELORA_FX_INLINE8 __m256 bandpass8(__m256 in, __m256 hz, __m256 k, __m256 rate, __m256& ic1, __m256& ic2) noexcept
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 floorHz = splat(ResonantBandpass::kFloorHz);
    const __m256 limit = _mm256_mul_ps(splat(0.42f), rate);
    const __m256 f = select(ge(hz, floorHz), select(gt(hz, limit), limit, hz), floorHz);
    __m256 arg = _mm256_div_ps(_mm256_mul_ps(splat(kPiF), f), rate);
    arg = select(gt(arg, zero), _mm256_min_ps(arg, splat(1.55f)), zero);
    __m256 sinArg, cosArg;
    sinCos8(arg, sinArg, cosArg);
    const __m256 w = _mm256_div_ps(sinArg, cosArg);
    const __m256 a1 = _mm256_div_ps(splat(1.0f), _mm256_add_ps(splat(1.0f), _mm256_mul_ps(w, _mm256_add_ps(w, k))));
    const __m256 a2 = _mm256_mul_ps(w, a1);
    const __m256 a3 = _mm256_mul_ps(w, a2);
    const __m256 u = sanitize8(in);
    const __m256 d = _mm256_sub_ps(u, ic2);
    const __m256 b = _mm256_add_ps(_mm256_mul_ps(a1, ic1), _mm256_mul_ps(a2, d));
    const __m256 l = _mm256_add_ps(_mm256_add_ps(ic2, _mm256_mul_ps(a2, ic1)), _mm256_mul_ps(a3, d));
    ic1 = sanitize8(_mm256_sub_ps(_mm256_mul_ps(splat(2.0f), b), ic1));
    ic2 = sanitize8(_mm256_sub_ps(_mm256_mul_ps(splat(2.0f), l), ic2));
    return sanitize8(b);
}
} // namespace FxSimd8
#endif
