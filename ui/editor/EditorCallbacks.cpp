// What the editor does when its controls are operated: view switching, slot selection, FX placement, pan targets,
// tempo-sync resets, program and FX preset stepping, and the dice click.
#include "ui/editor/VeloraReverbEditor.h"

#include "presets/PresetLibrary.h"
#include "ui/editor/SetIfChanged.h"

#include "core/FxTables.h"
#include "presets/FxPresets.h"
#include "ui/controls/FxSharedTables.h"
#include "ui/controls/FxTexts.h"

namespace
{
// Both values are zero-based indices, so wave 17 is the entry numbered 18. The title egg for the
// 1.618-bar alignment tests for the same division index and must change together with this one.
constexpr int kFreeLfoDivision = 12;    // "1.618 Bars (Phi)"
constexpr int kFreeLfoWave = 17;        // "18. PHI Rounded Golden Ratio (1.618)"
} // namespace

//======================================================================================================================
void VeloraReverbAudioProcessorEditor::updateViewVisibility()
{
    // Exactly one of F, D, L and N is true, with the FX view winning over the ducker set-up and
    // that over the algorithm lab. With the ducker and lab flags both set and the FX view closed,
    // D is true and L is false, so overlapping flags never show two knob rows.
    const bool F = fxViewOpen;
    const bool D = ! F && duckerSetupOpen;
    const bool L = ! F && ! duckerSetupOpen && algoLabOpen;
    const bool N = ! F && ! D && ! L;
    const int A = activeFxSlot == 1 ? 1 : 0;

    if (fxControlButton.isOpen != F)
    {
        fxControlButton.isOpen = F;
        fxControlButton.repaint();
    }
    // The gears follow the view without a notification, so correcting their state here does not
    // count as a click and cannot switch the view again.
    if (duckerGear.getToggleState() != D)
        duckerGear.setToggleState (D, juce::dontSendNotification);
    if (algoLabGear.getToggleState() != L)
        algoLabGear.setToggleState (L, juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*> {
             &algoKnob, &bankSwitch, &duckerGear, &algoLabGear, &charSlider, &dryLevelKnob, &reverbLevelKnob,
             &duckingKnob, &decayKnob, &decaySyncToggle, &decayDivBox, &panner, &panTargets[0], &panTargets[1],
             &panTargets[2], &gainKnob, &gainMatchButton })
        SetIfChanged::visible (*c, ! F);

    // Index 10 is the eleventh algorithm, whose banner opens egg 5. The button must vanish for
    // other algorithms, or it would still take clicks there.
    SetIfChanged::visible (egg5Button, ! F && globalAlgorithmIndex() == 10);

    // These three groups take turns: N, D and L exclude each other, and in the FX view all three
    // are hidden.
    for (auto* c : std::initializer_list<juce::Component*> { &preDelayKnob, &preDelaySyncToggle, &preDelayDivBox,
                                                             &earlyKnob, &lateKnob })
        SetIfChanged::visible (*c, N);
    for (auto* c : { &duckThreshKnob, &duckRangeKnob, &duckReleaseKnob })
        SetIfChanged::visible (*c, D);
    for (auto& m : macroKnobs)
        SetIfChanged::visible (m, L);

    // Each slot has its own set of controls and the active slot's set is visible. The strip
    // controls ignore F because the strip appears in both views; the other three also need the FX
    // view to be open.
    for (int s = 0; s < 2; ++s)
    {
        const bool active = s == A;
        SetIfChanged::visible (fxOnOff[s], active);
        SetIfChanged::visible (fxTypeSelectors[s], active);
        SetIfChanged::visible (waveButtons[s], active);
        SetIfChanged::visible (fxStripLevel[s], active);
        SetIfChanged::visible (stripSyncButtons[s], active);
        SetIfChanged::visible (stripDivisionBoxes[s], active);

        SetIfChanged::visible (fxViewLevel[s], F && active);
        SetIfChanged::visible (viewSyncButtons[s], F && active);
        SetIfChanged::visible (viewDivisionBoxes[s], F && active);
    }

    for (auto* c : std::initializer_list<juce::Component*> {
             &signalPath, &lfoScope, &placeButtons[0], &placeButtons[1], &placeButtons[2], &fxPresetPrevButton,
             &fxPresetNameButton, &fxPresetNextButton, &fxPresetSaveButton, &fxBackPill, &viewTabs[0], &viewTabs[1] })
        SetIfChanged::visible (*c, F);

    for (int s = 0; s < 2; ++s)
    {
        const bool S = F && A == s;
        // A slot that is switched off keeps its controls visible and merely dims them to 0.45.
        const bool on = param (ParamId::fx[s].enabled) > 0.5f;
        const int t = (int) param (ParamId::fx[s].type);
        const int T = juce::jlimit (0, kNumFxTypes - 1, t);
        const float alpha = on ? 1.0f : 0.45f;

        for (auto& knob : fxKnobs[s])
        {
            SetIfChanged::visible (knob, S);
            SetIfChanged::alphaBuffered (knob, alpha);
        }

        // The style is looked up for the slot on screen alone. The 0 left for the other slot has
        // no effect, since each use below also requires S.
        int style = 0;
        if (S)
            style = fxStyleOf (s);

        const bool pitchRow = S && fxUsesPitchSettings (t, style);
        const bool bloom = S && fxUsesBloom (T);
        // The boxes lie in one flat array, four to a slot in the order pitch, key, glide, bloom.
        // The glide box of slot 1 is therefore at 1 * 4 + 2 = 6.
        auto& pitch = ringCombos[s * 4 + 0];
        auto& key = ringCombos[s * 4 + 1];
        auto& glide = ringCombos[s * 4 + 2];
        auto& bloomBox = ringCombos[s * 4 + 3];
        SetIfChanged::visible (pitch, pitchRow);
        SetIfChanged::visible (key, pitchRow);
        SetIfChanged::visible (glide, pitchRow);
        SetIfChanged::visible (bloomBox, bloom);

        // The key box dims further when the chosen pitch mode does not use a key: in a slot that
        // is off it gets 0.45 * 0.38 = 0.171. With nothing selected the index is -1, which also
        // counts as unused.
        const int mode = pitch.getSelectedItemIndex();
        const bool keyUsed = mode == 1 || mode == 2 || mode == 4;
        SetIfChanged::alphaBuffered (pitch, alpha);
        SetIfChanged::alphaBuffered (key, alpha * (keyUsed ? 1.0f : 0.38f), 0.001f);
        SetIfChanged::alphaBuffered (glide, alpha);
        SetIfChanged::alphaBuffered (bloomBox, alpha);

        const bool styled = S && fxStyleFamilyOf (T) >= 0;
        SetIfChanged::visible (fxStyleSelectors[s], styled);
        SetIfChanged::alphaBuffered (fxStyleSelectors[s], alpha);
    }
}

