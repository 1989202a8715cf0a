/*
 * Draws the FX slot buttons by hand and lets the user pick each slot's effect type and style from
 * popup menus. The two selector buttons keep no value of their own: they read the slot's
 * parameters from the processor state whenever they paint or open a menu, and followParameters
 * repaints them when a parameter moved elsewhere. A menu choice goes back through a callback that
 * writes the parameters as gestures and then repaints. Each row of the type menu runs on a timer
 * that opens a description card beside the menu while the row is highlighted.
 */
#include "ui/controls/FxButtons.h"
#include "ui/controls/FxSharedTables.h"
#include "ui/controls/FxTexts.h"
#include "ui/controls/ParamAccess.h"
#include "ui/controls/VeloraText.h"
#include "ui/controls/VeloraWhiteBlueLookAndFeel.h"
#include "core/FxTables.h"

#include <cmath>

using juce::Colour;
using juce::jmax;
using juce::jmin;

namespace
{
// A pressed button gets the larger inset, so its whole face shrinks a little. A 100 by 20
// component with an inset of 0.8 gives 98.4 by 18.4 at (0.8, 0.8). Width and height stop at zero
// for a component smaller than its insets.
juce::Rectangle<float> inset (const juce::Component& c, float normal, float pressed, bool down)
{
    const float d = down ? pressed : normal;
    return { d, d, jmax ((float) c.getWidth() - 2.0f * d, 0.0f), jmax ((float) c.getHeight() - 2.0f * d, 0.0f) };
}

// The gradient runs between the rectangle's own top and bottom, so both end colours stay visible
// when the pressed inset makes it shorter.
void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, Colour top, Colour bottom, float corner)
{
    g.setGradientFill (juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);
}

// The line is centred on the rectangle's edge, half of its thickness falling outside, which is why
// callers pass an inset rectangle and not the full bounds.
void outline (juce::Graphics& g, juce::Rectangle<float> r, Colour c, float corner, float thickness)
{
    g.setColour (c);
    g.drawRoundedRectangle (r, corner, thickness);
}

void dot (juce::Graphics& g, juce::Point<float> c, float diameter, Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (c.x - diameter / 2.0f, c.y - diameter / 2.0f, diameter, diameter);
}

// Position and size are rounded separately, so the right edge can land a pixel away from the
// rounded true edge: x 15.8 and width 80.6 become 16 and 81, ending at 97 although 96.4 would
// round to 96.
juce::Rectangle<int> roundedRect (float x, float y, float w, float h)
{
    return { (int) std::lround (x), (int) std::lround (y), (int) std::lround (w), (int) std::lround (h) };
}

// The value comes back truncated to an int but not limited to the known types. shownType clamps it
// before any table lookup, while currentFamily hands it to familyOfType as it is.
int slotType (juce::AudioProcessorValueTreeState& state, bool isFx2)
{
    return (int) ParamAccess::raw (state, isFx2 ? ParamId::fx2Type : ParamId::fxType);
}
} // namespace

