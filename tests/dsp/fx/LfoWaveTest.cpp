/*
 * Checks evaluate, which maps a wave number, a phase and a cycle counter to one LFO value. The
 * tests treat it as a pure function: equal arguments must give equal results, so they can probe
 * phases in any order. Only the fraction of the phase counts, and the counter, which moves by
 * 0.618034 per cycle, lets the random waves differ from one cycle to the next.
 */
#include "dsp/fx/VeloraSmoothLFOMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using VeloraSmoothLFOMath::evaluate;

namespace
{
// Allowed extremes for one wave; sweep measures the real ones over 40 cycles of 2000 phases each.
struct WaveRange
{
    int wave;
    float lo, hi;
};

// Sweeps a wave over several cycles of the counter and reports its extremes.
void sweep(int wave, float& lo, float& hi)
{
    // Both start beyond the range of the waves, so the first sample replaces them.
    lo = 1e9f;
    hi = -1e9f;
    for (int c = 0; c < 40; ++c)
        for (int i = 0; i < 2000; ++i)
        {
            const float v = evaluate(wave, static_cast<float>(i) / 2000.0f, 0.618034f * static_cast<float>(c));
            // A failed ASSERT returns from the current function and needs a void one, which is why
            // the extremes come back through references.
            ASSERT_TRUE(std::isfinite(v));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
}
} // namespace

TEST(LfoWave, EveryWaveStaysInItsRange)
{
    const WaveRange cases[] = {
        { 0, -1.0f, 1.0f },  { 1, -1.0f, 1.0f },  { 2, -1.0f, 1.0f },  { 3, -1.0f, 1.0f },  { 4, -1.0f, 1.0f },
        { 5, -1.0f, 1.0f },  { 6, -1.0f, 1.0f },  { 7, -1.0f, 1.0f },  { 8, -1.0f, 1.0f },  { 9, -1.0f, 1.0f },
        { 10, -1.0f, 1.0f }, { 11, -1.0f, 1.0f }, { 12, -1.0f, 1.0f }, { 13, -1.0f, 1.001f }, { 14, -1.0f, 1.0f },
        { 15, -1.0f, 1.0f }, { 16, -0.5f, 0.5f }, { 17, -0.381966f, 0.381966f }, { 18, -1.0f, 1.0f },
        { 19, -1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wave);
        float lo, hi;
        sweep(c.wave, lo, hi);
        // The margin of 1e-6 allows for float rounding only.
        EXPECT_GE(lo, c.lo - 1e-6f);
        EXPECT_LE(hi, c.hi + 1e-6f);
        EXPECT_LT(lo, 0.0f) << "a wave swings both ways";
        EXPECT_GT(hi, 0.0f);
    }
}

TEST(LfoWave, KnownValues)
{
    struct Case
    {
        int wave;
        float phase, cycle, expected;
    };
    // The saw rises as 2 x phase - 1, so 0.94 at phase 0.97 is its last point before the glide
    // back. Waves 3 and 18 are pinned only at phase 0.
    const Case cases[] = {
        { 0, 0.25f, 0.0f, 1.0f },          // sine peak
        { 1, 0.5f, 0.0f, 1.0f },           // triangle top
        { 1, 0.0f, 0.0f, -1.0f },
        { 2, 0.0f, 0.0f, -1.0f },          // saw starts low
        { 2, 0.97f, 0.0f, 0.94f },
        { 3, 0.0f, 0.0f, 1.0f },
        { 6, 0.0f, 0.0f, -1.0f },          // exponential rise from -1 to 1
        { 6, 0.999999f, 0.0f, 1.0f },
        { 9, 0.3f, 0.0f, 1.0f / 1.5f - 1.0f },
        { 10, 0.99f, 0.0f, 1.0f },
        { 11, 0.5f, 0.0f, 1.0f },          // pyramid step 4
        { 11, 0.95f, 0.0f, -0.75f },
        { 13, 0.0f, 0.0f, -1.0f },
        { 14, 0.0f, 0.0f, 0.68f },         // first LFSR entry on cycle 0
        { 17, 0.0f, 0.0f, 0.381966f * 0.89f * 0.236068f * std::sin(-0.618034f) },
        { 18, 0.0f, 0.0f, 0.0f },
        { -5, 0.25f, 0.0f, 1.0f },         // wave clamped to 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wave);
        EXPECT_NEAR(evaluate(c.wave, c.phase, c.cycle), c.expected, 2e-4f);
    }
}

TEST(LfoWave, PhaseThatRoundsToOneIsTheStartOfTheCycle)
{
    // -1e-9 minus its floor (-1) is exactly 1.0f in single precision.
    for (int wave = 0; wave < 20; ++wave)
    {
        SCOPED_TRACE(wave);
        // Exact equality matters for the stepped waves, where a phase of 1 would point one place
        // past the last step. A NaN phase is likewise expected to act as 0.
        EXPECT_EQ(evaluate(wave, -1e-9f, 0.0f), evaluate(wave, 0.0f, 0.0f));
    }
    EXPECT_EQ(evaluate(11, std::nanf(""), 0.0f), evaluate(11, 0.0f, 0.0f));
    EXPECT_TRUE(std::isfinite(evaluate(15, 0.3f, std::nanf(""))));
}

TEST(LfoWave, OnlyTheFractionalPhaseCounts)
{
    // Close rather than equal, because 2.3f minus 2 is not exactly 0.3f.
    for (int wave = 0; wave < 20; ++wave)
        EXPECT_NEAR(evaluate(wave, 2.3f, 1.2f), evaluate(wave, 0.3f, 1.2f), 1e-4f) << wave;
}

TEST(LfoWave, SawsGlideBackOverTheLastThreePercent)
{
    // No jump: neighbouring samples near the end of the cycle stay close.
    for (int wave : { 2, 3 })
    {
        float prev = evaluate(wave, 0.9f, 0.0f);
        for (int i = 1; i <= 1000; ++i)
        {
            // Each step moves the phase by 0.0001, so the 3 percent glide is spread over some 300
            // steps of about 0.0065 on average. A hard return of nearly 2 would break the limit of
            // 0.07 at once.
            const float v = evaluate(wave, 0.9f + 0.1f * static_cast<float>(i) / 1000.0f, 0.0f);
            EXPECT_LT(std::fabs(v - prev), 0.07f);
            prev = v;
        }
        EXPECT_NEAR(evaluate(wave, 0.9999f, 0.0f), evaluate(wave, 0.0f, 0.0f), 0.01f);
    }
}

TEST(LfoWave, SampleAndHoldStepsSixteenTimesAndStartsElsewhereEachCycle)
{
    int changes = 0;
    float prev = evaluate(14, 0.0f, 0.0f);
    for (int i = 1; i < 1600; ++i)
    {
        const float v = evaluate(14, static_cast<float>(i) / 1600.0f, 0.0f);
        // The comparison adds 1 for each change. With 100 probes per held value there are 15 inner
        // borders, and the loop stops before the wrap, so the sixteenth is not counted.
        changes += v != prev;
        prev = v;
    }
    EXPECT_EQ(changes, 15); // sixteen held values in one cycle
    // The next cycle (counter + 0.618034) starts floor(7 x 0.618034) = 4 entries further on.
    EXPECT_EQ(evaluate(14, 0.0f, 0.618034f), evaluate(14, 4.0f / 16.0f + 0.01f, 0.0f));
    EXPECT_NE(evaluate(14, 0.0f, 0.618034f), evaluate(14, 0.0f, 0.0f));
    // A negative counter still lands on a table entry.
    EXPECT_TRUE(std::isfinite(evaluate(14, 0.5f, -3.3f)));
}

TEST(LfoWave, RandomWalksDifferFromCycleToCycle)
{
    // The same phase is read with the counter one cycle further on, so a difference can come only
    // from the counter.
    for (int wave : { 15, 16 })
        EXPECT_NE(evaluate(wave, 0.3f, 0.0f), evaluate(wave, 0.3f, 0.618034f)) << wave;
}
