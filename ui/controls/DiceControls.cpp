/*
 * Draws and runs the dice controls of a JUCE interface: die buttons, roll memory slots, parameter
 * padlocks, a badge showing the lock count, and a tip card. The buttons hold no roll logic: their
 * mouseDown methods send menu presses to a callback and pass other presses to juce::Button. A
 * padlock click writes an atomic flag owned elsewhere. Dice on buttons and on the tip card go
 * through the same drawing helpers, so a change of shape or colour shows in both. The tip card
 * starts hidden, and showTip begins a fade sequence driven by one timer and a phase number.
 */
#include "ui/controls/DiceControls.h"
#include "ui/controls/ParamAccess.h"
#include "ui/controls/VeloraText.h"

#include <cmath>

using juce::Colour;
using juce::jmax;
using juce::jmin;

namespace
{
struct DieColours
{
    // The three tones give the faces depth, and edge draws the outlines. The four-sided die uses
    // only light and dark, so changing its mid tone has no visible effect.
    Colour light, mid, dark, edge;
};

// Values other than 4 and 6 fall through to the red set, matching drawDieFaces, which draws the
// twenty-sided shape for those same values.
DieColours dieColours (int sides)
{
    if (sides == 4) return { Colour (0xff60a5fa), Colour (0xff2563eb), Colour (0xff1e3a8a), Colour (0xffbfdbfe) };
    if (sides == 6) return { Colour (0xfffacc15), Colour (0xffca8a04), Colour (0xff713f12), Colour (0xfffef08a) };
    return { Colour (0xfff87171), Colour (0xffdc2626), Colour (0xff7f1d1d), Colour (0xfffecaca) };
}

// Fills and outlines one polygon. The points are offsets from C, so a shape can be described
// around its own centre; the outline goes on after the fill, which would otherwise hide its inner
// half.
void face (juce::Graphics& g, juce::Point<float> C, std::initializer_list<juce::Point<float>> pts, Colour fill,
           Colour edge, float stroke)
{
    juce::Path p;
    bool first = true;
    for (auto pt : pts)
    {
        if (first) p.startNewSubPath (C + pt); else p.lineTo (C + pt);
        first = false;
    }
    p.closeSubPath();
    g.setColour (fill);
    g.fillPath (p);
    g.setColour (edge);
    g.strokePath (p, juce::PathStrokeType (stroke));
}

// Builds each die from flat polygons in units of R, with y growing downwards, so (0, -R) is the
// top corner. Neighbouring faces repeat the same corner values; if one is changed, its copies must
// change too or gaps appear between faces.
void drawDieFaces (juce::Graphics& g, int sides, juce::Point<float> C, float R, const DieColours& c, Colour shadow,
                   float stroke)
{
    // The shadow goes first so that the faces cover its upper part. It spans 0.85 R to each side
    // and runs from 0.55 R to 0.97 R below the centre.
    g.setColour (shadow);
    g.fillEllipse (C.x - 0.85f * R, C.y + 0.55f * R, 1.7f * R, 0.42f * R);
    using P = juce::Point<float>;

    if (sides == 4)
    {
        const P apex (0.0f, -R);
        face (g, C, { apex, P (-0.95f * R, 0.72f * R), P (0.08f * R, 0.92f * R) }, c.light, c.edge, stroke);
        face (g, C, { apex, P (0.08f * R, 0.92f * R), P (0.95f * R, 0.72f * R) }, c.dark, c.edge, stroke);
    }
    else if (sides == 6)
    {
        // The cube is three quadrilaterals meeting at the centre point: top in light, left in mid,
        // right in dark, as if lit from above and from the left.
        face (g, C, { P (0.0f, -R), P (0.88f * R, -0.48f * R), P (0.0f, 0.0f), P (-0.88f * R, -0.48f * R) }, c.light, c.edge, stroke);
        face (g, C, { P (-0.88f * R, -0.48f * R), P (0.0f, 0.0f), P (0.0f, R), P (-0.88f * R, 0.52f * R) }, c.mid, c.edge, stroke);
        face (g, C, { P (0.0f, 0.0f), P (0.88f * R, -0.48f * R), P (0.88f * R, 0.52f * R), P (0.0f, R) }, c.dark, c.edge, stroke);
    }
    else
    {
        // Six outer corners form a hexagon (0.866 is the cosine of 30 degrees) and IT, IR and IL
        // form the front triangle. The ten faces below fill the ring between them and then the
        // triangle itself.
        const P T (0.0f, -R), UR (0.866f * R, -0.5f * R), LR (0.866f * R, 0.5f * R), B (0.0f, R),
                LL (-0.866f * R, 0.5f * R), UL (-0.866f * R, -0.5f * R), IT (0.0f, -0.52f * R), IR (0.46f * R, 0.3f * R),
                IL (-0.46f * R, 0.3f * R);
        face (g, C, { T, UR, IT }, c.light, c.edge, stroke);
        face (g, C, { UL, T, IT }, c.light.brighter (0.1f), c.edge, stroke);
        face (g, C, { UR, IR, IT }, c.mid, c.edge, stroke);
        face (g, C, { UL, IT, IL }, c.mid.brighter (0.1f), c.edge, stroke);
        face (g, C, { UR, LR, IR }, c.dark, c.edge, stroke);
        face (g, C, { LL, UL, IL }, c.mid.darker (0.15f), c.edge, stroke);
        face (g, C, { LR, B, IR }, c.dark.darker (0.2f), c.edge, stroke);
        face (g, C, { B, LL, IL }, c.dark, c.edge, stroke);
        face (g, C, { B, IL, IR }, c.dark.darker (0.1f), c.edge, stroke);
        face (g, C, { IT, IL, IR }, c.mid, c.edge, stroke);
    }
}

// fillEllipse takes the top left corner of a box, so half the diameter is subtracted to centre the
// circle on (cx, cy).
void circleAt (juce::Graphics& g, float cx, float cy, float diameter, Colour c)
{
    g.setColour (c);
    g.fillEllipse (cx - diameter / 2.0f, cy - diameter / 2.0f, diameter, diameter);
}
} // namespace

