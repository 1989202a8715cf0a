/*
 * Draws the moving displays of an FX slot: the wave button with its small scope, the rows of its
 * wave menu, the large scope that shows either the LFO or the gate, and the lamp. The curves and
 * the dots on them take their height from lfoValue, so a dot lies on its line. The button and the
 * scope keep their paths in a WaveCurve, which rebuilds them when the shape changes and not when
 * the dot moves. The button reads its slot's parameters itself and writes the wave picked in the
 * menu back to them, while the scope and the lamp paint from their own fields, such as gateMode
 * and gateOpening.
 */
#include "ui/controls/LfoDisplays.h"
#include "ui/controls/FxSharedTables.h"
#include "ui/controls/ParamAccess.h"
#include "ui/controls/VeloraWhiteBlueLookAndFeel.h"
#include "core/FxTables.h"
#include "dsp/fx/FxKnobLaws.h"
#include "dsp/fx/VeloraSmoothLFOMath.h"

#include <cmath>

using juce::Colour;
using juce::jmax;
using juce::jmin;

namespace
{
// Slot 1 is FX 2 and gets teal; other values get the blue of FX 1.
Colour slotAccent (int slot) { return Colour (slot == 1 ? 0xff2dd4bf : 0xff38bdf8); }

// The wave number is clamped here, so callers may pass a parameter value that lies outside the
// table. Phase runs from 0 to 1 over one cycle.
float lfoValue (int wave, float phase, float cycle)
{
    return VeloraSmoothLFOMath::evaluate (juce::jlimit (0, kNumFxLfoWaves - 1, wave), phase, cycle);
}

void circle (juce::Graphics& g, juce::Point<float> c, float diameter, Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (c.x - diameter / 2.0f, c.y - diameter / 2.0f, diameter, diameter);
}

const juce::PathStrokeType kCurveStroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

int roundi (float v) { return (int) std::lround (v); }
} // namespace

//======================================================================================================================
bool WaveCurve::Shape::operator== (const Shape& o) const
{
    // Each value that of() uses to build its paths has to be compared here. One left out would
    // keep the old curve on screen after that value changed.
    return wave == o.wave && cycle == o.cycle && left == o.left && width == o.width && middle == o.middle
           && amplitude == o.amplitude && segments == o.segments && thickness == o.thickness
           && clampToUnit == o.clampToUnit && pixelScale == o.pixelScale;
}

// Holds the paths of one shape at a time and returns itself, so the result is good until the next
// call with another shape. Callers pass the full shape at each paint and pay for the wave math
// only when something in it differs.
const WaveCurve& WaveCurve::of (const Shape& shape)
{
    if (shape == built)
        return *this;
    built = shape;

    juce::Path curve;
    area.clear();
    // The filled area starts and ends on the middle line, so the fill lies between the wave and
    // its zero level rather than reaching down to the bottom of the plot.
    area.startNewSubPath (shape.left, shape.middle);
    for (int i = 0; i <= shape.segments; ++i)
    {
        // Runs through segments + 1 points, so both ends of the cycle are drawn. The number of
        // segments must be above 0, or this divides by zero.
        const float p = (float) i / (float) shape.segments;
        float v = lfoValue (shape.wave, p, shape.cycle);
        if (shape.clampToUnit)
            v = juce::jlimit (-1.0f, 1.0f, v);
        // Screen y grows downwards, so a positive value is subtracted to make the wave rise.
        const juce::Point<float> pt (shape.left + p * shape.width, shape.middle - shape.amplitude * v);
        if (i == 0)
            curve.startNewSubPath (pt);
        else
            curve.lineTo (pt);
        area.lineTo (pt);
    }
    area.lineTo (shape.left + shape.width, shape.middle);
    area.closeSubPath();

    // The stroke is turned into a shape to fill once, here, so a repaint needs just a fillPath.
    // That is why thickness and pixel scale belong to the shape.
    outline.clear();
    // Joints and ends as fine as strokePath would make them on this screen.
    juce::PathStrokeType (shape.thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, curve, {}, shape.pixelScale);
    return *this;
}

//======================================================================================================================
SmoothWaveShapeButton::SmoothWaveShapeButton (juce::AudioProcessorValueTreeState& s, bool fx2)
    : juce::Button (fx2 ? "SmoothWaveShapeBtn2" : "SmoothWaveShapeBtn"), state (s), isFx2 (fx2)
{
    setTooltip (fx2 ? "Select FX 2 LFO Wave Shape (1-20) with independent live animated phase preview"
                    : "Select FX 1 LFO Wave Shape (1-20) with live animated phase preview");
}

SmoothWaveShapeButton::~SmoothWaveShapeButton() = default;

bool SmoothWaveShapeButton::slotEnabled() const
{
    return ParamAccess::raw (state, isFx2 ? ParamId::fx2Enabled : ParamId::fxEnabled) > 0.5f;
}

// The wave in effect, which is not always the one chosen: with the sync switch off the slot runs
// the free Phi wave, index 17, called number 18 in texts that count from 1. The stored choice is
// left alone and shows again once sync is back on.
int SmoothWaveShapeButton::shownWave() const
{
    const bool synced = ParamAccess::raw (state, isFx2 ? ParamId::fx2LfoSync : ParamId::fxLfoSync, 1.0f) > 0.5f;
    if (! synced)
        return 17;
    return juce::jlimit (0, kNumFxLfoWaves - 1, (int) ParamAccess::raw (state, ParamId::fx[isFx2 ? 1 : 0].lfoWave, 17.0f));
}

