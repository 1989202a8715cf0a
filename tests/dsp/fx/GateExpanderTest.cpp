/*
 * Checks a gate that returns a gain for each sample instead of processed audio. A gate is reset,
 * then setBlock turns the knobs into thresholds, hold and release lengths and a sidechain filter
 * mode, and after that process is called once per sample with both channels and the depth. Because
 * depth arrives with the sample, rangeDb and floorGain are read only after a process call, while
 * the thresholds and lengths can be read straight after setBlock.
 */
#include "dsp/fx/VeloraGateExpander.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float kRate = 48000.0f;

// Passed to setBlock as plain integers. The loops from 0 to 3 count on these values staying
// consecutive.
enum Style
{
    Classic = 0,
    Reverse = 1,
    Expander = 2,
    TailTightener = 3
};

struct Knobs
{
    float threshold = 0.5f; // -30 dB
    float hold = 0.5f;      // 0.2 s free
    float release = 0.0f;   // 5 ms
    float tone = 0.5f;      // no sidechain filter
    bool sync = false;
    double bpm = 120.0;
};

// Builds a fresh gate by value, so no hold or opening leaks from one case into the next. The reset
// comes before setBlock, which leaves the derived lengths in place for the tests to read.
VeloraGateExpander makeGate(int style, const Knobs& k = {})
{
    VeloraGateExpander g;
    g.resetRunState();
    g.setBlock(kRate, style, k.threshold, k.hold, k.release, k.tone, k.sync, k.bpm);
    return g;
}

// Returns the gain of the last sample only, so it suits settled states. Zero samples return 0,
// which looks the same as a closed gate.
float run(VeloraGateExpander& g, float level, int samples, float amount = 1.0f)
{
    float gain = 0.0f;
    for (int i = 0; i < samples; ++i)
        gain = g.process(level, level, amount);
    return gain;
}
} // namespace

TEST(GateExpander, DepthZeroLeavesTheSignalUntouchedInEveryStyle)
{
    for (int style = 0; style < 4; ++style)
    {
        SCOPED_TRACE(style);
        auto g = makeGate(style);
        for (int i = 0; i < 20000; ++i)
        {
            // Blocks of 3000 samples alternate silence and a level above the threshold, starting
            // with silence. At depth 0 the gain must be exactly 1 whether the gate is closed,
            // opening or holding.
            const float x = (i / 3000) % 2 ? 0.5f : 0.0f;
            ASSERT_EQ(g.process(x, -x, 0.0f), 1.0f) << i;
        }
    }
}

TEST(GateExpander, FullDepthSilencesAClosedClassicGate)
{
    auto g = makeGate(Classic);
    // Exactly zero, not the 0.000001 that -120 dB would give.
    EXPECT_EQ(run(g, 0.0f, 1000), 0.0f);
    EXPECT_EQ(g.floorGain, 0.0f);
    EXPECT_FLOAT_EQ(g.rangeDb, -120.0f);
}

TEST(GateExpander, RangeFollowsDepth)
{
    struct Case
    {
        float amount, rangeDb;
    };
    // Below full depth the range is -60 dB times the amount, so 0.9 gives -54 dB. Full depth
    // leaves that line and jumps to -120 dB.
    for (const Case c : { Case{ 0.5f, -30.0f }, Case{ 0.9f, -54.0f }, Case{ 1.0f, -120.0f } })
    {
        auto g = makeGate(Classic);
        g.process(0.0f, 0.0f, c.amount);
        EXPECT_NEAR(g.rangeDb, c.rangeDb, 1e-3f) << c.amount;
        EXPECT_NEAR(g.floorGain, c.amount < 1.0f ? std::pow(10.0f, c.rangeDb / 20.0f) : 0.0f, 1e-6f);
    }
}

TEST(GateExpander, ThresholdsFollowTheThresholdKnob)
{
    struct Case
    {
        float knob, db;
    };
    // The knob maps linearly to -60 + 60 x knob dB.
    for (const Case c : { Case{ 0.0f, -60.0f }, Case{ 0.5f, -30.0f }, Case{ 1.0f, 0.0f } })
    {
        Knobs k;
        k.threshold = c.knob;
        auto g = makeGate(Classic, k);
        EXPECT_FLOAT_EQ(g.thresholdDb, c.db);
        EXPECT_NEAR(g.openThreshold, std::pow(10.0f, c.db / 20.0f), 1e-6f);
        // The closing threshold lies about 4 dB under the opening one. At the middle knob the gate
        // opens at 0.0316 and closes at 0.0199, and this gap keeps a level near the threshold from
        // toggling it.
        EXPECT_NEAR(g.closeThreshold, 0.63f * g.openThreshold, 1e-7f);
    }
}

