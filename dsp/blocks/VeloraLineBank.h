#pragma once

// Delay lines, allpasses and one-poles run side by side, for the tanks whose eight lines do the same work each sample
// and the tap clusters that read many delays at once. Every lane computes exactly what the single-line calls compute
// (the same float operations in the same order, four lanes per SSE instruction), so a tank run here gives
// bit-identical results. SSE2 has no gather: the four taps of each lane come in as one unaligned load and are
// transposed. The lines must be ready (isReady()) unless a function says otherwise; builds without SSE2 run the
// single-line calls.

#include "dsp/blocks/Filters.h"
#include "dsp/blocks/Sanitize.h"
#include "dsp/blocks/TankCopies.h"
#include "dsp/blocks/VeloraDelayLine.h"

#include <cfloat>
#include <cmath>
#include <cstddef>

// The engine's one SSE2 switch (FastMath.h), so every lane helper used here exists whenever this path is built.
#define VELORA_LINE_BANK_SSE VELORA_HAS_SSE2

namespace VeloraLineBank
{
constexpr int kLanes = 8;

#if VELORA_LINE_BANK_SSE
inline __m128 catmullRom4(__m128 xm1, __m128 x0, __m128 x1, __m128 x2, __m128 f) noexcept
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 c1 = _mm_mul_ps(half, _mm_sub_ps(x1, xm1));
    const __m128 c2 = _mm_sub_ps(
        _mm_add_ps(_mm_sub_ps(xm1, _mm_mul_ps(_mm_set1_ps(2.5f), x0)), _mm_mul_ps(_mm_set1_ps(2.0f), x1)),
        _mm_mul_ps(half, x2));
    const __m128 c3 = _mm_add_ps(_mm_mul_ps(half, _mm_sub_ps(x2, xm1)),
                                 _mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(x0, x1)));
    const __m128 p = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, f), c2), f), c1);
    return _mm_add_ps(_mm_mul_ps(p, f), x0);
}
#endif

// x[i] = sanitize(x[i]).
inline void sanitize8(float (&x)[kLanes]) noexcept
{
#if VELORA_LINE_BANK_SSE
    _mm_storeu_ps(x, sanitizeLanes(_mm_loadu_ps(x)));
    _mm_storeu_ps(x + 4, sanitizeLanes(_mm_loadu_ps(x + 4)));
#else
    for (float& v : x)
        v = sanitize(v);
#endif
}

