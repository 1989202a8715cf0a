/*
 * Exercises the sanitiser, the delay line and its allpass, the clear budget and the filters
 * directly with hand-worked numbers, reading their member variables as well as their outputs. Most
 * tests build a fresh block, since state and cached coefficients carry over from call to call, and
 * many walk a table of cases. The delay line tests follow one cycle: size the ring, write, read
 * back by delay, then clear in one go or in budgeted pieces. Some filter tests plant a marker in a
 * coefficient to see whether it is recomputed. The last tests feed the blocks non-finite and huge
 * samples and meaningless settings, and demand finite output.
 */
#include "dsp/blocks/Filters.h"
#include "dsp/blocks/Sanitize.h"
#include "dsp/blocks/VeloraDelayLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <vector>

namespace
{
// NaN compares unequal even to itself, so the tests never expect NaN as a result; they look for
// the finite value that replaces it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Below the smallest normal float (about 1.18e-38), so it is held as a subnormal number. The
// sanitiser is expected to hand it back unchanged, not flush it to zero.
constexpr float kDenormal = 1.0e-40f;

// Samples that must never poison a block: non-finite, absurdly large, denormal.
const std::vector<float> kHostileSamples { kNaN,       kInf, -kInf, 1.0e30f, -1.0e30f, kDenormal,
                                           -kDenormal, 0.5f, kNaN,  1.0e30f, -0.25f,   kInf };

// Writes in list order, so the last value ends up at delay 0 and the one before it at delay 1. A
// list shorter than the ring leaves zeros in the remaining slots; a list as long as the ring fills
// it, which puts the oldest value right after the newest in ring order.
VeloraDelayLine lineWith(int size, std::initializer_list<float> oldestToNewest)
{
    VeloraDelayLine line;
    line.setSize(size);
    for (float x : oldestToNewest)
        line.write(x);
    return line;
}

// Negative zero counts as zero and NaN does not, because NaN != 0 is true. An empty vector passes,
// so a caller has to know that the storage exists.
bool allZero(const std::vector<float>& v)
{
    for (float x : v)
        if (x != 0.0f)
            return false;
    return true;
}
} // namespace

// ---------------------------------------------------------------- sanitize

