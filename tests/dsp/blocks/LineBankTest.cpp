// The eight-lane tank helpers against the single-line calls they replace.

#include "dsp/blocks/FastMath.h"
#include "dsp/blocks/VeloraLineBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace
{
constexpr int kLanes = VeloraLineBank::kLanes;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

// Eight lines of different lengths filled with a deterministic, partly out-of-range signal, each advanced to a
// different write position so reads fall on both sides of the wrap.
template <class Line> void fill(Line (&lines)[kLanes], int offset)
{
    for (int i = 0; i < kLanes; ++i)
    {
        lines[i].setSize(37 + 11 * i);
        for (int n = 0; n < offset + 5 * i; ++n)
            lines[i].write(9.0f * std::sin(0.37f * static_cast<float>(n) + static_cast<float>(i)));
    }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Delays across the whole line (clamped past its end), around the wrap, below one sample and, in the last rows, lanes
// that take the newest sample instead of interpolating.
const float kDelays[][kLanes] = {
    { 0.5f, 1.0f, 1.25f, 2.0f, 7.75f, 20.5f, 33.0f, 1000.0f },
    { 36.9f, 3.0f, 0.002f, 12.125f, 0.999f, 45.0f, 5.5f, 17.0f },
    { 4.5f, 5.25f, 6.0f, 9.75f, 10.5f, 11.0f, 13.25f, 2.5f },
    { 0.0f, 1.5f, -3.0f, 2.5f, kNaN, 4.0f, 0.001f, 8.0f },
};

// One form of the eight-lane reads, twelve-tap pair reads and allpasses (read8(lines, delay, out),
// readPair(first, second, delay, out), allpass8(aps, x, delay, g)) against the single-line calls, for every row of
// delays at several write positions.
template <class Read8, class ReadPair, class Allpass8>
void expectSingleLineBits(Read8 read8, ReadPair readPair, Allpass8 allpass8)
{
    for (int offset : { 0, 3, 36, 100 })
    {
        for (const auto& delay : kDelays)
        {
            VeloraDelayLine lines[kLanes], reference[kLanes];
            fill(lines, offset);
            fill(reference, offset);
            float out[kLanes];
            read8(lines, delay, out);
            for (int i = 0; i < kLanes; ++i)
                EXPECT_TRUE(sameBits(out[i], reference[i].readReady(delay[i])))
                    << "lane " << i << " offset " << offset << " delay " << delay[i];

            // Twelve taps of two lines: an eight-lane (or two four-lane) and a four-lane group.
            float pairDelay[12], pairOut[12];
            for (int i = 0; i < 12; ++i)
                pairDelay[i] = delay[(i * 5) % kLanes];
            readPair(lines[2], lines[7], pairDelay, pairOut);
            for (int i = 0; i < 12; ++i)
                EXPECT_TRUE(sameBits(pairOut[i], reference[i < 6 ? 2 : 7].readReady(pairDelay[i])))
                    << "tap " << i << " offset " << offset << " delay " << pairDelay[i];

            VeloraAllpass aps[kLanes], apsReference[kLanes];
            fill(aps, offset);
            fill(apsReference, offset);
            float x[kLanes], g[kLanes];
            for (int i = 0; i < kLanes; ++i)
            {
                x[i] = (i == 3) ? 20.0f : (i == 5 ? kNaN : 0.3f * static_cast<float>(i) - 1.0f);
                g[i] = (i & 1) ? -0.6f : 0.52f;
            }
            float y[kLanes];
            std::memcpy(y, x, sizeof(x));
            allpass8(aps, y, delay, g);
            for (int i = 0; i < kLanes; ++i)
            {
                EXPECT_TRUE(sameBits(y[i], apsReference[i].processReady(x[i], delay[i], g[i]))) << "lane " << i;
                EXPECT_TRUE(sameBits(aps[i].newest(), apsReference[i].newest())) << "lane " << i;
                EXPECT_EQ(aps[i].writeIndex, apsReference[i].writeIndex);
            }
        }
    }
}
} // namespace

TEST(VeloraLineBank, ReadsAllpassesAndOnePolesMatchTheSingleLineCallsBitForBit)
{
    expectSingleLineBits([](const VeloraDelayLine* lines, const float(&delay)[kLanes],
                            float(&out)[kLanes]) { VeloraLineBank::read8(lines, delay, out); },
                         [](const VeloraDelayLine& first, const VeloraDelayLine& second, const float(&delay)[12],
                            float(&out)[12]) { VeloraLineBank::readPairChecked(first, second, delay, out); },
                         [](VeloraAllpass* aps, float(&x)[kLanes], const float(&delay)[kLanes],
                            const float(&g)[kLanes]) { VeloraLineBank::allpass8(aps, x, delay, g); });

    // One-poles: hostile inputs, and a cutoff change between calls that every lane's cached coefficient must follow.
    OnePole6dB low[kLanes], high[kLanes], lowReference[kLanes], highReference[kLanes];
    const float inputs[] = { 0.5f, kNaN, 12.0f, -std::numeric_limits<float>::infinity(), -0.25f, 3.0e38f, 1.0e-3f };
    for (int n = 0; n < 40; ++n)
    {
        float cutoffs[kLanes];
        float x[kLanes], expected[kLanes];
        for (int i = 0; i < kLanes; ++i)
        {
            cutoffs[i] = (n < 20 ? 800.0f : 5000.0f) + 100.0f * static_cast<float>(i);
            x[i] = inputs[(n + i) % 7];
            expected[i] = highReference[i].processHP(lowReference[i].processLP(x[i], cutoffs[i], 48000.0f), 26.0f,
                                                     44100.0f);
        }
        VeloraLineBank::onePole8<false>(low, x, cutoffs, 48000.0f);
        VeloraLineBank::onePole8<true>(high, x, 26.0f, 44100.0f);
        for (int i = 0; i < kLanes; ++i)
            EXPECT_TRUE(sameBits(x[i], expected[i])) << "sample " << n << " lane " << i;
    }
}

TEST(VeloraLineBank, AllpassPairMatchesTwoSingleAllpassesBitForBit)
{
    // Pairs of lanes from the delay rows (wrap, below one sample, newest-sample lanes, NaN) with in-range, loud,
    // NaN and infinite inputs, chained over several samples so the written values feed later reads.
    const float inputs[] = { 0.4f, -0.7f, 20.0f, kNaN, std::numeric_limits<float>::infinity(), -3.0e38f, 1.0e-3f };
    for (int offset : { 0, 3, 36, 100 })
        for (const auto& delay : kDelays)
            for (int lane = 0; lane < kLanes; lane += 2)
            {
                VeloraAllpass aps[kLanes], reference[kLanes];
                fill(aps, offset);
                fill(reference, offset);
                VeloraAllpass& first = aps[lane];
                VeloraAllpass& second = aps[(lane + 5) % kLanes];
                VeloraAllpass& firstReference = reference[lane];
                VeloraAllpass& secondReference = reference[(lane + 5) % kLanes];
                for (int n = 0; n < 12; ++n)
                {
                    float x0 = inputs[(n + lane) % 7], x1 = inputs[(n + 3) % 7];
                    const float expected0 = firstReference.processReady(sanitize(x0), delay[lane], 0.618f);
                    const float expected1 = secondReference.processReady(sanitize(x1), delay[lane + 1], -0.55f);
                    VeloraLineBank::allpass2(first, second, x0, x1, delay[lane], delay[lane + 1], 0.618f, -0.55f);
                    EXPECT_TRUE(sameBits(x0, expected0)) << "offset " << offset << " lane " << lane << " sample " << n;
                    EXPECT_TRUE(sameBits(x1, expected1)) << "offset " << offset << " lane " << lane << " sample " << n;
                    EXPECT_TRUE(sameBits(first.newest(), firstReference.newest()));
                    EXPECT_TRUE(sameBits(second.newest(), secondReference.newest()));
                    EXPECT_EQ(first.writeIndex, firstReference.writeIndex);
                    EXPECT_EQ(second.writeIndex, secondReference.writeIndex);
                }
            }
}

TEST(VeloraLineBank, OnePoleCoefficientsFollowHostileAndPartlyMovingCutoffsBitForBit)
{
    // Rows of cutoffs played in turn: lanes that keep their cutoff beside lanes that move, cutoffs below the slowest
    // and above the fastest setting, zero, negative, NaN and infinite ones; the rate changes in the last rows.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float cutoffs[][kLanes] = {
        { 800.0f, 900.0f, 1000.0f, 1100.0f, 1200.0f, 1300.0f, 1400.0f, 1500.0f },
        { 800.0f, 950.0f, 1000.0f, 1150.0f, 1200.0f, 1350.0f, 1400.0f, 1550.0f },
        { 0.0f, -40.0f, 1.0f, 3.0f, 7000.0f, 7600.0f, 30000.0f, 1.0e9f },
        { kNaN, 900.0f, kInf, -kInf, 1200.0f, kNaN, 1400.0f, 1500.0f },
        { kNaN, 900.0f, kInf, -kInf, 1200.0f, kNaN, 1400.0f, 1500.0f },
        { 6.0e-3f, 14000.0f, 2.0e4f, 5.0f, 26.0f, 26.0f, 26.0f, 26.0f },
    };
    const float rates[] = { 48000.0f, 48000.0f, 48000.0f, 48000.0f, 192000.0f, 22050.0f };
    OnePole6dB low[kLanes], high[kLanes], lowReference[kLanes], highReference[kLanes];
    for (int round = 0; round < 3; ++round)
        for (size_t row = 0; row < std::size(cutoffs); ++row)
        {
            float x[kLanes], expected[kLanes];
            for (int i = 0; i < kLanes; ++i)
            {
                x[i] = 0.7f * std::sin(1.3f * static_cast<float>(row * kLanes + i) + static_cast<float>(round));
                expected[i] = highReference[i].processHP(lowReference[i].processLP(x[i], cutoffs[row][i], rates[row]),
                                                         cutoffs[(row + 3) % std::size(cutoffs)][i], rates[row]);
            }
            VeloraLineBank::onePole8<false>(low, x, cutoffs[row], rates[row]);
            VeloraLineBank::onePole8<true>(high, x, cutoffs[(row + 3) % std::size(cutoffs)], rates[row]);
            for (int i = 0; i < kLanes; ++i)
            {
                EXPECT_TRUE(sameBits(x[i], expected[i])) << "round " << round << " row " << row << " lane " << i;
                EXPECT_TRUE(sameBits(low[i].coef, lowReference[i].coef)) << "row " << row << " lane " << i;
                EXPECT_TRUE(sameBits(high[i].coef, highReference[i].coef)) << "row " << row << " lane " << i;
            }
        }
}

#if VELORA_TANK_WIDE
TEST(VeloraLineBank, EightLaneAvxReadsAndAllpassesMatchTheSingleLineCallsBitForBit)
{
    if (!VeloraTankCopies::wideAvailable())
        GTEST_SKIP() << "this CPU has no AVX2";
    expectSingleLineBits([](const VeloraDelayLine* lines, const float(&delay)[kLanes],
                            float(&out)[kLanes]) { VeloraLineBank::read8Wide(lines, delay, out); },
                         [](const VeloraDelayLine& first, const VeloraDelayLine& second, const float(&delay)[12],
                            float(&out)[12]) { VeloraLineBank::readPairCheckedWide(first, second, delay, out); },
                         [](VeloraAllpass* aps, float(&x)[kLanes], const float(&delay)[kLanes],
                            const float(&g)[kLanes]) { VeloraLineBank::allpass8Wide(aps, x, delay, g); });
}
#endif