namespace Detail
{
#if VELORA_LINE_BANK_SSE
// readReady() of four lanes whose delays all interpolate (above kMinInterpolatedDelay and finite): interpolationTaps()
// with the index arithmetic on four lanes at once and the four taps of a lane fetched as one vector, when no lane's
// taps wrap round its ring (the usual case); otherwise the lanes fetch their taps one by one.
template <class LineAt> VELORA_ALWAYS_INLINE __m128 interpolate4Inline(LineAt line, const float* delay) noexcept
{
    const VeloraDelayLine& l0 = line(0);
    const VeloraDelayLine& l1 = line(1);
    const VeloraDelayLine& l2 = line(2);
    const VeloraDelayLine& l3 = line(3);
    // Built in registers rather than stored and reloaded, which would stall on the store: each line's size and write
    // index side by side in one 64-bit load, then sorted into one vector of each.
    static_assert(offsetof(VeloraDelayLine, writeIndex) == offsetof(VeloraDelayLine, size) + sizeof(int),
                  "a line's size and write index are read as one pair");
    const __m128 low = _mm_castsi128_ps(
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&l0.size)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&l1.size))));
    const __m128 high = _mm_castsi128_ps(
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&l2.size)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&l3.size))));
    const __m128i sizes = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i writeIndices = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i zero = _mm_setzero_si128();
    const __m128 dc = _mm_min_ps(_mm_loadu_ps(delay), _mm_cvtepi32_ps(_mm_sub_epi32(sizes, _mm_set1_epi32(4))));
    const __m128i whole = _mm_cvttps_epi32(dc);
    const __m128 frac = _mm_sub_ps(dc, _mm_cvtepi32_ps(whole));
    const __m128 fractional = _mm_cmpgt_ps(frac, _mm_setzero_ps());
    const __m128 f = _mm_and_ps(fractional, _mm_sub_ps(_mm_set1_ps(1.0f), frac));
    // writeIndex - 1 - whole, one further back when there is a fraction (the mask is -1 there), wrapped once.
    __m128i i = _mm_sub_epi32(_mm_sub_epi32(writeIndices, _mm_set1_epi32(1)), whole);
    i = _mm_add_epi32(i, _mm_castps_si128(fractional));
    i = _mm_add_epi32(i, _mm_and_si128(_mm_cmplt_epi32(i, zero), sizes));
    const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(i, zero),
                                         _mm_cmplt_epi32(i, _mm_sub_epi32(sizes, _mm_set1_epi32(2))));
    __m128 xm1, x0, x1, x2;
    if (_mm_movemask_ps(_mm_castsi128_ps(inside)) == 0xF)
    {
        alignas(16) int index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), i);
        xm1 = _mm_loadu_ps(l0.buffer.data() + index[0] - 1);
        x0 = _mm_loadu_ps(l1.buffer.data() + index[1] - 1);
        x1 = _mm_loadu_ps(l2.buffer.data() + index[2] - 1);
        x2 = _mm_loadu_ps(l3.buffer.data() + index[3] - 1);
        _MM_TRANSPOSE4_PS(xm1, x0, x1, x2);
        // Below one sample of delay the fourth tap holds the newest sample.
        const __m128 hold = _mm_and_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(whole, zero)), fractional);
        x2 = _mm_or_ps(_mm_and_ps(hold, x1), _mm_andnot_ps(hold, x2));
    }
    else
    {
        alignas(16) float a[4], b[4], c[4], d[4], unused;
        for (int k = 0; k < 4; ++k)
            line(k).interpolationTaps(delay[k], a[k], b[k], c[k], d[k], unused);
        xm1 = _mm_load_ps(a);
        x0 = _mm_load_ps(b);
        x1 = _mm_load_ps(c);
        x2 = _mm_load_ps(d);
    }
    return catmullRom4(xm1, x0, x1, x2, f);
}

// The same, left for the compiler to call or inline.
template <class LineAt> inline __m128 interpolate4(LineAt line, const float* delay) noexcept
{
    return interpolate4Inline(line, delay);
}
#endif

// out[i] = line(i).readReady(delay[i]) for n lanes, n a multiple of 4 and at most Capacity.
template <int Capacity, class LineAt> inline void readLanes(LineAt line, const float* delay, float* out, int n) noexcept
{
#if VELORA_LINE_BANK_SSE
    const __m128 lo = _mm_set1_ps(VeloraDelayLine::kMinInterpolatedDelay);
    const __m128 hi = _mm_set1_ps(FLT_MAX);
    int interpolated = 0xF;
    for (int h = 0; h < n; h += 4)
    {
        const __m128 d = _mm_loadu_ps(delay + h);
        interpolated &= _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(d, lo), _mm_cmple_ps(d, hi)));
    }
    if (interpolated == 0xF)
    {
        for (int h = 0; h < n; h += 4)
            _mm_storeu_ps(out + h,
                          interpolate4([&line, h](int i) -> const VeloraDelayLine& { return line(h + i); }, delay + h));
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        out[i] = line(i).readReady(delay[i]);
}

template <int N, class LineAt> inline void read(LineAt line, const float* delay, float* out) noexcept
{
    static_assert(N % 4 == 0, "whole SSE lanes");
    readLanes<N>(line, delay, out, N);
}

