#include "core/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define VELORA_OVERSAMPLER_AVX 1
#else
#define VELORA_OVERSAMPLER_AVX 0
#endif

namespace
{
using Filter = HalfBandOversampler::Filter;

// The helpers below are always inlined into the two copies, so no eight-lane value crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

// Eight samples side by side: one AVX register in the AVX copy, two SSE registers in the baseline copy.
typedef float Lanes __attribute__ ((vector_size (32)));
constexpr int kLanes = 8;

#define VELORA_OVERSAMPLER_INLINE inline __attribute__ ((always_inline))

VELORA_OVERSAMPLER_INLINE Lanes load (const float* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

VELORA_OVERSAMPLER_INLINE void store (float* p, Lanes v) noexcept { std::memcpy (p, &v, sizeof (v)); }

// Outputs x[0] .. x[8 k - 1] of a half-band filter without its centre term, where x points into the filter's input
// history (x[-1], x[-2], ... the inputs before). Every output sums, from zero and in this order, the pairs
// (x[p - span] + x[-p]) * tap p for p = 0 .. h: the framework's stage sums the same pairs in the same order. k groups
// of lanes share each tap and run as k independent sums.
template <int kGroups>
VELORA_OVERSAMPLER_INLINE void pairSums (const Filter& f, const float* x, Lanes (&sum)[(size_t) kGroups]) noexcept
{
    const float* taps = f.pairTaps.data();
    const float* older = x - f.span();
    for (auto& s : sum)
        s = Lanes {};
    for (int p = 0; p <= f.halfOrder; ++p)
    {
        const float tap = taps[p];
        for (int g = 0; g < kGroups; ++g)
            sum[g] += (load (older + p + g * kLanes) + load (x - p + g * kLanes)) * tap;
    }
}

// Four groups of lanes while a block has that many outputs left, then one at a time.
constexpr int kWideGroups = 4;

// 16 k outputs: the even ones the pair sums, the odd ones the centre tap alone, since every other tap is zero.
template <int kGroups>
VELORA_OVERSAMPLER_INLINE void upGroups (const Filter& f, const float* x, float* out) noexcept
{
    Lanes even[(size_t) kGroups];
    pairSums<kGroups> (f, x, even);
    for (int g = 0; g < kGroups; ++g)
    {
        const Lanes odd = load (x + g * kLanes - f.halfOrder) * f.centreTap;
        store (out + 2 * g * kLanes, __builtin_shufflevector (even[g], odd, 0, 8, 1, 9, 2, 10, 3, 11));
        store (out + 2 * g * kLanes + kLanes, __builtin_shufflevector (even[g], odd, 4, 12, 5, 13, 6, 14, 7, 15));
    }
}

// Doubles the rate of n samples. The history holds the doubled inputs (the stage's gain of 2), the last span of them
// kept from block to block.
VELORA_OVERSAMPLER_INLINE void upChannel (const Filter& f, float* history, const float* in, int n, float* out) noexcept
{
    const int span = f.span();
    float* x = history + span;
    for (int m = 0; m < n; ++m)
        x[m] = 2 * in[m];

    int i = 0;
    for (; i + kWideGroups * kLanes <= n; i += kWideGroups * kLanes)
        upGroups<kWideGroups> (f, x + i, out + 2 * i);
    // Lanes past n read and write the buffers' spare room; nothing reads what they leave there.
    for (; i < n; i += kLanes)
        upGroups<1> (f, x + i, out + 2 * i);
    std::memmove (history, history + n, sizeof (float) * (size_t) span);
}

// count outputs (all 8 k lanes but in a block's last group): the even inputs' pair sums plus the odd inputs through
// the centre tap.
template <int kGroups>
VELORA_OVERSAMPLER_INLINE void downGroups (const Filter& f, const float* even, const float* odd, float* out,
                                           int count) noexcept
{
    Lanes sum[(size_t) kGroups];
    pairSums<kGroups> (f, even, sum);
    for (int g = 0; g < kGroups; ++g)
        sum[g] += load (odd + g * kLanes) * f.centreTap;
    if (count == kGroups * kLanes)
        for (int g = 0; g < kGroups; ++g)
            store (out + g * kLanes, sum[g]);
    else
        std::memcpy (out, &sum[0], sizeof (float) * (size_t) count);
}

// Halves the rate of 2n samples into n: the even inputs go through the pair sums, the odd ones through the centre tap
// (a delay of h + 1 samples at the lower rate).
VELORA_OVERSAMPLER_INLINE void downChannel (const Filter& f, float* evenHistory, float* oddHistory, const float* in, int n,
                                            float* out) noexcept
{
    const int span = f.span();
    const int oddDelay = f.halfOrder + 1;
    float* even = evenHistory + span;
    float* odd = oddHistory + oddDelay;
    for (int m = 0; m < n; m += kLanes)
    {
        const Lanes a = load (in + 2 * m);
        const Lanes b = load (in + 2 * m + kLanes);
        store (even + m, __builtin_shufflevector (a, b, 0, 2, 4, 6, 8, 10, 12, 14));
        store (odd + m, __builtin_shufflevector (a, b, 1, 3, 5, 7, 9, 11, 13, 15));
    }

    int i = 0;
    for (; i + kWideGroups * kLanes <= n; i += kWideGroups * kLanes)
        downGroups<kWideGroups> (f, even + i, odd + i - oddDelay, out + i, kWideGroups * kLanes);
    for (; i < n; i += kLanes)
        downGroups<1> (f, even + i, odd + i - oddDelay, out + i, std::min (kLanes, n - i));
    std::memmove (evenHistory, evenHistory + n, sizeof (float) * (size_t) span);
    std::memmove (oddHistory, oddHistory + n, sizeof (float) * (size_t) oddDelay);
}

struct UpWork
{
    const Filter* filter;
    float* history[HalfBandOversampler::kChannels];
    const float* in[HalfBandOversampler::kChannels];
    float* out[HalfBandOversampler::kChannels];
    int n;
};

struct DownWork
{
    const Filter* filter;
    float* even[HalfBandOversampler::kChannels];
    float* odd[HalfBandOversampler::kChannels];
    const float* in[HalfBandOversampler::kChannels];
    float* out[HalfBandOversampler::kChannels];
    int n;
};

VELORA_OVERSAMPLER_INLINE void upBoth (const UpWork& w) noexcept
{
    for (int ch = 0; ch < HalfBandOversampler::kChannels; ++ch)
        upChannel (*w.filter, w.history[ch], w.in[ch], w.n, w.out[ch]);
}

VELORA_OVERSAMPLER_INLINE void downBoth (const DownWork& w) noexcept
{
    for (int ch = 0; ch < HalfBandOversampler::kChannels; ++ch)
        downChannel (*w.filter, w.even[ch], w.odd[ch], w.in[ch], w.n, w.out[ch]);
}

// The two copies of each stage: AVX without fused multiply-add, so both round every product and sum alike.
__attribute__ ((noinline)) void upBase (const UpWork& w) noexcept { upBoth (w); }
__attribute__ ((noinline)) void downBase (const DownWork& w) noexcept { downBoth (w); }
#if VELORA_OVERSAMPLER_AVX
__attribute__ ((noinline, target ("avx"))) void upAvx (const UpWork& w) noexcept { upBoth (w); }
__attribute__ ((noinline, target ("avx"))) void downAvx (const DownWork& w) noexcept { downBoth (w); }
const bool kAvx = (__builtin_cpu_init(), __builtin_cpu_supports ("avx") != 0);
#else
const bool kAvx = false;
#endif

Filter designFilter (float normalisedTransitionWidth, float stopbandDb)
{
    const auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (
        normalisedTransitionWidth, stopbandDb);
    const float* taps = coefficients->getRawCoefficients();
    const int numTaps = (int) coefficients->getFilterOrder() + 1;
    jassert (numTaps % 4 == 3);

    Filter f;
    f.halfOrder = (numTaps - 3) / 4;
    for (int p = 0; p <= f.halfOrder; ++p)
        f.pairTaps.push_back (taps[2 * p]);
    f.centreTap = taps[f.span()];
    return f;
}

int filterOrder (const Filter& f) { return 4 * f.halfOrder + 2; }
} // namespace

HalfBandOversampler::HalfBandOversampler (int numStages) : wide (kAvx)
{
    // The framework's maximum-quality design: the first stage sharper (half the transition width), each later one
    // 10 dB less stop-band attenuation; the latency is each stage's filter delays at its own rate.
    size_t order = 1;
    for (int s = 0; s < numStages; ++s)
    {
        const auto twUp = 0.10f * (s == 0 ? 0.5f : 1.0f);
        const auto twDown = 0.12f * (s == 0 ? 0.5f : 1.0f);
        Stage stage;
        stage.up = designFilter (twUp, -90.0f + 10.0f * (float) s);
        stage.down = designFilter (twDown, -75.0f + 10.0f * (float) s);
        order *= 2;
        latency += (float) (filterOrder (stage.up) + filterOrder (stage.down)) * 0.5f / (float) order;
        stages.push_back (std::move (stage));
    }
}

void HalfBandOversampler::prepare (int maxSamples)
{
    maxBaseSamples = 0;
    int maxIn = std::max (1, maxSamples);
    for (auto& stage : stages)
    {
        // Room for a last group of lanes past the block's end.
        const auto room = (size_t) (maxIn + kLanes);
        for (int ch = 0; ch < kChannels; ++ch)
        {
            stage.upHistory[ch].assign ((size_t) stage.up.span() + room, 0.0f);
            stage.downEven[ch].assign ((size_t) stage.down.span() + room, 0.0f);
            stage.downOdd[ch].assign ((size_t) stage.down.halfOrder + 1 + room, 0.0f);
            stage.output[ch].assign (2 * room, 0.0f);
        }
        stage.maxIn = maxIn;
        maxIn *= 2;
    }
    maxBaseSamples = std::max (1, maxSamples);
}

void HalfBandOversampler::reset() noexcept
{
    // Only the inputs kept from the last block: a block writes its own before anything reads them.
    auto clearKept = [] (std::vector<float>& history, int kept) {
        std::fill_n (history.begin(), std::min ((size_t) kept, history.size()), 0.0f);
    };
    for (auto& stage : stages)
        for (int ch = 0; ch < kChannels; ++ch)
        {
            clearKept (stage.upHistory[ch], stage.up.span());
            clearKept (stage.downEven[ch], stage.down.span());
            clearKept (stage.downOdd[ch], stage.down.halfOrder + 1);
        }
}

float* HalfBandOversampler::oversampled (int channel) noexcept { return stages.back().output[channel].data(); }

void HalfBandOversampler::upStage (Stage& stage, const float* const* in, int n) noexcept
{
    UpWork w { &stage.up, {}, {}, {}, n };
    for (int ch = 0; ch < kChannels; ++ch)
    {
        w.history[ch] = stage.upHistory[ch].data();
        w.in[ch] = in[ch];
        w.out[ch] = stage.output[ch].data();
    }
#if VELORA_OVERSAMPLER_AVX
    if (wide)
    {
        upAvx (w);
        return;
    }
#endif
    upBase (w);
}

void HalfBandOversampler::downStage (Stage& stage, float* const* out, int n) noexcept
{
    DownWork w { &stage.down, {}, {}, {}, {}, n };
    for (int ch = 0; ch < kChannels; ++ch)
    {
        w.even[ch] = stage.downEven[ch].data();
        w.odd[ch] = stage.downOdd[ch].data();
        w.in[ch] = stage.output[ch].data();
        w.out[ch] = out[ch];
    }
#if VELORA_OVERSAMPLER_AVX
    if (wide)
    {
        downAvx (w);
        return;
    }
#endif
    downBase (w);
}

void HalfBandOversampler::processUp (const float* left, const float* right, int n) noexcept
{
    jassert (n <= maxBaseSamples);
    const float* in[kChannels] = { left, right };
    for (auto& stage : stages)
    {
        upStage (stage, in, n);
        in[0] = stage.output[0].data();
        in[1] = stage.output[1].data();
        n *= 2;
    }
}

void HalfBandOversampler::processDown (float* left, float* right, int n) noexcept
{
    jassert (n <= maxBaseSamples);
    // Each stage filters its own output buffer (processed in place, or filled by the stage above) down into the
    // buffer of the stage below, the first stage into the caller's samples.
    for (size_t s = stages.size() - 1; s > 0; --s)
    {
        auto& below = stages[s - 1];
        float* out[kChannels] = { below.output[0].data(), below.output[1].data() };
        downStage (stages[s], out, n << s);
    }
    float* out[kChannels] = { left, right };
    downStage (stages[0], out, n);
}