// Static version without hover or press states, used for the dice on the tip card. Its outlines
// are thinner than those paintButton uses.
void drawDie (juce::Graphics& g, int sides, juce::Point<float> centre, float R)
{
    const bool twenty = sides != 4 && sides != 6;
    drawDieFaces (g, sides, centre, R, dieColours (sides), Colour (0x55000000), twenty ? 1.0f : 1.2f);
}

//======================================================================================================================
PolyhedralDieButton::PolyhedralDieButton (int s, const juce::String& f)
    : juce::Button ("D" + juce::String (s)), sides (s), flavour (f)
{
    const juce::String size = s == 4 ? "Short Reverb" : (s == 6 ? "Medium Reverb" : "Long Reverb");
    setTooltip ("Roll D" + juce::String (s) + " (" + f + " - Generates a randomized " + size + " preset)");
}

PolyhedralDieButton::~PolyhedralDieButton() = default;

void PolyhedralDieButton::mouseDown (const juce::MouseEvent& e)
{
    // An alternate press is consumed here even when no callback is set. Returning before
    // juce::Button::mouseDown keeps this press from putting the button in its down state as an
    // ordinary press would.
    if (ParamAccess::isAlternatePress (e.mods))
    {
        if (onRightClick)
            onRightClick();
        return;
    }
    juce::Button::mouseDown (e);
}

void PolyhedralDieButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Keeps a strip at the bottom free for the flavour caption, and clamps at zero so tiny buttons
    // give no negative size. A 60 by 70 button gets an area of 53 by 48, ending at y = 51.5.
    const juce::Rectangle<float> area (3.5f, 3.5f, jmax (w - 7.0f, 0.0f), jmax (h - 22.0f, 0.0f));
    const auto C = area.getCentre();
    // The die spans 94% of the shorter side and shrinks by 8% while pressed. With the 53 by 48
    // area, R is 22.56, or about 20.76 when down.
    const float R = 0.47f * jmin (area.getWidth(), area.getHeight()) * (down ? 0.92f : 1.0f);

    auto colours = dieColours (sides);
    // Only the lit tones are raised on hover. The dark tone and the edges stay as they are, so the
    // die gains contrast instead of just getting paler.
    if (highlighted)
    {
        colours.light = colours.light.brighter (0.2f);
        colours.mid = colours.mid.brighter (0.15f);
    }

    const float stroke = sides == 4 ? 1.5f : (sides == 6 ? 1.4f : 1.2f);
    drawDieFaces (g, sides, C, R, colours, Colour (0x44000000), stroke);

    g.setFont (VeloraText::bold (12.0f));
    const juce::String name ("D" + juce::String (sides));
    g.setColour (Colour (0xaa000000));
    // Same text box moved by one pixel right and down, drawn first in translucent black so the
    // white name stays readable on the light faces.
    g.drawText (name, juce::Rectangle<float> (4.5f, 4.5f, w - 7.0f, h - 22.0f), juce::Justification::centred, true);
    g.setColour (Colour (0xffffffff));
    g.drawText (name, area, juce::Justification::centred, true);

    g.setFont (VeloraText::bold (11.0f));
    const float lh = jmin (h - 4.0f, 15.0f);
    // Rounded to a whole pixel. For a height of 70 the line is 15 high and starts at y = 53, just
    // below the die area.
    const float y = (float) std::lround (h - 2.0f - lh);
    g.setColour (Colour (0xee000000));
    g.drawText (flavour, juce::Rectangle<float> (3.0f, y + 1.0f, w - 4.0f, lh), juce::Justification::centred, true);
    g.setColour (Colour (0xffffffff));
    g.drawText (flavour, juce::Rectangle<float> (2.0f, y, w - 4.0f, lh), juce::Justification::centred, true);
}

//======================================================================================================================
DiceMemorySlotButton::DiceMemorySlotButton (int s, const juce::String& l)
    : juce::Button ("DiceMem_" + l), slot (s), label (l)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Roll Memory Slot " + l + ":\n- Left-Click: Store (if empty) or Recall Slot " + l
                + "\n- Right-Click (or Shift/Opt+Click): Open Slot " + l + " Menu (Store, Overwrite, Clear)");
}

DiceMemorySlotButton::~DiceMemorySlotButton() = default;

void DiceMemorySlotButton::mouseDown (const juce::MouseEvent& e)
{
    // A menu press reports the slot with true at once, on press. An ordinary press goes on to the
    // base class and is reported by clicked when the click completes.
    if (ParamAccess::isAlternatePress (e.mods))
    {
        if (onSlotAction)
            onSlotAction (slot, true);
        return;
    }
    juce::Button::mouseDown (e);
}

// Tests the modifiers again because a click can also come from the keyboard, without passing
// through mouseDown, or with a modifier key added after the press began.
void DiceMemorySlotButton::clicked (const juce::ModifierKeys& mods)
{
    if (onSlotAction)
        onSlotAction (slot, ParamAccess::isAlternatePress (mods));
}

void DiceMemorySlotButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The active state takes precedence over stored content here, in the border, in the dot and in
    // the label colour. Keep the same order in all four places, or a slot could show mixed states.
    Colour base (isActive ? 0xff1e293b : (hasContent ? 0xff221d10 : 0xff0e1218));
    if (highlighted) base = base.brighter (0.12f);
    if (down) base = base.darker (0.15f);

    const auto r = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (base);
    g.fillRoundedRectangle (r, 4.5f);

    if (isActive)            { g.setColour (Colour (0xff38bdf8)); g.drawRoundedRectangle (r, 4.5f, 1.5f); }
    else if (hasContent)     { g.setColour (Colour (0xd9d4af37)); g.drawRoundedRectangle (r, 4.5f, 1.0f); }
    else                     { g.setColour (Colour (0x8c334155)); g.drawRoundedRectangle (r, 4.5f, 1.0f); }

    const float cy = 1.0f + r.getHeight() / 2.0f;
    if (isActive)
    {
        // The larger translucent circle is a glow and must be drawn before the solid core that
        // sits on it. An empty slot gets one small dull dot with no glow.
        circleAt (g, 7.5f, cy, 9.88f, Colour (0x6638bdf8));
        circleAt (g, 7.5f, cy, 5.2f, Colour (0xff38bdf8));
    }
    else if (hasContent)
    {
        circleAt (g, 7.5f, cy, 9.36f, Colour (0x55ffd700));
        circleAt (g, 7.5f, cy, 5.2f, Colour (0xffffd700));
    }
    else
    {
        circleAt (g, 7.5f, cy, 4.16f, Colour (0xff334155));
    }

    g.setFont (VeloraText::bold (10.5f));
    g.setColour (Colour (isActive ? 0xffffffff : (hasContent ? 0xffffe57f : VeloraText::kQuietText)));
    // The label box starts at x = 12 to leave room for the dot and ends at the right edge of r.
    // For a width of 40, r runs from 1 to 39 and the label box from 12 to 39.
    g.drawText (label, juce::Rectangle<float> (12.0f, 1.0f, r.getWidth() - 11.0f, r.getHeight()), juce::Justification::centred, true);
}

//======================================================================================================================
PadlockButton::PadlockButton (std::atomic<bool>& flag) : juce::Button ("Padlock"), lockFlag (flag)
{
    setClickingTogglesState (true);
    setTooltip ("Left-Click: Lock/Unlock parameter during Dice Rolls\nRight-Click: Hide Padlocks or Unlock All");
}

PadlockButton::~PadlockButton() = default;

void PadlockButton::mouseDown (const juce::MouseEvent& e)
{
    if (ParamAccess::isPadlockMenuPress (e.mods))
    {
        // Passes this button along, so that a handler shared by several padlocks can tell which
        // one was pressed.
        if (onRightClick)
            onRightClick (this);
        return;
    }
    juce::Button::mouseDown (e);
}

void PadlockButton::clicked()
{
    // Because clicking toggles the state, JUCE has already flipped it when this runs, so
    // getToggleState gives the new value. The old flag value returned by exchange is not needed.
    lockFlag.exchange (getToggleState());
    repaint();
}

void PadlockButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // Read once, so the whole icon shows one state even if another thread changes the flag while
    // painting. The drawing follows the flag, not the toggle state, so a change made elsewhere
    // appears at the next repaint.
    const bool locked = lockFlag.load();
    const auto box = getLocalBounds().toFloat().reduced (0.8f);

    g.setColour (Colour (locked ? 0x88ffd700 : (highlighted ? 0x66ffd700 : 0x42ffd54f)));
    g.fillRoundedRectangle (box, 4.5f);
    g.setColour (Colour (locked ? 0xffffea00 : 0xaaffd54f));
    g.drawRoundedRectangle (box, 4.5f, 1.2f);

    const float iw = jmax (box.getWidth() - 5.6f, 0.0f), ih = jmax (box.getHeight() - 5.6f, 0.0f);
    // The open shackle sits 1.6 pixels higher than the closed one, which lifts it off the body.
    const float top = locked ? 5.4f : 3.8f;
    juce::Path shackle;
    // Angles are in radians, clockwise from the top. Locked, the arc runs about 83 degrees to each
    // side; unlocked, it stops about 11 degrees past the top, so the right leg is missing and the
    // lock looks open.
    shackle.addCentredArc (3.6f + iw / 2.0f, top + 0.30375f * ih, 0.28f * iw, 0.30375f * ih, 0.0f, -1.44513f,
                           locked ? 1.44513f : 0.2f, true);
    g.setColour (Colour (locked ? 0xff0a1018 : 0xfffff3c4));
    g.strokePath (shackle, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Drawn after the shackle so that the body covers its feet. The one pixel inset on each side
    // of the icon area keeps it centred: 3.6 + 1.0 on the left, iw - 2.0 wide.
    const juce::Rectangle<float> body (4.6f, 3.1f + ih / 2.0f, iw - 2.0f, 0.54f * ih);
    g.setColour (Colour (locked ? 0xff0a1018 : 0xff1b222c));
    g.fillRoundedRectangle (body, 2.5f);
    g.setColour (Colour (0xffffd700));
    g.drawRoundedRectangle (body, 2.5f, 1.1f);

    circleAt (g, body.getCentreX(), body.getCentreY(), 2.6f, Colour (locked ? 0xffffd700 : 0xfffff3c4));
}

