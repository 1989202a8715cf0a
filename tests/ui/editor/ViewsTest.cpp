// updateViewVisibility: which controls show for each view (main, ducker set-up, algorithm lab, FX view) and slot.
#include "tests/support/EditorFixture.h"

using editor_test::EditorFixture;

// Checks which controls the editor shows, dims or ticks for a given view and FX slot. Most tests
// write the editor's view flags and parameters straight, call the update method themselves and
// read the controls back, so no refresh tick is involved. The last two instead go through the
// buttons' click handlers and showViewNow, where the controls, the tabs and the canvas state must
// agree at once. Cases within a test share one editor, so each case has to set everything it
// depends on.
class ViewsTest : public EditorFixture
{
protected:
    void apply (bool fxView, bool ducker, bool lab, int slot)
    {
        // All four flags are written on every call, so nothing carries over from the row before.
        editor->fxViewOpen = fxView;
        editor->duckerSetupOpen = ducker;
        editor->algoLabOpen = lab;
        editor->activeFxSlot = slot;
        editor->updateViewVisibility();
    }
};

TEST_F (ViewsTest, ViewRulesTable)
{
    // Each row gives three input flags and the visibility expected of five groups. The FX view
    // beats both gear flags, and the ducker beats the lab.
    auto& e = *editor;
    // Which group of controls shows in which view: N normal, D ducker set-up, L algorithm lab, F FX view.
    struct Row
    {
        const char* view;
        bool fxView, ducker, lab;
        bool reverb, preDelayRow, duckerRow, macroRow, fxViewOnly;
    };
    // The rows run in this order on one editor, so the ducker knobs are shown, hidden by "lab" and
    // shown again by "ducker wins over lab". That covers the way back as well as the first change.
    const Row rows[] = {
        { "normal", false, false, false, true, true, false, false, false },
        { "ducker", false, true, false, true, false, true, false, false },
        { "lab", false, false, true, true, false, false, true, false },
        { "ducker wins over lab", false, true, true, true, false, true, false, false },
        { "fx view", true, false, false, false, false, false, false, true },
        { "fx view with gear flags", true, true, true, false, false, false, false, true },
    };
    // Each group holds pointers into the live editor. A new control belongs in the list of its
    // group, or no row checks it.
    const std::initializer_list<juce::Component*> reverb = {
        &e.algoKnob, &e.bankSwitch, &e.duckerGear, &e.algoLabGear, &e.charSlider, &e.dryLevelKnob,
        &e.reverbLevelKnob, &e.duckingKnob, &e.decayKnob, &e.decaySyncToggle, &e.decayDivBox, &e.panner,
        &e.panTargets[0], &e.panTargets[1], &e.panTargets[2], &e.gainKnob, &e.gainMatchButton };
    const std::initializer_list<juce::Component*> preDelayRow = { &e.preDelayKnob, &e.preDelaySyncToggle,
                                                                  &e.preDelayDivBox, &e.earlyKnob, &e.lateKnob };
    const std::initializer_list<juce::Component*> duckerRow = { &e.duckThreshKnob, &e.duckRangeKnob, &e.duckReleaseKnob };
    const std::initializer_list<juce::Component*> macroRow = { &e.macroKnobs[0], &e.macroKnobs[1], &e.macroKnobs[2] };
    // From the arrays kept per slot only FX 1's entries are listed, because the loop applies each
    // row with slot 0.
    const std::initializer_list<juce::Component*> fxViewOnly = {
        &e.signalPath, &e.lfoScope, &e.placeButtons[0], &e.placeButtons[1], &e.placeButtons[2],
        &e.fxPresetPrevButton, &e.fxPresetNameButton, &e.fxPresetNextButton, &e.fxPresetSaveButton,
        &e.fxBackPill, &e.viewTabs[0], &e.viewTabs[1], &e.fxViewLevel[0], &e.viewSyncButtons[0],
        &e.viewDivisionBoxes[0], &e.fxKnobs[0][0], &e.fxKnobs[0][3] };
    // Never touched by the view rules.
    const std::initializer_list<juce::Component*> always = { &e.preampModelBox, &e.highPassKnob, &e.widthKnob,
                                                             &e.stripTabs[0], &e.stripTabs[1], &e.lfoLed,
                                                             &e.fxControlButton, &e.presetNameButton };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.view);
        apply (r.fxView, r.ducker, r.lab, 0);
        for (auto* c : reverb) EXPECT_EQ (c->isVisible(), r.reverb) << c->getName();
        for (auto* c : preDelayRow) EXPECT_EQ (c->isVisible(), r.preDelayRow);
        for (auto* c : duckerRow) EXPECT_EQ (c->isVisible(), r.duckerRow);
        for (auto* c : macroRow) EXPECT_EQ (c->isVisible(), r.macroRow);
        for (auto* c : fxViewOnly) EXPECT_EQ (c->isVisible(), r.fxViewOnly) << c->getName();
        for (auto* c : always) EXPECT_TRUE (c->isVisible()) << c->getName();
        EXPECT_EQ (e.fxControlButton.isOpen, r.fxView);
        // The gears show which set-up is really visible, not the raw flags. With ducker and lab
        // both set, the ducker gear is on and the lab gear off; with the FX view open, both are
        // off.
        EXPECT_EQ (e.duckerGear.getToggleState(), ! r.fxView && r.ducker);
        EXPECT_EQ (e.algoLabGear.getToggleState(), ! r.fxView && ! r.ducker && r.lab);
    }
}

