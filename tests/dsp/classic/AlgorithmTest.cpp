// Impulse responses of the classic algorithms, rendered through the whole engine: each decays, decays longer with
// the decay knob, sinks below -90 dB within three times the longest decay its readout promises, comes out
// decorrelated at full width, and leaves behind exactly the lines that a switch then clears.

#include "tests/dsp/reverb/EngineTestRig.h"

#include "core/AlgorithmTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace
{
constexpr double kRate = 48000.0;

// Runs at 48 kHz with buffers sized for 48 kHz (a 12 kHz host at four times oversampling): the algorithms play exactly
// as at a 48 kHz host without oversampling, and the rig prepares four times less memory.
struct AlgoRig : EngineRig
{
    AlgoRig() : EngineRig(12000.0, 4) {}
};

struct AlgoCase
{
    const char* name;
    int ui;
    int position;
};

const AlgoCase kCases[] = {
    { "Conch Shell I", 6, 0 },           { "Conch Shell III", 6, 2 },
    { "M63 Sunflower Galaxy I", 10, 0 }, { "M63 Sunflower Galaxy III", 10, 2 },
    { "Edfu Inner Sanctum I", 8, 0 },    { "Edfu Inner Sanctum II", 8, 1 },
    { "Studio Classics gate", 9, 0 },    { "Studio Classics plate", 9, 1 },
    { "Studio Classics hall", 9, 2 },
};

// One position of each algorithm and every Studio Classics topology, for the long decay renders.
const AlgoCase kDecayCases[] = {
    { "Conch Shell I", 6, 0 },        { "M63 Sunflower Galaxy I", 10, 0 }, { "Edfu Inner Sanctum II", 8, 1 },
    { "Studio Classics gate", 9, 0 }, { "Studio Classics plate", 9, 1 },   { "Studio Classics hall", 9, 2 },
};

void setWetOnly(AlgoRig& rig, const AlgoCase& c, float decay)
{
    rig.params.uiAlgo = c.ui;
    rig.params.position = c.position;
    rig.params.decay = decay;
    rig.params.dry = 0.0f;
    rig.params.reverb = 1.0f;
}

// Wet response to a mono (or left-only) impulse of 0.5.
void impulseResponse(AlgoRig& rig, int n, std::vector<float>& l, std::vector<float>& r)
{
    l.assign(static_cast<size_t>(n), 0.0f);
    r.assign(static_cast<size_t>(n), 0.0f);
    l[0] = r[0] = 0.5f;
    rig.render(l, r, 2048);
}

float longestReadoutSeconds(const AlgoCase& c) { return decayReadoutMaxSeconds(c.ui, c.position); }

} // namespace

TEST(ClassicAlgorithms, ImpulseResponseDecaysLongerAsTheDecayKnobRises)
{
    for (const AlgoCase& c : kDecayCases)
    {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(kRate * std::clamp(0.8 * longestReadoutSeconds(c), 1.0, 4.0));
        double previous = 0.0;
        // The gate's length is mostly its hold and release, which the knob moves over its whole range.
        const float high = c.ui == 9 && c.position == 0 ? 25.0f : 6.0f;
        for (const float knob : { 2.0f, high })
        {
            AlgoRig rig;
            setWetOnly(rig, c, knob);
            std::vector<float> l, r;
            impulseResponse(rig, n, l, r);
            const double t30 = t30Seconds(l, r, kRate);
            EXPECT_GT(t30, 0.0) << "knob " << knob; // it decayed at least 35 dB within the render
            EXPECT_GT(t30, previous * 1.2) << "knob " << knob;
            previous = t30;
        }
    }
}

TEST(ClassicAlgorithms, TailSinksBelowMinus90dBWithinThreeTimesTheLongestReadoutDecay)
{
    const float threshold = std::pow(10.0f, -90.0f / 20.0f);
    for (const AlgoCase& c : kDecayCases)
    {
        SCOPED_TRACE(c.name);
        AlgoRig rig;
        setWetOnly(rig, c, 25.0f);
        const int chunk = 4800; // 100 ms
        const int limit = static_cast<int>(3.0 * longestReadoutSeconds(c) * kRate);
        std::vector<float> l(static_cast<size_t>(chunk), 0.0f), r(static_cast<size_t>(chunk), 0.0f);
        l[0] = r[0] = 0.5f;
        float peak = 0.0f;
        int silentFrom = -1;
        for (int start = 0; start < limit; start += chunk)
        {
            rig.render(l, r, chunk);
            float chunkPeak = 0.0f;
            for (int i = 0; i < chunk; ++i)
                chunkPeak = std::max(
                    { chunkPeak, std::fabs(l[static_cast<size_t>(i)]), std::fabs(r[static_cast<size_t>(i)]) });
            peak = std::max(peak, chunkPeak);
            if (start > 0 && chunkPeak < peak * threshold)
            {
                silentFrom = start;
                break;
            }
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
        }
        EXPECT_GT(peak, 0.005f);
        EXPECT_GE(silentFrom, 0) << "still above -90 dB after " << 3.0 * longestReadoutSeconds(c) << " s";
    }
}

