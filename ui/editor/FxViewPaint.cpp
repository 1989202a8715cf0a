// The canvas behind the FX view: the big FX panel, its header and hint, the open slot's chip and effect name, the
// knob titles of its type and style, the labels of stepped knobs, the LFO / level / about panels with their
// readouts, the matching FX preset and the effect description.
#include "ui/editor/VeloraReverbEditor.h"

#include <cmath>

#include "core/FxTables.h"
#include "dsp/fx/FxLfo.h"
#include "dsp/fx/VeloraGateExpander.h"
#include "presets/FxPresets.h"
#include "ui/controls/FxSharedTables.h"
#include "ui/controls/FxTexts.h"

namespace
{
using VeloraText::bold;
using VeloraText::plain;

// The four title tables share one index, the effect type, so their order has to follow the type
// numbers. A new type needs an entry in each of them: an array with too few initialisers still
// compiles and leaves a null pointer at its end.
const char* const kFbTitles[kNumFxTypes] = { "Vortex Feedback", "Orbit Distance", "Halo Distance", "Pump Curve",
                                             "Filter Resonance", "Ring Drive", "Choir Feedback", "Flange Regen",
                                             "BBD Feedback", "Phaser Regen", "Orbit Span", "Threshold" };
const char* const kTuneTitles[kNumFxTypes] = { "Tap Spacing", "Elevation Bias", "Elevation Bias", "Crossover Hz",
                                               "Center Cutoff", "Pitch Ratio", "Inhale Swell", "Manual Anchor",
                                               "BBD Delay Time", "Center Sweep", "Orbit Speed", "Hold" };
const char* const kModTitles[kNumFxTypes] = { "3D Orbit Width", "3D Azimuth", "Azimuth Sway", "Stereo Sway",
                                              "Sweep Width", "Harmonic Mod", "3D Choir Width", "Zero-Cross Span",
                                              "Chorus Depth", "Ripple Depth", "3D Radius", "Release" };
const char* const kToneTitles[kNumFxTypes] = { "Vortex Damping", "Air Roll-Off", "Halo Air", "High Presence",
                                               "Formant Peak", "Warmth Filter", "Vowel Formant", "Comb Brilliance",
                                               "BBD Warmth", "Notch Sharpness", "3D Tone", "Key Filter" };

const char* const kRatioLabels[9] = { "1/4", "1/3", "1/2", "1", "3/2", "2", "3", "4", "Bell" };
const char* const kModeLabels[4] = { "I", "II", "III", "IV" };
const char* const kSpeedLabels[5] = { "x1", "x2", "x4", "x8", "x16" };
const char* const kOctLabels[5] = { "1/4", "1/2", "1", "2", "4" };
const char* const kHoldLabels[9] = { "1/64", "1/32", "1/16", "1/8T", "1/8", "1/8.", "1/4", "1/2", "1" };
// One label is written as UTF-8 bytes, which is why drawSteppedLabels converts with fromUTF8 and
// does not hand the plain pointer to juce::String.
const char* const kDawnLabels[9] = { "1/32", "1/16", "1/8", "1/4", "1/2", "1", "\xcf\x86", "2", "4" };
const char* const kVowLabels[5] = { "U", "O", "A", "E", "I" };
constexpr float kVowDx[5] = { -48.0f, -54.0f, 0.0f, 54.0f, 48.0f };
constexpr float kVowDy[5] = { 33.5f, -19.5f, -48.5f, -19.5f, 33.5f };

// The four knobs stand 194 pixels apart on this height (437, 631, 825, 1019), the same step that
// places their titles in paintFxKnobTitlesAndSteps.
constexpr float kKnobCentreY = 369.5f;
// Centres of the Tune, Mod and Tone knobs (Feedback's is at 437).
constexpr float kTuneX = 631.0f, kModX = 825.0f, kToneX = 1019.0f;

const juce::Colour kShadow { 0xdd000000 };
const juce::Colour kGold { 0xffffd700 };
const juce::Colour kCreamDim { 0xbff5e6c4 };

// Draws a dark copy one pixel right and down, then the label over it. The caller sets the font
// first, as nothing here does.
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, bool active)
{
    g.setColour (juce::Colour (0xee000000));
    g.drawText (text, box.translated (1, 1), juce::Justification::centred, false);
    g.setColour (juce::Colour (active ? 0xffffd700 : VeloraText::kHintText));
    g.drawText (text, box, juce::Justification::centred, false);
}

