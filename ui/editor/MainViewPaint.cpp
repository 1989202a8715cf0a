// The canvas behind the controls: background or faceplate, header, panels, titles, the FX summary with its
// attention sparkle, and the reverb view's algorithm banner, character box and knob titles.
#include "ui/editor/VeloraReverbEditor.h"

#include <cmath>

#include "dsp/reverb/AlgoInfo.h"

namespace
{
using VeloraText::bold;
using VeloraText::plain;

// Indexed by state.place without a check, so the state has to hold 0, 1 or 2.
const char* const kPlaceText[3] = { "REVERB ONLY", "DRY SIGNAL ONLY", "DRY SIGNAL & REVERB" };

// One row for each algorithm, with its three titles from left to right. The rows follow the same
// index as kAlgoInfo and algoBannerImages, so an algorithm has to be added or moved in all of them
// together; a row left out at the end would hold null pointers.
const char* const kAlgoLabTitles[kNumAlgorithms][3] = {
    { "Gauge Curvature", "Spin Dispersion", "Hopf Harmonics" },
    { "Labyrinth Diff", "Choir Formants", "Dome Coupling" },
    { "Ricci Flow Rate", "Caustic Focus", "Surgery Bloom" },
    { "Chiral Twist", "Symplectic Kick", "Dynamic Density" },
    { "Horizon Boost", "Phason Coupling", "Quasi Dispersion" },
    { "Series Scaling", "Concrete Slap", "Atrium Chorus" },
    { "Shell Geometry", "Nacre Diffusion", "Chamber Warmth" },
    { "Coil Tension", "Chirp Dispersion", "Magnetic Drive" },
    { "Monolith Bass Q", "Sandstone Mass", "Crypt Absorption" },
    { "Gate / Dispersion", "Hold / Iron Drive", "Hall Wander" },
    { "Spiral Seed Taps", "Doppler Swirl", "Nebula Density" },
    { "Room Scale", "Wall Reflectivity", "Aperiodic Density" },
    { "Trap Gradient", "Band Sharpness", "Slow-Sound Hold" },
    { "Taper Power", "Damping Layer", "Tip Reflection" },
    { "Tide Rate", "Wave Depth", "Clearance" },
    { "Interface Period", "Reflection Level", "Impedance Tilt" },
    { "Pore Size", "Affinity (K)", "Desorption" },
    { "GW Strain", "Spectral Drift", "Array Size" },
    { "Ejecta Cloud", "Half-Life Spread", "Velocity / Flux" },
    { "Detector Q", "Tolerance", "Treg Strength" },
    { "Quantum Step", "Barrier Height", "Well Size" },
    { "Fjord Length", "Seiche Q", "Condensation" },
};

// The first two digits are the opacity: the shadow covers about 87 percent and the panel border 40
// percent.
const juce::Colour kShadow { 0xdd000000 };
const juce::Colour kCream { 0xfff5e6c4 };
const juce::Colour kGold { 0xffffd700 };
const juce::Colour kPanelBorder { 0x66d4af37 };

// Draws the shadow first so the text lies over it. The shadow leaves the area by one pixel, which
// the margin in reaches allows for. The font and the colour stay set in g afterwards.
void drawShadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                       juce::Colour colour)
{
    g.setFont (font);
    g.setColour (kShadow);
    g.drawText (text, area.translated (1, 1), juce::Justification::centred, true);
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, true);
}

// The result is at least 0 and below 1, for negative input too: 1.2 gives 0.2 and -0.25 gives
// 0.75.
float frac (float x) { return x - std::floor (x); }

// A part is drawn only where the clip reaches it (a repainted knob needs only what lies under it).
bool reaches (juce::Graphics& g, juce::Rectangle<int> area)
{
    // The two extra pixels cover the text shadow and the outer half of border lines, since a
    // stroke is centred on its outline.
    return g.clipRegionIntersects (area.expanded (2));
}

// Slot 1 is teal and any other value blue, in step with accentOf in the FX view for slots 0 and 1.
juce::Colour slotAccent (int slot)
{
    return juce::Colour (slot == 1 ? 0xff2dd4bf : 0xff38bdf8);
}
} // namespace

