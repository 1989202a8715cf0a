// What the editor's callbacks write: pan targets, tempo-sync resets, slot switching, FX placement, program and FX
// preset stepping with wrap, the dice click and its streak, and the asynchronous results' safety.
#include "tests/support/EditorFixture.h"

#include <cmath>
#include <cstdlib>

#include "presets/FxPresets.h"
#include "presets/PresetLibrary.h"

using editor_test::EditorFixture;


// Runs the editor's handlers, either called directly or reached through a button click, and
// compares the parameters, editor fields and processor fields they leave behind. The editor and
// processor come from the base fixture, as do set, raw and pump, which write a parameter, read one
// back and run the message loop. Padlock flags, the active slot and the remembered preset indices
// are shared state, so a test puts them in a known position before it acts. Preset files made by
// writeUserFxPreset are recorded in writtenFiles and deleted on the way out.
class CallbacksTest : public EditorFixture
{
protected:
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT in the test body, so the preset files don't
        // stay on disk and raise the counts seen by later tests.
        for (auto& f : writtenFiles)
            f.deleteFile();
        EditorFixture::TearDown();
    }

    // A user FX preset file with a depth no factory preset has, so a slot holding it matches only this file.
    void writeUserFxPreset (const juce::String& name, float depth)
    {
        FxSlotValues v = FxPresets::factoryValues (0);
        v[FxSlotValues::Depth] = depth;
        auto file = VeloraReverbAudioProcessor::getFxPresetsFolder().getChildFile (name + ".vfxpreset");
        // A failed ASSERT leaves this helper but not the calling test. The file is recorded for
        // deletion once it has been written.
        ASSERT_TRUE (FxPresets::toXml (v)->writeTo (file));
        writtenFiles.push_back (file);
    }

    // A user click as the framework delivers it (asynchronously, through the button's command message).
    static void click (juce::Button& b)
    {
        b.triggerClick();
        // The click is still a queued message at this point. Without running the loop here the
        // caller would check parameters before the button's handler had touched them.
        pump (40);
    }

    std::vector<juce::File> writtenFiles;
};

