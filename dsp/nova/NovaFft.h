#pragma once

// The radix-2 transform of the spectral cloud band, in place on a real and an imaginary array: butterflies one at a
// time, four or eight side by side, a run of a level and two levels at once; and the frame's window and overlap-add.
// The cloud band calls them a slice at a time, so a frame's transform spreads over many samples. Forward is decimation
// in frequency (bit-reversed output), inverse is decimation in time (bit-reversed input).

#include "dsp/nova/NovaCommon.h"

#include <algorithm>

// Eight lanes in one AVX register where the CPU has it, chosen at run time (each `...Eight` function is compiled for
// AVX and called only when eightLanesAvailable()); the SSE2 `...Four` paths stay for other CPUs and give the same
// bits.
#if VELORA_NOVA_SSE && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define VELORA_NOVA_WIDE 1
#include <immintrin.h>
#define VELORA_NOVA_AVX __attribute__((target("avx")))
#define VELORA_NOVA_INLINE_AVX inline __attribute__((always_inline, target("avx")))
#define VELORA_NOVA_LAMBDA_AVX __attribute__((always_inline, target("avx")))
#else
#define VELORA_NOVA_WIDE 0
#endif

#if defined(__GNUC__) || defined(__clang__)
#define VELORA_NOVA_FORCE_INLINE inline __attribute__((always_inline))
#else
#define VELORA_NOVA_FORCE_INLINE inline
#endif