void VeloraReverbAudioProcessorEditor::updateLfoDivisionBoxes()
{
    for (int s = 0; s < 2; ++s)
    {
        // While free the boxes show the phi division; while synced, the parameter's own one. Without the second
        // half a box would keep showing "1.618 Bars" after the LFO is synced again, since the attachment only
        // updates it when the division parameter itself changes.
        const int synced = juce::jlimit (0, kNumFxLfoDivs - 1, (int) param (ParamId::fx[s].lfoDiv, 11.0f));
        // A synced LFO with division 11 shows entry 11 and a free one shows entry 12. The box is
        // set without a notification, so displaying the phi entry is not taken for the user
        // choosing it.
        const int shown = fxSyncedOf (s) ? synced : kFreeLfoDivision;
        for (auto* box : { &viewDivisionBoxes[s], &stripDivisionBoxes[s] })
            if (box->getSelectedItemIndex() != shown)
                box->setSelectedItemIndex (shown, juce::dontSendNotification);
    }
}

// Draws the preset name, or a temporary note in its place. Nothing here runs on a timer: an
// expired note disappears the next time this is called.
void VeloraReverbAudioProcessorEditor::showCurrentPresetName()
{
    const auto name = processor.currentPresetName.get();
    auto shown = name;
    if (presetNameNote.isNotEmpty())
    {
        // A note stays while it is fresh and the preset is still the one it was shown over.
        if (juce::Time::getMillisecondCounterHiRes() < presetNameNoteUntilMs && name == presetNameUnderNote)
            shown = presetNameNote;
        else
            presetNameNote.clear();
    }
    if (presetNameButton.getButtonText() != shown)
    {
        presetNameButton.setButtonText (shown);
        presetNameButton.repaint();
    }
}

