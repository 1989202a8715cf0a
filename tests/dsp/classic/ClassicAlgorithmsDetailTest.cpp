// Exact behaviour of single classic algorithms: where the Brutalist taps sit, which lines each algorithm dirties and
// that a switch cleans them, that a position change acts at once, the loop mixes that used to ring on at the limiter,
// and the slow accumulators that used to stall at high rates.

#include "tests/dsp/reverb/EngineTestRig.h"

#include "core/AlgorithmTables.h"
#include "dsp/reverb/AlgoInfo.h"
#include "dsp/classic/VeloraTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr double kRate = 48000.0;

void flushDenormals()
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040); // as the processor renders
#endif
}

void setWetOnly(EngineRig& rig, int ui, int position, float decay)
{
    rig.params.uiAlgo = ui;
    rig.params.position = position;
    rig.params.decay = decay;
    rig.params.dry = 0.0f;
    rig.params.reverb = 1.0f;
}

float peakOf(const std::vector<float>& l, const std::vector<float>& r, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < std::min(to, l.size()); ++i)
        p = std::max({ p, std::fabs(l[i]), std::fabs(r[i]) });
    return p;
}

} // namespace

TEST(BrutalistModulor, TapsSitAtGoldenRatioSpacingWithAlternatingSignsAtPositionI)
{
    // Position I, both macros at 50 %: left taps at 3.294 phi^k ms (3.294, 5.33, 8.62, 13.95, 22.58, 36.53 ms) with
    // gains +0.25, -0.2, ...; the right taps 0.618034005 x 1.047 times as far, same signs. Each tap is a four-point
    // cubic read, so a unit impulse comes back as a little kernel whose weights sum to the tap gain and whose centre
    // of mass is the tap's delay.
    EngineRig rig;
    setWetOnly(rig, 5, 0, 9.86f);
    VeloraReverbDSP& d = *rig.dsp;
    d.runBlockControl(5, 0, 512, rig.params);
    ASSERT_EQ(d.blk.voicing, 0);

    const float expectedMs[6] = { 3.294f, 5.33f, 8.62f, 13.95f, 22.58f, 36.53f };
    for (const bool rightSide : { false, true })
    {
        SCOPED_TRACE(rightSide ? "right" : "left");
        d.prepare(kRate);
        d.setRunningRate(kRate);
        d.runBlockControl(5, 0, 512, rig.params);
        const int n = 2000;
        std::vector<float> own(n), other(n);
        for (int i = 0; i < n; ++i)
        {
            const float x = i == 0 ? 1.0f : 0.0f;
            float eL = 0, eR = 0, lL = 0, lR = 0;
            d.processBrutalistModulor(rightSide ? 0.0f : x, rightSide ? x : 0.0f, eL, eR, lL, lR);
            own[static_cast<size_t>(i)] = rightSide ? eR : eL;
            other[static_cast<size_t>(i)] = rightSide ? eL : eR;
        }
        for (const float y : other)
            EXPECT_EQ(y, 0.0f); // no cross-feed between the sides

        for (int k = 0; k < 6; ++k)
        {
            const float leftDelay = 3.294f * VeloraTables::powPhi[k] * 0.001f * 48000.0f;
            EXPECT_NEAR(leftDelay / 48.0f, expectedMs[k], 0.01f);
            const double delay = rightSide ? leftDelay * 0.618034005 * 1.047 : leftDelay;
            const double gain = (k % 2 == 0) ? 0.25 : -0.2;
            double sum = 0.0, moment = 0.0;
            for (int i = static_cast<int>(delay) - 3; i <= static_cast<int>(delay) + 4; ++i)
            {
                sum += own[static_cast<size_t>(i)];
                moment += i * static_cast<double>(own[static_cast<size_t>(i)]);
            }
            EXPECT_NEAR(sum, gain, 1e-5) << "tap " << k;
            EXPECT_NEAR(moment / sum, delay, 2e-3) << "tap " << k;
        }
    }
}

