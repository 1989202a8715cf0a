// FX slot placement: the mixing rules at each place and the place-change fade of a slot.

#include "EngineTestRig.h"

#include "dsp/reverb/FxPlacement.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FxPlacementMix, OneSlotAtFullDepthKeepsAThirdOfTheSignalUnderTheEffect)
{
    EXPECT_FLOAT_EQ(FxPlacement::mixOne(1.0f, 1.0f, 0.0f), 0.35f);
    EXPECT_FLOAT_EQ(FxPlacement::mixOne(1.0f, 1.0f, 0.65f), 1.0f); // a wet of 0.65 x input is neutral
    EXPECT_FLOAT_EQ(FxPlacement::mixOne(0.4f, 0.0f, 9.0f), 0.4f);
    EXPECT_FLOAT_EQ(FxPlacement::mixOne(1.0f, 0.5f, 2.0f), 0.675f + 1.0f);
}

TEST(FxPlacementMix, ParallelSlotsShareOneInputAndAreNormalised)
{
    EXPECT_FLOAT_EQ(FxPlacement::mixParallel(1.0f, 1.0f, 0.0f, 1.0f, 0.0f), 0.35f);
    EXPECT_FLOAT_EQ(FxPlacement::mixParallel(0.0f, 1.0f, 1.0f, 1.0f, 0.0f), 1.0f / std::sqrt(1.85f));
    EXPECT_FLOAT_EQ(FxPlacement::mixParallel(0.0f, 1.0f, 1.0f, 1.0f, 1.0f), 2.0f / std::sqrt(1.85f));
    // The input weight follows the deeper slot.
    EXPECT_FLOAT_EQ(FxPlacement::mixParallel(1.0f, 0.2f, 0.0f, 0.6f, 0.0f), 1.0f - 0.65f * 0.6f);
}

TEST(FxPlacementMix, PlaceReverbCarriesTheReverbLevelButNeverSilencesTheEffect)
{
    // Reverb level 0: the effect still sounds at 0.35 x its depth.
    EXPECT_FLOAT_EQ(FxPlacement::reverbOne(1.0f, 0.0f, 0.8f, 1.0f), 0.35f * 0.8f);
    EXPECT_FLOAT_EQ(FxPlacement::reverbOne(1.0f, 1.2f, 0.0f, 5.0f), 1.2f);
    EXPECT_FLOAT_EQ(FxPlacement::reverbOne(1.0f, 0.5f, 1.0f, 2.0f), 0.5f * 0.35f + 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(FxPlacement::reverbParallel(0.0f, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f), 0.35f * 2.0f / std::sqrt(1.85f));
    // In series the second slot hears (1 - d1) x in + d1 x w1, not the 0.65 mix of the other places.
    EXPECT_FLOAT_EQ(FxPlacement::reverbSerialFeed(1.0f, 0.5f, 3.0f), 0.5f + 1.5f);
    EXPECT_FLOAT_EQ(FxPlacement::reverbSerial(1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f), 0.35f * 0.35f);
    EXPECT_FLOAT_EQ(FxPlacement::reverbSerial(0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f), (0.35f + 1.0f) / 1.35f);
}

TEST(FxPlacementFade, AudibleSlotFadesOut12msHolds60msAndFadesIn30ms)
{
    EngineRig rig;
    rig.params.fx[0].enabled = true;
    rig.params.fx[0].type = 4; // sweeping filter
    rig.params.fx[0].depth = 1.0f;
    auto l = noise(480, 71u), r = noise(480, 72u);
    rig.render(l, r);
    ASSERT_EQ(rig.dsp->activeFxPlace[0], FxPlace::Reverb);

    rig.dsp->requestedFxPlace[0] = FxPlace::Dry;
    int zeroAt = -1, silentSamples = 0, backAt = -1;
    for (int n = 1; n <= 6000 && backAt < 0; ++n)
    {
        float a = 0.1f, b = -0.1f;
        rig.dsp->render(&a, &b, 1, rig.params);
        const float g = rig.dsp->placeGain[0];
        if (zeroAt < 0)
        {
            if (g == 0.0f)
            {
                zeroAt = n;
                EXPECT_EQ(rig.dsp->activeFxPlace[0], FxPlace::Dry); // the new place is adopted in silence
            }
            else
                EXPECT_EQ(rig.dsp->activeFxPlace[0], FxPlace::Reverb);
        }
        if (g == 0.0f)
            ++silentSamples;
        if (zeroAt > 0 && g == 1.0f)
            backAt = n;
    }
    EXPECT_NEAR(zeroAt, 576, 1);              // 12 ms at 48 kHz
    EXPECT_NEAR(silentSamples, 2880, 1);      // 60 ms
    EXPECT_NEAR(backAt - zeroAt - silentSamples, 1440, 1); // 30 ms
    EXPECT_EQ(rig.dsp->placeFadeState[0], FxPlacement::Steady);
}

TEST(FxPlacementFade, TypeWaveAndGateStyleChangesOfAnAudibleSlotFadeThroughLikeAPlaceChange)
{
    struct Change
    {
        const char* name;
        int fromType, toType;
        int toWave = 0, toGateStyle = 0;
    };
    const Change changes[] = { { "phaser to orbit", 9, 10 },
                               { "orbit to gate", 10, 11 },
                               { "gate to vortex", 11, 0 },
                               { "chorus to another LFO wave", 8, 8, 17 },
                               { "gate to another style", 11, 11, 0, 2 } };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.params.fx[0].enabled = true;
        rig.params.fx[0].type = c.fromType;
        rig.params.fx[0].depth = 1.0f;
        auto l = noise(480, 71u), r = noise(480, 72u);
        rig.render(l, r);
        rig.params.fx[0].type = c.toType;
        rig.params.fx[0].lfoWave = c.toWave;
        rig.dsp->gateStyle[0] = c.toGateStyle;
        int zeroAt = -1, backAt = -1, engineSteps = 0;
        for (int n = 1; n <= 6000 && backAt < 0; ++n)
        {
            const int writeBefore = rig.dsp->fxEngine[0].delayL.writeIndex;
            float a = 0.1f, b = -0.1f;
            rig.dsp->render(&a, &b, 1, rig.params);
            const float g = rig.dsp->placeGain[0];
            if (zeroAt < 0 && g == 0.0f)
                zeroAt = n;
            const bool adopted = rig.dsp->activeFxType[0] == c.toType && rig.dsp->activeFxLfoWave[0] == c.toWave
                                 && rig.dsp->activeGateStyle[0] == c.toGateStyle;
            EXPECT_EQ(adopted, zeroAt > 0) << "sample " << n; // adopted in silence, the old setting plays until then
            if (zeroAt > 0 && rig.dsp->fxEngine[0].delayL.writeIndex != writeBefore)
                ++engineSteps;
            if (zeroAt > 0 && g == 1.0f)
                backAt = n;
        }
        EXPECT_NEAR(zeroAt, 576, 1);                  // 12 ms out at 48 kHz
        EXPECT_NEAR(backAt - zeroAt, 2880 + 1440, 1); // 60 ms held, 30 ms in
        // A type with lines of its own runs through the hold, so they are full when it is heard again.
        const bool writesLines = c.toType == 0 || c.toType == 8;
        EXPECT_EQ(engineSteps >= backAt - zeroAt, writesLines);
    }
}

