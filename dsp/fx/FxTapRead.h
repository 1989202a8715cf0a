#pragma once

// Delay-line writes and taps for the FX voices whose delays are known to stay well inside the line (the Vortex taps are at
// least 1 ms, the panner ears at least 2 samples). The caller checks once that the line is sized; each tap then
// skips the per-read guards of VeloraDelayLine::read and gives the same value as that read for any delay from 2
// samples to size - 4 (delays outside that range, NaN included, are pulled into it so no read leaves the ring).

#include "dsp/fx/FxSimdMath.h"
#include "dsp/fx/FxSimdMath8.h"
#include "dsp/blocks/VeloraDelayLine.h"

#include <cstdint>

namespace FxTap
{
// Catmull-Rom through xm1, x0, x1, x2 at fraction f from x0 towards x1.
VELORA_FX_INLINE float catmullRom(float xm1, float x0, float x1, float x2, float f) noexcept
{
    const float c1 = 0.5f * (x1 - xm1);
    const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return ((c3 * f + c2) * f + c1) * f + x0;
}

// The ring slot of the tap before x0 and the fraction for one delay, as VeloraDelayLine::read takes them.
VELORA_FX_INLINE int tapIndex(const VeloraDelayLine& line, float delaySamples, float& f) noexcept
{
    const int size = line.size;
    const float hi = static_cast<float>(size - 4);
    float d = 2.0f < delaySamples ? delaySamples : 2.0f; // NaN -> 2
    d = d < hi ? d : hi;
    const int whole = static_cast<int>(d);
    const float frac = d - static_cast<float>(whole);
    const bool between = frac > 0.0f;
    int i = line.writeIndex - 1 - whole - (between ? 1 : 0);
    f = between ? 1.0f - frac : 0.0f;
    return i < 0 ? i + size : i;
}

// The four samples from slot i on (wrapping round the ring): xm1 = b[i - 1], x0 = b[i], x1, x2.
VELORA_FX_INLINE void taps(const VeloraDelayLine& line, int i, float& xm1, float& x0, float& x1, float& x2) noexcept
{
    const int size = line.size;
    const float* b = line.buffer.data();
    if (i >= 1 && i < size - 2)
    {
        xm1 = b[i - 1];
        x0 = b[i];
        x1 = b[i + 1];
        x2 = b[i + 2];
        return;
    }
    xm1 = b[i == 0 ? size - 1 : i - 1];
    x0 = b[i];
    x1 = b[i + 1 >= size ? i + 1 - size : i + 1];
    x2 = b[i + 2 >= size ? i + 2 - size : i + 2];
}

// line.write(x) on a line that isReady(), for an x that is already sanitized.
VELORA_FX_INLINE void write(VeloraDelayLine& line, float x) noexcept
{
    line.writeSanitised(x);
}

// line.read(delaySamples) on a line that isReady().
VELORA_FX_INLINE float read(const VeloraDelayLine& line, float delaySamples) noexcept
{
    float f, xm1, x0, x1, x2;
    taps(line, tapIndex(line, delaySamples, f), xm1, x0, x1, x2);
    return catmullRom(xm1, x0, x1, x2, f);
}

// out[k] = read(*lines[k], delays[k]) for four taps; the lines (sized, possibly the same line more than once) may
// differ per tap. The index arithmetic and the interpolation run in lanes where the CPU allows.
VELORA_FX_INLINE void readFour(const VeloraDelayLine* const* lines, const float* delays, float* out) noexcept
{
#if VELORA_FX_SIMD
    using namespace FxSimd;
    const __m128i size = _mm_setr_epi32(lines[0]->size, lines[1]->size, lines[2]->size, lines[3]->size);
    const __m128i writeIndex = _mm_setr_epi32(lines[0]->writeIndex, lines[1]->writeIndex, lines[2]->writeIndex,
                                              lines[3]->writeIndex);
    const __m128 hi = _mm_cvtepi32_ps(_mm_sub_epi32(size, _mm_set1_epi32(4)));
    // max(NaN, 2) reads 2, as in tapIndex; the delay is finite before the upper limit.
    const __m128 d = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(delays), splat(2.0f)), hi);
    const __m128i whole = _mm_cvttps_epi32(d);
    const __m128 frac = _mm_sub_ps(d, _mm_cvtepi32_ps(whole));
    const __m128 between = _mm_cmpgt_ps(frac, _mm_setzero_ps());
    // The mask is -1 where the delay falls between two samples: one more slot back.
    __m128i i = _mm_add_epi32(_mm_sub_epi32(_mm_sub_epi32(writeIndex, _mm_set1_epi32(1)), whole),
                              _mm_castps_si128(between));
    i = _mm_add_epi32(i, _mm_and_si128(size, _mm_cmplt_epi32(i, _mm_setzero_si128())));
    const __m128 f = _mm_and_ps(between, _mm_sub_ps(splat(1.0f), frac));
    alignas(16) int slot[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(slot), i);
    float t[4][4];
    for (int k = 0; k < 4; ++k)
        taps(*lines[k], slot[k], t[0][k], t[1][k], t[2][k], t[3][k]);
    const __m128 xm1 = _mm_setr_ps(t[0][0], t[0][1], t[0][2], t[0][3]);
    const __m128 x0 = _mm_setr_ps(t[1][0], t[1][1], t[1][2], t[1][3]);
    const __m128 x1 = _mm_setr_ps(t[2][0], t[2][1], t[2][2], t[2][3]);
    const __m128 x2 = _mm_setr_ps(t[3][0], t[3][1], t[3][2], t[3][3]);
    const __m128 half = splat(0.5f);
    const __m128 c1 = _mm_mul_ps(half, _mm_sub_ps(x1, xm1));
    const __m128 c2 = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(xm1, _mm_mul_ps(splat(2.5f), x0)), _mm_mul_ps(splat(2.0f), x1)),
                                 _mm_mul_ps(half, x2));
    const __m128 c3 = _mm_add_ps(_mm_mul_ps(half, _mm_sub_ps(x2, xm1)), _mm_mul_ps(splat(1.5f), _mm_sub_ps(x0, x1)));
    _mm_storeu_ps(out, _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, f), c2), f), c1), f), x0));