//======================================================================================================================
void drawTinyPadlock (juce::Graphics& g, float x, float y, Colour colour)
{
    // The point (x, y) is the top left corner of the whole icon, which fills about 7.4 by 9.5
    // pixels with its stroke included. The shackle is one open path: left leg, arc, right leg.
    juce::Path shackle;
    shackle.startNewSubPath (x + 1.482f, y + 4.58f);
    shackle.lineTo (x + 1.482f, y + 2.923f);

    // The arc's centre lies midway between the legs: 3.705 minus the radius 2.223 is the left leg
    // at 1.482, and plus the radius it is the right leg at 5.928. A change to one of these numbers
    // needs the others changed too.
    const float cx = x + 3.705f, cy = y + 2.923f, r = 2.223f;
    const float halfPi = juce::MathConstants<float>::halfPi;

    // From the left end (angle -pi/2, measured clockwise from twelve o'clock) over the top to the right end.
    for (float a = -halfPi; a <= halfPi + 1.0e-4f; a += 0.05f)
        shackle.lineTo (cx + r * std::sin (a), cy - r * std::cos (a));

    // Steps of 0.05 from -1.571 end near 1.529, short of the right end of the arc, so this line
    // closes the gap before the right leg goes down.
    shackle.lineTo (x + 5.928f, y + 2.923f);
    shackle.lineTo (x + 5.928f, y + 4.58f);

    g.setColour (colour);
    g.strokePath (shackle, juce::PathStrokeType (1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The body starts at 4.18 and the legs end at 4.58, so it must be filled after the shackle is
    // stroked, to cover the ends of the legs.
    g.fillRoundedRectangle (x, y + 4.18f, 7.41f, 5.32f, 1.3f);
    g.setColour (Colour (0xff0a0d12));
    g.fillRoundedRectangle (x + 2.805f, y + 5.302f, 1.8f, 1.8f, 0.7f);
}

//======================================================================================================================
FxSlotTabButton::FxSlotTabButton (const juce::String& l, bool fx2)
    : juce::Button (l), label (l), isFx2 (fx2)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (fx2 ? "FX 2 Slot (Independent LFO & Effect):\n- Left-Click: Edit FX 2 controls & FX 2 Level\n"
                      "- Right-Click: Quick-toggle FX 2 ON/OFF"
                    : "FX 1 Slot:\n- Left-Click: Edit FX 1 controls & FX 1 Level\n- Right-Click: Quick-toggle FX 1 ON/OFF");
}

FxSlotTabButton::~FxSlotTabButton() = default;

// An alternate press never reaches juce::Button, so it cannot also count as a click that selects
// the slot. It is swallowed even when no onRightClick handler is set.
void FxSlotTabButton::mouseDown (const juce::MouseEvent& e)
{
    if (ParamAccess::isAlternatePress (e.mods))
    {
        if (onRightClick)
            onRightClick();
        return;
    }

    juce::Button::mouseDown (e);
}

// Three independent flags shape the tab: selected picks the fill and outline, isOn lights the LED
// and tints the text of an unselected tab, and locked adds the padlock. They are only read here,
// so a change to one shows at the next repaint.
void FxSlotTabButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const Colour accent (isFx2 ? 0xff2dd4bf : 0xff38bdf8);
    const auto r = inset (*this, 0.6f, 1.1f, down);

    if (selected)
    {
        g.setColour (Colour (isFx2 ? 0xff102a2e : 0xff14243d));
        g.fillRoundedRectangle (r, 4.0f);
        outline (g, r, accent, 4.0f, 1.4f);
    }
    else
    {
        g.setColour (Colour (highlighted ? 0xff1f2633 : 0xff11151d));
        g.fillRoundedRectangle (r, 4.0f);
        outline (g, r, Colour (isOn ? (isFx2 ? 0x8c2dd4bf : 0x8c38bdf8) : 0xff3b4454), 4.0f, 1.0f);
    }

    const juce::Point<float> led (r.getX() + 7.5f, r.getY() + r.getHeight() / 2.0f);
    if (isOn)
    {
        // The glow is a wider translucent disc and has to go under the solid LED, or it would tint
        // it.
        dot (g, led, 10.26f, Colour (isFx2 ? 0x732dd4bf : 0x7338bdf8));
        dot (g, led, 5.4f, accent);
    }
    else
    {
        dot (g, led, 4.59f, Colour (0xff334155));
    }

    g.setFont (VeloraText::bold (labelHeight));
    g.setColour (selected ? Colour (0xffffffff) : (isOn ? accent : Colour (0xff94a3b8)));
    // The first 11 pixels are kept for the LED and 9 more at the right for the padlock. An 80
    // pixel tab at rest has a face 78.8 wide, leaving 67.8 for the label, or 58.8 when locked.
    const float textW = jmax (jmax (r.getWidth() - 11.0f, 0.0f) - (locked ? 9.0f : 0.0f), 0.0f);
    g.drawText (label, juce::Rectangle<float> ((float) std::lround (r.getX() + 11.0f), r.getY(), textW, r.getHeight()),
                juce::Justification::centred, false);

    // The icon is about 9.5 high, so starting it 4.8 above the LED's centre puts both on the same
    // middle line.
    if (locked)
        drawTinyPadlock (g, r.getX() + r.getWidth() - 12.0f, led.y - 4.8f, Colour (0xffffd700));
}

//======================================================================================================================
FxToggleBoxButton::FxToggleBoxButton (bool fx2) : isFx2 (fx2)
{
    setButtonText ("OFF");
    // Each normal click flips the toggle state by itself. paintButton takes its colours from that
    // state but its words from the button text, which are two separate things to keep in step.
    setClickingTogglesState (true);
    setTooltip (fx2 ? "Enable / Disable FX 2 Engine" : "Enable / Disable FX 1 Engine");
}

