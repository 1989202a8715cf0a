/*
 * Draws the main page's custom controls and turns mouse input into values. The 3D panner keeps no
 * position of its own: mouse handlers write the pan parameters, and painting reads them back and
 * adds the current orbit offset, so dot, trail and readouts follow whatever the parameters hold.
 * While the orbit moves, repaintOrbit redraws just the areas that orbitParts works out, which
 * therefore has to use the same geometry as paint. The buttons after it paint themselves from
 * their toggle state. The last two controls turn a press into a value: one snaps to the nearest of
 * three stops, the other picks a numeral on the knob's ring and otherwise leaves the press to the
 * normal slider.
 */
#include "ui/controls/MainPageControls.h"
#include "ui/controls/ParamAccess.h"
#include "ui/controls/VeloraText.h"

#include <cmath>

using juce::Colour;
using juce::jmax;
using juce::jmin;

namespace
{
// Pixels per unit of position. Drawing multiplies by it and the mouse code divides by it, so a dot
// lands where it was dropped.
constexpr float R = Velora3DPannerWidget::kUnitRadius;

// The y term is subtracted because screen y grows downwards: front (positive y) is at the top
// here, and up (positive z) is at the top in sidePoint. applyTop and applySide undo these two
// mappings and have to change with them.
juce::Point<float> topPoint (float x, float y) { return { Velora3DPannerWidget::kTopCx + R * x, Velora3DPannerWidget::kViewCy - R * y }; }
juce::Point<float> sidePoint (float y, float z) { return { Velora3DPannerWidget::kSideCx + R * y, Velora3DPannerWidget::kViewCy - R * z }; }

void fillCircle (juce::Graphics& g, juce::Point<float> c, float radius)
{
    g.fillEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius);
}

// Rounds position and size separately to the nearest integer, so the right edge follows from two
// rounded numbers: x 2.4 with width 10.4 gives 2 and 10, ending at 12, although 12.8 alone would
// round to 13.
juce::Rectangle<int> roundedOut (juce::Rectangle<float> r)
{
    return { (int) std::lround (r.getX()), (int) std::lround (r.getY()), (int) std::lround (r.getWidth()), (int) std::lround (r.getHeight()) };
}
} // namespace

//======================================================================================================================
Velora3DPannerWidget::Velora3DPannerWidget (juce::AudioProcessorValueTreeState& s) : state (s)
{
    setTooltip ("3D Panner, seen from above (TOP) and from the side (SIDE):\n- Drag in TOP: Left/Right and Front/Back\n"
                "- Drag in SIDE: Front/Back and Up/Down\n- Mouse Wheel or Shift+Drag: Up/Down\n"
                "- Double-Click: back to the centre\n"
                "- A 3D FX (Vortex, Binaural Orbit, Elevation Halo or 3D Panner LFO Orbit) moves the sound around "
                "this point; its path shows as a trail");
}

Velora3DPannerWidget::~Velora3DPannerWidget() = default;

// The pan parameters count in percent, -100 to 100; the widget works in -1 to 1, so a panX of 60
// becomes 0.6.
PanPosition Velora3DPannerWidget::basePosition() const
{
    auto axis = [this] (const char* id) { return juce::jlimit (-1.0f, 1.0f, ParamAccess::raw (state, id) / 100.0f); };
    return { axis (ParamId::panX), axis (ParamId::panY), axis (ParamId::panZ) };
}

// Where the dot is shown: the parameters plus the orbit's offset while it runs. The axes are
// limited one by one, so a base of 0.8 with an offset of 0.5 shows 1.0 and the orbit flattens at
// the edge. The parameters themselves are not touched.
PanPosition Velora3DPannerWidget::displayedPosition() const
{
    auto p = basePosition();
    if (orbitActive)
    {
        p.x = juce::jlimit (-1.0f, 1.0f, p.x + orbitOffset[0]);
        p.y = juce::jlimit (-1.0f, 1.0f, p.y + orbitOffset[1]);
        p.z = juce::jlimit (-1.0f, 1.0f, p.z + orbitOffset[2]);
    }
    return p;
}

namespace
{
// Takes percent, not the -1 to 1 of the drawing code, and limits it before the write.
void writePan (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    ParamAccess::writeWithGesture (state, id, juce::jlimit (-100.0f, 100.0f, value));
}
} // namespace

// Sets left/right and front/back from a point in the TOP view and leaves the height alone. The
// point is taken as an absolute position, so a press moves the dot straight to the pointer.
void Velora3DPannerWidget::applyTop (juce::Point<float> p)
{
    float a = (p.x - kTopCx) / R, b = (kViewCy - p.y) / R;
    const float d = std::sqrt (a * a + b * b);
    // A point outside the unit circle is pulled back to the rim in the same direction: a = 1.2 and
    // b = 0.9 give d = 1.5 and so 0.8 and 0.6, written as 80 and 60. Dividing only when d is above
    // 1 also rules out a division by zero in the middle.
    if (d > 1.0f)
    {
        a /= d;
        b /= d;
    }
    writePan (state, ParamId::panX, 100.0f * a);
    writePan (state, ParamId::panY, 100.0f * b);
}