#else
    for (int k = 0; k < 4; ++k)
        out[k] = read(*lines[k], delays[k]);
#endif
}

#if VELORA_FX_EIGHT
namespace Detail
{
// The four ring slots and the fraction of eight taps: tapIndex on eight lanes, and the neighbours wrapped as taps()
// wraps them.
struct Slots8
{
    __m256i xm1, x0, x1, x2;
    __m256 f;
};

VELORA_FX_INLINE8 Slots8 slots8(__m256i size, __m256i writeIndex, __m256 delays) noexcept
{
    using namespace FxSimd8;
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256 hi = _mm256_cvtepi32_ps(_mm256_sub_epi32(size, _mm256_set1_epi32(4)));
    // max(NaN, 2) reads 2, as in tapIndex; the delay is finite before the upper limit.
    const __m256 d = _mm256_min_ps(_mm256_max_ps(delays, splat(2.0f)), hi);
    const __m256i whole = _mm256_cvttps_epi32(d);
    const __m256 frac = _mm256_sub_ps(d, _mm256_cvtepi32_ps(whole));
    const __m256 between = gt(frac, _mm256_setzero_ps());
    // The mask is -1 where the delay falls between two samples: one more slot back.
    __m256i i = _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(writeIndex, one), whole), _mm256_castps_si256(between));
    i = _mm256_add_epi32(i, _mm256_and_si256(size, _mm256_cmpgt_epi32(zero, i)));
    const __m256i last = _mm256_sub_epi32(size, one);
    __m256i im1 = _mm256_sub_epi32(i, one);
    im1 = _mm256_add_epi32(im1, _mm256_and_si256(size, _mm256_cmpgt_epi32(zero, im1)));
    __m256i i1 = _mm256_add_epi32(i, one);
    i1 = _mm256_sub_epi32(i1, _mm256_and_si256(size, _mm256_cmpgt_epi32(i1, last)));
    __m256i i2 = _mm256_add_epi32(i1, one);
    i2 = _mm256_sub_epi32(i2, _mm256_and_si256(size, _mm256_cmpgt_epi32(i2, last)));
    return { im1, i, i1, i2, _mm256_and_ps(between, _mm256_sub_ps(splat(1.0f), frac)) };
}