// Paints from back to front: body, scope, curve, dot, then name and chevron. While the dot moves,
// the clip covers little more than the scope and the method stops before the text.
void SmoothWaveShapeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool enabled = slotEnabled();
    const Colour accent = slotAccent (isFx2 ? 1 : 0);

    const auto body = getLocalBounds().toFloat().reduced (0.8f);
    g.setColour (Colour (down ? 0xff141820 : (highlighted ? 0xff282d38 : 0xff1e222a)));
    g.fillRoundedRectangle (body, 4.0f);
    g.setColour (Colour (highlighted ? 0xffffd700 : (isFx2 ? 0xff476b6b : 0xff64748b)));
    g.drawRoundedRectangle (body, 4.0f, 1.2f);

    const int wave = shownWave();
    const float bh = h - 1.6f;
    const auto scope = scopeArea();
    g.setColour (Colour (0xff0b0e14));
    g.fillRoundedRectangle (scope, 2.5f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x47));
    g.drawRoundedRectangle (scope, 2.5f, 0.8f);

    // The middle and amplitude of the curve come from the scope's height, bh - 8. For a button 30
    // high, bh is 28.4, the scope runs from 4.8 to 25.2, its middle y0 is 15 and the amplitude a
    // is about 7.75.
    const float y0 = 4.8f + (bh - 8.0f) / 2.0f;
    const float a = 0.38f * (bh - 8.0f);
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    g.setColour (enabled ? accent : Colour (0xff64748b));
    g.fillPath (waveCurve.of ({ wave, liveCycle, 9.8f, 34.0f, y0, a, 32, 1.5f, false, pixelScale }).outline);

    if (enabled)
    {
        // Keeps the fractional part, so a phase of 1.25 puts the dot at a quarter of the curve and
        // -0.25 at three quarters.
        const float p = livePhase - std::floor (livePhase);
        circle (g, { 9.8f + 34.0f * p, y0 - a * lfoValue (wave, p, liveCycle) }, 5.2f, Colour (0xffffea00));
    }

    // The name and the chevron, unless only the small scope is being repainted.
    if (! g.clipRegionIntersects (juce::Rectangle<float> (51.0f, 0.0f, jmax (w - 51.0f, 0.0f), h).getSmallestIntegerContainer()))
        return;
    // The text box ends 20 units before the right edge, which leaves room for the chevron centred
    // 11.8 units from it.
    drawWrappedText (g, nameCache, FxTables::lfoWaveName (wave), { 51.0f, 1.0f, w - 71.0f, h - 2.0f },
                     VeloraText::bold (10.0f), Colour (0xffffffff).withAlpha ((juce::uint8) (isEnabled() ? 0xf2 : 0xbf)),
                     juce::Justification::centredLeft, 2, VeloraText::kSmallestText, true);

    const float cx = body.getRight() - 11.0f, cy = body.getCentreY();
    juce::Path chevron;
    chevron.startNewSubPath (cx - 3.5f, cy - 2.0f);
    chevron.lineTo (cx, cy + 2.2f);
    chevron.lineTo (cx + 3.5f, cy - 2.0f);
    g.setColour (Colour (0xffffea00));
    g.strokePath (chevron, juce::PathStrokeType (1.6f));
}

// Used for painting the scope and for choosing what to repaint, so both stay in step. Widened by 3
// units it ends at x = 48.8, which rounds out to 49 and stays clear of the name at 51; a wider
// scope would bring the text back into each dot repaint.
juce::Rectangle<float> SmoothWaveShapeButton::scopeArea() const
{
    return { 7.8f, 4.8f, 38.0f, jmax ((float) getHeight() - 9.6f, 0.0f) };
}

// Takes the LFO's position and repaints as little as it can: the whole button when the slot was
// switched or the cycle changed, the scope alone when just the dot moved, nothing when the slot is
// off and its phase runs on. Returns whether a repaint was asked for.
bool SmoothWaveShapeButton::setLivePhase (float phase, float cycle)
{
    const bool enabled = slotEnabled();
    // The cycle number is passed to the wave math and can change the curve itself, so moving the
    // dot is not enough. Both tests have to run before the fields below take the new values.
    const bool wholeButton = enabled != lastEnabled || cycle != liveCycle;
    const bool dotOnly = ! wholeButton && enabled && phase != livePhase;

    livePhase = phase;
    liveCycle = cycle;
    lastEnabled = enabled;

    if (wholeButton)
        repaint();
    else if (dotOnly)
        repaint (scopeArea().expanded (3.0f).getSmallestIntegerContainer());   // the dot reaches a little past it
    return wholeButton || dotOnly;
}

// Notices changes of wave, sync or power made elsewhere, such as by automation, by comparing with
// what was last seen here. Meant to be called repeatedly; it returns true when it asked for a
// repaint.
bool SmoothWaveShapeButton::followParameters()
{
    const int wave = shownWave();
    const bool enabled = slotEnabled();
    if (wave == drawnWave && enabled == drawnEnabled)
        return false;
    drawnWave = wave;
    drawnEnabled = enabled;
    repaint();
    return true;
}

void SmoothWaveShapeButton::clicked()
{
    showWaveMenu (this);
}

