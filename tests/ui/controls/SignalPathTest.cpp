/*
 * Drives FxSignalPathComponent with presses, drags and releases and checks its geometry, its
 * callbacks and its tooltip. The fixture turns each callback into a short text in calls, so a test
 * can see both what was reported and that nothing else was. Where a chip is drawn follows from its
 * place, so tests set places first and ask for rectangles afterwards. A press on a chip becomes a
 * click or a move only on release, while the series/parallel switch reacts to the press itself.
 */
#include "ControlsTestSupport.h"
#include "ui/controls/FxSignalPathComponent.h"
#include "ui/controls/FxTexts.h"

using namespace controls_test;

namespace
{
struct SignalPathFixture : public ::testing::Test
{
    SignalPathFixture()
    {
        // The expected positions in the layout test are worked out from this size.
        path.setSize (776, 104);
        path.onChipClicked = [this] (int i) { calls.add ("chip " + juce::String (i)); };
        path.onLightClicked = [this] (int i) { calls.add ("light " + juce::String (i)); };
        path.onChipMoved = [this] (int i, int p) { calls.add ("move " + juce::String (i) + " to " + juce::String (p)); };
        path.onSerParToggled = [this] { calls.add ("serpar"); };
    }

    // Stores the press point, which dragTo() and release() pass on as the start of the gesture.
    void press (juce::Point<float> p) { down = p; path.mouseDown (mouseAt (path, p, leftButton())); }
    void dragTo (juce::Point<float> p) { path.mouseDrag (mouseAt (path, p, leftButton(), down, true)); }
    void release (juce::Point<float> p) { path.mouseUp (mouseAt (path, p, {}, down, true)); }

    FxSignalPathComponent path;
    juce::StringArray calls;
    juce::Point<float> down;
};
} // namespace

TEST_F (SignalPathFixture, ChipsSharingABoxSitEitherSideOfItsCentreWithTheSwitchBetween)
{
    // Edges of 7 px and gaps of 6 px take 2 * 7 + 2 * 6 = 26 px, so each of the three boxes is 250
    // px wide.
    const float bw = (776.0f - 26.0f) / 3.0f;
    // 7 + 256 + 125 = 388, the middle of the component. The chips sharing the box are then centred
    // at 320 and 456.
    const float middle = 7.0f + (bw + 6.0f) + bw / 2.0f;
    EXPECT_FLOAT_EQ (path.boxCentreX (1), middle);
    EXPECT_FLOAT_EQ (path.chipRect (0).getCentreX(), middle - 68.0f);
    EXPECT_FLOAT_EQ (path.chipRect (1).getCentreX(), middle + 68.0f);
    EXPECT_FLOAT_EQ (path.chipRect (0).getY(), 104.0f / 2.0f - 14.0f);
    EXPECT_TRUE (path.chipsShareBox());
    EXPECT_EQ (path.switchRect(), juce::Rectangle<float> (middle - 14.0f, 48.0f - 3.0f, 28.0f, 16.0f));

    // With the box no longer shared, the chip left behind moves to the centre of its box as well.
    path.chips[1].place = 2;
    EXPECT_FALSE (path.chipsShareBox());
    EXPECT_FLOAT_EQ (path.chipRect (1).getCentreX(), path.boxCentreX (2));
    EXPECT_FLOAT_EQ (path.chipRect (0).getCentreX(), middle);
}

TEST_F (SignalPathFixture, APressThatMovesLessThanFivePixelsIsAClickEvenIfItEndsOutside)
{
    // Place numbers are not column numbers: place 1 is the left column, while boxCentreX (1) is
    // the middle one.
    path.chips[1].place = 1; // FX 2 alone in DRY (left column)
    const auto chip = path.chipRect (1);
    press ({ chip.getX() + 60.0f, chip.getCentreY() });
    // A move of (3, 2) is about 3.6 px long, short of the 5 px that start a drag.
    dragTo ({ chip.getX() + 63.0f, chip.getCentreY() + 2.0f });
    EXPECT_FALSE (path.dragging);
    // No drag has begun, so the chip that was pressed gets the click, wherever the button is let
    // go.
    release ({ chip.getX() + 200.0f, chip.getCentreY() });
    EXPECT_EQ (calls.joinIntoString (","), "chip 1");
}

