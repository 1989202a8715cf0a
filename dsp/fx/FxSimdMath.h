#pragma once

// Four-lane forms of the engine's fast math for the FX voices that run side by side (the Vortex voices and their
// panners, the LFO taps). Each lane does exactly the float operations of the scalar function it mirrors, in the same
// order, so a lane gives the same bits as the scalar call (no fused multiply-add: the build never enables it).
// SSE2 only; other CPUs take the scalar paths of the callers (VELORA_FX_SIMD is 0 there; defining it as 0 forces
// the scalar paths on x86 too).

#include "dsp/blocks/FastMath.h"
#include "dsp/blocks/Filters.h"

// Follows the engine's one SSE2 switch (FastMath.h) unless defined beforehand.
#ifndef VELORA_FX_SIMD
#define VELORA_FX_SIMD VELORA_HAS_SSE2
#endif

// The lane helpers are small and run in inner loops: they are always inlined, so their vectors stay in registers.
#if defined(__GNUC__)
#define VELORA_FX_INLINE inline __attribute__((always_inline))
#define VELORA_FX_COLD inline __attribute__((noinline, cold))
#elif defined(_MSC_VER)
#define VELORA_FX_INLINE __forceinline
#define VELORA_FX_COLD inline __declspec(noinline)
#else
#define VELORA_FX_INLINE inline
#define VELORA_FX_COLD inline
#endif

#include <cstdint>
#include <cstring>

namespace FxSimd
{
// Coefficients of 2^f on [-0.5, 0.5] (relative error below 2e-7), shared by fastExp2 and exp2_4.
namespace Exp2Poly
{
constexpr float kC[6] = { 1.535336188319500e-4f, 1.339887440266574e-3f, 9.618437357674640e-3f,
                          5.550332471162809e-2f, 2.402264791363012e-1f, 6.931472028550421e-1f };
constexpr float kLo = -126.0f, kHi = 126.0f;
} // namespace Exp2Poly

// 2^x within 2e-7 (relative) for |x| <= 126, clamped beyond; NaN reads the low end. A polynomial instead of the
// library call: exp2_4 gives the same bits in each lane.
VELORA_FX_INLINE float fastExp2(float x) noexcept
{
    using namespace Exp2Poly;
    x = x >= kLo ? (x <= kHi ? x : kHi) : kLo;
    const float n = veloraFloor(x + 0.5f);
    const float f = x - n;
    float p = kC[0];
    for (int k = 1; k < 6; ++k)
        p = p * f + kC[k];
    p = p * f + 1.0f;
    const uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(n) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}
} // namespace FxSimd

#if VELORA_FX_SIMD
#include <emmintrin.h>

#include <cfloat>
#include <cmath>

namespace FxSimd
{
VELORA_FX_INLINE __m128 splat(float v) noexcept { return _mm_set1_ps(v); }
VELORA_FX_INLINE __m128 select(__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
VELORA_FX_INLINE __m128 absv(__m128 x) noexcept { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }
VELORA_FX_INLINE __m128 negate(__m128 x) noexcept { return _mm_xor_ps(_mm_set1_ps(-0.0f), x); }

// v >= lo ? (v <= hi ? v : hi) : lo, so a NaN lane reads lo.
VELORA_FX_INLINE __m128 clampNanLo(__m128 v, float lo, float hi) noexcept
{
    const __m128 l = splat(lo), h = splat(hi);
    return select(_mm_cmpge_ps(v, l), select(_mm_cmple_ps(v, h), v, h), l);
}

// veloraFloor() for every lane.
VELORA_FX_INLINE __m128 floor4(__m128 x) noexcept
{
    const __m128 inRange = _mm_cmplt_ps(absv(x), splat(8388608.0f));
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    const __m128 f = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), splat(1.0f)));
    return select(inRange, f, x);
}