void VeloraReverbAudioProcessorEditor::showPresetNameNote (const juce::String& text)
{
    presetNameNote = text;
    // Remembering the name under the note lets a preset change end the note early. All three
    // fields must be set before the call below, which decides from them what to show.
    presetNameUnderNote = processor.currentPresetName.get();
    presetNameNoteUntilMs = juce::Time::getMillisecondCounterHiRes() + kPresetNameNoteMs;
    showCurrentPresetName();
}

//======================================================================================================================
void VeloraReverbAudioProcessorEditor::togglePadlocksShown()
{
    padlocksShown = ! padlocksShown;
    showViewNow();
}

void VeloraReverbAudioProcessorEditor::handleDuckerGearClick (bool nowOn)
{
    // Opening this row clears the other two view flags, so closing it later falls back to the
    // normal knob row and not to a view opened earlier. The lab gear's handler mirrors this.
    duckerSetupOpen = nowOn;
    if (nowOn)
    {
        fxViewOpen = false;
        algoLabOpen = false;
        algoLabGear.setToggleState (false, juce::dontSendNotification);
    }
    showViewNow();
}

void VeloraReverbAudioProcessorEditor::handleAlgoLabGearClick (bool nowOn)
{
    algoLabOpen = nowOn;
    if (nowOn)
    {
        fxViewOpen = false;
        duckerSetupOpen = false;
        duckerGear.setToggleState (false, juce::dontSendNotification);
    }
    showViewNow();
}

void VeloraReverbAudioProcessorEditor::handlePanTargetClick (int target)
{
    if (target == 0)
    {
        // The opposite flag is cleared before this one is raised, so the writes never pass through
        // a state with both at 1. Targets other than 0 and 1 clear both.
        writeParamWithGesture (ParamId::panDryOnly, 0.0f);
        writeParamWithGesture (ParamId::panReverbOnly, 1.0f);
    }
    else if (target == 1)
    {
        writeParamWithGesture (ParamId::panReverbOnly, 0.0f);
        writeParamWithGesture (ParamId::panDryOnly, 1.0f);
    }
    else
    {
        writeParamWithGesture (ParamId::panReverbOnly, 0.0f);
        writeParamWithGesture (ParamId::panDryOnly, 0.0f);
    }
    syncPanTargetButtons (target);
}

void VeloraReverbAudioProcessorEditor::syncPanTargetButtons (int target)
{
    for (auto& b : panTargets)
    {
        // Buttons are matched by their own target value, not by their place in the array. No
        // notification is sent, so this does not run the click handling again.
        const bool wanted = b.target == target;
        if (b.getToggleState() != wanted)
            b.setToggleState (wanted, juce::dontSendNotification);
    }
}

void VeloraReverbAudioProcessorEditor::handleGainMatchClick (bool nowOn)
{
    // Switching on also applies the match at once; switching off just stores the flag and leaves
    // the present gain alone.
    processor.autoGainMatch.store (nowOn);
    if (nowOn)
        processor.applyGainMatchNow (true);
}

void VeloraReverbAudioProcessorEditor::handlePreDelaySyncClick (bool nowOn)
{
    // Turning the sync on resets the division to its first entry unless the padlock holds it.
    // Turning it off changes nothing here.
    if (nowOn && ! processor.padlockFlags[VeloraReverbAudioProcessor::LockSyncPreDelay].load())
        writeParamPlain (ParamId::preDelayDiv, 0.0f);
}

void VeloraReverbAudioProcessorEditor::selectFxSlot (int slot)
{
    activeFxSlot = slot == 1 ? 1 : 0;
    showViewNow();
}