//======================================================================================================================
void VeloraReverbAudioProcessorEditor::drawTitleOrImage (juce::Graphics& g, const juce::String& key,
                                                         juce::Rectangle<int> area, const juce::String& text,
                                                         float fontHeight, juce::Colour colour,
                                                         juce::Justification justification)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // JUCE draws pictures with the opacity of the colour set last, so without this a translucent
    // colour from an earlier part would fade the skin's title.
    g.setOpacity (1.0f);

    // The key is looked up in lower case, so the map's own keys have to be lower case to be found.
    const auto it = skinTitleImages.find (key.toLowerCase());
    if (it != skinTitleImages.end() && it->second.isValid())
    {
        // JUCE gives justification and placement the same bits for left, right, top, bottom and
        // centre, so the flags can be passed on. No stretch flag is among them, so the picture
        // keeps its proportions inside the area.
        g.drawImage (it->second, area.toFloat(), juce::RectanglePlacement (justification.getFlags()));
        return;
    }

    // Reached when the skin has no picture under this key or an invalid one; the title is then
    // drawn as shadowed text in the same area.
    g.setFont (bold (fontHeight));
    g.setColour (kShadow);
    g.drawText (text, area.translated (1, 1), justification, false);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

// Paints from back to front, as the background covers everything and most parts above it are
// translucent. The parts up to the sparkle belong to both views; after them the FX view or the
// reverb view fills the rest.
void VeloraReverbAudioProcessorEditor::paintCanvas (juce::Graphics& g)
{
    // Read once and handed to the parts, so that they all show the same moment even if a parameter
    // changes while painting.
    const auto state = readCanvasState();
    paintBackground (g);
    paintHeader (g, state);
    paintPanels (g, state);
    paintLeftColumnTitles (g);
    paintFxSummary (g, state);
    // Comes after the summary because its yellow frame is drawn around the summary's level text.
    paintAttentionSparkle (g, state);

    // The FX view paints the centre and the right itself.
    if (state.fxView)
    {
        paintFxView (g, state);
        return;
    }
    paintAlgorithmBanner (g, state);
    paintCharacterSection (g, state);
    paintLevelTitles (g);
    paintKnobTitleRow (g, state);
}

// 1. Background: the skin's faceplate, or the gradient.
void VeloraReverbAudioProcessorEditor::paintBackground (juce::Graphics& g)
{
    // The whole picture is stretched over the design area, so a faceplate with other proportions
    // is distorted.
    if (faceplateImage.isValid())
    {
        g.drawImage (faceplateImage, 0, 0, kDesignWidth, kDesignHeight, 0, 0, faceplateImage.getWidth(),
                     faceplateImage.getHeight());
        return;
    }
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff141820), 0.0f, 0.0f,
                                             juce::Colour (0xff090b0e), 0.0f, (float) kDesignHeight, false));
    // Fills the clip region with the gradient set above, so a partial repaint costs only its own
    // part.
    g.fillAll();
}

// 2 to 4. Header strip, the title glow of a waiting Easter egg, the title and the labels of the header's boxes.
void VeloraReverbAudioProcessorEditor::paintHeader (juce::Graphics& g, const CanvasState& state)
{
    // The height of 51 takes in the lower hairline at y 88, just below the 50 pixel strip.
    if (reaches (g, { 0, 38, kDesignWidth, 51 }))
    {
        g.setColour (juce::Colour (0xcc0d1016));
        g.fillRect (0, 38, kDesignWidth, 50);
        g.setColour (juce::Colour (0x77d4af37));
        g.fillRect (0, 38, kDesignWidth, 1);
        g.fillRect (0, 88, kDesignWidth, 1);
    }

    const juce::Rectangle<float> glow (36.0f, 40.0f, 238.0f, 46.0f);
    // Drawn before the title, so the glow lies behind it.
    if (state.titleGlow && reaches (g, glow.getSmallestIntegerContainer()))
    {
        g.setColour (juce::Colour (0x44ffd700));
        g.fillRoundedRectangle (glow, 6.0f);
        g.setColour (juce::Colour (0xffffd700));
        g.drawRoundedRectangle (glow, 6.0f, 1.5f);
    }

    // From here on pictures are drawn with high quality, whether or not the header title is drawn this time.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The strip's colours above are translucent, and pictures would take over that opacity.
    g.setOpacity (1.0f);

    if (reaches (g, { 38, 39, 234, 48 }))
        drawTitleOrImage (g, "title_main", { 38, 39, 234, 48 }, "Quarn Audio", 22.0f, juce::Colours::white,
                          juce::Justification::centredLeft);
    if (reaches (g, { 668, 53, 228, 26 }))
    {
        // A little smaller than the titles, so "OVERSAMPLE:" keeps clear of the Save button on its left.
        g.setFont (bold (10.5f));
        g.setColour (juce::Colour (0xffe2e8f0));
        g.drawText ("OVERSAMPLE:", 668, 53, 78, 26, juce::Justification::centredRight, true);
        g.drawText ("SIZE:", 854, 53, 42, 26, juce::Justification::centredRight, true);
    }
}

