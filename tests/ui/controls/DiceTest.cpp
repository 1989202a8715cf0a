/*
 * Checks the dice controls by calling their handlers, paint methods and timer callbacks directly,
 * so no test waits for real time or needs a window. Presses go in through the support header's
 * mouse helpers and come out as callback counts, toggle states or captions. Drawing is checked by
 * painting into transparent images and comparing pixels. The tip overlay is stepped one tick at a
 * time through its phases.
 */
#include "ControlsTestSupport.h"
#include "ui/controls/DiceControls.h"

using namespace controls_test;
using juce::ModifierKeys;

namespace
{
juce::Image render (juce::Component& c)
{
    // The image starts fully transparent, so an alpha of 0 afterwards means nothing was painted at
    // that pixel.
    juce::Image img (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (img);
    c.paintEntireComponent (g, true);
    return img;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // The loops take their size from the first image, so both must be equally large for the result
    // to mean equality.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

const ModifierKeys kShift = leftWith (ModifierKeys::shiftModifier);
const ModifierKeys kCtrl = leftWith (ModifierKeys::ctrlModifier);
const ModifierKeys kAlt = leftWith (ModifierKeys::altModifier);
} // namespace

TEST (Die, AlternatePressesCallOnRightClickAndNeverRoll)
{
    for (auto mods : { rightButton(), kShift, kCtrl, kAlt })
    {
        // Each modifier gets a new die, so the counts start from zero and no press state carries
        // over.
        PolyhedralDieButton die (20, "Extreme");
        die.setSize (60, 80);
        int alternate = 0, rolls = 0;
        die.onRightClick = [&] { ++alternate; };
        die.onClick = [&] { ++rolls; };
        pressAndRelease (die, { 30, 30 }, mods);
        EXPECT_EQ (alternate, 1);
        EXPECT_EQ (rolls, 0);
        // A plain press after the alternate one shows that the die is not left stuck: it rolls
        // once and the alternate count stays at 1.
        pressAndRelease (die, { 30, 30 }, leftButton());
        EXPECT_EQ (rolls, 1) << "a plain click rolls";
        EXPECT_EQ (alternate, 1);
    }

    PolyhedralDieButton d4 (4, "Subtle");
    EXPECT_EQ (d4.getName(), "D4");
    EXPECT_EQ (d4.getTooltip(), "Roll D4 (Subtle - Generates a randomized Short Reverb preset)");
    PolyhedralDieButton d12 (12, "Odd");
    EXPECT_TRUE (d12.getTooltip().contains ("Long Reverb"));
}

TEST (Die, PressedDieIsSmallerAndHoverBrightensOnlyTheLightFaces)
{
    PolyhedralDieButton die (6, "Medium");
    die.setSize (64, 84);
    auto paint = [&die] (bool highlighted, bool down)
    {
        juce::Image img (juce::Image::ARGB, 64, 84, true);
        juce::Graphics g (img);
        // Hover and press are passed in as flags, so the three pictures need no mouse state.
        die.paintButton (g, highlighted, down);
        return img;
    };
    const auto normal = paint (false, false), hovered = paint (true, false), pressed = paint (false, true);

    // Area (3.5, 3.5, 57, 62): centre (32, 34.5), R = 26.79 (24.65 pressed). Left face sample and right face sample.
    const juce::Point<int> leftFace (22, 45), rightFace (42, 45), topFace (32, 22);
    // Hovering must change the top and left faces while the right one keeps its exact colour.
    EXPECT_NE (normal.getPixelAt (topFace.x, topFace.y), hovered.getPixelAt (topFace.x, topFace.y));
    EXPECT_NE (normal.getPixelAt (leftFace.x, leftFace.y), hovered.getPixelAt (leftFace.x, leftFace.y));
    EXPECT_EQ (normal.getPixelAt (rightFace.x, rightFace.y), hovered.getPixelAt (rightFace.x, rightFace.y));

    // The top corner of the cube moves down by 8 % of R when pressed.
    EXPECT_GT (normal.getPixelAt (32, 8).getAlpha(), 0);
    // The normal corner is at 34.5 - 26.79 = 7.71, so y = 8 is inside the cube; pressed it is at
    // 34.5 - 24.65 = 9.85, which leaves y = 8 empty.
    EXPECT_EQ (pressed.getPixelAt (32, 8).getAlpha(), 0);
}

TEST (MemorySlot, AlternatePressOpensTheMenuAndClicksReportTheirModifiers)
{
    DiceMemorySlotButton slot (2, "III");
    EXPECT_EQ (slot.getName(), "DiceMem_III");
    slot.setSize (40, 20);
    juce::StringArray calls;
    slot.onSlotAction = [&] (int s, bool menu) { calls.add (juce::String (s) + (menu ? " menu" : " click")); };

    // The menu is asked for on the press itself; no release follows these two calls.
    slot.mouseDown (mouseAt (slot, { 5, 5 }, kAlt));
    slot.mouseDown (mouseAt (slot, { 5, 5 }, rightButton()));
    slot.clicked (ModifierKeys());
    // Shift is judged when the click arrives, and it also asks for the menu. The reported number
    // is the constructor's index, not the numeral in the name.
    slot.clicked (ModifierKeys (ModifierKeys::shiftModifier));
    EXPECT_EQ (calls.joinIntoString (","), "2 menu,2 menu,2 click,2 menu");

    DiceMemorySlotButton empty (0, "I");
    empty.clicked (ModifierKeys()); // no callback set: nothing happens
}

TEST (Padlock, ShiftClickTogglesLikeAPlainClickAndCtrlOrRightOpenItsMenu)
{
    // Declared before the button, which works on this flag, so that it is destroyed after it.
    std::atomic<bool> flag { false };
    PadlockButton lock (flag);
    lock.setSize (22, 22);
    lock.setVisible (true);
    juce::Component* menuFor = nullptr;
    int menus = 0;
    lock.onRightClick = [&] (juce::Component* c) { menuFor = c; ++menus; };

    lock.mouseDown (mouseAt (lock, { 5, 5 }, kCtrl));
    lock.mouseDown (mouseAt (lock, { 5, 5 }, rightButton()));
    EXPECT_EQ (menus, 2);
    EXPECT_EQ (menuFor, &lock);
    // A press that opens the menu must not leave the button down, or the next release could toggle
    // the lock.
    EXPECT_FALSE (lock.isDown());

    lock.mouseDown (mouseAt (lock, { 5, 5 }, kShift));
    EXPECT_EQ (menus, 2);
    EXPECT_TRUE (lock.isDown()) << "Shift is a plain press for a padlock";
    // The call goes through the base class because juce::Button declares mouseUp protected; the
    // virtual call still reaches the padlock.
    static_cast<juce::Component&> (lock).mouseUp (mouseAt (lock, { 5, 5 }, ModifierKeys (ModifierKeys::shiftModifier)));
    EXPECT_TRUE (lock.getToggleState());
    EXPECT_TRUE (flag.load());

    pressAndRelease (lock, { 5, 5 }, kAlt);
    EXPECT_FALSE (lock.getToggleState());
    EXPECT_FALSE (flag.load());
    EXPECT_EQ (menus, 2);
}

TEST (Padlock, DrawingFollowsTheFlagNotAStaleToggleState)
{
    std::atomic<bool> flag { true };
    PadlockButton lock (flag);
    lock.setSize (22, 22);
    // No notification is sent, so setting the toggle state runs no click handling that could
    // change the flag.
    lock.setToggleState (true, juce::dontSendNotification);
    const auto locked = render (lock);

    flag = false; // unlocked by another path, e.g. the unlock-all menu item
    const auto afterUnlock = render (lock);
    // Bringing the toggle state in line with the flag must not alter the picture, which shows that
    // the drawing does not depend on the toggle state.
    lock.setToggleState (false, juce::dontSendNotification);
    const auto unlocked = render (lock);

    EXPECT_FALSE (sameImage (locked, afterUnlock));
    EXPECT_TRUE (sameImage (afterUnlock, unlocked));
}

TEST (HideLocksBadge, CaptionCountsLocksAndOnlyCtrlOrRightOpenItsMenu)
{
    HideLocksBadgeButton badge;
    badge.setSize (70, 18);
    // The caption depends on both fields: nothing shown and nothing locked gives an empty text,
    // and a count above zero replaces the word "LOCKS" or, with the padlocks hidden, gives "3
    // LOCKED".
    EXPECT_EQ (badge.caption(), "");
    badge.padlocksShown = true;
    EXPECT_EQ (badge.caption(), "HIDE LOCKS");
    badge.lockedCount = 3;
    EXPECT_EQ (badge.caption(), "HIDE (3)");
    badge.padlocksShown = false;
    EXPECT_EQ (badge.caption(), "3 LOCKED");

    int menus = 0;
    badge.onRightClick = [&] (juce::Component* c) { EXPECT_EQ (c, &badge); ++menus; };
    int clicks = 0;
    badge.onClick = [&] { ++clicks; };
    pressAndRelease (badge, { 5, 5 }, kCtrl);
    pressAndRelease (badge, { 5, 5 }, rightButton());
    EXPECT_EQ (clicks, 0);
    // Alt is an ordinary click here, unlike on the die, where it counts as an alternate press.
    pressAndRelease (badge, { 5, 5 }, kAlt);
    EXPECT_EQ (menus, 2);
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (badge.getToggleState()) << "the badge does not toggle";

    HideLocksBadgeButton hidden;
    hidden.setSize (70, 18);
    // ASSERT stops at the first painted pixel instead of reporting up to 70 * 18 = 1260 failures.
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 70; ++x)
            ASSERT_EQ (render (hidden).getPixelAt (x, y).getAlpha(), 0) << "hidden and nothing locked draws nothing";
}

TEST (DiceTip, FadesInOverSevenTicksHoldsThenFadesOutOverThirteen)
{
    DiceFxTipOverlay tip;
    tip.setSize (520, 200);
    tip.showTip (true, false);
    // Phase 1 fades in, 2 holds, 3 fades out and 0 is idle. The interval is 33 ms while fading and
    // 5500 ms for the hold, so a single callback ends the hold.
    EXPECT_EQ (tip.phase, 1);
    EXPECT_TRUE (tip.isVisible());
    EXPECT_EQ (tip.getAlpha(), 0.0f);
    EXPECT_EQ (tip.getTimerInterval(), 33);

    int ticks = 0;
    // The limit of 100 ends the loop if the phase never changes; the tick count below then fails
    // instead of the test hanging.
    while (tip.phase == 1 && ticks < 100) { tip.timerCallback(); ++ticks; }
    EXPECT_EQ (ticks, 7);
    EXPECT_EQ (tip.phase, 2);
    EXPECT_EQ (tip.getTimerInterval(), 5500);

    tip.timerCallback(); // the hold ran out
    EXPECT_EQ (tip.phase, 3);
    EXPECT_EQ (tip.getTimerInterval(), 33);

    ticks = 0;
    while (tip.phase == 3 && ticks < 100) { tip.timerCallback(); ++ticks; }
    EXPECT_EQ (ticks, 13);
    EXPECT_EQ (tip.phase, 0);
    EXPECT_FALSE (tip.isVisible());
    EXPECT_FALSE (tip.isTimerRunning());
}

TEST (DiceTip, ClickDuringFadeInFadesOutFromWhereItIsAndClicksDuringFadeOutDoNothing)
{
    DiceFxTipOverlay tip;
    tip.setSize (520, 200);
    tip.showTip (false, false);
    tip.timerCallback();
    tip.timerCallback();
    const float reached = tip.getAlpha();
    // Two ticks reach about 0.30, or 0.15 each, which fits the seven ticks of a full fade: six
    // give 0.90, seven pass 1. The tolerance covers JUCE storing a component's alpha in 8 bits.
    EXPECT_NEAR (reached, 0.30f, 0.01f);

    tip.mouseDown (mouseAt (tip, { 100, 100 }, leftButton()));
    EXPECT_EQ (tip.phase, 3);
    // The click changes only the phase; the alpha must not jump to full before fading.
    EXPECT_FLOAT_EQ (tip.getAlpha(), reached);

    tip.timerCallback();
    const float fading = tip.getAlpha();
    EXPECT_LT (fading, reached);
    // A second click must neither restart the fade nor change the alpha already reached.
    tip.mouseDown (mouseAt (tip, { 100, 100 }, leftButton()));
    EXPECT_EQ (tip.phase, 3);
    EXPECT_FLOAT_EQ (tip.getAlpha(), fading);

    DiceFxTipOverlay hidden;
    // An overlay that was never shown is idle, and a press must not start a fade-out from there.
    hidden.mouseDown (mouseAt (hidden, { 1, 1 }, leftButton()));
    EXPECT_EQ (hidden.phase, 0);
}