// Sets front/back and height from a point in the SIDE view; left/right is not visible there and
// stays as it is.
void Velora3DPannerWidget::applySide (juce::Point<float> p)
{
    const float c = juce::jlimit (-1.0f, 1.0f, ParamAccess::raw (state, ParamId::panX) / 100.0f);
    // Front/back may only go as far as the TOP circle allows at the present panX, or a drag here
    // would push the dot outside that circle. With panX at 60, c is 0.6 and the limit is 0.8, so
    // panY stays within -80 to 80. The height has no such limit and uses its full range.
    const float limit = std::sqrt (jmax (0.0f, 1.0f - c * c));
    writePan (state, ParamId::panY, 100.0f * juce::jlimit (-limit, limit, (p.x - kSideCx) / R));
    writePan (state, ParamId::panZ, 100.0f * juce::jlimit (-1.0f, 1.0f, (kViewCy - p.y) / R));
}

// Moves the height relative to its current parameter value, in percent points, and stops at either
// end of the range.
void Velora3DPannerWidget::nudgeHeight (float delta)
{
    writePan (state, ParamId::panZ, juce::jlimit (-100.0f, 100.0f, ParamAccess::raw (state, ParamId::panZ) + delta));
}

// Chooses what the whole drag will do: 1 moves the point in TOP, 2 in SIDE, 3 changes the height,
// 0 does nothing. Shift is tested first, so a Shift press on a view does not make the dot jump to
// the pointer.
void Velora3DPannerWidget::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // Kept for any kind of press, so that the first height step of a drag is measured from here.
    lastDragY = p.y;
    // The sensitive cells are larger than the drawn views, so a press just beside a circle still
    // counts. They meet at x = 112, which belongs to SIDE because the left bounds are inclusive
    // and the right ones are not.
    const bool inRows = p.y >= 18.0f && p.y < 126.0f;

    if (e.mods.isShiftDown())
        dragMode = 3;
    else if (inRows && p.x >= 112.0f && p.x < 220.0f)
    {
        dragMode = 2;
        applySide (p);
    }
    else if (inRows && p.x >= 4.0f && p.x < 112.0f)
    {
        dragMode = 1;
        applyTop (p);
    }
    else
        dragMode = 0;

    repaint();
}

// A drag keeps the mode of its press even when the pointer crosses into the other view. A press
// outside both views without Shift stays without effect, also if Shift is pressed later.
void Velora3DPannerWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == 0)
        return;

    const auto p = e.position;

    // Shift held during a TOP or SIDE drag borrows it for the height; after its release the point
    // follows the pointer again. One pixel is 1.5 percent points, so 20 pixels upwards add 30.
    if (dragMode == 3 || e.mods.isShiftDown())
        nudgeHeight (1.5f * (lastDragY - p.y)); // dragging up raises the sound
    else if (dragMode == 1)
        applyTop (p);
    else
        applySide (p);

    // Updated in the TOP and SIDE modes too; otherwise pressing Shift in the middle of a drag
    // would apply the whole distance moved so far as one height jump.
    lastDragY = p.y;
    repaint();
}

void Velora3DPannerWidget::mouseUp (const juce::MouseEvent&)
{
    dragMode = 0;
    repaint();
}

// The presses of the double click have already gone through mouseDown and may have moved the
// point, so all three axes are written here, whichever view was hit.
void Velora3DPannerWidget::mouseDoubleClick (const juce::MouseEvent&)
{
    writePan (state, ParamId::panX, 0.0f);
    writePan (state, ParamId::panY, 0.0f);
    writePan (state, ParamId::panZ, 0.0f);
    repaint();
}

// The wheel works anywhere on the widget, with no view to aim at: a deltaY of 0.2 raises the
// height by 9 percent points.
void Velora3DPannerWidget::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    nudgeHeight (45.0f * wheel.deltaY);
    repaint();
}

// Text and colour for one axis: 0 is left/right, 1 is front/back, and any other number is taken as
// the height.
Velora3DPannerWidget::Readout Velora3DPannerWidget::readoutFor (int axis, float value)
{
    // The sign is judged after rounding to whole percent, so 0.004 reads CENTER rather than "RIGHT
    // 0 %", while -0.37 reads "LEFT 37 %".
    const long n = std::lround (value * 100.0f);
    const juce::String num (n > 0 ? n : -n);
    const Colour white (0xffffffff);

    if (axis == 0)
        return { n > 0 ? "RIGHT " + num + " %" : (n < 0 ? "LEFT " + num + " %" : juce::String ("CENTER")), white };
    if (axis == 1)
        return { n > 0 ? "FRONT " + num + " %" : (n < 0 ? "BACK " + num + " %" : juce::String ("CENTER")), white };

    if (n > 0) return { "UP " + num + " %", Colour (0xff38bdf8) };
    if (n < 0) return { "DOWN " + num + " %", Colour (0xfff59e0b) };
    return { "EAR LEVEL", white };
}