TEST(ClassicAlgorithms, LeftAndRightDecorrelateAtFullWidthFromAMonoImpulse)
{
    for (const AlgoCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        for (const float width : { 1.0f, 0.0f })
        {
            if (width == 0.0f && &c != &kCases[0])
                continue; // the width-0 control once is enough to show the measure is sound
            AlgoRig rig;
            setWetOnly(rig, c, 9.86f);
            rig.params.width = width;
            std::vector<float> l, r;
            impulseResponse(rig, 48000, l, r);
            const double rho = correlation(l, r, 2400, 48000);
            if (width > 0.0f)
                EXPECT_LT(std::fabs(rho), 0.5);
            else
                EXPECT_GT(rho, 0.999); // width 0 folds the wet pair to mono: the measure itself is sound
        }
    }
}

TEST(ClassicAlgorithms, ASwitchClearsExactlyTheLinesTheAlgorithmDirtied)
{
    const auto all8 = lineNames("N", 0, 7);
    const std::set<std::string> expected[] = {
        unite({ lineNames("A", 0, 1), lineNames("B", 0, 3), all8 }),  // Conch Shell I
        unite({ lineNames("A", 0, 1), lineNames("B", 0, 3), all8 }),  // Conch Shell III
        unite({ lineNames("A", 2, 3), all8 }),                        // M63 Sunflower Galaxy I
        unite({ lineNames("A", 2, 3), all8 }),                        // M63 Sunflower Galaxy III
        unite({ lineNames("B", 0, 7), all8 }),                        // Edfu Inner Sanctum I
        unite({ lineNames("B", 0, 7), all8 }),                        // Edfu Inner Sanctum II
        unite({ lineNames("A", 0, 1), lineNames("B", 0, 3), all8 }),  // gate
        unite({ lineNames("B", 0, 15), all8 }),                       // plate
        unite({ lineNames("A", 0, 1), lineNames("B", 0, 11), all8 }), // hall
    };
    static_assert(std::size(kCases) == std::size(expected));

    for (size_t k = 0; k < std::size(kCases); ++k)
    {
        const AlgoCase& c = kCases[k];
        SCOPED_TRACE(c.name);
        AlgoRig rig;
        setWetOnly(rig, c, 9.86f);
        rig.params.algoMod1 = rig.params.algoMod2 = rig.params.algoMod3 = 0.8f;
        auto l = noise(24000, 61u), r = noise(24000, 62u);
        rig.render(l, r);
        EXPECT_EQ(dirtyLines(*rig.dsp), expected[k]);

        // Switch to another algorithm: fade out with samples, then clear with the control plane alone.
        rig.params.uiAlgo = c.ui == 6 ? 10 : 6;
        rig.renderSilence(1024);
        ASSERT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::FadingOut);
        const auto plan = rig.dsp->runBlockControl(rig.params.uiAlgo, 0, 4096, rig.params);
        EXPECT_EQ(plan.mode, VeloraReverbDSP::SwitchState::FadingIn);
        EXPECT_TRUE(dirtyLines(*rig.dsp).empty());
        for (const float f : rig.dsp->fdnLastFeed)
            EXPECT_EQ(f, 0.0f);
        for (const auto& res : rig.dsp->resonators)
            EXPECT_TRUE(res.ic1 == 0.0f && res.ic2 == 0.0f);
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(rig.dsp->fdnDamping[i].state == 0.0f && rig.dsp->fdnDcBlock[i].state == 0.0f);
        EXPECT_EQ(rig.dsp->studioClassics.gateEnvelope, 0.0f);
        EXPECT_EQ(rig.dsp->studioClassics.wanderPhase, 0.0);
    }
}