TEST(FxPlacementFade, SilentSlotChangesPlaceAtTheNextSample)
{
    for (const bool enabled : { false, true })
    {
        EngineRig rig;
        rig.params.fx[0].enabled = enabled;
        rig.params.fx[0].depth = enabled ? 0.0004f : 1.0f; // off, or below the audible depth
        rig.renderSilence(64);
        rig.dsp->requestedFxPlace[0] = FxPlace::Both;
        float a = 0.0f, b = 0.0f;
        rig.dsp->render(&a, &b, 1, rig.params);
        EXPECT_EQ(rig.dsp->activeFxPlace[0], FxPlace::Both);
        EXPECT_EQ(rig.dsp->placeGain[0], 1.0f);
        EXPECT_EQ(rig.dsp->placeFadeState[0], FxPlacement::Steady);
    }
}

TEST(FxPlacementFade, FirstBlockPlaysAnAudibleSlotAtItsPlaceAtOnce)
{
    // The processor writes each block's place after the prepare: a slot stored at Dry or Both is heard from the first
    // sample, not silent for 72 ms while a place fade from the prepare's place runs.
    for (const int place : { static_cast<int>(FxPlace::Dry), static_cast<int>(FxPlace::Both) })
    {
        SCOPED_TRACE(place);
        EngineRig rig;
        rig.params.fx[0].enabled = true;
        rig.params.fx[0].type = 8; // chorus
        rig.params.fx[0].depth = 1.0f;
        rig.dsp->requestedFxPlace[0] = place;
        auto l = noise(480, 73u), r = noise(480, 74u);
        rig.render(l, r, 480);
        EXPECT_EQ(rig.dsp->activeFxPlace[0], place);
        EXPECT_EQ(rig.dsp->placeGain[0], 1.0f);
        EXPECT_EQ(rig.dsp->placeFadeState[0], FxPlacement::Steady);
    }
}

TEST(FxPlacementFade, RequestDuringTheFadeOutIsAdoptedWhenTheFadeOutEnds)
{
    EngineRig rig;
    rig.params.fx[0].enabled = true;
    rig.params.fx[0].type = 7; // flanger
    rig.params.fx[0].depth = 0.7f;
    rig.renderSilence(64);
    rig.dsp->requestedFxPlace[0] = FxPlace::Dry;
    rig.renderSilence(100, 1);
    rig.dsp->requestedFxPlace[0] = FxPlace::Both;
    rig.renderSilence(500, 1);
    EXPECT_EQ(rig.dsp->activeFxPlace[0], FxPlace::Both);
    EXPECT_EQ(rig.dsp->placeFadeState[0], FxPlacement::Holding);
}

