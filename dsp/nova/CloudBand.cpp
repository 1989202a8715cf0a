// The spectral cloud band: a short-time Fourier transform whose window, forward transform, spectral envelopes, inverse
// transform and overlap-add are cut into small jobs, a fixed number per sample, on the render thread.

#include "dsp/nova/VeloraNovaCloudBand.h"
#include "dsp/nova/NovaCommon.h"
#include "dsp/nova/NovaFft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VeloraNova
{

using common::clampv;
using namespace fft;

namespace
{
constexpr int kControlBands = CloudParams::kBands;

const std::array<float, kControlBands>& controlTable()
{
    // Function-local static: initialised once, thread-safe, reached from prepare and from the set-up.
    static const std::array<float, kControlBands> table = [] {
        std::array<float, kControlBands> t {};
        for (int k = 0; k < kControlBands; ++k)
            t[(size_t) k] = (float) (20.0 * std::pow(1000.0, (double) k / 31.0));
        return t;
    }();
    return table;
}

inline void zero(std::vector<float>& v, size_t n)
{
    std::fill(v.begin(), v.begin() + (std::ptrdiff_t) std::min(n, v.size()), 0.0f);
}

// The bin generator steps s -> s 389569705 + 1196435762 (modulo 2^32); s jumped ahead by j + 1 steps is
// s mul[j] + add[j].
struct RngJump
{
    uint32_t mul[4];
    uint32_t add[4];
};
constexpr RngJump rngJump()
{
    RngJump r {};
    uint32_t m = 1u, a = 0u;
    for (int j = 0; j < 4; ++j)
    {
        m = m * 389569705u;
        a = a * 389569705u + 1196435762u;
        r.mul[j] = m;
        r.add[j] = a;
    }
    return r;
}
constexpr RngJump kRngJump = rngJump();

#if VELORA_NOVA_SSE
// Lane-wise 32-bit product modulo 2^32 (SSE2 multiplies only the even lanes to 64 bits).
inline __m128i mullo32(__m128i a, __m128i b) noexcept
{
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
#endif

} // namespace

float CloudBand::controlHz(int k)
{
    return controlTable()[(size_t) clampv(k, 0, kControlBands - 1)];
}

CloudBand::CloudBand()
{
    for (int v = 0; v < 256; ++v)
    {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (v & (1 << b))
                r |= 1 << (7 - b);
        bitReverse8[v] = (uint8_t) r;
    }
    for (int k = 0; k < 1024; ++k)
    {
        phaseCos[k] = (float) std::cos(common::kTwoPiD * k / 1024.0);
        phaseSin[k] = (float) std::sin(common::kTwoPiD * k / 1024.0);
    }
}

void CloudBand::prepare(int maxOrderIn, uint32_t seedIn, const CloudBand* larger)
{
    seed = seedIn;
#if VELORA_NOVA_WIDE
    wideLanes = fft::twoFiftySixBitIntegersAvailable();
#endif
    const int newMaxOrder = clampv(maxOrderIn, 9, 18);
    if (newMaxOrder == maxOrder)
    {
        // Prepared for this size already: the storage and the tables stay, the band is cleared and keeps its
        // configuration (whose tables are still valid).
        configure(order, configuredRate);
        return;
    }

    maxOrder = newMaxOrder;
    const size_t M = (size_t) 1 << maxOrder;
    fftRe.assign(M, 0.0f);
    fftIm.assign(M, 0.0f);
    inRingL.assign(M, 0.0f);
    inRingR.assign(M, 0.0f);
    olaL.assign(2 * M, 0.0f);
    olaR.assign(2 * M, 0.0f);
    twiddleCos.assign(M / 2, 0.0f);
    twiddleSin.assign(M / 2, 0.0f);
    if (larger != nullptr && larger->maxOrder >= maxOrder && larger->twiddleCos.size() >= M / 2)
    {
        // cos(2 pi t / M) is cos(2 pi (t 2^s) / (M 2^s)): scaling by powers of two is exact, so every other 2^s-th
        // twiddle of the larger band is this band's, to the bit.
        const int s = larger->maxOrder - maxOrder;
        for (size_t t = 0; t < M / 2; ++t)
        {
            twiddleCos[t] = larger->twiddleCos[t << s];
            twiddleSin[t] = larger->twiddleSin[t << s];
        }
    }
    else
    {
        for (size_t t = 0; t < M / 2; ++t)
        {
            twiddleCos[t] = (float) std::cos(common::kTwoPiD * (double) t / (double) M);
            twiddleSin[t] = (float) std::sin(common::kTwoPiD * (double) t / (double) M);
        }
    }
    levelCos.assign(M, 0.0f);
    levelSin.assign(M, 0.0f);
    for (int l = 0; l < maxOrder; ++l)
    {
        const size_t C = (size_t) 1 << l;
        for (size_t j = 0; j < C; ++j)
        {
            levelCos[C + j] = twiddleCos[j << (maxOrder - 1 - l)];
            levelSin[C + j] = twiddleSin[j << (maxOrder - 1 - l)];
        }
    }
    hannWindow.assign(M, 0.0f);
    for (auto* v : { &accL, &accR, &fastL, &fastR, &slowL, &slowR, &binBand })
        v->assign(M / 2 + 2, 0.0f);
    binParams.assign(M / 8 * 4 * kBinTerms, 0.0f);
    binParamsCurrent = false;

    (void) controlTable();

    isClean = true;
    order = 0;
    configure(maxOrder, 48000.0f * (float) (1 << (std::max(maxOrder, 15) - 15)));
}

void CloudBand::configure(int orderIn, float sampleRate)
{
    if (maxOrder == 0)
        return;  // never prepared: nothing to configure

    clear();

    const int newOrder = clampv(orderIn, 8, maxOrder);
    const bool tablesCurrent = newOrder == order && sampleRate == configuredRate;
    order = newOrder;
    configuredRate = sampleRate;
    fftSize = 1 << order;
    halfSize = fftSize / 2;
    hopSize = fftSize / 4;
    sizeMask = fftSize - 1;
    olaMask = 2 * fftSize - 1;
    twiddleShift = maxOrder - order;
    const float rate = std::max(sampleRate, 8000.0f);
    hopSeconds = (float) hopSize / rate;
    jobsPerSample = order * 5 + 28;

    inPos = outPos = hopCounter = frameStart = olaPos = 0;
    stage = CloudIdle;
    progress = level = 0;
    clearIndex = clearOffset = 0;
    rngState = seed;
    binParamsCurrent = false;
    if (tablesCurrent)
        return;  // the window and the bin map of this order and rate are built already

    for (int i = 0; i < fftSize; ++i)
    {
        const float c = i < halfSize ? twiddleCos[(size_t) (i << twiddleShift)]
                                     : -twiddleCos[(size_t) ((i - halfSize) << twiddleShift)];
        hannWindow[(size_t) i] = 0.5f - 0.5f * c;
    }

    const std::array<float, kControlBands>& hz = controlTable();
    int j = 0;
    for (int i = 0; i <= halfSize; ++i)
    {
        const float f = (float) i * rate / (float) fftSize;
        while (j < 30 && f >= hz[(size_t) j + 1])
            ++j;
        const float lo = hz[(size_t) j], hi = hz[(size_t) j + 1];
        binBand[(size_t) i] = (float) j + clampv((f - lo) / (hi - lo), 0.0f, 1.0f);
    }
}

void CloudBand::clear()
{
    if (! isClean && order > 0)
    {
        const size_t N = (size_t) fftSize;
        zero(fftRe, N);
        zero(fftIm, N);
        zero(inRingL, N);
        zero(inRingR, N);
        zero(olaL, 2 * N);
        zero(olaR, 2 * N);
        for (auto* v : { &accL, &accR, &fastL, &fastR, &slowL, &slowR })
            zero(*v, N / 2 + 2);
        isClean = true;
    }
    clearIndex = clearOffset = 0;
    inPos = outPos = hopCounter = frameStart = olaPos = 0;
    stage = CloudIdle;
    progress = level = 0;
    rngState = seed;
}

bool CloudBand::clearSlice(int& budget)
{
    if (isClean)
        return true;

    std::vector<float>* buffers[12] = { &fftRe, &fftIm, &inRingL, &inRingR, &olaL, &olaR,
                                        &accL,  &accR,  &fastL,   &fastR,   &slowL, &slowR };
    const int N = order > 0 ? fftSize : 0;
    const int sizes[12] = { N, N, N, N, 2 * N, 2 * N, N ? N / 2 + 2 : 0, N ? N / 2 + 2 : 0, N ? N / 2 + 2 : 0,
                            N ? N / 2 + 2 : 0, N ? N / 2 + 2 : 0, N ? N / 2 + 2 : 0 };

    while (clearIndex < 12)
    {
        const int n = std::min(sizes[clearIndex], (int) buffers[clearIndex]->size());
        if (clearOffset >= n)
        {
            ++clearIndex;
            clearOffset = 0;
            continue;
        }
        if (budget <= 0)
            return false;
        const int c = std::min(n - clearOffset, budget);
        auto& v = *buffers[clearIndex];
        std::fill(v.begin() + clearOffset, v.begin() + clearOffset + c, 0.0f);
        clearOffset += c;
        budget -= c;
    }

    isClean = true;
    clearIndex = clearOffset = 0;
    inPos = outPos = hopCounter = frameStart = olaPos = 0;
    stage = CloudIdle;
    progress = level = 0;
    rngState = seed;
    return true;
}

void CloudBand::processSample(float inL, float inR, float& outL, float& outR)
{
    if (order == 0)
    {
        outL = outR = 0.0f;  // used before prepare: silence, never a read of an empty buffer
        return;
    }

    isClean = false;
    inRingL[(size_t) inPos] = inL;
    inRingR[(size_t) inPos] = inR;
    inPos = (inPos + 1) & sizeMask;

    outL = olaL[(size_t) outPos];
    outR = olaR[(size_t) outPos];
    olaL[(size_t) outPos] = 0.0f;
    olaR[(size_t) outPos] = 0.0f;
    outPos = (outPos + 1) & olaMask;

    if (++hopCounter >= hopSize)
    {
        hopCounter = 0;
        if (stage != CloudIdle)
        {
            ++forcedFinishes;
            runJob(2147483647);
        }
        frameStart = inPos;  // the oldest of the last N input samples
        olaPos = (outPos + hopSize) & olaMask;
        stage = CloudWindow;
        progress = 0;
        runJob(jobsPerSample);
    }
    else if (stage != CloudIdle)
    {
        runJob(jobsPerSample);
    }
}

void CloudBand::runJob(int budget)
{
    if (budget < 1 || order == 0)
        return;

    const int N = fftSize;
    const int half = halfSize;
    float* re = fftRe.data();
    float* im = fftIm.data();
    const float* lc = levelCos.data();
    const float* ls = levelSin.data();
    const float* win = hannWindow.data();

    // The budget counts work units one at a time as ever, but the work itself runs in fours: a slice that ends inside
    // a four leaves it to the next slice, and the slice that ends a stage finishes it. Every value still goes through
    // the same operations in the same order, nothing reads a stage's results before the stage ends and the window
    // stays far ahead of the input writes, so the result is the same and the vector loops have no odd ends.
    auto alignedEnd = [](int end, int stageEnd) { return end >= stageEnd ? stageEnd : (end & ~3); };

    // A pair of levels counts its 2 x half butterflies (the first level's, then the second's) and runs them as
    // half / 2 units of four butterflies, in fours of units; `before` is the count of the pair's earlier level when
    // the slice is in its second level.
    auto pairSlice = [&](bool forward, int lowerLevel, int before, int end) {
        const int done = before + progress, reached = before + end;
        const int from = (done >> 2) & ~3;
        const int to = reached >= 2 * half ? half / 2 : ((reached >> 2) & ~3);
        if (forward)
            butterflyPair<true>(re, im, lc, ls, lowerLevel, from, to);
        else
            butterflyPair<false>(re, im, lc, ls, lowerLevel, from, to);
    };

    while (budget > 0 && stage != CloudIdle)
    {
        switch (stage)
        {
            case CloudWindow:
            {
                const int end = (int) std::min<int64_t>(N, (int64_t) progress + budget);
                // In runs up to the input ring's wrap.
                for (int i = progress & ~3, to = alignedEnd(end, N); i < to;)
                {
                    const int src = (frameStart + i) & sizeMask;
                    const int n = std::min(to - i, N - src);
                    windowRun(re + i, im + i, inRingL.data() + src, inRingR.data() + src, win + i, n);
                    i += n;
                }
                budget -= end - progress;
                progress = end;
                if (progress >= N)
                {
                    stage = CloudForward;
                    level = order - 1;
                    progress = 0;
                }
                break;
            }
            case CloudForward:
            {
                // Radix-2 decimation in frequency, in place; the result is in bit-reversed order.
                const int end = (int) std::min<int64_t>(half, (int64_t) progress + budget);
                // From the top, levels pair up while the lower one has at least four butterflies per group; the
                // last levels run alone.
                const int fromTop = order - 1 - level;
                const int lower = (fromTop & 1) == 0 ? (level >= 3 ? level - 1 : -1) : (level >= 2 ? level : -1);
                if (lower < 0)
                    butterflyLevel<true>(re, im, lc, ls, level, progress & ~3, alignedEnd(end, half));
                else
                    pairSlice(true, lower, level == lower ? half : 0, end);
                budget -= end - progress;
                progress = end;
                if (progress >= half)
                {
                    progress = 0;
                    if (level == 0)
                    {
                        // The per-bin tables follow only when the parameters actually moved.
                        if (std::memcmp(&activeParams, &pendingParams, sizeof(CloudParams)) != 0)
                        {
                            activeParams = pendingParams;
                            binParamsCurrent = false;
                        }
                        stage = CloudSpectral;
                        progress = 1;  // bin 0 is skipped
                    }
                    else
                        --level;
                }
                break;
            }
            case CloudSpectral:
            {
                const int bins = std::max(1, budget / 4);
                const int end = (int) std::min<int64_t>(half, (int64_t) progress + bins);
                spectralBins(1 + ((progress - 1) & ~3), end >= half ? half : 1 + ((end - 1) & ~3));
                budget -= 4 * (end - progress);
                progress = end;
                if (progress >= half)
                {
                    re[0] = im[0] = 0.0f;  // bin 0
                    re[1] = im[1] = 0.0f;  // bin N/2 (position 1 in bit-reversed order)
                    stage = CloudInverse;
                    level = 0;
                    progress = 0;
                }
                break;
            }
            case CloudInverse:
            {
                // Radix-2 decimation in time from the bit-reversed order, unscaled (N x the input).
                const int end = (int) std::min<int64_t>(half, (int64_t) progress + budget);
                // From level 2 up, levels pair up (2 with 3, 4 with 5, ...); levels 0 and 1 and an unpaired top level
                // run alone.
                const int lower = level < 2 ? -1 : ((level & 1) == 0 ? (level + 1 < order ? level : -1) : level - 1);
                if (lower < 0)
                    butterflyLevel<false>(re, im, lc, ls, level, progress & ~3, alignedEnd(end, half));
                else
                    pairSlice(false, lower, level == lower ? 0 : half, end);
                budget -= end - progress;
                progress = end;
                if (progress >= half)
                {
                    progress = 0;
                    if (level >= order - 1)
                        stage = CloudOverlapAdd;
                    else
                        ++level;
                }
                break;
            }
            case CloudOverlapAdd:
            {
                const float invN = 1.0f / (float) N;
                const int end = (int) std::min<int64_t>(N, (int64_t) progress + budget);
                // In runs up to the output ring's wrap.
                for (int i = progress & ~3, to = alignedEnd(end, N); i < to;)
                {
                    const int o = (olaPos + i) & olaMask;
                    const int n = std::min(to - i, olaMask + 1 - o);
                    overlapAddRun(olaL.data() + o, olaR.data() + o, re + i, im + i, win + i, invN, n);
                    i += n;
                }
                budget -= end - progress;
                progress = end;
                if (progress >= N)
                {
                    stage = CloudIdle;
                    progress = 0;
                }
                break;
            }
            default:
                stage = CloudIdle;
                break;
        }
    }
}

void CloudBand::refreshBinParams(int firstGroup, int endGroup)
{
    const CloudParams& P = activeParams;
    const float* terms[kBinTerms] = { P.fastDecay, P.slowDecay, P.fastGain, P.slowGain, P.release, P.outGain, P.octave };
    for (int g = firstGroup; g < endGroup; ++g)
    {
        float* T = binParams.data() + (size_t) g * 4 * kBinTerms;
        const int k = 1 + 4 * g;
        int b[4];
        for (int j = 0; j < 4; ++j)
            b[j] = std::min((int) binBand[(size_t) (k + j)], 30);
#if VELORA_NOVA_SSE
        const __m128 u = _mm_sub_ps(_mm_loadu_ps(binBand.data() + k),
                                    _mm_cvtepi32_ps(_mm_setr_epi32(b[0], b[1], b[2], b[3])));
        const bool oneBand = b[0] == b[3];  // the usual case: the bands rise with the bin
        for (int t = 0; t < kBinTerms; ++t)
        {
            const float* c = terms[t];
            const __m128 t0 = oneBand ? _mm_set1_ps(c[b[0]]) : _mm_setr_ps(c[b[0]], c[b[1]], c[b[2]], c[b[3]]);
            const __m128 t1 = oneBand ? _mm_set1_ps(c[b[0] + 1])
                                      : _mm_setr_ps(c[b[0] + 1], c[b[1] + 1], c[b[2] + 1], c[b[3] + 1]);
            _mm_storeu_ps(T + 4 * t, _mm_add_ps(t0, _mm_mul_ps(_mm_sub_ps(t1, t0), u)));
        }
#else
        for (int j = 0; j < 4; ++j)
        {
            const float u = binBand[(size_t) (k + j)] - (float) b[j];
            for (int t = 0; t < kBinTerms; ++t)
                T[4 * t + j] = terms[t][b[j]] + (terms[t][b[j] + 1] - terms[t][b[j]]) * u;
        }
#endif
    }
}

void CloudBand::spectralBins(int firstBin, int endBin)
{
    if (endBin <= firstBin)
        return;
    // Every slice starts on a group of four bins; the last one ends at bin N/2, inside the last group.
    if (! binParamsCurrent)
    {
        refreshBinParams((firstBin - 1) >> 2, (endBin + 2) >> 2);
        if (endBin >= halfSize)
            binParamsCurrent = true;
    }

    int k = firstBin;
#if VELORA_NOVA_SSE
#if VELORA_NOVA_WIDE
    if (wideLanes)
        k = spectralGroupsWide(k, endBin);
    else
#endif
        k = spectralGroupsFour(k, endBin);
#endif
    for (; k < endBin; ++k)
        spectralBin(k);
}

namespace
{
inline float flushTiny(float v) { return v < 1e-30f ? 0.0f : v; }
} // namespace

void CloudBand::scatterBins(int k, uint32_t h, uint32_t a2, int& iL, int& iR) const
{
    const CloudParams& P = activeParams;
    iL = iR = k;
    if (P.scatter > 0.0f)
    {
        const int z = (int) ((float) k * P.scatter + (float) (h >> 24) / 256.0f);
        if (z > 0)
        {
            const int64_t span = 2 * (int64_t) z + 1;
            const int64_t offL = (span * (int64_t) ((h >> 8) & 0xfffu)) >> 12;
            const int64_t offR = (span * (int64_t) (((a2 * 772715u) >> 8) & 0xfffu)) >> 12;
            iL = (int) clampv<int64_t>(k - z + offL, 1, halfSize - 1);
            iR = (int) clampv<int64_t>(k - z + offR, 1, halfSize - 1);
        }
    }
}

void CloudBand::binEnvelope(int k, float e, const float* T, float* acc, float* fast, float* slow)
{
    const CloudParams& P = activeParams;
    const int half = halfSize;
    const float fastDecay = T[0];
    const float slowDecay = T[4];
    const float fastGain = T[8];
    const float slowGain = T[12];
    const float release = T[16];
    const float octave = T[24];

    float B;
    if (P.onset > 0.0f)
    {
        B = (1.0f - P.onset) * e + 1.75f * P.onset * std::max(e - acc[(size_t) k], 0.0f);
        acc[(size_t) k] = e;
    }
    else
    {
        acc[(size_t) k] += e;
        B = release * acc[(size_t) k];
        acc[(size_t) k] = flushTiny(acc[(size_t) k] - B);
    }
    slow[(size_t) k] = slow[(size_t) k] * slowDecay + B * slowGain;
    fast[(size_t) k] = fast[(size_t) k] * fastDecay + B * fastGain;

    if (octave > 0.0f && k >= 2 && 2 * k + 1 < half)
    {
        // A share of the envelope moves up an octave (and a twelfth), spread over three neighbouring bins.
        const float movedFast = octave * fast[(size_t) k];
        const float movedSlow = octave * slow[(size_t) k];
        const bool third = 3 * k + 1 < half;
        const float octShare = third ? 1.0f - P.thirdShare : 1.0f;
        const size_t o = (size_t) (2 * k);
        fast[o - 1] += 0.25f * octShare * movedFast;
        fast[o] += 0.5f * octShare * movedFast;
        fast[o + 1] += 0.25f * octShare * movedFast;
        slow[o - 1] += 0.25f * octShare * movedSlow;
        slow[o] += 0.5f * octShare * movedSlow;
        slow[o + 1] += 0.25f * octShare * movedSlow;
        if (third)
        {
            const size_t t3 = (size_t) (3 * k);
            const float ts3 = P.thirdShare;
            fast[t3 - 1] += 0.25f * ts3 * movedFast;
            fast[t3] += 0.5f * ts3 * movedFast;
            fast[t3 + 1] += 0.25f * ts3 * movedFast;
            slow[t3 - 1] += 0.25f * ts3 * movedSlow;
            slow[t3] += 0.5f * ts3 * movedSlow;
            slow[t3 + 1] += 0.25f * ts3 * movedSlow;
        }
        fast[(size_t) k] -= movedFast;
        slow[(size_t) k] -= movedSlow;
    }
    fast[(size_t) k] = flushTiny(fast[(size_t) k]);
    slow[(size_t) k] = flushTiny(slow[(size_t) k]);
}

void CloudBand::spectralBin(int k)
{
    const CloudParams& P = activeParams;
    float* re = fftRe.data();
    float* im = fftIm.data();
    const int pk = bitReverse(k);
    const int qk = bitReverse(fftSize - k);

    // Two draws of the bin's generator: the left and right phases (and the scatter hash).
    const uint32_t s = rngState;
    const uint32_t a1 = s * 1664525u + 1013904223u;
    const uint32_t a2 = s * 389569705u + 1196435762u;
    const uint32_t h = a1 * 0x9e3779b1u;

    int iL, iR;
    scatterBins(k, h, a2, iL, iR);

    // The left and right spectra from the packed transform: x[k] = L + jR.
    const float xr = re[pk], xi = im[pk];
    const float yr = re[qk], yi = im[qk];
    const float lr = 0.5f * (xr + yr), li = 0.5f * (xi - yi);
    const float rr = 0.5f * (xi + yi), ri = 0.5f * (yr - xr);
    const float powL = lr * lr + li * li;
    const float powR = rr * rr + ri * ri;

    const float* T = binParams.data() + (size_t) ((k - 1) >> 2) * 4 * kBinTerms + ((k - 1) & 3);
    const float outGain = T[20];
    binEnvelope(k, ((powR - powL) * P.crossFeed + powL) * P.inputGain, T, accL.data(), fastL.data(), slowL.data());
    binEnvelope(k, ((powL - powR) * P.crossFeed + powR) * P.inputGain, T, accR.data(), fastR.data(), slowR.data());

    // Resynthesis: the envelope's magnitude with a random phase.
    const float mL = std::sqrt(std::max((fastL[(size_t) iL] + slowL[(size_t) iL]) * outGain, 0.0f));
    const float mR = std::sqrt(std::max((fastR[(size_t) iR] + slowR[(size_t) iR]) * outGain, 0.0f));
    const uint32_t phL = a1 >> 22, phR = a2 >> 22;
    const float Lr = mL * phaseCos[phL], Li = mL * phaseSin[phL];
    const float Rr = mR * phaseCos[phR], Ri = mR * phaseSin[phR];
    // x[pk] = L + jR; x[qk] = conj(L) + j conj(R)
    re[pk] = Lr - Ri;
    im[pk] = Li + Rr;
    re[qk] = Lr + Ri;
    im[qk] = -Li + Rr;

    rngState = a2;
}

#if VELORA_NOVA_SSE
namespace
{
#if VELORA_NOVA_WIDE
// The AVX2 forms of the helpers below. Not forced inline: they are inlined where the group loop is compiled for AVX2
// (a call from the SSE2 form never happens).
__attribute__((target("avx2"))) inline __m128i mulloAvx2(__m128i a, __m128i b) noexcept
{
    return _mm_mullo_epi32(a, b);
}
__attribute__((target("avx2"))) inline __m128i selectAvx2(__m128i m, __m128i a, __m128i b) noexcept
{
    return _mm_blendv_epi8(b, a, m);
}
#endif

// Lane-wise 32-bit product modulo 2^32 (SSE2 multiplies only the even lanes to 64 bits; SSE4.1 has it whole).
template <bool Wide>
VELORA_NOVA_FORCE_INLINE __m128i mullo(__m128i a, __m128i b) noexcept
{
#if VELORA_NOVA_WIDE
    if constexpr (Wide)
        return mulloAvx2(a, b);
#endif
    return mullo32(a, b);
}

// m ? a : b for whole-lane masks.
template <bool Wide>
VELORA_NOVA_FORCE_INLINE __m128i select(__m128i m, __m128i a, __m128i b) noexcept
{
#if VELORA_NOVA_WIDE
    if constexpr (Wide)
        return selectAvx2(m, a, b);
#endif
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

// The scattered bins of four bins kv: from + (span x 12 bits of `bits`) / 4096, kept within 1 .. lastBin, where the
// bin scatters at all.
template <bool Wide>
VELORA_NOVA_FORCE_INLINE __m128i scatteredBins(__m128i bits, __m128i span, __m128i from, __m128i scattered, __m128i kv,
                                               __m128i lastBin) noexcept
{
    const __m128i oneI = _mm_set1_epi32(1);
    const __m128i twelveBits = _mm_and_si128(_mm_srli_epi32(bits, 8), _mm_set1_epi32(0xfff));
    const __m128i off = _mm_srli_epi32(mullo<Wide>(span, twelveBits), 12);
    __m128i i = _mm_add_epi32(from, off);
    i = select<Wide>(_mm_cmplt_epi32(i, oneI), oneI, i);
    i = select<Wide>(_mm_cmpgt_epi32(i, lastBin), lastBin, i);
    return select<Wide>(scattered, i, kv);
}

#if VELORA_NOVA_WIDE
// The envelope sums four scattered reads see: a later bin of the group (k + j < i <= k + 3, lanes kv) from before its
// update (`before`, the group's sums before the update), any other bin from memory (after the group's update).
__attribute__((target("avx2"))) inline __m128 scatteredSumsAvx2(__m128i i, const int32_t* is, __m128i kv, int k,
                                                                __m128 before, const float* fast,
                                                                const float* slow) noexcept
{
    const __m128 memory = _mm_add_ps(_mm_setr_ps(fast[is[0]], fast[is[1]], fast[is[2]], fast[is[3]]),
                                     _mm_setr_ps(slow[is[0]], slow[is[1]], slow[is[2]], slow[is[3]]));
    const __m128i later = _mm_andnot_si128(_mm_cmpgt_epi32(i, _mm_set1_epi32(k + 3)), _mm_cmpgt_epi32(i, kv));
    const __m128 fromBefore = _mm_permutevar_ps(before, _mm_sub_epi32(i, _mm_set1_epi32(k)));
    return _mm_blendv_ps(memory, fromBefore, _mm_castsi128_ps(later));
}
#endif
} // namespace

// Four bins at a time. Bins of one group never touch each other's envelopes, so their updates run side by side; a
// scattered read of a later bin of the group takes that bin's value from before its update, as one bin at a time would.
// Groups where the envelope moves up an octave run bin by bin. Returns the first bin not done.
template <bool Wide>
VELORA_NOVA_FORCE_INLINE int CloudBand::spectralGroups(int k, int endBin)
{
    const CloudParams& P = activeParams;
    const int half = halfSize;
    float* re = fftRe.data();
    float* im = fftIm.data();

    const __m128 zero = _mm_setzero_ps();
    const __m128 tiny = _mm_set1_ps(1e-30f);
    auto flush4 = [&](__m128 v) { return _mm_andnot_ps(_mm_cmplt_ps(v, tiny), v); };
    const bool onset = P.onset > 0.0f;
    const __m128 keep = _mm_set1_ps(1.0f - P.onset);
    const __m128 emphasis = _mm_set1_ps(1.75f * P.onset);
    const __m128 crossFeed = _mm_set1_ps(P.crossFeed);
    const __m128 inputGain = _mm_set1_ps(P.inputGain);
    const __m128 halfV = _mm_set1_ps(0.5f);

    // The generator of the bins runs four steps at once: the states of bins k + 1 .. k + 4 are the state of bin k
    // jumped ahead by one to four steps (s -> s m + a, modulo 2^32), so every bin draws the numbers it drew one step at
    // a time.
    const __m128i jumpMul = _mm_setr_epi32((int32_t) kRngJump.mul[0], (int32_t) kRngJump.mul[1],
                                           (int32_t) kRngJump.mul[2], (int32_t) kRngJump.mul[3]);
    const __m128i jumpAdd = _mm_setr_epi32((int32_t) kRngJump.add[0], (int32_t) kRngJump.add[1],
                                           (int32_t) kRngJump.add[2], (int32_t) kRngJump.add[3]);
    const __m128i phaseMul = _mm_set1_epi32((int32_t) 1664525u), phaseAdd = _mm_set1_epi32((int32_t) 1013904223u);
    const __m128i hashMul = _mm_set1_epi32((int32_t) 0x9e3779b1u), rightMul = _mm_set1_epi32((int32_t) 772715u);
    const bool scatters = P.scatter > 0.0f;
    // The lanes hold the scatter arithmetic in 32 bits while the widest scatter stays far below 2^19 bins.
    const bool scatterInLanes = scatters && P.scatter * (float) half < 131072.0f;
    const __m128 scatterV = _mm_set1_ps(P.scatter);
    const __m128i oneI = _mm_set1_epi32(1), lastBin = _mm_set1_epi32(half - 1);
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);

    // Bin 4 m + j of the frame sits at bitReverse(4 m) + j's two bits reversed to the top; bitReverse(N - k) is the
    // complement of bitReverse(k - 1).
    const int quarter = hopSize;
    int base = k + 4 <= endBin ? bitReverse(k - 1) : 0;
    for (; k + 4 <= endBin; k += 4)
    {
        const float* T = binParams.data() + (size_t) ((k - 1) >> 2) * 4 * kBinTerms;
        const int next = bitReverse(k + 3);
        const __m128 octave = _mm_loadu_ps(T + 24);

        const int octaveLanes = _mm_movemask_ps(_mm_cmpgt_ps(octave, zero));
        if (octaveLanes != 0)
        {
            bool moves = false;
            for (int j = 0; j < 4; ++j)
                moves = moves || (((octaveLanes >> j) & 1) != 0 && k + j >= 2 && 2 * (k + j) + 1 < half);
            if (moves)
            {
                for (int j = 0; j < 4; ++j)
                    spectralBin(k + j);
                base = next;
                continue;
            }
        }

        const int pk[4] = { base | half, base | quarter, base | (half | quarter), next };
        const int qk[4] = { sizeMask ^ base, sizeMask ^ pk[0], sizeMask ^ pk[1], sizeMask ^ pk[2] };
        base = next;

        // The generator: a2 per bin ('after'), the state before each bin, a1.
        const uint32_t s = rngState;
        const __m128i after = _mm_add_epi32(mullo<Wide>(_mm_set1_epi32((int32_t) s), jumpMul), jumpAdd);
        const __m128i before = _mm_or_si128(_mm_slli_si128(after, 4), _mm_cvtsi32_si128((int32_t) s));
        rngState = (uint32_t) _mm_cvtsi128_si32(_mm_shuffle_epi32(after, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128i a1 = _mm_add_epi32(mullo<Wide>(before, phaseMul), phaseAdd);
        alignas(16) int32_t phL[4], phR[4], iL[4], iR[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(phL), _mm_srli_epi32(a1, 22));
        _mm_store_si128(reinterpret_cast<__m128i*>(phR), _mm_srli_epi32(after, 22));
        const __m128i kv = _mm_add_epi32(_mm_set1_epi32(k), lane);
        __m128i iLv = kv, iRv = kv;

        // The bins the output magnitudes are read from.
        if (scatterInLanes)
        {
            const __m128i h = mullo<Wide>(a1, hashMul);
            const __m128 zf = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(kv), scatterV),
                                         _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(h, 24)), _mm_set1_ps(1.0f / 256.0f)));
            const __m128i z = _mm_cvttps_epi32(zf);
            const __m128i span = _mm_add_epi32(_mm_add_epi32(z, z), oneI);
            const __m128i from = _mm_sub_epi32(kv, z);
            const __m128i scattered = _mm_cmpgt_epi32(z, _mm_setzero_si128());
            iLv = scatteredBins<Wide>(h, span, from, scattered, kv, lastBin);
            iRv = scatteredBins<Wide>(mullo<Wide>(after, rightMul), span, from, scattered, kv, lastBin);
            _mm_store_si128(reinterpret_cast<__m128i*>(iL), iLv);
            _mm_store_si128(reinterpret_cast<__m128i*>(iR), iRv);
        }
        else if (scatters)
        {
            alignas(16) uint32_t hs[4], a2s[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(hs), mullo<Wide>(a1, hashMul));
            _mm_store_si128(reinterpret_cast<__m128i*>(a2s), after);
            for (int j = 0; j < 4; ++j)
                scatterBins(k + j, hs[j], a2s[j], iL[j], iR[j]);
            iLv = _mm_load_si128(reinterpret_cast<const __m128i*>(iL));
            iRv = _mm_load_si128(reinterpret_cast<const __m128i*>(iR));
        }

        // The left and right powers from the packed transform.
        const __m128 xr = _mm_setr_ps(re[pk[0]], re[pk[1]], re[pk[2]], re[pk[3]]);
        const __m128 xi = _mm_setr_ps(im[pk[0]], im[pk[1]], im[pk[2]], im[pk[3]]);
        const __m128 yr = _mm_setr_ps(re[qk[0]], re[qk[1]], re[qk[2]], re[qk[3]]);
        const __m128 yi = _mm_setr_ps(im[qk[0]], im[qk[1]], im[qk[2]], im[qk[3]]);
        const __m128 lr = _mm_mul_ps(halfV, _mm_add_ps(xr, yr)), li = _mm_mul_ps(halfV, _mm_sub_ps(xi, yi));
        const __m128 rr = _mm_mul_ps(halfV, _mm_add_ps(xi, yi)), ri = _mm_mul_ps(halfV, _mm_sub_ps(yr, xr));
        const __m128 powL = _mm_add_ps(_mm_mul_ps(lr, lr), _mm_mul_ps(li, li));
        const __m128 powR = _mm_add_ps(_mm_mul_ps(rr, rr), _mm_mul_ps(ri, ri));

        const __m128 fastDecay = _mm_loadu_ps(T);
        const __m128 slowDecay = _mm_loadu_ps(T + 4);
        const __m128 fastGain = _mm_loadu_ps(T + 8);
        const __m128 slowGain = _mm_loadu_ps(T + 12);
        const __m128 release = _mm_loadu_ps(T + 16);
        const __m128 outGain = _mm_loadu_ps(T + 20);

        // The envelopes.
        alignas(16) float fastBefore[2][4], slowBefore[2][4];
        __m128 envelopeNow[2], envelopeBefore[2];
        auto channel4 = [&](__m128 e, float* acc, float* fast, float* slow, int c) {
            __m128 a = _mm_loadu_ps(acc + k);
            __m128 B;
            if (onset)
            {
                B = _mm_add_ps(_mm_mul_ps(keep, e), _mm_mul_ps(emphasis, _mm_max_ps(zero, _mm_sub_ps(e, a))));
                a = e;
            }
            else
            {
                a = _mm_add_ps(a, e);
                B = _mm_mul_ps(release, a);
                a = flush4(_mm_sub_ps(a, B));
            }
            _mm_storeu_ps(acc + k, a);
            const __m128 f0 = _mm_loadu_ps(fast + k), s0 = _mm_loadu_ps(slow + k);
            _mm_store_ps(fastBefore[c], f0);
            _mm_store_ps(slowBefore[c], s0);
            envelopeBefore[c] = _mm_add_ps(f0, s0);
            const __m128 s1 = flush4(_mm_add_ps(_mm_mul_ps(s0, slowDecay), _mm_mul_ps(B, slowGain)));
            const __m128 f1 = flush4(_mm_add_ps(_mm_mul_ps(f0, fastDecay), _mm_mul_ps(B, fastGain)));
            _mm_storeu_ps(slow + k, s1);
            _mm_storeu_ps(fast + k, f1);
            envelopeNow[c] = _mm_add_ps(f1, s1);
        };
        channel4(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(powR, powL), crossFeed), powL), inputGain), accL.data(),
                 fastL.data(), slowL.data(), 0);
        channel4(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(powL, powR), crossFeed), powR), inputGain), accR.data(),
                 fastR.data(), slowR.data(), 1);

        // The envelope sums the magnitudes are read from, as bin k + j would have read them.
        __m128 sumL = envelopeNow[0], sumR = envelopeNow[1];
        if (scatters)
        {
#if VELORA_NOVA_WIDE
            if constexpr (Wide)
            {
                sumL = scatteredSumsAvx2(iLv, iL, kv, k, envelopeBefore[0], fastL.data(), slowL.data());
                sumR = scatteredSumsAvx2(iRv, iR, kv, k, envelopeBefore[1], fastR.data(), slowR.data());
            }
            else
#endif
            {
                auto envelope = [&](int i, int j, const float* fast, const float* slow, int c) {
                    if (i > k + j && i <= k + 3)
                        return fastBefore[c][i - k] + slowBefore[c][i - k];
                    return fast[i] + slow[i];
                };
                sumL = _mm_setr_ps(envelope(iL[0], 0, fastL.data(), slowL.data(), 0),
                                   envelope(iL[1], 1, fastL.data(), slowL.data(), 0),
                                   envelope(iL[2], 2, fastL.data(), slowL.data(), 0),
                                   envelope(iL[3], 3, fastL.data(), slowL.data(), 0));
                sumR = _mm_setr_ps(envelope(iR[0], 0, fastR.data(), slowR.data(), 1),
                                   envelope(iR[1], 1, fastR.data(), slowR.data(), 1),
                                   envelope(iR[2], 2, fastR.data(), slowR.data(), 1),
                                   envelope(iR[3], 3, fastR.data(), slowR.data(), 1));
            }
        }

        // Resynthesis with the bins' random phases.
        const __m128 mL = _mm_sqrt_ps(_mm_max_ps(zero, _mm_mul_ps(sumL, outGain)));
        const __m128 mR = _mm_sqrt_ps(_mm_max_ps(zero, _mm_mul_ps(sumR, outGain)));
        auto phase4 = [](const float* table, const int32_t* ph) {
            return _mm_setr_ps(table[ph[0]], table[ph[1]], table[ph[2]], table[ph[3]]);
        };
        const __m128 Lr = _mm_mul_ps(mL, phase4(phaseCos, phL)), Li = _mm_mul_ps(mL, phase4(phaseSin, phL));
        const __m128 Rr = _mm_mul_ps(mR, phase4(phaseCos, phR)), Ri = _mm_mul_ps(mR, phase4(phaseSin, phR));
        // x[pk] = L + jR; x[qk] = conj(L) + j conj(R)
        alignas(16) float out[4][4];
        _mm_store_ps(out[0], _mm_sub_ps(Lr, Ri));
        _mm_store_ps(out[1], _mm_add_ps(Li, Rr));
        _mm_store_ps(out[2], _mm_add_ps(Lr, Ri));
        _mm_store_ps(out[3], _mm_sub_ps(Rr, Li));
        for (int j = 0; j < 4; ++j)
        {
            re[pk[j]] = out[0][j];
            im[pk[j]] = out[1][j];
            re[qk[j]] = out[2][j];
            im[qk[j]] = out[3][j];
        }
    }
    return k;
}

int CloudBand::spectralGroupsFour(int k, int endBin) { return spectralGroups<false>(k, endBin); }

#if VELORA_NOVA_WIDE
// The same groups compiled for AVX2: whole 32-bit products, blends, and the scattered reads without branches.
__attribute__((target("avx2"))) int CloudBand::spectralGroupsWide(int k, int endBin)
{
    return spectralGroups<true>(k, endBin);
}
#endif

#endif

} // namespace VeloraNova