// catmullRom on eight lanes (readFour's operations).
VELORA_FX_INLINE8 __m256 catmullRom8(__m256 xm1, __m256 x0, __m256 x1, __m256 x2, __m256 f) noexcept
{
    using namespace FxSimd8;
    const __m256 half = splat(0.5f);
    const __m256 c1 = _mm256_mul_ps(half, _mm256_sub_ps(x1, xm1));
    const __m256 c2 = _mm256_sub_ps(
        _mm256_add_ps(_mm256_sub_ps(xm1, _mm256_mul_ps(splat(2.5f), x0)), _mm256_mul_ps(splat(2.0f), x1)),
        _mm256_mul_ps(half, x2));
    const __m256 c3 = _mm256_add_ps(_mm256_mul_ps(half, _mm256_sub_ps(x2, xm1)),
                                    _mm256_mul_ps(splat(1.5f), _mm256_sub_ps(x0, x1)));
    return _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(c3, f), c2), f), c1), f),
                         x0);
}

// Whether no tap of `s` wraps round its ring: then lane k's four samples lie side by side from slot xm1 on (x2 is
// three slots past xm1 exactly when none of the neighbours wrapped).
VELORA_FX_INLINE8 bool noneWrap(const Slots8& s) noexcept
{
    const __m256i span = _mm256_sub_epi32(s.x2, s.xm1);
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(span, _mm256_set1_epi32(3))) == -1;
}

// The four samples of eight taps whose samples lie side by side from at[k] on: four loads of lane pairs (k, k + 4)
// turned into the four columns xm1, x0, x1, x2 (the same floats the gathers would fetch, without them: a gather is
// slow on some CPUs).
VELORA_FX_INLINE8 void sideBySide(const float* const* at, __m256& xm1, __m256& x0, __m256& x1, __m256& x2) noexcept
{
    const __m256 r0 = _mm256_loadu2_m128(at[4], at[0]);
    const __m256 r1 = _mm256_loadu2_m128(at[5], at[1]);
    const __m256 r2 = _mm256_loadu2_m128(at[6], at[2]);
    const __m256 r3 = _mm256_loadu2_m128(at[7], at[3]);
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
    const __m256 t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
    xm1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    x0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    x1 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    x2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// Eight floats, lane k at slot[k] of the ring that starts ring[k] bytes past base (lanes 0..3 in ringLo).
VELORA_FX_INLINE8 __m256 gatherRings(const float* base, __m256i ringLo, __m256i ringHi, __m256i slot) noexcept
{
    const __m256i lo = _mm256_add_epi64(ringLo, _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(slot)), 2));
    const __m256i hi = _mm256_add_epi64(ringHi, _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(slot, 1)), 2));
    return _mm256_set_m128(_mm256_i64gather_ps(base, hi, 1), _mm256_i64gather_ps(base, lo, 1));
}
} // namespace Detail

// Lane k = read(line, delays[k]) for eight taps on one sized line: readFour's arithmetic on eight lanes, the four
// samples of every tap gathered from the ring. Only AVX2 code calls it.
VELORA_FX_INLINE8 __m256 readEight(const VeloraDelayLine& line, __m256 delays) noexcept
{
    const Detail::Slots8 s = Detail::slots8(_mm256_set1_epi32(line.size), _mm256_set1_epi32(line.writeIndex), delays);
    const float* b = line.buffer.data();
    if (Detail::noneWrap(s))
    {
        alignas(32) int first[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(first), s.xm1);
        const float* const at[8] = { b + first[0], b + first[1], b + first[2], b + first[3],
                                     b + first[4], b + first[5], b + first[6], b + first[7] };
        __m256 xm1, x0, x1, x2;
        Detail::sideBySide(at, xm1, x0, x1, x2);
        return Detail::catmullRom8(xm1, x0, x1, x2, s.f);
    }
    return Detail::catmullRom8(_mm256_i32gather_ps(b, s.xm1, 4), _mm256_i32gather_ps(b, s.x0, 4),
                               _mm256_i32gather_ps(b, s.x1, 4), _mm256_i32gather_ps(b, s.x2, 4), s.f);
}

