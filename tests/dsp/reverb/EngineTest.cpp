// Block control of the reverb engine: dry path, pre-delay, the algorithm-switch fades, budgeted clearing, resets,
// clamping of the selection and the sanitising of its input.

#include "EngineTestRig.h"

#include "dsp/reverb/AlgorithmCatalogue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
constexpr int kConchShell = 6;     // user-facing index of "7. Conch Shell"
constexpr int kStudioClassics = 9; // "10. Velora Studio Classics"
constexpr int kSunflower = 10;     // "11. M63 Sunflower Galaxy"

// Expected output of the dry spatialiser for one sample with the panner at the centre, leaving out
// its two-sample delay. An input of 0.5 gives tanh(0.475) x 1.052, about 0.465, and no input can
// push the result past 1.052.
float centreSpatialised(float x) { return std::tanh(0.95f * x) * 1.052f; }

// Sum of the sizes of every dirty line the reset has to clear.
long dirtyResetSamples(const VeloraReverbDSP& d)
{
    long total = 0;
    // A line counts with its whole size as soon as its dirty flag is set, however few samples were
    // written to it, so the total is in the same unit as the clearing budget it is divided by
    // later.
    auto add = [&](const VeloraDelayLine& l) {
        if (l.dirty)
            total += l.size;
    };
    // The pre-delay pair belongs in this sum because a reset clears it; an algorithm switch leaves
    // it alone, so this total does not describe the work of a switch.
    add(d.preDelayLeft);
    add(d.preDelayRight);
    for (const auto& l : d.allpassBankA)
        add(l);
    for (const auto& l : d.allpassBankB)
        add(l);
    for (const auto& l : d.fdnLines)
        add(l);
    // Both FX slots are counted whether or not they are enabled; the dirty flags alone decide what
    // adds to the total.
    for (const auto& fx : d.fxEngine)
    {
        add(fx.delayL);
        add(fx.delayR);
        for (const auto& l : fx.allpassA)
            add(l);
        for (const auto& l : fx.allpassB)
            add(l);
    }
    return total;
}
} // namespace

// With the reverb level at zero the output depends on the dry path alone, so every sample can be
// predicted in closed form from the input two samples earlier, the dry level 0.8 and the gain 0.5.
TEST(EngineBlockControl, DryPathWithReverbLevelZeroIsTheCentredSpatialisedInput)
{
    EngineRig rig;
    rig.params.uiAlgo = kConchShell;
    rig.params.reverb = 0.0f;
    rig.params.dry = 0.8f;
    rig.params.gain = 0.5f;
    const auto in = noise(4096, 7u);
    auto l = in, r = in;
    rig.render(l, r);

    // The dry spatialiser at the centre delays by two samples and saturates gently; the wet path adds tanh(0) = 0.
    for (size_t i = 0; i < in.size(); ++i)
    {
        // The first two outputs are zero because the spatialiser's delay starts out empty.
        const float expected = i < 2 ? 0.0f : centreSpatialised(in[i - 2]) * 0.8f * 0.5f;
        ASSERT_NEAR(l[i], expected, 1e-6f) << "sample " << i;
        ASSERT_NEAR(r[i], expected, 1e-6f) << "sample " << i;
    }
}

// Sends a single impulse through the pre-delay and watches it arrive in the FX key, which sums
// both channels. The left delay shows as a sample position, the slightly longer right delay as a
// centre of mass, because a fractional delay spreads the impulse over neighbouring samples.
TEST(EngineBlockControl, PreDelayReadsTheFeedItsSamplesLateAndTheRightSideSlightlyLater)
{
    for (const bool dualMono : { false, true })
    {
        EngineRig rig;
        rig.params.preDelayMs = 250.0f; // 12000 samples at 48 kHz
        rig.params.dualMono = dualMono;
        // The first block stops ten samples short of the 12000-sample delay, so neither impulse
        // has arrived when the reading of single samples begins.
        std::vector<float> l(11990, 0.0f), r(11990, 0.0f);
        l[0] = r[0] = 1.0f;
        rig.render(l, r, 11990);

        // The FX key is half the sum of the pre-delayed pair, written every sample.
        std::vector<double> key(12200, 0.0);
        // The key field holds just the latest sample's value, so the engine has to run in blocks
        // of one here to record it sample by sample.
        for (int i = 11990; i < 12200; ++i)
        {
            float a = 0.0f, b = 0.0f;
            rig.dsp->render(&a, &b, 1, rig.params);
            key[static_cast<size_t>(i)] = rig.dsp->fxEngine[0].monoKey;
        }

        // In dual mono both sides share one delay, so the two halves of the key coincide at sample
        // 12000 and add up to 1.0. Otherwise the left impulse arrives there alone and gives 0.5.
        if (dualMono)
        {
            EXPECT_NEAR(key[12000], 1.0, 1e-3);
            continue;
        }
        EXPECT_NEAR(key[12000], 0.5, 1e-3);
        // The cubic read reproduces straight lines, so the right impulse's centre of mass is its exact delay.
        double mass = 0.0, moment = 0.0;
        // The window starts at 12010 to leave out the left impulse at 12000 and runs well past the
        // right one, expected near 12000 x 1.00618005 = 12074.16. The factor 2 undoes the halving
        // in the key, so the collected mass should come to 1.
        for (int i = 12010; i < 12200; ++i)
        {
            mass += 2.0 * key[static_cast<size_t>(i)];
            moment += 2.0 * key[static_cast<size_t>(i)] * i;
        }
        EXPECT_NEAR(mass, 1.0, 1e-3);
        EXPECT_NEAR(moment / mass, 12000.0 * 1.00618005, 0.01);
    }
}

