/*
 * Drives the FX engine, the panner voice and the pitch follower sample by sample and checks the
 * sound or the internal state they end up with. An engine test takes a freshly prepared engine,
 * writes the style, LFO or note fields it needs, runs frozenStep and then reads outputs, cached
 * cut-offs, delays or phases. The step helper does not advance the LFO clock, so a test that needs
 * a moving LFO must call advanceLfoClock itself before each step. Expected values are mostly
 * written out as formulas, and sample counts assume 48 kHz (48 samples to the millisecond) unless
 * a test sets another rate.
 */
#include "dsp/fx/RingPitchFollower.h"
#include "dsp/fx/VeloraAnalog3DPanner.h"
#include "dsp/fx/VeloraStereo3DFXEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <memory>

namespace
{
constexpr float kTwoPi = 6.28318548f;

std::unique_ptr<VeloraStereo3DFXEngine> preparedEngine(double rate = 48000.0)
{
    auto e = std::make_unique<VeloraStereo3DFXEngine>();
    e->prepare(rate);
    return e;
}

// One sample with the LFO clock frozen (the test sets the taps itself).
void frozenStep(VeloraStereo3DFXEngine& e, int type, float inL, float inR, const float knobs[4], float& l, float& r)
{
    // monoKey is an input that the caller supplies before each processSample call. The engine
    // would otherwise work from the key of an earlier sample.
    e.monoKey = 0.5f * (inL + inR);
    // The knob array goes in as feedback, tune, mod and tone, in that order, so knobs[1] is the
    // Tune knob wherever a test changes it.
    e.processSample(inL, inR, type, true, 0, 1.0f, knobs[0], knobs[1], knobs[2], knobs[3], l, r);
}
} // namespace

// ---- Panner voice -----------------------------------------------------------------------------------------------

TEST(AnalogPanner, CentreDelaysBothEarsByTwoSamples)
{
    VeloraAnalog3DPanner p;
    p.prepare(48000.0);
    float l, r;
    for (int i = 0; i < 20000; ++i) // let the elevation settle from 0.3 to 0
        p.processSample(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, l, r);
    float outL[4], outR[4];
    // A one-sample impulse goes into both ears. With a delay of exactly two samples, outputs 0 and
    // 1 must be exactly zero and the impulse first shows at index 2.
    for (int i = 0; i < 4; ++i)
        p.processSample(i == 0 ? 0.5f : 0.0f, i == 0 ? 0.5f : 0.0f, 0.0f, 0.0f, 0.0f, outL[i], outR[i]);
    EXPECT_EQ(outL[0], 0.0f);
    EXPECT_EQ(outL[1], 0.0f);
    EXPECT_GT(outL[2], 0.05f);
    EXPECT_GT(outR[2], 0.05f);
    EXPECT_FLOAT_EQ(p.shadowL.cachedHz, 18500.0f);
    EXPECT_FLOAT_EQ(p.shadowR.cachedHz, 18500.0f);
}

TEST(AnalogPanner, FullRightLeavesTheLeftEarOnlyTheCrossFeed)
{
    VeloraAnalog3DPanner p;
    p.prepare(48000.0);
    float l, r;
    for (int i = 0; i < 20000; ++i)
        p.processSample(0.0f, 0.0f, 1.0f, 0.0f, 0.0f, l, r);
    EXPECT_NEAR(p.smoothX, 1.0f, 1e-4f);
    EXPECT_NEAR(p.shadowL.cachedHz, 18500.0f * std::pow(0.2f, 0.85f), 5.0f); // about 4710 Hz
    float leftFromLeft = 0.0f, leftFromRight = 0.0f;
    // The copy is taken after the position has settled, so p hears only the left input and q only
    // the right, both starting from the same state. The left output of each run then isolates one
    // path into the left ear.
    VeloraAnalog3DPanner q = p;
    for (int i = 0; i < 2000; ++i)
    {
        const float x = 0.3f * std::sin(kTwoPi * 300.0f * static_cast<float>(i) / 48000.0f);
        p.processSample(x, 0.0f, 1.0f, 0.0f, 0.0f, l, r);
        leftFromLeft = std::max(leftFromLeft, std::fabs(l));
        q.processSample(0.0f, x, 1.0f, 0.0f, 0.0f, l, r);
        leftFromRight = std::max(leftFromRight, std::fabs(l));
    }
    EXPECT_LT(leftFromLeft, 1e-4f);
    // The right input reaches the left ear at 0.16 x 0.6 of its level and then passes the 1.08
    // drive: 1.08 x 0.16 x 0.6 x 0.3 is about 0.031, which tanh hardly changes. The tolerance
    // leaves room for the filters in the path.
    EXPECT_NEAR(leftFromRight, std::tanh(1.08f * 0.16f * 0.6f * 0.3f), 0.01f);
}