TEST(ClassicAlgorithms, HallWanderKeepsMovingAtFourTimesOversamplingNearTheEndOfItsCycle)
{
    // At 192 kHz with the third macro at 0 the wander advances 5.5e-7 per sample: less than half a float step near
    // 618, so a float phase would stand still there.
    EngineRig rig(48000.0, 4);
    rig.params.uiAlgo = 9;
    rig.params.position = 2;
    rig.params.algoMod3 = 0.0f;
    rig.renderSilence(64);
    rig.dsp->studioClassics.wanderPhase = 617.5;
    rig.renderSilence(19200);
    const double step = 0.42 * static_cast<double>(0.25f) / 192000.0;
    EXPECT_NEAR(rig.dsp->studioClassics.wanderPhase, 617.5 + 19200.0 * step, 1e-6);
    // And it wraps at 618.
    rig.dsp->studioClassics.wanderPhase = 618.0 - 10.5 * step;
    rig.renderSilence(64);
    EXPECT_NEAR(rig.dsp->studioClassics.wanderPhase, 53.5 * step, 1e-9);
}

TEST(ClassicAlgorithms, ClassicsHallSoftClipsWhatItFeedsItsTankUnderHotInput)
{
    // A hot input at the longest decay drives the tank feeds past the clip level: every sample any tank line holds
    // stays within it, and the clip was actually reached.
    AlgoRig rig;
    setWetOnly(rig, { "Studio Classics hall", 9, 2 }, 30.0f);
    auto l = noise(24000, 211u, 40.0f), r = noise(24000, 212u, 40.0f);
    rig.render(l, r);
    float loudest = 0.0f;
    for (const VeloraDelayLine& line : rig.dsp->fdnLines)
        for (int k = 0; k < line.size; ++k)
            loudest = std::max(loudest, std::fabs(line.buffer[static_cast<size_t>(k)]));
    EXPECT_LE(loudest, 2.4f);
    EXPECT_GT(loudest, 2.0f);
}

TEST(ClassicAlgorithms, ClassicsGateStaysShutForInputBelowItsThreshold)
{
    AlgoRig rig;
    setWetOnly(rig, { "Studio Classics gate", 9, 0 }, 9.86f);
    auto l = noise(24000, 111u, 0.017f), r = noise(24000, 112u, 0.017f);
    rig.render(l, r);
    EXPECT_EQ(energy(l) + energy(r), 0.0); // tanh(0) = 0: nothing passes a closed gate
    EXPECT_EQ(rig.dsp->studioClassics.gateEnvelope, 0.0f);

    // One sample above the threshold opens it by 8 % of the way.
    std::vector<float> a(1, 0.05f), b(1, 0.0f);
    rig.render(a, b);
    EXPECT_FLOAT_EQ(rig.dsp->studioClassics.gateEnvelope, 0.08f);
}

TEST(SharedNetwork, UnmodulatedLinesReadTheirGoldenLengthsAndLimitHotInputs)
{
    AlgoRig rig;
    rig.params.uiAlgo = 9; // any algorithm: the block constants set the network's rate (48 kHz, r = 1)
    rig.renderSilence(1);
    VeloraReverbDSP& d = *rig.dsp;
    for (auto& line : d.fdnLines)
        line.clear();

    // Feedback 0, no modulation: line 0 (601 samples) is the first to reach the left output.
    int first = -1;
    for (int k = 0; k < 1200 && first < 0; ++k)
    {
        float outL = 0.0f, outR = 0.0f;
        const float in = k == 0 ? 1.0f : 0.0f;
        d.processVeloraFDN(in, 0.0f, outL, outR, 1.0f, 0.0f, 20000.0f, 0.0f, 0.0f, 0.0f);
        if (outL != 0.0f)
            first = k;
    }
    EXPECT_EQ(first, 602); // read before write: the delay plus one call

    // A line input above 2.5 is soft-limited (6 is stored as 2.5 tanh(2.4)); up to 2.5 it passes unchanged.
    float outL = 0.0f, outR = 0.0f;
    d.processVeloraFDN(6.0f / 0.35f, 1.5f / 0.35f, outL, outR, 1.0f, 0.0f, 8000.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(d.fdnLastFeed[0], 2.5f * std::tanh(2.4f), 1e-5f);
    EXPECT_NEAR(d.fdnLastFeed[1], 1.5f, 1e-5f);
    EXPECT_NEAR(d.fdnLastFeed[5], 1.5f * 0.618034005f, 1e-5f); // the second pair hears 0.618 of the input
}