// Builds the function that receives the menu's result. The button may be gone by then, so the
// function holds a SafePointer and its own copy of the parameter id instead of a plain this.
std::function<void (int)> SmoothWaveShapeButton::makeMenuCallback()
{
    juce::Component::SafePointer<SmoothWaveShapeButton> safe (this);
    const juce::String id = isFx2 ? ParamId::fx2LfoWave : ParamId::fxLfoWave;

    return [safe, id] (int r)
    {
        // JUCE reports 0 when a menu is dismissed without a choice, so nothing is written then.
        if (r <= 0 || safe == nullptr)
            return;

        // Menu ids are the wave index plus 1: id 18 stores wave 17.
        ParamAccess::writeWithGesture (safe->state, id, (float) (r - 1));

        // Checked a second time because writing a parameter can run other code before it returns.
        if (safe != nullptr)
            safe->repaint();
    };
}

void SmoothWaveShapeButton::showWaveMenu (juce::Component* target)
{
    // Reads the stored choice and not shownWave(), so with sync off the menu still marks the
    // user's own wave rather than the free Phi wave.
    const int current = (int) ParamAccess::raw (state, isFx2 ? ParamId::fx2LfoWave : ParamId::fxLfoWave, 17.0f);
    juce::PopupMenu menu;

    // Ids start at 1 because 0 means no choice.
    for (int i = 0; i < 20; ++i)
        menu.addCustomItem (i + 1, std::make_unique<WaveShapeMenuItemComponent> (i, i == current), nullptr,
                            FxTables::lfoWaveName (i));

    showMenuInEditorLook (std::move (menu), target != nullptr ? target : this, makeMenuCallback());
}

//======================================================================================================================
WaveShapeMenuItemComponent::WaveShapeMenuItemComponent (int w, bool current)
    : juce::PopupMenu::CustomComponent (true), waveIndex (juce::jlimit (0, kNumFxLfoWaves - 1, w)), isCurrent (current)
{
}

WaveShapeMenuItemComponent::~WaveShapeMenuItemComponent() = default;

void WaveShapeMenuItemComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Wide enough for the name beside the thumbnail: the menu takes the widest row, so no wave name is cut.
    const float name = VeloraText::bold (11.2f).getStringWidthFloat (FxTables::lfoWaveName (waveIndex));
    // paint() starts the name at 71 and gives it the row's width less 79 units, so adding 82 to
    // the name's width leaves 3 to spare. Changing the text box there means changing this number
    // too.
    idealWidth = jmax (276, (int) std::ceil (name) + 82);
    idealHeight = 28;
}

// Goes by the wave's name, either the sign ϕ or one of three words, so renaming a wave can change
// whether its row is drawn in gold.
bool WaveShapeMenuItemComponent::isPhiWaveName (const juce::String& name)
{
    return name.contains (VeloraText::utf8 ("\xcf\x95")) || name.containsIgnoreCase ("Golden")
           || name.containsIgnoreCase ("Vortex") || name.containsIgnoreCase ("Lissajous");
}

void WaveShapeMenuItemComponent::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> r (2.0f, 1.5f, (float) getWidth() - 4.0f, (float) getHeight() - 3.0f);
    const auto name = FxTables::lfoWaveName (waveIndex);
    const bool phi = isPhiWaveName (name);
    const bool highlighted = isItemHighlighted();

    // The row under the mouse wins over the mark of the current wave; a row that is both shows the
    // stronger highlight.
    if (highlighted)
    {
        g.setColour (Colour (0xff2b3340));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (Colour (0xffffd700));
        g.drawRoundedRectangle (r, 4.0f, 1.2f);
    }
    else if (isCurrent)
    {
        g.setColour (Colour (0xff1d2430));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (Colour (0x99d4af37));
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
    }

    // For the ideal row height of 28, r is 25 high, the thumbnail 20, its middle yc lies at 14 and
    // the amplitude below is 7.2.
    const juce::Rectangle<float> thumb (7.0f, 4.0f, 56.0f, r.getHeight() - 5.0f);
    g.setColour (Colour (0xff07090d));
    g.fillRoundedRectangle (thumb, 3.0f);
    g.setColour (Colour (phi ? 0xffd4af37 : 0x665a6578));
    g.drawRoundedRectangle (thumb, 3.0f, 1.0f);

    const float yc = 4.0f + (r.getHeight() - 5.0f) / 2.0f;
    g.setColour (Colour (0x22ffffff));
    g.fillRect (9, roundi (yc), 52, 1);

    const float amp = 0.36f * (r.getHeight() - 5.0f);
    juce::Path curve;
    for (int i = 0; i <= 64; ++i)
    {
        // The preview is a still picture, so it uses cycle 0 whatever the LFO is doing.
        const juce::Point<float> p (10.5f + 49.0f * (float) i / 64.0f, yc - amp * lfoValue (waveIndex, (float) i / 64.0f, 0.0f));
        if (i == 0) curve.startNewSubPath (p); else curve.lineTo (p);
    }
    g.setColour (Colour (0xffffc83d));
    g.strokePath (curve, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setFont (VeloraText::bold (11.2f));
    g.setColour (phi ? Colour (0xffffd700) : (highlighted ? Colour (0xffffffff) : Colour (0xffe2e8f0)));
    g.drawText (name, juce::Rectangle<float> (71.0f, 2.0f, jmax (0.0f, r.getWidth() - 75.0f), r.getHeight()),
                juce::Justification::centredLeft, true);
}

//======================================================================================================================
const char* const LfoScopeComponent::kStyleNames[4] = { "Classic", "Reverse", "Expander", "Tail Tightener" };

LfoScopeComponent::LfoScopeComponent()
{
    setTooltip ("The LFO of this FX over one cycle, with where it is now.\nClick to choose its wave shape (with BPM LFO on).");
}