TEST(GateExpander, ClassicOpensWithinHalfAMillisecondAtTheLowestThreshold)
{
    Knobs k;
    k.threshold = 0.0f; // -60 dB
    auto g = makeGate(Classic, k);
    int samples = 0;
    // The input of 0.01 is -40 dB, well above the threshold. The loop counts samples below full
    // gain, so samples + 1 is the one that reaches it: 0.4 ms is 19.2 samples, hence 19 or 20. The
    // cap of 1000 ends the loop if the gate never opens.
    while (g.process(0.01f, 0.01f, 1.0f) < 1.0f && samples < 1000)
        ++samples;
    EXPECT_LE(samples + 1, 20); // 0.4 ms linear attack at 48 kHz
    EXPECT_GE(samples + 1, 19);
}

TEST(GateExpander, LevelBetweenTheThresholdsLeavesAFreshGateClosed)
{
    for (int style : { Classic, Reverse })
    {
        SCOPED_TRACE(style);
        auto g = makeGate(style);
        const float level = 0.8f * g.openThreshold; // above the closing threshold, below the opening one
        for (int i = 0; i < 48000; ++i)
        {
            ASSERT_EQ(g.process(level, level, 1.0f), 0.0f) << i;
            ASSERT_EQ(g.opening, 0.0f);
        }
    }
}

TEST(GateExpander, LevelBetweenTheThresholdsKeepsAnOpenGateOpen)
{
    auto g = makeGate(Classic);
    // 100 samples are more than the 20 or so of the attack, so the gate is fully open before the
    // level drops.
    run(g, 0.5f, 100);
    const float level = 0.8f * g.openThreshold;
    EXPECT_EQ(run(g, level, 48000), 1.0f); // a second, far past the 0.2 s hold
}

TEST(GateExpander, ClassicHoldsThenReleasesOnARaisedCosine)
{
    auto g = makeGate(Classic); // hold 0.2 s = 9600 samples, release 5 ms = 240 samples
    ASSERT_EQ(g.holdSamples, 9600);
    ASSERT_EQ(g.releaseSamples, 240);
    run(g, 1.0f, 30); // past the 0.4 ms attack
    // i counts from the first loud sample. The release is expected at 9600 although the input
    // falls silent at 30, so the hold runs from the opening and not from the end of the signal.
    int i = 30;
    for (; i < 9590; ++i)
        ASSERT_EQ(g.process(0.0f, 0.0f, 1.0f), 1.0f) << "held at sample " << i;
    // The release starts once the hold is over: find it and check its shape.
    int start = -1;
    for (; i < 10000 && start < 0; ++i)
        if (g.process(0.0f, 0.0f, 1.0f) < 1.0f)
            start = i;
    ASSERT_GE(start, 9599);
    ASSERT_LE(start, 9601);
    float mid = 0.0f;
    // The sample that ended the search was the first of the release, so counting goes on at 2.
    // Sample 120 of 240 is halfway, where a raised cosine passes 0.5, and the one after 240 must
    // be exactly closed.
    for (int n = 2; n <= 240; ++n)
    {
        const float v = g.process(0.0f, 0.0f, 1.0f);
        if (n == 120)
            mid = v;
    }
    EXPECT_NEAR(mid, 0.5f, 0.01f);
    EXPECT_EQ(g.process(0.0f, 0.0f, 1.0f), 0.0f);
}

TEST(GateExpander, HoldAndReleaseLengths)
{
    struct Case
    {
        float hold, release;
        bool sync;
        double bpm;
        int holdSamples, releaseSamples;
    };
    // Synced holds are beats: 1/16 beat at 120 BPM is 0.03125 s, or 1500 samples. In the last row
    // 10 BPM is raised to 20, so a beat lasts 3 s and half of one is 72000 samples.
    const Case cases[] = {
        { 0.0f, 0.0f, false, 120.0, 960, 240 },     // 20 ms, 5 ms
        { 1.0f, 1.0f, false, 120.0, 96000, 57600 }, // 2 s, 1.2 s
        { 1.0f, 0.0f, true, 120.0, 96000, 240 },    // 4 beats at 120 BPM
        { 0.0f, 0.0f, true, 120.0, 1500, 240 },     // 1/16 beat
        { 0.5f, 0.0f, true, 10.0, 72000, 240 },     // 0.5 beat at 20 BPM (tempo floor)
    };
    for (const auto& c : cases)
    {
        Knobs k;
        k.hold = c.hold;
        k.release = c.release;
        k.sync = c.sync;
        k.bpm = c.bpm;
        auto g = makeGate(Classic, k);
        EXPECT_NEAR(g.holdSamples, c.holdSamples, 1) << c.hold << " sync " << c.sync;
        EXPECT_NEAR(g.releaseSamples, c.releaseSamples, 1);
    }
}