FxToggleBoxButton::~FxToggleBoxButton() = default;

// Returning before the base class sees an alternate press keeps the toggle state as it was;
// whatever the press should do is left to onRightClick.
void FxToggleBoxButton::mouseDown (const juce::MouseEvent& e)
{
    if (ParamAccess::isAlternatePress (e.mods))
    {
        if (onRightClick)
            onRightClick();
        return;
    }

    juce::TextButton::mouseDown (e);
}

void FxToggleBoxButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = inset (*this, 0.8f, 1.4f, down);
    g.setFont (VeloraText::bold (9.8f));
    // The caption is centred in the full bounds and not in the inset face, so it stays still while
    // the face shrinks under a press.
    const auto all = getLocalBounds();

    if (getToggleState())
    {
        fillVertical (g, r, Colour (isFx2 ? 0xff14b8a6 : 0xff2563eb), Colour (isFx2 ? 0xff0f766e : 0xff1d4ed8), 4.0f);
        outline (g, r, Colour (highlighted ? 0xffffffff : 0xffffd700), 4.0f, 1.3f);
        g.setColour (Colour (0xffffffff));
        g.drawText (getButtonText(), all, juce::Justification::centred, false);
    }
    else
    {
        g.setColour (Colour (0xff141821));
        g.fillRoundedRectangle (r, 4.0f);
        outline (g, r, Colour (highlighted ? 0xffffffff : 0xffffea00), 4.0f, 1.6f);
        // The dark copy, one pixel down and right, is a shadow and must be drawn before the yellow
        // text that covers it.
        g.setColour (Colour (0xee000000));
        g.drawText (getButtonText(), all.translated (1, 1), juce::Justification::centred, false);
        g.setColour (Colour (0xffffea00));
        g.drawText (getButtonText(), all, juce::Justification::centred, false);
    }
}

//======================================================================================================================
FxPlaceButton::FxPlaceButton (int p) : juce::Button ("FxPlace" + juce::String (p)), place (p)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The member keeps the number it was given, so each table lookup, here and in paintButton, has
    // to pass it through clampedPlace.
    setTooltip (kFxPlaceTips[clampedPlace (p)]);
}

FxPlaceButton::~FxPlaceButton() = default;

void FxPlaceButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = inset (*this, 0.6f, 1.1f, down);
    Colour textColour;

    if (getToggleState())
    {
        // The toggled face is built from shades of the accent, lighter at the top, with near-black
        // text to stand out on it; the untoggled face is dark with light text.
        fillVertical (g, r, accent.brighter (0.15f), accent.darker (0.35f), 4.0f);
        outline (g, r, accent.brighter (0.5f), 4.0f, 1.3f);
        textColour = Colour (0xff0a0d12);
    }
    else
    {
        g.setColour (Colour (highlighted ? 0xff1f2633 : 0xff141821));
        g.fillRoundedRectangle (r, 4.0f);
        outline (g, r, Colour (highlighted ? 0xffffd700 : 0xff3b4454), 4.0f, 1.0f);
        textColour = Colour (0xffe2e8f0);
    }

    g.setColour (textColour);
    g.setFont (VeloraText::bold (10.0f));
    g.drawText (kFxPlaceNames[clampedPlace (place)], getLocalBounds(), juce::Justification::centred, false);
}

//======================================================================================================================
FxBackPillButton::FxBackPillButton() : juce::Button ("FxViewBack")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

FxBackPillButton::~FxBackPillButton() = default;

void FxBackPillButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = inset (*this, 0.8f, 1.4f, down);
    fillVertical (g, r, Colour (highlighted ? 0xfffef3c7 : 0xfffde68a), Colour (highlighted ? 0xffddaa2a : 0xffc99a1e), 6.0f);
    outline (g, r, Colour (highlighted ? 0xffffffff : 0xfffff7d6), 6.0f, 1.2f);

    // P is the arrow's tip, 10 pixels in from the face's left edge. The shaft runs 9 pixels to the
    // right of it, so the arrow ends at 19 and the caption can start at 23.
    const juce::Point<float> P (r.getX() + 10.0f, r.getCentreY());
    juce::Path arrow;
    arrow.startNewSubPath (P.x + 9.0f, P.y);
    arrow.lineTo (P);
    // The head is one line through the tip, not two separate strokes, so the stroke's curved joint
    // rounds the point.
    arrow.startNewSubPath (P.x + 4.0f, P.y - 4.0f);
    arrow.lineTo (P);
    arrow.lineTo (P.x + 4.0f, P.y + 4.0f);
    g.setColour (Colour (0xff1a1405));
    g.strokePath (arrow, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setFont (VeloraText::bold (11.0f));
    // The caption may be squeezed to 80 percent of its width before it is shortened. On a 96 pixel
    // button at rest the face is 94.4 wide, and taking off 23 and 6 leaves a box of 65 pixels.
    g.drawFittedText (getButtonText(),
                      roundedRect (r.getX() + 23.0f, r.getY(), jmax (jmax (r.getWidth() - 23.0f, 0.0f) - 6.0f, 0.0f),
                                   r.getHeight()),
                      juce::Justification::centred, 1, 0.8f);
}

//======================================================================================================================
FxControlButton::FxControlButton() : juce::Button ("FxControl")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

FxControlButton::~FxControlButton() = default;

void FxControlButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = inset (*this, 0.8f, 1.4f, down);
    // The corner grows with the height up to a limit of 6: a face 16.4 high gets 4.92, one 22.4
    // high would get 6.72 and is held at 6.
    const float corner = jmin (0.3f * r.getHeight(), 6.0f);
    const float cy = r.getCentreY();
    float t;
    juce::String caption;

    if (isOpen)
    {
        fillVertical (g, r, Colour (highlighted ? 0xfffef3c7 : 0xfffde68a), Colour (highlighted ? 0xffddaa2a : 0xffc99a1e), corner);
        outline (g, r, Colour (0xfffff7d6), corner, 1.2f);
        juce::Path chevron;
        chevron.startNewSubPath (r.getX() + 12.2f, cy - 4.6f);
        chevron.lineTo (r.getX() + 8.0f, cy);
        chevron.lineTo (r.getX() + 12.2f, cy + 4.6f);
        g.setColour (Colour (0xff1a1405));
        g.strokePath (chevron, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // t is where the caption's box starts, measured from the face's left edge. It must clear
        // the icon of its branch: the chevron reaches 12.2 before its stroke.
        t = 15.0f;
        caption = "EXIT FX CTRL";
    }
    else
    {
        fillVertical (g, r, Colour (highlighted ? 0xff2a2416 : 0xff221e14), Colour (0xff14120d), corner);
        outline (g, r, Colour (highlighted ? 0xffffffff : 0xd9ffd700), corner, 1.2f);
        const float x0 = r.getX() + 8.5f;
        // These are the heights of the caps on three small faders, set unevenly around the middle
        // so that the icon reads as a set of controls.
        const float capY[3] = { cy - 2.6f, cy + 2.4f, cy - 0.6f };

        for (int i = 0; i < 3; ++i)
        {
            const float x = x0 + 4.6f * (float) i;
            g.setColour (Colour (0x8cffd700));
            g.drawLine (x, cy - 5.6f, x, cy + 5.6f, 1.0f);
            g.setColour (Colour (0xffffd700));
            g.fillRoundedRectangle (x - 1.8f, capY[i] - 1.5f, 3.6f, 3.0f, 0.8f);
        }
        // The last fader stands at 8.5 + 2 * 4.6 = 17.7 and its cap reaches 19.5, so this caption
        // starts further right than the one beside the chevron.
        t = 21.0f;
        caption = "FX CONTROL";
        // The caption after the branches uses the colour set last. The open branch leaves the
        // chevron's dark colour for it; this one has to replace the faders' gold.
        g.setColour (Colour (0xffffffff));
    }

    g.setFont (VeloraText::bold (10.5f));
    g.drawFittedText (caption, roundedRect (r.getX() + t, r.getY(), jmax (jmax (r.getWidth() - t, 0.0f) - 3.0f, 0.0f), r.getHeight()),
                      juce::Justification::centred, 1, 0.8f);
}

//======================================================================================================================
FxTypeSelectorButton::FxTypeSelectorButton (juce::AudioProcessorValueTreeState& s, bool fx2)
    : juce::Button (fx2 ? "Fx2TypeSelector" : "FxTypeSelector"), state (s), isFx2 (fx2)
{
}

FxTypeSelectorButton::~FxTypeSelectorButton() = default;