// fastExp2() for every lane.
VELORA_FX_INLINE __m128 exp2_4(__m128 x) noexcept
{
    using namespace Exp2Poly;
    const __m128 lo = splat(kLo), hi = splat(kHi);
    x = select(_mm_cmpge_ps(x, lo), select(_mm_cmple_ps(x, hi), x, hi), lo);
    const __m128 n = floor4(_mm_add_ps(x, splat(0.5f)));
    const __m128 f = _mm_sub_ps(x, n);
    __m128 p = splat(kC[0]);
    for (int k = 1; k < 6; ++k)
        p = _mm_add_ps(_mm_mul_ps(p, f), splat(kC[k]));
    p = _mm_add_ps(_mm_mul_ps(p, f), splat(1.0f));
    const __m128i bits = _mm_slli_epi32(_mm_add_epi32(_mm_cvttps_epi32(n), _mm_set1_epi32(127)), 23);
    return _mm_mul_ps(p, _mm_castsi128_ps(bits));
}

namespace Detail
{
VELORA_FX_INLINE __m128 bitMask(__m128i q, int bit) noexcept
{
    const __m128i b = _mm_set1_epi32(bit);
    return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(q, b), b));
}

// Lanes beyond the polynomial range (or NaN) take the library call, as the scalar functions do; such a group
// goes lane by lane, out of the hot path.
VELORA_FX_INLINE bool allInRange(__m128 x) noexcept
{
    return _mm_movemask_ps(_mm_cmple_ps(absv(x), splat(8192.0f))) == 0xF;
}

VELORA_FX_COLD __m128 laneByLane(__m128 x, bool cosine) noexcept
{
    alignas(16) float v[4];
    _mm_store_ps(v, x);
    for (float& e : v)
        e = cosine ? veloraCos(e) : veloraSin(e);
    return _mm_load_ps(v);
}
} // namespace Detail

// veloraSin() for every lane.
VELORA_FX_INLINE __m128 sin4(__m128 x) noexcept
{
    if (!Detail::allInRange(x))
        return Detail::laneByLane(x, false);
    const VeloraFastMathDetail::QuarterPiLanes L = VeloraFastMathDetail::quarterPiLanes(absv(x));
    const __m128i q = L.quadrant;
    __m128 v = select(Detail::bitMask(q, 1), L.cosPoly, L.sinPoly);
    v = _mm_xor_ps(v, _mm_and_ps(Detail::bitMask(q, 2), splat(-0.0f)));
    return _mm_xor_ps(v, _mm_and_ps(_mm_cmplt_ps(x, _mm_setzero_ps()), splat(-0.0f)));
}

// veloraCos() for every lane.
VELORA_FX_INLINE __m128 cos4(__m128 x) noexcept
{
    if (!Detail::allInRange(x))
        return Detail::laneByLane(x, true);
    const VeloraFastMathDetail::QuarterPiLanes L = VeloraFastMathDetail::quarterPiLanes(absv(x));
    const __m128i q = L.quadrant;
    const __m128 v = select(Detail::bitMask(q, 1), L.sinPoly, L.cosPoly);
    const __m128 negative = Detail::bitMask(_mm_add_epi32(q, _mm_set1_epi32(1)), 2);
    return _mm_xor_ps(v, _mm_and_ps(negative, splat(-0.0f)));
}

// veloraSin() and veloraCos() of the same lanes, sharing the reduction and the two polynomials.
VELORA_FX_INLINE void sinCos4(__m128 x, __m128& s, __m128& c) noexcept
{
    if (!Detail::allInRange(x))
    {
        s = sin4(x);
        c = cos4(x);
        return;
    }
    const VeloraFastMathDetail::QuarterPiLanes L = VeloraFastMathDetail::quarterPiLanes(absv(x));
    const __m128i q = L.quadrant;
    const __m128 odd = Detail::bitMask(q, 1);
    const __m128 sp = L.sinPoly;
    const __m128 cp = L.cosPoly;
    const __m128 sign = splat(-0.0f);
    s = _mm_xor_ps(select(odd, cp, sp), _mm_and_ps(Detail::bitMask(q, 2), sign));
    s = _mm_xor_ps(s, _mm_and_ps(_mm_cmplt_ps(x, _mm_setzero_ps()), sign));
    c = _mm_xor_ps(select(odd, sp, cp), _mm_and_ps(Detail::bitMask(_mm_add_epi32(q, _mm_set1_epi32(1)), 2), sign));
}

