/*
 * Draws a strip of three place boxes holding two FX chips and turns clicks and drags on them into
 * place, on/off, selection and SER/PAR events. Resting positions are worked out afresh from the
 * component size and chips[].place, so painting and hit testing share the same geometry. A press
 * records a chip in dragChip, movement may turn it into a drag, and the release decides which
 * callback fires. placeAt is read both as place to column and as column to place, so it must stay
 * its own inverse.
 */
#include "ui/controls/FxSignalPathComponent.h"
#include "ui/controls/FxButtons.h"
#include "ui/controls/FxTexts.h"
#include "ui/controls/VeloraText.h"

#include <cmath>

using juce::Colour;

namespace
{
const Colour kTitleColours[3] = { Colour (0xffffd700), Colour (0xfff5e6c4), Colour (0xffffe9a8) };
const char* const kHints[3] = { "on the reverb only", "on the dry signal only",
                                "before the reverb: dry and reverb both hear it" };
// Chip centres in a shared box, relative to the box centre. With kChipW at 100 the chips cover
// -118 to -18 and 18 to 118, which leaves a 36 px gap for the SER/PAR switch.
constexpr float kChipOffset[2] = { -68.0f, 68.0f };
constexpr float kChipW = 100.0f, kChipH = 30.0f;

Colour chipAccent (int chip) { return Colour (chip == 1 ? 0xff2dd4bf : 0xff38bdf8); }
int roundi (float v) { return (int) std::lround (v); }
} // namespace

FxSignalPathComponent::FxSignalPathComponent()
{
    setTooltip ("Where each FX plays: drag FX 1 or FX 2 into DRY, REVERB or BOTH.\n"
                "Click an FX to edit it, click its light to switch it on or off.");
}

FxSignalPathComponent::~FxSignalPathComponent() = default;

//======================================================================================================================
float FxSignalPathComponent::boxWidth() const { return ((float) getWidth() - 26.0f) / 3.0f; }

// Takes a column, not a place. The sides take 7 px each and the two gaps 6 px each, the 26 that
// boxWidth removes: at a width of 626 a box is 200 wide and the columns start at 7, 213 and 419.
juce::Rectangle<float> FxSignalPathComponent::boxRect (int column) const
{
    const float bw = boxWidth();
    return { 7.0f + (float) column * (bw + 6.0f), 4.0f, bw, (float) getHeight() - 8.0f };
}

float FxSignalPathComponent::boxCentreX (int column) const
{
    const float bw = boxWidth();
    return 7.0f + (float) column * (bw + 6.0f) + bw / 2.0f;
}

float FxSignalPathComponent::chipTop() const { return (float) getHeight() / 2.0f - 14.0f; }

bool FxSignalPathComponent::chipsShareBox() const
{
    return clampedPlace (chips[0].place) == clampedPlace (chips[1].place);
}

juce::Rectangle<float> FxSignalPathComponent::chipRect (int chip) const
{
    // During a drag the stored place is still the old one, so this gives the chip's home spot, and
    // a partner in the same box keeps its sideways offset until the drop.
    float cx = boxCentreX (placeAt[clampedPlace (chips[chip].place)]);
    if (chipsShareBox())
        cx += kChipOffset[chip];
    return { cx - kChipW / 2.0f, chipTop(), kChipW, kChipH };
}

juce::Point<float> FxSignalPathComponent::lightCentre (int chip) const
{
    const auto r = chipRect (chip);
    return { r.getX() + 12.0f, r.getY() + 15.0f };
}

juce::Rectangle<float> FxSignalPathComponent::switchRect() const
{
    const float cx = boxCentreX (placeAt[clampedPlace (chips[0].place)]);
    return { cx - 14.0f, ((float) getHeight() - 8.0f) / 2.0f - 3.0f, 28.0f, 16.0f };
}

// 3 px larger than the drawn switch on every side. Its 34 px width still fits the 36 px gap
// between the chips, so the hit areas don't overlap.
juce::Rectangle<float> FxSignalPathComponent::switchHitRect() const
{
    const float cx = boxCentreX (placeAt[clampedPlace (chips[0].place)]);
    return { cx - 17.0f, ((float) getHeight() - 8.0f) / 2.0f - 6.0f, 34.0f, 22.0f };
}

int FxSignalPathComponent::columnAt (float x) const
{
    // Starting at 4, half a gap before the first box, puts each border in the middle of a gap:
    // with 200 px boxes the gap runs from 207 to 213 and column 1 begins at 210. A point beyond
    // either end takes the outer column.
    return clampedPlace ((int) std::floor ((x - 4.0f) / (boxWidth() + 6.0f)));
}

