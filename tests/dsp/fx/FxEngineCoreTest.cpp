/*
 * Drives the effects engine one sample at a time and checks its internal fields as well as its
 * output. A change of type or style normally passes through a fade-out, a neutral hold and a
 * fade-in, and the tests count samples to pin the length and the switching point of each stage.
 * The rest covers what surrounds that path: buffer sizes and coefficients set by the sample rate,
 * and the three ways of resetting, which are a fresh start for a new type, a reset of the small
 * state, and clearing of the delay memory within a budget.
 */
#include "dsp/fx/VeloraStereo3DFXEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Settings for one sample. The default level of 1 keeps the effect audible, so a change of type
// takes the full fade path unless a test lowers it.
struct Call
{
    int type = 0;
    float level = 1.0f;
    float feedback = 0.5f, tune = 0.5f, mod = 0.16f, tone = 0.5f;
    bool sync = true;
    int wave = 0;
};

class FxEngineCore : public ::testing::Test
{
protected:
    void SetUp() override { prepareAt(48000.0); }

    // Builds a new engine each time, so a test that loops over rates or cases starts without any
    // state from the previous pass.
    void prepareAt(double rate)
    {
        engine = std::make_unique<VeloraStereo3DFXEngine>();
        engine->prepare(rate);
    }

    // One sample; returns the left output.
    float step(const Call& c, float in = 0.3f)
    {
        float l = 0.0f, r = 0.0f;
        engine->monoKey = in;
        // The right input is the negated left, so a swap or a mix of the channels would show in
        // the outputs.
        engine->processSample(in, -in, c.type, c.sync, c.wave, c.level, c.feedback, c.tune, c.mod, c.tone, l, r);
        lastR = r;
        return l;
    }

    void run(const Call& c, int n)
    {
        for (int i = 0; i < n; ++i)
            step(c);
    }

    std::unique_ptr<VeloraStereo3DFXEngine> engine;
    float lastR = 0.0f;
};

struct FadeLengths
{
    double rate;
    int fadeOut, hold, fadeIn;
};
} // namespace

TEST(FxEngineLifecycle, EngineUsedBeforePrepareIsSilentAndSafe)
{
    auto e = std::make_unique<VeloraStereo3DFXEngine>();
    for (int type = 0; type < 12; ++type)
        for (int i = 0; i < 200; ++i)
        {
            // The outputs start at 1, so the zeros checked below must have been written by the
            // engine and not merely left in place.
            float l = 1.0f, r = 1.0f;
            e->processSample(0.5f, -0.5f, type, true, 3, 1.0f, 0.9f, 0.5f, 0.9f, 0.5f, l, r);
            ASSERT_EQ(l, 0.0f);
            ASSERT_EQ(r, 0.0f);
        }
    e->freshStart(9);
    int budget = 100;
    // With no buffers to clear, the call reports completion at once and leaves the budget
    // untouched.
    EXPECT_TRUE(e->clearDelayMemory(budget));
    EXPECT_EQ(budget, 100);
    e->clearSmallState();
    e->advanceLfoClock(true, 6, 0, 120.0);
    EXPECT_FALSE(e->isPrepared());
}

TEST(FxEngineLifecycle, PrepareSizesBuffersAndOnlyEverGrowsThem)
{
    struct Case
    {
        double rate;
        int lineSize, allpassSize;
    };
    // The main lines hold 3.6 s plus 272 samples and the allpasses 25 ms plus 80, with a minimum
    // of 512. At 8 kHz an allpass would need 200 + 80 = 280 and so gets 512. At 50 Hz a main line
    // would need 180 + 272 = 452 and also gets 512, which shows that the sizes follow the rate as
    // passed in, without a lower limit on it.
    const Case cases[] = {
        { 48000.0, 172800 + 272, 1200 + 80 },
        { 192000.0, 691200 + 272, 4800 + 80 },
        { 8000.0, 28800 + 272, 512 },
        { 50.0, 512, 512 },
    };
    for (const auto& c : cases)
    {
        auto e = std::make_unique<VeloraStereo3DFXEngine>();
        e->prepare(c.rate);
        EXPECT_EQ(e->delayL.size, c.lineSize) << c.rate;
        EXPECT_EQ(e->delayR.size, c.lineSize);
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_EQ(e->allpassA[i].size, c.allpassSize);
            EXPECT_EQ(e->allpassB[i].size, c.allpassSize);
        }
    }
    auto e = std::make_unique<VeloraStereo3DFXEngine>();
    e->prepare(192000.0);
    e->prepare(48000.0);
    // Going back to a lower rate shortens the length in use to 172800 + 272 but keeps the storage
    // from 192 kHz, 691200 + 272 samples.
    EXPECT_EQ(e->delayL.size, 173072);
    EXPECT_GE(e->delayL.buffer.size(), 691472u);
}

