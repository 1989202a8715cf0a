/*
 * Exercises the effect slot's buttons, menus and LFO displays without opening a window or a popup.
 * Mouse events are built by hand, menu choices are passed straight to the callback a selector
 * hands out, and painting goes into an offscreen image. Tests of parameter writes pair a processor
 * with a gesture log; the log is created after the set-up writes, or cleared after them, so that
 * it holds just what the control wrote. Item numbers in the menus are one higher than the value
 * written, and 0 stands for a dismissed menu.
 */
#include "ControlsTestSupport.h"
#include "ui/controls/FxButtons.h"
#include "ui/controls/FxTexts.h"
#include "ui/controls/LfoDisplays.h"

using namespace controls_test;
using juce::ModifierKeys;

namespace
{
// Tallies the two outcomes of a press separately, so a test can tell an alternate press from a
// click and also catch a press that fires both.
struct Counts
{
    int alternate = 0, click = 0;
};

// A template because onRightClick belongs to the concrete button classes and not to juce::Button.
// The lambdas keep a reference to c, so c must be alive for as long as the button can still be
// pressed.
template <typename ButtonType>
void wire (ButtonType& b, Counts& c)
{
    b.onRightClick = [&c] { ++c.alternate; };
    b.onClick = [&c] { ++c.click; };
}

// Blank means fully transparent: a single pixel with any alpha counts as drawn, even a black one.
// This suits the ARGB images from render, which start out clear.
bool imageIsBlank (const juce::Image& img)
{
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (img.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

juce::Image render (juce::Component& c)
{
    // The image takes the component's size, so setSize must have been called first. Clearing it to
    // transparent is what lets imageIsBlank recognise a paint that drew nothing.
    juce::Image img (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (img);
    // Passing true ignores the component's own alpha level, so a dimmed control is still drawn at
    // full strength.
    c.paintEntireComponent (g, true);
    return img;
}
} // namespace

TEST (FxSlotTab, AlternatePressesCallOnRightClickAndNeverClick)
{
    const ModifierKeys alternates[] = { rightButton(), leftWith (ModifierKeys::shiftModifier),
                                        leftWith (ModifierKeys::ctrlModifier), leftWith (ModifierKeys::altModifier) };
    for (auto mods : alternates)
    {
        // A fresh tab and fresh counts for each modifier, so a state left by one press cannot hide
        // or cause a failure in the next.
        FxSlotTabButton tab ("FX 2", true);
        tab.setSize (60, 24);
        Counts c;
        wire (tab, c);
        pressAndRelease (tab, { 10, 10 }, mods);
        EXPECT_EQ (c.alternate, 1) << mods.getRawFlags();
        EXPECT_EQ (c.click, 0) << mods.getRawFlags();
        // An alternate press must not leave the button held down, or it would stay drawn as
        // pressed.
        EXPECT_FALSE (tab.isDown());
    }

    FxSlotTabButton tab ("FX 1", false);
    Counts c;
    wire (tab, c);
    tab.setSize (60, 24);
    // JUCE lets a button enter its down state only while it is visible, and components start out
    // invisible; without this the isDown check below would fail.
    tab.setVisible (true);
    tab.mouseDown (mouseAt (tab, { 10, 10 }, leftButton()));
    EXPECT_EQ (c.alternate, 0);
    EXPECT_TRUE (tab.isDown()) << "a plain press is the button's own press";
    // mouseUp is protected in juce::Button but public in juce::Component. The call is virtual, so
    // the button's own handler still runs through the cast.
    static_cast<juce::Component&> (tab).mouseUp (mouseAt (tab, { 10, 10 }, {}));
    EXPECT_EQ (c.click, 1);
    EXPECT_EQ (tab.getName(), "FX 1");
    EXPECT_TRUE (tab.getTooltip().startsWith ("FX 1 Slot:"));
}

TEST (FxToggleBox, RightClickDoesNotToggle)
{
    FxToggleBoxButton box (false);
    box.setSize (60, 22);
    Counts c;
    wire (box, c);
    pressAndRelease (box, { 5, 5 }, rightButton());
    EXPECT_EQ (c.alternate, 1);
    EXPECT_FALSE (box.getToggleState());
    pressAndRelease (box, { 5, 5 }, leftButton());
    EXPECT_TRUE (box.getToggleState()) << "a plain click toggles";
    EXPECT_EQ (c.alternate, 1);
    // The text still reads OFF although the box is now on, so the state has to be read from
    // getToggleState and not from the text.
    EXPECT_EQ (box.getButtonText(), "OFF");
    EXPECT_TRUE (box.getClickingTogglesState());
}

TEST (FxPlaceButton, TooltipIndexIsClampedAtBothEnds)
{
    FxPlaceButton low (-1), high (7), dry (1);
    EXPECT_EQ (low.getTooltip(), juce::String (kFxPlaceTips[0]));
    EXPECT_EQ (high.getTooltip(), juce::String (kFxPlaceTips[2]));
    EXPECT_EQ (dry.getTooltip(), juce::String (kFxPlaceTips[1]));
    // The name keeps the raw number it was given; the clamping applies to the table lookup for the
    // tooltip, not to the name.
    EXPECT_EQ (high.getName(), "FxPlace7");
    high.setSize (60, 20);
    EXPECT_FALSE (imageIsBlank (render (high))); // paints BOTH rather than reading past the table
}

//======================================================================================================================
TEST (FxTypeSelector, MenuChoiceWritesTypeAndItsDefaultsEachInItsOwnGesture)
{
    // The result is the type plus one, so 9 writes type 8. The order is pinned too: the type goes
    // first, then its defaults. The gate (12) writes Mod twice, 50 and then 30, and so ends at 30.
    // Each write has its own begin and end.
    struct Case { int result; bool fx2; juce::StringArray expected; };
    const Case cases[] = {
        { 9, false, { "begin fxType", "set fxType=8.00", "end fxType", "begin fxMod", "set fxMod=16.00", "end fxMod" } },
        { 12, false, { "begin fxType", "set fxType=11.00", "end fxType", "begin fxMod", "set fxMod=50.00", "end fxMod",
                       "begin fxTune", "set fxTune=50.00", "end fxTune", "begin fxMod", "set fxMod=30.00", "end fxMod" } },
        { 6, true, { "begin fx2Type", "set fx2Type=5.00", "end fx2Type", "begin fx2Mod", "set fx2Mod=50.00", "end fx2Mod",
                     "begin fx2Tune", "set fx2Tune=37.50", "end fx2Tune" } },
    };

    for (const auto& c : cases)
    {
        ParamsProcessor proc;
        // 73 and 12 match none of the defaults in the table, so every default written here is a
        // real change of value.
        proc.set (c.fx2 ? "fx2Mod" : "fxMod", 73.0f);
        proc.set (c.fx2 ? "fx2Tune" : "fxTune", 12.0f);
        FxTypeSelectorButton selector (proc.state, c.fx2);
        GestureLog log (proc);
        selector.makeMenuCallback() (c.result);

        EXPECT_EQ (log.events.joinIntoString (" | "), c.expected.joinIntoString (" | ")) << c.result;
    }
}

TEST (FxTypeSelector, RechoosingTheSameTypeWritesItsDefaultsAgain)
{
    // The slot already holds type 8 and item 9 chooses it again. Skipping the write because the
    // type is unchanged would leave Mod at 77 instead of returning it to 16.
    ParamsProcessor proc;
    proc.set ("fxType", 8.0f);
    proc.set ("fxMod", 77.0f);
    FxTypeSelectorButton selector (proc.state, false);
    selector.makeMenuCallback() (9);
    EXPECT_FLOAT_EQ (proc.raw ("fxMod"), 16.0f);
}

TEST (FxTypeSelector, DismissedMenuOrVanishedButtonWritesNothing)
{
    ParamsProcessor proc;
    GestureLog log (proc);
    auto selector = std::make_unique<FxTypeSelectorButton> (proc.state, false);
    EXPECT_EQ (selector->getName(), "FxTypeSelector");
    auto callback = selector->makeMenuCallback();
    // 0 is what JUCE reports for a dismissed menu. 13 is one past the last item, as item 12 is
    // type 11. None of the three may be clamped into a real type.
    callback (0);
    callback (13);
    callback (-1);
    EXPECT_TRUE (log.events.isEmpty());

    // A popup can outlive the button that opened it, so the callback has to notice that its button
    // is gone and do nothing. Item 9 is a valid choice, which leaves the missing button as the
    // sole reason for the silence.
    selector.reset();
    callback (9);
    EXPECT_TRUE (log.events.isEmpty());
    EXPECT_FLOAT_EQ (proc.raw ("fxType"), 0.0f);
}

TEST (FxTypeMenu, CalloutStaysBesideTheMenuAndWithinItsHeight)
{
    const juce::Rectangle<int> menu (100, 200, 260, 312);
    // The callout starts 8 px right of the menu: 100 + 260 + 8 = 368. It is centred on its row,
    // with 59 being half its height of 118.
    const auto middle = FxTypeMenuItemComponent::calloutBoundsFor ({ 100, 300, 256, 26 }, menu);
    EXPECT_EQ (middle, juce::Rectangle<int> (368, 300 + 13 - 59, 320, 118));

    // Centred on this row it would span 440 to 558, past the menu's bottom at 512, so it is moved
    // up until the bottoms meet.
    const auto last = FxTypeMenuItemComponent::calloutBoundsFor ({ 100, 486, 256, 26 }, menu);
    EXPECT_EQ (last.getBottom(), menu.getBottom());

    // Centring would put the top at 200 + 13 - 59 = 154, above the menu, so it is moved down to
    // 200.
    const auto first = FxTypeMenuItemComponent::calloutBoundsFor ({ 100, 200, 256, 26 }, menu);
    EXPECT_EQ (first.getY(), menu.getY());

    // A menu 80 px high cannot hold a callout of 118. The top edge wins: the centred position of
    // 184 becomes 200.
    const auto shortMenu = FxTypeMenuItemComponent::calloutBoundsFor ({ 100, 230, 256, 26 }, { 100, 200, 260, 80 });
    EXPECT_EQ (shortMenu.getY(), 200);

    FxTypeMenuItemComponent row (4, true);
    int w = 0, h = 0;
    row.getIdealSize (w, h);
    EXPECT_EQ (w, 256);
    EXPECT_EQ (h, 26);
    row.timerCallback(); // not highlighted, no callout
    EXPECT_EQ (row.callout, nullptr);
}

//======================================================================================================================
TEST (FxStyleSelector, WritesTheStyleOnlyWhileTheSlotKeepsTheFamilyTheMenuWasOpenedFor)
{
    ParamsProcessor proc;
    proc.set ("fx2Type", 7.0f); // flanger
    FxStyleSelectorButton selector (proc.state, true);
    EXPECT_EQ (selector.getName(), "Fx2StyleSelector");
    EXPECT_EQ (selector.currentFamily(), 1);
    // The callback remembers family 1, the flanger, and compares it with the slot's family when a
    // choice arrives. Without that check, a flanger style number would be written for an effect
    // the menu was not opened for.
    auto callback = selector.makeMenuCallback (1);

    proc.set ("fx2Type", 8.0f); // the user switched to the chorus while the menu was open
    GestureLog log (proc);
    callback (3);
    EXPECT_TRUE (log.events.isEmpty());

    // Back on the flanger the same callback works again, so the earlier mismatch did not use it
    // up. Item 3 writes style 2. The log is cleared because it was already listening during this
    // set.
    proc.set ("fx2Type", 7.0f);
    log.events.clear();
    callback (3);
    EXPECT_EQ (log.events.joinIntoString (" | "), "begin fx2FlangerStyle | set fx2FlangerStyle=2.00 | end fx2FlangerStyle");

    log.events.clear();
    callback (0);
    EXPECT_TRUE (log.events.isEmpty());
}

TEST (FxStyleSelector, VanishedButtonWritesNothing)
{
    ParamsProcessor proc;
    proc.set ("fxType", 9.0f);
    auto selector = std::make_unique<FxStyleSelectorButton> (proc.state, false);
    // The family is read while the button still exists. Item 2 would be a valid phaser style, so
    // the empty log below is due to the button being gone.
    auto callback = selector->makeMenuCallback (selector->currentFamily());
    selector.reset();
    GestureLog log (proc);
    callback (2);
    EXPECT_TRUE (log.events.isEmpty());
}

TEST (FxStyleSelector, TypeWithoutStylesDrawsNothing)
{
    ParamsProcessor proc;
    proc.set ("fxType", 3.0f);
    FxStyleSelectorButton selector (proc.state, false);
    selector.setSize (150, 22);
    // -1 marks a type without styles, and the button then paints nothing at all. The same button
    // draws again once the type becomes 11, so the family is looked up from the current parameter
    // and not kept from construction.
    EXPECT_EQ (selector.currentFamily(), -1);
    EXPECT_TRUE (imageIsBlank (render (selector)));

    proc.set ("fxType", 11.0f);
    EXPECT_EQ (selector.currentFamily(), 4);
    EXPECT_FALSE (imageIsBlank (render (selector)));
}

//======================================================================================================================
TEST (WaveShapeButton, MenuItemNWritesWaveNMinusOneAndNothingOnceGone)
{
    ParamsProcessor proc;
    auto button = std::make_unique<SmoothWaveShapeButton> (proc.state, true);
    EXPECT_EQ (button->getName(), "SmoothWaveShapeBtn2");
    auto callback = button->makeMenuCallback();
    GestureLog log (proc);
    callback (5);
    EXPECT_EQ (log.events.joinIntoString (" | "), "begin fx2LfoWave | set fx2LfoWave=4.00 | end fx2LfoWave");

    log.events.clear();
    // Two cases share the check below: a dismissed menu while the button lives, and a valid item
    // after it is destroyed.
    callback (0);
    button.reset();
    callback (3);
    EXPECT_TRUE (log.events.isEmpty());
}

TEST (WaveShapeButton, FreeRunningLfoAlwaysShowsThePhiWave)
{
    ParamsProcessor proc;
    SmoothWaveShapeButton button (proc.state, false);
    proc.set ("fxLfoWave", 3.0f);
    EXPECT_EQ (button.shownWave(), 3);
    // With sync off the wave parameter, still 3 here, is overridden for display. Index 17 is the
    // menu's wave 18, the first of the PHI waves.
    proc.set ("fxLfoSync", 0.0f);
    EXPECT_EQ (button.shownWave(), 17);
}

TEST (WaveShapeButton, LivePhaseRepaintsOnlyWhenTheShownPictureMoves)
{
    ParamsProcessor proc;
    SmoothWaveShapeButton button (proc.state, false);

    // The return value says whether a repaint is needed. While the slot is off a moving phase does
    // not count, but a changed second argument does, since it alters the curve itself.
    EXPECT_FALSE (button.setLivePhase (0.1f, 0.0f)) << "slot off, same cycle: no repaint";
    EXPECT_FALSE (button.setLivePhase (0.2f, 0.0f));
    EXPECT_TRUE (button.setLivePhase (0.2f, 0.618034f)) << "a new cycle changes the drawn wave";

    proc.set ("fxEnabled", 1.0f);
    // Both arguments equal those of the previous call, so the changed on/off state alone must
    // trigger this repaint. After that each phase step counts, and a repeated phase does not.
    EXPECT_TRUE (button.setLivePhase (0.2f, 0.618034f)) << "switching on repaints";
    EXPECT_TRUE (button.setLivePhase (0.3f, 0.618034f));
    EXPECT_FALSE (button.setLivePhase (0.3f, 0.618034f));
}

TEST (WaveShapeMenu, PhiWavesAreRecognisedByNameAndIndicesAreClamped)
{
    const char* names[] = { "18. PHI Rounded Golden Ratio (1.618)", "19. PHI Contracting Vortex Spiral",
                            "20. PHI Lissajous Figure-8 Halo" };
    for (auto* n : names)
        EXPECT_TRUE (WaveShapeMenuItemComponent::isPhiWaveName (n));
    EXPECT_FALSE (WaveShapeMenuItemComponent::isPhiWaveName ("17. Smooth Random Walk (50% Center)"));

    // There are 20 waves, indices 0 to 19, so 25 becomes 19 and -3 becomes 0.
    WaveShapeMenuItemComponent high (25, false), low (-3, true);
    EXPECT_EQ (high.waveIndex, 19);
    EXPECT_EQ (low.waveIndex, 0);
}

//======================================================================================================================
TEST (LfoScope, ClickChoosesAWaveOnlyWithTheBpmLfoAndOutsideTheGateView)
{
    LfoScopeComponent scope;
    scope.setSize (300, 140);
    int clicks = 0;
    scope.onClick = [&clicks] { ++clicks; };

    // Sends just the release, with the press point fixed at (50, 50) and the drag flag given by
    // hand. The scope is 300 px wide, so a release at x = 400 lies outside it.
    auto release = [&scope] (juce::Point<float> p, bool dragged)
    { scope.mouseUp (mouseAt (scope, p, leftButton(), { 50, 50 }, dragged)); };

    release ({ 50, 50 }, false);
    EXPECT_EQ (clicks, 1);
    release ({ 50, 50 }, true);
    release ({ 400, 50 }, false);
    EXPECT_EQ (clicks, 1) << "drags and releases outside do nothing";

    scope.lfoSynced = false;
    release ({ 50, 50 }, false);
    // Sync is switched back on before the gate view is enabled, so each of the two conditions is
    // shown to block the click by itself.
    scope.lfoSynced = true;
    scope.gateMode = true;
    release ({ 50, 50 }, false);
    EXPECT_EQ (clicks, 1);
}

TEST (LfoScope, GateTransferCurveFollowsRatioAndFloor)
{
    struct Case { float in, threshold, floorDb; int style; float gain; };
    // Below the threshold, style 2 takes off 1.5 dB per dB and style 3 takes off 3 dB, down to the
    // floor. At -40 dB with a threshold of -30 that gives -15 and -30. At -50 dB style 3 would
    // reach -60 but stops at the floor of -20. The knee reaches 3 dB to either side of the
    // threshold, so the gain at -27 is exactly 0.
    const Case cases[] = {
        { -40.0f, -30.0f, -60.0f, 2, -15.0f },
        { -27.0f, -30.0f, -60.0f, 2, 0.0f },
        { -10.0f, -30.0f, -60.0f, 2, 0.0f },
        { -30.0f, -30.0f, -60.0f, 2, -1.5f * 9.0f / 12.0f },  // the soft knee
        { -50.0f, -30.0f, -20.0f, 3, -20.0f },
        { -40.0f, -30.0f, -60.0f, 3, -30.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (LfoScopeComponent::transferGainDb (c.in, c.threshold, c.floorDb, c.style), c.gain) << c.in;

    LfoScopeComponent scope;
    scope.setSize (155, 135); // pw = 120, ph = 100: n = 120 and input steps of 0.5 dB
    scope.gateMode = true;
    scope.gateStyle = 2;
    const auto pts = scope.gateCurvePoints();
    // 120 steps of 0.5 dB cover the range from -60 to 0 dB and need 121 points, counting both
    // ends.
    ASSERT_EQ (pts.size(), 121u);
    // The input is -60 + 40 * 0.5 = -40 dB and the output -40 - 15 = -55 dB, which is 5 dB above
    // the bottom of the plot. Threshold and floor are not set in this test, so the numbers rely on
    // the scope's defaults.
    const auto& at40 = pts[40]; // in = -40 dB
    EXPECT_FLOAT_EQ (at40.x, 10.5f + 20.0f * 120.0f / 60.0f);
    EXPECT_NEAR (at40.y, 124.5f - 100.0f * (-55.0f + 60.0f) / 60.0f, 1.0e-3f);
    for (size_t i = 66; i < pts.size(); ++i) // in >= -27 dB: on the unity diagonal
        EXPECT_NEAR (pts[i].y, 124.5f - 100.0f * (60.0f * (float) i / 120.0f) / 60.0f, 1.0e-3f);
}

TEST (LfoScope, EnvelopeTreatsAZeroHoldAsOneMillisecond)
{
    LfoScopeComponent scope;
    scope.setSize (200, 120);
    scope.gateMode = true;
    scope.gateStyle = 1;
    // Dividing the elapsed time by a hold of 0 would give infinite or undefined heights, and a
    // path cannot be drawn through such points.
    scope.gateHoldSeconds = 0.0f;
    for (auto& p : scope.gateCurvePoints())
        EXPECT_TRUE (std::isfinite (p.y));

    // The arguments are style, time, hold and release, in seconds. The gate opens at 0.033 s, so
    // 0.01 s still gives 0. Half way through the hold style 1 stands at 0.5^1.5, about 0.354,
    // while style 0 stays at 1 and is half way down 0.04 s into its 0.08 s release.
    EXPECT_FLOAT_EQ (LfoScopeComponent::envelopeLevel (0, 0.05f, 0.25f, 0.08f), 1.0f);
    EXPECT_NEAR (LfoScopeComponent::envelopeLevel (1, 0.033f + 0.125f, 0.25f, 0.08f), std::pow (0.5f, 1.5f), 1.0e-4f);
    EXPECT_NEAR (LfoScopeComponent::envelopeLevel (0, 0.033f + 0.25f + 0.04f, 0.25f, 0.08f), 0.5f, 1.0e-3f);
    EXPECT_FLOAT_EQ (LfoScopeComponent::envelopeLevel (0, 0.01f, 0.25f, 0.08f), 0.0f);
}

//======================================================================================================================
TEST (LfoLed, PictureAtSizeAveragesTwoByTwoBlocksWhileHalving)
{
    juce::Image src (juce::Image::ARGB, 4, 4, true);
    src.setPixelAt (0, 0, juce::Colour (0xff000000));
    src.setPixelAt (1, 0, juce::Colour (0xff040404));
    src.setPixelAt (0, 1, juce::Colour (0xff080808));
    src.setPixelAt (1, 1, juce::Colour (0xff0d0d0d));
    const auto half = LfoLedOrbitalComponent::pictureAtSize (src, 2);
    ASSERT_EQ (half.getWidth(), 2);
    // The block sums to 25; adding 2 to round and dividing by 4 gives 6. No single source pixel
    // has that value, so picking one pixel instead of averaging would fail.
    EXPECT_EQ (half.getPixelAt (0, 0).getRed(), (0 + 4 + 8 + 13 + 2) / 4);

    // Enlarging from 4 to 9 has no halving step; the result must still have exactly the requested
    // size.
    const auto big = LfoLedOrbitalComponent::pictureAtSize (src, 9);
    EXPECT_EQ (big.getWidth(), 9);
    EXPECT_EQ (big.getHeight(), 9);
}

TEST (LfoLed, GlowPictureAloneStillDrawsInCode)
{
    LfoLedOrbitalComponent led;
    led.setSize (22, 22);
    // A glow picture without its matching off picture is not enough for photo mode, so the LED
    // falls back to its drawn form and leaves the resized copies unfilled.
    led.photos[0].glow = juce::Image (juce::Image::ARGB, 64, 64, true);
    const auto img = render (led);
    EXPECT_FALSE (imageIsBlank (img));
    EXPECT_FALSE (led.resized[0][2].image.isValid()) << "photo mode never ran";

    // With the off picture present the LED switches to photo mode on the next paint and keeps a
    // copy scaled from 64 to its own 22 px, stored together with that size.
    led.photos[0].off = juce::Image (juce::Image::RGB, 64, 64, true);
    render (led);
    EXPECT_EQ (led.resized[0][0].size, 22);
    EXPECT_EQ (led.resized[0][0].image.getWidth(), 22);
}