// After prepare there is no earlier algorithm to fade out, so the first block must take the
// selection directly: state Running, both gains exactly 1 and no fade of any kind.
TEST(EngineBlockControl, FirstBlockAfterPrepareAdoptsTheAlgorithmAtFullLevel)
{
    EngineRig rig;
    rig.params.uiAlgo = kSunflower;
    rig.params.position = 2;
    auto l = noise(256, 3u), r = noise(256, 4u);
    rig.render(l, r);
    EXPECT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::Running);
    EXPECT_EQ(rig.dsp->activeUiAlgo, kSunflower);
    EXPECT_EQ(rig.dsp->activePosition, 2);
    EXPECT_EQ(rig.dsp->fadeInGain, 1.0f);
    EXPECT_EQ(rig.dsp->fadeOutGain, 1.0f);
}

// Walks one switch through all its states, with block lengths chosen to stop one sample before
// each fade ends. Both fades are 15 ms x 48 kHz = 720 samples long. The old algorithm stays the
// active one through the fade-out and the clearing, and the new one is adopted only when the
// clearing is complete.
TEST(EngineBlockControl, AlgorithmSwitchFadesOutOver15msClearsThenFadesInOver15ms)
{
    EngineRig rig;
    rig.params.uiAlgo = kConchShell;
    auto l = noise(4800, 11u), r = noise(4800, 12u);
    rig.render(l, r);

    rig.params.uiAlgo = kStudioClassics;
    // 719 of the 720 fade samples leave the gain one step above zero, at 1/720.
    auto l2 = noise(719, 13u), r2 = noise(719, 14u);
    rig.dsp->render(l2.data(), r2.data(), 719, rig.params);
    EXPECT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::FadingOut);
    EXPECT_EQ(rig.dsp->activeUiAlgo, kConchShell);
    EXPECT_NEAR(rig.dsp->fadeOutGain, 1.0f / 720.0f, 1e-5f);

    float a = 0.1f, b = 0.1f;
    rig.dsp->render(&a, &b, 1, rig.params); // sample 720 of the fade: 15 ms at 48 kHz
    EXPECT_EQ(rig.dsp->fadeOutGain, 0.0f);

    // Conch Shell dirtied 2,169,824 samples; a 512-sample block may clear 2,133,333: one wet-silent block.
    EXPECT_EQ(VeloraReverbDSP::clearBudget(512, 48000.0), 2133333);
    auto l3 = noise(512, 15u), r3 = noise(512, 16u);
    // This block starts with the fade-out complete and spends its whole budget on clearing. By the
    // count above, 2,169,824 - 2,133,333 = 36,491 samples are left over, so the state is still
    // Switching afterwards.
    rig.dsp->render(l3.data(), r3.data(), 512, rig.params);
    EXPECT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::Switching);
    EXPECT_EQ(rig.dsp->activeUiAlgo, kConchShell);

    // The next block finishes the clearing and fades the new algorithm in from silence, one step per sample.
    auto l4 = noise(360, 17u), r4 = noise(360, 18u);
    // A 360-sample block is long enough to clear what remains and still render all its samples
    // with the new algorithm, so the fade-in stands at 360/720 = 0.5 at its end.
    rig.dsp->render(l4.data(), r4.data(), 360, rig.params);
    EXPECT_EQ(rig.dsp->activeUiAlgo, kStudioClassics);
    EXPECT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::FadingIn);
    EXPECT_NEAR(rig.dsp->fadeInGain, 0.5f, 1e-4f);
    // These 359 samples bring the fade-in to 719/720; the single sample that follows must land on
    // exactly 1.0 and change the state to Running.
    rig.dsp->render(l4.data(), r4.data(), 359, rig.params);
    EXPECT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::FadingIn);
    EXPECT_LT(rig.dsp->fadeInGain, 1.0f);
    rig.dsp->render(&a, &b, 1, rig.params);
    EXPECT_EQ(rig.dsp->fadeInGain, 1.0f);
    EXPECT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::Running);
}

