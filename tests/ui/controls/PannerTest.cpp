/*
 * Sends hand-made mouse events to the panner, the character slider and the algorithm knob and
 * checks the values and gestures that result. For the panner, a press chooses dragMode from its
 * position and modifiers, later drags work in that mode, and the release sets it back to 0.
 * Parameters live in a ParamsProcessor, and GestureLog records the begin, set and end calls in
 * order. The two slider classes are tested directly, without parameters.
 */
#include "ControlsTestSupport.h"
#include "ui/controls/MainPageControls.h"

using namespace controls_test;
using juce::ModifierKeys;

namespace
{
constexpr float R = Velora3DPannerWidget::kUnitRadius;

// Holds a fresh panner for each test. In its 330 x 130 px the TOP circle is centred at (58, 72)
// and the side view at (166, 72), the origins of the coordinates used below.
struct PannerFixture : public ::testing::Test
{
    PannerFixture() { panner.setSize (330, 130); }

    // Remembers the press point, because drag() must report it as the mouse-down position of the
    // same gesture.
    void click (juce::Point<float> p, ModifierKeys mods = leftButton())
    {
        down = p;
        panner.mouseDown (mouseAt (panner, p, mods));
    }
    void drag (juce::Point<float> p, ModifierKeys mods = leftButton())
    {
        panner.mouseDrag (mouseAt (panner, p, mods, down, true));
    }

    // Must stay above the panner: members are built in order of declaration and the panner's
    // initialiser uses proc.state. Destruction runs the other way, so the panner goes first.
    ParamsProcessor proc;
    Velora3DPannerWidget panner { proc.state };
    juce::Point<float> down;
};
} // namespace

TEST_F (PannerFixture, TopViewPlacesLeftRightAndFrontBackInsideTheUnitCircle)
{
    // Values away from zero make sure that the zeros after the press were really written.
    proc.set ("panX", 40.0f);
    proc.set ("panY", -40.0f);
    click ({ 58.0f, 72.0f });
    EXPECT_EQ (panner.dragMode, 1);
    EXPECT_NEAR (proc.raw ("panX"), 0.0f, 1.0e-3f);
    EXPECT_NEAR (proc.raw ("panY"), 0.0f, 1.0e-3f);

    // Two radii to the right lies beyond the circle: a drag that started in TOP is pulled back onto it.
    drag ({ 58.0f + 2.0f * R, 72.0f });
    EXPECT_NEAR (proc.raw ("panX"), 100.0f, 1.0e-3f);
    EXPECT_NEAR (proc.raw ("panY"), 0.0f, 1.0e-3f);

    // Up on screen is front. The point (1, 1) has length 1.414 and is scaled back to length 1, so
    // both parts become 0.7071.
    drag ({ 58.0f + R, 72.0f - R });
    EXPECT_NEAR (proc.raw ("panX"), 70.71f, 0.01f);
    EXPECT_NEAR (proc.raw ("panY"), 70.71f, 0.01f);

    // Length 0.56 is inside the circle, so the point is taken unchanged; below the centre means
    // back, hence -25.
    drag ({ 58.0f - 0.5f * R, 72.0f + 0.25f * R });
    EXPECT_NEAR (proc.raw ("panX"), -50.0f, 0.01f);
    EXPECT_NEAR (proc.raw ("panY"), -25.0f, 0.01f);
}

TEST_F (PannerFixture, APressTwoRadiiRightOfTheTopCentreLandsInTheSideView)
{
    // The same point that the drag in the test above pulled back to TOP. A press picks its view by
    // where it lands, while a drag stays in the view where it began.
    click ({ 58.0f + 2.0f * R, 72.0f });
    EXPECT_EQ (panner.dragMode, 2);
}

TEST_F (PannerFixture, TopWritesXThenYEachInItsOwnGesture)
{
    // The log has to exist before the press, or the gestures would go unrecorded.
    GestureLog log (proc);
    click ({ 58.0f + 0.5f * R, 72.0f - 0.5f * R });
    EXPECT_EQ (log.events.joinIntoString (" | "),
               "begin panX | set panX=50.00 | end panX | begin panY | set panY=50.00 | end panY");
}

TEST_F (PannerFixture, SideViewRangeShrinksWithLeftRightToStayInsideTheSphere)
{
    // Fully right leaves sqrt (1 - 1 * 1) = 0 for front/back, so panY is 0 although the press is
    // 0.8 radii off centre. Height still follows the mouse to 50.
    proc.set ("panX", 100.0f);
    click ({ 166.0f + 0.8f * R, 72.0f - 0.5f * R });
    EXPECT_EQ (panner.dragMode, 2);
    EXPECT_NEAR (proc.raw ("panY"), 0.0f, 1.0e-3f);
    EXPECT_NEAR (proc.raw ("panZ"), 50.0f, 0.01f);

    proc.set ("panX", 60.0f); // the front/back range shrinks to +-80 %
    // With panX at 0.6 the limit is sqrt (1 - 0.36) = 0.8, and a press on the rim lands exactly
    // there.
    click ({ 166.0f + R, 72.0f });
    EXPECT_NEAR (proc.raw ("panY"), 80.0f, 0.01f);
    EXPECT_NEAR (proc.raw ("panZ"), 0.0f, 0.01f);
}