// veloraTanh() for every lane.
VELORA_FX_INLINE __m128 tanh4(__m128 x) noexcept
{
    return veloraTanhLanes(x);
}

// ResonantBandpass::process for every lane: the coefficients for `hz` (its floor, limited to 0.42 x rate) with
// damping k = 1 / max(Q, 0.5), then one step of the states ic1, ic2. Returns the band output.
VELORA_FX_INLINE __m128 bandpass4(__m128 in, __m128 hz, __m128 k, __m128 rate, __m128& ic1, __m128& ic2) noexcept
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 floorHz = splat(ResonantBandpass::kFloorHz);
    const __m128 limit = _mm_mul_ps(splat(0.42f), rate);
    const __m128 f = select(_mm_cmpge_ps(hz, floorHz), select(_mm_cmpgt_ps(hz, limit), limit, hz), floorHz);
    __m128 arg = _mm_div_ps(_mm_mul_ps(splat(kPiF), f), rate);
    arg = select(_mm_cmpgt_ps(arg, zero), _mm_min_ps(arg, splat(1.55f)), zero);
    __m128 sinArg, cosArg;
    sinCos4(arg, sinArg, cosArg);
    const __m128 w = _mm_div_ps(sinArg, cosArg);
    const __m128 a1 = _mm_div_ps(splat(1.0f), _mm_add_ps(splat(1.0f), _mm_mul_ps(w, _mm_add_ps(w, k))));
    const __m128 a2 = _mm_mul_ps(w, a1);
    const __m128 a3 = _mm_mul_ps(w, a2);
    const __m128 u = sanitizeLanes(in);
    const __m128 d = _mm_sub_ps(u, ic2);
    const __m128 b = _mm_add_ps(_mm_mul_ps(a1, ic1), _mm_mul_ps(a2, d));
    const __m128 l = _mm_add_ps(_mm_add_ps(ic2, _mm_mul_ps(a2, ic1)), _mm_mul_ps(a3, d));
    ic1 = sanitizeLanes(_mm_sub_ps(_mm_mul_ps(splat(2.0f), b), ic1));
    ic2 = sanitizeLanes(_mm_sub_ps(_mm_mul_ps(splat(2.0f), l), ic2));
    return sanitizeLanes(b);
}
} // namespace FxSimd
#endif

namespace FxSimd
{
// s[k] = veloraSin(x[k]) for four entries, on any CPU.
VELORA_FX_INLINE void sinFour(const float* x, float* s) noexcept
{
#if VELORA_FX_SIMD
    _mm_storeu_ps(s, sin4(_mm_loadu_ps(x)));
#else
    for (int k = 0; k < 4; ++k)
        s[k] = veloraSin(x[k]);
#endif
}

// s[k] = veloraSin(x[k]), c[k] = veloraCos(x[k]) for four entries, on any CPU.
VELORA_FX_INLINE void sinCosFour(const float* x, float* s, float* c) noexcept
{
#if VELORA_FX_SIMD
    __m128 vs, vc;
    sinCos4(_mm_loadu_ps(x), vs, vc);
    _mm_storeu_ps(s, vs);
    _mm_storeu_ps(c, vc);
#else
    for (int k = 0; k < 4; ++k)
    {
        s[k] = veloraSin(x[k]);
        c[k] = veloraCos(x[k]);
    }
#endif
}
} // namespace FxSimd