// Spreads n labels evenly over an arc of 256 degrees that is open at the bottom. It divides by n -
// 1, so n has to be at least 2. An active index outside 0 to n - 1 lights no label.
void drawSteppedLabels (juce::Graphics& g, float x, const char* const* labels, int n, int active)
{
    // Nine labels share the arc more tightly: a little smaller and a little further out, they keep clear of each
    // other ("1/8T", "1/8" and "1/8." at the top).
    const bool crowded = n > 5;
    g.setFont (bold (crowded ? 9.5f : 10.5f));
    for (int i = 0; i < n; ++i)
    {
        // The angle counts clockwise from the top. With five labels the step is 64 degrees, so
        // they stand at -128, -64, 0, 64 and 128.
        const float a = juce::degreesToRadians ((float) i * 256.0f / (float) (n - 1) - 128.0f);
        // The radius grows towards the sides, where a label's width points at the knob. With up to
        // five labels it is 48.5 at the top and 55.5 at 90 degrees; with more it runs from 50 to
        // 58.
        const float r = crowded ? 50.0f + 8.0f * std::abs (std::sin (a)) : 48.5f + 7.0f * std::abs (std::sin (a));
        // The 28 by 14 box is centred on the point of the arc. The cosine is subtracted because y
        // grows downwards: the middle one of five labels gets its box top at 369.5 - 48.5 - 7 =
        // 314.
        const juce::Rectangle<int> box ((int) (x + r * std::sin (a) - 14.0f), (int) (kKnobCentreY - r * std::cos (a) - 7.0f),
                                        28, 14);
        drawLabel (g, juce::String::fromUTF8 (labels[i]), box, i == active);
    }
}

// Places the vowels from the offset tables and not along the arc, and around the Tone knob in
// every case, so there is no x to pass in.
void drawVowelLabels (juce::Graphics& g, int active)
{
    g.setFont (bold (11.5f));
    for (int k = 0; k < 5; ++k)
    {
        const juce::Rectangle<int> box ((int) (kToneX + kVowDx[k] - 11.0f), (int) (kKnobCentreY + kVowDy[k] - 8.0f), 22, 16);
        drawLabel (g, kVowLabels[k], box, k == active);
    }
}

// The margin of two pixels takes in the text shadows and the soft edges of lines. An area that is
// smaller than what is drawn for it would leave gaps after a partial repaint.
bool reaches (juce::Graphics& g, juce::Rectangle<int> area)
{
    return g.clipRegionIntersects (area.expanded (2));
}

// The main view's slotAccent picks the same two colours for slots 0 and 1, so a change here has to
// be made there as well.
juce::Colour accentOf (int slot)
{
    return juce::Colour (slot == 0 ? 0xff38bdf8 : 0xff2dd4bf);
}

// The style record whose labels and blurb the view shows (none for Classic and for types without styles).
const FxStyleInfo* styleRecordOf (const VeloraReverbAudioProcessorEditor::CanvasState& state)
{
    // Null sends the callers back to the texts of the type. Only the lower ends are tested here,
    // so the state has to bring a family and style that exist in kFxStyles.
    return (state.family >= 0 && state.style > 0) ? &kFxStyles[state.family][state.style] : nullptr;
}

// The gradient is tied to y 442 and 598, the top and bottom of the three lower panels, and not to
// r. A panel at another height would show only a part of the shading.
void fillSubPanel (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom, juce::Colour outline)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 442.0f, bottom, 0.0f, 598.0f, false));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (r, 8.0f, 1.1f);
}
} // namespace