// Separates the two kinds of clearing: a switch must leave the pre-delay's contents in place,
// while a reset must wipe them as well.
TEST(EngineBlockControl, AlgorithmSwitchKeepsThePreDelayAndAResetClearsIt)
{
    EngineRig rig;
    rig.params.uiAlgo = kConchShell;
    auto l = noise(2048, 21u), r = noise(2048, 22u);
    rig.render(l, r);

    rig.params.uiAlgo = kStudioClassics;
    rig.renderSilence(1024); // the 15 ms fade-out
    // Calling the block control directly advances the state machine and the clearing without
    // rendering audio, so nothing marks a line dirty again between the call and the checks. The
    // length of 4096 gives a budget of 4,194,304 samples, enough to finish this switch in one
    // call.
    rig.dsp->runBlockControl(rig.params.uiAlgo, 0, 4096, rig.params);
    ASSERT_EQ(rig.dsp->activeUiAlgo, kStudioClassics);
    EXPECT_TRUE(rig.dsp->preDelayLeft.dirty);
    EXPECT_TRUE(rig.dsp->preDelayRight.dirty);

    rig.dsp->resetRequested = true;
    int blocks = 0;
    // A reset may need several budgets, so the control is called until it leaves Resetting. The
    // count of eight bounds the loop, so a reset that never completes fails the checks below
    // instead of hanging the test.
    do
        rig.dsp->runBlockControl(rig.params.uiAlgo, 0, 4096, rig.params);
    while (rig.dsp->algoSwitchState == VeloraReverbDSP::SwitchState::Resetting && ++blocks < 8);
    EXPECT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::FadingIn);
    EXPECT_FALSE(rig.dsp->preDelayLeft.dirty);
    EXPECT_FALSE(rig.dsp->preDelayRight.dirty);
}

// Checks the key and the behaviour that follows from it: two selections with different keys need a
// fade, while equal keys let the new position take effect in the same block with the state still
// Running.
TEST(EngineBlockControl, ChangeKeysFadeEveryClassicPositionAndNovaPositionsButNotKilonovasPosition)
{
    struct Case
    {
        int ui, fromPosition, toPosition;
        bool fades;
    };
    const Case cases[] = {
        { kConchShell, 0, 2, true },      // a classic voicing change
        { kSunflower, 1, 0, true },
        { kStudioClassics, 0, 1, true },  // three topologies
        { kStudioClassics, 2, 1, true },
        { 18, 0, 2, false },              // "19. Kilonova Afterglow": its position needs no fade
        { 11, 0, 1, true },               // other Nova algorithms fade
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VeloraReverbDSP::changeKey(c.ui, c.fromPosition) != VeloraReverbDSP::changeKey(c.ui, c.toPosition),
                  c.fades)
            << "ui " << c.ui;

        EngineRig rig;
        rig.params.uiAlgo = c.ui;
        rig.params.position = c.fromPosition;
        // This first block after prepare adopts the starting position at once, so the next call
        // sees a change made from a settled, running engine.
        rig.renderSilence(64);
        rig.dsp->runBlockControl(c.ui, c.toPosition, 64, rig.params);
        EXPECT_EQ(rig.dsp->algoSwitchState,
              c.fades ? VeloraReverbDSP::SwitchState::FadingOut : VeloraReverbDSP::SwitchState::Running) << "ui " << c.ui;
        // While a fade-out runs the old position stays active, because the old voicing is still
        // sounding; without a fade the new position is active immediately.
        EXPECT_EQ(rig.dsp->activePosition, c.fades ? c.fromPosition : c.toPosition) << "ui " << c.ui;
    }
    EXPECT_NE(VeloraReverbDSP::changeKey(kConchShell, 0), VeloraReverbDSP::changeKey(kSunflower, 0));
    // The position is missing from this key, which is why moving it causes no fade: positions 0
    // and 2 both give 4 x 18 + 56 = 128. The next check shows another algorithm whose key does
    // carry the position, 4 x 11 + 56 + 2 = 102.
    EXPECT_EQ(VeloraReverbDSP::changeKey(18, 1), 4 * 18 + 56);
    EXPECT_EQ(VeloraReverbDSP::changeKey(11, 2), 4 * 11 + 56 + 2);
}

// Out-of-range selections must behave like the nearest valid one, from 0 to 21 for the algorithm
// and 0 to 2 for the position, both in the static lookups and in a rendering engine. The extreme
// integers are there to catch arithmetic done before the clamp.
TEST(EngineBlockControl, SelectionOutsideItsRangeIsClampedBeforeAnyTableLookup)
{
    EXPECT_EQ(VeloraReverbDSP::internalIndexOf(-5), kUiAlgoToInternalDsp[0]);
    EXPECT_EQ(VeloraReverbDSP::internalIndexOf(INT_MIN), kUiAlgoToInternalDsp[0]);
    EXPECT_EQ(VeloraReverbDSP::internalIndexOf(30), kUiAlgoToInternalDsp[21]);
    EXPECT_EQ(VeloraReverbDSP::changeKey(-1, -1), VeloraReverbDSP::changeKey(0, 0));

    struct Case
    {
        int ui, position, expectedUi, expectedPosition;
    };
    for (const Case& c : { Case { -7, -1, 0, 0 }, Case { 30, 7, 21, 2 }, Case { INT_MIN, INT_MAX, 0, 2 } })
    {
        EngineRig rig;
        rig.params.uiAlgo = c.ui;
        rig.params.position = c.position;
        rig.renderSilence(64);
        EXPECT_EQ(rig.dsp->activeUiAlgo, c.expectedUi);
        EXPECT_EQ(rig.dsp->activePosition, c.expectedPosition);
    }
}