// Draws the orbit's path in one view and the ring that marks the parameters' own position. The
// trail holds offsets, not positions: adding the present base moves the whole path along when the
// user drags the point.
void Velora3DPannerWidget::paintTrail (juce::Graphics& g, bool side, Colour trailColour)
{
    const auto base = basePosition();
    const int n = trailCount;

    auto mapped = [&] (float a, float b) { return side ? sidePoint (a, b) : topPoint (a, b); };

    // A line needs two points, and the fade below divides by n - 1.
    if (n >= 2)
    {
        juce::Point<float> prev;
        for (int k = 0; k < n; ++k)
        {
            // The trail is a ring of 28 entries with trailHead just past the newest, so this walks
            // from oldest to newest. The second modulo is needed because % keeps the sign: with
            // trailHead 3 and n = 5, k = 0 gives -2, which becomes entry 26, and k = 4 gives entry
            // 2.
            const auto& entry = orbitTrail[((trailHead - n + k) % 28 + 28) % 28];
            const float ex = juce::jlimit (-1.0f, 1.0f, entry[0] + base.x);
            const float ey = juce::jlimit (-1.0f, 1.0f, entry[1] + base.y);
            const float ez = juce::jlimit (-1.0f, 1.0f, entry[2] + base.z);
            const auto pt = side ? mapped (ey, ez) : mapped (ex, ey);

            if (k > 0)
            {
                // Runs from near 0 at the old end to 1 at the newest segment, so the trail grows
                // from almost invisible to an alpha of 0.33 and from 0.8 to 1.2 thick.
                const float t = (float) k / (float) (n - 1);
                g.setColour (trailColour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.02f + 0.31f * t)));
                g.drawLine ({ prev, pt }, 0.8f + 0.4f * t);
            }
            prev = pt;
        }
    }

    // Drawn even when there are too few points for a trail, so the base stays visible while the
    // dot circles away from it.
    const auto ring = side ? mapped (base.y, base.z) : mapped (base.x, base.y);
    g.setColour (Colour (0x77ffd700));
    g.drawEllipse (ring.x - 3.5f, ring.y - 3.5f, 7.0f, 7.0f, 1.0f);
}

// Fills the kept picture that paint reuses. Anything that depends on the pan values, the orbit or
// the mouse has to be drawn in paint instead, as it would freeze here.
void Velora3DPannerWidget::paintStill (juce::Graphics& g)
{
    const auto card = getLocalBounds().toFloat().reduced (0.8f);
    g.setColour (Colour (0xeb0a0d12));
    g.fillRoundedRectangle (card, 7.0f);

    g.setFont (VeloraText::bold (11.0f));
    g.setColour (Colour (0xfff5e6c4));
    g.drawText ("3D PAN:", 10, 3, 50, 15, juce::Justification::centredLeft, false);

    // TOP view.
    g.setFont (VeloraText::bold (VeloraText::kSmallestText));
    g.setColour (Colour (0xbfd4af37));
    g.drawText ("TOP", 8, 22, 30, 10, juce::Justification::centredLeft, false);
    // The TOP disc is centred on (58, 72) with a radius of 47; the gradient starts up and left of
    // the centre to make it look like a lit ball.
    g.setGradientFill (juce::ColourGradient (Colour (0xff1a2538), 46.25f, 60.25f, Colour (0xff06080d), 105.0f, 119.0f, true));
    g.fillEllipse (11.0f, 25.0f, 94.0f, 94.0f);
    g.setColour (Colour (0x2e38bdf8));
    // The inner lines are fractions of that radius: the circle takes 0.66 of 47, which is 31.02
    // and puts its left edge at 26.98, and the two ellipses take 0.36, which is 16.92, for their
    // short half axis.
    g.drawEllipse (26.98f, 40.98f, 62.04f, 62.04f, 0.9f);
    g.drawEllipse (11.0f, 55.08f, 94.0f, 33.84f, 0.9f);
    g.drawEllipse (41.08f, 25.0f, 33.84f, 94.0f, 0.9f);
    g.setColour (Colour (0x38d4af37));
    g.fillRect (13.0f, 72.0f, 90.0f, 1.0f);
    g.fillRect (58.0f, 27.0f, 1.0f, 90.0f);
    g.setColour (Colour (0xaad4af37));
    g.drawEllipse (11.0f, 25.0f, 94.0f, 94.0f, 1.3f);
    g.setFont (VeloraText::bold (VeloraText::kSmallestText));
    g.setColour (Colour (0xbbf5e6c4));
    g.drawText ("FRONT", 38, 27, 40, 10, juce::Justification::centred, false);
    g.drawText ("BACK", 38, 108, 40, 10, juce::Justification::centred, false);
    g.drawText ("L", 14, 67, 10, 10, juce::Justification::centred, false);
    g.drawText ("R", 92, 67, 10, 10, juce::Justification::centred, false);
    g.setColour (Colour (0x7794a3b8));
    g.fillEllipse (54.0f, 68.0f, 8.0f, 8.0f);
    // The nose points up because the front is at the top of this view; in SIDE it points right.
    juce::Path nose;
    nose.addTriangle (55.8f, 68.4f, 60.2f, 68.4f, 58.0f, 65.2f);
    g.fillPath (nose);

    // SIDE view.
    g.setGradientFill (juce::ColourGradient (Colour (0xff162033), 119.0f, 25.0f, Colour (0xff06080d), 119.0f, 119.0f, false));
    // The SIDE panel is as large as the TOP disc and shares its middle height, with its centre at
    // (166, 72); the line at y = 72 is ear level, where the height line of the dot ends.
    g.fillRoundedRectangle (119.0f, 25.0f, 94.0f, 94.0f, 10.0f);
    g.setColour (Colour (0x55d4af37));
    g.fillRect (123.0f, 72.0f, 86.0f, 1.0f);
    g.setColour (Colour (0x22ffffff));
    g.fillRect (166.0f, 39.0f, 1.0f, 66.0f);
    g.setColour (Colour (0x16ffffff));
    g.fillRect (125.0f, 90.0f, 82.0f, 1.0f);
    g.fillRect (125.0f, 54.0f, 82.0f, 1.0f);
    g.setColour (Colour (0xaad4af37));
    g.drawRoundedRectangle (119.0f, 25.0f, 94.0f, 94.0f, 10.0f, 1.3f);
    g.setFont (VeloraText::bold (VeloraText::kSmallestText));
    g.setColour (Colour (0xbfd4af37));
    g.drawText ("SIDE", 125, 28, 30, 10, juce::Justification::centredLeft, false);
    g.setFont (VeloraText::bold (VeloraText::kSmallestText));
    g.setColour (Colour (0xbbf5e6c4));
    g.drawText ("UP", 146, 27, 40, 10, juce::Justification::centred, false);
    g.drawText ("DOWN", 146, 107, 40, 10, juce::Justification::centred, false);
    g.setFont (VeloraText::bold (VeloraText::kSmallestText));
    g.drawText ("BACK", 123, 60, 30, 10, juce::Justification::centredLeft, false);
    g.drawText ("FRONT", 179, 60, 30, 10, juce::Justification::centredRight, false);
    g.setColour (Colour (0x7794a3b8));
    g.fillEllipse (160.5f, 66.5f, 11.0f, 11.0f);
    juce::Path sideNose;
    sideNose.addTriangle (170.4f, 69.2f, 170.4f, 73.4f, 174.0f, 71.6f);
    g.fillPath (sideNose);
    g.setColour (Colour (0xff0a0d12));
    g.fillEllipse (163.8f, 70.6f, 2.8f, 2.8f);

    // The readout column's labels.
    const char* labels[3] = { "LEFT / RIGHT", "FRONT / BACK", "UP / DOWN" };
    g.setFont (VeloraText::bold (VeloraText::kSmallestText));
    g.setColour (Colour (0xff94a3b8));
    for (int i = 0; i < 3; ++i)
        g.drawText (labels[i], 224, kReadoutTop + i * kReadoutStep, readoutWidth(), 11,
                    juce::Justification::centredLeft, true);
}