namespace VeloraNova
{
namespace fft
{

// The butterflies below do exactly the arithmetic of the one-at-a-time loop, in the same order per value, so the
// vector paths give bit-identical results (no fused multiply-add: the builds target plain SSE2, and the eight-lane
// paths are compiled for AVX without FMA).

// Decimation in frequency: a' = a + b, b' = (a - b) (c - j s).
inline void forwardButterfly(float* re, float* im, int a, int b, float c, float s) noexcept
{
    const float ar = re[a], ai = im[a];
    const float br = re[b], bi = im[b];
    re[a] = ar + br;
    im[a] = ai + bi;
    const float dr = ar - br, di = ai - bi;
    re[b] = dr * c + di * s;
    im[b] = di * c - dr * s;
}

// Decimation in time: v = b (c + j s), a' = a + v, b' = a - v.
inline void inverseButterfly(float* re, float* im, int a, int b, float c, float s) noexcept
{
    const float xr = re[b], xi = im[b];
    const float vr = xr * c - xi * s;
    const float vi = xi * c + xr * s;
    re[b] = re[a] - vr;
    im[b] = im[a] - vi;
    re[a] += vr;
    im[a] += vi;
}

template <bool Forward>
inline void butterfly(float* re, float* im, int a, int b, float c, float s) noexcept
{
    if (Forward)
        forwardButterfly(re, im, a, b, c, s);
    else
        inverseButterfly(re, im, a, b, c, s);
}

#if VELORA_NOVA_SSE
// Four butterflies on vectors: a and b in, a' and b' out.
template <bool Forward>
inline void butterfly4(__m128& ar, __m128& ai, __m128& br, __m128& bi, __m128 c, __m128 s) noexcept
{
    if (Forward)
    {
        const __m128 dr = _mm_sub_ps(ar, br), di = _mm_sub_ps(ai, bi);
        ar = _mm_add_ps(ar, br);
        ai = _mm_add_ps(ai, bi);
        br = _mm_add_ps(_mm_mul_ps(dr, c), _mm_mul_ps(di, s));
        bi = _mm_sub_ps(_mm_mul_ps(di, c), _mm_mul_ps(dr, s));
    }
    else
    {
        const __m128 vr = _mm_sub_ps(_mm_mul_ps(br, c), _mm_mul_ps(bi, s));
        const __m128 vi = _mm_add_ps(_mm_mul_ps(bi, c), _mm_mul_ps(br, s));
        br = _mm_sub_ps(ar, vr);
        bi = _mm_sub_ps(ai, vi);
        ar = _mm_add_ps(ar, vr);
        ai = _mm_add_ps(ai, vi);
    }
}
#endif

// Butterflies k .. n - 1 of a run: a + k .. a + n - 1 against a + C + k .. with the twiddles wc/ws[k .. n - 1].
template <bool Forward>
VELORA_NOVA_FORCE_INLINE void butterflyRun(float* re, float* im, int a, int C, const float* wc, const float* ws, int n,
                                           int k = 0) noexcept
{
#if VELORA_NOVA_SSE
    for (; k + 4 <= n; k += 4)
    {
        float* ra = re + a + k;
        float* ia = im + a + k;
        __m128 ar = _mm_loadu_ps(ra), ai = _mm_loadu_ps(ia);
        __m128 br = _mm_loadu_ps(ra + C), bi = _mm_loadu_ps(ia + C);
        butterfly4<Forward>(ar, ai, br, bi, _mm_loadu_ps(wc + k), _mm_loadu_ps(ws + k));
        _mm_storeu_ps(ra, ar);
        _mm_storeu_ps(ia, ai);
        _mm_storeu_ps(ra + C, br);
        _mm_storeu_ps(ia + C, bi);
    }
#endif
    for (; k < n; ++k)
        butterfly<Forward>(re, im, a + k, a + k + C, wc[k], ws[k]);
}

// Butterflies [from, to) of a level with C = 2^lvl butterflies per group: butterfly i pairs
// p = (i mod C) + 2 C floor(i / C) with p + C and uses the level's twiddle i mod C.

// The first levels (C = 1, 2) from butterfly i, a multiple of four, four at a time: four butterflies are eight
// neighbouring values, pairs (a b) for C = 1, groups (a0 a1 b0 b1) for C = 2, split into a and b vectors and put back
// together. Advances i past the butterflies done.
template <bool Forward>
VELORA_NOVA_FORCE_INLINE void firstLevelFours(float* re, float* im, int C, const float* wc, const float* ws, int& i,
                                              int to) noexcept
{
#if VELORA_NOVA_SSE
    const __m128 c = C == 1 ? _mm_set1_ps(wc[0]) : _mm_setr_ps(wc[0], wc[1], wc[0], wc[1]);
    const __m128 s = C == 1 ? _mm_set1_ps(ws[0]) : _mm_setr_ps(ws[0], ws[1], ws[0], ws[1]);
    auto split = [C](const float* x, __m128& a, __m128& b) {
        const __m128 v0 = _mm_loadu_ps(x), v1 = _mm_loadu_ps(x + 4);
        a = C == 1 ? _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0)) : _mm_movelh_ps(v0, v1);
        b = C == 1 ? _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1)) : _mm_movehl_ps(v1, v0);
    };
    auto merge = [C](float* x, __m128 a, __m128 b) {
        _mm_storeu_ps(x, C == 1 ? _mm_unpacklo_ps(a, b) : _mm_movelh_ps(a, b));
        _mm_storeu_ps(x + 4, C == 1 ? _mm_unpackhi_ps(a, b) : _mm_movehl_ps(b, a));
    };
    for (; i + 4 <= to; i += 4)
    {
        __m128 ar, br, ai, bi;
        split(re + 2 * i, ar, br);
        split(im + 2 * i, ai, bi);
        butterfly4<Forward>(ar, ai, br, bi, c, s);
        merge(re + 2 * i, ar, br);
        merge(im + 2 * i, ai, bi);
    }
#else
    (void) re, (void) im, (void) C, (void) wc, (void) ws, (void) i, (void) to;
#endif
}

// Four butterflies side by side (SSE2), or one at a time.
template <bool Forward>
inline void butterflyLevelFour(float* re, float* im, const float* levelCos, const float* levelSin, int lvl, int from,
                               int to) noexcept
{
    const int C = 1 << lvl;
    const float* wc = levelCos + C;
    const float* ws = levelSin + C;
    int i = from;
    if (C <= 2 && (i & 3) == 0)
        firstLevelFours<Forward>(re, im, C, wc, ws, i, to);
    while (i < to)
    {
        const int j = i & (C - 1);
        const int n = std::min(C - j, to - i);
        butterflyRun<Forward>(re, im, ((i >> lvl) << (lvl + 1)) + j, C, wc + j, ws + j, n);
        i += n;
    }
}

// Two levels at once: the four values x0..x3 = base + {0, 1, 2, 3} Q of a group go through both levels' butterflies
// while they are loaded, exactly as two passes would treat them (Q = 2^lowerLevel). Forward (decimation in frequency):
// (x0, x2) and (x1, x3) with the upper level's twiddles j and j + Q, then (x0, x1) and (x2, x3) with the lower level's
// twiddle j. Inverse (decimation in time): (x0, x1) and (x2, x3) with the lower level's twiddle j, then (x0, x2) and
// (x1, x3) with the upper level's twiddles j and j + Q. A run is the units of one group, from twiddle j0 on.
struct PairRun
{
    float* re;
    float* im;
    const float* lowC;
    const float* lowS;
    const float* upC;
    const float* upS;
    int Q, base, j0;
};