TEST(ClassicDirtyLines, EachAlgorithmWritesOnlyItsOwnLinesAndASwitchCleansThem)
{
    flushDenormals();
    const auto net = lineNames("N", 0, 7);
    struct Case
    {
        const char* name;
        int ui, position;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        { "Brutalist Modulor I", 5, 0, unite({ lineNames("A", 0, 1), net }) },
        { "Brutalist Modulor III", 5, 2, unite({ lineNames("A", 0, 1), net }) },
        { "Chartres I", 1, 0, unite({ lineNames("B", 0, 9), net }) },
        { "Chartres II", 1, 1, unite({ lineNames("B", 0, 9), net }) },
        { "Chartres III", 1, 2, unite({ lineNames("B", 0, 11), net }) },
        { "Indigo Pine Cone I", 2, 0,
          unite({ lineNames("A", 0, 1), lineNames("B", 0, 1), lineNames("B", 4, 11), net }) },
        { "Indigo Pine Cone III", 2, 2,
          unite({ lineNames("A", 0, 1), lineNames("B", 0, 1), lineNames("B", 4, 11), net }) },
        { "Spiral Spring I", 7, 0, unite({ lineNames("B", 0, 15), lineNames("N", 0, 1) }) },
        { "Spiral Spring III", 7, 2, unite({ lineNames("B", 0, 15), lineNames("N", 0, 1) }) },
        { "Mobius Cascade II", 3, 1,
          unite({ lineNames("A", 0, 1), lineNames("B", 0, 1), lineNames("B", 4, 11), net }) },
        { "Penrose Hyperbolic I", 4, 0,
          unite({ lineNames("A", 0, 1), lineNames("B", 0, 1), lineNames("B", 4, 11), net }) },
        { "Penrose Hyperbolic III", 4, 2,
          unite({ lineNames("A", 0, 1), lineNames("B", 0, 1), lineNames("B", 4, 13), net }) },
        { "Berry Holonomy II", 0, 1, unite({ lineNames("A", 0, 1), lineNames("B", 0, 11), net }) },
    };

    EngineRig rig;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rig.dsp->prepare(kRate);
        rig.dsp->setRunningRate(kRate);
        rig.params = VeloraReverbDSP::BlockParams {};
        setWetOnly(rig, c.ui, c.position, 9.86f);
        rig.params.algoMod1 = rig.params.algoMod2 = rig.params.algoMod3 = 0.8f;
        auto l = noise(12288, 61u), r = noise(12288, 62u);
        rig.render(l, r);
        EXPECT_EQ(dirtyLines(*rig.dsp), c.expected);

        // Switch away: fade out with samples, then clear with the control plane alone.
        rig.params.uiAlgo = 6;
        rig.params.position = 0;
        rig.renderSilence(1024);
        ASSERT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::FadingOut);
        const auto plan = rig.dsp->runBlockControl(6, 0, 4096, rig.params);
        EXPECT_EQ(plan.mode, VeloraReverbDSP::SwitchState::FadingIn);
        EXPECT_TRUE(dirtyLines(*rig.dsp).empty());
        const VeloraReverbDSP& d = *rig.dsp;
        for (const float f : d.fdnLastFeed)
            EXPECT_EQ(f, 0.0f);
        for (const auto& res : d.resonators)
            EXPECT_TRUE(res.ic1 == 0.0f && res.ic2 == 0.0f);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_TRUE(d.fdnDamping[i].state == 0.0f && d.fdnDcBlock[i].state == 0.0f);
            EXPECT_EQ(d.pineCone.curvature[i], 1.0f);
            EXPECT_EQ(d.pineCone.curvatureTarget[i], 1.0f);
        }
        for (const auto& b : d.berryHolonomy.angles)
            EXPECT_TRUE(b.angle == 0.0 && !b.recharging);
        EXPECT_EQ(d.pineCone.flowCounter, 0);
        EXPECT_EQ(d.pineCone.surgeryEnvelope, 0.0f);
        EXPECT_EQ(d.pineCone.surgeryBlend, 0.0f);
        EXPECT_EQ(d.mobiusCascade.envelope, 0.0f);
        EXPECT_EQ(d.mobiusCascade.twist, 0.0f);
        EXPECT_EQ(d.penroseHyperbolic.fastEnvelope, 0.0f);
        EXPECT_EQ(d.penroseHyperbolic.slowEnvelope, 0.0f);
        EXPECT_EQ(d.penroseHyperbolic.phasonPhase, 0.0);
    }
}

TEST(ClassicPositionChange, FadesOutClearsTheTankAndFadesInWithTheNewVoicing)
{
    // A position changes line lengths, tap spreads and resonances at once: the old voicing fades out, the tank is
    // cleared and the new voicing fades in, so the change never clicks.
    flushDenormals();
    EngineRig rig;
    for (const int ui : { 0, 1, 2, 3, 4, 5, 7 })
    {
        SCOPED_TRACE("algorithm " + std::to_string(ui + 1));
        rig.dsp->prepare(kRate);
        rig.dsp->setRunningRate(kRate);
        setWetOnly(rig, ui, 0, 9.86f);
        auto l = noise(4096, 7u), r = noise(4096, 8u);
        rig.render(l, r);
        rig.params.position = 2;
        std::vector<float> bl(256, 0.0f), br(256, 0.0f);
        rig.render(bl, br);
        const VeloraReverbDSP& d = *rig.dsp;
        EXPECT_EQ(d.activePosition, 0); // the old voicing plays while it fades
        EXPECT_EQ(d.algoSwitchState, VeloraReverbDSP::SwitchState::FadingOut);
        EXPECT_GT(d.fadeOutGain, 0.0f);
        std::vector<float> rest(4096, 0.0f), restR(4096, 0.0f);
        rig.render(rest, restR, 256);
        EXPECT_EQ(d.activePosition, 2);
        EXPECT_EQ(d.blk.voicing, kAlgoInfo[ui].voicing[2]);
        EXPECT_EQ(d.algoSwitchState, VeloraReverbDSP::SwitchState::Running);
    }
}