void VeloraReverbAudioProcessorEditor::toggleFxSlotFromTab (int slot)
{
    const juce::String id = slot == 1 ? ParamId::fx2Enabled : ParamId::fxEnabled;
    // The state is read before the write, because it also decides what follows. Switching on
    // selects the slot and starts the attention pulse; switching off leaves the selected slot as
    // it was.
    const bool wasOn = param (id) > 0.5f;
    writeParamWithGesture (id, wasOn ? 0.0f : 1.0f);
    if (! wasOn)
    {
        activeFxSlot = slot == 1 ? 1 : 0;
        fxAttentionPulse = 1.0f;
    }
    showViewNow();
}

void VeloraReverbAudioProcessorEditor::handleFxOnOffClick (int slot)
{
    // The button's own state is read, so it must have flipped before this runs. An active pulse
    // starts at 1.
    if (fxOnOff[slot == 1 ? 1 : 0].getToggleState())
        fxAttentionPulse = 1.0f;
    showViewNow();
}

void VeloraReverbAudioProcessorEditor::toggleFxView()
{
    const bool wasClosed = ! fxViewOpen;
    fxViewOpen = ! fxViewOpen;
    if (wasClosed)
    {
        // Clearing both flags on opening means that closing the FX view returns to the normal knob
        // row.
        duckerSetupOpen = false;
        algoLabOpen = false;
    }
    showViewNow();
}

void VeloraReverbAudioProcessorEditor::closeFxView()
{
    fxViewOpen = false;
    showViewNow();
}

void VeloraReverbAudioProcessorEditor::handleChipClicked (int chip)
{
    activeFxSlot = chip > 0 ? 1 : 0;
    showViewNow();
}

void VeloraReverbAudioProcessorEditor::handleChipLightClicked (int chip)
{
    const juce::String id = chip == 0 ? ParamId::fxEnabled : ParamId::fx2Enabled;
    // The test uses the normalised value, where a switch is 0 or 1 and 0.5 divides them. Unlike
    // the tab toggle, this neither selects the slot nor starts the pulse.
    float normalised = 0.0f;
    if (auto* p = processor.parameterTree.getParameter (id))
        normalised = p->getValue();
    writeParamWithGesture (id, normalised < 0.5f ? 1.0f : 0.0f);
    showViewNow();
}

void VeloraReverbAudioProcessorEditor::handleChipMoved (int chip, int place)
{
    // The moved chip's slot is selected first, so the refresh inside setFxPlace already shows that
    // slot.
    activeFxSlot = chip > 0 ? 1 : 0;
    setFxPlace (activeFxSlot, place);
}

void VeloraReverbAudioProcessorEditor::handleSerParToggled()
{
    float normalised = 0.0f;
    if (auto* p = processor.parameterTree.getParameter (ParamId::fxParallel))
        normalised = p->getValue();
    writeParamWithGesture (ParamId::fxParallel, normalised < 0.5f ? 1.0f : 0.0f);
    showViewNow();
}

void VeloraReverbAudioProcessorEditor::showActiveWaveMenuFromScope()
{
    waveButtons[activeFxSlot == 1 ? 1 : 0].showWaveMenu (&lfoScope);
}

void VeloraReverbAudioProcessorEditor::setFxPlace (int slot, int place)
{
    // The place is clamped before it is written, so a position outside the range cannot reach the
    // parameter.
    writeParamWithGesture (slot == 0 ? ParamId::fxTarget : ParamId::fx2Target, (float) clampedPlace (place));
    showViewNow();
}

void VeloraReverbAudioProcessorEditor::handleLfoSyncClick (int slot, bool nowOn)
{
    // Freeing an LFO puts it on the phi division and the phi wave, but a locked slot keeps its
    // own. Syncing returns early and resets nothing, so an unlocked slot that was just freed comes
    // back on division 12 unless it was changed in between.
    const int lock = slot == 0 ? VeloraReverbAudioProcessor::LockFx1 : VeloraReverbAudioProcessor::LockFx2;
    if (nowOn || processor.padlockFlags[lock].load())
        return;
    const auto& id = ParamId::fx[slot == 0 ? 0 : 1];
    writeParamPlain (id.lfoDiv, (float) kFreeLfoDivision);
    writeParamPlain (id.lfoWave, (float) kFreeLfoWave);
}