// The pressed state is ignored, so the face keeps a fixed inset of 0.8 and only hovering changes
// its outline.
void FxTypeSelectorButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const juce::Rectangle<float> r (0.8f, 0.8f, jmax ((float) getWidth() - 1.6f, 0.0f), jmax ((float) getHeight() - 1.6f, 0.0f));
    g.setColour (Colour (0xff1e222a));
    g.fillRoundedRectangle (r, 4.0f);
    outline (g, r, Colour (highlighted ? 0xffffe57f : (isFx2 ? 0xff2e6b6b : 0xff5a6578)), 4.0f, 1.2f);

    const int type = shownType();
    g.setFont (VeloraText::bold (11.5f));
    g.setColour (Colour (0xffffffff));
    // The text box stops before the triangle. On a 200 pixel button the face ends at 199.2, the
    // box runs from 9 to 179 and the triangle begins at 185.9; a longer name is cut with an
    // ellipsis.
    g.drawText (FxTables::stereoFxName (type),
                juce::Rectangle<int> (9, 1, (int) std::lround (jmax (jmax (r.getRight() - 8.8f, 0.0f) - 20.0f, 0.0f)),
                                      (int) std::lround (r.getHeight())),
                juce::Justification::centredLeft, true);

    const float R = r.getRight(), m = r.getHeight() / 2.0f + 0.8f;
    juce::Path tri;
    tri.addTriangle (R - 13.3f, m - 2.2f, R - 5.7f, m - 2.2f, R - 9.5f, m + 3.0f);
    g.setColour (Colour (isFx2 ? 0xff2dd4bf : 0xffffd700));
    g.fillPath (tri);
}

// The result indexes the type tables, so a stored value outside the range is shown as the nearest
// valid type.
int FxTypeSelectorButton::shownType() const
{
    return juce::jlimit (0, kNumFxTypes - 1, slotType (state, isFx2));
}

// Meant to be called repeatedly: it repaints and returns true only when the shown type differs
// from the one it last recorded. paintButton does not update drawnType, so a repaint for another
// reason does not hide a change from this check.
bool FxTypeSelectorButton::followParameters()
{
    const int type = shownType();
    if (type == drawnType)
        return false;
    drawnType = type;
    repaint();
    return true;
}

// The menu answers after clicked has returned, when the button may already be gone. The callback
// therefore holds a SafePointer and its own copies of the parameter ids, not a bare this.
std::function<void (int)> FxTypeSelectorButton::makeMenuCallback()
{
    juce::Component::SafePointer<FxTypeSelectorButton> safe (this);
    const juce::String typeId = isFx2 ? ParamId::fx2Type : ParamId::fxType;
    const juce::String modId = isFx2 ? ParamId::fx2Mod : ParamId::fxMod;
    const juce::String tuneId = isFx2 ? ParamId::fx2Tune : ParamId::fxTune;

    return [safe, typeId, modId, tuneId] (int r)
    {
        // Menu results are the type plus one, because a popup menu returns 0 when it is dismissed.
        // A dismissed menu thus writes nothing.
        if (safe == nullptr || r < 1 || r > kNumFxTypes)
            return;

        // The reference leads to the processor's state, not to something the button owns, so the
        // writes below no longer depend on the button.
        auto& st = safe->state;
        const int chosen = r - 1;
        ParamAccess::writeWithGesture (st, typeId, (float) chosen);
        // Choosing a type also resets its mod value, to 16 for Chorus and 50 for the rest, even
        // when the type chosen is the current one. The former setting is overwritten.
        ParamAccess::writeWithGesture (st, modId, chosen == Chorus ? 16.0f : 50.0f);

        if (chosen == RingMod)
            ParamAccess::writeWithGesture (st, tuneId, 37.5f);

        // This block must follow the general mod write: the 50 written above is replaced by 30
        // here, and the last write stands. Types other than this one and RingMod leave the tune
        // value alone.
        if (chosen == GateExpander)
        {
            ParamAccess::writeWithGesture (st, tuneId, 50.0f);
            ParamAccess::writeWithGesture (st, modId, 30.0f);
        }

        // Parameter writes can notify listeners, and one of them might delete the button, so the
        // pointer is tested again.
        if (safe != nullptr)
            safe->repaint();
    };
}