TEST_F (ViewsTest, OnlyTheActiveSlotsControlsShowInBothViews)
{
    // The strip's controls follow the slot alone, while the FX view's controls need the view open
    // and their slot active. With the FX view closed and slot 1 active, fxStripLevel[1] shows but
    // fxViewLevel[1] does not.
    auto& e = *editor;
    for (bool fxView : { false, true })
        for (int slot : { 0, 1 })
        {
            SCOPED_TRACE (juce::String (fxView ? "fx view, slot " : "main, slot ") + juce::String (slot));
            apply (fxView, false, false, slot);
            for (int s = 0; s < 2; ++s)
            {
                const bool active = s == slot;
                EXPECT_EQ (e.fxOnOff[s].isVisible(), active);
                EXPECT_EQ (e.fxTypeSelectors[s].isVisible(), active);
                EXPECT_EQ (e.waveButtons[s].isVisible(), active);
                EXPECT_EQ (e.fxStripLevel[s].isVisible(), active);
                EXPECT_EQ (e.stripSyncButtons[s].isVisible(), active);
                EXPECT_EQ (e.stripDivisionBoxes[s].isVisible(), active);
                EXPECT_EQ (e.fxViewLevel[s].isVisible(), fxView && active);
                EXPECT_EQ (e.viewSyncButtons[s].isVisible(), fxView && active);
                EXPECT_EQ (e.viewDivisionBoxes[s].isVisible(), fxView && active);
                for (auto& k : e.fxKnobs[s])
                    EXPECT_EQ (k.isVisible(), fxView && active);
            }
        }
}

TEST_F (ViewsTest, EasterEggBannerButtonOnlyForAlgorithm11OfTheClassicBank)
{
    struct Case
    {
        float bank, algo;
        bool fxView, shown;
    };
    // The button needs bank 0, a closed FX view and an algo index of 10 or more. Index 10 is
    // algorithm 11; 15 must count like 10, while 9 is one short.
    const Case cases[] = { { 0, 10, false, true }, { 0, 10, true, false }, { 1, 10, false, false },
                           { 0, 9, false, false }, { 0, 15, false, true } };
    for (const auto& c : cases)
    {
        set ("algoBank", c.bank);
        // Storing into the raw atomic bypasses the parameter's own range handling, so the view
        // code really reads 15.
        processor->parameterTree.getRawParameterValue ("algo")->store (c.algo);   // out of range on purpose
        apply (c.fxView, false, false, 0);
        EXPECT_EQ (editor->egg5Button.isVisible(), c.shown) << c.bank << " " << c.algo << " " << c.fxView;
    }
}

