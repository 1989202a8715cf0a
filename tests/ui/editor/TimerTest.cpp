// The 33 ms refresh loop: tempo-sync write-back, the LFO mirror while no audio runs, the repaint rule, and the
// display state it pushes into the controls.
#include "tests/support/EditorFixture.h"

#include "core/AlgorithmTables.h"
#include "dsp/fx/FxLfo.h"
#include "dsp/fx/VeloraSmoothLFOMath.h"

using editor_test::EditorFixture;
using P = VeloraReverbAudioProcessor;

class TimerTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        markAudioRunning();
    }

    void markAudioRunning() { processor->lastProcessMs = juce::Time::getMillisecondCounter(); }
    void markAudioSilent() { processor->lastProcessMs = juce::Time::getMillisecondCounter() - 1000; }

    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    }

};

//======================================================================================================================
TEST_F (TimerTest, SyncedPreDelayIsWrittenFromTempoAndClampedTo250ms)
{
    const struct { float hostBpm; int division; double expectedMs; } cases[] = {
        { 300.0f, 7, 250.0 },                 // 2 beats = 400 ms, clamped
        { 120.0f, 5, 250.0 },                 // 1 beat = 500 ms, clamped
        { 120.0f, 0, 31.25 },                 // 1/64: 0.0625 beats
        { 300.0f, 3, 200.0 * 0.333333333 },   // triplet eighth
        { 10.0f, 0, 187.5 },                  // below 20 BPM the tempo counts as 20
    };
    set ("syncPreDelay", 1.0f);
    for (const auto& c : cases)
    {
        set ("preDelay", 0.0f);
        set ("preDelayDiv", (float) c.division);
        processor->hostBpm = c.hostBpm;
        tick();
        // The parameter moves in steps of 0.1 ms.
        EXPECT_NEAR (raw ("preDelay"), c.expectedMs, 0.0501) << c.hostBpm << " BPM, division " << c.division;
    }

    // Without sync nothing is written.
    set ("syncPreDelay", 0.0f);
    set ("preDelay", 12.0f);
    tick();
    EXPECT_NEAR (raw ("preDelay"), 12.0f, 0.001f);
}

TEST_F (TimerTest, WriteBackHappensOnceNotOnEveryTick)
{
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override { ++gestures; }
        int changes = 0, gestures = 0;
    } counter;

    set ("syncPreDelay", 1.0f);
    set ("preDelayDiv", 3.0f);            // 66.67 ms at 300 BPM: not a multiple of the parameter's 0.1 ms step
    set ("syncDecay", 1.0f);
    set ("decayDiv", 3.0f);
    processor->hostBpm = 300.0f;
    auto* preDelay = processor->parameterTree.getParameter ("preDelay");
    auto* decay = processor->parameterTree.getParameter ("decay");
    preDelay->addListener (&counter);
    decay->addListener (&counter);

    tick (10);
    EXPECT_EQ (counter.changes, 2);       // one write each
    EXPECT_EQ (counter.gestures, 0);      // plain writes: the host records no user gesture

    preDelay->removeListener (&counter);
    decay->removeListener (&counter);
}

TEST_F (TimerTest, SyncedDecayLandsOnTheKnobOfTheCurrentAlgorithmAndClampsAtBothEnds)
{
    set ("syncDecay", 1.0f);
    set ("algoBank", 0.0f);
    set ("charMode", 1.0f);

    // Algorithm 2 (index 1) starts at 0.33 s: one beat at 400 BPM (0.15 s) is below it.
    set ("algo", 1.0f);
    set ("decayDiv", 0.0f);
    processor->hostBpm = 400.0f;
    tick();
    EXPECT_NEAR (raw ("decay"), 0.1f, 0.001f);

    // Algorithm 1 ends at 8.8 s: 20 beats at 20 BPM (60 s) is above it.
    set ("algo", 0.0f);
    set ("decayDiv", 7.0f);
    processor->hostBpm = 20.0f;
    tick();
    EXPECT_NEAR (raw ("decay"), 25.0f, 0.001f);

    // In between: the inverse readout of the row (4 beats at 120 BPM = 2 s).
    set ("decayDiv", 2.0f);
    processor->hostBpm = 120.0f;
    tick();
    EXPECT_NEAR (raw ("decay"), decayReadoutKnob (2.0f, 0, 0, raw ("algoMod1"), raw ("algoMod2"), raw ("algoMod3")),
                 0.021f);
    EXPECT_GT (raw ("decay"), 0.2f);
}