TEST(GateExpander, ReverseSwellsOverTheHold)
{
    Knobs k;
    k.hold = 1.0f; // 2 s free; check the shape at a 1 s hold via the synced 2 beats at 120 BPM
    k.sync = true;
    k.hold = 7.0f / 8.0f; // index 7: 2 beats = 1 s
    auto g = makeGate(Reverse, k);
    ASSERT_EQ(g.holdSamples, 48000);
    // Half of the 48000-sample hold has passed here, so the opening should be 0.5 to the power
    // 1.5, about 0.354.
    run(g, 0.5f, 24000);
    EXPECT_NEAR(g.opening, std::pow(0.5f, 1.5f), 0.01f);
    run(g, 0.5f, 24000);
    EXPECT_GT(g.opening, 0.98f);
}

TEST(GateExpander, ExpanderAndTailTightenerReduceBelowTheThreshold)
{
    struct Case
    {
        int style;
        float levelDb; // relative to the -30 dB threshold
        float gainDb;
    };
    // Below the knee the reduction is the distance under the threshold times the slope: 10 dB
    // under gives 15 dB at slope 1.5 and 30 dB at slope 3. The knee already takes off 1.125 dB at
    // the threshold itself.
    const Case cases[] = {
        { Expander, -10.0f, -15.0f },      // slope 1.5
        { TailTightener, -10.0f, -30.0f }, // slope 3
        { Expander, 0.0f, -1.125f },       // soft knee
        { Expander, 6.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.levelDb);
        auto g = makeGate(c.style);
        const float x = std::pow(10.0f, (-30.0f + c.levelDb) / 20.0f);
        float gain = 0.0f;
        for (int i = 0; i < 48000; ++i)
            gain = g.process(x, x, 1.0f);
        if (c.levelDb > 0.0f)
            run(g, x, 20000); // level above the threshold: wait for the hold to pass
        EXPECT_NEAR(20.0f * std::log10(std::max(gain, 1e-9f)), c.gainDb, 0.1f);
        // The opening is the reduction placed on the 120 dB scale of full depth: -15 dB gives 1 -
        // 0.125 = 0.875.
        EXPECT_NEAR(g.opening, 1.0f - c.gainDb / -120.0f, 0.01f);
    }
}

TEST(GateExpander, SidechainToneSelectsTheFilter)
{
    struct Case
    {
        float tone;
        int mode;
    };
    // Both ends of the neutral zone, 0.45 and 0.55, still count as no filter.
    for (const Case c : { Case{ 0.0f, 1 }, Case{ 0.44f, 1 }, Case{ 0.45f, 0 }, Case{ 0.5f, 0 }, Case{ 0.55f, 0 },
                          Case{ 0.56f, 2 }, Case{ 1.0f, 2 } })
    {
        Knobs k;
        k.tone = c.tone;
        EXPECT_EQ(makeGate(Classic, k).filterMode, c.mode) << c.tone;
    }
    // A 6 kHz high-pass sidechain does not hear a 50 Hz signal, so the gate stays shut.
    Knobs hp;
    hp.tone = 1.0f;
    auto g = makeGate(Classic, hp);
    float gain = 1.0f;
    for (int i = 0; i < 9600; ++i)
    {
        // The peak of 0.1 is -20 dB, above the -30 dB threshold, so without the filter this tone
        // would open the gate.
        const float x = 0.1f * std::sin(6.2831853f * 50.0f * static_cast<float>(i) / kRate);
        gain = g.process(x, x, 1.0f);
    }
    EXPECT_EQ(gain, 0.0f);
}

TEST(GateExpander, HostileSidechainKeepsTheGainBounded)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float hostile[] = { std::nanf(""), inf, -inf, 1e30f, 1e-42f };
    for (int style = 0; style < 4; ++style)
        for (float tone : { 0.0f, 0.5f, 1.0f })
        {
            Knobs k;
            k.tone = tone;
            auto g = makeGate(style, k);
            for (int i = 0; i < 2000; ++i)
            {
                const float x = hostile[i % 5];
                // The hostile values repeat every 5 samples and the NaN depth every 7, so within
                // 35 samples each value meets a NaN depth once.
                const float gain = g.process(x, -x, i % 7 == 0 ? std::nanf("") : 1.0f);
                ASSERT_TRUE(gain >= 0.0f && gain <= 1.0f) << style << " " << tone << " " << i;
                ASSERT_TRUE(g.opening >= 0.0f && g.opening <= 1.0f);
            }
        }
}