// The text column starts at x = 224 and keeps a small margin before the card's right edge: a
// widget 300 wide gives 299 - 228 = 71. A narrow widget gives 0 instead of a negative width.
int Velora3DPannerWidget::readoutWidth() const
{
    return jmax (0, (int) getLocalBounds().toFloat().reduced (0.8f).getRight() - 228);
}

// The areas that change while the sound orbits: the TOP view's, the SIDE view's and the values.
// They have to cover everything paint moves, so a change to a dot, glow or trail size there needs
// the same change here, or remains of the old picture stay on screen.
std::array<juce::Rectangle<int>, 3> Velora3DPannerWidget::orbitParts() const
{
    const auto base = basePosition();
    const auto pos = displayedPosition();

    // Each view: the dot with its glow (3.7 times the dot's radius across in TOP, 18.5 in SIDE, with the height line
    // and shadow to the middle), the ring at the base position and the points of the trail.
    const float topGlow = 3.7f * juce::jlimit (3.6f, 7.6f, 5.2f + 1.6f * pos.z) / 2.0f;
    auto top = juce::Rectangle<float> (topGlow * 2.0f, topGlow * 2.0f).withCentre (topPoint (pos.x, pos.y));
    const auto sideDot = sidePoint (pos.y, pos.z);
    // The second rectangle spans from the dot to the shadow around ear level, whichever is higher.
    // A dot at y = 42 gives 42 to 75.6; one at y = 102 starts at 70.2 and ends at 103.8.
    auto side = juce::Rectangle<float> (18.5f, 18.5f)
                    .withCentre (sideDot)
                    .getUnion (juce::Rectangle<float> (sideDot.x - 3.6f, jmin (sideDot.y, 70.2f), 7.2f,
                                                       std::abs (sideDot.y - 72.0f) + 3.6f));
    // Ring and trail are painted only while the orbit is active, so they enlarge the areas only
    // then.
    if (orbitActive)
    {
        top = top.getUnion (juce::Rectangle<float> (8.0f, 8.0f).withCentre (topPoint (base.x, base.y)));
        side = side.getUnion (juce::Rectangle<float> (8.0f, 8.0f).withCentre (sidePoint (base.y, base.z)));
        // Small squares at the trail's points are enough: a rectangle that holds both ends of a
        // segment also holds the line between them.
        for (int k = 0; k < trailCount; ++k)
        {
            const auto& entry = orbitTrail[((trailHead - trailCount + k) % 28 + 28) % 28];
            const float ex = juce::jlimit (-1.0f, 1.0f, entry[0] + base.x);
            const float ey = juce::jlimit (-1.0f, 1.0f, entry[1] + base.y);
            const float ez = juce::jlimit (-1.0f, 1.0f, entry[2] + base.z);
            top = top.getUnion (juce::Rectangle<float> (2.0f, 2.0f).withCentre (topPoint (ex, ey)));
            side = side.getUnion (juce::Rectangle<float> (2.0f, 2.0f).withCentre (sidePoint (ey, ez)));
        }
    }
    // From the first value's top to the last one's bottom: two row steps plus one text height of
    // 15.
    const juce::Rectangle<int> values (224, kReadoutTop + 11, readoutWidth(), 2 * kReadoutStep + 15);
    // The extra 2 units take in the outlines and their soft edges, and the rounding goes outwards
    // so no partly covered pixel is missed.
    return { top.expanded (2.0f).getSmallestIntegerContainer(), side.expanded (2.0f).getSmallestIntegerContainer(),
             values };
}