//======================================================================================================================
void VeloraReverbAudioProcessorEditor::stepProgram (int direction)
{
    // The list is refreshed before the count is taken, so the wrap below uses the presets now on
    // disk.
    processor.refreshUserPresetsFromDisk();
    const int n = processor.getNumPrograms();
    if (n <= 0)
        return;
    // A user preset whose file no longer reads as one is stepped over (the list names files without reading them),
    // so one broken file never stops the arrows.
    int program = processor.getCurrentProgram();
    for (int tries = 0; tries < n; ++tries)
    {
        // Adding n - 1 steps back without a negative remainder: with n = 120, program 0 goes to
        // 119 % 120 = 119. The loop makes at most n tries, so it ends after one full lap even if
        // no user preset can be loaded.
        program = direction < 0 ? (program + n - 1) % n : (program + 1) % n;
        if (program < kNumFactoryPrograms)
        {
            processor.setCurrentProgram (program);
            break;
        }
        // User presets are numbered after the factory ones, so their list index is the program
        // minus kNumFactoryPrograms. A false result moves on to the next program.
        if (PresetLibrary::selectUserProgram (processor, program - kNumFactoryPrograms))
            break;
    }
    showCurrentPresetName();
}

void VeloraReverbAudioProcessorEditor::stepFxPreset (int direction)
{
    processor.refreshUserFxPresetsFromDisk();
    int total = kNumFactoryFxPresets + (int) processor.userFxPresets.size();

    // The call reports the slot's preset index through the pointer, and -1 stands for no known
    // preset.
    int i = -1;
    processor.getFxPresetDisplayName (activeFxSlot, &i);

    int k;
    // Adding total keeps the sum positive when stepping back: with 40 presets, (-1 + 40 + 0) % 40
    // = 39. Without a current preset, forward starts at the first and back at the last.
    if (i >= 0 && i < total)
        k = (direction + total + i) % total;
    else
        k = direction > 0 ? 0 : total - 1;

    total = kNumFactoryFxPresets + (int) processor.userFxPresets.size();
    if (k >= 0 && k < total)
    {
        const int s = activeFxSlot > 0 ? 1 : 0;
        FxSlotValues values = k < kNumFactoryFxPresets ? FxPresets::factoryValues (k)
                                                       : processor.userFxPresets[(size_t) (k - kNumFactoryFxPresets)].values;
        // Forcing the enabled value switches the slot on, even if the preset was saved with it
        // off.
        values[FxSlotValues::Enabled] = 1.0f;
        processor.applyFxSlotValues (s, values);
        // The index is stored together with the preset generation, after the values are applied,
        // so the stamp is the generation as it stands then.
        processor.lastFxPresetIndex[s] = k;
        processor.fxPresetStamp[s] = processor.presetGeneration.load();
    }

    showViewNow();
}

void VeloraReverbAudioProcessorEditor::handleDiceClick (int sides)
{
    padlocksShown = true;
    processor.rollDice (sides);
    showCurrentPresetName();

    if (! processor.diceFxTipShown)
    {
        // The flag lives in the processor, so a newly opened editor on the same instance does not
        // repeat the tip. The first roll uses it up even when both FX are on and no tip appears.
        processor.diceFxTipShown = true;
        const bool fx1 = param (ParamId::fxEnabled) > 0.5f;
        const bool fx2 = param (ParamId::fx2Enabled) > 0.5f;
        if (! (fx1 && fx2))
            diceFxTip.showTip (fx1, fx2);
    }

    if (diceClickStreak.first == sides)
    {
        // The value before the increment is tested. The first click on a die stores 1, so the
        // eleventh finds 10 and opens the egg. The reset to 0 makes the next egg take eleven more
        // clicks, and a click on another die starts its own count at 1.
        const int before = diceClickStreak.second++;
        if (before >= 10)
        {
            diceClickStreak.second = 0;
            showEasterEggPopup (sides == 4 ? 6 : (sides == 6 ? 7 : 8));
        }
    }
    else
    {
        diceClickStreak = { sides, 1 };
    }

    showViewNow();
}