// 5. Panels: dice and FX strip in both views (the FX strip's border names the slot), the reverb view's others.
void VeloraReverbAudioProcessorEditor::paintPanels (juce::Graphics& g, const CanvasState& state)
{
    // Each panel tests the clip for itself, and its gradient runs from its own top to its own
    // bottom, so a low and a high panel show the same full shading.
    auto drawPanel = [&g] (juce::Rectangle<float> r, juce::Colour border)
    {
        if (! reaches (g, r.getSmallestIntegerContainer()))
            return;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xf2161a22), 0.0f, r.getY(),
                                                 juce::Colour (0xf2101319), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, 9.0f);
        g.setColour (border);
        g.drawRoundedRectangle (r, 9.0f, 1.1f);
    };

    drawPanel ({ 36.0f, 232.0f, 264.0f, 72.0f }, kPanelBorder);
    // Slot 1 turns the border teal; slot 0 keeps the gold of the other panels.
    drawPanel ({ 36.0f, 426.0f, 264.0f, 178.0f }, state.slot == 1 ? juce::Colour (0x882dd4bf) : kPanelBorder);
    // The three panels below lie within the FX view's large panel, x 332 to 1124 and y 92 to 604,
    // which would cover them.
    if (state.fxView)
        return;
    drawPanel ({ 332.0f, 92.0f, 320.0f, 346.0f }, kPanelBorder);
    drawPanel ({ 662.0f, 92.0f, 260.0f, 114.0f }, kPanelBorder);
    drawPanel ({ 974.0f, 476.0f, 150.0f, 128.0f }, kPanelBorder);
    if (reaches (g, { 978, 482, 142, 15 }))
    {
        g.setFont (bold (10.0f));
        g.setColour (juce::Colour (0xfff87171));
        // This box ends at x 1060 and the next one starts at 1056, so a longer text in either can
        // run into the other.
        g.drawText ("OUTPUT GAIN:", 978, 482, 82, 15, juce::Justification::centred, true);
        g.setFont (bold (9.0f));
        g.setColour (kCream);
        g.drawText ("AUTO LVL:", 1056, 482, 64, 15, juce::Justification::centred, true);
    }
}

// 6. Titles of the left column.
void VeloraReverbAudioProcessorEditor::paintLeftColumnTitles (juce::Graphics& g)
{
    if (reaches (g, { 44, 96, 160, 22 }))
        drawTitleOrImage (g, "title_preamp", { 44, 96, 160, 22 }, "PREAMP", 13.5f, kCream, juce::Justification::centredLeft);
    if (reaches (g, { 44, 148, 160, 20 }))
        drawTitleOrImage (g, "title_preamp_drive", { 44, 148, 160, 20 }, "PREAMP DRIVE", 13.0f, kCream,
                          juce::Justification::centredLeft);
    // One test serves all three titles, from HPF at x 40 to the end of WIDTH at 270. A title moved
    // beyond that span needs a wider test.
    if (reaches (g, { 40, 304, 230, 22 }))
    {
        drawTitleOrImage (g, "title_hp", { 40, 304, 62, 22 }, "HPF", 13.0f, kCream, juce::Justification::centred);
        drawTitleOrImage (g, "title_lp", { 124, 304, 62, 22 }, "LPF", 13.0f, kCream, juce::Justification::centred);
        drawTitleOrImage (g, "title_width", { 206, 304, 64, 22 }, "WIDTH", 12.5f, kCream, juce::Justification::centred);
    }
}