TEST_F (SignalPathFixture, LightClickSwitchesTheSlotInsteadOfSelectingIt)
{
    path.chips[1].place = 1;
    const auto light = path.lightCentre (1);
    // The offset (3, -4) is exactly 5 px from the light's centre, so the light must react beyond
    // its middle. It also lies on the chip, which must not report a click too.
    press (light.translated (3.0f, -4.0f));
    release (light.translated (3.0f, -4.0f));
    EXPECT_EQ (calls.joinIntoString (","), "light 1");
}

TEST_F (SignalPathFixture, DropsCountTwelvePixelsOfMarginAndIgnoreTheHomeBox)
{
    path.chips[1].place = 2; // FX 1 alone in REVERB, FX 2 in BOTH
    const auto chip = path.chipRect (0);
    const juce::Point<float> grab (chip.getX() + 50.0f, chip.getCentreY());

    press (grab);
    dragTo ({ 100.0f, 50.0f });
    EXPECT_TRUE (path.dragging);
    // 10 px outside the component is still within the margin, so the drop counts for the left box.
    release ({ -10.0f, 50.0f });
    EXPECT_EQ (calls.joinIntoString (","), "move 0 to 1");
    EXPECT_EQ (path.chips[0].place, 1);

    calls.clear();
    // The chip has moved, so its rectangle has to be asked for again before the next grab.
    const auto moved = path.chipRect (0);
    press ({ moved.getX() + 50.0f, moved.getCentreY() });
    dragTo ({ 40.0f, 50.0f });
    release ({ -20.0f, 50.0f });
    EXPECT_TRUE (calls.isEmpty()) << "20 px outside snaps back";
    EXPECT_EQ (path.chips[0].place, 1);

    press ({ moved.getX() + 50.0f, moved.getCentreY() });
    dragTo ({ moved.getX() + 20.0f, 80.0f });
    release ({ moved.getX() + 20.0f, 80.0f });
    EXPECT_TRUE (calls.isEmpty()) << "dropping on its own box does nothing";
    // Every release has to end the drag state, even when nothing was moved; -1 means that no chip
    // is held.
    EXPECT_EQ (path.dragChip, -1);
    EXPECT_FALSE (path.dragging);
}

TEST_F (SignalPathFixture, SerParSwitchTogglesOnlyWhileBothShareABox)
{
    // Taken while the chips share a box, so the later press tests the same spot after the switch
    // has stopped working.
    const auto hit = path.switchHitRect().getCentre();
    press (hit);
    EXPECT_TRUE (path.parallel);
    EXPECT_EQ (calls.joinIntoString (","), "serpar");
    release (hit);
    // The release must not toggle a second time.
    EXPECT_EQ (calls.size(), 1);

    path.chips[1].place = 1;
    calls.clear();
    press (hit);
    // The earlier setting survives while the chips are apart; only the switch is out of use.
    EXPECT_TRUE (path.parallel);
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (SignalPathFixture, TooltipFollowsWhatIsUnderTheMouse)
{
    // Read before any mouse event, this is the general text that mouseExit must bring back at the
    // end.
    const auto constructed = path.getTooltip();
    EXPECT_TRUE (constructed.startsWith ("Where each FX plays"));

    path.mouseMove (mouseAt (path, { path.boxCentreX (2), 20.0f })); // empty BOTH box
    EXPECT_EQ (path.getTooltip(), juce::String (kFxPlaceTips[2]) + "\nDrag FX 1 or FX 2 into this box to apply it here.");

    // The light lies on its chip, so the light's text must win over the chip's.
    path.mouseMove (mouseAt (path, path.lightCentre (1)));
    EXPECT_EQ (path.getTooltip(), "Switch FX 2 on or off");

    path.mouseMove (mouseAt (path, path.chipRect (0).getCentre().translated (20.0f, 0.0f)));
    EXPECT_EQ (path.getTooltip(), "FX 1: click to edit it, drag it to another place");

    path.mouseMove (mouseAt (path, path.switchHitRect().getCentre()));
    EXPECT_TRUE (path.getTooltip().startsWith ("SER: FX 1 plays into FX 2."));

    path.mouseExit (mouseAt (path, { -50.0f, -50.0f }));
    EXPECT_EQ (path.getTooltip(), constructed);
}