// Lane k = read(*lines[k], delays[k]) for eight taps on eight sized lines whose rings start ring[k] bytes past base
// (lanes 0..3 in ringLo) and hold size[k] samples.
VELORA_FX_INLINE8 __m256 readEightRings(const VeloraDelayLine* const* lines, const float* base, __m256i ringLo,
                                        __m256i ringHi, __m256i size, __m256 delays) noexcept
{
    const __m256i writeIndex = _mm256_setr_epi32(lines[0]->writeIndex, lines[1]->writeIndex, lines[2]->writeIndex,
                                                 lines[3]->writeIndex, lines[4]->writeIndex, lines[5]->writeIndex,
                                                 lines[6]->writeIndex, lines[7]->writeIndex);
    const Detail::Slots8 s = Detail::slots8(size, writeIndex, delays);
    if (Detail::noneWrap(s))
    {
        // Each lane's first sample: its ring's byte offset plus four bytes a slot.
        const __m256i xm1 = s.xm1;
        alignas(32) long long byteAt[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(byteAt),
                           _mm256_add_epi64(ringLo, _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(xm1)), 2)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(byteAt + 4),
                           _mm256_add_epi64(ringHi, _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(xm1, 1)), 2)));
        const char* const b = reinterpret_cast<const char*>(base);
        const float* at[8];
        for (int k = 0; k < 8; ++k)
            at[k] = reinterpret_cast<const float*>(b + byteAt[k]);
        __m256 x0m, x0, x1, x2;
        Detail::sideBySide(at, x0m, x0, x1, x2);
        return Detail::catmullRom8(x0m, x0, x1, x2, s.f);
    }
    return Detail::catmullRom8(Detail::gatherRings(base, ringLo, ringHi, s.xm1), Detail::gatherRings(base, ringLo, ringHi, s.x0),
                               Detail::gatherRings(base, ringLo, ringHi, s.x1), Detail::gatherRings(base, ringLo, ringHi, s.x2),
                               s.f);
}

// Where the rings of eight lines lie, for readEightRings: returns the first lane's ring (the base) and writes each
// ring's byte offset from it and each line's size (both arrays aligned to 32 bytes).
inline const float* locateRings(const VeloraDelayLine* const* lines, long long* offset, int* size) noexcept
{
    const float* base = lines[0]->buffer.data();
    for (int k = 0; k < 8; ++k)
    {
        offset[k] = static_cast<long long>(reinterpret_cast<uintptr_t>(lines[k]->buffer.data())
                                           - reinterpret_cast<uintptr_t>(base));
        size[k] = lines[k]->size;
    }
    return base;
}

// readEightRings on rings located by locateRings.
VELORA_FX_INLINE8 __m256 readEightRings(const VeloraDelayLine* const* lines, const float* base, const long long* offset,
                                        const int* size, __m256 delays) noexcept
{
    return readEightRings(lines, base, _mm256_load_si256(reinterpret_cast<const __m256i*>(offset)),
                          _mm256_load_si256(reinterpret_cast<const __m256i*>(offset + 4)),
                          _mm256_load_si256(reinterpret_cast<const __m256i*>(size)), delays);
}

// Lane k = read(*lines[k], delays[k]) for eight taps on eight sized lines (one line may come more than once).
VELORA_FX_INLINE8 __m256 readEightLines(const VeloraDelayLine* const* lines, __m256 delays) noexcept
{
    alignas(32) long long offset[8];
    alignas(32) int size[8];
    const float* base = locateRings(lines, offset, size);
    return readEightRings(lines, base, offset, size, delays);
}
#endif
} // namespace FxTap