// Repaints where the moving parts were together with where they are now, since the old dot has to
// be erased as well. With `whole` it requests no repaint but still records the areas, so that the
// next partial call starts from the right old ones.
void Velora3DPannerWidget::repaintOrbit (bool whole)
{
    const auto parts = orbitParts();
    if (! whole)
        for (size_t i = 0; i < parts.size(); ++i)
            repaint (parts[i].getUnion (orbitPartsDrawn[i]));
    orbitPartsDrawn = parts;
}

// Draws back to front: kept picture, border, trail and dot of each view, then the values. The
// displayed position is read once, so both dots and the numbers agree within a frame.
void Velora3DPannerWidget::paint (juce::Graphics& g)
{
    // The cards, views and labels never change: they come from the kept picture.
    still.paint (g, *this, [this] (juce::Graphics& picture) { paintStill (picture); });

    const auto card = getLocalBounds().toFloat().reduced (0.8f);
    const bool hot = isMouseOverOrDragging();
    // The mouse highlight wins over the blue border of a running orbit.
    g.setColour (Colour (hot ? 0xffffea00 : (orbitActive ? 0xff38bdf8 : 0xcca6892c)));
    g.drawRoundedRectangle (card, 7.0f, 1.4f);

    const auto pos = displayedPosition();
    Colour dotColour, tint;
    // The dot's gold shifts towards blue above ear level and orange below, by at most 70 percent
    // so some gold remains: a height of 0.5 mixes in 0.35.
    if (pos.z >= 0.0f)
    {
        dotColour = Colour (0xffffd700).interpolatedWith (Colour (0xff38bdf8), 0.7f * pos.z);
        tint = Colour (0xbf38bdf8);
    }
    else
    {
        dotColour = Colour (0xffffd700).interpolatedWith (Colour (0xfff97316), 0.7f * -pos.z);
        tint = Colour (0xbff59e0b);
    }
    const Colour trailColour (orbitSource == 2 ? 0xff2dd4bf : 0xff38bdf8);

    // TOP view: the trail and the dot.
    if (orbitActive)
        paintTrail (g, false, trailColour);
    {
        const auto c = topPoint (pos.x, pos.y);
        // Seen from above, a higher sound is nearer and so larger: 3.6 at the bottom, 5.2 at ear
        // level and 6.8 at the top. orbitParts sizes its TOP area with the same formula.
        const float r = juce::jlimit (3.6f, 7.6f, 5.2f + 1.6f * pos.z);
        g.setColour (dotColour.withAlpha ((juce::uint8) 0x5c));
        fillCircle (g, c, 3.7f * r / 2.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xffffffff), c.x - 0.3f * r, c.y - 0.3f * r, dotColour,
                                                 c.x + r, c.y + r, true));
        fillCircle (g, c, r);
        g.setColour (Colour (0xff0a0d12));
        g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.0f);
    }

    // SIDE view: the trail and the dot.
    if (orbitActive)
        paintTrail (g, true, trailColour);
    {
        const auto P = sidePoint (pos.y, pos.z);
        // Close to ear level the height line would be a mere stub hidden under the dot, so line
        // and shadow appear only beyond 3 percent.
        if (std::abs (pos.z) > 0.03f)
        {
            g.setColour (Colour (0x66000000));
            g.fillEllipse (P.x - 3.6f, 70.2f, 7.2f, 3.6f);
            g.setColour (tint);
            g.drawLine (P.x, P.y, P.x, 72.0f, 1.5f);
        }
        g.setColour (dotColour.withAlpha ((juce::uint8) 0x5c));
        fillCircle (g, P, 18.5f / 2.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xffffffff), P.x - 1.5f, P.y - 1.5f, dotColour, P.x + 5.0f, P.y + 5.0f, true));
        fillCircle (g, P, 5.0f);
        g.setColour (Colour (0xff0a0d12));
        g.drawEllipse (P.x - 5.0f, P.y - 5.0f, 10.0f, 10.0f, 1.0f);
    }

    // The readout column's values.
    const int colW = readoutWidth();
    // These are the displayed values, so during an orbit the numbers move with the dot instead of
    // showing the parameters.
    const float values[3] = { pos.x, pos.y, pos.z };
    for (int i = 0; i < 3; ++i)
    {
        const auto r = readoutFor (i, values[i]);
        g.setFont (VeloraText::bold (10.5f));
        g.setColour (r.colour);
        g.drawFittedText (r.text, 224, kReadoutTop + i * kReadoutStep + 11, colW, 15, juce::Justification::centredLeft,
                          1, 0.85f);
    }

    if (orbitActive && orbitSource != 0)
    {
        const int y = kReadoutTop + 3 * kReadoutStep, bottom = 23 + 98;
        // The badge may not reach below y = 121, so it gets lower than 15 when the rows above
        // leave less room: starting at 110 it would be 11 high.
        const int bh = jmin (15, bottom - y);
        const juce::Rectangle<float> badge (224.0f, (float) y, (float) jmin (72, colW), (float) bh);
        g.setColour (trailColour.withAlpha ((juce::uint8) 0x2e));
        g.fillRoundedRectangle (badge, 7.0f);
        g.setColour (trailColour);
        g.drawRoundedRectangle (badge, 7.0f, 1.0f);
        g.setFont (VeloraText::bold (VeloraText::kSmallestText));
        // Source 1 or 2 names a single slot; any other value that is not 0 reads as both.
        g.drawText (orbitSource == 1 ? "FX 1 ORBIT" : (orbitSource == 2 ? "FX 2 ORBIT" : "FX 1+2 ORBIT"), badge,
                    juce::Justification::centred, false);
    }
}