LfoScopeComponent::~LfoScopeComponent() = default;

void LfoScopeComponent::mouseEnter (const juce::MouseEvent&) { mouseOver = true; repaint(); }
void LfoScopeComponent::mouseExit (const juce::MouseEvent&)  { mouseOver = false; repaint(); }

// A click counts when the button is released inside the scope without a drag, and only where there
// is a wave to choose: not in gate mode, and not with sync off, when the wave is fixed.
void LfoScopeComponent::mouseUp (const juce::MouseEvent& e)
{
    if (lfoSynced && ! gateMode && ! e.mouseWasDraggedSinceMouseDown() && getLocalBounds().contains (e.getPosition())
        && onClick)
        onClick();
}

void LfoScopeComponent::paint (juce::Graphics& g)
{
    if (gateMode)
        paintGate (g);
    else
        paintLfo (g);
}

// Draws grid, filled wave, line, dot, title and hint in that order. Only the dot and its vertical
// line depend on the phase, which is what lets liveDotArea() describe a small part to repaint.
void LfoScopeComponent::paintLfo (juce::Graphics& g)
{
    const float W = (float) getWidth() - 1.0f, H = (float) getHeight() - 1.0f;
    const Colour accent = slotAccent (slot);
    g.setColour (Colour (0xff06080c));
    g.fillRoundedRectangle (0.5f, 0.5f, W, H, 6.0f);

    // The plot keeps 10 units free at the left, right and bottom, and 24 at the top for the title.
    // liveDotArea() repeats these numbers and has to change with them.
    const float pw = W - 20.0f, ph = H - 34.0f;
    const float y0 = 24.5f + ph / 2.0f;
    g.setColour (Colour (0x16ffffff));
    // A component lower than the margins gives a negative height, so the grid is skipped then. The
    // cast to int puts the thin lines on whole units, where they stay sharp.
    if (ph > 0.0f)
        for (int k = 1; k <= 3; ++k)
            g.fillRect ((float) (int) (10.5f + pw * (float) k / 4.0f), 24.5f, 1.0f, ph);
    if (pw > 0.0f)
        g.fillRect (10.5f, (float) (int) y0, pw, 1.0f);

    // One segment for every two units of width and at least 48, so a plot 300 wide gets 150.
    const int n = jmax (48, (int) (pw / 2.0f));
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // An amplitude of 0.46 of the height, with values clamped to -1..1, leaves 4 % of the plot
    // free above and below the curve.
    const auto& paths = waveCurve.of ({ wave, liveCycle, 10.5f, pw, y0, 0.46f * ph, n, 2.0f, true, pixelScale });
    g.setColour (accent.withAlpha ((juce::uint8) (slotOn ? 0x1f : 0x0d)));
    g.fillPath (paths.area);
    g.setColour (slotOn ? accent : accent.withAlpha ((juce::uint8) 0x59));
    g.fillPath (paths.outline);

    if (slotOn)
    {
        // Used as it comes, without wrapping, so the phase has to lie within 0..1 for the dot to
        // stay on the plot.
        const float p = livePhase;
        const juce::Point<float> P (10.5f + p * pw, y0 - 0.46f * ph * juce::jlimit (-1.0f, 1.0f, lfoValue (wave, p, liveCycle)));
        if (ph > 0.0f)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x4c));
            g.fillRect ((float) (int) P.x, 24.5f, 1.0f, ph);
        }
        circle (g, P, 13.0f, Colour (0x55ffea00));
        circle (g, P, 6.8f, Colour (0xffffea00));
    }

    const auto name = FxTables::lfoWaveName (wave);
    // The title ends at about W - 94 and the hint on the right starts at about W - 91.5, so the
    // two do not run into each other.
    const int titleW = roundi (W - 104.0f);
    g.setFont (fontToFit (name, (float) titleW, 10.5f, 9.0f, juce::Font::bold));
    g.setColour (Colour (0xffffffff).withAlpha ((juce::uint8) (slotOn ? 0xeb : 0x80)));
    g.drawText (name, 10, 6, titleW, 15, juce::Justification::centredLeft, true);

    g.setFont (VeloraText::plain (9.0f));
    g.setColour (Colour (lfoSynced ? 0xbbffd700 : VeloraText::kHintText));
    g.drawText (lfoSynced ? "click to change" : "free Phi wave", roundi (W + 0.5f - 92.0f), 6, 82, 15,
                juce::Justification::centredRight, false);

    // The bright border appears under the same lfoSynced condition that mouseUp() needs, so it
    // marks a scope that reacts to a click.
    if (mouseOver && lfoSynced)
    {
        g.setColour (Colour (0xffffd700));
        g.drawRoundedRectangle (0.5f, 0.5f, W, H, 6.0f, 1.4f);
    }
    else
    {
        g.setColour (Colour (0x44d4af37));
        g.drawRoundedRectangle (0.5f, 0.5f, W, H, 6.0f, 1.0f);
    }
}