// The expected values follow the block's duration at 200 million samples per second, cut to an
// integer and held between 16,384 and 4,194,304. At 48 kHz, 512 samples give 2,133,333 and 64 give
// 266,666, while a single sample would give 4,166 and is raised to the lower limit.
TEST(EngineBlockControl, ClearBudgetFollowsTheBlockLengthWithinItsLimits)
{
    EXPECT_EQ(VeloraReverbDSP::clearBudget(512, 48000.0), 2133333);
    EXPECT_EQ(VeloraReverbDSP::clearBudget(1, 48000.0), 16384);
    EXPECT_EQ(VeloraReverbDSP::clearBudget(4096, 8000.0), 4194304);
    EXPECT_EQ(VeloraReverbDSP::clearBudget(64, 48000.0), 266666);
    // Clamped before the conversion to int: no overflow for a huge block, no garbage for a broken rate.
    EXPECT_EQ(VeloraReverbDSP::clearBudget(INT_MAX, 8000.0), 4194304);
    EXPECT_EQ(VeloraReverbDSP::clearBudget(INT_MAX, 1.0), 4194304);
    // A negative or zero length still yields the lower limit, so clearing moves forward in every
    // block.
    EXPECT_EQ(VeloraReverbDSP::clearBudget(-100, 48000.0), 16384);
    EXPECT_EQ(VeloraReverbDSP::clearBudget(4096, std::numeric_limits<double>::quiet_NaN()), 4194304);
    EXPECT_EQ(VeloraReverbDSP::clearBudget(0, 48000.0), 16384);
}

// Predicts how many 64-sample blocks a reset needs from the number of dirty samples, then requires
// dry sound alone in all but the last of them and the fade-in to begin in that last one.
TEST(EngineBlockControl, ResetPassesTheDryPathAloneUntilAllMemoryIsCleanThenFadesIn)
{
    EngineRig rig;
    rig.params.uiAlgo = kConchShell;
    rig.params.dry = 1.2f;
    rig.params.gain = 0.5f;
    auto l = noise(4800, 31u), r = noise(4800, 32u);
    rig.render(l, r);

    // Counted before the reset is requested, since the clearing takes the dirty flags down again.
    const long dirty = dirtyResetSamples(*rig.dsp);
    const int budget = VeloraReverbDSP::clearBudget(64, 48000.0);
    // Division rounded up, because a partly used budget still takes a block: 600,000 dirty samples
    // at 266,666 a block would need 3. The assertion below makes sure the loop really sees more
    // than one block of an unfinished reset.
    const long blocksToClear = (dirty + budget - 1) / budget;
    ASSERT_GT(blocksToClear, 2);

    rig.dsp->resetRequested = true;
    rig.params.panReverbOnly = true; // keeps the dry spatialiser out: the dry-only block is then plain gain
    for (long block = 0; block + 1 < blocksToClear; ++block)
    {
        auto bl = noise(64, 100u + static_cast<uint32_t>(block)), br = noise(64, 200u + static_cast<uint32_t>(block));
        const auto inL = bl, inR = br;
        rig.dsp->render(bl.data(), br.data(), 64, rig.params);
        ASSERT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::Resetting) << "block " << block;
        for (int i = 0; i < 64; ++i)
        {
            // The dry signal passes with the plain factor 1.2 x 0.5 = 0.6, without the
            // spatialiser's delay or saturation, and nothing of the reverb may be added to it.
            ASSERT_FLOAT_EQ(bl[static_cast<size_t>(i)], inL[static_cast<size_t>(i)] * 1.2f * 0.5f);
            ASSERT_FLOAT_EQ(br[static_cast<size_t>(i)], inR[static_cast<size_t>(i)] * 1.2f * 0.5f);
        }
    }
    // The block whose budget completes the clearing already fades the algorithm in.
    auto bl = noise(64, 300u), br = noise(64, 301u);
    rig.dsp->render(bl.data(), br.data(), 64, rig.params);
    EXPECT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::FadingIn);
    EXPECT_NEAR(rig.dsp->fadeInGain, 64.0f / 720.0f, 1e-4f);
    EXPECT_EQ(rig.dsp->activeUiAlgo, kConchShell);
}

// The counterpart of the previous test: with the panner left on the dry path, a block rendered
// during a reset must still pass through the spatialiser, so switching between full and dry-only
// blocks does not alter the treatment of the dry signal.
TEST(EngineBlockControl, DryOnlyBlocksRunTheDrySpatialiserUnlessThePannerIsLimitedToTheReverb)
{
    EngineRig rig;
    rig.params.dry = 0.9f;
    auto l = noise(4800, 41u), r = noise(4800, 42u);
    rig.render(l, r);

    rig.dsp->resetRequested = true;
    const auto in = noise(64, 43u);
    auto bl = in, br = in;
    rig.dsp->render(bl.data(), br.data(), 64, rig.params);
    ASSERT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::Resetting);
    // The reset cleared the spatialiser's delay, so its first two samples are silent.
    for (size_t i = 0; i < in.size(); ++i)
    {
        const float expected = i < 2 ? 0.0f : centreSpatialised(in[i - 2]) * 0.9f;
        ASSERT_NEAR(bl[i], expected, 1e-6f);
        ASSERT_NEAR(br[i], expected, 1e-6f);
    }
}