TEST(FxEngineLifecycle, SampleRateSetsCoefficientsAndGlides)
{
    auto e = std::make_unique<VeloraStereo3DFXEngine>();
    e->prepare(96000.0);
    // The glide choice is set before the rate, because setSampleRate works out the glide length
    // from it: choice 2 gives 3840 samples, which is 80 ms at 48 kHz.
    e->ringGlideChoice = 2;
    e->setSampleRate(48000.0);
    EXPECT_EQ(e->sampleRate, 48000.0);
    EXPECT_NEAR(e->lfoSmoothing, 1.0f - std::exp(-150.796448f / 48000.0f), 1e-7f);
    EXPECT_EQ(e->ringGlideSamples, 3840);
    EXPECT_EQ(e->ringFiveMsSamples, 240);
    EXPECT_EQ(e->holdLength, 3840);
    EXPECT_EQ(e->freshLength, 88800);
    e->ringGlideChoice = 4;
    // After a change of the choice alone, this call brings the length up to date: choice 4 gives
    // 24000 samples, half a second.
    e->updateRingGlideCoeff();
    EXPECT_EQ(e->ringGlideSamples, 24000);
    // A rate below 8000 is raised to 8000 here, unlike in the buffer sizes above.
    e->setSampleRate(100.0);
    EXPECT_EQ(e->sampleRate, 8000.0);
}

TEST_F(FxEngineCore, SilentDepthAndNonProcessingTypesPassTheInputBitExact)
{
    struct Case
    {
        int type;
        float level;
    };
    // Levels up to 0.0005 count as silent for the first three types, while types 10 and 11 pass
    // the input even at full level.
    const Case cases[] = { { 4, 0.0f }, { 7, 0.0005f }, { 0, 0.0004f }, { 10, 1.0f }, { 11, 1.0f } };
    // The last value is a denormal. It would be lost if the pass-through did arithmetic with
    // denormals flushed to zero, so the input has to be copied.
    const float inputs[] = { 0.0f, 1.0f, -0.123456789f, 7.5f, 1e-30f, -3.3e-39f };
    for (const auto& c : cases)
    {
        prepareAt(48000.0);
        Call call;
        call.type = c.type;
        call.level = c.level;
        run(call, 5);
        for (float x : inputs)
        {
            float l = 0.0f, r = 0.0f;
            engine->processSample(x, -x, c.type, true, 0, c.level, 0.7f, 0.2f, 0.9f, 0.1f, l, r);
            EXPECT_EQ(l, x) << c.type;
            EXPECT_EQ(r, -x);
        }
    }
}

TEST_F(FxEngineCore, FirstSampleAdoptsTypeAndStyleWithoutAFade)
{
    engine->requestedStyle[FxFamilyChorus] = 2;
    Call c;
    c.type = Chorus;
    step(c);
    EXPECT_EQ(engine->fadeState, FxFadeSteady);
    EXPECT_EQ(engine->activeType, Chorus);
    // The key joins type and style in one number, type * 4 + style, so a change of either one
    // shows as a different key.
    EXPECT_EQ(engine->activeKey, Chorus * 4 + 2);
    EXPECT_EQ(engine->currentStyle[FxFamilyChorus], 2);
    EXPECT_EQ(engine->fadeGain, 1.0f);
}