// Units k .. n - 1 of a run: four side by side, then one at a time.
template <bool Forward>
VELORA_NOVA_FORCE_INLINE void pairRunFour(const PairRun& p, int k, int n) noexcept
{
    const int Q = p.Q;
#if VELORA_NOVA_SSE
    for (; k + 4 <= n; k += 4)
    {
        float* r = p.re + p.base + k;
        float* m = p.im + p.base + k;
        const int j = p.j0 + k;
        __m128 r0 = _mm_loadu_ps(r), r1 = _mm_loadu_ps(r + Q);
        __m128 r2 = _mm_loadu_ps(r + 2 * Q), r3 = _mm_loadu_ps(r + 3 * Q);
        __m128 m0 = _mm_loadu_ps(m), m1 = _mm_loadu_ps(m + Q);
        __m128 m2 = _mm_loadu_ps(m + 2 * Q), m3 = _mm_loadu_ps(m + 3 * Q);
        const __m128 lc = _mm_loadu_ps(p.lowC + j), ls = _mm_loadu_ps(p.lowS + j);
        const __m128 uc0 = _mm_loadu_ps(p.upC + j), us0 = _mm_loadu_ps(p.upS + j);
        const __m128 uc1 = _mm_loadu_ps(p.upC + j + Q), us1 = _mm_loadu_ps(p.upS + j + Q);
        if (Forward)
        {
            butterfly4<true>(r0, m0, r2, m2, uc0, us0);
            butterfly4<true>(r1, m1, r3, m3, uc1, us1);
        }
        butterfly4<Forward>(r0, m0, r1, m1, lc, ls);
        butterfly4<Forward>(r2, m2, r3, m3, lc, ls);
        if (! Forward)
        {
            butterfly4<false>(r0, m0, r2, m2, uc0, us0);
            butterfly4<false>(r1, m1, r3, m3, uc1, us1);
        }
        _mm_storeu_ps(r, r0);
        _mm_storeu_ps(r + Q, r1);
        _mm_storeu_ps(r + 2 * Q, r2);
        _mm_storeu_ps(r + 3 * Q, r3);
        _mm_storeu_ps(m, m0);
        _mm_storeu_ps(m + Q, m1);
        _mm_storeu_ps(m + 2 * Q, m2);
        _mm_storeu_ps(m + 3 * Q, m3);
    }
#endif
    for (; k < n; ++k)
    {
        const int x = p.base + k, j = p.j0 + k;
        if (Forward)
        {
            butterfly<true>(p.re, p.im, x, x + 2 * Q, p.upC[j], p.upS[j]);
            butterfly<true>(p.re, p.im, x + Q, x + 3 * Q, p.upC[j + Q], p.upS[j + Q]);
        }
        butterfly<Forward>(p.re, p.im, x, x + Q, p.lowC[j], p.lowS[j]);
        butterfly<Forward>(p.re, p.im, x + 2 * Q, x + 3 * Q, p.lowC[j], p.lowS[j]);
        if (! Forward)
        {
            butterfly<false>(p.re, p.im, x, x + 2 * Q, p.upC[j], p.upS[j]);
            butterfly<false>(p.re, p.im, x + Q, x + 3 * Q, p.upC[j + Q], p.upS[j + Q]);
        }
    }
}

// The first run of the units [u, to) of a pair with Q = 2^lowerLevel >= 4; returns its length.
inline int pairRunAt(PairRun& p, int lowerLevel, int u, int to) noexcept
{
    p.j0 = u & (p.Q - 1);
    p.base = ((u >> lowerLevel) << (lowerLevel + 2)) + p.j0;
    return std::min(p.Q - p.j0, to - u);
}

inline PairRun pairRuns(float* re, float* im, const float* levelCos, const float* levelSin, int lowerLevel) noexcept
{
    const int Q = 1 << lowerLevel;
    return { re, im, levelCos + Q, levelSin + Q, levelCos + 2 * Q, levelSin + 2 * Q, Q, 0, 0 };
}