TEST_F (CallbacksTest, PanTargetButtonsWriteBothFlagsAndLightOneButton)
{
    struct Case
    {
        int target;
        float reverbOnly, dryOnly;
    };
    // Target 0 sets the reverb-only flag, 1 the dry-only flag and 2 clears both. Going from 0 to 1
    // shows that the old flag is cleared, and the repeated 1 shows that a flag can be set again
    // from the cleared state.
    const Case cases[] = { { 0, 1.0f, 0.0f }, { 1, 0.0f, 1.0f }, { 2, 0.0f, 0.0f }, { 1, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        editor->handlePanTargetClick (c.target);
        EXPECT_EQ (raw ("panReverbOnly"), c.reverbOnly);
        EXPECT_EQ (raw ("panDryOnly"), c.dryOnly);
        for (auto& b : editor->panTargets)
            EXPECT_EQ (b.getToggleState(), b.target == c.target);
    }
}

TEST_F (CallbacksTest, PreDelaySyncClickReturnsDivisionToDefaultUnlessPadlocked)
{
    // Division 5 is away from the expected 0, so the reset is visible after the click.
    set ("preDelayDiv", 5.0f);
    pump();
    click (editor->preDelaySyncToggle);
    EXPECT_GT (raw ("syncPreDelay"), 0.5f);
    EXPECT_EQ ((int) raw ("preDelayDiv"), 0);

    click (editor->preDelaySyncToggle);   // off again: the division stays
    set ("preDelayDiv", 5.0f);
    // The padlock guards the division and not the switch itself: the click still turns sync on,
    // while division 5 survives.
    processor->padlockFlags[VeloraReverbAudioProcessor::LockSyncPreDelay].store (true);
    click (editor->preDelaySyncToggle);
    EXPECT_GT (raw ("syncPreDelay"), 0.5f);
    EXPECT_EQ ((int) raw ("preDelayDiv"), 5);
}

TEST_F (CallbacksTest, SyncSwitchedByPresetOrHostKeepsItsDivisions)
{
    set ("preDelayDiv", 4.0f);
    set ("syncPreDelay", 1.0f);   // a preset or the host: no click
    pump();
    EXPECT_EQ ((int) raw ("preDelayDiv"), 4);

    set ("fxLfoDiv", 3.0f);
    set ("fxLfoWave", 2.0f);
    // Writing the parameter is not a click, so 3 and 2 stay. The BPM button's click, tested next,
    // would put 12 and 17 in their place.
    set ("fxLfoSync", 0.0f);
    pump();
    EXPECT_EQ ((int) raw ("fxLfoDiv"), 3);
    EXPECT_EQ ((int) raw ("fxLfoWave"), 2);
}

TEST_F (CallbacksTest, BpmLfoOffResetsDivisionAndWaveInStripAndViewUnlessSlotPadlocked)
{
    struct Case
    {
        const char* where;
        int slot;
        bool viewButton, padlocked;
    };
    // Both slots are tried from both places unlocked. The two locked cases then take one slot from
    // each place, since the padlock belongs to the slot and not to the button.
    const Case cases[] = { { "strip FX 1", 0, false, false }, { "view FX 1", 0, true, false },
                           { "strip FX 2", 1, false, false }, { "view FX 2", 1, true, false },
                           { "strip FX 1 locked", 0, false, true }, { "view FX 2 locked", 1, true, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        // Slot 0 uses the bare prefix and slot 1 carries a 2, so the same suffix gives fxLfoDiv or
        // fx2LfoDiv.
        const juce::String prefix = c.slot == 0 ? "fx" : "fx2";
        const int lock = c.slot == 0 ? VeloraReverbAudioProcessor::LockFx1 : VeloraReverbAudioProcessor::LockFx2;
        processor->padlockFlags[lock].store (c.padlocked);
        // Sync starts on so that the first click is the one that switches it off. Division 3 and
        // wave 2 differ from the reset values.
        set (prefix + "LfoSync", 1.0f);
        set (prefix + "LfoDiv", 3.0f);
        set (prefix + "LfoWave", 2.0f);
        pump();
        auto& button = c.viewButton ? editor->viewSyncButtons[c.slot] : editor->stripSyncButtons[c.slot];
        click (button);
        EXPECT_LT (raw (prefix + "LfoSync"), 0.5f);
        // Unlocked, the division goes from 3 to 12 and the wave from 2 to 17. Locked, both keep
        // the values set above.
        EXPECT_EQ ((int) raw (prefix + "LfoDiv"), c.padlocked ? 3 : 12);
        EXPECT_EQ ((int) raw (prefix + "LfoWave"), c.padlocked ? 2 : 17);

        // 5 is neither the reset value 12 nor the earlier 3, so a reset on switching on, or a
        // restored old value, would be noticed.
        set (prefix + "LfoDiv", 5.0f);
        click (button);   // switching on changes neither
        EXPECT_GT (raw (prefix + "LfoSync"), 0.5f);
        EXPECT_EQ ((int) raw (prefix + "LfoDiv"), 5);
        // The same processor serves all the passes, so a lock left on FX 1 would still be set
        // while FX 2 is tested.
        processor->padlockFlags[lock].store (false);
    }
}

TEST_F (CallbacksTest, TabRightClickSwitchesSlotOnSelectsItAndSparklesButOffLeavesSelection)
{
    set ("fxEnabled", 1.0f);   // FX 1 stays on, so switching FX 2 off is not switching the last slot off
    set ("fx2Enabled", 0.0f);
    editor->activeFxSlot = 0;
    editor->stripTabs[1].onRightClick();
    EXPECT_GT (raw ("fx2Enabled"), 0.5f);
    EXPECT_EQ (editor->activeFxSlot, 1);
    // Switching a slot on starts the pulse at its full value of 1. The second half of the test
    // relies on this not happening when a slot goes off.
    EXPECT_EQ (editor->fxAttentionPulse, 1.0f);

    editor->activeFxSlot = 0;
    // A value between 0 and 1 tells the two wrong outcomes apart: a restarted pulse would read 1
    // and a cleared one 0.
    editor->fxAttentionPulse = 0.3f;
    editor->viewTabs[1].onRightClick();   // the FX view's tab does the same as the strip's
    EXPECT_LT (raw ("fx2Enabled"), 0.5f);
    EXPECT_EQ (editor->activeFxSlot, 0);
    EXPECT_EQ (editor->fxAttentionPulse, 0.3f);

    // The plain click selects a slot. It is tried once on each set of tabs, moving the selection
    // to 1 and back to 0.
    editor->viewTabs[1].onClick();
    EXPECT_EQ (editor->activeFxSlot, 1);
    editor->stripTabs[0].onClick();
    EXPECT_EQ (editor->activeFxSlot, 0);
}

TEST_F (CallbacksTest, GearsAndFxControlSwitchViews)
{
    auto& e = *editor;
    // A real click would have flipped the gear before its handler ran. Calling the handler
    // directly skips that, so the toggle is set by hand; otherwise the later check that the gear
    // went dark would prove nothing.
    e.algoLabGear.setToggleState (true, juce::dontSendNotification);
    e.handleAlgoLabGearClick (true);
    EXPECT_TRUE (e.algoLabOpen);

    e.duckerGear.setToggleState (true, juce::dontSendNotification);
    e.handleDuckerGearClick (true);
    EXPECT_TRUE (e.duckerSetupOpen);
    EXPECT_FALSE (e.algoLabOpen);
    EXPECT_FALSE (e.algoLabGear.getToggleState());

    // Opening one view has to close the one before it: the ducker setup replaced the algo lab, and
    // the FX view now replaces the ducker setup.
    e.toggleFxView();
    EXPECT_TRUE (e.fxViewOpen);
    EXPECT_FALSE (e.duckerSetupOpen);
    EXPECT_TRUE (e.fxControlButton.isOpen);
    EXPECT_TRUE (e.signalPath.isVisible());

    e.closeFxView();
    EXPECT_FALSE (e.fxViewOpen);
    EXPECT_FALSE (e.signalPath.isVisible());
    EXPECT_TRUE (e.preDelayKnob.isVisible());

    e.handleDuckerGearClick (false);
    EXPECT_FALSE (e.duckerSetupOpen);
}

TEST_F (CallbacksTest, SignalPathCallbacksSelectPlaceAndToggle)
{
    auto& e = *editor;
    e.fxViewOpen = true;
    // The arguments are slot and place. Moving slot 1's chip to place 1 selects that slot, writes
    // fx2Target and brings up its knobs.
    e.handleChipMoved (1, 1);
    EXPECT_EQ (e.activeFxSlot, 1);
    EXPECT_EQ ((int) raw ("fx2Target"), 1);
    EXPECT_TRUE (e.fxKnobs[1][0].isVisible());

    e.handleChipClicked (0);
    EXPECT_EQ (e.activeFxSlot, 0);

    // The starting state is read instead of assumed, so the check holds whichever way the slot's
    // default is set. The serial/parallel switch below is tested the same way.
    const bool wasOn = raw ("fxEnabled") > 0.5f;
    e.handleChipLightClicked (0);
    EXPECT_EQ (raw ("fxEnabled") > 0.5f, ! wasOn);

    const bool parallel = raw ("fxParallel") > 0.5f;
    e.handleSerParToggled();
    EXPECT_EQ (raw ("fxParallel") > 0.5f, ! parallel);

    e.setFxPlace (0, 7);   // clamped to BOTH
    EXPECT_EQ ((int) raw ("fxTarget"), 2);
    e.activeFxSlot = 1;
    // A button's index is not the value it stores: index 1 writes 0. Slot 1 still has target 1
    // from the chip move above, so the write is a real change.
    e.placeButtons[1].onClick();   // REVERB button writes the active slot
    EXPECT_EQ ((int) raw ("fx2Target"), 0);
}

TEST_F (CallbacksTest, ProgramStepWrapsAndStartsFromZeroAfterADiceRoll)
{
    processor->refreshUserPresetsFromDisk();
    const int n = processor->getNumPrograms();
    // Programs 0 to 121 are the factory ones and user presets follow from 122, so the count can't
    // be lower than 122 even with an empty user folder.
    ASSERT_GE (n, 122);

    processor->setCurrentProgram (0);
    // From 0 a step back lands on n - 1, and the step forward from there returns to 0.
    editor->stepProgram (-1);
    EXPECT_EQ (processor->getCurrentProgram(), n - 1);
    editor->stepProgram (+1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (editor->presetNameButton.getButtonText(), processor->currentPresetName.get());

    processor->rollDice (6);
    // A roll leaves no program selected, stored as -1. Steps then count from 0: forward gives 1,
    // where counting from -1 would give 0, and back wraps to n - 1.
    ASSERT_EQ (processor->currentProgram.load(), -1);
    editor->stepProgram (+1);
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    processor->rollDice (6);
    editor->stepProgram (-1);
    EXPECT_EQ (processor->getCurrentProgram(), n - 1);
    EXPECT_EQ (editor->presetNameButton.getButtonText(), processor->currentPresetName.get());
}

// The user presets are listed by name; a file that no longer reads as a preset is stepped over by the arrows, which
// would otherwise stop in front of it for good.
TEST_F (CallbacksTest, ProgramStepGoesPastAUserPresetWhoseFileNoLongerReads)
{
    // The folder is emptied first so that the four files below get known numbers, 122 to 125, in
    // name order.
    const auto user = VeloraConstants::getUserPresetsFolder();
    for (const auto& f : user.findChildFiles (juce::File::findFiles, false, "*"))
        f.deleteFile();
    ASSERT_TRUE (PresetLibrary::writePresetFile (processor->parameterTree.copyState(), user.getChildFile ("A good.vprpreset")));
    // This one is well-formed XML with the preset's root but no parameters, while the next isn't
    // XML at all. Both still take a number in the list, 123 and 124.
    ASSERT_TRUE (user.getChildFile ("B broken.vprpreset").replaceWithText ("<VELORA_REVERB_PARAMETERS/>"));
    ASSERT_TRUE (user.getChildFile ("C broken.xml").replaceWithText ("not xml"));
    ASSERT_TRUE (PresetLibrary::writePresetFile (processor->parameterTree.copyState(), user.getChildFile ("D good.vprpreset")));

    processor->setCurrentProgram (121);
    editor->stepProgram (+1);
    EXPECT_EQ (processor->getCurrentProgram(), 122);
    // From 122 the step tries 123 and 124, fails on both and settles on 125. The step back below
    // passes the same two files in the other direction.
    editor->stepProgram (+1);
    EXPECT_EQ (processor->getCurrentProgram(), 125);
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "User: D good");
    editor->stepProgram (-1);
    EXPECT_EQ (processor->getCurrentProgram(), 122);
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "User: A good");

    // With the last one broken too, the step from A wraps round to the first factory program.
    ASSERT_TRUE (user.getChildFile ("D good.vprpreset").replaceWithText (""));
    // Now 123, 124 and 125 all fail, so the search runs off the end of the list and goes on at 0.
    // Stepping back from 0 wraps to 125 and falls through to 122.
    editor->stepProgram (+1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    editor->stepProgram (-1);
    EXPECT_EQ (processor->getCurrentProgram(), 122);
    for (const auto& f : user.findChildFiles (juce::File::findFiles, false, "*"))
        f.deleteFile();
}

TEST_F (CallbacksTest, FxPresetStepWrapsOverFactoryAndUserPresetsAndSwitchesTheSlotOn)
{
    writeUserFxPreset ("zz step test A", 3.25f);
    writeUserFxPreset ("zz step test B", 3.5f);
    writeUserFxPreset ("zz step test C", 3.75f);
    processor->refreshUserFxPresetsFromDisk();
    // The count covers whatever else the folder holds, hence the check for at least three and not
    // exactly three.
    const int users = (int) processor->userFxPresets.size();
    ASSERT_GE (users, 3);
    // User presets are numbered straight after the factory ones, from zero. With three of them the
    // last index is the factory count plus 2.
    const int last = kNumFactoryFxPresets + users - 1;

    // No match and nothing loaded: next loads factory 0, previous loads the last user preset.
    set ("fxDepth", 1.23f);
    // The slot is switched off beforehand so that the step has to turn it on.
    set ("fxEnabled", 0.0f);
    editor->activeFxSlot = 0;
    editor->stepFxPreset (+1);
    EXPECT_EQ (processor->lastFxPresetIndex[0], 0);
    EXPECT_GT (raw ("fxEnabled"), 0.5f);   // a stepped preset switches its slot on
    // The load stamps the slot with the generation current at that moment, which ties the
    // remembered index to that state of the sound.
    EXPECT_EQ (processor->fxPresetStamp[0], processor->presetGeneration.load());

    set ("fxDepth", 1.23f);
    // Changing the depth removes the match by values, and -1 removes the remembered index, so the
    // step has no starting point left.
    processor->lastFxPresetIndex[0] = -1;
    editor->stepFxPreset (-1);
    EXPECT_EQ (processor->lastFxPresetIndex[0], last);

    // From the last user preset, next wraps to factory preset 0.
    editor->stepFxPreset (+1);
    EXPECT_EQ (processor->lastFxPresetIndex[0], 0);
    editor->stepFxPreset (-1);
    EXPECT_EQ (processor->lastFxPresetIndex[0], last);

    // Slot 2 steps on its own.
    editor->activeFxSlot = 1;
    set ("fx2Depth", 1.23f);
    processor->lastFxPresetIndex[1] = -1;
    editor->stepFxPreset (+1);
    EXPECT_EQ (processor->lastFxPresetIndex[1], 0);
    // Each slot keeps its own remembered index, so stepping slot 2 must not disturb what slot 1
    // loaded.
    EXPECT_EQ (processor->lastFxPresetIndex[0], last);
}

TEST_F (CallbacksTest, DiceClickShowsPadlocksRollsAndCountsTheStreak)
{
    auto& e = *editor;
    // The tip is held back once this flag is set and also while both slots are on, so the flag is
    // cleared and FX 1 switched off.
    processor->diceFxTipShown = false;
    set ("fxEnabled", 0.0f);
    e.handleDiceClick (6);
    EXPECT_TRUE (e.padlocksShown);
    EXPECT_EQ (processor->currentProgram.load(), -1);
    EXPECT_TRUE (processor->diceFxTipShown);
    EXPECT_TRUE (e.diceFxTip.isVisible());
    EXPECT_EQ (e.presetNameButton.getButtonText(), processor->currentPresetName.get());

    // Nine more clicks bring the count to ten, one short of the eleven that open a die's egg.
    for (int i = 1; i < 10; ++i)
        e.handleDiceClick (6);
    // The pair holds the die's number of sides and the clicks in a row on it.
    EXPECT_EQ (e.diceClickStreak, std::make_pair (6, 10));
    e.handleDiceClick (4);   // another die starts a new streak
    EXPECT_EQ (e.diceClickStreak, std::make_pair (4, 1));
}

TEST_F (CallbacksTest, DiceTipShowsOncePerInstanceAndNotWhileBothSlotsAreOn)
{
    processor->diceFxTipShown = false;
    set ("fxEnabled", 1.0f);
    set ("fx2Enabled", 1.0f);
    editor->handleDiceClick (4);
    // The flag is set even though the tip stayed hidden, so a roll with both slots on uses up the
    // one showing.
    EXPECT_TRUE (processor->diceFxTipShown);
    EXPECT_FALSE (editor->diceFxTip.isVisible());

    // The flag lives in the processor and outlasts the editor. With FX 1 off again, it is what
    // keeps the tip hidden in the new editor.
    closeEditor();
    openEditor();
    set ("fxEnabled", 0.0f);
    editor->handleDiceClick (4);
    EXPECT_FALSE (editor->diceFxTip.isVisible());
}

TEST_F (CallbacksTest, GainMatchButtonStoresTheFlag)
{
    editor->handleGainMatchClick (true);
    EXPECT_TRUE (processor->autoGainMatch.load());
    editor->handleGainMatchClick (false);
    EXPECT_FALSE (processor->autoGainMatch.load());
}

TEST_F (CallbacksTest, AsynchronousResultAfterTheEditorClosedDoesNothing)
{
    int calls = 0;
    auto handler = editor->makeSafeResultHandler ([&calls] (VeloraReverbAudioProcessorEditor& e, int r)
    {
        ++calls;
        e.activeFxSlot = r;
    });
    // The first call proves that the wrapper passes the result on. Without it, the silence after
    // closing could just mean that the handler never worked.
    handler (1);
    EXPECT_EQ (calls, 1);
    closeEditor();
    handler (1);   // the editor is gone: nothing runs, nothing crashes
    EXPECT_EQ (calls, 1);
}

TEST_F (CallbacksTest, OwnedAlertsCloseWithTheEditorWithoutRunningTheirHandler)
{
    if (! editor_test::prepareDisplayForWindows())
        GTEST_SKIP() << "an alert window needs a display";
    int calls = 0;
    auto window = std::make_unique<juce::AlertWindow> ("t", "m", juce::MessageBoxIconType::InfoIcon);
    window->addButton ("OK", 1);
    // A SafePointer turns null when its component is deleted, so it can report the window's end
    // after ownership has moved to the editor.
    juce::Component::SafePointer<juce::AlertWindow> watch (window.get());
    editor->showOwnedAlert (std::move (window), [&calls] (VeloraReverbAudioProcessorEditor&, int) { ++calls; });
    EXPECT_EQ (editor->ownedAlerts.size(), 1u);
    EXPECT_TRUE (watch != nullptr);
    closeEditor();
    // Time for a late modal callback to arrive, so that a count of 0 means it was dropped and not
    // merely still queued.
    pump (50);
    EXPECT_TRUE (watch == nullptr);
    EXPECT_EQ (calls, 0);
}

TEST_F (CallbacksTest, OwnedAlertRunsItsHandlerThenGoesAway)
{
    if (! editor_test::prepareDisplayForWindows())
        GTEST_SKIP() << "an alert window needs a display";
    int result = -1;
    auto window = std::make_unique<juce::AlertWindow> ("t", "m", juce::MessageBoxIconType::InfoIcon);
    window->addButton ("OK", 1);
    // The unique_ptr is empty after the move below, so the address is taken first. The name hides
    // the fixture's raw() for the rest of this test.
    auto* raw = window.get();
    editor->showOwnedAlert (std::move (window), [&result] (VeloraReverbAudioProcessorEditor&, int r) { result = r; });
    // Ends the window with 1, the value given to its OK button. The result arrives through the
    // message loop, hence the pump before the checks.
    raw->exitModalState (1);
    pump (50);
    EXPECT_EQ (result, 1);
    EXPECT_TRUE (editor->ownedAlerts.empty());
}