// x[i] = ap(i).processReady(x[i], delay[i], g[i]) for N different allpasses.
template <int N, class AllpassAt>
inline void allpass(AllpassAt ap, float* x, const float* delay, const float* g) noexcept
{
#if VELORA_LINE_BANK_SSE
    alignas(16) float delayed[N];
    read<N>([&ap](int i) -> const VeloraDelayLine& { return ap(i); }, delay, delayed);
    alignas(16) float stored[N];
    for (int h = 0; h < N; h += 4)
    {
        const __m128 gv = _mm_loadu_ps(g + h);
        const __m128 dv = _mm_load_ps(delayed + h);
        const __m128 v = sanitizeLanes(_mm_sub_ps(_mm_loadu_ps(x + h), _mm_mul_ps(gv, dv)));
        _mm_store_ps(stored + h, v);
        _mm_storeu_ps(x + h, _mm_add_ps(dv, _mm_mul_ps(gv, v)));
    }
    for (int i = 0; i < N; ++i)
        ap(i).writeSanitised(stored[i]);
#else
    for (int i = 0; i < N; ++i)
        x[i] = ap(i).processReady(x[i], delay[i], g[i]);
#endif
}
} // namespace Detail

// out[i] = lines[i].readReady(delay[i]) for eight consecutive lines.
template <class Line> inline void read8(const Line* lines, const float (&delay)[kLanes], float (&out)[kLanes]) noexcept
{
    Detail::read<kLanes>([lines](int i) -> const VeloraDelayLine& { return lines[i]; }, delay, out);
}

// Taps of two lines: out[i] = first.readReady(delay[i]) for i < N / 2, second.readReady(delay[i]) above
// (N / 2 taps per line, N a multiple of 4).
template <int N>
inline void readPair(const VeloraDelayLine& first, const VeloraDelayLine& second, const float (&delay)[N],
                     float (&out)[N]) noexcept
{
    static_assert(N % 4 == 0, "whole SSE lanes");
    Detail::read<N>([&first, &second](int i) -> const VeloraDelayLine& { return i < N / 2 ? first : second; }, delay,
                    out);
}

// readPair() when both lines are ready, else the checked single reads (silence from a line never sized).
template <int N>
inline void readPairChecked(const VeloraDelayLine& first, const VeloraDelayLine& second, const float (&delay)[N],
                            float (&out)[N]) noexcept
{
    if (first.isReady() && second.isReady())
        readPair(first, second, delay, out);
    else
        for (int i = 0; i < N; ++i)
            out[i] = (i < N / 2 ? first : second).read(delay[i]);
}

// write() and VeloraAllpass::process() for a caller that has already tested the line's readiness.
VELORA_ALWAYS_INLINE void write(VeloraDelayLine& line, float x, bool ready) noexcept
{
    if (ready)
        line.writeReady(x);
    else
        line.write(x);
}

VELORA_ALWAYS_INLINE float allpass(VeloraAllpass& ap, float x, float delaySamples, float g, bool ready) noexcept
{
    return ready ? ap.processReady(x, delaySamples, g) : ap.process(x, delaySamples, g);
}

// x0 = first.processReady(sanitize(x0), delay0, g0) and x1 = second.processReady(sanitize(x1), delay1, g1): two
// allpasses side by side (each line's taps are fetched twice, in lanes 2 and 3 too, and those lanes are not used).
// Inlined whole, so the AVX2 copies run it in their own instruction set.
VELORA_ALWAYS_INLINE void allpass2(VeloraAllpass& first, VeloraAllpass& second, float& x0, float& x1, float delay0,
                                   float delay1, float g0, float g1) noexcept
{
#if VELORA_LINE_BANK_SSE
    const auto interpolates = [](float d) { return d > VeloraDelayLine::kMinInterpolatedDelay && d <= FLT_MAX; };
    __m128 dv;
    if (interpolates(delay0) && interpolates(delay1))
    {
        alignas(16) const float delay[4] = { delay0, delay1, delay0, delay1 };
        dv = Detail::interpolate4Inline(
            [&first, &second](int i) -> const VeloraDelayLine& { return (i & 1) ? second : first; }, delay);
    }
    else
    {
        const float d0 = first.readReady(delay0), d1 = second.readReady(delay1);
        dv = _mm_setr_ps(d0, d1, d0, d1);
    }
    const __m128 gv = _mm_setr_ps(g0, g1, g0, g1);
    const __m128 v = sanitizeLanes(_mm_sub_ps(sanitizeLanes(_mm_setr_ps(x0, x1, x0, x1)), _mm_mul_ps(gv, dv)));
    alignas(16) float stored[4], out[4];
    _mm_store_ps(stored, v);
    _mm_store_ps(out, _mm_add_ps(dv, _mm_mul_ps(gv, v)));
    first.writeSanitised(stored[0]);
    second.writeSanitised(stored[1]);
    x0 = out[0];
    x1 = out[1];
#else
    x0 = first.processReady(sanitize(x0), delay0, g0);
    x1 = second.processReady(sanitize(x1), delay1, g1);
#endif
}