// The units [from, to) of a pair of levels, four butterflies side by side (SSE2) or one at a time.
template <bool Forward>
inline void butterflyPairFour(float* re, float* im, const float* levelCos, const float* levelSin, int lowerLevel,
                              int from, int to) noexcept
{
    PairRun p = pairRuns(re, im, levelCos, levelSin, lowerLevel);
    for (int u = from, n = 0; u < to; u += n)
    {
        n = pairRunAt(p, lowerLevel, u, to);
        pairRunFour<Forward>(p, 0, n);
    }
}

#if VELORA_NOVA_WIDE
namespace detail
{
// Read once when the library loads, so the render thread only ever reads a constant.
inline const bool kAvx = (__builtin_cpu_init(), __builtin_cpu_supports("avx") != 0);
inline const bool kAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);

// butterfly4 on eight lanes: the same operations per lane (AVX without fused multiply-adds).
template <bool Forward>
VELORA_NOVA_INLINE_AVX void butterfly8(__m256& ar, __m256& ai, __m256& br, __m256& bi, __m256 c, __m256 s) noexcept
{
    if (Forward)
    {
        const __m256 dr = _mm256_sub_ps(ar, br), di = _mm256_sub_ps(ai, bi);
        ar = _mm256_add_ps(ar, br);
        ai = _mm256_add_ps(ai, bi);
        br = _mm256_add_ps(_mm256_mul_ps(dr, c), _mm256_mul_ps(di, s));
        bi = _mm256_sub_ps(_mm256_mul_ps(di, c), _mm256_mul_ps(dr, s));
    }
    else
    {
        const __m256 vr = _mm256_sub_ps(_mm256_mul_ps(br, c), _mm256_mul_ps(bi, s));
        const __m256 vi = _mm256_add_ps(_mm256_mul_ps(bi, c), _mm256_mul_ps(br, s));
        br = _mm256_sub_ps(ar, vr);
        bi = _mm256_sub_ps(ai, vi);
        ar = _mm256_add_ps(ar, vr);
        ai = _mm256_add_ps(ai, vi);
    }
}

template <bool Forward>
VELORA_NOVA_INLINE_AVX void pairRunEight(const PairRun& p, int n) noexcept
{
    const int Q = p.Q;
    int k = 0;
    for (; k + 8 <= n; k += 8)
    {
        float* r = p.re + p.base + k;
        float* m = p.im + p.base + k;
        const int j = p.j0 + k;
        __m256 r0 = _mm256_loadu_ps(r), r1 = _mm256_loadu_ps(r + Q);
        __m256 r2 = _mm256_loadu_ps(r + 2 * Q), r3 = _mm256_loadu_ps(r + 3 * Q);
        __m256 m0 = _mm256_loadu_ps(m), m1 = _mm256_loadu_ps(m + Q);
        __m256 m2 = _mm256_loadu_ps(m + 2 * Q), m3 = _mm256_loadu_ps(m + 3 * Q);
        const __m256 lc = _mm256_loadu_ps(p.lowC + j), ls = _mm256_loadu_ps(p.lowS + j);
        const __m256 uc0 = _mm256_loadu_ps(p.upC + j), us0 = _mm256_loadu_ps(p.upS + j);
        const __m256 uc1 = _mm256_loadu_ps(p.upC + j + Q), us1 = _mm256_loadu_ps(p.upS + j + Q);
        if (Forward)
        {
            butterfly8<true>(r0, m0, r2, m2, uc0, us0);
            butterfly8<true>(r1, m1, r3, m3, uc1, us1);
        }
        butterfly8<Forward>(r0, m0, r1, m1, lc, ls);
        butterfly8<Forward>(r2, m2, r3, m3, lc, ls);
        if (! Forward)
        {
            butterfly8<false>(r0, m0, r2, m2, uc0, us0);
            butterfly8<false>(r1, m1, r3, m3, uc1, us1);
        }
        _mm256_storeu_ps(r, r0);
        _mm256_storeu_ps(r + Q, r1);
        _mm256_storeu_ps(r + 2 * Q, r2);
        _mm256_storeu_ps(r + 3 * Q, r3);
        _mm256_storeu_ps(m, m0);
        _mm256_storeu_ps(m + Q, m1);
        _mm256_storeu_ps(m + 2 * Q, m2);
        _mm256_storeu_ps(m + 3 * Q, m3);
    }
    pairRunFour<Forward>(p, k, n);
}