// Paints from back to front: the heading fills the large panel that the other three draw on, so it
// has to come first.
void VeloraReverbAudioProcessorEditor::paintFxView (juce::Graphics& g, const CanvasState& state)
{
    paintFxViewHeading (g, state);
    paintFxKnobTitlesAndSteps (g, state);
    paintFxLowerPanels (g, state);
    paintAboutThisFx (g, state);
}

// 1 to 7. The FX panel in the slot's colour, its header, hint line, the slot chip with the effect's name.
void VeloraReverbAudioProcessorEditor::paintFxViewHeading (juce::Graphics& g, const CanvasState& state)
{
    const int s = state.slot;
    const juce::Colour accent = accentOf (s);
    const bool on = state.slotOn;
    // The clamp keeps the lookup in the name table in range whatever type the state carries.
    const int t = juce::jlimit (0, kNumFxTypes - 1, state.type);

    const juce::Rectangle<float> panel (332.0f, 92.0f, 792.0f, 512.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xf2161a22), 332.0f, 92.0f,
                                             juce::Colour (0xf20e1117), 332.0f, 604.0f, false));
    g.fillRoundedRectangle (panel, 10.0f);
    // The cast picks the overload that takes a byte, here 140 of 255 or about 55 percent; the
    // float overload expects 0 to 1.
    g.setColour (accent.withAlpha ((juce::uint8) 0x8c));
    g.drawRoundedRectangle (panel, 10.0f, 1.1f);

    if (reaches (g, { 346, 98, 135, 29 }))
    {
        g.setFont (bold (21.0f));
        g.setColour (kShadow);
        g.drawFittedText ("FX CONTROL", 347, 99, 134, 28, juce::Justification::centredLeft, 1, 0.85f);
        g.setColour (kGold);
        g.drawFittedText ("FX CONTROL", 346, 98, 134, 28, juce::Justification::centredLeft, 1, 0.85f);
    }

    if (reaches (g, { 614, 100, 58, 24 }))
    {
        g.setFont (bold (9.5f));
        g.setColour (kCreamDim);
        g.drawFittedText ("FX PRESET", 614, 100, 58, 24, juce::Justification::centredRight, 1, 0.8f);
    }

    if (reaches (g, { 340, 128, 777, 19 }))
    {
        const juce::String hint = "Choose if you apply the effect on the Dry signal only, on the reverb only or on Both";
        g.setFont (bold (12.5f));
        g.setColour (kShadow);
        g.drawFittedText (hint, 341, 129, 776, 18, juce::Justification::centred, 1, 0.85f);
        g.setColour (kGold);
        g.drawFittedText (hint, 340, 128, 776, 18, juce::Justification::centred, 1, 0.85f);
    }

    // All that follows lies in this one row, from the chip at x 346 to the end of "APPLY TO" at
    // 872. A part outside the row has to be drawn before this return.
    if (! reaches (g, { 346, 262, 526, 24 }))
        return;

    const juce::Rectangle<float> chip (346.0f, 263.0f, 46.0f, 22.0f);
    // The lit chip is bright and takes dark text; the grey chip of a slot that is off takes light
    // text.
    g.setColour (on ? accent : juce::Colour (0xff334155));
    g.fillRoundedRectangle (chip, 5.0f);
    g.setFont (bold (11.0f));
    g.setColour (juce::Colour (on ? 0xff0a0d12 : 0xffcbd5e1));
    g.drawText ("FX " + juce::String (s + 1), chip, juce::Justification::centred, true);

    // The effect's name without its number.
    auto name = juce::String::fromUTF8 (kStereoFxNames[t]);
    // Cuts up to and including the first ". ", so "4. Name" would become "Name". A name without
    // that mark stays whole.
    if (name.contains (". "))
        name = name.fromFirstOccurrenceOf (". ", false, false);
    if (! on)
        name += "  (off)";
    // The "(off)" suffix is already part of the name here, so it is measured too. The 201 is the
    // width of the box drawn below, and the two have to change together.
    g.setFont (fontToFit (name, 201.0f, 14.0f, 11.0f, juce::Font::bold));
    g.setColour (on ? juce::Colours::white : juce::Colour (0xff94a3b8));
    g.drawFittedText (name, 421, 262, 201, 24, juce::Justification::centredLeft, 1, 0.8f);

    g.setFont (bold (9.5f));
    g.setColour (kCreamDim);
    g.drawText ("APPLY TO", 800, 262, 72, 24, juce::Justification::centredRight, true);
}