//======================================================================================================================
PanTargetButton::PanTargetButton (int t, const juce::String& l, const juce::String& tooltip)
    : juce::Button (l), target (t), label (l)
{
    // Unlike the three buttons below, this one does not switch on clicking toggles here; its look
    // follows a toggle state set from elsewhere.
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (tooltip);
}

PanTargetButton::~PanTargetButton() = default;

void PanTargetButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A pressed button is inset a little more, which makes it appear to sink. The other buttons
    // that inset their outline use the same effect.
    const auto r = getLocalBounds().toFloat().reduced (down ? 1.1f : 0.6f);
    // Half the height as corner radius makes the ends full half circles at any size.
    const float corner = r.getHeight() / 2.0f;
    const bool on = getToggleState();

    if (on)
    {
        g.setGradientFill (juce::ColourGradient (Colour (0xff3b82f6), r.getX(), r.getY(), Colour (0xff1d4ed8), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, corner);
        g.setColour (Colour (0xff93c5fd));
        g.drawRoundedRectangle (r, corner, 1.2f);
    }
    else
    {
        g.setColour (Colour (highlighted ? 0xff1f2633 : 0xff141821));
        g.fillRoundedRectangle (r, corner);
        g.setColour (Colour (highlighted ? 0xffffd700 : 0xff3b4454));
        g.drawRoundedRectangle (r, corner, 1.0f);
    }

    g.setFont (VeloraText::bold (VeloraText::kSmallestText));
    g.setColour (on ? Colour (0xffffffff) : Colour (0xffcbd5e1));
    g.drawFittedText (label, getLocalBounds().reduced (3, 0), juce::Justification::centred, 1, 0.85f);
}

//======================================================================================================================
GainMatchButton::GainMatchButton() : juce::Button ("InputGainMatch")
{
    // Makes a click flip the toggle state by itself; paintButton only reads it.
    setClickingTogglesState (true);
    setTooltip ("Input Gain Match: Automatically matches plugin output level to the dry input level and moves the "
                "Gain knob to the exact dB position");
}

GainMatchButton::~GainMatchButton() = default;

void GainMatchButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced (down ? 1.8f : 1.0f);
    const bool on = getToggleState();

    if (on)
    {
        g.setGradientFill (juce::ColourGradient (Colour (0xff1d4ed8), r.getX(), r.getY(), Colour (0xff2563eb), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (Colour (0xff38bdf8));
        g.drawRoundedRectangle (r, 6.0f, 1.8f);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (Colour (0xff1a2230), r.getX(), r.getY(), Colour (0xff0e131b), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (Colour (highlighted ? 0xff93c5fd : 0xff475569));
        g.drawRoundedRectangle (r, 6.0f, 1.3f);
    }

    // The lamp hangs a fixed 9 units below the top edge, and the text area further down starts at
    // 14.5 to stay clear of it.
    const juce::Point<float> led (r.getCentreX(), r.getY() + 9.0f);
    if (on)
    {
        g.setColour (Colour (0x6638bdf8));
        fillCircle (g, led, 5.7f);
        g.setColour (Colour (0xff38bdf8));
        fillCircle (g, led, 3.0f);
    }
    else
    {
        g.setColour (Colour (0xff334155));
        fillCircle (g, led, 3.0f);
        g.setColour (Colour (0x8894a3b8));
        g.drawEllipse (led.x - 3.0f, led.y - 3.0f, 6.0f, 6.0f, 0.8f);
    }

    // For a button 40 high, r is 38 high and starts at 1, so the text gets 38 - 13 - 3 = 22 units
    // from 15.5, rounded to 16. Whole pixels keep the shadow exactly one pixel away from the text.
    const auto textArea = roundedOut ({ r.getX() + 2.0f, r.getY() + 14.5f, r.getWidth() - 4.0f,
                                        jmax (0.0f, r.getBottom() - r.getY() - 13.0f) - 3.0f });
    g.setFont (VeloraText::bold (VeloraText::kSmallestText));
    g.setColour (Colour (0xee000000));
    g.drawFittedText ("GAIN\nMATCH", textArea.translated (1, 1), juce::Justification::centred, 2);
    g.setColour (on ? Colour (0xffffea00) : Colour (0xffffffff));
    g.drawFittedText ("GAIN\nMATCH", textArea, juce::Justification::centred, 2);
}

//======================================================================================================================
DuckerGearButton::DuckerGearButton (Kind kind) : juce::Button (kind == Kind::ducker ? "DuckerGear" : "AlgoGear")
{
    setClickingTogglesState (true);
    // The kind decides only the name and this tooltip; both kinds are drawn and toggled alike.
    setTooltip (kind == Kind::ducker
                    ? "Ducker Setup: Click to toggle Ducker Threshold, Ducker Range, and Ducker Release controls!"
                    : "Algorithm Power-User Lab: Click to reveal 3 custom macro controls for the active reverb algorithm!");
}

DuckerGearButton::~DuckerGearButton() = default;

void DuckerGearButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced (down ? 1.4f : 0.8f);
    const bool on = getToggleState();

    g.setColour (Colour (on ? 0xdd1d4ed8 : (highlighted ? 0x88334155 : 0x66141820)));
    g.fillRoundedRectangle (r, 4.5f);
    g.setColour (Colour (on ? 0xff38bdf8 : (highlighted ? 0xffffea00 : 0xaaffd54f)));
    g.drawRoundedRectangle (r, 4.5f, 1.2f);

    const float Rg = 0.36f * jmin (r.getWidth(), r.getHeight());
    const auto c = r.getCentre();
    const float step = juce::MathConstants<float>::pi / 8.0f;
    juce::Path gear;

    // Sixteen steps of 22.5 degrees, clockwise from the top, make eight teeth: even steps lie on
    // the full radius, odd ones on 0.7 of it. Two points per step, 11.25 degrees apart, give tooth
    // and gap a flat face, and the line to the next step forms the slanted flank.
    for (int i = 0; i < 16; ++i)
    {
        const float radius = (i % 2 == 0) ? Rg : 0.7f * Rg;
        const float a0 = (float) i * step, a1 = ((float) i + 0.5f) * step;
        const juce::Point<float> p0 (c.x + radius * std::sin (a0), c.y - radius * std::cos (a0));
        const juce::Point<float> p1 (c.x + radius * std::sin (a1), c.y - radius * std::cos (a1));
        if (i == 0) gear.startNewSubPath (p0); else gear.lineTo (p0);
        gear.lineTo (p1);
    }
    gear.closeSubPath();
    gear.addEllipse (c.x - 0.34f * Rg, c.y - 0.34f * Rg, 0.68f * Rg, 0.68f * Rg);
    // With the even-odd rule the ellipse inside the outline becomes a hole; non-zero winding could
    // fill it in.
    gear.setUsingNonZeroWinding (false);

    g.setColour (Colour (on ? 0xffbae6fd : (highlighted ? 0xffffea00 : 0xfff5e6c4)));
    g.fillPath (gear);
}

//======================================================================================================================
NovaBankToggleButton::NovaBankToggleButton() : juce::Button ("NovaBank")
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Algorithm bank: VELORA = Velora Classics 1-11, NOVA = Nova Science algorithms 12-22.\n"
                "The knob numbers follow the active bank.");
}

NovaBankToggleButton::~NovaBankToggleButton() = default;

void NovaBankToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float W = (float) getWidth(), H = (float) getHeight() - 1.0f;
    const bool on = getToggleState();
    const juce::Rectangle<float> pill (0.5f, 0.5f, W, H);
    g.setColour (Colour (0xee0a0d12));
    g.fillRoundedRectangle (pill, H / 2.0f);

    const float th = H - 3.0f;
    // The thumb covers the active half with a small margin: for a width of 100 it runs from 2 to
    // 49 when off and from 52 to 99 when on.
    const juce::Rectangle<float> thumb = on ? juce::Rectangle<float> (W / 2.0f + 2.0f, 2.0f, W - W / 2.0f - 3.0f, th)
                                            : juce::Rectangle<float> (2.0f, 2.0f, W / 2.0f - 3.0f, th);
    g.setColour (Colour (on ? 0xff0e7490 : 0xff8a6d12));
    g.fillRoundedRectangle (thumb, th / 2.0f);

    g.setColour (Colour (on ? 0xff22d3ee : 0xffffd700).withAlpha (highlighted || down ? 1.0f : 0.8f));
    g.drawRoundedRectangle (pill, H / 2.0f, 1.2f);

    g.setFont (VeloraText::bold (10.0f));
    // The second label takes what the rounded first half leaves, so an odd width loses no pixel:
    // 101 splits into 51 and 50.
    const int half = (int) std::lround (W / 2.0f);
    g.setColour (on ? Colour (0xff94a3b8) : Colour (0xffffffff));
    g.drawText ("VELORA", 0, 0, half, getHeight(), juce::Justification::centred, false);
    g.setColour (on ? Colour (0xffffffff) : Colour (0xff94a3b8));
    g.drawText ("NOVA", half, 0, getWidth() - half, getHeight(), juce::Justification::centred, false);
}