// Eight lanes from two 4-value halves, and back.
VELORA_NOVA_INLINE_AVX __m256 loadHalves(const float* lo, const float* hi) noexcept
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(lo)), _mm_loadu_ps(hi), 1);
}
VELORA_NOVA_INLINE_AVX void storeHalves(float* lo, float* hi, __m256 v) noexcept
{
    _mm_storeu_ps(lo, _mm256_castps256_ps128(v));
    _mm_storeu_ps(hi, _mm256_extractf128_ps(v, 1));
}

// Q = 4: a group is one run of four units, so two neighbouring groups (16 values apart) share the eight lanes; both
// use the twiddles 0 .. 3. Units [u, to) with u a multiple of four; advances u past the pairs of groups done.
template <bool Forward>
VELORA_NOVA_INLINE_AVX void pairGroupsOfFour(PairRun& p, int& u, int to) noexcept
{
    const __m256 lc = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p.lowC));
    const __m256 ls = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p.lowS));
    const __m256 uc0 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p.upC));
    const __m256 us0 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p.upS));
    const __m256 uc1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p.upC + 4));
    const __m256 us1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p.upS + 4));
    for (; u + 8 <= to; u += 8)
    {
        float* r = p.re + 4 * u;
        float* m = p.im + 4 * u;
        __m256 r0 = loadHalves(r, r + 16), r1 = loadHalves(r + 4, r + 20);
        __m256 r2 = loadHalves(r + 8, r + 24), r3 = loadHalves(r + 12, r + 28);
        __m256 m0 = loadHalves(m, m + 16), m1 = loadHalves(m + 4, m + 20);
        __m256 m2 = loadHalves(m + 8, m + 24), m3 = loadHalves(m + 12, m + 28);
        if (Forward)
        {
            butterfly8<true>(r0, m0, r2, m2, uc0, us0);
            butterfly8<true>(r1, m1, r3, m3, uc1, us1);
        }
        butterfly8<Forward>(r0, m0, r1, m1, lc, ls);
        butterfly8<Forward>(r2, m2, r3, m3, lc, ls);
        if (! Forward)
        {
            butterfly8<false>(r0, m0, r2, m2, uc0, us0);
            butterfly8<false>(r1, m1, r3, m3, uc1, us1);
        }
        storeHalves(r, r + 16, r0);
        storeHalves(r + 4, r + 20, r1);
        storeHalves(r + 8, r + 24, r2);
        storeHalves(r + 12, r + 28, r3);
        storeHalves(m, m + 16, m0);
        storeHalves(m + 4, m + 20, m1);
        storeHalves(m + 8, m + 24, m2);
        storeHalves(m + 12, m + 28, m3);
    }
}

// butterflyRun with eight butterflies side by side first.
template <bool Forward>
VELORA_NOVA_INLINE_AVX void butterflyRunEight(float* re, float* im, int a, int C, const float* wc, const float* ws,
                                              int n) noexcept
{
    int k = 0;
    for (; k + 8 <= n; k += 8)
    {
        float* ra = re + a + k;
        float* ia = im + a + k;
        __m256 ar = _mm256_loadu_ps(ra), ai = _mm256_loadu_ps(ia);
        __m256 br = _mm256_loadu_ps(ra + C), bi = _mm256_loadu_ps(ia + C);
        butterfly8<Forward>(ar, ai, br, bi, _mm256_loadu_ps(wc + k), _mm256_loadu_ps(ws + k));
        _mm256_storeu_ps(ra, ar);
        _mm256_storeu_ps(ia, ai);
        _mm256_storeu_ps(ra + C, br);
        _mm256_storeu_ps(ia + C, bi);
    }
    butterflyRun<Forward>(re, im, a, C, wc, ws, n, k);
}