TEST_F(FxEngineCore, TypeChangeFadesOutHoldsNeutralAndFadesIn)
{
    // In time these are 12 ms out, 80 ms of hold and 30 ms in; at 96 kHz each count doubles.
    const FadeLengths cases[] = { { 48000.0, 576, 3840, 1440 }, { 96000.0, 1152, 7680, 2880 } };
    for (const auto& fl : cases)
    {
        SCOPED_TRACE(fl.rate);
        prepareAt(fl.rate);
        Call c;
        c.type = VortexPingPong;
        run(c, 100);
        c.type = SweepingFilter;

        int fadeOut = 0;
        while (engine->fadeGain > 0.0f || fadeOut == 0)
        {
            step(c);
            ++fadeOut;
            if (engine->fadeGain > 0.0f)
            {
                ASSERT_EQ(engine->activeType, VortexPingPong) << "old type plays while fading out";
            }
            ASSERT_LT(fadeOut, 100000);
        }
        // One sample of slack covers the rounding of the repeated gain steps. The switch belongs
        // to the very sample on which the gain reaches 0, so the new type is already active here.
        EXPECT_NEAR(fadeOut, fl.fadeOut, 1);
        EXPECT_EQ(engine->activeType, SweepingFilter);

        int silent = 1; // the sample that reached 0 and switched
        for (;;)
        {
            // The input changes from sample to sample, so a held or delayed output could not pass
            // for the neutral one.
            const float in = 0.25f + 0.001f * static_cast<float>(silent % 7);
            float l = 0.0f, r = 0.0f;
            engine->processSample(in, -in, c.type, true, 0, 1.0f, 0.5f, 0.5f, 0.16f, 0.5f, l, r);
            // The first sample with gain above 0 already belongs to the fade-in. It ends the loop
            // before the neutral checks and is the reason why fadeIn starts at 1.
            if (engine->fadeGain > 0.0f)
                break;
            ASSERT_EQ(l, VeloraStereo3DFXEngine::kNeutralGain * in) << "neutral output while holding";
            ASSERT_EQ(r, VeloraStereo3DFXEngine::kNeutralGain * -in);
            ++silent;
        }
        EXPECT_EQ(silent, fl.hold);

        int fadeIn = 1;
        while (engine->fadeState != FxFadeSteady)
        {
            step(c);
            ++fadeIn;
            ASSERT_LT(fadeIn, 100000);
        }
        EXPECT_NEAR(fadeIn, fl.fadeIn, 1);
        EXPECT_EQ(engine->fadeGain, 1.0f);
    }
}

TEST_F(FxEngineCore, KnobsStayFrozenWhileFadingOut)
{
    Call c;
    c.type = Flanger;
    c.feedback = 0.2f;
    run(c, 10);
    c.type = Phaser;
    c.feedback = 0.9f;
    step(c);
    EXPECT_EQ(engine->fadeState, FxFadeOut);
    // The old type keeps the feedback of 0.2 it was playing with, although the call already asks
    // for 0.9. The 600 samples that follow outlast the 576 of the fade-out, and only then is the
    // new value taken over.
    EXPECT_EQ(engine->frozenKnobs[0], 0.2f);
    run(c, 600);
    EXPECT_NE(engine->fadeState, FxFadeOut);
    EXPECT_EQ(engine->frozenKnobs[0], 0.9f);
}

TEST_F(FxEngineCore, ChangingBackDuringTheFadeOutSkipsTheSwitchAndTheHold)
{
    Call c;
    c.type = Flanger;
    run(c, 10);
    c.type = Phaser;
    run(c, 100);
    c.type = Flanger;
    int zeroSamples = 0;
    // The bound tells the two paths apart. Finishing the fade-out (476 more samples) and fading in
    // again (1440) takes 1916 samples, whereas a hold of 3840 would not fit into 3000.
    for (int i = 0; i < 3000 && engine->fadeState != FxFadeSteady; ++i)
    {
        step(c);
        zeroSamples += engine->fadeGain == 0.0f;
        EXPECT_EQ(engine->activeType, Flanger);
    }
    // The gain may touch 0 on its way, but it must not stay there.
    EXPECT_LE(zeroSamples, 2);
    EXPECT_EQ(engine->fadeState, FxFadeSteady);
}

TEST_F(FxEngineCore, RequestDuringTheFadeInFadesOutFromThePresentGain)
{
    Call c;
    c.type = Chorus;
    run(c, 10);
    c.type = Phaser;
    run(c, 576 + 3840 + 700); // half way into the fade-in
    ASSERT_EQ(engine->fadeState, FxFadeIn);
    const float g = engine->fadeGain;
    c.type = Flanger;
    step(c);
    EXPECT_EQ(engine->fadeState, FxFadeOut);
    // The new fade-out starts from the gain reached so far, about 700 / 1440 = 0.49, and takes one
    // step of 1 / 576 off it. Starting from 1 would make the level jump.
    EXPECT_NEAR(engine->fadeGain, g - 1.0f / 576.0f, 1e-6f);
}

TEST_F(FxEngineCore, StyleChangeOfTheActiveFamilyFadesButOtherFamiliesAreAdoptedAtOnce)
{
    Call c;
    c.type = Chorus;
    run(c, 10);
    // The chorus is playing, so a new phaser style cannot be heard and needs no fade; the next
    // sample simply adopts it.
    engine->requestedStyle[FxFamilyPhaser] = 3;
    step(c);
    EXPECT_EQ(engine->fadeState, FxFadeSteady);
    EXPECT_EQ(engine->currentStyle[FxFamilyPhaser], 3);

    engine->requestedStyle[FxFamilyChorus] = 1;
    step(c);
    EXPECT_EQ(engine->fadeState, FxFadeOut);
    EXPECT_EQ(engine->currentStyle[FxFamilyChorus], 0) << "the old style plays while fading out";
    run(c, 600);
    EXPECT_EQ(engine->currentStyle[FxFamilyChorus], 1);
    EXPECT_EQ(engine->activeKey, Chorus * 4 + 1);
}