// 7. FX summary of the active slot: where it plays, or that it is off, and its level.
void VeloraReverbAudioProcessorEditor::paintFxSummary (juce::Graphics& g, const CanvasState& state)
{
    // Covers the level line from y 547 as well as the text below it, down to 595. All the drawing
    // that follows stays inside.
    if (! reaches (g, { 144, 547, 154, 48 }))
        return;
    const int s = state.slot;
    // A slot that is on shows two lines, at y 568 and 581; one that is off shows a single line
    // between them at 574.
    if (state.slotOn)
    {
        g.setFont (bold (VeloraText::kSmallestText));
        g.setColour (juce::Colour (0xb8f5e6c4));
        g.drawFittedText ("FX APPLIED ON:", 144, 568, 118, 12, juce::Justification::centred, 1, 0.85f);
        g.setFont (bold (9.6f));
        g.setColour (slotAccent (s));
        g.drawFittedText (kPlaceText[state.place], 144, 581, 118, 14, juce::Justification::centred, 1, 0.85f);
    }
    else
    {
        g.setFont (bold (9.2f));
        g.setColour (juce::Colour (VeloraText::kQuietText));
        g.drawFittedText ("FX " + juce::String (s + 1) + " IS OFF", 144, 574, 118, 14, juce::Justification::centred,
                          1, 0.85f);
    }
    g.setFont (bold (9.5f));
    // The level stays readable when the slot is off, but at about 55 percent opacity.
    g.setColour (juce::Colour (state.slotOn ? 0xfff5e6c4 : 0x8cf5e6c4));
    g.drawText ("LEVEL " + juce::String (state.levelPercent) + " %", 214, 547, 84, 13, juce::Justification::centred,
                true);
}

// 8. Attention sparkle around the active slot's level knob after the slot was switched on.
void VeloraReverbAudioProcessorEditor::paintAttentionSparkle (juce::Graphics& g, const CanvasState& state)
{
    const float P = state.pulse;
    // The pulse is the strength of the whole effect, and at practically zero nothing is drawn. The
    // rings and sparks have to stay inside the attentionPulse area, or a repaint limited to it
    // would cut them or leave traces.
    if (P <= 0.001f || ! reaches (g, boundsOf (CanvasArea::attentionPulse)))
        return;

    // Progress of the effect: t goes from 0 to 1 while the pulse falls from 1 to 0, so no clock of
    // its own is needed.
    const float t = 1.0f - P;
    const juce::Colour accent = slotAccent (state.slot);
    // Taken from the knob's current bounds, so the rings and sparks follow it if it is moved or
    // resized. The yellow frame at the end has fixed coordinates and does not.
    const auto b = fxStripLevel[state.slot].getBounds().toFloat();
    const auto c = b.getCentre();
    const float R = 0.48f * b.getHeight();
    const juce::Colour yellow (0xffffea00);
    auto withAlpha = [] (juce::Colour colour, float a) { return colour.withAlpha (juce::jlimit (0.0f, 1.0f, a)); };

    for (int ring = 0; ring < 2; ++ring)
    {
        // The two rings run half a cycle apart and go through 2.4 cycles in one pulse. At t = 0.5
        // the first is at frac (1.2) = 0.2 and the second at frac (1.7) = 0.7.
        const float p = frac (2.4f * t + (ring == 0 ? 0.0f : 0.5f));
        // Grows from 0.9 R to 1.45 R within a cycle; p = 0.2 gives 1.01 R.
        const float radius = (0.55f * p + 0.9f) * R;
        // A ring fades to nothing as p nears 1, which hides its jump back to the small radius. The
        // factor P fades both rings out with the pulse.
        g.setColour (withAlpha (ring == 0 ? yellow : accent, (1.0f - p) * P * 0.85f));
        g.drawEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius, 2.4f - 1.2f * p);
    }

    // The twinkle swings between 0 and 1, three and a half times in a pulse. It drives the size of
    // the sparks and the brightness of the frame.
    const float tw = 0.5f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * 3.5f * t);
    // The sparks vary between 60 and 100 percent of 2.4 pixels and shrink to nothing with the
    // pulse.
    const float size = (0.4f * tw + 0.6f) * 2.4f * P;
    for (int k = 0; k < 6; ++k)
    {
        // The sparks are set apart by the golden angle, about 137.5 degrees, so six of them spread
        // round the knob without a regular pattern. The term 9 t turns them all together by 9
        // radians, nearly one and a half turns.
        const float a = 9.0f * t + (float) k * 2.39996314f;
        // The distance sways between 0.90 R and 1.18 R twice in a turn, so the sparks do not run
        // on a plain circle.
        const float r = (0.14f * std::sin (2.0f * a) + 1.04f) * R;
        const juce::Point<float> q (c.x + r * std::cos (a), c.y + r * std::sin (a));
        // Both are diameters, hence the halves below. At full size the glow is 8.64 pixels wide
        // and the core 4.8, and the core is drawn second so that it stays on top.
        const float glowD = 3.6f * size, coreD = 2.0f * size;
        g.setColour (withAlpha (accent, 0.7f * P));
        g.fillEllipse (q.x - glowD * 0.5f, q.y - glowD * 0.5f, glowD, glowD);
        g.setColour (withAlpha (yellow, P));
        g.fillEllipse (q.x - coreD * 0.5f, q.y - coreD * 0.5f, coreD, coreD);
    }

    // Frames the level text of the summary; its opacity swings between 45 and 90 percent of the
    // pulse.
    g.setColour (withAlpha (yellow, P * (0.45f * tw + 0.45f)));
    g.drawRoundedRectangle ({ 216.0f, 546.0f, 80.0f, 15.0f }, 4.0f, 1.6f);
}