// 8, 9. The knob titles of the type or style, and the labels around a stepped knob (the case and the lit label come
// with the state).
void VeloraReverbAudioProcessorEditor::paintFxKnobTitlesAndSteps (juce::Graphics& g, const CanvasState& state)
{
    const int t = juce::jlimit (0, kNumFxTypes - 1, state.type);
    const FxStyleInfo* styleRecord = styleRecordOf (state);

    if (reaches (g, { 347, 296, 763, 21 }))
    {
        const char* const* typeTitles[4] = { kFbTitles, kTuneTitles, kModTitles, kToneTitles };
        g.setFont (bold (13.0f));
        for (int k = 0; k < 4; ++k)
        {
            // A style's labels win over the titles of the type. Both follow the knob order
            // Feedback, Tune, Mod, Tone, which is what k counts.
            const auto title = juce::String::fromUTF8 (styleRecord != nullptr ? styleRecord->labels[k] : typeTitles[k][t]);
            g.setColour (kShadow);
            g.drawText (title, 348 + 194 * k, 297, 180, 20, juce::Justification::centred, true);
            g.setColour (accentOf (state.slot));
            // Each box is 180 wide, so its middle falls on the knob: 347 + 90 = 437 for the first
            // and 194 more for each one after it.
            g.drawText (title, 347 + 194 * k, 296, 180, 20, juce::Justification::centred, true);
        }
    }

    if (state.steppedKnob <= 0)
        return;
    const float x = state.steppedKnob == 1 ? kTuneX : (state.steppedKnob == 2 ? kModX : kToneX);
    // The same choice of knob as for x above, so the area tested and the labels drawn belong
    // together.
    if (! reaches (g, boundsOf (state.steppedKnob == 1 ? CanvasArea::tuneLabels
                                                       : (state.steppedKnob == 2 ? CanvasArea::modLabels
                                                                                 : CanvasArea::toneLabels))))
        return;
    struct LabelSet { const char* const* labels; int count; };
    // The order is the meaning of state.steppedSet, 0 to 5, with 6 for the vowels; other values
    // draw nothing. Each count has to match its array, because the loop reads that many labels.
    const LabelSet sets[6] = { { kRatioLabels, 9 }, { kModeLabels, 4 }, { kSpeedLabels, 5 },
                               { kOctLabels, 5 },   { kHoldLabels, 9 }, { kDawnLabels, 9 } };
    // The vowels ignore x. Set 6 therefore belongs with the Tone knob, whose area was then the one
    // tested above.
    if (state.steppedSet == 6)
        drawVowelLabels (g, state.steppedActive);
    else if (state.steppedSet >= 0 && state.steppedSet < 6)
        drawSteppedLabels (g, x, sets[state.steppedSet].labels, sets[state.steppedSet].count, state.steppedActive);
}

