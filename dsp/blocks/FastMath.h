#pragma once

// Cheap replacements for library calls that run many times per sample. Each stays within a few float ulps of the
// library result, so swapping one in never changes the sound (the engine's reference renders hold within -100 dB).

#include <cmath>
#include <cstdint>
#include <cstring>

// tanh as a rational function of degree 13 / 6, branch-free apart from the clamp: at most 4e-7 from the exact value
// over the whole float range (the library's tanhf is about 1e-7), about a quarter of its cost. A NaN input gives NaN,
// as tanh does, so the callers' sanitising still sees it.
inline float veloraTanh(float x) noexcept
{
    constexpr float kClamp = 7.90531110763549805f; // tanh is 1 to within float resolution beyond this
    const float xc = x > kClamp ? kClamp : (x < -kClamp ? -kClamp : x);
    const float x2 = xc * xc;
    float p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 + -8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    p = p * xc;
    float q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    // Near zero tanh(x) is x to float resolution; returning it keeps tiny values (and their sign) exact.
    return std::fabs(x) < 0.0004f ? x : p / q;
}

// The four-lane paths use SSE2 where it is there (always on x86-64); building with VELORA_HAS_SSE2=0 takes the
// portable lane-by-lane path everywhere.
#ifndef VELORA_HAS_SSE2
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define VELORA_HAS_SSE2 1
#else
#define VELORA_HAS_SSE2 0
#endif
#endif
#if VELORA_HAS_SSE2
#include <emmintrin.h>
#endif

#if VELORA_HAS_SSE2
// veloraTanh of four lanes at once: the same operations in the same order as the scalar function (no fused
// multiply-add on baseline x86-64), so every lane equals veloraTanh of its input bit for bit.
inline __m128 veloraTanhLanes(__m128 x) noexcept
{
    const __m128 clampHi = _mm_set1_ps(7.90531110763549805f);
    // max(-c, x) then min(c, .): a NaN lane keeps its NaN, as the scalar clamp does.
    const __m128 xc = _mm_min_ps(clampHi, _mm_max_ps(_mm_set1_ps(-7.90531110763549805f), x));
    const __m128 x2 = _mm_mul_ps(xc, xc);
    __m128 p = _mm_set1_ps(-2.76076847742355e-16f);
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(2.00018790482477e-13f));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(-8.60467152213735e-11f));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(5.12229709037114e-08f));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(1.48572235717979e-05f));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(6.37261928875436e-04f));
    p = _mm_add_ps(_mm_mul_ps(p, x2), _mm_set1_ps(4.89352455891786e-03f));
    p = _mm_mul_ps(p, xc);
    __m128 q = _mm_set1_ps(1.19825839466702e-06f);
    q = _mm_add_ps(_mm_mul_ps(q, x2), _mm_set1_ps(1.18534705686654e-04f));
    q = _mm_add_ps(_mm_mul_ps(q, x2), _mm_set1_ps(2.26843463243900e-03f));
    q = _mm_add_ps(_mm_mul_ps(q, x2), _mm_set1_ps(4.89352518554385e-03f));
    const __m128 ax = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    const __m128 tiny = _mm_cmplt_ps(ax, _mm_set1_ps(0.0004f));
    const __m128 r = _mm_div_ps(p, q);
    return _mm_or_ps(_mm_and_ps(tiny, x), _mm_andnot_ps(tiny, r));
}
#endif