// The part of the scope that the dot covers at one phase. To move the dot, repaint this area for
// the old phase as well as for the new one, or a trace of it stays behind.
juce::Rectangle<int> LfoScopeComponent::liveDotArea (float phase) const
{
    // The line spans the plot; the dot's glow (13 units across, centred within 0.46 of the plot's height of its
    // middle) may reach a little above and below it.
    const float W = (float) getWidth() - 1.0f, H = (float) getHeight() - 1.0f;
    // With a plot 100 high, the dot's centre lies between 28.5 and 120.5, so the area runs from 21
    // to 129, a little beyond the plot's own 24.5 to 124.5.
    const float pw = W - 20.0f, ph = jmax (H - 34.0f, 0.0f);
    const float x = 10.5f + juce::jlimit (0.0f, 1.0f, phase) * pw;
    const float top = jmin (24.5f, 24.5f + 0.04f * ph - 7.5f),
                bottom = jmax (24.5f + ph, 24.5f + 0.96f * ph + 7.5f) + 1.0f;
    return juce::Rectangle<float> (x - 8.0f, top, 16.0f, bottom - top)
        .getSmallestIntegerContainer()
        .getIntersection (getLocalBounds());
}

// The opening meter that paintGate() draws at W - 18, widened by one unit on each side for its
// smooth edges. Move both together.
juce::Rectangle<int> LfoScopeComponent::gateMeterArea() const
{
    const float W = (float) getWidth() - 1.0f, H = (float) getHeight() - 1.0f;
    return juce::Rectangle<float> (W - 19.0f, 23.5f, 10.0f, jmax (H - 34.0f, 0.0f) + 2.0f)
        .getSmallestIntegerContainer();
}

// The gain in dB that the expander styles apply at one input level. The law works on the distance
// from the threshold, and the floor limits how far the level is turned down; where the floor
// holds, the drawn curve runs parallel to the diagonal.
float LfoScopeComponent::transferGainDb (float inDb, float thresholdDb, float floorDb, int style)
{
    const float slope = style == 3 ? FxKnobLaw::kTightenerSlope : FxKnobLaw::kExpanderSlope;
    return jmax (floorDb, FxKnobLaw::expanderTurnDownDb (inDb - thresholdDb, slope));
}

// Height of the gate's envelope, 0 to 1, at time t: closed up to the hit, open during the hold,
// then a half cosine down to 0. With a hold of 0.2 s and a release of 0.3 s the hit is at 0.05,
// the hold ends at 0.25 and the release at 0.55; at t = 0.4 the level is one half.
float LfoScopeComponent::envelopeLevel (int style, float t, float holdSeconds, float releaseSeconds)
{
    // At least one millisecond for each stage, since both are divisors below.
    const float hold = jmax (holdSeconds, 0.001f), rel = jmax (releaseSeconds, 0.001f);
    const float hit = 0.1f * (hold + rel), holdEnd = hit + hold, relEnd = holdEnd + rel;

    // Style 1 swells instead of opening at once: halfway through the hold it stands at about 0.35,
    // and it reaches 1 where the release starts, so the curve has no step there.
    if (t >= hit && t < holdEnd)
        return style == 1 ? std::pow ((t - hit) / hold, 1.5f) : 1.0f;
    if (t >= holdEnd && t < relEnd)
        return (std::cos (juce::MathConstants<float>::pi * (t - holdEnd) / rel) + 1.0f) / 2.0f;
    return 0.0f;
}

std::vector<juce::Point<float>> LfoScopeComponent::gateCurvePoints() const
{
    const float W = (float) getWidth() - 1.0f, H = (float) getHeight() - 1.0f;
    const float pw = W - 34.0f, ph = H - 34.0f, yb = 24.5f + ph;
    // About one point per unit of width and at least 64. The loops add n + 1 points, so the result
    // is not empty, which paintGate() relies on for front() and back().
    const int n = jmax (64, (int) pw);
    std::vector<juce::Point<float>> pts;
    pts.reserve ((size_t) n + 1);

    // Two kinds of plot share this list: styles 2 and 3 show output against input level, the
    // others the envelope over time.
    if (gateStyle == 2 || gateStyle == 3)
    {
        for (int i = 0; i <= n; ++i)
        {
            // Both axes span -60 to 0 dB. An input of -30 dB lies in the middle; with a gain of
            // -12 dB the output is -42 dB, 0.3 of the height.
            const float in = 60.0f * (float) i / (float) n - 60.0f;
            const float out = transferGainDb (in, gateThresholdDb, gateFloorDb, gateStyle);
            pts.emplace_back (10.5f + (in + 60.0f) * pw / 60.0f, yb - ph * juce::jlimit (0.0f, 1.0f, (out + in + 60.0f) / 60.0f));
        }
    }
    else
    {
        const float hold = jmax (gateHoldSeconds, 0.001f), rel = jmax (gateReleaseSeconds, 0.001f);
        // Adds up to 1.26 times hold plus release. paintGate() works out the same span for its
        // markers, and if the two differed the HIT and hold lines would slip away from the curve.
        const float spanExact = 0.1f * (hold + rel) + hold + rel + 0.16f * (hold + rel); // hit + hold + release + tail
        // The open gate stays below the HOLD (SWELL) and RELEASE labels at the top of the plot.
        const float openHeight = jmin (0.92f * ph, ph - kEnvelopeLabelRoom);
        for (int i = 0; i <= n; ++i)
        {
            const float t = spanExact * (float) i / (float) n;
            pts.emplace_back (10.5f + t * pw / spanExact, yb - openHeight * envelopeLevel (gateStyle, t, hold, rel));
        }
    }
    return pts;
}