// 10 to 13. The LFO (or gate), level and about panels, the level's title, the LFO panel's header and readout.
void VeloraReverbAudioProcessorEditor::paintFxLowerPanels (juce::Graphics& g, const CanvasState& state)
{
    fillSubPanel (g, { 340.0f, 442.0f, 316.0f, 156.0f }, juce::Colour (0xff0f131b), juce::Colour (0xff0b0e14),
                  juce::Colour (0x38ffd700));
    fillSubPanel (g, { 664.0f, 442.0f, 304.0f, 156.0f }, juce::Colour (0xff0f131b), juce::Colour (0xff0b0e14),
                  juce::Colour (0x38ffd700));
    fillSubPanel (g, { 976.0f, 442.0f, 140.0f, 156.0f }, juce::Colour (0xff15111a), juce::Colour (0xff0e0b11),
                  juce::Colour (0x61f87171));

    if (reaches (g, { 976, 448, 141, 23 }))
    {
        g.setFont (bold (12.5f));
        const juce::String levelTitle = "FX " + juce::String (state.slot + 1) + " LEVEL";
        g.setColour (kShadow);
        g.drawText (levelTitle, 977, 449, 140, 22, juce::Justification::centred, true);
        g.setColour (juce::Colour (state.slotOn ? 0xfff87171 : 0xccf87171));
        g.drawText (levelTitle, 976, 448, 140, 22, juce::Justification::centred, true);
    }

    g.setFont (bold (12.5f));
    if (reaches (g, { 350, 448, 40, 22 }))
    {
        g.setColour (kGold);
        // The test takes in GateExpander and every type numbered after it, so the order of the
        // types matters here and for the readout below.
        g.drawText (state.type >= GateExpander ? "GATE" : "LFO", 350, 448, 40, 22, juce::Justification::centredLeft, true);
    }

    if (reaches (g, { 592, 448, 56, 22 }))
    {
        // Right of the division box, which ends at x 600: the gate's longer hold texts are fitted into the same room.
        g.setFont (plain (9.5f));
        g.setColour (juce::Colour (0xff94a3b8));
        // The gate's text may be squeezed to 85 percent, while the LFO's keeps its width and ends
        // in dots when too long. Both boxes end at x 648.
        if (state.type >= GateExpander)
            g.drawFittedText (state.readout, 603, 448, 45, 22, juce::Justification::centredRight, 1, 0.85f);
        else
            g.drawText (state.readout, 602, 448, 46, 22, juce::Justification::centredRight, true);
    }
}

// 14 to 16. About this FX: the matching FX preset's line and the description of the type or style.
void VeloraReverbAudioProcessorEditor::paintAboutThisFx (juce::Graphics& g, const CanvasState& state)
{
    if (! reaches (g, { 674, 448, 288, 142 }))
        return;

    // The clamped t is for table lookups and fxUsesBloom; fxUsesPitchSettings gets the type as the
    // state holds it.
    const int T = state.type, t = juce::jlimit (0, kNumFxTypes - 1, T), S = state.style;
    const FxStyleInfo* styleRecord = styleRecordOf (state);

    g.setFont (bold (12.5f));
    g.setColour (kGold);
    g.drawText ("ABOUT THIS FX", 674, 448, 240, 22, juce::Justification::centredLeft, true);

    if (state.presetMatch >= 0)
    {
        g.setFont (bold (10.5f));
        g.setColour (juce::Colour (0xe6ffd700));
        g.drawFittedText (state.presetLine, 674, 474, 286, 28, juce::Justification::topLeft, 2, 1.0f);
    }

    // The colon and the full stop are added here, so a blurb is stored without its final stop.
    const juce::String description = styleRecord != nullptr
                                         ? juce::String::fromUTF8 (styleRecord->name) + ": "
                                               + juce::String::fromUTF8 (styleRecord->blurb) + "."
                                         : juce::String::fromUTF8 (kStereoFxDescriptions[t]);
    // H is measured from y 474 and sets where the text must end: 590 as a rule, 532 with pitch
    // settings, 560 with bloom. Pitch settings are asked first and win if both apply.
    int H = 116;
    if (fxUsesPitchSettings (T, S))
        H = 58;
    else if (fxUsesBloom (t))
        H = 86;
    // The preset line takes 474 to 502, so a match moves the top down while the bottom stays. With
    // H at 58 the text then keeps 532 - 502 = 30 pixels instead of 58.
    const float top = state.presetMatch >= 0 ? 502.0f : 474.0f;
    const float height = 474.0f + (float) H - top;
    // A line counts as 13 pixels: 116 gives 8 lines, 58 gives 4 and 30 gives 2, and jmax keeps at
    // least one. The text of a slot that is off drops to 60 percent opacity.
    drawWrappedText (g, fxDescriptionCache, description, { 674.0f, top, 286.0f, height }, plain (10.5f),
                     juce::Colour (state.slotOn ? 0xf2e2e8f0 : 0x99e2e8f0), juce::Justification::topLeft,
                     juce::jmax (1, (int) std::floor (height / 13.0f)), 9.0f, false);
}