TEST_F (TimerTest, SyncDimsTheKnobAndEnablesTheDivisionBox)
{
    set ("syncPreDelay", 1.0f);
    set ("syncDecay", 0.0f);
    tick();
    EXPECT_FALSE (editor->preDelayKnob.isEnabled());
    EXPECT_NEAR (editor->preDelayKnob.getAlpha(), 0.45f, 0.003f);   // alpha is stored in 8 bits
    EXPECT_TRUE (editor->preDelayDivBox.isEnabled());
    EXPECT_NEAR (editor->preDelayDivBox.getAlpha(), 1.0f, 0.003f);
    EXPECT_TRUE (editor->decayKnob.isEnabled());
    EXPECT_FALSE (editor->decayDivBox.isEnabled());
    EXPECT_NEAR (editor->decayDivBox.getAlpha(), 0.38f, 0.003f);
    EXPECT_NE (editor->preDelayKnob.getCachedComponentImage(), nullptr);   // dimmed controls are buffered
    EXPECT_EQ (editor->decayKnob.getCachedComponentImage(), nullptr);
}

//======================================================================================================================
TEST_F (TimerTest, LfoMirrorRunsAt120BpmAfter180msWithoutAudio)
{
    set ("fxLfoSync", 1.0f);
    set ("fxLfoDiv", 9.0f);      // 2 beats: half a cycle per second at 120 BPM
    set ("fx2LfoSync", 0.0f);    // free: "1.618 Bars (Phi)" and the phi wave
    markAudioSilent();
    editor->lfoMirror[0] = { 0.25f, 0.1f, 3.0f };
    editor->lfoMirror[1] = { 0.0f, 0.0f, 0.0f };

    // The tick measures its own elapsed time: 100 ms plus however long this thread took to get there (a sanitizer
    // build on a busy machine can take several milliseconds).
    const double before = juce::Time::getMillisecondCounterHiRes();
    editor->lastTickMs = before - 100.0;
    tick();
    const double late = (juce::Time::getMillisecondCounterHiRes() - before) / 1000.0;
    const auto expectAdvanced = [late] (double value, double start, double perSecond, const char* what)
    {
        EXPECT_GE (value, start + perSecond * 0.1 - 0.002) << what;
        EXPECT_LE (value, start + perSecond * (0.1 + late) + 0.002) << what;
    };
    expectAdvanced (editor->lfoMirror[0].phase, 0.25, 1.0, "FX 1 phase");
    expectAdvanced (editor->lfoMirror[0].beatPhase, 0.1, 2.0, "FX 1 beat phase");
    expectAdvanced (editor->lfoMirror[1].phase, 0.0, 2.0 / kFxLfoDivBeats[12], "FX 2 phase");

    // A stalled message thread moves the display by 0.2 s at most; a completed cycle steps the cycle counter.
    editor->lfoMirror[0].phase = 0.95f;
    editor->lastTickMs = juce::Time::getMillisecondCounterHiRes() - 5000.0;
    tick();
    EXPECT_NEAR (editor->lfoMirror[0].phase, 0.95f + 0.2f - 1.0f, 0.004f);
    EXPECT_NEAR (editor->lfoMirror[0].cycle, 3.0f + 0.6180339f, 1.0e-4f);

    // The LED shows the mirror's phase; with FX 1 active the scope would show its wave.
    EXPECT_NEAR (editor->lfoLed.shownPhase, editor->lfoMirror[0].phase, 1.0e-6f);

    // Audio resumes: the mirror jumps to the published values.
    processor->fxLfoSnapshot[0][P::LfoPhase] = 0.77f;
    processor->fxLfoSnapshot[0][P::LfoBeatPhase] = 0.5f;
    processor->fxLfoSnapshot[0][P::LfoCycle] = 42.0f;
    processor->fxLfoSnapshot[0][P::LfoX] = 0.3f;
    markAudioRunning();
    tick();
    EXPECT_FLOAT_EQ (editor->lfoMirror[0].phase, 0.77f);
    EXPECT_FLOAT_EQ (editor->lfoMirror[0].cycle, 42.0f);
    EXPECT_FLOAT_EQ (editor->lfoLed.lfoX, 0.3f);
}