//======================================================================================================================
HideLocksBadgeButton::HideLocksBadgeButton() : juce::Button ("HideLocksBadge")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

HideLocksBadgeButton::~HideLocksBadgeButton() = default;

void HideLocksBadgeButton::mouseDown (const juce::MouseEvent& e)
{
    if (ParamAccess::isPadlockMenuPress (e.mods))
    {
        if (onRightClick)
            onRightClick (this);
        return;
    }
    juce::Button::mouseDown (e);
}

// With three locks the text is "HIDE (3)" while padlocks are shown and "3 LOCKED" while they are
// hidden. With none it is "HIDE LOCKS" or empty, and paintButton draws nothing in that last case.
juce::String HideLocksBadgeButton::caption() const
{
    if (padlocksShown)
        return lockedCount > 0 ? "HIDE (" + juce::String (lockedCount) + ")" : juce::String ("HIDE LOCKS");
    if (lockedCount > 0)
        return juce::String (lockedCount) + " LOCKED";
    return {};
}

void HideLocksBadgeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A larger inset while pressed makes the badge shrink by half a pixel on each side.
    const auto r = getLocalBounds().toFloat().reduced (down ? 1.1f : 0.6f);
    g.setFont (VeloraText::bold (VeloraText::kSmallestText));

    if (padlocksShown)
    {
        g.setColour (Colour (highlighted ? 0xff282e3a : 0xee141822));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (Colour (highlighted ? 0xffffea00 : 0xaad4af37));
        g.drawRoundedRectangle (r, 4.0f, 1.1f);
        g.setColour (Colour (highlighted ? 0xffffea00 : 0xfff5e6c4));
        g.drawText (caption(), getLocalBounds(), juce::Justification::centred, false);
        return;
    }

    // With padlocks hidden and nothing locked the badge paints nothing at all, though this does
    // not change the component's visibility.
    if (lockedCount <= 0)
        return;

    g.setColour (Colour (highlighted ? 0xaaffd700 : 0x55ffd700));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (Colour (0xffffea00));
    g.drawRoundedRectangle (r, 4.0f, 1.2f);

    // Anchor for the small padlock. The arc and the body are both centred on P.x + 2.6, so moving
    // P moves the icon as a whole.
    const juce::Point<float> P (r.getX() + 6.0f, r.getCentreY());
    juce::Path shackle;
    shackle.addCentredArc (P.x + 2.6f, P.y - 2.6f, 2.6f, 2.6f, 0.0f, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::halfPi, true);
    g.setColour (Colour (0xfffff3c4));
    g.strokePath (shackle, juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    const juce::Rectangle<float> body (P.x - 0.6f, P.y - 1.2f, 6.4f, 5.4f);
    g.setColour (Colour (0xff0a1018));
    g.fillRoundedRectangle (body, 1.2f);
    g.setColour (Colour (0xffffd700));
    g.drawRoundedRectangle (body, 1.2f, 0.9f);

    g.setColour (Colour (highlighted ? 0xff0a1018 : 0xfffff8d6));
    // The icon body ends 11.8 pixels from the left edge of r, plus its outline, so trimming 13
    // keeps the caption clear of it.
    g.drawText (caption(), r.withTrimmedLeft (13.0f).toNearestInt(), juce::Justification::centred, false);
}

//======================================================================================================================
DiceFxTipOverlay::DiceFxTipOverlay()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setVisible (false);
}

DiceFxTipOverlay::~DiceFxTipOverlay()
{
    stopTimer();
}