TEST(AnalogPanner, NewPositionIsApproachedNotJumpedTo)
{
    VeloraAnalog3DPanner p;
    p.prepare(48000.0);
    float l, r;
    p.processSample(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, l, r);
    // This is the first step of a one-pole smoother at 35 Hz that starts from 0: 1 - exp(-0.00458)
    // is about 0.0046 of the way to 1. smoothY starts from 0.3 instead, hence its own bounds
    // below.
    EXPECT_NEAR(p.smoothX, 1.0f - std::exp(-kTwoPi * 35.0f / 48000.0f), 1e-6f);
    EXPECT_GT(p.smoothY, 0.3f);
    EXPECT_LT(p.smoothY, 0.31f);
}

// ---- Spatial types -----------------------------------------------------------------------------------------------

TEST(FxSpatial, PumpAtTheBottomOfTheLfoDucksLowsTo0005)
{
    auto e = preparedEngine();
    const float knobs[4] = { 0.5f, 0.5f, 0.0f, 0.5f };
    // Nothing advances the LFO here, so the value written stays in force for the whole loop.
    e->lfoState.x = -1.0f; // envelope 0
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 48000; ++i)
        frozenStep(*e, SidechainPump, 0.5f, 0.5f, knobs, l, r);
    // The input is a constant 0.5, which lies wholly in the lows. Ducked it gives 1.05 x 1.28 x
    // 0.005 x 0.5, about 0.0034; with the envelope open the same formula without 0.005 gives
    // tanh(0.672), about 0.586.
    EXPECT_NEAR(l, std::tanh(1.05f * 1.28f * 0.005f * 0.5f), 1e-5f);
    e->lfoState.x = 1.0f; // envelope 1: the signal passes
    for (int i = 0; i < 4800; ++i)
        frozenStep(*e, SidechainPump, 0.5f, 0.5f, knobs, l, r);
    EXPECT_NEAR(l, std::tanh(1.05f * 1.28f * 0.5f), 1e-3f);
}

TEST(FxSpatial, VortexFeedbackKnobDecidesWhetherEchoesRegenerate)
{
    // Echoes after the longest voice (260 ms) exist only through the ping-pong feedback.
    float late[2] = { 0.0f, 0.0f };
    const float feedback[2] = { 0.0f, 1.0f };
    for (int k = 0; k < 2; ++k)
    {
        auto e = preparedEngine();
        const float knobs[4] = { feedback[k], 0.5f, 0.0f, 0.5f };
        float l, r;
        for (int i = 0; i < 24000; ++i)
        {
            // The burst lasts 10 ms, so its direct echoes are over by about 270 ms. Listening
            // starts only after sample 19200, at 400 ms, where nothing but regenerated echoes can
            // remain.
            const float x = i < 480 ? 0.5f : 0.0f;
            frozenStep(*e, VortexPingPong, x, x, knobs, l, r);
            if (i > 19200)
                late[k] = std::max({ late[k], std::fabs(l), std::fabs(r) });
        }
    }
    EXPECT_LT(late[0], 1e-4f);
    EXPECT_GT(late[1], 0.001f);
}

// ---- Sweeping filter ---------------------------------------------------------------------------------------------