TEST_F(FxEngineCore, ChangeAtSilentDepthSwitchesAtOnce)
{
    Call c;
    c.type = Chorus;
    run(c, 10);
    c.type = RingMod;
    // At this level the output is the plain input, so switching without a fade makes no audible
    // step.
    c.level = 0.0005f;
    step(c);
    EXPECT_EQ(engine->fadeState, FxFadeSteady);
    EXPECT_EQ(engine->activeType, RingMod);
    EXPECT_TRUE(engine->fresh);
}

TEST_F(FxEngineCore, FreshStartEmptiesTheLinesAsFarBackAsAnyTypeReads)
{
    const int n = engine->delayL.size;
    // Writing 1234 samples more than the line holds moves the write position past the wrap, so the
    // range to be emptied runs across the end of the buffer.
    for (int i = 0; i < n + 1234; ++i)
    {
        engine->delayL.write(1.0f);
        engine->delayR.write(-1.0f);
    }
    engine->freshStart(Flanger);
    int zerosL = 0, zerosR = 0;
    for (int i = 0; i < n; ++i)
    {
        zerosL += engine->delayL.buffer[static_cast<size_t>(i)] == 0.0f;
        zerosR += engine->delayR.buffer[static_cast<size_t>(i)] == 0.0f;
    }
    // 1.85 s at 48 kHz: the longest tap (1.8 s, 1.013 x that on the right) reads silence. Nothing reads further back,
    // so nothing older is touched.
    EXPECT_EQ(zerosL, 88800);
    EXPECT_EQ(zerosR, 88800);
    // The newest 88800 samples, wrapping behind the write index.
    EXPECT_EQ(engine->delayL.read(0.0f), 0.0f);
    // The longest tap on the right: 1.8 s * 1.013 = 1.823 s, about 87504 samples, still inside the
    // emptied 88800.
    EXPECT_EQ(engine->delayL.read(1.823f * 48000.0f), 0.0f);
    EXPECT_EQ(engine->delayL.read(88799.0f), 0.0f);
    // Delays 0 to 88799 are the emptied samples. The check for old content starts a little beyond
    // that edge.
    EXPECT_EQ(engine->delayL.read(88802.0f), 1.0f);
    EXPECT_TRUE(engine->fresh);
}

TEST_F(FxEngineCore, FreshStartOfTheClassicPhaserAlsoClearsTheAllpassBanks)
{
    struct Case
    {
        int type, phaserStyle;
        bool cleared;
    };
    // Only the phaser in style 0 empties the allpass banks. The style is put into currentStyle
    // because freshStart receives just the type and takes the style from there.
    for (const Case c : { Case{ Phaser, 0, true }, Case{ Phaser, 3, false }, Case{ Chorus, 0, false } })
    {
        engine->allpassA[3].write(0.5f);
        engine->allpassB[9].write(0.5f);
        engine->currentStyle[FxFamilyPhaser] = c.phaserStyle;
        engine->freshStart(c.type);
        EXPECT_EQ(!engine->allpassA[3].dirty, c.cleared) << c.type << " " << c.phaserStyle;
        EXPECT_EQ(!engine->allpassB[9].dirty, c.cleared);
        engine->clear();
    }
}

TEST_F(FxEngineCore, FreshStartResetsEverySignalStateButKeepsTheLfoAndTheNote)
{
    // Every field gets a value away from rest, so the checks below can tell a reset from a field
    // that was never touched.
    engine->fbL = 0.4f;
    engine->envLevel = 0.3f;
    engine->toneLpL.state = 0.2f;
    engine->pingTapL = 0.1f;
    engine->flEndless.position = 3.0;
    engine->vibe.phase = 0.7;
    engine->golden.initialised = true;
    engine->dawn.ramp = 0.2f;
    engine->controlCountdown = 9;
    engine->lfoState.phase = 0.25f;
    engine->glidedNote = 57.0f;
    engine->freshStart(Chorus);
    // What the new type runs its signal through starts at rest: the rising input meets no old state.
    EXPECT_EQ(engine->fbL, 0.0f);
    EXPECT_EQ(engine->envLevel, 0.0f);
    EXPECT_EQ(engine->toneLpL.state, 0.0f);
    EXPECT_EQ(engine->pingTapL, 0.0f);
    EXPECT_EQ(engine->flEndless.position, 0.0);
    EXPECT_FLOAT_EQ(engine->flEndless.centre, 144.0f);
    EXPECT_EQ(engine->vibe.phase, 0.0);
    EXPECT_FALSE(engine->golden.initialised);
    EXPECT_EQ(engine->dawn.ramp, 0.0f); // the Dawn filter starts closed and opens over its Dawn Time
    // Some states rest at a value other than zero, such as this delay and the flanger centre
    // above, so a reset that merely zeroed everything would fail.
    EXPECT_FLOAT_EQ(engine->dimension.delay, 220.8f);
    EXPECT_EQ(engine->controlCountdown, 0);
    // The LFO runs on and the note followed stays, as they do across any change.
    EXPECT_EQ(engine->lfoState.phase, 0.25f);
    EXPECT_EQ(engine->glidedNote, 57.0f);
    EXPECT_EQ(engine->freshRise, 0.0f);
}