TEST(Sanitize, ZeroesNonFiniteAndClampsToEight)
{
    struct Case
    {
        float in, out;
    };
    // Infinities go to 0 and not to the nearest limit, while finite values such as 1.0e30 are
    // clamped to 8 with their sign kept. Exactly 8 and -8 pass unchanged.
    const Case cases[] = {
        { kNaN, 0.0f },       { kInf, 0.0f },           { -kInf, 0.0f }, { 100.0f, 8.0f }, { -9.0f, -8.0f },
        { 1.0e30f, 8.0f },    { -1.0e30f, -8.0f },      { 8.0f, 8.0f },  { -8.0f, -8.0f }, { 3.5f, 3.5f },
        { -0.125f, -0.125f }, { kDenormal, kDenormal }, { 0.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitize(c.in), c.out) << "input " << c.in;
}

// ---------------------------------------------------------------- delay line reads

TEST(VeloraDelayLine, CatmullRomReadsGiveExactValues)
{
    struct Case
    {
        const char* what;
        int size;
        // An initializer_list does not own its elements. The arrays behind these lists live as
        // long as the table they are written in, so a Case must not outlive it.
        std::initializer_list<float> history; // oldest first
        float delay;
        float expected;
    };
    // Half-way between two samples the four Catmull-Rom weights are -1/16, 9/16, 9/16 and -1/16.
    // In the first case delay 1.5 lies between the impulse (delay 1) and the zero at delay 2, so
    // the result is 9/16 = 0.5625. On the nine-value ramp the newest sample is 8, so delay 2.25
    // gives 8 - 2.25 = 5.75.
    const Case cases[] = {
        { "half-way between an impulse and silence", 16, { 0, 0, 1, 0 }, 1.5f, 0.5625f },
        { "whole delay hits a stored sample", 16, { 1, 2, 3, 4, 5, 6, 7, 8 }, 3.0f, 5.0f },
        { "a ramp is reproduced exactly", 16, { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, 2.25f, 5.75f },
        { "zero delay is the newest sample", 16, { 3, 9, -2 }, 0.0f, -2.0f },
        { "the threshold itself is the newest sample", 16, { 3, 9, -2 }, 0.001f, -2.0f },
        { "negative delay is the newest sample", 16, { 3, 9, -2 }, -5.0f, -2.0f },
        { "NaN delay is the newest sample", 16, { 3, 9, -2 }, kNaN, -2.0f },
        { "infinite delay is the newest sample", 16, { 3, 9, -2 }, kInf, -2.0f },
        { "minus infinity is the newest sample", 16, { 3, 9, -2 }, -kInf, -2.0f },
        // Below one sample the fourth tap must hold the newest sample, not wrap to the oldest (5).
        { "sub-sample delay ignores the oldest slot", 8, { 5, 0, 0, 0, 0, 0, 1, 0 }, 0.5f, 0.5625f },
        // Taps 5, 6, 7, 7 at 0.75: the stale 100 in the oldest slot must not leak in.
        { "sub-sample delay next to a loud oldest slot", 8, { 100, 1, 2, 3, 4, 5, 6, 7 }, 0.25f, 6.8203125f },
    };
    for (const auto& c : cases)
    {
        // The ring is filled by the helper and then held const, so read() has to work without
        // changing the line.
        const auto line = lineWith(c.size, c.history);
        EXPECT_FLOAT_EQ(line.read(c.delay), c.expected) << c.what;
    }
}

TEST(VeloraDelayLine, DelaysBeyondTheRingReadAtSizeMinusFour)
{
    VeloraDelayLine line;
    line.setSize(16);
    // 23 writes into 16 slots wrap the ring and fill it. The uneven signal makes neighbouring
    // samples differ, so a read at a wrong position would show up.
    for (int k = 0; k < 23; ++k)
        line.write(std::sin(0.7f * static_cast<float>(k)) + 0.1f * static_cast<float>(k % 5));
    const float atLimit = line.read(12.0f);
    // The longest delay is 16 - 4 = 12, and larger finite ones read the same value. 3.0e9 does not
    // fit in a 32-bit int, so the limit has to act before any conversion to int. An infinite delay
    // is a different case: it reads the newest sample.
    for (float d : { 12.0f, 12.5f, 15.99f, 16.0f, 1000.0f, 3.0e9f })
        EXPECT_EQ(line.read(d), atLimit) << "delay " << d;
}

TEST(VeloraDelayLine, FractionalDelayKeepsFullPrecisionInMultiSecondLines)
{
    // A 3.6 s line at 768 kHz: absolute float positions there are only 1/4 sample apart.
    VeloraDelayLine line;
    line.setSize(2765072);
    // Places the writes near the end of the ring, where indices are largest; eight writes end at
    // 2765008, short of the wrap at 2765072.
    line.writeIndex = 2765000;
    for (int k = 0; k < 8; ++k)
        line.write(static_cast<float>(k));
    // The stored ramp ends in 7, so a delay of d reads 7 - d. The newest sample sits at index
    // 2765007; as one float, 2765007 - 1.3 would round to 2765005.75 and read 5.75 instead of 5.7.
    // The whole and fractional parts therefore have to be kept apart.
    EXPECT_NEAR(line.read(1.3f), 5.7f, 1.0e-5f);
    EXPECT_NEAR(line.read(2.1f), 4.9f, 1.0e-5f);
}

TEST(VeloraDelayLine, WritesAreSanitised)
{
    struct Case
    {
        float in, stored;
    };
    for (const Case c : { Case { kNaN, 0.0f }, Case { kInf, 0.0f }, Case { 100.0f, 8.0f }, Case { -9.0f, -8.0f },
                          Case { 0.75f, 0.75f } })
    {
        VeloraDelayLine line;
        line.setSize(8);
        line.write(c.in);
        // Looks at the raw slot as well as the read, which shows that the value is cleaned before
        // it is stored and not on the way out.
        EXPECT_EQ(line.buffer[0], c.stored) << "input " << c.in;
        EXPECT_EQ(line.read(0.0f), c.stored);
        EXPECT_TRUE(line.dirty);
        EXPECT_EQ(line.writeIndex, 1);
    }
}

TEST(VeloraDelayLine, WriteIndexWrapsAtTheLogicalSize)
{
    VeloraDelayLine line;
    line.setSize(1000);
    line.write(1.0f);
    // Shrinks a line that has been written to: the logical size drops to 600, the 1000 allocated
    // slots remain, and the earlier sample must be gone.
    line.setSize(600);
    EXPECT_EQ(line.buffer.size(), 1000u) << "storage is never shrunk";
    EXPECT_EQ(line.size, 600);
    EXPECT_TRUE(allZero(line.buffer));
    EXPECT_FALSE(line.dirty);
    // The values run from 1 to 7: never 0, so a stray write would be visible, and below the clamp
    // at 8. Write number 601 wraps into slot 0 and stores 600 % 7 + 1 = 6, which is then the
    // newest sample.
    for (int k = 0; k < 601; ++k)
        line.write(static_cast<float>(k % 7) + 1.0f);
    EXPECT_EQ(line.writeIndex, 1);
    EXPECT_EQ(line.buffer[600], 0.0f) << "samples past the logical size stay untouched";
    EXPECT_EQ(line.read(0.0f), static_cast<float>(600 % 7) + 1.0f);
}

// A repeated prepare zeroes only a ring written since the line was last clean; whatever the history (no writes, a
// few, a wrap, a half-finished piecewise clear, a smaller or larger new size) the whole storage ends up zero.
TEST(VeloraDelayLine, RepeatedPrepareZeroesJustAUsedRingAndLeavesAllStorageClean)
{
    struct Case
    {
        int writes;
        int halfClearBudget; // >0: a piecewise clear of this many slots, then `writes` more writes
        int newSize;
        // Either 0 or the full old ring of 1000, not the number of writes: five writes already
        // count as 1000 used slots.
        int expectedUsed;
    };
    const Case cases[] = {
        { 0, 0, 1000, 0 },       { 5, 0, 1000, 1000 },   { 999, 0, 600, 1000 },    { 1000, 0, 1000, 1000 },
        { 2500, 0, 1500, 1000 }, { 7, 400, 1000, 1000 }, { 1300, 400, 600, 1000 },
    };
    for (const Case& c : cases)
    {
        VeloraDelayLine line;
        line.setSize(1000);
        // Gives the line a past before clearing it, so the case with no writes tests a line that
        // was used and then cleaned, not one fresh from allocation.
        for (int k = 0; k < 1300; ++k)
            line.write(1.0f);
        line.clear();
        if (c.halfClearBudget > 0)
        {
            for (int k = 0; k < 1300; ++k)
                line.write(2.0f);
            int budget = c.halfClearBudget;
            // Zeroes 400 of the 1000 slots and leaves the clear unfinished. The 1300 writes of the
            // last case then refill the zeroed part too, so the next setSize() cannot simply carry
            // on from slot 400.
            line.clearPiecewise(budget);
        }
        for (int k = 0; k < c.writes; ++k)
            line.write(0.5f);
        EXPECT_EQ(line.usedSlots(), c.expectedUsed) << c.writes << " writes";
        line.setSize(c.newSize);
        // Checks the physical storage, not just the new logical size. When 1000 shrinks to 600, a
        // leftover in slots 600 to 999 would come back once the line grew again.
        EXPECT_TRUE(allZero(line.buffer)) << c.writes << " writes, new size " << c.newSize;
        EXPECT_EQ(line.usedSlots(), 0);
        EXPECT_EQ(line.writeIndex, 0);
        EXPECT_FALSE(line.dirty);
    }
}

TEST(VeloraDelayLine, UnpreparedLineIsSilentAndTouchesNoMemory)
{
    VeloraDelayLine line;
    // The default size is 1024 although no storage exists yet, so write() and read() cannot take a
    // non-zero size as proof that there is a buffer.
    EXPECT_EQ(line.size, 1024);
    line.write(1.0f);
    line.write(0.5f);
    EXPECT_TRUE(line.buffer.empty());
    EXPECT_FALSE(line.dirty);
    EXPECT_EQ(line.writeIndex, 0);
    for (float d : { 0.0f, 0.5f, 1.5f, 100.0f, kNaN })
        EXPECT_EQ(line.read(d), 0.0f);
    int budget = 100;
    // With nothing to zero the clear reports completion at once and takes nothing from the budget.
    EXPECT_TRUE(line.clearPiecewise(budget));
    EXPECT_EQ(budget, 100);

    VeloraAllpass allpass;
    EXPECT_EQ(allpass.process(1.0f, 3.0f, 0.7f), 0.0f);
    EXPECT_TRUE(allpass.buffer.empty());
}

// ---------------------------------------------------------------- piecewise clearing

class PiecewiseClear : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, on a new line. 1300 writes into 1000 slots leave 1.0
    // in every slot and the write index at 300, so both a zeroed slot and a reset index can be
    // told apart.
    void SetUp() override
    {
        line.setSize(1000);
        for (int k = 0; k < 1300; ++k)
            line.write(1.0f);
    }
    VeloraDelayLine line;
};

TEST_F(PiecewiseClear, SpreadsTheZeroingOverSeveralBudgets)
{
    // The budget is passed by reference and counts down by the slots zeroed, so one budget can be
    // shared by several lines. Here 600 slots go in the first call and the other 400 in the
    // second, which leaves 200.
    int budget = 600;
    EXPECT_FALSE(line.clearPiecewise(budget));
    EXPECT_EQ(budget, 0);
    EXPECT_EQ(line.clearPosition, 600);
    EXPECT_EQ(line.buffer[599], 0.0f);
    EXPECT_EQ(line.buffer[600], 1.0f);
    // The line stays dirty until its last slot is zeroed; the write index and the clear position
    // are back at 0 once the clear is complete.
    EXPECT_TRUE(line.dirty);

    budget = 600;
    EXPECT_TRUE(line.clearPiecewise(budget));
    EXPECT_EQ(budget, 200);
    EXPECT_EQ(line.writeIndex, 0);
    EXPECT_EQ(line.clearPosition, 0);
    EXPECT_FALSE(line.dirty);
    EXPECT_TRUE(allZero(line.buffer));
}

TEST_F(PiecewiseClear, SpentBudgetChangesNothing)
{
    // A budget can arrive at zero or below. The call must then report unfinished work and leave
    // the buffer, the index and the budget itself as they were.
    for (int spent : { 0, -5 })
    {
        int budget = spent;
        const auto before = line.buffer;
        EXPECT_FALSE(line.clearPiecewise(budget));
        EXPECT_EQ(budget, spent);
        EXPECT_EQ(line.buffer, before);
        EXPECT_EQ(line.writeIndex, 300);
        EXPECT_TRUE(line.dirty);
    }
}

TEST_F(PiecewiseClear, CleanLineCostsNothing)
{
    line.clear();
    // A clean line reports completion even with a budget of 0, so the check for being clean has to
    // come before the check for a spent budget.
    for (int start : { 0, 10, 5000 })
    {
        int budget = start;
        EXPECT_TRUE(line.clearPiecewise(budget));
        EXPECT_EQ(budget, start);
    }
}

TEST(ClearBudget, ScalesWithBlockLengthWithinFloorAndCeiling)
{
    struct Case
    {
        int samples;
        double rate;
        int budget;
    };
    // The budget grows with the duration of the block, at 200 million slots per second: 512 /
    // 48000 s gives 2133333, and 100 samples counted at 8 kHz give 0.0125 s, or 2500000. A NaN
    // rate counts as 8 kHz as well. One sample at 48 kHz would give only 4166 and is raised to the
    // floor.
    const Case cases[] = {
        { 512, 48000.0, 2133333 },      { 1, 48000.0, kClearBudgetMin }, { 4096, 8000.0, kClearBudgetMax },
        { 100, 1000.0, 2500000 }, // rates below 8 kHz count as 8 kHz
        { 100, std::nan(""), 2500000 }, { 0, 48000.0, kClearBudgetMin }, { 1 << 20, 44100.0, kClearBudgetMax },
    };
    for (const auto& c : cases)
        EXPECT_EQ(computeClearBudget(c.samples, c.rate), c.budget) << c.samples << " samples at " << c.rate;
}

// ---------------------------------------------------------------- allpass

TEST(VeloraAllpass, ImpulseResponseIsAllpass)
{
    VeloraAllpass ap;
    ap.setSize(64);
    const float g = 0.5f;
    std::vector<float> y;
    // An impulse followed by zeros. 400 samples are a hundred trips round the loop, by which time
    // the remaining tail is far below the energy tolerance.
    for (int n = 0; n < 400; ++n)
        y.push_back(ap.process(n == 0 ? 1.0f : 0.0f, 3.0f, g));
    // Read before write: the loop is four samples long.
    EXPECT_FLOAT_EQ(y[0], g);
    EXPECT_EQ(y[1], 0.0f);
    EXPECT_EQ(y[3], 0.0f);
    // With g = 0.5 the echoes are 0.75 at sample 4 and -0.375 at sample 8, each -g times the one
    // before.
    EXPECT_FLOAT_EQ(y[4], 1.0f - g * g);
    EXPECT_FLOAT_EQ(y[8], -g * (1.0f - g * g));
    double energy = 0.0;
    for (float v : y)
        energy += static_cast<double>(v) * v;
    // An allpass keeps the energy of its input: 0.25 from the first sample plus 0.5625 / (1 -
    // 0.25) = 0.75 from the echoes makes 1.
    EXPECT_NEAR(energy, 1.0, 1.0e-6);
}

// ---------------------------------------------------------------- one-pole

TEST(OnePole6dB, CoefficientFollowsCutoffWithinItsLimits)
{
    struct Case
    {
        float cutoffHz, rate, coef;
    };
    const float w1k = 6.28318548f * 1000.0f / 48000.0f;
    // The coefficient is w / (1 + w) with w = 2 pi cutoff / rate, held between 0.0005 and 0.99.
    // 1000 Hz at 48 kHz gives w of about 0.131 and a coefficient of about 0.116. At 24000 Hz w
    // would be pi, so the upper limit applies. NaN in either argument falls to the lower limit.
    const Case cases[] = {
        { 0.0f, 48000.0f, 0.0005f / 1.0005f },
        { -100.0f, 48000.0f, 0.0005f / 1.0005f },
        { 1000.0f, 48000.0f, w1k / (1.0f + w1k) },
        { 0.99f * 48000.0f / 6.28318548f, 48000.0f, 0.99f / 1.99f },
        { 24000.0f, 48000.0f, 0.99f / 1.99f },
        { 1000.0f, 0.0f, 0.99f / 1.99f }, // zero rate: fastest legal setting, never NaN
        { kNaN, 48000.0f, 0.0005f / 1.0005f },
        { 1000.0f, kNaN, 0.0005f / 1.0005f },
    };
    for (const auto& c : cases)
    {
        OnePole6dB f;
        f.processLP(0.0f, c.cutoffHz, c.rate);
        EXPECT_FLOAT_EQ(f.coef, c.coef) << c.cutoffHz << " Hz at " << c.rate;
    }
}

TEST(OnePole6dB, CoefficientIsComputedOnlyWhenCutoffOrRateChange)
{
    OnePole6dB f;
    EXPECT_EQ(f.cachedHz, -1.0f) << "the first call must always compute";
    f.processLP(0.1f, 1000.0f, 48000.0f);
    f.coef = 0.25f; // marker: survives as long as the arguments repeat
    f.processLP(0.1f, 1000.0f, 48000.0f);
    EXPECT_EQ(f.coef, 0.25f);
    // Low-pass and high-pass share one cached coefficient, so changing the mode with the same
    // cutoff and rate must not recompute it.
    f.processHP(0.1f, 1000.0f, 48000.0f);
    EXPECT_EQ(f.coef, 0.25f);
    f.processLP(0.1f, 1000.0f, 44100.0f);
    EXPECT_NE(f.coef, 0.25f);
    // Plants the marker again so that the change of cutoff is tested separately from the change of
    // rate.
    f.coef = 0.25f;
    f.processLP(0.1f, 1200.0f, 44100.0f);
    EXPECT_NE(f.coef, 0.25f);
}

TEST(OnePole6dB, HighPassRemovesDcAndPassesHotInput)
{
    OnePole6dB hp;
    float y = 1.0f;
    for (int n = 0; n < 20000; ++n)
        y = hp.processHP(0.5f, 100.0f, 48000.0f);
    EXPECT_NEAR(y, 0.0f, 1.0e-5f);

    OnePole6dB hot;
    for (int n = 0; n < 20000; ++n)
    {
        y = hot.processHP(20.0f, 1000.0f, 48000.0f);
        // The high-pass output is the raw input minus the low-pass state. The state tracks the
        // input clamped to 8, so a steady 20 settles at 20 - 8 = 12 instead of 0.
        EXPECT_FLOAT_EQ(y, 20.0f - hot.state);
    }
    EXPECT_FLOAT_EQ(hot.state, 8.0f) << "the state follows the clamped input";
    EXPECT_FLOAT_EQ(y, 12.0f);
}

TEST(OnePole6dB, LowPassSettlesOnDc)
{
    OnePole6dB lp;
    float y = 0.0f;
    for (int n = 0; n < 20000; ++n)
        y = lp.processLP(-0.3f, 200.0f, 48000.0f);
    EXPECT_NEAR(y, -0.3f, 1.0e-6f);
}

// ---------------------------------------------------------------- state-variable filters

TEST(StateVariableMorphFilter, CoefficientsFollowCutoffAndQ)
{
    // At a quarter of the rate the prewarped frequency is tan(pi / 4) = 1.
    struct Case
    {
        float cutoffHz, q, k, a1;
    };
    // With the prewarped frequency g = 1 and k = 1 / Q, a1 = 1 / (1 + g (g + k)) becomes 1 / (2 +
    // k): Q 1 gives 1/3 and Q 2 gives 1/2.5. a2 and a3 are a1 times g and g squared, so they equal
    // a1 here. A NaN Q is treated like the floor of 0.5.
    const Case cases[] = {
        { 12000.0f, 1.0f, 1.0f, 1.0f / 3.0f }, { 12000.0f, 0.5f, 2.0f, 0.25f },
        { 12000.0f, 0.1f, 2.0f, 0.25f }, // Q is floored at 0.5
        { 12000.0f, 2.0f, 0.5f, 1.0f / 2.5f }, { 12000.0f, kNaN, 2.0f, 0.25f },
    };
    for (const auto& c : cases)
    {
        StateVariableMorphFilter f;
        float lo, bp, hi;
        f.process(0.0f, c.cutoffHz, c.q, 48000.0f, lo, bp, hi);
        EXPECT_FLOAT_EQ(f.k, c.k) << "Q " << c.q;
        EXPECT_NEAR(f.a1, c.a1, 1.0e-6f) << "Q " << c.q;
        EXPECT_NEAR(f.a2, c.a1, 1.0e-6f);
        EXPECT_NEAR(f.a3, c.a1, 1.0e-6f);
    }
}

// Evens out the two call signatures: the band-pass returns its single output, the morph filter
// fills three references. The outputs are dropped because callers look at the coefficients.
template <typename Filter> void runOnce(Filter& f, float cutoffHz, float q, float rate)
{
    if constexpr (std::is_same_v<Filter, ResonantBandpass>)
        f.process(0.1f, cutoffHz, q, rate);
    else
    {
        float lo, bp, hi;
        f.process(0.1f, cutoffHz, q, rate, lo, bp, hi);
    }
}

// Compares with exact equality, since two settings that are limited to the same value must run
// through the same arithmetic. This finds the limits without repeating the coefficient formula.
template <typename Filter> void expectSameCoefficients(float cutoffA, float qA, float cutoffB, float qB, float rate)
{
    Filter a, b;
    runOnce(a, cutoffA, qA, rate);
    runOnce(b, cutoffB, qB, rate);
    EXPECT_EQ(a.a1, b.a1) << cutoffA << " Hz, Q " << qA << " vs " << cutoffB << " Hz, Q " << qB;
    EXPECT_EQ(a.a2, b.a2);
    EXPECT_EQ(a.a3, b.a3);
}

TEST(StateVariableFilters, CutoffIsFlooredAndLimited)
{
    const float sr = 48000.0f;
    // The morph filter has its cutoff floor at 30 Hz and the band-pass at 20 Hz; both stop at 0.42
    // of the rate, which is 20160 Hz at 48 kHz.
    expectSameCoefficients<StateVariableMorphFilter>(10.0f, 0.7f, 30.0f, 0.7f, sr);
    expectSameCoefficients<StateVariableMorphFilter>(-50.0f, 0.7f, 30.0f, 0.7f, sr);
    expectSameCoefficients<StateVariableMorphFilter>(0.5f * sr, 0.7f, 0.42f * sr, 0.7f, sr);
    expectSameCoefficients<StateVariableMorphFilter>(kInf, 0.7f, 0.42f * sr, 0.7f, sr);
    expectSameCoefficients<StateVariableMorphFilter>(1000.0f, 0.1f, 1000.0f, 0.5f, sr);
    expectSameCoefficients<ResonantBandpass>(5.0f, 2.0f, 20.0f, 2.0f, sr);
    expectSameCoefficients<ResonantBandpass>(kNaN, 2.0f, 20.0f, 2.0f, sr);
    expectSameCoefficients<ResonantBandpass>(30000.0f, 2.0f, 0.42f * sr, 2.0f, sr);
}

TEST(StateVariableFilters, CoefficientsAreComputedOnlyWhenAnArgumentChanges)
{
    StateVariableMorphFilter svf;
    ResonantBandpass bp;
    runOnce(svf, 1000.0f, 0.7f, 48000.0f);
    runOnce(bp, 1000.0f, 0.7f, 48000.0f);
    svf.a1 = bp.a1 = 0.125f; // marker: survives while the arguments repeat
    runOnce(svf, 1000.0f, 0.7f, 48000.0f);
    runOnce(bp, 1000.0f, 0.7f, 48000.0f);
    EXPECT_EQ(svf.a1, 0.125f);
    EXPECT_EQ(bp.a1, 0.125f);
    // Each set differs from 1000 Hz, Q 0.7, 48 kHz in one argument. The marker is planted anew
    // every time, so a recompute from the previous round cannot hide a missed one.
    for (auto args :
         { std::array<float, 3> { 1001.0f, 0.7f, 48000.0f }, std::array<float, 3> { 1000.0f, 0.8f, 48000.0f },
           std::array<float, 3> { 1000.0f, 0.7f, 44100.0f } })
    {
        svf.a1 = bp.a1 = 0.125f;
        runOnce(svf, args[0], args[1], args[2]);
        runOnce(bp, args[0], args[1], args[2]);
        EXPECT_NE(svf.a1, 0.125f);
        EXPECT_NE(bp.a1, 0.125f);
    }
}

TEST(ResonantBandpass, PeaksAtItsCentreWithGainQAndBlocksDc)
{
    const float sr = 48000.0f, fc = 1000.0f, q = 2.0f;
    ResonantBandpass bp;
    float peak = 0.0f, y = 0.0f;
    for (int n = 0; n < 48000; ++n)
    {
        y = bp.process(0.1f * std::sin(6.28318548f * fc * static_cast<float>(n) / sr), fc, q, sr);
        // Measures the peak in the second half only, after the start-up transient has died away.
        // At the centre the gain equals Q, so 0.1 in gives about 0.2 out.
        if (n > 24000)
            peak = std::max(peak, std::fabs(y));
    }
    EXPECT_NEAR(peak, 0.1f * q, 0.002f);

    ResonantBandpass dc;
    for (int n = 0; n < 48000; ++n)
        y = dc.process(0.5f, fc, q, sr);
    EXPECT_NEAR(y, 0.0f, 1.0e-5f);
}

TEST(StateVariableMorphFilter, OutputsSplitTheInputAndStayBoundedWhenDrivenHard)
{
    StateVariableMorphFilter f;
    float lo = 0, bp = 0, hi = 0;
    for (int n = 0; n < 48000; ++n)
    {
        // 0.01 radians per sample is about 76 Hz at 48 kHz, far below the 2000 Hz cutoff, so
        // hardly any of it reaches the high output.
        const float x = 0.05f * std::sin(0.01f * static_cast<float>(n));
        f.process(x, 2000.0f, 0.7f, 48000.0f, lo, bp, hi);
        ASSERT_NEAR(lo + f.k * bp + hi, x, 1.0e-6f) << "low + k band + high rebuild the input";
    }
    EXPECT_NEAR(hi, 0.0f, 1.0e-3f) << "a slow input leaves through the low output";
    for (int n = 0; n < 4800; ++n)
    {
        // Alternating full-scale samples at a Q of 40, with a cutoff just under the 20160 Hz
        // limit. The same filter goes on from its earlier state, and both integrators must stay
        // near 1 although the input is 8.
        f.process(n % 2 ? 8.0f : -8.0f, 20000.0f, 40.0f, 48000.0f, lo, bp, hi);
        ASSERT_LE(std::fabs(f.ic1), 1.05f);
        ASSERT_LE(std::fabs(f.ic2), 1.05f);
    }
}

// ---------------------------------------------------------------- hostile input

TEST(Primitives, EveryBlockStaysFiniteAndBoundedOnHostileInput)
{
    VeloraDelayLine line;
    line.setSize(64);
    VeloraAllpass ap;
    ap.setSize(64);
    OnePole6dB lp, hp;
    StateVariableMorphFilter svf;
    ResonantBandpass bp;

    // The blocks live through all the repetitions, so a NaN that lodged in a state or a buffer
    // would surface in a later sample even if the current input is harmless.
    for (int rep = 0; rep < 50; ++rep)
        for (float x : kHostileSamples)
        {
            line.write(x);
            for (float d : { 0.0f, 0.3f, 1.7f, 10.5f, 100.0f, kNaN, kInf })
            {
                const float y = line.read(d);
                ASSERT_TRUE(std::isfinite(y));
                // Half-way between samples the absolute Catmull-Rom weights add up to 1/16 + 9/16
                // + 9/16 + 1/16 = 1.25, so stored samples of up to 8 can read as 10.
                ASSERT_LE(std::fabs(y), 1.25f * kSanitizeLimit); // cubic overshoot of stored samples
            }
            const float a = ap.process(x, 7.3f, 0.72f);
            ASSERT_TRUE(std::isfinite(a));
            // The sum of the two paths: the interpolated read with its overshoot, plus the clamped
            // input times the gain of 0.72.
            ASSERT_LE(std::fabs(a), 1.25f * kSanitizeLimit + 0.72f * kSanitizeLimit);

            const float l = lp.processLP(x, 1000.0f, 48000.0f);
            ASSERT_TRUE(std::isfinite(l));
            ASSERT_LE(std::fabs(l), kSanitizeLimit);

            const float h = hp.processHP(x, 1000.0f, 48000.0f);
            ASSERT_TRUE(std::isfinite(h)) << "input " << x;
            // The high-pass lets the raw finite input through, so its bound grows with the input,
            // up to 1.0e30 here. Non-finite input counts as 0.
            const float passed = std::isfinite(x) ? std::fabs(x) : 0.0f;
            ASSERT_LE(std::fabs(h), passed + kSanitizeLimit);

            float lo, band, hi;
            svf.process(x, 3000.0f, 8.0f, 48000.0f, lo, band, hi);
            for (float v : { lo, band, hi, svf.ic1, svf.ic2 })
            {
                ASSERT_TRUE(std::isfinite(v));
                ASSERT_LE(std::fabs(v), kSanitizeLimit);
            }
            const float b = bp.process(x, 3000.0f, 8.0f, 48000.0f);
            for (float v : { b, bp.ic1, bp.ic2 })
            {
                ASSERT_TRUE(std::isfinite(v));
                ASSERT_LE(std::fabs(v), kSanitizeLimit);
            }
        }
}

TEST(Primitives, FiltersStayFiniteWithNonsenseSettings)
{
    // Each row holds cutoff, Q and rate. Zero, negative and infinite rates are included because
    // the cutoff is divided by the rate, and infinity over infinity is NaN.
    const float settings[][3] = {
        { kNaN, 1.0f, 48000.0f }, { 1000.0f, kNaN, 48000.0f }, { 1000.0f, 1.0f, kNaN },     { 1000.0f, 1.0f, 0.0f },
        { kInf, kInf, kInf },     { -kInf, -1.0f, -48000.0f }, { 1.0e30f, 1.0e-30f, 1.0f },
    };
    for (const auto& s : settings)
    {
        // New filters for each row, so state left by one setting cannot affect the next.
        OnePole6dB lp;
        StateVariableMorphFilter svf;
        ResonantBandpass bp;
        for (int n = 0; n < 64; ++n)
        {
            const float x = n % 3 ? 0.7f : -1.0f;
            float lo, band, hi;
            svf.process(x, s[0], s[1], s[2], lo, band, hi);
            // Elements of a braced list are evaluated from left to right, so the one-pole runs as
            // low-pass and then as high-pass on the same state, two steps per sample.
            for (float v : { lp.processLP(x, s[0], s[2]), lp.processHP(x, s[0], s[2]), lo, band, hi,
                             bp.process(x, s[0], s[1], s[2]) })
                ASSERT_TRUE(std::isfinite(v)) << s[0] << " Hz, Q " << s[1] << ", rate " << s[2];
        }
    }
}