// firstLevelFours eight at a time: sixteen neighbouring values, split within each 128-bit half as the four-lane form
// splits eight (the lanes end up in another order, but each butterfly keeps its own values and twiddles).
template <bool Forward>
VELORA_NOVA_INLINE_AVX void firstLevelEights(float* re, float* im, int C, const float* wc, const float* ws, int& i,
                                             int to) noexcept
{
    const __m256 c = C == 1 ? _mm256_set1_ps(wc[0])
                            : _mm256_setr_ps(wc[0], wc[1], wc[0], wc[1], wc[0], wc[1], wc[0], wc[1]);
    const __m256 s = C == 1 ? _mm256_set1_ps(ws[0])
                            : _mm256_setr_ps(ws[0], ws[1], ws[0], ws[1], ws[0], ws[1], ws[0], ws[1]);
    auto split = [C](const float* x, __m256& a, __m256& b) VELORA_NOVA_LAMBDA_AVX {
        const __m256 v0 = _mm256_loadu_ps(x), v1 = _mm256_loadu_ps(x + 8);
        a = C == 1 ? _mm256_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0))
                   : _mm256_shuffle_ps(v0, v1, _MM_SHUFFLE(1, 0, 1, 0));
        b = C == 1 ? _mm256_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1))
                   : _mm256_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 2, 3, 2));
    };
    auto merge = [C](float* x, __m256 a, __m256 b) VELORA_NOVA_LAMBDA_AVX {
        _mm256_storeu_ps(x, C == 1 ? _mm256_unpacklo_ps(a, b) : _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm256_storeu_ps(x + 8, C == 1 ? _mm256_unpackhi_ps(a, b) : _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2)));
    };
    for (; i + 8 <= to; i += 8)
    {
        __m256 ar, br, ai, bi;
        split(re + 2 * i, ar, br);
        split(im + 2 * i, ai, bi);
        butterfly8<Forward>(ar, ai, br, bi, c, s);
        merge(re + 2 * i, ar, br);
        merge(im + 2 * i, ai, bi);
    }
    firstLevelFours<Forward>(re, im, C, wc, ws, i, to);
}
} // namespace detail

// Whether this CPU (and its operating system) runs the eight-lane butterflies.
inline bool eightLanesAvailable() noexcept { return detail::kAvx; }
// Whether it also runs AVX2 (the integer and blend instructions of the spectral stage's lanes).
inline bool twoFiftySixBitIntegersAvailable() noexcept { return detail::kAvx2; }

// butterflyPairFour with eight butterflies side by side; the same bits. Only where eightLanesAvailable().
template <bool Forward>
VELORA_NOVA_AVX void butterflyPairEight(float* re, float* im, const float* levelCos, const float* levelSin,
                                        int lowerLevel, int from, int to) noexcept
{
    PairRun p = pairRuns(re, im, levelCos, levelSin, lowerLevel);
    int u = from;
    if (p.Q == 4 && (u & 3) == 0)
        detail::pairGroupsOfFour<Forward>(p, u, to);
    for (int n = 0; u < to; u += n)
    {
        n = pairRunAt(p, lowerLevel, u, to);
        detail::pairRunEight<Forward>(p, n);
    }
}

// butterflyLevelFour with eight butterflies side by side; the same bits. Only where eightLanesAvailable().
template <bool Forward>
VELORA_NOVA_AVX void butterflyLevelEight(float* re, float* im, const float* levelCos, const float* levelSin, int lvl,
                                         int from, int to) noexcept
{
    const int C = 1 << lvl;
    const float* wc = levelCos + C;
    const float* ws = levelSin + C;
    int i = from;
    if (C <= 2 && (i & 3) == 0)
        detail::firstLevelEights<Forward>(re, im, C, wc, ws, i, to);
    while (i < to)
    {
        const int j = i & (C - 1);
        const int n = std::min(C - j, to - i);
        detail::butterflyRunEight<Forward>(re, im, ((i >> lvl) << (lvl + 1)) + j, C, wc + j, ws + j, n);
        i += n;
    }
}
#endif

// Butterflies [from, to) of one level, eight side by side where the CPU has AVX, else four.
template <bool Forward>
inline void butterflyLevel(float* re, float* im, const float* levelCos, const float* levelSin, int lvl, int from,
                           int to) noexcept
{
#if VELORA_NOVA_WIDE
    if (eightLanesAvailable())
    {
        butterflyLevelEight<Forward>(re, im, levelCos, levelSin, lvl, from, to);
        return;
    }
#endif
    butterflyLevelFour<Forward>(re, im, levelCos, levelSin, lvl, from, to);
}