void FxTypeSelectorButton::clicked()
{
    const int current = shownType();
    juce::PopupMenu menu;

    for (int i = 0; i < kNumFxTypes; ++i)
    {
        auto item = std::make_unique<FxTypeMenuItemComponent> (i, i == current);
        // This has to happen before the item is moved into the menu, since the local pointer is
        // empty afterwards.
        item->startTicking();
        menu.addCustomItem (i + 1, std::move (item), nullptr, FxTables::stereoFxName (i));
    }

    showMenuInEditorLook (std::move (menu), this, makeMenuCallback());
}

//======================================================================================================================
FxTypeMenuItemComponent::SideCalloutCard::SideCalloutCard()
{
    setOpaque (false);
    setAlwaysOnTop (true);
    // The card lets the mouse through, so it cannot take the pointer away from the menu row that
    // opened it.
    setInterceptsMouseClicks (false, false);
}

FxTypeMenuItemComponent::SideCalloutCard::~SideCalloutCard() = default;

// The result depends on the card's width but not on its present height. updateCalloutPosition can
// therefore ask for the height first, and paint later gets the same layout.
FxTypeMenuItemComponent::SideCalloutCard::Layout FxTypeMenuItemComponent::SideCalloutCard::layOut() const
{
    // The description and the note keep their own line breaks, so they are laid out as wrapped text of their whole
    // height and the card grows to hold them, rather than fitted into fixed boxes (which cannot limit such text).
    Layout l;
    // The 23 pixels are 12 of left margin and 11 of right margin, so a card 320 wide wraps its
    // text at 297.
    const float cw = (float) jmax (0, getWidth() - 23);
    auto wrapped = [cw] (juce::TextLayout& layout, const juce::String& text, const juce::Font& font, juce::Colour colour)
    {
        juce::AttributedString s;
        s.setWordWrap (juce::AttributedString::byWord);
        s.setJustification (juce::Justification::topLeft);
        s.append (text, font, colour);
        layout.createLayout (s, cw);
        return std::ceil (layout.getHeight());
    };
    const float dh = wrapped (l.descriptionText, description, VeloraText::plain (11.2f), Colour (0xffffffff));
    const float nh = wrapped (l.noteText, note, VeloraText::bold (10.5f), Colour (0xff38bdf8));

    // The height is the title area, both texts, a gap of 4 and a bottom margin of 9, but at least
    // 118. Texts of 40 and 14 need only 102 and get 118; texts of 90 and 28 give 166.
    l.height = jmax (118, (int) std::ceil (35.0f + dh + 4.0f + nh + 9.0f));
    l.title = { 12.0f, 10.0f, cw, 18.0f };
    l.description = { 12.0f, 35.0f, cw, dh };
    // The note is placed from the bottom up, so on a card held at the minimum height the spare
    // room falls between description and note.
    l.note = { 12.0f, (float) l.height - 9.0f - nh, cw, nh };
    return l;
}

void FxTypeMenuItemComponent::SideCalloutCard::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> card (1.5f, 1.5f, w - 3.0f, h - 3.0f);
    g.setColour (Colour (0xf50b0f17));
    g.fillRoundedRectangle (card, 6.0f);
    outline (g, card, Colour (0xffffd700), 6.0f, 1.5f);

    auto l = layOut();
    g.setFont (VeloraText::bold (12.5f));
    g.setColour (Colour (0xffffea00));
    g.drawText (title, l.title, juce::Justification::centredLeft, true);
    if (l.title.getWidth() > 0.0f)
    {
        g.setColour (Colour (0x55ffd700));
        g.fillRect (12, 30, (int) l.title.getWidth(), 1);
    }
    l.descriptionText.draw (g, l.description);
    l.noteText.draw (g, l.note);
}

// Passing true to the base class makes a click on the row choose it and close the menu. The type
// is clamped once here, which keeps the later table lookups in range.
FxTypeMenuItemComponent::FxTypeMenuItemComponent (int t, bool current)
    : juce::PopupMenu::CustomComponent (true), type (juce::jlimit (0, kNumFxTypes - 1, t)), isCurrent (current)
{
}

// The menu can close while this row is highlighted, with no further tick to notice it, so the
// card's window is taken down here.
FxTypeMenuItemComponent::~FxTypeMenuItemComponent()
{
    stopTimer();
    hideCallout();
}