TEST_F (PannerFixture, ShiftDragWheelAndDoubleClickMoveHeightAndCentre)
{
    click ({ 300.0f, 5.0f }, leftWith (ModifierKeys::shiftModifier)); // anywhere with Shift: height mode
    EXPECT_EQ (panner.dragMode, 3);
    EXPECT_FLOAT_EQ (proc.raw ("panZ"), 0.0f);
    // The press alone left the height as it was. Moving 10 px up adds 15, so one pixel is worth
    // 1.5 %.
    drag ({ 300.0f, -5.0f });
    EXPECT_NEAR (proc.raw ("panZ"), 15.0f, 1.0e-3f);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    // A wheel step of 1.0 adds 45: 15 becomes 60, and the second step would give 105 but is held
    // at 100.
    panner.mouseWheelMove (mouseAt (panner, { 10, 10 }), wheel);
    EXPECT_NEAR (proc.raw ("panZ"), 60.0f, 1.0e-3f);
    panner.mouseWheelMove (mouseAt (panner, { 10, 10 }), wheel);
    EXPECT_FLOAT_EQ (proc.raw ("panZ"), 100.0f);

    panner.mouseUp (mouseAt (panner, { 10, 10 }));
    EXPECT_EQ (panner.dragMode, 0);

    // Shift held during a TOP drag switches it to height.
    click ({ 58.0f, 72.0f });
    drag ({ 58.0f, 52.0f }, leftWith (ModifierKeys::shiftModifier));
    EXPECT_NEAR (proc.raw ("panZ"), 100.0f, 1.0e-3f);
    proc.set ("panZ", 0.0f);
    // Height moves by the distance from the previous event, not from the press: 62 is 10 px below
    // the last 52, which gives -15, though it is still above the press at 72.
    drag ({ 58.0f, 62.0f }, leftWith (ModifierKeys::shiftModifier));
    EXPECT_NEAR (proc.raw ("panZ"), -15.0f, 1.0e-3f);

    GestureLog log (proc);
    // The press at the centre already put panX and panY at 0, yet all three axes are written, each
    // in its own gesture.
    panner.mouseDoubleClick (mouseAt (panner, { 58, 72 }));
    EXPECT_EQ (log.events.joinIntoString (" | "),
               "begin panX | set panX=0.00 | end panX | begin panY | set panY=0.00 | end panY | "
               "begin panZ | set panZ=0.00 | end panZ");
}

TEST_F (PannerFixture, PressOutsideBothViewsChangesNothingAndNeitherDoesItsDrag)
{
    // Set before the log starts, so this write does not count as an event.
    proc.set ("panX", 25.0f);
    GestureLog log (proc);
    click ({ 260.0f, 60.0f });
    EXPECT_EQ (panner.dragMode, 0);
    // This point lies inside the TOP circle. Nothing happens because the press left dragMode at 0,
    // and a drag does not pick a mode from its position.
    drag ({ 60.0f, 60.0f });
    click ({ 50.0f, 10.0f });
    drag ({ 60.0f, 60.0f });
    EXPECT_TRUE (log.events.isEmpty());
}

TEST (PannerReadout, RoundsHalfAwayFromZeroAndNamesTheSide)
{
    // The axes are 0 for left/right, 1 for back/front and 2 for height; v runs from -1 to 1.
    struct Case { int axis; float v; const char* text; juce::uint32 colour; };
    // The percentage is rounded before the side is named: 0.4 % becomes 0 and reads CENTER, 0.5 %
    // becomes 1. Only height has its own colours, and only away from ear level.
    const Case cases[] = {
        { 0, -0.004f, "CENTER", 0xffffffff },
        { 0, -0.005f, "LEFT 1 %", 0xffffffff },
        { 0, 0.005f, "RIGHT 1 %", 0xffffffff },
        { 0, 1.0f, "RIGHT 100 %", 0xffffffff },
        { 1, -0.25f, "BACK 25 %", 0xffffffff },
        { 1, 0.5f, "FRONT 50 %", 0xffffffff },
        { 1, 0.0f, "CENTER", 0xffffffff },
        { 2, 0.0f, "EAR LEVEL", 0xffffffff },
        { 2, 0.3f, "UP 30 %", 0xff38bdf8 },
        { 2, -0.125f, "DOWN 13 %", 0xfff59e0b },
    };
    for (const auto& c : cases)
    {
        const auto r = Velora3DPannerWidget::readoutFor (c.axis, c.v);
        EXPECT_EQ (r.text, juce::String (c.text)) << c.axis << " " << c.v;
        EXPECT_EQ (r.colour.getARGB(), c.colour) << c.text;
    }
}