TEST_F (TimerTest, FreeLfoShowsThePhiWaveOnTheScopeWhileTheParameterKeepsItsOwn)
{
    set ("fxEnabled", 1.0f);
    set ("fxType", 8.0f);
    set ("fxLfoWave", 3.0f);
    set ("fxLfoDiv", 4.0f);
    set ("fxLfoSync", 0.0f);
    editor->fxViewOpen = true;
    tick();
    EXPECT_EQ (editor->lfoScope.wave, VeloraSmoothLFOMath::kPhiWave);
    EXPECT_FALSE (editor->lfoScope.lfoSynced);
    EXPECT_EQ (editor->viewDivisionBoxes[0].getSelectedItemIndex(), 12);
    EXPECT_EQ (editor->stripDivisionBoxes[0].getSelectedItemIndex(), 12);
    EXPECT_FLOAT_EQ (raw ("fxLfoDiv"), 4.0f);
    EXPECT_EQ (editor->viewSyncButtons[0].getButtonText(), "BPM LFO: PHI");

    set ("fxLfoSync", 1.0f);
    tick();
    EXPECT_EQ (editor->lfoScope.wave, 3);
    EXPECT_EQ (editor->stripSyncButtons[0].getButtonText(), "BPM LFO: ON");
}

TEST_F (TimerTest, SpatialFxOrbitsThePannerAndLeavesATrail)
{
    set ("fxEnabled", 1.0f);
    set ("fxType", 1.0f);
    set ("fxDepth", 100.0f);
    set ("fx2Enabled", 0.0f);
    processor->fxLfoSnapshot[0][P::LfoX] = 0.5f;
    processor->fxLfoSnapshot[0][P::LfoY] = -0.5f;
    processor->fxLfoSnapshot[0][P::LfoZ] = 0.25f;
    set ("fxMod", 50.0f);   // m = 1.0
    tick (3);
    EXPECT_TRUE (editor->panner.orbitActive);
    EXPECT_EQ (editor->panner.orbitSource, 1);
    EXPECT_NEAR (editor->panner.orbitOffset[0], 0.45f, 1.0e-5f);
    EXPECT_NEAR (editor->panner.orbitOffset[1], -0.45f, 1.0e-5f);
    EXPECT_NEAR (editor->panner.orbitOffset[2], 0.2f, 1.0e-5f);
    EXPECT_EQ (editor->panner.trailCount, 3);

    set ("fxEnabled", 0.0f);
    tick();
    EXPECT_FALSE (editor->panner.orbitActive);
    EXPECT_EQ (editor->panner.trailCount, 0);
}