// Starts the sequence from the beginning, even if a tip is already showing. The two flags are kept
// because paint chooses the message from them. Alpha is set to zero before the component becomes
// visible, so it does not flash at full strength.
void DiceFxTipOverlay::showTip (bool fx1WasOn, bool fx2WasOn)
{
    fx1On = fx1WasOn;
    fx2On = fx2WasOn;
    phase = 1;
    setAlpha (0.0f);
    setVisible (true);
    // False brings the card to the front without taking keyboard focus.
    toFront (false);
    repaint();
    startTimer (33);
}

void DiceFxTipOverlay::mouseDown (const juce::MouseEvent&)
{
    // A click during fade-in or hold starts the fade-out from the current alpha; in phase 3 it is
    // ignored. The timer must be restarted, since during the hold its next tick could be seconds
    // away.
    if (phase == 1 || phase == 2)
    {
        phase = 3;
        startTimer (33);
    }
}

// Phases are 0 idle, 1 fading in, 2 holding and 3 fading out. One timer serves them all, and
// startTimer replaces its interval at each change.
void DiceFxTipOverlay::timerCallback()
{
    switch (phase)
    {
        case 1:
            // Seven ticks of 33 ms reach full alpha, roughly a quarter of a second. The clamp
            // makes the test below succeed on the last step.
            setAlpha (jmin (1.0f, getAlpha() + 0.15f));
            if (getAlpha() >= 1.0f)
            {
                phase = 2;
                // The next tick comes after 5.5 seconds and lands in phase 2, whose only job is to
                // end the hold.
                startTimer (5500);
            }
            break;
        case 2:
            phase = 3;
            startTimer (33);
            break;
        case 3:
            // Steps of 0.08 take 13 ticks from full alpha, about 0.43 seconds. The component is
            // hidden only at zero, so it keeps receiving clicks during the fade.
            setAlpha (jmax (0.0f, getAlpha() - 0.08f));
            if (getAlpha() <= 0.0f)
            {
                phase = 0;
                stopTimer();
                setVisible (false);
            }
            break;
        default:
            stopTimer();
            break;
    }
}