// Two engines get the same settings and the same noise, but where one receives zeros the other
// receives NaN or an infinity. The outputs must match exactly, which shows that a bad sample is
// replaced before it can reach any filter, detector or delay that would carry it on.
TEST(EngineBlockControl, NonFiniteInputSamplesRenderExactlyLikeZeros)
{
    EngineRig clean, dirty;
    for (EngineRig* rig : { &clean, &dirty })
    {
        rig->params.uiAlgo = kStudioClassics;
        rig->params.position = 1;
        rig->params.preampModel = 2;
        rig->params.preampDrive = 0.6f;
        rig->params.ducking = 0.5f;
        rig->params.preDelayMs = 20.0f;
    }
    auto l = noise(6000, 51u), r = noise(6000, 52u);
    auto l2 = l, r2 = r;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (size_t k = 0; k < 30; ++k)
    {
        // Thirty positions from 100 to 5117, all inside the 6000 samples. The spacing of 173
        // scatters them over different places within the blocks.
        const size_t i = 100 + 173 * k;
        l[i] = 0.0f;
        r[i] = 0.0f;
        l2[i] = bad[k % 3];
        // The right channel is one step ahead in the list, so a pair holds two different kinds of
        // bad value: first NaN on the left with plus infinity on the right.
        r2[i] = bad[(k + 1) % 3];
    }
    clean.render(l, r);
    dirty.render(l2, r2);
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_EQ(l[i], l2[i]) << "sample " << i;
        ASSERT_EQ(r[i], r2[i]) << "sample " << i;
    }
}

// Follows a selection from a classic algorithm to a Nova one and back. The Nova engine has its own
// fade, so the reverb engine hands over at full level and goes straight to Running; on the way
// back it silences the Nova engine once its own fade-out is complete.
TEST(EngineNovaSeam, NovaTargetIsHandedOverAtOnceAndClassicBlocksHoldItSilent)
{
    EngineRig rig;
    rig.params.uiAlgo = kConchShell;
    auto l = noise(2048, 71u), r = noise(2048, 72u);
    rig.render(l, r);
    // A reference, so the checks further down read the engine's current state and not a snapshot.
    const auto& nova = rig.dsp->nova;
    EXPECT_LT(nova.requestedIndex, 0); // never selected: nothing to hold

    rig.params.uiAlgo = 11; // "12. Hat Monotile Room"
    rig.renderSilence(1024);  // the reverb engine's own 15 ms fade-out
    rig.dsp->runBlockControl(11, 0, 512, rig.params);
    EXPECT_EQ(rig.dsp->activeUiAlgo, 11);
    EXPECT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::Running);
    EXPECT_EQ(rig.dsp->fadeInGain, 1.0f);
    // The Nova engine counts its algorithms from zero: user-facing index 11 arrives there as 0.
    EXPECT_EQ(nova.requestedIndex, 0);
    EXPECT_EQ(nova.switchState, VeloraNova::NovaFadingIn); // the Nova engine fades in on its own

    rig.renderSilence(2048);
    rig.params.uiAlgo = kConchShell;
    rig.renderSilence(1024); // the fade-out from the Nova algorithm ends inside the second block
    // The fade ends at sample 720, but its completion is acted on only at the start of a block.
    // The Nova engine is therefore still active after these 1024 samples and falls silent in the
    // next block.
    EXPECT_NE(nova.switchState, VeloraNova::NovaSilent);
    rig.renderSilence(512); // the next block finds it complete and silences the Nova engine
    EXPECT_EQ(nova.switchState, VeloraNova::NovaSilent);
    rig.renderSilence(4096);
    EXPECT_EQ(rig.dsp->activeUiAlgo, kConchShell);
    EXPECT_EQ(nova.switchState, VeloraNova::NovaSilent);
}

// When a Nova algorithm is the first selection after prepare, neither engine fades in. A reset
// must silence the Nova engine in the very call that starts the clearing, not when the clearing
// ends.
TEST(EngineNovaSeam, FirstNovaBlockAfterPrepareRunsAtFullLevelAndAResetSilencesIt)
{
    EngineRig rig;
    rig.params.uiAlgo = 13;
    rig.renderSilence(512);
    EXPECT_EQ(rig.dsp->nova.switchState, VeloraNova::NovaRunning);
    EXPECT_EQ(rig.dsp->nova.fadeInGain, 1.0f);
    rig.dsp->resetRequested = true;
    rig.dsp->runBlockControl(13, 0, 64, rig.params);
    EXPECT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::Resetting);
    EXPECT_EQ(rig.dsp->nova.switchState, VeloraNova::NovaSilent);
}