TEST_F (ViewsTest, RingBoxesAndStyleSelectorFollowTypeAndStyle)
{
    auto& e = *editor;
    struct Case
    {
        int type, filterStyle;
        bool pitchRow, bloom, style;
    };
    // The filter style matters for type 4 only: style 1 brings the pitch row, the bloom box and
    // the style selector, style 2 leaves out the pitch row. The ring modulator is the one type
    // here with boxes but no style selector.
    const Case cases[] = {
        { 5, 0, true, true, false },    // ring modulator
        { 4, 1, true, true, true },     // Overtone filter
        { 4, 2, false, true, true },    // Dawn filter
        { 7, 0, false, true, true },    // flanger
        { 9, 0, false, true, true },    // phaser
        { 11, 0, false, false, true },  // gate
        { 6, 0, false, false, false },  // choir
        { 0, 0, false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        set ("fx2Type", (float) c.type);
        set ("fx2FilterStyle", (float) c.filterStyle);
        apply (true, false, false, 1);
        // ringCombos holds four boxes per slot, 0 to 3 for FX 1 and 4 to 7 for FX 2. The first
        // three of a slot form the pitch row and the fourth is the bloom box.
        EXPECT_EQ (e.ringCombos[4].isVisible(), c.pitchRow);
        EXPECT_EQ (e.ringCombos[5].isVisible(), c.pitchRow);
        EXPECT_EQ (e.ringCombos[6].isVisible(), c.pitchRow);
        EXPECT_EQ (e.ringCombos[7].isVisible(), c.bloom);
        EXPECT_EQ (e.fxStyleSelectors[1].isVisible(), c.style);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE (e.ringCombos[i].isVisible());   // FX 1's boxes stay hidden while FX 2 is open
        EXPECT_FALSE (e.fxStyleSelectors[0].isVisible());
    }
    apply (false, false, false, 1);
    for (auto& box : e.ringCombos)
        EXPECT_FALSE (box.isVisible());
}

TEST_F (ViewsTest, SwitchedOffSlotDimsItsKnobsAndUnusedKeyIsFainter)
{
    auto& e = *editor;
    set ("fxType", 5.0f);
    set ("fxEnabled", 0.0f);
    set ("fxRingPitch", 0.0f);   // Follow Notes: no key used
    pump();
    apply (true, false, false, 0);
    EXPECT_NEAR (e.fxKnobs[0][0].getAlpha(), 0.45f, 0.005f);   // alphas are stored in 8 bits
    EXPECT_NE (e.fxKnobs[0][0].getCachedComponentImage(), nullptr);
    // The two dimming factors multiply: 0.45 for the slot being off times 0.38 for the unused key
    // gives 0.171. An 8-bit alpha moves in steps of about 0.004, hence the tolerance of 0.005.
    EXPECT_NEAR (e.ringCombos[1].getAlpha(), 0.45f * 0.38f, 0.005f);

    set ("fxEnabled", 1.0f);
    set ("fxRingPitch", 4.0f);   // Fixed Note uses the key
    pump();
    apply (true, false, false, 0);
    // Full opacity is stored exactly in 8 bits, so these comparisons need no tolerance.
    EXPECT_FLOAT_EQ (e.fxKnobs[0][0].getAlpha(), 1.0f);
    EXPECT_EQ (e.fxKnobs[0][0].getCachedComponentImage(), nullptr);
    EXPECT_FLOAT_EQ (e.ringCombos[1].getAlpha(), 1.0f);
}

TEST_F (ViewsTest, FreeLfoShowsThePhiDivisionAndSyncedShowsItsOwnAgain)
{
    auto& e = *editor;
    set ("fxLfoDiv", 3.0f);
    pump();
    set ("fxLfoSync", 0.0f);
    e.updateLfoDivisionBoxes();
    EXPECT_EQ (e.stripDivisionBoxes[0].getSelectedItemIndex(), 12);
    EXPECT_EQ (e.viewDivisionBoxes[0].getSelectedItemIndex(), 12);
    // The boxes may only display entry 12. If that selection were written back, the parameter
    // would read 12 and the user's division would be lost when sync returns.
    EXPECT_EQ ((int) raw ("fxLfoDiv"), 3);   // the parameter keeps its own value

    set ("fxLfoSync", 1.0f);
    e.updateLfoDivisionBoxes();
    EXPECT_EQ (e.stripDivisionBoxes[0].getSelectedItemIndex(), 3);
    EXPECT_EQ (e.viewDivisionBoxes[0].getSelectedItemIndex(), 3);
    EXPECT_EQ ((int) raw ("fxLfoDiv"), 3);
}

// Every frame shows one view whole: right after construction, a gear click or a slot tab click the controls, the
// tabs and the canvas already agree, before any refresh tick.
TEST_F (ViewsTest, ViewsAreWholeRightAfterConstructionAndEveryViewChange)
{
    auto& e = *editor;
    // Compares the three knob rows with the canvas state, which is computed separately. The canvas
    // must report an extra row exactly when the ducker or macro knobs show.
    auto expectMainRow = [&e] (bool preDelayRow, bool duckerRow, bool macroRow)
    {
        for (auto* c : { &e.preDelayKnob, &e.earlyKnob, &e.lateKnob })
            EXPECT_EQ (c->isVisible(), preDelayRow);
        for (auto* c : { &e.duckThreshKnob, &e.duckRangeKnob, &e.duckReleaseKnob })
            EXPECT_EQ (c->isVisible(), duckerRow);
        for (auto& c : e.macroKnobs)
            EXPECT_EQ (c.isVisible(), macroRow);
        EXPECT_EQ (e.readCanvasState().duckerRow || e.readCanvasState().labRow, duckerRow || macroRow);
    };

    // Construction: the reverb view with its one knob row, no FX knob over the banner.
    {
        // Nothing has been applied yet, so this is the state the editor was opened with.
        SCOPED_TRACE ("after construction");
        expectMainRow (true, false, false);
        for (auto& slot : e.fxKnobs)
            for (auto& k : slot)
                EXPECT_FALSE (k.isVisible());
        EXPECT_TRUE (e.stripTabs[0].selected);
    }
    {
        SCOPED_TRACE ("ducker gear");
        // A real click flips the toggle before onClick runs. The silent setToggleState reproduces
        // that order without calling the handler twice.
        e.duckerGear.setToggleState (true, juce::dontSendNotification);
        e.duckerGear.onClick();
        expectMainRow (false, true, false);
    }
    {
        SCOPED_TRACE ("lab gear");
        e.algoLabGear.setToggleState (true, juce::dontSendNotification);
        // The ducker set-up is still open from the block before and would win over the lab, so
        // this handler also has to close it.
        e.algoLabGear.onClick();
        expectMainRow (false, false, true);
        EXPECT_FALSE (e.duckerGear.getToggleState());
    }
    {
        SCOPED_TRACE ("FX view, then the FX 2 tab");
        e.fxControlButton.onClick();
        // The tab clicked is the strip's, yet the FX view's tabs, signal path, accent colour,
        // knobs and preset name must all move to FX 2 with it.
        e.stripTabs[1].onClick();
        EXPECT_TRUE (e.viewTabs[1].selected);
        EXPECT_FALSE (e.viewTabs[0].selected);
        EXPECT_EQ (e.signalPath.activeSlot, 1);
        EXPECT_EQ (e.placeButtons[0].accent, juce::Colour (0xff2dd4bf));
        EXPECT_TRUE (e.fxKnobs[1][0].isVisible());
        EXPECT_FALSE (e.fxKnobs[0][0].isVisible());
        EXPECT_TRUE (e.fxPresetNameButton.getButtonText().startsWith ("FX 2:"));
    }
}

// Every padlock that shows can be seen and clicked: nothing lies over it, in any view.
TEST_F (ViewsTest, EveryShownPadlockIsTheControlUnderItsCentre)
{
    auto& e = *editor;
    struct ViewCase { const char* name; bool fxView, ducker, lab; int slot; };
    const ViewCase views[] = { { "normal", false, false, false, 0 }, { "ducker", false, true, false, 1 },
                               { "lab", false, false, true, 0 },     { "fx view", true, false, false, 0 },
                               { "fx view, slot 2", true, false, false, 1 } };
    for (const auto& v : views)
    {
        SCOPED_TRACE (v.name);
        e.fxViewOpen = v.fxView;
        e.duckerSetupOpen = v.ducker;
        e.algoLabOpen = v.lab;
        e.activeFxSlot = v.slot;
        // Set before showViewNow, which is what brings the padlocks into view.
        e.padlocksShown = true;
        e.showViewNow();

        std::vector<PadlockButton*> locks;
        // Both sets go into one list, so a failure's index at or beyond e.padlocks.size() means a
        // padlock of the FX view.
        for (auto& p : e.padlocks)
            locks.push_back (p.get());
        for (auto& p : e.fxViewPadlocks)
            locks.push_back (p.get());
        int shown = 0;
        for (size_t i = 0; i < locks.size(); ++i)
        {
            if (! locks[i]->isVisible())
                continue;
            ++shown;
            const auto centre = locks[i]->getBounds().getCentre();
            // getComponentAt returns the frontmost visible component at a point, so a control
            // lying over the padlock would be returned instead. The centre is in the parent's
            // coordinates, which fits as long as the padlocks are direct children of the canvas.
            EXPECT_EQ (e.canvas.getComponentAt (centre), locks[i]) << "padlock " << i;
        }
        // Without this, a view showing no padlocks would pass with nothing checked; at least four
        // must show.
        EXPECT_GT (shown, 3);
    }
    // The pan padlock in particular, on the 3D panner's card.
    e.fxViewOpen = false;
    // padlocksShown is still true and both gear flags are false from the last case, so closing the
    // FX view gives the normal view.
    e.showViewNow();
    EXPECT_TRUE (e.padlocks[VeloraReverbAudioProcessor::LockPan]->isVisible());
}
