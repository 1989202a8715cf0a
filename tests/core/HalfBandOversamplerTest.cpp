// The oversampler against the framework's FIR half-band oversampler built with the same settings: the same latency
// and, block after block, the same bits, in both of its copies (AVX and baseline).
#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>
#include "core/HalfBandOversampler.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
struct Signal
{
    std::vector<float> left, right;
};

// Uniform noise at full scale, independent per side.
Signal noise (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    Signal s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        s.left[(size_t) i] = unit (rng);
        s.right[(size_t) i] = unit (rng);
    }
    return s;
}

// Single clicks of either sign, far enough apart for each filter to ring out, one of them right after the reset.
Signal impulses (int n)
{
    Signal s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; i += 1500)
    {
        s.left[(size_t) i] = 1.0f;
        s.right[(size_t) (i + 11) % (size_t) n] = -0.5f;
    }
    return s;
}

// Noise with a NaN, an infinity and a huge value (whose doubling overflows) now and then.
Signal nonFinite (int n)
{
    auto s = noise (n, 7);
    for (int i = 200; i + 90 < n; i += 1700)
    {
        s.left[(size_t) i] = std::numeric_limits<float>::quiet_NaN();
        s.right[(size_t) i + 50] = std::numeric_limits<float>::infinity();
        s.left[(size_t) i + 90] = 3.0e38f;
    }
    return s;
}

bool sameBits (float a, float b)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);
    std::uint32_t x = 0, y = 0;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

// Something non-linear between the two directions, as the reverb is.
float bend (float v, int i) { return v * 0.75f + 0.2f * std::sin (v) + (float) (i % 5) * 1.0e-3f; }

struct Case
{
    const char* name;
    int stages;
    bool wide;
    Signal (*make) (int);
};

void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

Signal noiseSignal (int n) { return noise (n, 1); }

class HalfBandOversamplerTest : public ::testing::TestWithParam<Case>
{
};

TEST_P (HalfBandOversamplerTest, GivesTheFrameworksBitsBlockAfterBlockAndAfterAReset)
{
    const auto c = GetParam();
    constexpr int kMaxBlock = 1024;
    HalfBandOversampler ours (c.stages);
    if (c.wide && ! ours.wide)
        GTEST_SKIP() << "this CPU has no AVX";
    ours.wide = c.wide;
    juce::dsp::Oversampling<float> theirs (2, (size_t) c.stages,
                                           juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    ours.prepare (kMaxBlock);
    theirs.initProcessing (kMaxBlock);
    ASSERT_EQ (ours.getFactor(), (int) theirs.getOversamplingFactor());
    ASSERT_EQ (ours.getLatencyInSamples(), theirs.getLatencyInSamples());

    const int total = 24000;
    const auto in = c.make (total);
    Signal a = in, b = in;
    // Odd sizes, a single sample, the largest block, and sizes that leave one to seven lanes of a last group.
    const int sizes[] = { 1, 7, 13, 64, 333, 1024, 29, 2, 511, 9, 1000, 3 };
    int start = 0, block = 0;
    bool wasReset = false;
    while (start < total)
    {
        const int n = std::min (sizes[(size_t) block++ % std::size (sizes)], total - start);
        if (! wasReset && start > total / 2)
        {
            ours.reset();
            theirs.reset();
            wasReset = true;
        }

        ours.processUp (a.left.data() + start, a.right.data() + start, n);
        float* ch[2] = { b.left.data() + start, b.right.data() + start };
        juce::dsp::AudioBlock<float> theirBlock (ch, 2, (size_t) n);
        auto up = theirs.processSamplesUp (theirBlock);
        ASSERT_EQ (up.getNumSamples(), (size_t) (n * ours.getFactor()));
        for (int side = 0; side < 2; ++side)
        {
            float* mine = ours.oversampled (side);
            float* theirsUp = up.getChannelPointer ((size_t) side);
            for (int i = 0; i < n * ours.getFactor(); ++i)
            {
                ASSERT_TRUE (sameBits (mine[i], theirsUp[i]))
                    << "upsampled side " << side << " block at " << start << " sample " << i << ": " << mine[i]
                    << " vs " << theirsUp[i];
                mine[i] = bend (mine[i], i);
                theirsUp[i] = bend (theirsUp[i], i);
            }
        }
        ours.processDown (a.left.data() + start, a.right.data() + start, n);
        theirs.processSamplesDown (theirBlock);
        start += n;
    }

    int nanOutputs = 0;
    for (int i = 0; i < total; ++i)
    {
        ASSERT_TRUE (sameBits (a.left[(size_t) i], b.left[(size_t) i]) && sameBits (a.right[(size_t) i], b.right[(size_t) i]))
            << "output sample " << i << ": " << a.left[(size_t) i] << ", " << a.right[(size_t) i] << " vs "
            << b.left[(size_t) i] << ", " << b.right[(size_t) i];
        nanOutputs += std::isnan (a.left[(size_t) i]) ? 1 : 0;
    }
    if (c.make == nonFinite)
    {
        EXPECT_GT (nanOutputs, 0);   // a NaN goes through the filters as through the framework's
    }
}

INSTANTIATE_TEST_SUITE_P (
    Oversampling, HalfBandOversamplerTest,
    ::testing::Values (Case { "Noise2xAvx", 1, true, noiseSignal }, Case { "Noise2xBaseline", 1, false, noiseSignal },
                       Case { "Noise4xAvx", 2, true, noiseSignal }, Case { "Noise4xBaseline", 2, false, noiseSignal },
                       Case { "Impulses2xAvx", 1, true, impulses }, Case { "Impulses4xAvx", 2, true, impulses },
                       Case { "Impulses4xBaseline", 2, false, impulses },
                       Case { "NonFinite2xAvx", 1, true, nonFinite }, Case { "NonFinite4xAvx", 2, true, nonFinite },
                       Case { "NonFinite4xBaseline", 2, false, nonFinite }),
    [] (const auto& param) { return std::string (param.param.name); });
} // namespace
