#include "dsp/fx/FxLfo.h"
#include "dsp/fx/VeloraSmoothLFOMath.h"
#include "dsp/fx/VeloraStereo3DFXEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

TEST(LfoClock, RateFollowsDivisionTempoAndClamps)
{
    struct Case
    {
        bool sync;
        int division;
        double bpm;
        float hz;
    };
    const Case cases[] = {
        { false, 0, 120.0, 0.309017f },  // free-running ignores division and tempo
        { false, 16, 37.0, 0.309017f },
        { true, 6, 120.0, 2.0f },        // quarter note at 120 BPM
        { true, 11, 120.0, 0.5f },       // one bar
        { true, 12, 120.0, 0.309017f },  // 1.618 bars
        { true, 16, 20.0, 0.02f },       // 8 bars at 20 BPM is 1/96 Hz, raised to 0.02
        { true, 16, 5.0, 0.02f },        // tempo below 20 treated as 20
        { true, 0, 400.0, 18.0f },       // 1/16 triplet at 400 BPM is 40 Hz, limited to 18
        { true, -3, 120.0, 12.0f },      // division clamped to 0: 2 / (1/6)
        { true, 99, 120.0, 0.0625f },    // division clamped to 16
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.division);
        EXPECT_NEAR(fxLfoRateHz(c.sync, c.division, c.bpm), c.hz, c.hz * 1e-5f);
    }
}

namespace
{
std::unique_ptr<VeloraStereo3DFXEngine> engineAt(double rate)
{
    auto e = std::make_unique<VeloraStereo3DFXEngine>();
    e->setSampleRate(rate); // the clock needs only the rate, not the buffers
    return e;
}

// Samples until the phase wraps, starting from `startPhase`.
long samplesToWrap(VeloraStereo3DFXEngine& e, bool sync, int division, double bpm, float startPhase)
{
    e.lfoState.phase = startPhase;
    const float c0 = e.lfoState.cycle;
    long n = 0;
    while (e.lfoState.cycle == c0 && n < 100000000L)
    {
        e.advanceLfoClock(sync, division, 0, bpm);
        ++n;
    }
    return n;
}
} // namespace

TEST(LfoClock, SlowestRateRunsTrueAtTheHighestSampleRate)
{
    // 0.02 Hz at 768 kHz adds 2.6e-8 per sample: a float phase would stall or race near 1.
    auto e = engineAt(768000.0);
    const long n = samplesToWrap(*e, true, 16, 20.0, 0.9f);
    const double expected = 0.1 / (0.02 / 768000.0);
    EXPECT_NEAR(static_cast<double>(n), expected, expected * 0.001);
    EXPECT_FLOAT_EQ(e->lfoRateHz, 0.02f);
}

TEST(LfoClock, QuarterNoteAt120BpmIsTwoHertz)
{
    auto e = engineAt(48000.0);
    samplesToWrap(*e, true, 6, 120.0, 0.0f); // align to a cycle start
    const long n = samplesToWrap(*e, true, 6, 120.0, e->lfoState.phase);
    EXPECT_NEAR(static_cast<double>(n), 24000.0, 2.0);
    EXPECT_TRUE(e->lfoSync);
    EXPECT_EQ(e->bpm, 120.0);
    EXPECT_TRUE(e->lfoState.active);
}

TEST(LfoClock, BeatPhaseRunsOncePerBeatWhenSyncedAndTwiceTheRateWhenFree)
{
    auto e = engineAt(48000.0);
    for (int i = 0; i < 12000; ++i) // a quarter second
        e->advanceLfoClock(true, 15, 0, 120.0);
    EXPECT_NEAR(e->lfoState.beatPhase, 0.5f, 1e-4f);

    auto f = engineAt(48000.0);
    for (int i = 0; i < 48000; ++i) // one second at max(2 x 0.309, 0.5) = 0.618 Hz
        f->advanceLfoClock(false, 0, 3, 120.0);
    EXPECT_NEAR(f->lfoState.beatPhase, 0.618034f, 1e-4f);
}

TEST(LfoClock, CycleCounterStepsByPhiInverseAndWrapsAfterAThousandCycles)
{
    auto e = engineAt(48000.0);
    int wrappedAt = -1;
    for (int k = 1; k <= 1001; ++k)
    {
        const float before = e->lfoState.cycle;
        e->lfoState.phase = 0.99999f; // the next step completes a cycle
        e->advanceLfoClock(true, 0, 0, 120.0);
        if (k == 1)
        {
            EXPECT_FLOAT_EQ(e->lfoState.cycle, 0.618034f);
        }
        if (e->lfoState.cycle < before && wrappedAt < 0)
            wrappedAt = k;
        if (wrappedAt < 0)
        {
            EXPECT_NEAR(e->lfoState.cycle, 0.618034f * static_cast<float>(k), 0.01f) << k;
        }
        EXPECT_LT(e->lfoState.cycle, 618.033875f);
    }
    EXPECT_EQ(wrappedAt, 1000);
    EXPECT_LT(e->lfoState.cycle, 1.3f);
}

TEST(LfoClock, TapsFollowTheWaveAtThreeOffsets)
{
    auto e = engineAt(48000.0);
    // Long enough for the 24 Hz tap smoothing to settle on a slow wave.
    for (int i = 0; i < 48000; ++i)
        e->advanceLfoClock(true, 16, 0, 20.0);
    const float p = e->lfoState.phase;
    const float c = e->lfoState.cycle;
    EXPECT_NEAR(e->lfoState.x, VeloraSmoothLFOMath::evaluate(0, p, c), 0.01f);
    EXPECT_NEAR(e->lfoState.y, VeloraSmoothLFOMath::evaluate(0, p + 0.381966f, c), 0.01f);
    EXPECT_NEAR(e->lfoState.z, VeloraSmoothLFOMath::evaluate(0, p + 0.618034f, c), 0.01f);
}

TEST(LfoClock, FreeRunningPlaysThePhiWaveWhateverIsChosen)
{
    auto a = engineAt(48000.0);
    auto b = engineAt(48000.0);
    for (int i = 0; i < 30000; ++i)
    {
        a->advanceLfoClock(false, 3, 0, 90.0);
        b->advanceLfoClock(false, 9, 19, 170.0);
    }
    EXPECT_EQ(a->lfoState.x, b->lfoState.x);
    EXPECT_LE(std::fabs(a->lfoState.x), 0.381967f);
    EXPECT_FLOAT_EQ(a->lfoRateHz, 0.309017f);
}