//======================================================================================================================
const float Clickable3PosSlider::kPosNormX[3] = { 0.1205f, 0.499f, 0.8715f };

Clickable3PosSlider::Clickable3PosSlider() = default;
Clickable3PosSlider::~Clickable3PosSlider() = default;

// Returns the stop's value, 1 to 3, and its horizontal distance. At a width of 200 the stops lie
// at 24.1, 99.8 and 174.3, so x = 120 gives stop 2 at 20.2. An exact tie keeps the lower stop.
// firstCap limits only the first stop's distance; the callers pass numbers far above normal
// widths, so the true distance counts.
std::pair<int, float> Clickable3PosSlider::nearestStop (float x, float firstCap) const
{
    const float w = (float) getWidth();
    int best = 1;
    float bestD = jmin (std::abs (x - kPosNormX[0] * w), firstCap);

    for (int i = 1; i < 3; ++i)
    {
        const float d = std::abs (x - kPosNormX[i] * w);
        if (d < bestD)
        {
            best = i + 1;
            bestD = d;
        }
    }
    return { best, bestD };
}

// Handles the press itself without passing it to the base class, so the slider's own dragging
// never starts and the value can only land on a stop.
void Clickable3PosSlider::mouseDown (const juce::MouseEvent& e)
{
    const float x = e.position.x, y = e.position.y;
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto [stop, distance] = nearestStop (x, 9999.0f);

    // Near a stop almost the full height reacts, but only a press in the lower part, from 40
    // percent down, starts a drag. A press higher up selects the stop and then ignores pointer
    // movement.
    if (distance <= 32.0f && y >= 0.04f * h && y <= 0.98f * h)
    {
        setValue (stop, juce::sendNotificationAsync);
        dragging = y >= 0.4f * h;
    }
    else if (y >= 0.4f * h && y <= 0.98f * h && x >= kPosNormX[0] * w - 26.0f && x <= kPosNormX[2] * w + 26.0f)
    {
        dragging = true;
        setValue (nearestStop (x, 99999.0f).first, juce::sendNotificationAsync);
    }
    else
    {
        dragging = false;
    }
}

// Only x matters once a drag runs, so the pointer may leave the control vertically or go past the
// ends and still pick the nearest stop.
void Clickable3PosSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        setValue (nearestStop (e.position.x, 99999.0f).first, juce::sendNotificationAsync);
}

void Clickable3PosSlider::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

//======================================================================================================================
ClickableAlgoRotarySlider::ClickableAlgoRotarySlider() = default;
ClickableAlgoRotarySlider::~ClickableAlgoRotarySlider() = default;

// Finds the numeral, 0 to 10, under a point, or -1 if there is none.
int ClickableAlgoRotarySlider::numeralAt (juce::Point<float> p) const
{
    // The knob is centred in what the text box leaves free, so its height has to come off the
    // bottom before the centre is taken.
    const int textH = getTextBoxPosition() == juce::Slider::NoTextBox ? 0 : getTextBoxHeight();
    auto area = getLocalBounds().toFloat();
    area = area.withTrimmedBottom (juce::jlimit (0.0f, area.getHeight(), (float) textH)).reduced (2.0f);
    const auto c = area.getCentre();
    const float rho = jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const float dist = p.getDistanceFrom (c);

    // Only a ring around the knob counts, leaving the middle to normal dragging. With rho = 50 it
    // reaches from 31 to 54, and the numerals sit at 41.
    if (dist < 0.62f * rho || dist > 1.08f * rho)
        return -1;

    const auto rp = getRotaryParameters();
    int best = -1;
    // A numeral further than 28 pixels away does not count, so on a large knob the open gap
    // between the last and first numeral can give -1.
    float bestD = 28.0f;

    for (int k = 0; k <= 10; ++k)
    {
        // Numerals are spread evenly over the slider's own rotary range, 0 at its start and 10 at
        // its end, with angles clockwise from the top.
        const float a = rp.startAngleRadians + 0.1f * (float) k * (rp.endAngleRadians - rp.startAngleRadians);
        const juce::Point<float> n (c.x + 0.82f * rho * std::sin (a), c.y - 0.82f * rho * std::cos (a));
        const float d = p.getDistanceFrom (n);
        if (d < bestD)
        {
            bestD = d;
            best = k;
        }
    }
    return best;
}

// A press on a numeral jumps to that value and returns before the slider's own mouseDown, which
// would begin a drag. Any other press behaves as on a normal knob.
void ClickableAlgoRotarySlider::mouseDown (const juce::MouseEvent& e)
{
    const int k = numeralAt (e.position);

    if (k >= 0)
    {
        setValue (k, juce::sendNotificationAsync);
        return;
    }

    juce::Slider::mouseDown (e);
}
