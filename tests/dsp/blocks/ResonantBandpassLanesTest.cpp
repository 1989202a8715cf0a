#include "dsp/blocks/ResonantBandpassLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

// A filter brought up to date by its own scalar update: the reference for the four-lane one.
ResonantBandpass scalarFilter(float hz, float q, float rate)
{
    ResonantBandpass f;
    f.updateCoefficients(hz, q, rate);
    return f;
}
} // namespace

// Every lane must carry exactly the scalar coefficients, including the clamps: below the floor, NaN cutoff, above
// 0.42 of the rate, Q at or below 0.5 and NaN Q, both quadrants of the tangent, rates from low to 4x.
TEST(ResonantBandpassLanes, CoefficientsMatchTheScalarUpdateBitForBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float cutoffs[] = { 264.0f,        528.0f,  427.16f,  19.9f,    20.0f,    nan,      -5.0f,
                              0.0f,          9000.0f, 15000.0f, 20159.0f, 20161.0f, 40000.0f, inf,
                              360.0f * 1.4f, 1650.0f, 1.0e-30f, 22050.0f, 3333.3f,  77.7f };
    const float qs[] = { 1.9f, 2.1f, 3.3f, 0.5f, 0.49f, 0.0f, -1.0f, nan, 1.85f, 5.2f };
    const float rates[] = { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f };
    for (const float rate : rates)
        for (const float q : qs)
            for (int start = 0; start < 20; start += 4)
            {
                ResonantBandpass filters[4];
                ResonantBandpass* const lanes[4] = { &filters[0], &filters[1], &filters[2], &filters[3] };
                const float* hz = cutoffs + start;
                const float laneQ[4] = { q, 2.1f, q, 0.7f };
                VeloraResonatorLanes::updateResonantBandpass4(lanes, hz, laneQ, rate);
                for (int i = 0; i < 4; ++i)
                {
                    const ResonantBandpass expected = scalarFilter(hz[i], laneQ[i], rate);
                    EXPECT_TRUE(sameBits(filters[i].a1, expected.a1)) << hz[i] << " Hz, Q " << laneQ[i] << ", " << rate;
                    EXPECT_TRUE(sameBits(filters[i].a2, expected.a2)) << hz[i] << " Hz, Q " << laneQ[i] << ", " << rate;
                    EXPECT_TRUE(sameBits(filters[i].a3, expected.a3)) << hz[i] << " Hz, Q " << laneQ[i] << ", " << rate;
                }
            }
}

// A run of samples whose settings move every sample (and sometimes hold) must give the same outputs and states as
// each filter's own process(); an unused lane is left exactly as it was.
TEST(ResonantBandpassLanes, FiltersFollowMovingSettingsAndUnusedLanesStayPut)
{
    ResonantBandpass lanesFilters[3], scalarFilters[3];
    ResonantBandpass untouched;
    untouched.updateCoefficients(500.0f, 2.0f, 48000.0f);
    const ResonantBandpass before = untouched;
    for (int n = 0; n < 2000; ++n)
    {
        // Held for stretches of 7 samples, then moving sample by sample.
        const float t = (n / 100) % 2 == 0 ? static_cast<float>(n / 7) : static_cast<float>(n);
        const float f = 264.0f * (1.0f + 0.14f * std::sin(0.01f * t));
        const float hz[4] = { f, 2.0f * f, 1.618034f * f, 999.0f };
        const float q[4] = { 1.9f + 0.001f * t, 2.1f, 1.9f + 0.001f * t, 3.0f };
        ResonantBandpass* const lanes[4] = { &lanesFilters[0], &lanesFilters[1], &lanesFilters[2], nullptr };
        VeloraResonatorLanes::updateResonantBandpass4(lanes, hz, q, 48000.0f);
        // Loud enough now and then for the sanitising to clamp, and one NaN.
        const float x = n == 1234 ? std::numeric_limits<float>::quiet_NaN()
                                  : std::sin(0.37f * static_cast<float>(n)) * (n % 97 < 5 ? 30.0f : 1.0f);
        const float in[4] = { x, -x, 0.5f * x, 1.0f };
        float out[4];
        VeloraResonatorLanes::stepResonantBandpass4(lanes, in, out);
        EXPECT_EQ(out[3], 0.0f);
        for (int i = 0; i < 3; ++i)
        {
            const float b = scalarFilters[i].process(in[i], hz[i], q[i], 48000.0f);
            ASSERT_TRUE(sameBits(out[i], b)) << "sample " << n << ", filter " << i;
            ASSERT_TRUE(sameBits(lanesFilters[i].ic1, scalarFilters[i].ic1)) << "sample " << n << ", filter " << i;
            ASSERT_TRUE(sameBits(lanesFilters[i].ic2, scalarFilters[i].ic2)) << "sample " << n << ", filter " << i;
        }
    }
    EXPECT_TRUE(std::memcmp(&untouched, &before, sizeof(ResonantBandpass)) == 0);
}