// x[i] = aps[i]->processReady(x[i], delay[i], g[i]) for four different allpasses anywhere.
inline void allpass4(VeloraAllpass* const (&aps)[4], float* x, const float (&delay)[4], const float (&g)[4]) noexcept
{
    Detail::allpass<4>([&aps](int i) -> VeloraAllpass& { return *aps[i]; }, x, delay, g);
}

// x[i] = aps[i].processReady(x[i], delay[i], g[i]) for eight consecutive allpasses.
inline void allpass8(VeloraAllpass* aps, float (&x)[kLanes], const float (&delay)[kLanes],
                     const float (&g)[kLanes]) noexcept
{
    Detail::allpass<kLanes>([aps](int i) -> VeloraAllpass& { return aps[i]; }, x, delay, g);
}

// The same with one coefficient for all eight.
inline void allpass8(VeloraAllpass* aps, float (&x)[kLanes], const float (&delay)[kLanes], float g) noexcept
{
    const float gains[kLanes] = { g, g, g, g, g, g, g, g };
    allpass8(aps, x, delay, gains);
}

// x[i] = filters[i].processLP(x[i], cutoffHz[i], sampleRate) (kHighPass false) or processHP (kHighPass true). Each
// filter's cached coefficient follows its cutoff as in updateCoefficient().
template <bool kHighPass>
inline void onePole8(OnePole6dB* filters, float (&x)[kLanes], const float (&cutoffHz)[kLanes],
                     float sampleRate) noexcept
{
#if VELORA_LINE_BANK_SSE
    // Four filters side by side are one 4 x 4 block of floats: transposed, each field is one vector.
    static_assert(sizeof(OnePole6dB) == 4 * sizeof(float) && offsetof(OnePole6dB, state) == 0
                      && offsetof(OnePole6dB, cachedHz) == sizeof(float)
                      && offsetof(OnePole6dB, cachedRate) == 2 * sizeof(float)
                      && offsetof(OnePole6dB, coef) == 3 * sizeof(float),
                  "OnePole6dB is read as four floats");
    const __m128 rate = _mm_set1_ps(sampleRate);
    for (int h = 0; h < kLanes; h += 4)
    {
        float* block = reinterpret_cast<float*>(filters + h);
        const __m128 hz = _mm_loadu_ps(cutoffHz + h);
        __m128 s = _mm_loadu_ps(block);
        __m128 cachedHz = _mm_loadu_ps(block + 4);
        __m128 cachedRate = _mm_loadu_ps(block + 8);
        __m128 coef = _mm_loadu_ps(block + 12);
        _MM_TRANSPOSE4_PS(s, cachedHz, cachedRate, coef);
        const __m128 current = _mm_and_ps(_mm_cmpeq_ps(cachedHz, hz), _mm_cmpeq_ps(cachedRate, rate));
        const bool moved = _mm_movemask_ps(current) != 0xF;
        if (moved)
        {
            // A cutoff or the rate moved: the lanes that moved take OnePole6dB::coefficientFor() of their new
            // settings, worked out side by side (a NaN falls to the slowest setting, as there).
            __m128 w = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(kTwoPiF), hz), rate);
            const __m128 slowest = _mm_set1_ps(0.0005f);
            const __m128 above = _mm_cmpgt_ps(w, slowest);
            w = _mm_or_ps(_mm_and_ps(above, w), _mm_andnot_ps(above, slowest));
            const __m128 fastest = _mm_set1_ps(0.99f);
            const __m128 over = _mm_cmpgt_ps(w, fastest);
            w = _mm_or_ps(_mm_and_ps(over, fastest), _mm_andnot_ps(over, w));
            const __m128 refreshed = _mm_div_ps(w, _mm_add_ps(_mm_set1_ps(1.0f), w));
            coef = _mm_or_ps(_mm_and_ps(current, coef), _mm_andnot_ps(current, refreshed));
            cachedHz = _mm_or_ps(_mm_and_ps(current, cachedHz), _mm_andnot_ps(current, hz));
            cachedRate = _mm_or_ps(_mm_and_ps(current, cachedRate), _mm_andnot_ps(current, rate));
        }
        const __m128 in = _mm_loadu_ps(x + h);
        const __m128 out = sanitizeLanes(_mm_add_ps(s, _mm_mul_ps(coef, _mm_sub_ps(sanitizeLanes(in), s))));
        if (moved)
        {
            // The four filters whole: state and cache.
            __m128 next = out;
            _MM_TRANSPOSE4_PS(next, cachedHz, cachedRate, coef);
            _mm_storeu_ps(block, next);
            _mm_storeu_ps(block + 4, cachedHz);
            _mm_storeu_ps(block + 8, cachedRate);
            _mm_storeu_ps(block + 12, coef);
        }
        else
        {
            alignas(16) float stored[4];
            _mm_store_ps(stored, out);
            for (int i = 0; i < 4; ++i)
                filters[h + i].state = stored[i];
        }
        if (kHighPass)
        {
            // A non-finite input passes as 0.
            const __m128 magnitude = _mm_and_ps(in, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
            const __m128 passed = _mm_and_ps(in, _mm_cmple_ps(magnitude, _mm_set1_ps(FLT_MAX)));
            _mm_storeu_ps(x + h, _mm_sub_ps(passed, out));
        }
        else
            _mm_storeu_ps(x + h, out);
    }