// 10. Reverb selection: its title and the banner of the algorithm (a skin picture or the drawn box).
void VeloraReverbAudioProcessorEditor::paintAlgorithmBanner (juce::Graphics& g, const CanvasState& state)
{
    // Indexes the algorithm table and the banners without a check, so the state has to hold a
    // valid algorithm.
    const int gi = state.algorithm;
    const auto& info = kAlgoInfo[gi];
    if (reaches (g, { 342, 96, 280, 34 }))
        drawTitleOrImage (g, "title_algo", { 342, 96, 280, 34 }, "REVERB SELECTION", 22.0f, kGold,
                          juce::Justification::centred);
    if (! reaches (g, { 342, 350, 300, 78 }))
        return;

    // A valid skin picture replaces the box and both of its texts. It is stretched to 300 by 78
    // whatever its own proportions.
    if (algoBannerImages[gi].isValid())
    {
        g.setOpacity (1.0f);
        const auto& img = algoBannerImages[gi];
        g.drawImage (img, 342, 350, 300, 78, 0, 0, img.getWidth(), img.getHeight());
        if (gi == 10)
        {
            g.setColour (juce::Colour (0xaa38bdf8));
            // The frame is set in by one pixel and reaches 0.9 pixels outwards, so it stays within
            // the picture.
            g.drawRoundedRectangle ({ 343.0f, 351.0f, 298.0f, 76.0f }, 10.0f, 1.8f);
        }
        return;
    }

    // Three colour groups by index: 10 is blue, 11 and above are cyan, and those below 10 are
    // gold. An algorithm inserted before these would shift the groups.
    const bool galaxy = gi == 10, nova = gi >= 11;
    const juce::Rectangle<float> box (342.0f, 350.0f, 300.0f, 78.0f);
    g.setColour (juce::Colour (galaxy ? 0xdd0b1528 : (nova ? 0xdd06181e : 0xdd12100b)));
    g.fillRoundedRectangle (box, 10.0f);
    g.setColour (juce::Colour (galaxy ? 0xff38bdf8 : (nova ? 0xcc22d3ee : 0xaaffd700)));
    g.drawRoundedRectangle (box, 10.0f, galaxy ? 1.8f : 1.2f);

    g.setFont (bold (13.5f));
    g.setColour (juce::Colour (galaxy ? 0xff38bdf8 : (nova ? 0xff22d3ee : 0xffffd700)));
    g.drawText (juce::String::fromUTF8 (info.title).toUpperCase(), 350, 355, 284, 18, juce::Justification::centred,
                true);
    g.setFont (plain (10.2f));
    g.setColour (juce::Colour (galaxy ? 0xffbae6fd : 0xffe2e8f0));
    // Up to three lines. A minimum scale of 0 asks JUCE for its default squeeze and not for an
    // unlimited one.
    g.drawFittedText (juce::String::fromUTF8 (info.longDescription), 352, 376, 280, 46, juce::Justification::centred,
                      3, 0.0f);
}