// veloraTanh of four floats; other CPUs run the scalar function lane by lane.
inline void veloraTanh4(const float* in, float* out) noexcept
{
#if VELORA_HAS_SSE2
    _mm_storeu_ps(out, veloraTanhLanes(_mm_loadu_ps(in)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = veloraTanh(in[i]);
#endif
}

namespace VeloraFastMathDetail
{
// Reduces x to r in [-pi/4, pi/4] with x = r + j pi/4, j even (a three-part pi/4 keeps the reduction exact to float
// resolution for |x| up to a few thousand); returns j / 2 (the quadrant).
inline int reduceQuarterPi(float x, float& r) noexcept
{
    const float ax = std::fabs(x);
    int j = static_cast<int>(ax * 1.27323954473516f);
    j = (j + 1) & ~1;
    const float y = static_cast<float>(j);
    float z = ((ax - y * 0.78515625f) - y * 2.4187564849853515625e-4f) - y * 3.77489497744594108e-8f;
    r = z;
    return j >> 1;
}

inline float sinPoly(float r) noexcept
{
    const float z = r * r;
    return ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * r + r;
}

inline float cosPoly(float r) noexcept
{
    const float z = r * r;
    return ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z - 0.5f * z + 1.0f;
}
} // namespace VeloraFastMathDetail

// sin and cos of a float angle within about 1e-7 of the library (which is about 5e-8) for |x| below a few thousand
// radians; for the per-sample oscillators of the modulation and the LFOs, whose arguments are a few times 2 pi. A
// non-finite argument gives NaN.
inline float veloraSin(float x) noexcept
{
    if (!(std::fabs(x) <= 8192.0f))
        return std::sin(x);
    float r;
    const int q = VeloraFastMathDetail::reduceQuarterPi(x, r);
    float v = (q & 1) ? VeloraFastMathDetail::cosPoly(r) : VeloraFastMathDetail::sinPoly(r);
    if (q & 2)
        v = -v;
    return x < 0.0f ? -v : v;
}

inline float veloraCos(float x) noexcept
{
    if (!(std::fabs(x) <= 8192.0f))
        return std::cos(x);
    float r;
    const int q = VeloraFastMathDetail::reduceQuarterPi(x, r);
    float v = (q & 1) ? VeloraFastMathDetail::sinPoly(r) : VeloraFastMathDetail::cosPoly(r);
    if (((q + 1) & 2) != 0) // quadrants 1 and 2 are negative
        v = -v;
    return v;
}

#if VELORA_HAS_SSE2
namespace VeloraFastMathDetail
{
// reduceQuarterPi, sinPoly and cosPoly of four non-negative lanes, the same operations in the same order as the
// scalar functions.
struct QuarterPiLanes
{
    __m128 sinPoly, cosPoly;
    __m128i quadrant;
};

inline QuarterPiLanes quarterPiLanes(__m128 ax) noexcept
{
    __m128i j = _mm_cvttps_epi32(_mm_mul_ps(ax, _mm_set1_ps(1.27323954473516f)));
    j = _mm_and_si128(_mm_add_epi32(j, _mm_set1_epi32(1)), _mm_set1_epi32(~1));
    const __m128 y = _mm_cvtepi32_ps(j);
    const __m128 r = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(ax, _mm_mul_ps(y, _mm_set1_ps(0.78515625f))),
                                           _mm_mul_ps(y, _mm_set1_ps(2.4187564849853515625e-4f))),
                                _mm_mul_ps(y, _mm_set1_ps(3.77489497744594108e-8f)));
    const __m128 z = _mm_mul_ps(r, r);
    __m128 sp = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(-1.9515295891e-4f), z), _mm_set1_ps(8.3321608736e-3f));
    sp = _mm_sub_ps(_mm_mul_ps(sp, z), _mm_set1_ps(1.6666654611e-1f));
    sp = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(sp, z), r), r);
    __m128 cp = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.443315711809948e-5f), z), _mm_set1_ps(1.388731625493765e-3f));
    cp = _mm_add_ps(_mm_mul_ps(cp, z), _mm_set1_ps(4.166664568298827e-2f));
    cp = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(cp, z), z), _mm_mul_ps(_mm_set1_ps(0.5f), z)), _mm_set1_ps(1.0f));
    return { sp, cp, _mm_srai_epi32(j, 1) };
}
} // namespace VeloraFastMathDetail
#endif