TEST_F (PannerFixture, OrbitMovesTheDisplayedPositionWithinTheCube)
{
    proc.set ("panX", 80.0f);
    panner.orbitOffset[0] = 0.5f;
    panner.orbitOffset[2] = -0.25f;
    // The offsets are already set but count only while orbitActive is true.
    EXPECT_FLOAT_EQ (panner.displayedPosition().x, 0.8f);
    panner.orbitActive = true;
    // 0.8 + 0.5 = 1.3 is held at the cube's face, while z stays inside and takes its offset in
    // full.
    EXPECT_FLOAT_EQ (panner.displayedPosition().x, 1.0f);
    EXPECT_FLOAT_EQ (panner.displayedPosition().z, -0.25f);
}

//======================================================================================================================
TEST (CharacterSlider, ClicksSnapToTheNearestStopAndTiesKeepTheLowerOne)
{
    Clickable3PosSlider slider;
    slider.setRange (1.0, 3.0, 1.0);
    slider.setSize (1000, 40); // stops at x = 120.5, 499 and 871.5

    // start is the value before the press, so the cases that do nothing must keep it.
    struct Case { float x, y; double start, expected; bool dragging; };
    const Case cases[] = {
        { 499.0f, 30.0f, 1.0, 2.0, true },     // on a stop, lower part: click and keep dragging
        { 881.0f, 10.0f, 1.0, 3.0, false },    // upper part: a click without a drag
        { 309.75f, 30.0f, 3.0, 1.0, true },    // exactly midway between stops 1 and 2: the lower one
        { 120.5f, 1.0f, 2.0, 2.0, false },     // above the 4 % band: nothing
        { 990.0f, 30.0f, 1.0, 1.0, false },    // beyond the track's reach: nothing
    };
    for (const auto& c : cases)
    {
        // There is no release between the cases, so mouseDown itself must clear a dragging flag
        // left over from the case before.
        slider.setValue (c.start, juce::dontSendNotification);
        slider.mouseDown (mouseAt (slider, { c.x, c.y }, leftButton()));
        EXPECT_EQ (slider.getValue(), c.expected) << c.x;
        EXPECT_EQ (slider.dragging, c.dragging) << c.x;
    }

    slider.mouseDown (mouseAt (slider, { 499.0f, 30.0f }, leftButton()));
    // The limits that apply to a press do not apply here: x = 995 is past the reach and y = 5 is
    // in the upper part, yet a running drag goes to the nearest stop.
    slider.mouseDrag (mouseAt (slider, { 995.0f, 5.0f }, leftButton()));
    EXPECT_EQ (slider.getValue(), 3.0);
    slider.mouseUp (mouseAt (slider, { 995.0f, 5.0f }));
    EXPECT_FALSE (slider.dragging);
    slider.mouseDrag (mouseAt (slider, { 5.0f, 30.0f }, leftButton()));
    EXPECT_EQ (slider.getValue(), 3.0) << "no drag after release";
}

TEST (AlgorithmKnob, ClickOnTheNumeralRingSelectsTheNearestNumeral)
{
    ClickableAlgoRotarySlider knob;
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (0.0, 10.0, 1.0);
    // The sweep is 1.5 pi, or 270 degrees, leaving a gap at the bottom between numerals 0 and 10.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    knob.setSize (124, 124);

    const float rho = 60.0f; // (124 - 4) / 2
    const juce::Point<float> c (62.0f, 62.0f);
    // Centre of numeral k on a ring of 0.82 * 60 = 49.2 px. For k = 5 the angle is 2 pi, straight
    // up, at about (62, 12.8).
    auto numeralPoint = [&] (int k)
    {
        const float a = juce::MathConstants<float>::pi * 1.25f + 0.1f * (float) k * juce::MathConstants<float>::pi * 1.5f;
        return juce::Point<float> (c.x + 0.82f * rho * std::sin (a), c.y - 0.82f * rho * std::cos (a));
    };

    EXPECT_EQ (knob.numeralAt (numeralPoint (0)), 0);
    EXPECT_EQ (knob.numeralAt (numeralPoint (7).translated (2.0f, 1.0f)), 7);
    EXPECT_EQ (knob.numeralAt (c), -1) << "the knob body is a normal drag";
    // The point is (62, 110). Numerals 0 and 10 are nearest, about 35 px sideways and 13 px up, so
    // some 37 px away.
    EXPECT_EQ (knob.numeralAt (c.translated (0.0f, 0.8f * rho)), -1) << "the gap at the bottom is farther than 28 px";

    knob.mouseDown (mouseAt (knob, numeralPoint (4), leftButton()));
    EXPECT_EQ (knob.getValue(), 4.0);
}