// The 24 added pixels cover the 20 that paint takes off for its margins, plus 4 to spare. A name
// 200 wide stays at the minimum of 256, one 240 wide asks for 264.
void FxTypeMenuItemComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Wide enough for the longest name: a row's name is never cut.
    const float name = VeloraText::bold (11.5f).getStringWidthFloat (FxTables::stereoFxName (type));
    idealWidth = jmax (256, (int) std::ceil (name) + 24);
    idealHeight = 26;
}

void FxTypeMenuItemComponent::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> r (2.0f, 1.5f, (float) getWidth() - 4.0f, (float) getHeight() - 3.0f);
    Colour text (0xffffffff);

    // The highlight wins over the mark for the current type, so the current row looks like any
    // other while the pointer is on it.
    if (isItemHighlighted())
    {
        g.setColour (Colour (0xff2b3340));
        g.fillRoundedRectangle (r, 4.0f);
        outline (g, r, Colour (0xffffd700), 4.0f, 1.2f);
        text = Colour (0xffffea00);
    }
    else if (isCurrent)
    {
        g.setColour (Colour (0xff1d2430));
        g.fillRoundedRectangle (r, 4.0f);
        outline (g, r, Colour (0x88d4af37), 4.0f, 1.0f);
        text = Colour (0xffffd700);
    }

    g.setFont (VeloraText::bold (11.5f));
    g.setColour (text);
    g.drawText (FxTables::stereoFxName (type), 10, 4, jmax (getWidth() - 20, 0), jmax (getHeight() - 7, 0),
                juce::Justification::centredLeft, true);
}

// The card is centred on the row, then kept within the menu's top and bottom. With a menu from 100
// to 500, a card 118 high and a row 26 high at 300, y is 254; for a row at 470 it would be 424 and
// becomes 382. A card taller than the menu starts at the menu's top.
juce::Rectangle<int> FxTypeMenuItemComponent::calloutBoundsFor (juce::Rectangle<int> item, juce::Rectangle<int> menu,
                                                                 int height)
{
    const int x = menu.getRight() + 8;
    const int y = juce::jlimit (menu.getY(), jmax (menu.getY(), menu.getBottom() - height),
                                item.getY() + item.getHeight() / 2 - height / 2);
    return { x, y, 320, height };
}

void FxTypeMenuItemComponent::updateCalloutPosition()
{
    if (callout == nullptr || ! isShowing())
        return;

    auto* top = getTopLevelComponent();
    // The width must be set before layOut is asked for a height, because the text wraps to the
    // current width.
    if (callout->getWidth() != 320)
        callout->setSize (320, 118);
    // The card is a desktop window of its own, so the row and the menu are both measured in screen
    // coordinates.
    callout->setBounds (calloutBoundsFor (getScreenBounds(), top->getScreenBounds(), callout->layOut().height));
}

// Can be called with no card present. It leaves calloutShown alone, so timerCallback sets that
// flag itself before calling.
void FxTypeMenuItemComponent::hideCallout()
{
    if (callout == nullptr)
        return;

    callout->setVisible (false);
    callout->removeFromDesktop();
    callout.reset();
}

// calloutShown records what the last tick decided, so windows are opened and closed only when the
// answer changes. A row that is highlighted but not on screen counts as not shown.
void FxTypeMenuItemComponent::timerCallback()
{
    if (isItemHighlighted())
    {
        const bool s = isShowing();

        if (s == calloutShown)
        {
            // With no change in state the card is still placed again, so it follows a menu that
            // scrolls or moves.
            if (s && callout != nullptr)
                updateCalloutPosition();
            return;
        }

        calloutShown = s;

        if (s)
        {
            // hideCallout destroys the card, so each showing builds a new one. Its texts depend
            // only on the row's fixed type and need no later update.
            if (callout == nullptr)
            {
                callout = std::make_unique<SideCalloutCard>();
                callout->title = FxTables::stereoFxName (type);
                callout->description = kStereoFxDescriptions[type];
                callout->note = fxLfoNoteFor (type);
            }

            callout->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                                   | juce::ComponentPeer::windowIsSemiTransparent);
            // Size and place are settled before the card becomes visible, so it does not appear
            // somewhere else first. It is then raised without taking the keyboard focus from the
            // menu.
            updateCalloutPosition();
            callout->setVisible (true);
            callout->toFront (false);
            return;
        }

        hideCallout();
        return;
    }

    if (! calloutShown)
        return;

    calloutShown = false;
    hideCallout();
}