#else
    for (int i = 0; i < kLanes; ++i)
        x[i] = kHighPass ? filters[i].processHP(x[i], cutoffHz[i], sampleRate)
                         : filters[i].processLP(x[i], cutoffHz[i], sampleRate);
#endif
}

// The same with one cutoff for all eight.
template <bool kHighPass>
inline void onePole8(OnePole6dB* filters, float (&x)[kLanes], float cutoffHz, float sampleRate) noexcept
{
    const float cutoffs[kLanes] = { cutoffHz, cutoffHz, cutoffHz, cutoffHz, cutoffHz, cutoffHz, cutoffHz, cutoffHz };
    onePole8<kHighPass>(filters, x, cutoffs, sampleRate);
}

#if VELORA_TANK_WIDE
// The same reads and allpasses with eight lanes in one AVX2 register, for the AVX2 copies of the tanks (only they may
// call these). Each lane runs exactly the operations of the four-lane forms above, in the same order and without fused
// multiply-adds, so the results are the same bits.
namespace Detail
{
#define VELORA_LINE_BANK_AVX2 __attribute__((target("avx2")))

VELORA_LINE_BANK_AVX2 inline __m256 sanitize8Lanes(__m256 x) noexcept
{
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-kSanitizeLimit)),
                                         _mm256_set1_ps(kSanitizeLimit));
    const __m256 magnitude = _mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
    return _mm256_and_ps(clamped, _mm256_cmp_ps(magnitude, _mm256_set1_ps(FLT_MAX), _CMP_LE_OS));
}