TEST_F(FxEngineCore, ClearSmallStateResetsTheFadeAndTheLfoButNotTheDelayMemory)
{
    Call c;
    c.type = Chorus;
    run(c, 10);
    for (int i = 0; i < 1000; ++i)
        engine->advanceLfoClock(true, 3, 5, 133.0);
    // Asking for another type starts a fade-out, which gives the reset a running fade to cancel.
    c.type = Phaser;
    step(c);
    engine->delayL.write(0.5f);
    engine->clearSmallState();
    // A key of -1 means that no type has been adopted yet, so the next sample takes its type
    // without a fade, as the very first one does.
    EXPECT_EQ(engine->activeKey, -1);
    EXPECT_EQ(engine->fadeState, FxFadeSteady);
    EXPECT_EQ(engine->fadeGain, 1.0f);
    EXPECT_EQ(engine->lfoState.phase, 0.0f);
    EXPECT_EQ(engine->lfoState.beatPhase, 0.0f);
    EXPECT_EQ(engine->lfoState.cycle, 0.0f);
    EXPECT_EQ(engine->lfoState.x, 0.0f);
    EXPECT_EQ(engine->lfoState.xSlow, 0.0f);
    EXPECT_TRUE(engine->lfoState.active);
    EXPECT_EQ(engine->glidedNote, 45.0f);
    // The resting carrier matches the resting note: MIDI note 45 is two octaves below 440 Hz,
    // which is 110 Hz.
    EXPECT_EQ(engine->carrierHz, 110.0f);
    EXPECT_TRUE(engine->delayL.dirty);
    EXPECT_EQ(engine->delayL.newest(), 0.5f);
}

TEST_F(FxEngineCore, BudgetedClearingNeedsSeveralCallsAndReportsCleanOnlyAtTheEnd)
{
    // Dirty both main lines and two allpass buffers.
    engine->delayL.write(1.0f);
    engine->delayR.write(1.0f);
    engine->allpassA[0].write(1.0f);
    engine->allpassB[7].write(1.0f);
    // 2 * 173072 + 2 * 1280 = 348704 samples; the clean buffers do not count.
    const int total = 2 * engine->delayL.size + engine->allpassA[0].size + engine->allpassB[7].size;

    int zero = 0;
    // With no budget nothing may move: the line stays dirty and its clearing position stays at the
    // start.
    EXPECT_FALSE(engine->clearDelayMemory(zero));
    EXPECT_TRUE(engine->delayL.dirty);
    EXPECT_EQ(engine->delayL.clearPosition, 0);

    const int perCall = 50000; // less than one main line
    int calls = 0, spent = 0;
    bool clean = false;
    while (!clean)
    {
        int budget = perCall;
        clean = engine->clearDelayMemory(budget);
        spent += perCall - budget;
        ASSERT_GE(budget, 0);
        ++calls;
        ASSERT_LT(calls, 100);
    }
    EXPECT_EQ(spent, total);
    // Rounded up, 348704 / 50000 gives 7 calls. That only works out if a call that finishes one
    // buffer spends the rest of its budget on the next.
    EXPECT_EQ(calls, (total + perCall - 1) / perCall);
    EXPECT_FALSE(engine->delayL.dirty);
    EXPECT_FALSE(engine->allpassB[7].dirty);
    EXPECT_EQ(engine->delayL.writeIndex, 0);
    EXPECT_EQ(engine->delayL.newest(), 0.0f);
    int more = 10;
    EXPECT_TRUE(engine->clearDelayMemory(more));
    EXPECT_EQ(more, 10) << "clean buffers cost nothing";
}
