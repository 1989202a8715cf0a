#pragma once

// The radix-2 transform of the spectral cloud band, in place on a real and an imaginary array: butterflies one at a
// time, four side by side, a run of a level and two levels at once. The cloud band calls them a slice at a time, so a
// frame's transform spreads over many samples. Forward is decimation in frequency (bit-reversed output), inverse is
// decimation in time (bit-reversed input).

#include "dsp/nova/NovaCommon.h"

#include <algorithm>

namespace VeloraNova
{
namespace fft
{

// The butterflies below do exactly the arithmetic of the one-at-a-time loop, in the same order per value, so the
// vector paths give bit-identical results (no fused multiply-add: the builds target plain SSE2).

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

// n butterflies on a .. a + n - 1 against a + C .. with the twiddles wc/ws[0 .. n - 1].
template <bool Forward>
inline void butterflyRun(float* re, float* im, int a, int C, const float* wc, const float* ws, int n) noexcept
{
    int k = 0;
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
template <bool Forward>
inline void butterflyLevel(float* re, float* im, const float* levelCos, const float* levelSin, int lvl, int from,
                           int to) noexcept
{
    const int C = 1 << lvl;
    const float* wc = levelCos + C;
    const float* ws = levelSin + C;
    int i = from;
#if VELORA_NOVA_SSE
    if (C <= 2 && (i & 3) == 0)
    {
        // Four butterflies from a multiple of four are eight neighbouring values: pairs (a b) for C = 1, groups
        // (a0 a1 b0 b1) for C = 2; they are split into a and b vectors and put back together.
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
    }
#endif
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
// (x1, x3) with the upper level's twiddles j and j + Q. Runs the units [from, to), Q >= 4.
template <bool Forward>
inline void butterflyPair(float* re, float* im, const float* levelCos, const float* levelSin, int lowerLevel,
                          int from, int to) noexcept
{
    const int Q = 1 << lowerLevel;
    const float* lowC = levelCos + Q;
    const float* lowS = levelSin + Q;
    const float* upC = levelCos + 2 * Q;
    const float* upS = levelSin + 2 * Q;
    for (int u = from; u < to;)
    {
        const int j0 = u & (Q - 1);
        const int n = std::min(Q - j0, to - u);
        const int base = ((u >> lowerLevel) << (lowerLevel + 2)) + j0;
        int k = 0;
#if VELORA_NOVA_SSE
        for (; k + 4 <= n; k += 4)
        {
            float* r = re + base + k;
            float* m = im + base + k;
            const int j = j0 + k;
            __m128 r0 = _mm_loadu_ps(r), r1 = _mm_loadu_ps(r + Q);
            __m128 r2 = _mm_loadu_ps(r + 2 * Q), r3 = _mm_loadu_ps(r + 3 * Q);
            __m128 m0 = _mm_loadu_ps(m), m1 = _mm_loadu_ps(m + Q);
            __m128 m2 = _mm_loadu_ps(m + 2 * Q), m3 = _mm_loadu_ps(m + 3 * Q);
            const __m128 lc = _mm_loadu_ps(lowC + j), ls = _mm_loadu_ps(lowS + j);
            const __m128 uc0 = _mm_loadu_ps(upC + j), us0 = _mm_loadu_ps(upS + j);
            const __m128 uc1 = _mm_loadu_ps(upC + j + Q), us1 = _mm_loadu_ps(upS + j + Q);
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
            const int x = base + k, j = j0 + k;
            if (Forward)
            {
                butterfly<true>(re, im, x, x + 2 * Q, upC[j], upS[j]);
                butterfly<true>(re, im, x + Q, x + 3 * Q, upC[j + Q], upS[j + Q]);
            }
            butterfly<Forward>(re, im, x, x + Q, lowC[j], lowS[j]);
            butterfly<Forward>(re, im, x + 2 * Q, x + 3 * Q, lowC[j], lowS[j]);
            if (! Forward)
            {
                butterfly<false>(re, im, x, x + 2 * Q, upC[j], upS[j]);
                butterfly<false>(re, im, x + Q, x + 3 * Q, upC[j + Q], upS[j + Q]);
            }
        }
        u += n;
    }
}

} // namespace fft
} // namespace VeloraNova