VELORA_LINE_BANK_AVX2 inline __m256 catmullRom8(__m256 xm1, __m256 x0, __m256 x1, __m256 x2, __m256 f) noexcept
{
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 c1 = _mm256_mul_ps(half, _mm256_sub_ps(x1, xm1));
    const __m256 c2 = _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(xm1, _mm256_mul_ps(_mm256_set1_ps(2.5f), x0)),
                                                  _mm256_mul_ps(_mm256_set1_ps(2.0f), x1)),
                                    _mm256_mul_ps(half, x2));
    const __m256 c3 = _mm256_add_ps(_mm256_mul_ps(half, _mm256_sub_ps(x2, xm1)),
                                    _mm256_mul_ps(_mm256_set1_ps(1.5f), _mm256_sub_ps(x0, x1)));
    const __m256 p = _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(c3, f), c2), f), c1);
    return _mm256_add_ps(_mm256_mul_ps(p, f), x0);
}

// interpolate4() for eight lanes: lanes 0..3 in the low half of each register, 4..7 in the high half, so the taps of
// lanes k and k + 4 come in as one load pair and one in-half transpose serves all eight.
template <class LineAt> VELORA_LINE_BANK_AVX2 inline __m256 interpolate8(LineAt line, const float* delay) noexcept
{
    const VeloraDelayLine* l[8];
    for (int k = 0; k < 8; ++k)
        l[k] = &line(k);
    // Each line's size and write index side by side in one 64-bit load, then sorted into one vector of each.
    static_assert(offsetof(VeloraDelayLine, writeIndex) == offsetof(VeloraDelayLine, size) + sizeof(int),
                  "a line's size and write index are read as one pair");
    const auto pairOf = [&l](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&l[k]->size)); };
    const __m256 low = _mm256_castsi256_ps(
        _mm256_setr_m128i(_mm_unpacklo_epi64(pairOf(0), pairOf(1)), _mm_unpacklo_epi64(pairOf(4), pairOf(5))));
    const __m256 high = _mm256_castsi256_ps(
        _mm256_setr_m128i(_mm_unpacklo_epi64(pairOf(2), pairOf(3)), _mm_unpacklo_epi64(pairOf(6), pairOf(7))));
    const __m256i sizes = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i writeIndices = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i zero = _mm256_setzero_si256();
    const __m256 dc = _mm256_min_ps(_mm256_loadu_ps(delay),
                                    _mm256_cvtepi32_ps(_mm256_sub_epi32(sizes, _mm256_set1_epi32(4))));
    const __m256i whole = _mm256_cvttps_epi32(dc);
    const __m256 frac = _mm256_sub_ps(dc, _mm256_cvtepi32_ps(whole));
    const __m256 fractional = _mm256_cmp_ps(frac, _mm256_setzero_ps(), _CMP_GT_OS);
    const __m256 f = _mm256_and_ps(fractional, _mm256_sub_ps(_mm256_set1_ps(1.0f), frac));
    __m256i i = _mm256_sub_epi32(_mm256_sub_epi32(writeIndices, _mm256_set1_epi32(1)), whole);
    i = _mm256_add_epi32(i, _mm256_castps_si256(fractional));
    i = _mm256_add_epi32(i, _mm256_and_si256(_mm256_cmpgt_epi32(zero, i), sizes));
    const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(i, zero),
                                            _mm256_cmpgt_epi32(_mm256_sub_epi32(sizes, _mm256_set1_epi32(2)), i));
    __m256 xm1, x0, x1, x2;
    if (_mm256_movemask_ps(_mm256_castsi256_ps(inside)) == 0xFF)
    {
        alignas(32) int index[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), i);
        const __m256 v0 = _mm256_loadu2_m128(l[4]->buffer.data() + index[4] - 1, l[0]->buffer.data() + index[0] - 1);
        const __m256 v1 = _mm256_loadu2_m128(l[5]->buffer.data() + index[5] - 1, l[1]->buffer.data() + index[1] - 1);
        const __m256 v2 = _mm256_loadu2_m128(l[6]->buffer.data() + index[6] - 1, l[2]->buffer.data() + index[2] - 1);
        const __m256 v3 = _mm256_loadu2_m128(l[7]->buffer.data() + index[7] - 1, l[3]->buffer.data() + index[3] - 1);
        const __m256 t0 = _mm256_unpacklo_ps(v0, v1), t1 = _mm256_unpacklo_ps(v2, v3);
        const __m256 t2 = _mm256_unpackhi_ps(v0, v1), t3 = _mm256_unpackhi_ps(v2, v3);
        xm1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        x0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        x1 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        x2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
        // Below one sample of delay the fourth tap holds the newest sample.
        const __m256 hold = _mm256_and_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(whole, zero)), fractional);
        x2 = _mm256_or_ps(_mm256_and_ps(hold, x1), _mm256_andnot_ps(hold, x2));
    }
    else
    {
        alignas(32) float a[8], b[8], c[8], d[8];
        float unused;
        for (int k = 0; k < 8; ++k)
            l[k]->interpolationTaps(delay[k], a[k], b[k], c[k], d[k], unused);
        xm1 = _mm256_load_ps(a);
        x0 = _mm256_load_ps(b);
        x1 = _mm256_load_ps(c);
        x2 = _mm256_load_ps(d);
    }
    return catmullRom8(xm1, x0, x1, x2, f);
}