// 11. Character section: its title (beside the padlock while padlocks show) and the box of the position.
void VeloraReverbAudioProcessorEditor::paintCharacterSection (juce::Graphics& g, const CanvasState& state)
{
    // Wide enough for both places of the title: it starts at 342 or 356 and ends at 624 at the
    // latest.
    if (reaches (g, { 342, 444, 282, 30 }))
        drawTitleOrImage (g, "title_3pos", { state.padlocksShown ? 342 : 356, 444, 268, 30 }, "ALGO MODIFICATIONS",
                          19.0f, kGold, juce::Justification::centred);

    const juce::Rectangle<float> charBox (332.0f, 536.0f, 320.0f, 68.0f);
    if (! reaches (g, charBox.getSmallestIntegerContainer()))
        return;
    const auto& info = kAlgoInfo[state.algorithm];
    // Positions count from 1 to 3 while the names count from 0, hence pos - 1 below. A position of
    // 0 would read before the array.
    const int pos = state.position;
    g.setColour (juce::Colour (0xee080b10));
    g.fillRoundedRectangle (charBox, 8.0f);
    g.setColour (juce::Colour (0xcca6892c));
    g.drawRoundedRectangle (charBox, 8.0f, 1.3f);

    g.setFont (bold (9.5f));
    g.setColour (juce::Colour (0xffd4af37));
    g.drawText ("POSITION " + juce::String (pos) + " OF 3  |  HOST: " + state.tempoText + " BPM", 340, 540, 304, 13,
                juce::Justification::centred, true);
    g.setFont (bold (12.0f));
    g.setColour (juce::Colours::white);
    g.drawText (juce::String::fromUTF8 (info.positionNames[pos - 1]), 340, 554, 304, 16, juce::Justification::centred,
                true);
    // Two lines at most in the 28 pixels left under the name. The cache is this text's own, apart
    // from the one the FX description uses.
    drawWrappedText (g, positionTextCache, state.positionText,
                     { 340.0f, 572.0f, 304.0f, 28.0f }, plain (10.0f), juce::Colour (0xffe2e8f0),
                     juce::Justification::centred, 2, VeloraText::kSmallestText, true);
}

// 12, 13. Titles of the levels, the ducking and the decay.
void VeloraReverbAudioProcessorEditor::paintLevelTitles (juce::Graphics& g)
{
    // One test covers both titles, x 668 to 900. These and the ducking title are always drawn as
    // text, while the decay title can come from the skin.
    if (reaches (g, { 668, 94, 232, 18 }))
    {
        drawShadowedText (g, "DRY LEVEL", { 668, 94, 104, 18 }, bold (12.0f), kCream);
        drawShadowedText (g, "REVERB LEVEL", { 792, 94, 108, 18 }, bold (12.0f), kCream);
    }
    if (reaches (g, { 739, 212, 90, 16 }))
        drawShadowedText (g, "DUCKING", { 739, 212, 90, 16 }, bold (11.0f), kCream);
    if (reaches (g, { 946, 94, 164, 26 }))
        drawTitleOrImage (g, "title_decay", { 946, 94, 164, 26 }, "Decay", 14.5f, kCream, juce::Justification::centred);
}

// 14. Titles of the second knob row: the ducker set-up wins over the algorithm lab, else pre-delay, early, late.
void VeloraReverbAudioProcessorEditor::paintKnobTitleRow (juce::Graphics& g, const CanvasState& state)
{
    // Spans all three titles in each of the cases below, including those that start one pixel
    // further right.
    if (! reaches (g, { 661, 300, 460, 26 }))
        return;
    const juce::Rectangle<int> rowAreas[3] = { { 661, 300, 140, 26 }, { 813, 300, 152, 26 }, { 967, 300, 152, 26 } };
    // The order of the tests decides when both flags are set: the ducker's titles are shown and
    // the lab's are not.
    if (state.duckerRow)
    {
        const char* const titles[3] = { "Ducker Threshold", "Ducker Range", "Ducker Release" };
        for (int i = 0; i < 3; ++i)
            drawShadowedText (g, titles[i], rowAreas[i], bold (13.0f), juce::Colour (0xff38bdf8));
    }
    else if (state.labRow)
    {
        // The row of the current algorithm gives the titles, one for each knob from left to right.
        for (int i = 0; i < 3; ++i)
            drawShadowedText (g, kAlgoLabTitles[state.algorithm][i], rowAreas[i], bold (13.0f), kGold);
    }
    else
    {
        // Only this case looks for skin pictures; the ducker and lab titles are always text.
        drawTitleOrImage (g, "title_predelay", { 662, 300, 140, 26 }, "Pre-Delay", 13.5f, kCream,
                          juce::Justification::centred);
        drawTitleOrImage (g, "title_early", { 814, 300, 152, 26 }, "Early Reflections", 13.5f, kCream,
                          juce::Justification::centred);
        drawTitleOrImage (g, "title_late", { 968, 300, 152, 26 }, "Late Reflections", 13.5f, kCream,
                          juce::Justification::centred);
    }
}