// Draws the grid, the markers and labels of the style's kind of plot, the curve from
// gateCurvePoints(), the meter and the title. The curve comes after the markers so that it lies on
// top of them.
void LfoScopeComponent::paintGate (juce::Graphics& g)
{
    const float W = (float) getWidth() - 1.0f, H = (float) getHeight() - 1.0f;
    const Colour accent = slotAccent (slot);
    // The right margin is 14 units wider than in paintLfo(), because the opening meter stands
    // there.
    const float pw = W - 34.0f, ph = H - 34.0f, yb = 24.5f + ph, xr = 10.5f + pw;
    // Keeps the style inside kStyleNames, which is indexed with it further down.
    const int style = juce::jlimit (0, kFxStyleCount[FxFamilyGate] - 1, gateStyle);

    g.setColour (Colour (0xff06080c));
    g.fillRoundedRectangle (0.5f, 0.5f, W, H, 6.0f);
    g.setColour (Colour (0x16ffffff));
    if (ph > 0.0f)
        for (int k = 1; k <= 3; ++k)
            g.fillRect ((float) (int) (10.5f + pw * (float) k / 4.0f), 24.5f, 1.0f, ph);
    if (pw > 0.0f)
        g.fillRect (10.5f, (float) (int) (24.5f + ph / 2.0f), pw, 1.0f);

    g.setFont (VeloraText::bold (VeloraText::kSmallestText));
    const Colour labelColour (0xaae2e8f0);
    const Colour markerColour (0x66ffd700);
    const float dashes[] = { 3.0f, 3.0f };

    if (style >= 2)
    {
        g.setColour (Colour (0x22ffffff));
        // The diagonal marks output equal to input; the curve's distance below it is the amount of
        // turning down.
        g.drawLine (10.5f, yb, xr, 24.5f, 1.0f);

        // Maps -60..0 dB to the plot's width like the curve does, so a threshold of -30 dB falls
        // in the middle.
        const float xt = 10.5f + pw * (gateThresholdDb + 60.0f) / 60.0f;
        g.setColour (markerColour);
        g.drawDashedLine ({ xt, 24.5f, xt, yb }, dashes, 2, 1.0f);

        g.setColour (labelColour);
        g.drawText ("THRESHOLD", roundi (xt - 60.0f), 26, 56, 11, juce::Justification::centredRight, false);
        g.drawText ("IN", roundi (xr - 24.0f), roundi (yb - 12.0f), 22, 11, juce::Justification::centredRight, false);
        g.drawText ("OUT", 12, 26, 30, 11, juce::Justification::centredLeft, false);
    }
    else
    {
        // The same stage lengths as in envelopeLevel(), minimum included. They have to agree for
        // the lines to meet the corners of the curve.
        const float hold = jmax (gateHoldSeconds, 0.001f), rel = jmax (gateReleaseSeconds, 0.001f);
        const float hit = 0.1f * (hold + rel), holdEnd = hit + hold, relEnd = holdEnd + rel;
        const float span = relEnd + 0.16f * (hold + rel);
        const float xhit = 10.5f + hit * pw / span, xhold = 10.5f + holdEnd * pw / span;

        g.setColour (markerColour);
        if (ph > 0.0f)
            g.fillRect ((float) (int) xhit, 24.5f, 1.0f, ph);
        g.drawDashedLine ({ xhold, 24.5f, xhold, yb }, dashes, 2, 1.0f);

        g.setColour (labelColour);
        // The label ends 2.5 units before the hit line. Its box does not go below 12 units, and
        // the text may be squeezed to 0.7 of its width to fit.
        g.drawFittedText ("HIT", 10, roundi (yb - 12.0f), roundi (jmax (12.0f, xhit - 12.5f)), 11, juce::Justification::centredRight, 1, 0.7f);

        // HOLD (SWELL) over its stage and RELEASE from the end of the hold, each whole and a gap apart: a hold too
        // short for its word puts it before the hold's end marker, and a release too short for its word moves it
        // back from the plot's end and HOLD with it.
        const juce::String holdWord (style == 1 ? "SWELL" : "HOLD"), releaseWord ("RELEASE");
        const auto font = g.getCurrentFont();
        const float holdWidth = font.getStringWidthFloat (holdWord) + 1.0f;
        const float releaseWidth = font.getStringWidthFloat (releaseWord) + 1.0f;
        constexpr float gap = 4.0f;
        // The outer jmax has the last word: in a plot too narrow for both words, HOLD starts at 12
        // and RELEASE follows 4 units after it, even if that takes it past the plot's end.
        const float releaseX = jmax (jmin (xhold + 0.5f * gap, xr - 1.0f - releaseWidth), 12.0f + holdWidth + gap);
        const float holdX = jmax (jmin (0.5f * (xhit + xhold - holdWidth), xhold - 0.5f * gap - holdWidth,
                                        releaseX - gap - holdWidth), 12.0f);
        g.drawText (holdWord, juce::Rectangle<float> (holdX, 26.0f, holdWidth, 11.0f), juce::Justification::centredLeft,
                    false);
        g.drawText (releaseWord, juce::Rectangle<float> (releaseX, 26.0f, releaseWidth, 11.0f),
                    juce::Justification::centredLeft, false);
    }

    const auto pts = gateCurvePoints();
    juce::Path curve, area;
    // The fill goes down to the bottom line yb, since 0 lies at the bottom here and not in the
    // middle as with an LFO wave.
    area.startNewSubPath (pts.front().x, yb);
    for (size_t i = 0; i < pts.size(); ++i)
    {
        if (i == 0) curve.startNewSubPath (pts[i]); else curve.lineTo (pts[i]);
        area.lineTo (pts[i]);
    }
    area.lineTo (pts.back().x, yb);
    area.closeSubPath();
    g.setColour (accent.withAlpha ((juce::uint8) (gateOn ? 0x1f : 0x0d)));
    g.fillPath (area);
    g.setColour (gateOn ? accent : accent.withAlpha ((juce::uint8) 0x59));
    g.strokePath (curve, kCurveStroke);

    const juce::Rectangle<float> meter (W - 18.0f, 24.5f, 8.0f, ph);
    g.setColour (Colour (0xff11151d));
    g.fillRoundedRectangle (meter, 3.0f);
    // The bar grows from the bottom: with a plot 100 high, an opening of 0.25 fills the lowest 25
    // units, from 99.5 down. Near zero it is left out.
    const float opening = jmin (gateOpening, 1.0f);
    if (gateOn && opening > 0.002f)
    {
        g.setColour (accent.withAlpha (0.35f + 0.65f * opening));
        g.fillRoundedRectangle (meter.getX(), 24.5f + (1.0f - opening) * ph, 8.0f, opening * ph, 3.0f);
    }
    g.setColour (Colour (0x44d4af37));
    g.drawRoundedRectangle (meter, 3.0f, 1.0f);

    g.setFont (VeloraText::bold (10.5f));
    g.setColour (Colour (0xffffffff).withAlpha ((juce::uint8) (gateOn ? 0xeb : 0x80)));
    g.drawText (juce::String ("Gate: ") + kStyleNames[style], 10, 6, roundi (W - 104.0f), 15, juce::Justification::centredLeft, true);

    g.setFont (VeloraText::plain (9.0f));
    g.setColour (Colour (0xbbffd700));
    // The two ratios are fixed text, not worked out from kExpanderSlope and kTightenerSlope, so a
    // new slope needs a new text here.
    g.drawText (style == 2 ? "2.5 : 1" : (style == 3 ? "4 : 1" : gateLabel), roundi (W + 0.5f - 92.0f), 6, 82, 15,
                juce::Justification::centredRight, false);

    g.setColour (Colour (0x44d4af37));
    g.drawRoundedRectangle (0.5f, 0.5f, W, H, 6.0f, 1.0f);
}