//======================================================================================================================
FxStyleSelectorButton::FxStyleSelectorButton (juce::AudioProcessorValueTreeState& s, bool fx2)
    : juce::Button (fx2 ? "Fx2StyleSelector" : "Fx1StyleSelector"), state (s), isFx2 (fx2 ? 1 : 0)
{
}

FxStyleSelectorButton::~FxStyleSelectorButton() = default;

// A negative result means that the slot's type has no styles. paintButton, currentStyle and
// clicked each test for it before using the family as an index.
int FxStyleSelectorButton::currentFamily() const
{
    return FxTables::familyOfType (slotType (state, isFx2 != 0));
}

void FxStyleSelectorButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const int family = currentFamily();
    if (family < 0)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> r (0.5f, 0.5f, w - 1.0f, h - 1.0f);
    g.setColour (Colour (0xff1e222a));
    g.fillRoundedRectangle (r, 3.0f);
    outline (g, r, Colour (highlighted ? 0xffffe57f : 0xffb89a2e), 3.0f, 1.0f);

    const int s = currentStyle();
    g.setFont (VeloraText::bold (11.5f));
    g.setColour (Colour (0xffffffff));
    // The text box ends 24 pixels from the right edge, clear of the chevron that starts at 18.
    g.drawFittedText ("Style: " + FxTables::styleName (family, s), 6, 0, jmax (getWidth() - 30, 0), getHeight(),
                      juce::Justification::centredLeft, 1, 0.85f);

    juce::Path chevron;
    chevron.startNewSubPath (w - 18.0f, h / 2.0f - 2.0f);
    chevron.lineTo (w - 14.0f, h / 2.0f + 2.5f);
    chevron.lineTo (w - 10.0f, h / 2.0f - 2.0f);
    g.setColour (Colour (0xe6ffd700));
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Without a family the style is 0. Otherwise the stored value is held within the family's count:
// with four styles, a stored 6 shows as style 3.
int FxStyleSelectorButton::currentStyle() const
{
    const int family = currentFamily();
    if (family < 0)
        return 0;
    return juce::jlimit (0, FxTables::styleCount (family) - 1,
                         (int) ParamAccess::raw (state, FxTables::styleParamId (isFx2, family)));
}

// Both numbers are compared because the same style number has another name in another family. A
// change of type from style 1 to style 1 must still repaint.
bool FxStyleSelectorButton::followParameters()
{
    const int family = currentFamily(), style = currentStyle();
    if (family == drawnFamily && style == drawnStyle)
        return false;
    drawnFamily = family;
    drawnStyle = style;
    repaint();
    return true;
}

// The family is fixed when the menu opens, as its items name that family's styles.
std::function<void (int)> FxStyleSelectorButton::makeMenuCallback (int family)
{
    juce::Component::SafePointer<FxStyleSelectorButton> safe (this);

    return [safe, family] (int r)
    {
        if (r < 1 || safe == nullptr)
            return;

        // The slot's type may have changed while the menu was open, for example by automation. The
        // choice is then dropped, since its number belongs to the old family's list.
        if (safe->currentFamily() == family)
            ParamAccess::writeWithGesture (safe->state, FxTables::styleParamId (safe->isFx2, family), (float) (r - 1));

        if (safe != nullptr)
            safe->repaint();
    };
}

void FxStyleSelectorButton::clicked()
{
    const int family = currentFamily();
    if (family < 0)
        return;

    const int count = FxTables::styleCount (family);
    const int current = currentStyle();

    juce::PopupMenu menu;
    // Takes the part after the first ". ", so a name of the form "3. Phaser" gives "Phaser". A
    // name without that separator would give an empty string.
    const auto typeName = FxTables::stereoFxName (kFxStyleTypes[family]).fromFirstOccurrenceOf (". ", false, false);
    menu.addSectionHeader (juce::String (isFx2 ? "FX 2 " : "FX 1 ") + typeName + ": Style");

    // Item ids start at 1, as 0 means dismissed, and the callback takes the 1 off again. The loop
    // runs at least once, so the menu has an item even for a count of zero.
    for (int i = 0; i < jmax (count, 1); ++i)
        menu.addItem (i + 1, FxTables::styleName (family, i) + "  -  " + FxTables::styleBlurb (family, i), true, i == current);

    showMenuInEditorLook (std::move (menu), this, makeMenuCallback (family));
}