//======================================================================================================================
TEST_F (TimerTest, CanvasRepaintsOnlyWhenWhatItDrawsChanges)
{
    tick (120);                                        // the sparkle of a slot switched on has faded
    const int start = editor->viewRefreshCount;

    tick (60);
    EXPECT_EQ (editor->viewRefreshCount, start);       // nothing changed: no repaint, however long

    set ("width", raw ("width") > 100.0f ? 50.0f : 150.0f);
    tick();
    EXPECT_EQ (editor->viewRefreshCount, start);       // the canvas does not draw the width

    set ("fxDepth", raw ("fxDepth") > 50.0f ? 20.0f : 80.0f);
    tick();
    EXPECT_EQ (editor->viewRefreshCount, start + 1);   // it draws FX 1's level: repainted at once

    // Padlocks are controls of their own: closing one does not repaint the canvas.
    processor->padlockFlags[P::LockGain] = true;
    tick();
    EXPECT_EQ (editor->viewRefreshCount, start + 1);
    EXPECT_EQ (editor->padlockBadge.lockedCount, 0);

    // A title egg appearing repaints within the tick.
    editor->glyphEggPending = true;
    tick();
    EXPECT_EQ (editor->viewRefreshCount, start + 2);
}

TEST_F (TimerTest, BadgeCountsClosedPadlocksWithoutTheGainPadlock)
{
    processor->padlockFlags[P::LockDecay] = true;
    processor->padlockFlags[P::LockGain] = true;
    tick();
    EXPECT_EQ (editor->padlockBadge.lockedCount, 1);
    EXPECT_TRUE (editor->padlockBadge.isVisible());
    EXPECT_TRUE (editor->padlockBadge.getTooltip().startsWith ("1 parameter is currently locked during Dice Rolls."));

    processor->padlockFlags[P::LockWidth] = true;
    tick();
    EXPECT_EQ (editor->padlockBadge.getTooltip(),
               "2 parameters are currently locked during Dice Rolls.\nLeft-Click: Show Padlocks  |  Right-Click: Unlock All");

    editor->padlocksShown = true;
    tick();
    EXPECT_EQ (editor->padlockBadge.getTooltip(),
               "Click to hide all Dice Padlocks (locked parameters stay active).\nRight-click to Unlock All.");
    EXPECT_TRUE (editor->padlocks[P::LockDecay]->isVisible());
    EXPECT_TRUE (editor->padlocks[P::LockDecay]->getToggleState());
    EXPECT_FALSE (editor->padlocks[P::LockGain]->isVisible());
}

TEST_F (TimerTest, SwitchingASlotOnStartsTheSparkleWhichFadesOverAbout67Ticks)
{
    set ("fxEnabled", 0.0f);
    set ("fx2Enabled", 0.0f);
    tick (2);
    EXPECT_FLOAT_EQ (editor->fxAttentionPulse, 0.0f);

    set ("fx2Enabled", 1.0f);   // from anywhere: here as host automation
    tick();
    EXPECT_NEAR (editor->fxAttentionPulse, 0.985f, 1.0e-5f);
    tick (60);
    EXPECT_GT (editor->fxAttentionPulse, 0.0f);
    tick (7);
    EXPECT_FLOAT_EQ (editor->fxAttentionPulse, 0.0f);

    set ("fx2Enabled", 0.0f);
    tick();
    set ("fxEnabled", 1.0f);
    tick();
    EXPECT_GT (editor->fxAttentionPulse, 0.9f);
    set ("fxEnabled", 0.0f);    // the last slot off: gone at once
    tick();
    EXPECT_FLOAT_EQ (editor->fxAttentionPulse, 0.0f);

    set ("fxEnabled", 1.0f);
    editor->fxViewOpen = true;  // the FX view needs no sparkle
    tick();
    EXPECT_FLOAT_EQ (editor->fxAttentionPulse, 0.0f);
}