// A margin of 12 px at the sides and 8 px above and below lets a drop slightly outside the strip
// still count; columnAt then gives the outer box.
bool FxSignalPathComponent::overStrip (juce::Point<float> p) const
{
    return p.x >= -12.0f && p.x < (float) getWidth() + 12.0f && p.y >= -8.0f && p.y < (float) getHeight() + 8.0f;
}

int FxSignalPathComponent::chipAt (juce::Point<float> p) const
{
    const float top = chipTop();
    if (p.y < top || p.y >= top + kChipH)
        return -1;

    if (chipsShareBox())
    {
        // The literals below are kChipOffset plus or minus half of kChipW, so they must change
        // together with those constants.
        const float cx = boxCentreX (placeAt[clampedPlace (chips[0].place)]);
        if (p.x >= cx - 118.0f && p.x < cx - 18.0f) return 0;
        if (p.x >= cx + 18.0f && p.x < cx + 118.0f) return 1;
        return -1;
    }

    for (int i = 0; i < 2; ++i)
    {
        const auto r = chipRect (i);
        if (p.x >= r.getX() && p.x < r.getRight())
            return i;
    }
    return -1;
}

//======================================================================================================================
void FxSignalPathComponent::updateHover (juce::Point<float> p)
{
    const int c = chipAt (p);
    bool light = false, sw = false;
    int box = -1;

    // A chip wins over the box beneath it, and hoverLight can be true only with hoverChip set. The
    // light reacts within 9 px of its centre, more than the 4 px radius of its core.
    if (c >= 0)
        light = p.getDistanceFrom (lightCentre (c)) <= 9.0f;
    else
    {
        sw = chipsShareBox() && switchHitRect().contains (p);
        box = sw ? -1 : (overStrip (p) ? placeAt[columnAt (p.x)] : -1);
    }

    if (c == hoverChip && light == hoverLight && sw == hoverSwitch && box == hoverBox)
        return;

    hoverChip = c;
    hoverLight = light;
    hoverSwitch = sw;
    hoverBox = box;

    if (light || sw)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else if (c >= 0)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);

    repaint();
}

void FxSignalPathComponent::mouseMove (const juce::MouseEvent& e) { updateHover (e.position); }

void FxSignalPathComponent::mouseExit (const juce::MouseEvent&)
{
    if (hoverChip >= 0 || hoverBox >= 0 || hoverLight || hoverSwitch)
    {
        hoverChip = -1;
        hoverBox = -1;
        hoverLight = false;
        hoverSwitch = false;
        repaint();
    }
}

void FxSignalPathComponent::mouseDown (const juce::MouseEvent& e)
{
    dragChip = -1;
    dragging = false;

    // The switch acts on the press. dragChip stays -1, so the drag and release of this press do
    // nothing, and parallel is flipped first so that the callback can read the new value.
    if (chipsShareBox() && switchHitRect().contains (e.position))
    {
        parallel = ! parallel;
        if (onSerParToggled)
            onSerParToggled();
        repaint();
        return;
    }

    const int c = chipAt (e.position);
    if (c < 0)
        return;

    dragChip = c;
    pressOnLight = e.position.getDistanceFrom (lightCentre (c)) <= 9.0f;
    grabOffset = e.position - chipRect (c).getTopLeft();
    dragPoint = e.position;
    pressPoint = e.position;
}

void FxSignalPathComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragChip < 0)
        return;

    if (! dragging)
    {
        // Small jitter stays a click: the rounded distance must reach 5, so 4.4 px is ignored and
        // 4.6 px starts the drag. Once started, going back to the press point doesn't cancel it.
        if (std::lround (pressPoint.getDistanceFrom (e.position)) < 5)
            return;
        dragging = true;
    }

    dragPoint = e.position;
    repaint();
}

void FxSignalPathComponent::mouseUp (const juce::MouseEvent& e)
{
    const int i = dragChip;
    dragChip = -1;
    if (i < 0)
        return;

    if (dragging)
    {
        dragging = false;

        if (overStrip (e.position))
        {
            // Same lookup as the target highlight in paint, so the chip lands in the box that was
            // lit. The new place is stored before onChipMoved runs; a drop outside the strip or on
            // the old place reports nothing.
            const int p = placeAt[columnAt (e.position.x)];
            if (p != chips[i].place)
            {
                chips[i].place = p;
                if (onChipMoved)
                    onChipMoved (i, p);
            }
        }
    }
    else if (pressOnLight)
    {
        // Reached only without a drag, so a chip gripped by its light can still be moved. The
        // click is only reported: unlike place and parallel, the on state isn't changed here.
        if (onLightClicked)
            onLightClicked (i);
    }
    else if (onChipClicked)
    {
        onChipClicked (i);
    }

    // The drop may have moved a chip away from the pointer, so hover is worked out again. That
    // call skips its repaint when nothing changed, hence the one that follows.
    updateHover (e.position);
    repaint();
}