// Runs each preamp model on its own, outside the engine, so the sample rate and voicing have to be
// set by hand before the first sample.
TEST(EnginePreamp, DriveZeroPassesTheInputAndEveryModelStaysWithinUnity)
{
    for (int model = 1; model <= 6; ++model)
    {
        VeloraStereoPreampChannel ch;
        ch.sampleRate = 48000.0;
        ch.setVoicing(false);
        // The value 3.5 must come back unchanged although the driven models stay within 1, so zero
        // drive is a true bypass. A drive of 0.001 still counts as off.
        EXPECT_EQ(ch.processSample(3.5f, model, 0.0f), 3.5f);
        EXPECT_EQ(ch.processSample(-2.0f, model, 0.001f), -2.0f);
        float peak = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            // One second of a 220 Hz sine at four times full scale, at full drive, pushes each
            // model hard. The lower limit on the peak keeps a model that outputs almost nothing
            // from passing.
            const float x = 4.0f * std::sin(6.2831853f * 220.0f * static_cast<float>(i) / 48000.0f);
            const float y = ch.processSample(x, model, 1.0f);
            ASSERT_TRUE(std::isfinite(y));
            peak = std::max(peak, std::fabs(y));
        }
        EXPECT_LE(peak, 1.0f) << "model " << model;
        EXPECT_GT(peak, 0.05f) << "model " << model;
        EXPECT_TRUE(std::isfinite(ch.processSample(std::numeric_limits<float>::quiet_NaN(), model, 1.0f)));
    }
}

// The two channels are given slightly different frequency scales, biases and trims on either side
// of a common centre, for example 0.962 and 1.038. Dual mono replaces both sets with one shared
// voicing, and does so on the next rendered block.
TEST(EnginePreamp, ChannelsAreVoicedApartUnlessDualMono)
{
    VeloraReverbDSP::BlockParams params;
    EngineRig rig;
    const auto& left = rig.dsp->preampLeft;
    const auto& right = rig.dsp->preampRight;
    EXPECT_EQ(left.channelIndex, 0);
    EXPECT_EQ(right.channelIndex, 1);
    EXPECT_FLOAT_EQ(left.freqScale, 0.962f);
    EXPECT_FLOAT_EQ(left.bias, 0.026f);
    EXPECT_FLOAT_EQ(left.inputTrim, 1.024f);
    EXPECT_FLOAT_EQ(right.freqScale, 1.038f);
    EXPECT_FLOAT_EQ(right.bias, -0.031f);
    EXPECT_FLOAT_EQ(right.inputTrim, 0.976f);
    rig.params.dualMono = true;
    rig.renderSilence(16);
    for (const auto* ch : { &left, &right })
    {
        EXPECT_FLOAT_EQ(ch->freqScale, 1.0f);
        EXPECT_FLOAT_EQ(ch->bias, 0.018f);
        EXPECT_FLOAT_EQ(ch->inputTrim, 1.0f);
    }
}

// The same division and tempo stay set throughout; only the sync switch changes. Synced, 174 bpm
// is 2.9 beats a second and an eighth note is half a beat, so the rate becomes 5.8 Hz.
TEST(EngineOutputChain, FreeRunningFxLfoIgnoresDivisionAndTempo)
{
    EngineRig rig;
    rig.params.fx[0].lfoSync = false;
    rig.params.fx[0].lfoDiv = 3;
    rig.params.bpm = 174.0;
    rig.renderSilence(64);
    EXPECT_NEAR(rig.dsp->fxEngine[0].lfoRateHz, 0.309017f, 1e-5f);
    rig.params.fx[0].lfoSync = true; // synced: one cycle per 1/8 note at 174 bpm
    rig.renderSilence(64);
    EXPECT_NEAR(rig.dsp->fxEngine[0].lfoRateHz, 174.0f / 60.0f / 0.5f, 1e-4f);
}

// Renders with almost every continuous setting at NaN, then carries on with ordinary settings in
// the same engine. Feedback paths and phases keep their state between blocks, so a single NaN
// getting into one of them would still be there in the second render.
TEST(EngineBlockControl, NonFiniteSettingsKeepTheOutputFiniteAndLeaveNoLastingDamage)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const int ui : { kConchShell, kSunflower, 8, kStudioClassics })
    {
        EngineRig rig;
        VeloraReverbDSP::BlockParams bad;
        bad.uiAlgo = ui;
        bad.position = 2;
        bad.dry = bad.reverb = bad.fx[0].depth = bad.decay = bad.preDelayMs = bad.early = bad.late = nan;
        bad.lowPassHz = bad.highPassHz = bad.preampDrive = bad.width = bad.gain = bad.ducking = nan;
        bad.panX = bad.panY = bad.panZ = bad.fx[0].feedback = bad.fx[0].tune = bad.fx[0].mod = bad.fx[0].tone = nan;
        bad.duckThreshDb = bad.duckRangeDb = bad.duckReleaseMs = bad.algoMod1 = bad.algoMod2 = bad.algoMod3 = nan;
        bad.fx[1].depth = bad.fx[1].feedback = bad.fx[1].tune = bad.fx[1].mod = bad.fx[1].tone = nan;
        bad.bpm = std::numeric_limits<double>::quiet_NaN();
        bad.fx[0].enabled = bad.fx[1].enabled = true;
        bad.fx[0].type = 8;
        bad.fx[1].type = 11;
        bad.preampModel = 4;
        auto l = noise(4096, 121u), r = noise(4096, 122u);
        for (int start = 0; start < 4096; start += 512)
            rig.dsp->render(l.data() + start, r.data() + start, 512, bad);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << "ui " << ui << " sample " << i;

        // The algorithm and position match those of the bad blocks, so no switch takes place whose
        // clearing could hide lasting damage.
        rig.params.uiAlgo = ui;
        rig.params.position = 2;
        auto l2 = noise(9600, 123u), r2 = noise(9600, 124u);
        rig.render(l2, r2);
        for (size_t i = 0; i < l2.size(); ++i)
            ASSERT_TRUE(std::isfinite(l2[i]) && std::isfinite(r2[i])) << "ui " << ui << " sample " << i;
        // The energy limit rules out an engine that stays finite merely by falling silent.
        EXPECT_GT(energy(l2, 4800), 1.0) << "ui " << ui;
        EXPECT_TRUE(std::isfinite(rig.dsp->tempoPhase));
        EXPECT_TRUE(std::isfinite(rig.dsp->modPhaseA));
    }
}