// readLanes() with eight lanes a register (a last group of four in a four-lane one).
template <int Capacity, class LineAt>
VELORA_LINE_BANK_AVX2 inline void readLanesWide(LineAt line, const float* delay, float* out, int n) noexcept
{
    const __m128 lo = _mm_set1_ps(VeloraDelayLine::kMinInterpolatedDelay);
    const __m128 hi = _mm_set1_ps(FLT_MAX);
    int interpolated = 0xF;
    for (int h = 0; h < n; h += 4)
    {
        const __m128 d = _mm_loadu_ps(delay + h);
        interpolated &= _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(d, lo), _mm_cmple_ps(d, hi)));
    }
    if (interpolated == 0xF)
    {
        int h = 0;
        for (; h + 8 <= n; h += 8)
            _mm256_storeu_ps(
                out + h, interpolate8([&line, h](int i) -> const VeloraDelayLine& { return line(h + i); }, delay + h));
        for (; h < n; h += 4)
            _mm_storeu_ps(out + h,
                          interpolate4([&line, h](int i) -> const VeloraDelayLine& { return line(h + i); }, delay + h));
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = line(i).readReady(delay[i]);
}

// allpass() for eight allpasses in one register.
template <class AllpassAt>
VELORA_LINE_BANK_AVX2 inline void allpass8Wide(AllpassAt ap, float* x, const float* delay, const float* g) noexcept
{
    alignas(32) float delayed[kLanes];
    readLanesWide<kLanes>([&ap](int i) -> const VeloraDelayLine& { return ap(i); }, delay, delayed, kLanes);
    const __m256 gv = _mm256_loadu_ps(g);
    const __m256 dv = _mm256_load_ps(delayed);
    const __m256 v = sanitize8Lanes(_mm256_sub_ps(_mm256_loadu_ps(x), _mm256_mul_ps(gv, dv)));
    alignas(32) float stored[kLanes];
    _mm256_store_ps(stored, v);
    _mm256_storeu_ps(x, _mm256_add_ps(dv, _mm256_mul_ps(gv, v)));
    for (int i = 0; i < kLanes; ++i)
        ap(i).writeSanitised(stored[i]);
}
} // namespace Detail

// read8() in one AVX2 register.
template <class Line>
VELORA_LINE_BANK_AVX2 inline void read8Wide(const Line* lines, const float (&delay)[kLanes],
                                            float (&out)[kLanes]) noexcept
{
    Detail::readLanesWide<kLanes>([lines](int i) -> const VeloraDelayLine& { return lines[i]; }, delay, out, kLanes);
}