void DiceFxTipOverlay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float cw = jmax (w - 36.0f, 0.0f), ch = jmax (h - 36.0f, 0.0f);
    // The 18 pixel margin leaves room inside the component for the shadow and the gold glow, which
    // are drawn outside the card's outline.
    const juce::Rectangle<float> card (18.0f, 18.0f, cw, ch);

    juce::Path outlinePath;
    outlinePath.addRoundedRectangle (card, 14.0f);
    juce::DropShadow (Colour (0xa0000000), 24, { 0, 8 }).drawForPath (g, outlinePath);
    juce::DropShadow (Colour (0x66ffd700), 14, { 0, 0 }).drawForPath (g, outlinePath);

    g.setGradientFill (juce::ColourGradient (Colour (0xff1e2333), 0.0f, card.getY(), Colour (0xff0b0d12), 0.0f, card.getBottom(), false));
    g.fillPath (outlinePath);
    g.setGradientFill (juce::ColourGradient (Colour (0xffffebaa), 0.0f, card.getY(), Colour (0xffb8860b), 0.0f, card.getBottom(), false));
    g.strokePath (outlinePath, juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (Colour (0x30ffd700));
    g.drawRoundedRectangle (card.reduced (6.0f), 9.0f, 1.0f);

    const float cy = 18.0f + ch / 2.0f + 1.0f;
    // The dice form a triangle around x = 92: the D20 above, with the D4 and D6 27 pixels to
    // either side below it.
    drawDie (g, 20, { 92.0f, cy - 23.0f }, 24.0f);
    drawDie (g, 4, { 65.0f, cy + 22.0f }, 20.0f);
    drawDie (g, 6, { 119.0f, cy + 22.0f }, 20.0f);

    // Width of the text column, which starts at x = 162 and stops 30 pixels before the card's
    // right edge. A component 560 wide gives 542 - 30 - 162 = 350. Narrow sizes can make it
    // negative, hence the clamps further down.
    const float tw = card.getRight() - 30.0f - 162.0f;
    const Colour plainColour (0xfff5e6c4), fx1Colour (0xff38bdf8), fx2Colour (0xff2dd4bf), d20Colour (0xfff87171);

    juce::AttributedString p1;
    p1.setJustification (juce::Justification::topLeft);
    p1.setWordWrap (juce::AttributedString::byWord);
    const auto f1 = VeloraText::bold (15.5f);
    auto add1 = [&] (const char* t, Colour c) { p1.append (t, f1, c); };

    if (fx1On)
    {
        add1 ("Turn on ", plainColour); add1 ("FX 2", fx2Colour); add1 (" as well and the ", plainColour);
        add1 ("D20", d20Colour); add1 (" will roll it too.", plainColour);
    }
    else if (fx2On)
    {
        add1 ("Turn on ", plainColour); add1 ("FX 1", fx1Colour); add1 (" as well and the dice will roll it too.", plainColour);
    }
    else
    {
        add1 ("Turn on ", plainColour); add1 ("FX 1", fx1Colour); add1 (" or ", plainColour); add1 ("FX 2", fx2Colour);
        add1 (" (or both!) and the dice will roll them too.", plainColour);
    }

    juce::TextLayout l1;
    // The message is laid out before anything is placed, because its wrapped height H1 decides
    // where the whole text block starts.
    l1.createLayout (p1, jmax (tw, 1.0f));
    const float H1 = l1.getHeight();
    // Centres the text block on the card. It is 72 + H1 high because the last line starts at T +
    // 54 + H1 and is 18 high. With ch = 164 and H1 = 36, T is 46 and the block ends at 154, both
    // 54 from the centre at 100. Changing an offset below means changing the 72 too.
    const float T = 18.0f + ch / 2.0f - (72.0f + H1) / 2.0f;

    g.setFont (VeloraText::bold (19.5f).withExtraKerningFactor (0.035f));
    const juce::String headline ("WANT THE FX IN YOUR DICE ROLLS?");
    g.setColour (Colour (0xdd000000));
    // Limited to one line, which may be squeezed to 85% of its width before the text is cut short.
    g.drawFittedText (headline, 163, (int) std::lround (T + 1.0f), (int) std::lround (tw), 26, juce::Justification::centredLeft, 1, 0.85f);
    g.setColour (Colour (0xffffd700));
    g.drawFittedText (headline, 162, (int) std::lround (T), (int) std::lround (tw), 26, juce::Justification::centredLeft, 1, 0.85f);

    g.setGradientFill (juce::ColourGradient (Colour (0xccffd700), 162.0f, 0.0f, Colour (0x00ffd700), 162.0f + tw, 0.0f, false));
    g.fillRect (162.0f, T + 33.0f, jmax (tw, 0.0f), 1.2f);

    l1.draw (g, { 162.0f, T + 42.0f, jmax (tw, 0.0f), H1 });

    juce::AttributedString p2;
    p2.setJustification (juce::Justification::centredLeft);
    const auto f2 = VeloraText::bold (12.5f);
    const Colour dim (0xc0cbd5e1);
    auto add2 = [&] (const char* t, Colour c) { p2.append (t, f2, c); };
    add2 ("D4", Colour (0xff60a5fa)); add2 (" and ", dim); add2 ("D6", Colour (0xfffacc15)); add2 (" roll ", dim);
    add2 ("FX 1", fx1Colour); add2 (".   The ", dim); add2 ("D20", d20Colour); add2 (" rolls ", dim);
    add2 ("FX 1", fx1Colour); add2 (" and ", dim); add2 ("FX 2", fx2Colour); add2 (".", dim);
    p2.draw (g, { 162.0f, T + 54.0f + H1, jmax (tw, 0.0f), 18.0f });

    // The cross is only painted and has no hit area of its own; mouseDown accepts a click anywhere
    // on the overlay.
    const float X = card.getRight() - 24.0f;
    g.setColour (Colour (0x80ffd700));
    g.drawLine (X, 32.0f, X + 9.0f, 41.0f, 1.3f);
    g.drawLine (X + 9.0f, 32.0f, X, 41.0f, 1.3f);
}
