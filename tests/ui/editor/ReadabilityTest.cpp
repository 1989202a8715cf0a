// Every text of the window can be read: no glyph smaller than 9 design units in any view, and the quiet texts
// (hints, OFF tags, unlit labels, an empty memory slot, a switched-off slot's summary) stand at 4.5:1 or more
// against what lies behind them.
#include "tests/support/EditorFixture.h"

#include <algorithm>

using editor_test::EditorFixture;

namespace
{
// A software renderer that also notes the smallest font any glyph is drawn with (in the coordinates of the
// component being painted: design units under the canvas at 100 %).
class GlyphSizeRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        const float height = getFont().getHeight();
        if (glyphNumber > 0 && height < smallest)
            smallest = height;
        ++glyphs;
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    float smallest = 1000.0f;
    int glyphs = 0;
};

float relativeLuminance (juce::Colour c)
{
    auto lin = [] (float v) { return v <= 0.04045f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin (c.getFloatRed()) + 0.7152f * lin (c.getFloatGreen()) + 0.0722f * lin (c.getFloatBlue());
}
} // namespace

class ReadabilityTest : public EditorFixture
{
protected:
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    }

    // Paints the whole window at 100 % through the recorder; dimmed controls are painted afresh, not from their
    // cached pictures, so their texts are seen too.
    std::pair<float, int> smallestGlyph()
    {
        for (auto* c : editor->canvas.getChildren())
            c->setBufferedToImage (false);
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        GlyphSizeRecorder recorder (image);
        juce::Graphics g (recorder);
        editor->paintEntireComponent (g, true);
        return { recorder.smallest, recorder.glyphs };
    }

    // Contrast of the brightest pixel of `area` (the text) against its median pixel (the panel behind it), in the
    // window as shown at 200 %.
    float contrastIn (const juce::Image& window, juce::Rectangle<int> designArea)
    {
        std::vector<float> lum;
        const auto area = designArea * 2;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                lum.push_back (relativeLuminance (window.getPixelAt (x, y)));
        std::sort (lum.begin(), lum.end());
        const float background = lum[lum.size() / 2], text = lum.back();
        return (text + 0.05f) / (background + 0.05f);
    }

    juce::Image windowAt200()
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    }
};

TEST_F (ReadabilityTest, NoGlyphSmallerThanNineUnitsInAnyView)
{
    struct View { const char* name; bool fxView, ducker, lab, padlocks; int slot; float fxType; const char* styleId; float style; };
    const View views[] = {
        { "reverb view, padlocks", false, false, false, true, 0, 1, "fxFilterStyle", 0 },
        { "ducker set-up", false, true, false, false, 1, 1, "fxFilterStyle", 0 },
        { "algorithm lab", false, false, true, true, 0, 10, "fxFilterStyle", 0 },
        { "FX view, gate", true, false, false, false, 0, 11, "fxGateStyle", 0 },
        { "FX view, gate expander", true, false, false, false, 0, 11, "fxGateStyle", 2 },
        { "FX view, ring modulator", true, false, false, false, 0, 5, "fxGateStyle", 0 },
        { "FX view, Dawn filter", true, false, false, false, 0, 4, "fxFilterStyle", 2 },
        { "FX view, choir", true, false, false, false, 0, 6, "fxGateStyle", 0 },
        { "FX view, Vibe phaser", true, false, false, false, 0, 9, "fxPhaserStyle", 3 },
        { "FX view, slot 2 off", true, false, false, false, 1, 0, "fxGateStyle", 0 },
    };
    set ("guiScale", 1.0f);
    processor->padlockFlags[VeloraReverbAudioProcessor::LockDecay] = true;
    processor->padlockFlags[VeloraReverbAudioProcessor::LockFx1] = true;
    for (const auto& v : views)
    {
        SCOPED_TRACE (v.name);
        set ("fxEnabled", 1.0f);
        set ("fx2Enabled", 0.0f);
        set ("fxType", v.fxType);
        set (v.styleId, v.style);
        editor->fxViewOpen = v.fxView;
        editor->duckerSetupOpen = v.ducker;
        editor->algoLabOpen = v.lab;
        editor->padlocksShown = v.padlocks;
        editor->activeFxSlot = v.slot;
        tick (3);
        const auto [smallest, glyphs] = smallestGlyph();
        EXPECT_GT (glyphs, 300);
        EXPECT_GE (smallest, 9.0f - 0.01f);
    }

    // The dice tip that opens after the first roll, and the badge of hidden padlocks.
    editor->fxViewOpen = false;
    editor->padlocksShown = false;
    editor->diceFxTip.showTip (false, false);
    tick();
    EXPECT_GE (smallestGlyph().first, 9.0f - 0.01f);
}

TEST_F (ReadabilityTest, QuietTextsStandAtFourAndAHalfToOne)
{
    set ("guiScale", 4.0f);
    closeEditor();
    openEditor();

    struct Case { const char* text; bool fxView; int slot; float fxType; float fx1On; float fx1Sync; juce::Rectangle<int> area; };
    const Case cases[] = {
        { "FX 1 IS OFF", false, 0, 8, 0, 1, { 150, 575, 106, 12 } },
        { "LEVEL n % of a switched-off slot", false, 0, 8, 0, 1, { 218, 548, 76, 11 } },
        { "empty memory slot I", false, 0, 8, 1, 1, { 270, 239, 22, 15 } },
        { "drag an FX here", true, 0, 8, 1, 1, { 427, 197, 90, 12 } },
        { "on the dry signal only", true, 0, 8, 1, 1, { 420, 232, 110, 12 } },
        { "free Phi wave", true, 0, 8, 1, 0, { 560, 484, 78, 11 } },
        { "an unlit vowel", true, 0, 6, 1, 1, { 962, 397, 16, 12 } },
        { "FX 1 LEVEL of a switched-off slot", true, 0, 8, 0, 1, { 1000, 452, 92, 14 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        set ("fxEnabled", c.fx1On);
        set ("fx2Enabled", 0.0f);
        set ("fxType", c.fxType);
        set ("fxTone", 50.0f);
        set ("fxLfoSync", c.fx1Sync);
        set ("fxTarget", 0.0f);
        set ("fx2Target", 0.0f);
        editor->fxViewOpen = c.fxView;
        editor->activeFxSlot = c.slot;
        tick (80);
        EXPECT_GE (contrastIn (windowAt200(), c.area), 4.5f);
    }

    // The OFF tag of a switched-off slot's chip on the signal path.
    set ("fxEnabled", 1.0f);
    editor->fxViewOpen = true;
    tick (3);
    const auto chip = editor->signalPath.chipRect (1).toNearestInt() + editor->signalPath.getPosition();
    EXPECT_GE (contrastIn (windowAt200(), { chip.getX() + 71, chip.getY() + 3, 24, 11 }), 4.5f);
}