// readPairChecked() with eight lanes a register.
template <int N>
VELORA_LINE_BANK_AVX2 inline void readPairCheckedWide(const VeloraDelayLine& first, const VeloraDelayLine& second,
                                                      const float (&delay)[N], float (&out)[N]) noexcept
{
    static_assert(N % 4 == 0, "whole SSE lanes");
    if (first.isReady() && second.isReady())
        Detail::readLanesWide<N>(
            [&first, &second](int i) -> const VeloraDelayLine& { return i < N / 2 ? first : second; }, delay, out, N);
    else
        for (int i = 0; i < N; ++i)
            out[i] = (i < N / 2 ? first : second).read(delay[i]);
}

// allpass8() in one AVX2 register.
VELORA_LINE_BANK_AVX2 inline void allpass8Wide(VeloraAllpass* aps, float (&x)[kLanes], const float (&delay)[kLanes],
                                               const float (&g)[kLanes]) noexcept
{
    Detail::allpass8Wide([aps](int i) -> VeloraAllpass& { return aps[i]; }, x, delay, g);
}

VELORA_LINE_BANK_AVX2 inline void allpass8Wide(VeloraAllpass* aps, float (&x)[kLanes], const float (&delay)[kLanes],
                                               float g) noexcept
{
    const float gains[kLanes] = { g, g, g, g, g, g, g, g };
    allpass8Wide(aps, x, delay, gains);
}
#endif

// The tanks' reads and allpasses in the copy a tank body runs: eight lanes a register in the AVX2 copy (kWide),
// the four-lane forms otherwise.
template <bool kWide, class Line>
inline void read8(const Line* lines, const float (&delay)[kLanes], float (&out)[kLanes]) noexcept
{
#if VELORA_TANK_WIDE
    if constexpr (kWide)
    {
        read8Wide(lines, delay, out);
        return;
    }
#endif
    read8(lines, delay, out);
}

template <bool kWide, int N>
inline void readPairChecked(const VeloraDelayLine& first, const VeloraDelayLine& second, const float (&delay)[N],
                            float (&out)[N]) noexcept
{
#if VELORA_TANK_WIDE
    if constexpr (kWide)
    {
        readPairCheckedWide(first, second, delay, out);
        return;
    }
#endif
    readPairChecked(first, second, delay, out);
}

template <bool kWide, class Gain>
inline void allpass8(VeloraAllpass* aps, float (&x)[kLanes], const float (&delay)[kLanes], const Gain& g) noexcept
{
#if VELORA_TANK_WIDE
    if constexpr (kWide)
    {
        allpass8Wide(aps, x, delay, g);
        return;
    }
#endif
    allpass8(aps, x, delay, g);
}

// Highest power of eighthPowers8: a line twice the mean length.
constexpr int kMaxEighths = 16;

// Eight line lengths, each in eighths of their mean length (rounded): the powers eighthPowers8 raises a gain to.
struct LengthEighths
{
    int n[kLanes] = {};

    constexpr int longest() const
    {
        int m = 0;
        for (const int e : n)
            m = e > m ? e : m;
        return m;
    }
};

constexpr LengthEighths lengthsInEighths(const float (&lengths)[kLanes])
{
    float sum = 0.0f;
    for (const float length : lengths)
        sum += length;
    LengthEighths eighths;
    for (int i = 0; i < kLanes; ++i)
        eighths.n[i] = static_cast<int>(8.0f * lengths[i] / (sum / kLanes) + 0.5f);
    return eighths;
}

// gain[i] = g^(eighths.n[i] / 8) for a g in [0, 1]: the gains per pass that make lines of different lengths lose the
// same level per second while a line of the mean length loses g. An eighth root (three square roots) and products
// only, cheap enough to run every sample.
inline void eighthPowers8(float g, const LengthEighths& eighths, float (&gain)[kLanes]) noexcept
{
    float power[kMaxEighths + 1];
    power[0] = 1.0f;
    power[1] = std::sqrt(std::sqrt(std::sqrt(g > 0.0f ? g : 0.0f)));
    for (int n = 2; n <= kMaxEighths; ++n)
        power[n] = power[n / 2] * power[n - n / 2];
    for (int i = 0; i < kLanes; ++i)
        gain[i] = power[eighths.n[i]];
}
} // namespace VeloraLineBank