juce::String FxSignalPathComponent::getTooltip()
{
    if (hoverSwitch)
        return "SER: FX 1 plays into FX 2.  PAR: they play side by side.\n"
               "Click to switch (it matters when both FX sit in the same place).";

    if (hoverChip >= 0)
    {
        const juce::String n (hoverChip + 1);
        return hoverLight ? "Switch FX " + n + " on or off" : "FX " + n + ": click to edit it, drag it to another place";
    }

    if (hoverBox >= 0)
        return juce::String (kFxPlaceTips[clampedPlace (hoverBox)]) + "\nDrag FX 1 or FX 2 into this box to apply it here.";

    return SettableTooltipClient::getTooltip();
}

//======================================================================================================================
void FxSignalPathComponent::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float bw = boxWidth();

    g.setColour (Colour (0xff0a0d13));
    g.fillRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 8.0f);
    g.setColour (Colour (0x47d4af37));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 8.0f, 1.0f);

    const int target = (dragging && overStrip (dragPoint)) ? placeAt[columnAt (dragPoint.x)] : -1;
    const bool draggingFx2 = dragChip == 1;

    for (int p = 0; p < 3; ++p)
    {
        const auto B = boxRect (placeAt[p]);
        // The dragged chip doesn't count, so its home box looks empty unless the other chip is
        // there too.
        bool present = false;
        for (int i = 0; i < 2; ++i)
            if (clampedPlace (chips[i].place) == p && ! (dragging && dragChip == i))
                present = true;

        if (p == target)
        {
            g.setColour (Colour (draggingFx2 ? 0x292dd4bf : 0x2938bdf8));
            g.fillRoundedRectangle (B, 6.0f);
            g.setColour (Colour (draggingFx2 ? 0xff2dd4bf : 0xff38bdf8));
            g.drawRoundedRectangle (B, 6.0f, 1.6f);
        }
        else
        {
            g.setColour (Colour (0xff121722));
            g.fillRoundedRectangle (B, 6.0f);

            if (present)
            {
                g.setColour (Colour (0x4494a3b8));
                g.drawRoundedRectangle (B, 6.0f, 1.0f);
            }
            else
            {
                juce::Path outlinePath, dashed;
                outlinePath.addRoundedRectangle (B, 6.0f);
                const float dashes[] = { 4.0f, 3.0f };
                // createDashedStroke gives the outline of the dashes as a path, which is why it is
                // filled and not stroked.
                juce::PathStrokeType (1.0f).createDashedStroke (dashed, outlinePath, dashes, 2);
                g.setColour (Colour (0x5594a3b8));
                g.fillPath (dashed);
            }
        }

        g.setFont (VeloraText::bold (11.0f));
        g.setColour (kTitleColours[p]);
        g.drawText (kFxPlaceNames[p], roundi (B.getX()), 8, roundi (bw), 15, juce::Justification::centred, true);

        g.setFont (VeloraText::italic (9.5f));
        g.setColour (Colour (VeloraText::kHintText));
        g.drawFittedText (kHints[p], roundi (B.getX() + 6.0f), roundi (h - 23.0f), roundi (bw - 12.0f), 14,
                          juce::Justification::centred, 1, 0.85f);

        const bool homeOfDragged = dragging && dragChip >= 0 && clampedPlace (chips[dragChip].place) == p;
        if (! present && p != target && ! homeOfDragged)
        {
            g.setFont (VeloraText::italic (9.0f));
            g.setColour (Colour (VeloraText::kHintText));
            g.drawText ("drag an FX here", roundi (B.getX()), roundi ((h - 8.0f) / 2.0f - 2.0f), roundi (bw), 14,
                        juce::Justification::centred, false);
        }
    }

    if (! dragging && chipsShareBox())
    {
        const auto s = switchRect();
        g.setColour (Colour (parallel ? 0xff0f2d2e : 0xff1f1c14));
        g.fillRoundedRectangle (s, 4.0f);
        g.setColour (hoverSwitch ? Colour (0xffffffff) : Colour (parallel ? 0xff2dd4bf : 0xffffd700));
        g.drawRoundedRectangle (s, 4.0f, 1.1f);
        g.setFont (VeloraText::bold (VeloraText::kSmallestText));
        g.setColour (Colour (parallel ? 0xff5eead4 : 0xffffe57f));
        g.drawText (parallel ? "PAR" : "SER", s, juce::Justification::centred, false);
    }

    // Resting chips go first and the lifted one last, so it floats above everything else.
    for (int i = 0; i < 2; ++i)
        if (! (dragging && dragChip == i))
            drawChip (g, i, chipRect (i).getTopLeft(), false);

    if (dragging && dragChip >= 0)
    {
        juce::Path home, dashed;
        home.addRoundedRectangle (chipRect (dragChip), 6.0f);
        const float dashes[] = { 3.0f, 3.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, home, dashes, 2);
        g.setColour (Colour (dragChip == 1 ? 0x802dd4bf : 0x8038bdf8));
        g.fillPath (dashed);
        drawChip (g, dragChip, dragPoint - grabOffset, true);
    }
}