//======================================================================================================================
LfoLedOrbitalComponent::LfoLedOrbitalComponent() = default;
LfoLedOrbitalComponent::~LfoLedOrbitalComponent() = default;

// Shrinks by halves before the final resampling, so each source pixel keeps its share in a much
// smaller picture. From 1000 pixels to 120 it goes through 500, 250 and 125, and one rescale does
// the rest. A missing source or a size of 0 gives an invalid image.
juce::Image LfoLedOrbitalComponent::pictureAtSize (const juce::Image& source, int size)
{
    if (! source.isValid() || size <= 0)
        return {};

    // The averaging below handles four bytes per pixel, so the source must be ARGB first.
    auto img = source.convertedToFormat (juce::Image::ARGB);

    // Stops as soon as another halving would take either side below the wanted size, so the last
    // step does not have to enlarge.
    while (img.getWidth() >= 2 * size && img.getHeight() >= 2 * size)
    {
        // Rounds down, so an odd last row or column is dropped and the reads at 2x + 1 and 2y + 1
        // stay inside the source.
        const int nw = jmax (1, img.getWidth() / 2), nh = jmax (1, img.getHeight() / 2);
        // Not cleared, because the loops write all of its pixels.
        juce::Image half (juce::Image::ARGB, nw, nh, false);
        const juce::Image::BitmapData src (img, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (half, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < nh; ++y)
        {
            for (int x = 0; x < nw; ++x)
            {
                const juce::uint8* p[4] = { src.getPixelPointer (2 * x, 2 * y), src.getPixelPointer (2 * x + 1, 2 * y),
                                            src.getPixelPointer (2 * x, 2 * y + 1), src.getPixelPointer (2 * x + 1, 2 * y + 1) };
                auto* out = dst.getPixelPointer (x, y);
                // The + 2 rounds the average to the nearest value. JUCE keeps ARGB colours
                // multiplied by their alpha, so a plain average does not draw colour out of
                // transparent pixels.
                for (int c = 0; c < 4; ++c)
                    out[c] = (juce::uint8) ((p[0][c] + p[1][c] + p[2][c] + p[3][c] + 2) / 4);
            }
        }
        img = half;
    }

    if (img.getWidth() == size && img.getHeight() == size)
        return img;

    // The result is square whatever the source was, so a photo that is not square comes out
    // stretched.
    return img.rescaled (size, size, juce::Graphics::highResamplingQuality);
}

// How strongly the lit photo shows, with a floor above zero so that a switched-on slot differs
// from a dark one even at its lowest. For an LFO value of 0, 0.5 to the power 1.35 is about 0.39,
// which gives a brightness of about 0.57.
float LfoLedOrbitalComponent::brightness() const
{
    if (! slotOn)
        return 0.0f;
    if (gateMode)
        return 0.06f + 0.94f * gateOpening;
    return 0.3f + 0.7f * std::pow (0.5f * juce::jlimit (-1.0f, 1.0f, lfoX) + 0.5f, 1.35f);
}

void LfoLedOrbitalComponent::paint (juce::Graphics& g)
{
    const int s = juce::jlimit (0, 1, slot);
    const auto& set = photos[s];

    // One of the two main photos is enough for the photo lamp. A glow picture alone is not, and
    // the drawn lamp is used then.
    if (set.off.isValid() || set.on.isValid())
        paintPhotos (g, set);
    else
        paintVector (g);
}

// Stacks up to three pictures in the same square: the unlit lamp in full, the lit one faded in by
// the brightness, and the glow on top. The lamp thus changes by opacity, with no new picture per
// frame.
void LfoLedOrbitalComponent::paintPhotos (juce::Graphics& g, const PhotoSet& set)
{
    const int s = juce::jlimit (0, 1, slot);
    const float side = (float) jmin (getWidth(), getHeight());
    const juce::Rectangle<float> dst (((float) getWidth() - side) / 2.0f, ((float) getHeight() - side) / 2.0f, side, side);
    const float scale = juce::jlimit (0.25f, 16.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // The photos are prepared in physical pixels: a lamp 40 units wide on a screen with scale 2
    // gets pictures of 80. The limits bound the memory used at extreme sizes.
    const int B = juce::jlimit (8, 2048, roundi (side * scale));
    const float b = brightness();

    // Returns the cached picture for this slot and layer, and makes it again when the pixel size
    // changes. The source is not compared, so replacing a photo means clearing its entry in
    // resized as well.
    auto sized = [&] (int which, const juce::Image& source) -> const juce::Image&
    {
        auto& r = resized[s][which];
        if (! r.image.isValid() || r.size != B)
        {
            r.image = pictureAtSize (source, B);
            r.size = B;
        }
        return r.image;
    };

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (set.off.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImage (sized (0, set.off), dst);
    }

    // Squaring makes the glow come in later than the lamp: at a brightness of 0.5 it has an
    // opacity of 0.25, and both reach 1 together.
    const float onOpacity = jmin (b, 1.0f), glowOpacity = jmin (b * b, 1.0f);

    if (set.on.isValid() && onOpacity > 0.002f)
    {
        g.setOpacity (onOpacity);
        g.drawImage (sized (1, set.on), dst);
    }

    if (set.glow.isValid() && glowOpacity > 0.002f)
    {
        g.setOpacity (glowOpacity);
        g.drawImage (sized (2, set.glow), dst);
    }

    g.setOpacity (1.0f);
}

// The lamp drawn from circles, for when there are no photos. A slot that is off ends early with a
// dull centre; otherwise glow, lens, rim and highlight follow from the same value e.
void LfoLedOrbitalComponent::paintVector (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float S = jmax (4.0f, jmin (w, h) * 0.6818182f);
    const float d = jmax (S - 2.0f, 0.0f);
    const juce::Point<float> C ((w - S) / 2.0f + 1.0f + d / 2.0f, (h - S) / 2.0f + 1.0f + d / 2.0f);
    const float R = 0.47f * d;

    g.setColour (Colour (0xff07090e));
    g.fillEllipse (C.x - R, C.y - R, 2.0f * R, 2.0f * R);
    g.setColour (Colour (slotOn ? 0x99d4af37 : 0x445a6578));
    g.drawEllipse (C.x - R, C.y - R, 2.0f * R, 2.0f * R, 1.2f);

    if (! slotOn)
    {
        g.setColour (Colour (0xff1a2230));
        g.fillEllipse (C.x - R / 2.0f, C.y - R / 2.0f, R, R);
        g.setColour (Colour (0x558a99ad));
        g.drawEllipse (C.x - R / 2.0f, C.y - R / 2.0f, R, R, 1.0f);
        return;
    }

    const bool fx2 = slot == 1;
    // The same curve as in brightness() but without its floor, so e covers the full range from 0
    // to 1; the sizes and opacities below add their own minimum.
    const float e = gateMode ? gateOpening : std::pow (0.5f * juce::jlimit (-1.0f, 1.0f, lfoX) + 0.5f, 1.35f);
    const Colour mid (fx2 ? 0xff5eead4 : 0xff60a5fa), light (fx2 ? 0xffccfbf1 : 0xffe0f2fe),
                 dark (fx2 ? 0xff0f766e : 0xff1d4ed8), glowColour (fx2 ? 0xff2dd4bf : 0xff38bdf8);

    // At full strength the glow's radius is 0.58 times 1.4, about 0.81 of R, so it stays on the
    // dark disc as long as e is at most 1.
    const float G = 0.58f * R * (0.95f + 0.45f * e);
    // The colour fades to nothing exactly at the radius G, so the glow has no visible edge.
    g.setGradientFill (juce::ColourGradient (glowColour.withAlpha (0.28f + 0.52f * e), C.x, C.y,
                                             Colour (0x00000000), C.x + G, C.y, true));
    g.fillEllipse (C.x - G, C.y - G, 2.0f * G, 2.0f * G);

    const float L = 0.58f * R * (0.76f + 0.18f * e);
    // The gradient's centre lies up and to the left of the lens, on the same side as the small
    // highlight drawn last, so both suggest one light source.
    g.setGradientFill (juce::ColourGradient (mid.interpolatedWith (light, e), C.x - 0.25f * L, C.y - 0.25f * L,
                                             dark.interpolatedWith (slotAccent (slot), e), C.x + L, C.y + L, true));
    g.fillEllipse (C.x - L, C.y - L, 2.0f * L, 2.0f * L);
    g.setColour (Colour (0xffffffff).withAlpha (0.45f + 0.5f * e));
    g.drawEllipse (C.x - L, C.y - L, 2.0f * L, 2.0f * L, 1.1f);
    g.setColour (Colour (0xffffffff).withAlpha (0.55f + 0.4f * e));
    g.fillEllipse (C.x - 0.35f * L, C.y - 0.35f * L, 0.32f * L, 0.32f * L);
}