// Interrupts a fade-in with another change. The new fade-out starts from 1, not from the partial
// level, while the fade-in gain stays frozen at the 0.3 it had reached.
TEST(EngineBlockControl, ChangeDuringAFadeInFadesOutFromFullLevelWithTheInputHeldAtItsPartialGain)
{
    EngineRig rig;
    rig.params.uiAlgo = kConchShell;
    rig.renderSilence(512);
    rig.params.uiAlgo = kStudioClassics;
    rig.renderSilence(1024); // fade-out
    rig.dsp->runBlockControl(kStudioClassics, 1, 4096, rig.params);
    ASSERT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::FadingIn);
    // Brings the settings in line with the position already passed to the block control; otherwise
    // the next render would see a further change and start a fade-out too early.
    rig.params.position = 1;
    rig.renderSilence(216, 216); // 30 % of the fade-in
    ASSERT_NEAR(rig.dsp->fadeInGain, 0.3f, 1e-4f);

    rig.params.uiAlgo = kSunflower;
    rig.renderSilence(100, 100);
    EXPECT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::FadingOut);
    EXPECT_NEAR(rig.dsp->fadeOutGain, 1.0f - 100.0f / 720.0f, 1e-4f);
    EXPECT_NEAR(rig.dsp->fadeInGain, 0.3f, 1e-4f); // a fade-out never advances the fade-in
}

// Once begun, a fade-out runs to its end even if the selection goes back to the active algorithm.
// The first 300 samples leave 420 of the 720, so the fade finishes inside the 500-sample block,
// and the usual clearing and fade-in follow.
TEST(EngineBlockControl, ReturningToTheActiveSelectionDuringItsFadeOutStillClearsAndFadesIn)
{
    EngineRig rig;
    rig.params.uiAlgo = kConchShell;
    auto l = noise(4800, 131u), r = noise(4800, 132u);
    rig.render(l, r);
    rig.params.uiAlgo = kSunflower;
    rig.renderSilence(300, 300);
    ASSERT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::FadingOut);
    rig.params.uiAlgo = kConchShell; // back to where it came from
    rig.renderSilence(500, 500);
    EXPECT_EQ(rig.dsp->fadeOutGain, 0.0f);
    rig.dsp->runBlockControl(kConchShell, rig.params.position, 4096, rig.params);
    EXPECT_EQ(rig.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::FadingIn);
    // No audio has been rendered since the clearing finished, so the fade-in has not taken its
    // first step.
    EXPECT_EQ(rig.dsp->fadeInGain, 0.0f);
    EXPECT_FALSE(rig.dsp->fdnLines[0].dirty); // the same algorithm starts again from cleared lines
}

// One engine goes through all 66 selections in a row, so each algorithm is entered by a real
// switch from the one before, with all three macros and the decay knob at 25 throughout.
TEST(EngineOutputChain, EveryAlgorithmAndPositionRendersFiniteOutputWithinTheChainsBound)
{
    // The wet path ends in tanh x 1.12 and the dry path in the spatialiser's tanh x 1.052, so at unit levels and gain
    // no output sample can exceed 2.172, whatever an algorithm does.
    EngineRig rig;
    rig.params.dry = 1.0f;
    rig.params.reverb = 1.0f;
    rig.params.decay = 25.0f;
    rig.params.algoMod1 = rig.params.algoMod2 = rig.params.algoMod3 = 1.0f;
    uint32_t seed = 500u;
    for (int ui = 0; ui < 22; ++ui)
        for (int position = 0; position < 3; ++position)
        {
            rig.params.uiAlgo = ui;
            rig.params.position = position;
            bool heard = false;
            // Eight blocks are 4096 samples. The fade-out ends in the second block and the fade-in
            // takes two, which leaves up to four whole blocks for clearing before the selection
            // must have reached Running.
            for (int block = 0; block < 8; ++block)
            {
                auto l = noise(512, ++seed, 0.9f), r = noise(512, ++seed, 0.9f);
                rig.dsp->render(l.data(), r.data(), 512, rig.params);
                for (size_t i = 0; i < l.size(); ++i)
                {
                    ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << "ui " << ui << " position " << position;
                    ASSERT_LE(std::max(std::fabs(l[i]), std::fabs(r[i])), 2.172f) << "ui " << ui << " position " << position;
                }
                // Without this flag a selection stuck in a fade or in clearing would pass the
                // bound on its quiet output alone.
                heard = heard || (rig.dsp->algoSwitchState == VeloraReverbDSP::SwitchState::Running && rig.dsp->activeUiAlgo == ui);
            }
            EXPECT_TRUE(heard) << "ui " << ui << " position " << position << " never reached full level";
        }
}