TEST(FxFilter, ClassicAtRestSitsAtBaseTimesTwoToThe268)
{
    auto e = preparedEngine();
    const float knobs[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    float l, r;
    // One sample is enough, because the cut-offs are already worked out on it. No style is
    // requested and the LFO is at rest, so both sides land on 180 x 2^2.68, about 1153 Hz.
    frozenStep(*e, SweepingFilter, 0.1f, 0.1f, knobs, l, r);
    EXPECT_NEAR(e->svfL.cachedHz, 180.0f * std::exp2(2.68f), 0.5f);
    EXPECT_NEAR(e->svfR.cachedHz, 180.0f * std::exp2(2.68f), 0.5f);
}

TEST(FxFilter, OvertoneBandsSitOnHarmonicsBelowTheTop)
{
    struct Case
    {
        double rate;
        float note;
        float f0;
        int active;
    };
    // Note 45 is 110 Hz and note 69 is 440 Hz. At 8 kHz the spectrum ends at 4000 Hz, so a 440 Hz
    // fundamental leaves room for only 7 bands, while 110 Hz at 48 kHz keeps 12 active.
    const Case cases[] = { { 48000.0, 45.0f, 110.0f, 12 }, { 8000.0, 69.0f, 440.0f, 7 } };
    for (const auto& c : cases)
    {
        auto e = preparedEngine(c.rate);
        e->requestedStyle[FxFamilyFilter] = 1;
        e->ringPitchMode = 3;
        // Target, last target and glided note must agree, or the first sample could start a glide
        // and cachedF0 would lie between two notes.
        e->targetNote = e->lastTarget = e->glidedNote = c.note;
        const float knobs[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
        float l, r;
        frozenStep(*e, SweepingFilter, 0.0f, 0.0f, knobs, l, r);
        EXPECT_NEAR(e->overtone.cachedF0, c.f0, 0.01f);
        int active = 0;
        for (bool a : e->overtone.active)
            active += a;
        EXPECT_EQ(active, c.active) << c.rate;
    }
}

TEST(FxFilter, DawnStaysPutOnSilenceAndClosesOnAnOnset)
{
    auto e = preparedEngine();
    e->requestedStyle[FxFamilyFilter] = 2;
    const float knobs[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    float l, r;
    for (int i = 0; i < 24000; ++i)
        frozenStep(*e, SweepingFilter, 0.0f, 0.0f, knobs, l, r);
    EXPECT_FALSE(e->dawn.closing);
    EXPECT_EQ(e->dawn.ramp, 1.0f);
    // A burst: one trigger closes the filter.
    int triggers = 0;
    bool wasClosing = false;
    // The burst runs for 50 ms, which is shorter than the 80 ms spacing between triggers, so a
    // second onset inside it must not count.
    for (int i = 0; i < 2400; ++i)
    {
        const float x = 0.5f * std::sin(kTwoPi * 200.0f * static_cast<float>(i) / 48000.0f);
        frozenStep(*e, SweepingFilter, x, x, knobs, l, r);
        // Counts only the change from not closing to closing. Adding up closing itself would count
        // each sample of the closing phase.
        triggers += e->dawn.closing && !wasClosing;
        wasClosing = e->dawn.closing;
    }
    EXPECT_EQ(triggers, 1) << "two onsets closer than 80 ms give one trigger";
    EXPECT_LT(e->dawn.ramp, 1.0f);
}

// ---- Note tracking -----------------------------------------------------------------------------------------------

TEST(NoteTracking, PitchModesSnapTheDetectedNote)
{
    struct Case
    {
        int mode, key;
        float hz;
        float target;
    };
    // Keys count semitones from C, so 0 is C, 2 is D and 9 is A. The third case plays E, note 64,
    // and the last two C sharp, note 61. C sharp is equally far from C and D, and in C major it
    // must go down to 60.
    const Case cases[] = {
        { 0, 9, 440.0f, 69.0f },                                     // Follow Notes, A4
        { 3, 9, 445.0f, 69.0f + 12.0f * std::log2(445.0f / 440.0f) }, // Follow Exact keeps the detune
        { 2, 0, 440.0f * std::exp2(-5.0f / 12.0f), 63.0f },          // Minor Key in C: E snaps to E flat
        { 1, 0, 440.0f * std::exp2(-8.0f / 12.0f), 60.0f },          // Major Key in C: C sharp snaps to C
        { 1, 2, 440.0f * std::exp2(-8.0f / 12.0f), 61.0f },          // Major Key in D: C sharp is in the scale
    };
    for (const auto& c : cases)
    {
        auto e = preparedEngine();
        e->ringPitchMode = c.mode;
        e->ringKey = c.key;
        e->ringOnPitch(c.hz, 0.95f);
        EXPECT_NEAR(e->targetNote, c.target, 1e-3f) << c.mode << " " << c.key;
    }
}

TEST(NoteTracking, UnsureEstimatesAreIgnoredAndAStrayJumpNeedsConfirmation)
{
    auto e = preparedEngine();
    // A confidence of 0.79 is refused and 0.9 accepted, so the limit lies between them. The first
    // accepted estimate sets the note at once, with no confirmation.
    e->ringOnPitch(440.0f, 0.79f);
    EXPECT_FALSE(e->hasNote);
    e->ringOnPitch(440.0f, 0.9f);
    EXPECT_EQ(e->targetNote, 69.0f);
    e->ringOnPitch(880.0f, 0.9f); // a single stray octave
    EXPECT_EQ(e->targetNote, 69.0f);
    EXPECT_EQ(e->pendingCount, 1);
    e->ringOnPitch(440.0f, 0.9f);
    // This estimate is note 81.3 and the next one 81.0. They lie 0.3 semitone apart, close enough
    // to confirm each other, and the target is the whole note 81.
    e->ringOnPitch(880.0f * std::exp2(0.3f / 12.0f), 0.9f);
    e->ringOnPitch(880.0f, 0.9f); // two in a row within 0.6 semitone move it
    EXPECT_EQ(e->targetNote, 81.0f);
}

TEST(NoteTracking, FixedNoteAndGlideSetTheCarrier)
{
    auto e = preparedEngine();
    e->ringPitchMode = 4;
    e->ringKey = 9;
    e->ringGlideChoice = 2; // 80 ms
    // The glide choice is written directly into the field, so the coefficient has to be refreshed
    // by hand before the first step.
    e->updateRingGlideCoeff();
    // Tune at 0.375 gives a ratio of 1, so the carrier ends on the note's own 220 Hz.
    const float knobs[4] = { 0.5f, 0.375f, 0.0f, 0.5f };
    float l, r;
    int steps = 0;
    // The exact comparison can end the loop because the glide lands on its target instead of
    // creeping towards it: 80 ms x 48 samples is 3840 steps. The limit of 10000 stops the loop if
    // it never arrives.
    while (e->glidedNote != 57.0f && steps < 10000)
    {
        frozenStep(*e, RingMod, 0.2f, 0.2f, knobs, l, r);
        ++steps;
    }
    EXPECT_EQ(e->targetNote, 57.0f);
    EXPECT_EQ(steps, 3840);
    EXPECT_NEAR(e->carrierHz, 220.0f, 0.01f);
}

TEST(RingMod, TuneStepsGlideTheCarrierInsteadOfJumpingIt)
{
    // A held sine, the carrier on a fixed note, the Tune knob stepping between ratios (into and out of the sub-octave
    // ones, whose carrier is rounder): over the 50 ms after the step, the output's bend from one sample to the next (its
    // second difference) never rises far above what the old and the new setting give held.
    struct Step
    {
        float from, to;
    };
    for (const Step step : { Step { 0.25f, 0.5f }, Step { 0.5f, 0.25f }, Step { 0.0f, 1.0f } })
    {
        SCOPED_TRACE(std::to_string(step.from) + " -> " + std::to_string(step.to));
        constexpr int kStep = 19227; // at a crest of the sine
        auto e = preparedEngine();
        e->ringPitchMode = 4; // fixed note: A3
        float knobs[4] = { 0.5f, step.from, 0.0f, 0.2f };
        float y[3] = {};
        float held = 0.0f, moved = 0.0f;
        for (int i = 0; i < 28800; ++i)
        {
            if (i == kStep)
                knobs[1] = step.to;
            const float in = 0.3f * std::sin(kTwoPi * 220.0f * static_cast<float>(i) / 48000.0f);
            float r;
            frozenStep(*e, RingMod, in, in, knobs, y[2], r);
            // The second difference is 0 on a straight line. A 220 Hz sine of amplitude 0.3 gives
            // at most about 0.00025, while a sudden jump of 0.1 from a flat line gives 0.1, so
            // clicks stand out clearly.
            const float bend = std::fabs(y[2] - 2.0f * y[1] + y[0]);
            // Both settings share one maximum: samples 4800 to 19226 for the old one and 21627
            // onwards for the new. The 2400 samples between them, 50 ms, go to moved, and the
            // first 100 ms count for neither because the engine is still settling.
            if ((i >= 4800 && i < kStep) || i >= kStep + 2400)
                held = std::max(held, bend);
            else if (i >= kStep)
                moved = std::max(moved, bend);
            y[0] = y[1];
            y[1] = y[2];
        }
        EXPECT_LT(moved, 2.0f * held);
    }
}

TEST(NoteTracking, OvertoneBelievesAnOctaveJumpOnlyOnItsThirtyEighthDetection)
{
    auto e = preparedEngine();
    for (int i = 0; i < 20; ++i)
        e->overtoneOnEstimate(220.0f, 0.95f); // a long stable A3
    ASSERT_NEAR(e->detectedNote, 57.0f, 1e-4f);
    // Octave jumps are held back far longer than the two estimates that ringOnPitch asks for: 37
    // detections in a row at 440 Hz must leave the note at 57, and the next one moves it to 69.
    for (int k = 1; k <= 37; ++k)
    {
        e->overtoneOnEstimate(440.0f, 0.95f);
        ASSERT_NEAR(e->detectedNote, 57.0f, 1e-4f) << "detection " << k;
    }
    e->overtoneOnEstimate(440.0f, 0.95f);
    EXPECT_NEAR(e->detectedNote, 69.0f, 1e-4f);
    EXPECT_NEAR(e->targetNote, 69.0f, 1e-3f);
    EXPECT_TRUE(e->overtone.octaveFlag);
    // A jump that is not octave-like passes the ordinary two-in-a-row confirmation.
    e->overtoneOnEstimate(440.0f * std::exp2(5.0f / 12.0f), 0.95f);
    // Five semitones above note 69 is 74. The second matching estimate is the one that moves the
    // note.
    e->overtoneOnEstimate(440.0f * std::exp2(5.0f / 12.0f), 0.95f);
    EXPECT_NEAR(e->detectedNote, 74.0f, 1e-3f);
}

TEST(PitchFollower, FindsASineAndReportsSilence)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        RingPitchFollower pf;
        pf.setRate(rate);
        for (int i = 0; i < static_cast<int>(0.2 * rate); ++i)
            pf.push(0.4f * std::sin(kTwoPi * 220.0f * static_cast<float>(i / rate)));
        EXPECT_NEAR(pf.frequency, 220.0f, 2.0f) << rate;
        EXPECT_GT(pf.confidence, 0.9f);
        // Remembering the count shows that the follower goes on publishing during silence. The
        // zeros below are then fresh results and not merely a stopped update.
        const int updates = pf.updateCount;
        for (int i = 0; i < static_cast<int>(0.2 * rate); ++i)
            pf.push(0.0f);
        EXPECT_EQ(pf.frequency, 0.0f);
        EXPECT_EQ(pf.confidence, 0.0f);
        EXPECT_GT(pf.updateCount, updates);
    }
}

// ---- Flanger, chorus ---------------------------------------------------------------------------------------------

TEST(FxFlanger, EndlessTravelsOneOctavePerCycleAtHalfSpeedAndFallMirrorsRise)
{
    for (int style : { 1, 2 })
    {
        auto e = preparedEngine();
        e->requestedStyle[FxFamilyFlanger] = style;
        // The endless position moves by lfoRateHz inside processSample, so it travels even though
        // the LFO clock is frozen.
        e->lfoRateHz = 0.5f;
        const float knobs[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
        float l, r;
        for (int i = 0; i < 48000; ++i) // one second: half an LFO cycle
            frozenStep(*e, Flanger, 0.0f, 0.0f, knobs, l, r);
        // At 0.5 Hz one second covers half a cycle, so half an octave. Rising from 0 ends at 0.5;
        // falling goes below 0 and wraps round the 6-octave range to 5.5.
        const double expected = style == 1 ? 0.5 : 6.0 - 0.5;
        EXPECT_NEAR(e->flEndless.position, expected, 1e-4) << style;
    }
}

TEST(FxChorus, GoldenSectionPlayerCountFollowsFeedback)
{
    struct Case
    {
        float feedback;
        int full, half;
    };
    // The number of players is 2 + 6 x feedback. At 0.5 that makes 5, played as 4 at full gain and
    // 2 at half gain; at 0 and 1 it is 2 and 8 with no half players.
    for (const Case c : { Case{ 0.0f, 2, 0 }, Case{ 0.5f, 4, 2 }, Case{ 1.0f, 8, 0 } })
    {
        auto e = preparedEngine();
        e->requestedStyle[FxFamilyChorus] = 1;
        const float knobs[4] = { c.feedback, 0.5f, 0.16f, 0.5f };
        float l, r;
        for (int i = 0; i < 16; ++i)
            frozenStep(*e, Chorus, 0.1f, 0.1f, knobs, l, r);
        int full = 0, half = 0;
        // Gains shrink with the root of half the player count, held between 1 and 4: norm is 1.35
        // for 2 players, about 0.854 for 5 and 0.675 for 8. The gain limits below scale with it,
        // so full and half stay distinguishable.
        const float norm = 1.35f / std::sqrt(std::max(1.0f, std::min(4.0f, 0.5f * (2.0f + 6.0f * c.feedback))));
        for (const auto& p : e->golden.players)
        {
            full += p.gain > 0.8f * norm;
            half += p.gain > 0.3f * norm && p.gain < 0.7f * norm;
        }
        EXPECT_EQ(full, c.full) << c.feedback;
        EXPECT_EQ(half, c.half);
    }
}

TEST(FxChorus, DimensionModeSnapsAtTheRoundingPoint)
{
    struct Case
    {
        float tune;
        float delayMs;
    };
    // The values fit Tune rounded to four steps 0.8 ms apart: 3 x 0.16 = 0.48 goes to step 0 at
    // 4.6 ms, 3 x 0.17 = 0.51 to step 1 at 5.4 ms, and 1.0 to step 3 at 7.0 ms.
    for (const Case c : { Case{ 0.16f, 4.6f }, Case{ 0.17f, 5.4f }, Case{ 1.0f, 7.0f } })
    {
        auto e = preparedEngine();
        e->requestedStyle[FxFamilyChorus] = 2;
        const float knobs[4] = { 0.5f, c.tune, 0.16f, 0.5f };
        float l, r;
        frozenStep(*e, Chorus, 0.1f, 0.1f, knobs, l, r); // first sample after a fresh start snaps
        EXPECT_NEAR(e->dimension.delay, c.delayMs * 48.0f, 1e-3f) << c.tune;
    }
}

TEST(FxChorus, TapeInitialisesItsDelaysOnTheFirstSample)
{
    auto e = preparedEngine();
    e->requestedStyle[FxFamilyChorus] = 3;
    const float knobs[4] = { 0.0f, 0.0f, 0.0f, 0.5f }; // no wow, least flutter
    float l, r;
    frozenStep(*e, Chorus, 0.1f, 0.1f, knobs, l, r);
    // The largest delay swing that a 0.6 cent vibrato at 6.2 Hz needs: the pitch ratio minus 1,
    // divided by the angular frequency, in samples. It comes to about 0.43 around the 192-sample
    // (4 ms) centre.
    const float flutter = (std::exp2(0.6f / 1200.0f) - 1.0f) / (kTwoPi * 6.2f) * 48000.0f;
    EXPECT_NEAR(e->tape.delayL, 192.0f, flutter + 0.01f);
    EXPECT_NEAR(e->tape.delayR, 192.0f, flutter + 0.01f);
}

// ---- Every type really processes ---------------------------------------------------------------------------------

TEST(FxTypes, EveryTypeAndStyleChangesTheSignal)
{
    const int styles[10] = { 1, 1, 1, 1, 3, 1, 1, 3, 4, 4 };
    // The family index selects the requestedStyle slot of each type; -1 marks a type without
    // styles, which runs once with no request.
    const int families[10] = { -1, -1, -1, -1, 0, -1, -1, 1, 2, 3 };
    for (int type = 0; type < 10; ++type)
        for (int s = 0; s < styles[type]; ++s)
        {
            auto e = preparedEngine();
            if (families[type] >= 0)
                e->requestedStyle[families[type]] = s;
            const float knobs[4] = { 0.6f, 0.4f, 0.5f, 0.5f };
            double diff = 0.0;
            for (int i = 0; i < 24000; ++i)
            {
                e->advanceLfoClock(true, 3, 0, 120.0);
                const float x = 0.3f * std::sin(kTwoPi * 220.0f * static_cast<float>(i) / 48000.0f);
                float l, r;
                frozenStep(*e, type, x, x, knobs, l, r);
                // The dry input is scaled by the neutral gain first, so a type that merely passes
                // the signal at that gain scores zero.
                diff += std::fabs(l - VeloraStereo3DFXEngine::kNeutralGain * x);
            }
            EXPECT_GT(diff / 24000.0, 0.005) << "type " << type << " style " << s;
        }
}

// ---- Slow phases at the highest rate -----------------------------------------------------------------------------

TEST(FxTypes, StylePhasesKeepTheirRateAtTheSlowestLfoAndHighestSampleRate)
{
    // 0.02 Hz at 768 kHz moves a phase by about 2.6e-8 per sample, below a float's resolution near 1: the
    // accumulators run in double, so each travels exactly what its rate says.
    constexpr double kRate = 768000.0;
    constexpr int kSamples = 384000; // half a second
    struct Case
    {
        const char* what;
        int type, family, style;
        // Expected is the start plus 0.5 s x speed x 0.02 Hz: 0.0025 for the endless styles at
        // speed 0.25 and 0.01 for the other two. The starts are well above 0, where a float
        // accumulator would lose such small steps, and no case reaches a wrap.
        double start, expected;
    };
    const Case cases[] = {
        { "flanger endless", Flanger, FxFamilyFlanger, 1, 5.0, 5.0 + 0.5 * 0.25 * 0.02 },
        { "phaser endless", Phaser, FxFamilyPhaser, 1, 7.0, 7.0 + 0.5 * 0.25 * 0.02 },
        { "vibe", Phaser, FxFamilyPhaser, 3, 0.9, 0.9 + 0.5 * 0.02 },
        { "dimension", Chorus, FxFamilyChorus, 2, 0.9, 0.9 + 0.5 * 0.02 },
    };
    auto e = std::make_unique<VeloraStereo3DFXEngine>();
    e->prepare(kRate);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One engine serves the four cases, so the state left by the previous one is cleared
        // first. The start phase is written only after the clear, which therefore cannot disturb
        // it.
        e->clearSmallState();
        e->requestedStyle[c.family] = c.style;
        e->lfoRateHz = 0.02f;
        double* phase = nullptr;
        // Type and style are packed into one number. Styles run from 0 to 3, so multiplying the
        // type by 4 keeps the pairs distinct.
        switch (c.type * 4 + c.style)
        {
            case Flanger * 4 + 1: phase = &e->flEndless.position; break;
            case Phaser * 4 + 1: phase = &e->phEndless.position; break;
            case Phaser * 4 + 3: phase = &e->vibe.phase; break;
            default: phase = &e->dimension.phase; break;
        }
        *phase = c.start;
        const float knobs[4] = { 0.5f, 0.0f, 0.0f, 0.5f }; // slowest speed step, mode I
        float l, r;
        for (int i = 0; i < kSamples; ++i)
            frozenStep(*e, c.type, 0.0f, 0.0f, knobs, l, r);
        // The distance travelled is compared, not the position, with a tolerance of 0.1 percent of
        // it: 2.5e-6 for a travel of 0.0025.
        EXPECT_NEAR(*phase - c.start, c.expected - c.start, (c.expected - c.start) * 0.001);
    }
}