TEST(FxPlacementEngine, EffectAtPlaceReverbSoundsWithTheReverbLevelAtZero)
{
    for (const bool fxOn : { false, true })
    {
        EngineRig rig;
        rig.params.uiAlgo = 6;
        rig.params.dry = 0.0f;
        rig.params.reverb = 0.0f;
        rig.params.fx[0].enabled = fxOn;
        rig.params.fx[0].type = 8; // chorus
        rig.params.fx[0].depth = 1.0f;
        auto l = noise(9600, 81u), r = noise(9600, 82u);
        rig.render(l, r);
        const double e = energy(l, 4800) + energy(r, 4800);
        if (fxOn)
            EXPECT_GT(e, 1e-3);
        else
            EXPECT_EQ(e, 0.0);
    }
}

TEST(FxGates, GateRampsInOver10msReportsItsOpeningAndRampsOut)
{
    EngineRig rig;
    rig.params.fx[1].enabled = true;
    rig.params.fx[1].type = 11; // gate & expander
    rig.params.fx[1].depth = 1.0f;
    rig.dsp->requestedFxPlace[1] = FxPlace::Both;
    rig.dsp->activeFxPlace[1] = FxPlace::Both;

    auto l = noise(480, 91u, 0.8f), r = noise(480, 92u, 0.8f);
    rig.dsp->render(l.data(), r.data(), 479, rig.params);
    EXPECT_LT(rig.dsp->gateAmountRamp[1], 1.0f);
    rig.dsp->render(l.data() + 479, r.data() + 479, 1, rig.params);
    EXPECT_EQ(rig.dsp->gateAmountRamp[1], 1.0f); // 10 ms at 48 kHz
    EXPECT_GT(rig.dsp->gateMeterPeak[1], 0.0f);
    EXPECT_EQ(rig.dsp->gateMeterPeak[0], 0.0f);

    rig.params.fx[1].enabled = false;
    rig.dsp->gateMeterPeak[1] = 0.0f;
    rig.renderSilence(240, 240);
    EXPECT_NEAR(rig.dsp->gateAmountRamp[1], 0.5f, 1e-3f);
    EXPECT_EQ(rig.dsp->gateMeterPeak[1], 0.0f); // an off gate reports no opening while it ramps out
    rig.renderSilence(240, 240);
    EXPECT_EQ(rig.dsp->gateAmountRamp[1], 0.0f);
}

TEST(Ducker, DucksTheWetSignalByAboutTheSameAmountAtAnyInputLevel)
{
    auto wetEnergy = [](float amplitude, float ducking) {
        EngineRig rig;
        rig.params.uiAlgo = 6;
        rig.params.dry = 0.0f;
        rig.params.reverb = 0.5f;
        rig.params.ducking = ducking;
        rig.params.duckThreshDb = -30.0f;
        rig.params.duckRangeDb = 24.0f;
        auto l = noise(72000, 101u, amplitude), r = noise(72000, 102u, amplitude);
        rig.render(l, r);
        return energy(l, 48000) + energy(r, 48000);
    };
    const double quietRatio = wetEnergy(0.1f, 1.0f) / wetEnergy(0.1f, 0.0f);   // about -20 dBFS
    const double loudRatio = wetEnergy(0.5f, 1.0f) / wetEnergy(0.5f, 0.0f);    // about -6 dBFS
    EXPECT_LT(quietRatio, 0.5); // at least 3 dB of ducking
    EXPECT_LT(loudRatio, 0.5);
    EXPECT_NEAR(10.0 * std::log10(quietRatio), 10.0 * std::log10(loudRatio), 3.0);
}

TEST(FxPlacementFade, RequestsDuringTheHoldOrFadeInWaitUntilTheSlotIsSteady)
{
    const auto steps = FxPlacement::PlaceSteps::forRate(48000.0f);
    EXPECT_EQ(steps.hold, 2880);
    int state = FxPlacement::Steady, active = FxPlace::Reverb, hold = 0, restarts = 0;
    float gain = 1.0f;
    int requested = FxPlace::Dry;
    while (state != FxPlacement::Holding)
    {
        restarts += FxPlacement::stepPlaceFade(state, active, requested, gain, hold, true, steps) ? 1 : 0;
    }
    EXPECT_EQ(restarts, 1); // the FX engine restarts from fresh state once, at the new place
    EXPECT_EQ(active, FxPlace::Dry);

    requested = FxPlace::Both; // arrives during the hold
    int held = 0;
    while (state != FxPlacement::Steady && held < 10000)
    {
        FxPlacement::stepPlaceFade(state, active, requested, gain, hold, true, steps);
        ++held;
    }
    EXPECT_NEAR(held, 2880 + 1440, 1);
    EXPECT_EQ(active, FxPlace::Dry);
    EXPECT_EQ(gain, 1.0f);
    // Steady again: the waiting request starts its own fade on the next sample.
    FxPlacement::stepPlaceFade(state, active, requested, gain, hold, true, steps);
    EXPECT_EQ(state, FxPlacement::FadingOut);
    EXPECT_LT(gain, 1.0f);
}