// Draws from topLeft alone, since a floating chip isn't at its chipRect. The light's offsets of 12
// and 15 repeat those in lightCentre and must match them, or clicks would miss the drawn light.
void FxSignalPathComponent::drawChip (juce::Graphics& g, int i, juce::Point<float> topLeft, bool floating)
{
    const juce::Rectangle<float> R (topLeft.x, topLeft.y, kChipW, kChipH);
    const Colour a = chipAccent (i);
    const bool hovered = i == hoverChip && ! dragging;
    const auto& s = chips[i];

    if (floating)
    {
        g.setColour (Colour (0x73000000));
        g.fillRoundedRectangle (R.translated (2.0f, 3.0f), 6.0f);
    }

    if (s.on)
    {
        g.setGradientFill (juce::ColourGradient (a.withMultipliedBrightness (0.45f), R.getX(), R.getY(),
                                                 a.withMultipliedBrightness (0.22f), R.getX(), R.getBottom(), false));
        g.fillRoundedRectangle (R, 6.0f);
    }
    else
    {
        g.setColour (Colour (0xff151a22));
        g.fillRoundedRectangle (R, 6.0f);
    }

    if (i == activeSlot)
    {
        g.setColour (Colour (0xffffffff));
        g.drawRoundedRectangle (R, 6.0f, 1.8f);
    }
    else
    {
        g.setColour (hovered ? Colour (0xffffe57f) : (s.on ? a : Colour (0xff3b4454)));
        g.drawRoundedRectangle (R, 6.0f, 1.2f);
    }

    const juce::Point<float> L (R.getX() + 12.0f, R.getY() + 15.0f);
    if (s.on)
    {
        // Maps a level of 0..1 to 0.25..1, so the light of an enabled FX stays lit at level 0. A
        // level of 0.6 gives 0.7: a glow alpha of 0.28 and a core 35% of the way to white.
        const float q = juce::jlimit (0.0f, 1.0f, s.lfoLevel) * 0.75f + 0.25f;
        g.setColour (a.withAlpha (0.4f * q));
        g.fillEllipse (L.x - 7.0f, L.y - 7.0f, 14.0f, 14.0f);
        g.setColour (a.interpolatedWith (Colour (0xffffffff), 0.5f * q));
        g.fillEllipse (L.x - 4.0f, L.y - 4.0f, 8.0f, 8.0f);
    }
    else
    {
        g.setColour (Colour (0xff2a3240));
        g.fillEllipse (L.x - 4.0f, L.y - 4.0f, 8.0f, 8.0f);
        g.setColour (Colour (0xff566173));
        g.drawEllipse (L.x - 4.0f, L.y - 4.0f, 8.0f, 8.0f, 0.8f);
    }

    if (hovered && hoverLight)
    {
        g.setColour (Colour (0xffffe57f));
        g.drawEllipse (L.x - 7.0f, L.y - 7.0f, 14.0f, 14.0f, 1.0f);
    }

    g.setFont (VeloraText::bold (10.5f));
    g.setColour (Colour (s.on ? 0xffffffff : 0xff94a3b8));
    g.drawText ("FX " + juce::String (i + 1), roundi (R.getX() + 22.0f), roundi (R.getY() + 2.0f), 50, 13,
                juce::Justification::centredLeft, true);

    // The top row is shared by fixed offsets: the padlock ends at about 59.4 and the OFF box
    // starts at 70, so both can show.
    if (s.locked)
        drawTinyPadlock (g, R.getX() + 52.0f, R.getY() + 3.5f, Colour (0xffffd700));

    if (! s.on)
    {
        g.setFont (VeloraText::bold (VeloraText::kSmallestText));
        g.setColour (Colour (VeloraText::kQuietText));
        g.drawText ("OFF", roundi (R.getX() + 70.0f), roundi (R.getY() + 2.0f), 26, 13, juce::Justification::centredRight, false);
    }

    const auto name = fxShortName (s.fxType, s.style);
    // 74 is also the width of the text box below: starting at 22, it ends 4 px before the chip's
    // right edge, in line with OFF.
    g.setFont (fontToFit (name, 74.0f, 9.5f, VeloraText::kSmallestText, juce::Font::plain));
    g.setColour (s.on ? a.brighter (0.45f) : Colour (VeloraText::kQuietText));
    g.drawFittedText (name, roundi (R.getX() + 22.0f), roundi (R.getY() + 15.0f), 74, 13,
                      juce::Justification::centredLeft, 1, 0.8f);
}