// veloraSin (cosLane[i] false) or veloraCos (cosLane[i] true) of four lanes at once, lane for lane the same value as
// the scalar function: the same reduction and polynomials in the same order. A lane beyond the polynomials' range
// sends all four through the scalar functions.
inline void veloraSinCos4(const float* in, const bool* cosLane, float* out) noexcept
{
#if VELORA_HAS_SSE2
    const __m128 x = _mm_loadu_ps(in);
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 ax = _mm_andnot_ps(signBit, x);
    if (_mm_movemask_ps(_mm_cmple_ps(ax, _mm_set1_ps(8192.0f))) == 0xF)
    {
        const VeloraFastMathDetail::QuarterPiLanes lanes = VeloraFastMathDetail::quarterPiLanes(ax);
        const __m128i q = lanes.quadrant;
        const __m128 sp = lanes.sinPoly, cp = lanes.cosPoly;
        const __m128i wantCos = _mm_setr_epi32(cosLane[0] ? -1 : 0, cosLane[1] ? -1 : 0, cosLane[2] ? -1 : 0,
                                               cosLane[3] ? -1 : 0);
        // sin takes cosPoly in odd quadrants, cos takes sinPoly there.
        const __m128i odd = _mm_cmpeq_epi32(_mm_and_si128(q, _mm_set1_epi32(1)), _mm_set1_epi32(1));
        const __m128 useCosPoly = _mm_castsi128_ps(_mm_xor_si128(odd, wantCos));
        __m128 v = _mm_or_ps(_mm_and_ps(useCosPoly, cp), _mm_andnot_ps(useCosPoly, sp));
        // Signs: sin negates for q & 2 and again for x < 0; cos negates for (q + 1) & 2.
        const __m128i two = _mm_set1_epi32(2);
        const __m128i sinFlip = _mm_cmpeq_epi32(_mm_and_si128(q, two), two);
        const __m128i cosFlip = _mm_cmpeq_epi32(_mm_and_si128(_mm_add_epi32(q, _mm_set1_epi32(1)), two), two);
        const __m128 flip = _mm_castsi128_ps(
            _mm_or_si128(_mm_and_si128(wantCos, cosFlip), _mm_andnot_si128(wantCos, sinFlip)));
        v = _mm_xor_ps(v, _mm_and_ps(flip, signBit));
        const __m128 negative = _mm_andnot_ps(_mm_castsi128_ps(wantCos), _mm_cmplt_ps(x, _mm_setzero_ps()));
        v = _mm_xor_ps(v, _mm_and_ps(negative, signBit));
        _mm_storeu_ps(out, v);
        return;
    }
#endif
    for (int i = 0; i < 4; ++i)
        out[i] = cosLane[i] ? veloraCos(in[i]) : veloraSin(in[i]);
}

// sin and cos of a double angle of any practical size (below 1e15 radians) to float accuracy: the whole turns come
// off in double, the rest goes to the float polynomials. For slow oscillators whose phase must be kept in double.
inline float veloraSinOfDouble(double x) noexcept
{
    constexpr double kTwoPi = 6.283185307179586;
    if (!(std::fabs(x) <= 1.0e15))
        return static_cast<float>(std::sin(x));
    const double turns = x * (1.0 / kTwoPi);
    const double whole = static_cast<double>(static_cast<long long>(turns + (turns >= 0.0 ? 0.5 : -0.5)));
    return veloraSin(static_cast<float>(x - whole * kTwoPi));
}

inline float veloraCosOfDouble(double x) noexcept
{
    constexpr double kTwoPi = 6.283185307179586;
    if (!(std::fabs(x) <= 1.0e15))
        return static_cast<float>(std::cos(x));
    const double turns = x * (1.0 / kTwoPi);
    const double whole = static_cast<double>(static_cast<long long>(turns + (turns >= 0.0 ? 0.5 : -0.5)));
    return veloraCos(static_cast<float>(x - whole * kTwoPi));
}

// floor of a float, the same value as std::floor for every finite input, without the library call (baseline x86-64
// has no rounding instruction). Values beyond 2^23 are whole already; NaN and infinities pass through.
inline float veloraFloor(float x) noexcept
{
    if (!(std::fabs(x) < 8388608.0f))
        return x;
    const float t = static_cast<float>(static_cast<int>(x));
    return t > x ? t - 1.0f : t;
}

// veloraSin and veloraCos of four lanes at once: sinOut[i] equals veloraSin(in[i]) and cosOut[i] equals
// veloraCos(in[i]) bit for bit. For rotations that need the sine and cosine of several angles each sample.
inline void veloraSinAndCos4(const float* in, float* sinOut, float* cosOut) noexcept
{
    static constexpr bool kSines[4] = { false, false, false, false };
    static constexpr bool kCosines[4] = { true, true, true, true };
    veloraSinCos4(in, kSines, sinOut);
    veloraSinCos4(in, kCosines, cosOut);
}

// exp of a float within about two float ulps of the library for |x| below 87 (beyond that, and for NaN, the library
// call): the whole multiples of ln 2 come off exactly (two-part ln 2), a degree-7 polynomial takes the rest, and the
// power of two goes straight into the exponent bits.
inline float veloraExp(float x) noexcept
{
    if (!(std::fabs(x) < 87.0f))
        return std::exp(x);
    const float kf = x * 1.44269504088896341f;
    const int k = static_cast<int>(kf + (kf >= 0.0f ? 0.5f : -0.5f));
    const float fk = static_cast<float>(k);
    const float r = (x - fk * 0.693145751953125f) - fk * 1.428606765330187045e-6f;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * r * r + r + 1.0f;
    const int32_t bits = (k + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}