// The units [from, to) of a pair of levels, eight side by side where the CPU has AVX, else four.
template <bool Forward>
inline void butterflyPair(float* re, float* im, const float* levelCos, const float* levelSin, int lowerLevel, int from,
                          int to) noexcept
{
#if VELORA_NOVA_WIDE
    if (eightLanesAvailable())
    {
        butterflyPairEight<Forward>(re, im, levelCos, levelSin, lowerLevel, from, to);
        return;
    }
#endif
    butterflyPairFour<Forward>(re, im, levelCos, levelSin, lowerLevel, from, to);
}

// The window and the overlap-add of a frame: dst[k] = src[k] * w[k] for k = from .. n - 1.
VELORA_NOVA_FORCE_INLINE void windowFour(float* dst, const float* src, const float* w, int n, int k = 0) noexcept
{
#if VELORA_NOVA_SSE
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps(dst + k, _mm_mul_ps(_mm_loadu_ps(src + k), _mm_loadu_ps(w + k)));
#endif
    for (; k < n; ++k)
        dst[k] = src[k] * w[k];
}

// acc[k] += x[k] * (w[k] * scale) for k = from .. n - 1.
VELORA_NOVA_FORCE_INLINE void overlapAddFour(float* acc, const float* x, const float* w, float scale, int n,
                                             int k = 0) noexcept
{
#if VELORA_NOVA_SSE
    const __m128 sc = _mm_set1_ps(scale);
    for (; k + 4 <= n; k += 4)
    {
        const __m128 g = _mm_mul_ps(_mm_loadu_ps(w + k), sc);
        _mm_storeu_ps(acc + k, _mm_add_ps(_mm_loadu_ps(acc + k), _mm_mul_ps(_mm_loadu_ps(x + k), g)));
    }
#endif
    for (; k < n; ++k)
        acc[k] += x[k] * (w[k] * scale);
}

#if VELORA_NOVA_WIDE
// The same operations eight lanes at a time (both channels of a run). Only where eightLanesAvailable().
inline VELORA_NOVA_AVX void windowEight(float* dstL, float* dstR, const float* srcL, const float* srcR, const float* w,
                                        int n) noexcept
{
    int k = 0;
    for (; k + 8 <= n; k += 8)
    {
        const __m256 wk = _mm256_loadu_ps(w + k);
        _mm256_storeu_ps(dstL + k, _mm256_mul_ps(_mm256_loadu_ps(srcL + k), wk));
        _mm256_storeu_ps(dstR + k, _mm256_mul_ps(_mm256_loadu_ps(srcR + k), wk));
    }
    windowFour(dstL, srcL, w, n, k);
    windowFour(dstR, srcR, w, n, k);
}

inline VELORA_NOVA_AVX void overlapAddEight(float* accL, float* accR, const float* xL, const float* xR, const float* w,
                                            float scale, int n) noexcept
{
    const __m256 sc = _mm256_set1_ps(scale);
    int k = 0;
    for (; k + 8 <= n; k += 8)
    {
        const __m256 g = _mm256_mul_ps(_mm256_loadu_ps(w + k), sc);
        _mm256_storeu_ps(accL + k, _mm256_add_ps(_mm256_loadu_ps(accL + k), _mm256_mul_ps(_mm256_loadu_ps(xL + k), g)));
        _mm256_storeu_ps(accR + k, _mm256_add_ps(_mm256_loadu_ps(accR + k), _mm256_mul_ps(_mm256_loadu_ps(xR + k), g)));
    }
    overlapAddFour(accL, xL, w, scale, n, k);
    overlapAddFour(accR, xR, w, scale, n, k);
}
#endif

// Both channels of a run through the window.
inline void windowRun(float* dstL, float* dstR, const float* srcL, const float* srcR, const float* w, int n) noexcept
{
#if VELORA_NOVA_WIDE
    if (eightLanesAvailable())
    {
        windowEight(dstL, dstR, srcL, srcR, w, n);
        return;
    }
#endif
    windowFour(dstL, srcL, w, n);
    windowFour(dstR, srcR, w, n);
}

// Both channels of a run, windowed and scaled, added into the output rings.
inline void overlapAddRun(float* accL, float* accR, const float* xL, const float* xR, const float* w, float scale,
                          int n) noexcept
{
#if VELORA_NOVA_WIDE
    if (eightLanesAvailable())
    {
        overlapAddEight(accL, accR, xL, xR, w, scale, n);
        return;
    }
#endif
    overlapAddFour(accL, xL, w, scale, n);
    overlapAddFour(accR, xR, w, scale, n);
}

} // namespace fft
} // namespace VeloraNova