// The chain runs its stages without feedback over runs of samples within a block (the pre-delay written ahead with
// the preamp, the output stage after the loop); blocks of one sample leave those runs one sample long, which is the
// sample-by-sample chain. Every block size must give the same output, bit for bit, including where the pre-delay ring
// wraps, a pre-delay glides, the panner sits off the centre and the ducker works.
TEST(EngineOutputChain, RunsOfSamplesRenderLikeOneSampleAtATime)
{
    struct Case
    {
        const char* name;
        double rate;
        int samples;
        void (*set)(VeloraReverbDSP::BlockParams&);
        // Applied between the two halves of the render, so each case can also change a setting
        // while delays and filters hold signal.
        void (*later)(VeloraReverbDSP::BlockParams&); // from the middle of the render on
    };
    const auto hall = [](VeloraReverbDSP::BlockParams& p) {
        p.uiAlgo = kStudioClassics;
        p.preampModel = 1;
        p.preampDrive = 0.15f;
        p.preDelayMs = 18.0f;
        p.panReverbOnly = true;
    };
    // For cases that keep their settings all the way through. These lambdas capture nothing, which
    // is what lets them convert to the plain function pointers in the table.
    const auto none = [](VeloraReverbDSP::BlockParams&) {};
    const Case cases[] = {
        { "hall, preamp, centred pan on the reverb", 48000.0, 12288, hall, none },
        { "panned off the centre on both pairs, ducking", 48000.0, 12288,
          [](VeloraReverbDSP::BlockParams& p) {
              p.uiAlgo = kConchShell;
              p.preampModel = 3;
              p.preampDrive = 0.6f;
              p.preDelayMs = 5.0f;
              p.panX = 0.4f;
              p.ducking = 0.7f;
          },
          [](VeloraReverbDSP::BlockParams& p) { p.panX = 0.0f; } },
        { "pre-delay ring wraps", 8000.0, 125952,
          [](VeloraReverbDSP::BlockParams& p) {
              p.preampModel = 2;
              p.preampDrive = 0.3f;
              p.preDelayMs = 700.0f;
          },
          none },
        { "pre-delay glides, then the preamp drive", 48000.0, 24576, hall,
          [](VeloraReverbDSP::BlockParams& p) {
              p.preDelayMs = 90.0f;
              p.preampDrive = 0.5f;
              p.panDryOnly = true;
          } },
        { "no preamp, no pre-delay", 44100.0, 12288,
          [](VeloraReverbDSP::BlockParams& p) { p.panReverbOnly = true; }, none },
    };
    for (const Case& c : cases)
    {
        const auto in = noise(c.samples, 11u);
        std::vector<float> outL[3], outR[3];
        const int blockSizes[3] = { 512, 100, 1 };
        for (int b = 0; b < 3; ++b)
        {
            // A fresh engine for each block size gives all three renders the same starting state,
            // so any difference comes from the way the samples were split.
            EngineRig rig(c.rate);
            c.set(rig.params);
            outL[b] = in;
            outR[b] = in;
            // The right input is the left one inverted and halved, so mixing up the channels or
            // treating them as one would change the result.
            for (float& x : outR[b])
                x *= -0.5f;
            const int half = c.samples / 2; // a multiple of every block size's boundary here
            std::vector<float> l1(outL[b].begin(), outL[b].begin() + half), r1(outR[b].begin(), outR[b].begin() + half);
            std::vector<float> l2(outL[b].begin() + half, outL[b].end()), r2(outR[b].begin() + half, outR[b].end());
            // Each half goes through its own call, so the later settings take effect at the same
            // sample whatever the block size.
            rig.render(l1, r1, blockSizes[b]);
            c.later(rig.params);
            rig.render(l2, r2, blockSizes[b]);
            std::copy(l1.begin(), l1.end(), outL[b].begin());
            std::copy(r1.begin(), r1.end(), outR[b].begin());
            std::copy(l2.begin(), l2.end(), outL[b].begin() + half);
            std::copy(r2.begin(), r2.end(), outR[b].begin() + half);
        }
        // The render in blocks of 512 is the reference for the other two. The comparison has no
        // tolerance, and a NaN fails it too because it never equals itself; the energy check
        // afterwards rules out agreement on silence.
        for (int b = 1; b < 3; ++b)
            for (int i = 0; i < c.samples; ++i)
                ASSERT_TRUE(outL[b][i] == outL[0][i] && outR[b][i] == outR[0][i])
                    << c.name << ": blocks of " << blockSizes[b] << ", sample " << i;
        EXPECT_GT(energy(outL[0], static_cast<size_t>(c.samples / 2)), 1.0) << c.name;
    }
}