//======================================================================================================================
TEST_F (TimerTest, PublishesTextsAndTooltipsForTheCurrentAlgorithmAndSlots)
{
    set ("algoBank", 0.0f);
    set ("algo", 0.0f);
    set ("fxEnabled", 1.0f);
    set ("fx2Enabled", 0.0f);
    set ("fx2Type", 5.0f);
    set ("fxType", 8.0f);
    set ("fxChorusStyle", 0.0f);
    tick();

    EXPECT_EQ (editor->macroKnobs[0].getTooltip(),
               juce::String::fromUTF8 ("Gauge Curvature (Space & Geometry)\n\xe2\x97\x84 Left: Open, wide reflections\n"
                                       "Right \xe2\x96\xba: Tight, curved focus\n(50% = factory neutral | Double-click to reset)"));
    EXPECT_EQ (editor->fxOnOff[0].getButtonText(), "FX 1: ON");
    EXPECT_EQ (editor->fxOnOff[1].getButtonText(), "FX 2: OFF");
    EXPECT_EQ ((int) editor->algoKnob.getProperties()["algoNumberOffset"], 0);

    // Ring modulator: the Tune knob resets to x1 (37.5); chorus: the Mod knob to 16 %.
    EXPECT_DOUBLE_EQ (editor->fxKnobs[1][1].getDoubleClickReturnValue(), 37.5);
    EXPECT_DOUBLE_EQ (editor->fxKnobs[0][2].getDoubleClickReturnValue(), 16.0);
    EXPECT_DOUBLE_EQ (editor->fxKnobs[0][1].getDoubleClickReturnValue(), 50.0);
    EXPECT_TRUE (editor->fxKnobs[0][2].getTooltip().startsWith ("Chorus Depth (Mod / Sway)"));
    EXPECT_TRUE (editor->fxKnobs[1][1].getTooltip().startsWith ("Pitch Ratio (carrier against the note)\nSnapped steps:"));
    EXPECT_TRUE (editor->fxStyleSelectors[0].getTooltip().startsWith ("Style: how this effect plays. Classic is the sound it had before 1.2.\n"));
    EXPECT_TRUE (editor->fxStyleSelectors[0].getTooltip().endsWith ("\nChanging Style while you play fades over smoothly."));

    // The Nova bank: numbers from 12 on the knob, its own macro texts.
    set ("algoBank", 1.0f);
    set ("algo", 10.0f);
    tick();
    EXPECT_EQ ((int) editor->algoKnob.getProperties()["algoNumberOffset"], 11);
    EXPECT_TRUE (editor->macroKnobs[0].getTooltip().startsWith ("Fjord Length (Space & Geometry)"));
    EXPECT_TRUE (editor->macroKnobs[2].getTooltip().startsWith ("Condensation (Color & Density)"));
}

TEST_F (TimerTest, FxViewPresetNameNamesTheActiveSlot)
{
    editor->fxViewOpen = true;
    editor->activeFxSlot = 1;
    tick();
    EXPECT_EQ (editor->fxPresetNameButton.getButtonText(), "FX 2:  " + processor->getFxPresetDisplayName (1));
    EXPECT_EQ (editor->placeButtons[0].accent, juce::Colour (0xff2dd4bf));
    EXPECT_TRUE (editor->viewTabs[1].selected);
    EXPECT_FALSE (editor->viewTabs[0].selected);
}

TEST_F (TimerTest, PresetNameAndGuiScaleFollowTheProcessor)
{
    processor->currentPresetName = juce::String ("Somewhere Else");
    set ("guiScale", 4.0f);
    tick();
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Somewhere Else");
    EXPECT_EQ (editor->getWidth(), 2320);
    EXPECT_EQ (editor->lastGuiScaleIndex, 4);
}

// A reopened session (or a state loaded in the standalone window) names the sound that plays, in the open window and
// in one opened afterwards, not the name the window showed before.
TEST_F (TimerTest, ARestoredStateShowsTheNameItWasSavedUnder)
{
    P source;
    source.setCurrentProgram (85);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    tick();
    ASSERT_EQ (editor->presetNameButton.getButtonText(), "Velora Hall");
    processor->setStateInformation (block.getData(), (int) block.getSize());
    tick();
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Cathedral");
    closeEditor();
    openEditor();
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Cathedral");
}