TEST(ClassicLoopGain, PineConeTailNeverGrowsBackAfterItHasDecayed)
{
    // The ring's feedback blend of each node with its opposite node used to have a gain of up to cos + sin (about
    // 1.28 at positions II and III): after loud input the tail fell for a few seconds, then grew back out of the
    // noise floor up to the limiter. Now it keeps falling.
    flushDenormals();
    EngineRig rig;
    for (const int position : { 1, 2 })
    {
        SCOPED_TRACE("position " + std::to_string(position + 1));
        rig.dsp->prepare(kRate);
        rig.dsp->setRunningRate(kRate);
        setWetOnly(rig, 2, position, 4.0f);
        const int second = static_cast<int>(kRate);
        std::vector<float> l(static_cast<size_t>(12 * second), 0.0f), r(l.size(), 0.0f);
        const auto a = noise(2 * second, 11u, 1.0f), b = noise(2 * second, 12u, 1.0f);
        std::copy(a.begin(), a.end(), l.begin());
        std::copy(b.begin(), b.end(), r.begin());
        rig.render(l, r, 2048);
        float previous = peakOf(l, r, 2 * second, 3 * second);
        for (int s = 3; s < 12; ++s)
        {
            const float p = peakOf(l, r, static_cast<size_t>(s * second), static_cast<size_t>((s + 1) * second));
            EXPECT_LE(p, previous * 1.05f + 1e-20f) << "second " << s;
            previous = p;
        }
        EXPECT_LT(previous, 1e-6f);
    }
}

TEST(ClassicLoopGain, MobiusTankStopsRingingOnceALoudOneSidedInputEnds)
{
    // A loud input on one side swings the twist through the settings where the old mirror blend had a gain of up to
    // sqrt 2: the tank then rang on at the limiter for seconds after the input stopped. Now the tail falls at once.
    flushDenormals();
    EngineRig rig;
    for (int position = 0; position < 3; ++position)
    {
        SCOPED_TRACE("position " + std::to_string(position + 1));
        rig.dsp->prepare(kRate);
        rig.dsp->setRunningRate(kRate);
        setWetOnly(rig, 3, position, 4.0f);
        const size_t second = static_cast<size_t>(kRate);
        std::vector<float> l(9 * second / 2, 0.0f), r(l.size(), 0.0f);
        const auto a = noise(static_cast<int>(3 * second), 21u, 1.0f);
        const auto b = noise(static_cast<int>(3 * second), 22u, 0.3f);
        std::copy(a.begin(), a.end(), l.begin());
        std::copy(b.begin(), b.end(), r.begin());
        rig.render(l, r, 2048);
        const float during = peakOf(l, r, 2 * second, 3 * second);
        const float after = peakOf(l, r, 4 * second, 9 * second / 2);
        EXPECT_LT(after, 0.1f * during);
    }
}

TEST(ClassicSlowAccumulators, BerryAnglesDriftByTheirRatesFromSilence)
{
    // In silence the sweep is exactly zero, so the three angles rise by their drifts alone: 0.21, 0.34 and 0.13 rad
    // per second with the first macro at 50 %.
    flushDenormals();
    EngineRig rig;
    setWetOnly(rig, 0, 0, 9.86f);
    rig.renderSilence(48000);
    const double expected[3] = { 0.21, 0.34, 0.13 };
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(rig.dsp->berryHolonomy.angles[i].angle, expected[i], 1e-3) << "angle " << i;
}

TEST(ClassicSlowAccumulators, BerryAnglesAndPenrosePhasonKeepMovingAt384kHz)
{
    // With the macros at 0 and the engine at 96 kHz x 4, the per-sample steps (about 1e-7 rad) are below half a
    // float's spacing near 7 rad: float accumulators stood still there. They are doubles and keep their rates.
    flushDenormals();
    EngineRig rig(96000.0, 4);
    const double rate = 384000.0;

    setWetOnly(rig, 0, 0, 9.86f);
    rig.params.algoMod1 = 0.0f; // F1 = 0.25
    rig.renderSilence(512);
    for (auto& b : rig.dsp->berryHolonomy.angles)
        b.angle = 7.0;
    rig.renderSilence(static_cast<int>(rate / 2), 2048);
    const double drift[3] = { 0.21, 0.34, 0.13 };
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(rig.dsp->berryHolonomy.angles[i].angle - 7.0, drift[i] * 0.25 * 0.5, 1e-4) << "angle " << i;

    rig.dsp->prepare(96000.0);
    rig.dsp->setRunningRate(rate);
    rig.params = VeloraReverbDSP::BlockParams {};
    setWetOnly(rig, 4, 0, 9.86f);
    rig.params.algoMod2 = 0.0f; // F2 = 0.25; phason base 0.35 rad/s at position I
    rig.renderSilence(512);
    rig.dsp->penroseHyperbolic.phasonPhase = 6.0;
    rig.renderSilence(static_cast<int>(rate / 2), 2048);
    EXPECT_NEAR(rig.dsp->penroseHyperbolic.phasonPhase - 6.0, 0.35 * 0.25 * 0.5, 1e-4);
}
