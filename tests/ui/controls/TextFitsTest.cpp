// Texts of the FX widgets fit their places: nothing overlaps and nothing is cut, whatever the type or wave.
#include "ControlsTestSupport.h"
#include "core/FxTables.h"
#include "ui/controls/FxButtons.h"
#include "ui/controls/FxSharedTables.h"
#include "ui/controls/FxTexts.h"
#include "ui/controls/LfoDisplays.h"
#include "dsp/fx/FxKnobLaws.h"
#include "ui/controls/VeloraText.h"

namespace
{
juce::Image renderAt (juce::Component& c, int width, int height)
{
    c.setSize (width, height);
    juce::Image img (juce::Image::ARGB, width, height, true);
    juce::Graphics g (img);
    c.paintEntireComponent (g, true);
    return img;
}

// True when the pictures agree inside `area` (each picture's own pixels).
bool sameIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The last character a text layout holds (all of a text that was laid out whole).
int laidOutLength (const juce::TextLayout& layout)
{
    return layout.getNumLines() > 0 ? layout.getLine (layout.getNumLines() - 1).stringRange.getEnd() : 0;
}
} // namespace

// The FX type menu's side card holds the type's description and its LFO note in full, the note below the
// description, both inside the card (the gate's texts are the longest, with line breaks).
TEST (FxTypeCallout, DescriptionAndNoteAreWholeAndApartForEveryType)
{
    for (int type = 0; type < kNumFxTypes; ++type)
    {
        SCOPED_TRACE (type);
        FxTypeMenuItemComponent::SideCalloutCard card;
        card.title = FxTables::stereoFxName (type);
        card.description = kStereoFxDescriptions[type];
        card.note = fxLfoNoteFor (type);
        card.setSize (320, 118);
        const auto l = card.layOut();

        EXPECT_GE (l.height, 118);
        EXPECT_LE (l.title.getBottom(), l.description.getY());
        EXPECT_LE (l.description.getBottom(), l.note.getY());
        EXPECT_LE (l.note.getBottom(), (float) l.height - 8.0f);
        EXPECT_GE (laidOutLength (l.descriptionText), card.description.length());
        EXPECT_GE (laidOutLength (l.noteText), card.note.length());
        EXPECT_LE (l.descriptionText.getWidth(), l.description.getWidth() + 0.5f);
        EXPECT_LE (l.noteText.getWidth(), l.note.getWidth() + 0.5f);
    }

    // The card is placed for its own height beside the menu, inside the menu's span when it fits.
    const juce::Rectangle<int> menu (100, 200, 260, 312);
    const auto placed = FxTypeMenuItemComponent::calloutBoundsFor ({ 100, 486, 256, 26 }, menu, 170);
    EXPECT_EQ (placed.getHeight(), 170);
    EXPECT_EQ (placed.getBottom(), menu.getBottom());
}

// A menu row at its ideal width draws its name just as it would with all the room in the world: no name is cut.
TEST (FxMenus, RowsAreWideEnoughForTheirWholeName)
{
    // The name starts at `nameX`; it must look the same at the row's ideal width and with 300 px more.
    auto expectWhole = [] (juce::PopupMenu::CustomComponent& row, int nameX)
    {
        int w = 0, h = 0;
        row.getIdealSize (w, h);
        const auto fitted = renderAt (row, w, h);
        const auto roomy = renderAt (row, w + 300, h);
        EXPECT_TRUE (sameIn (fitted, roomy, { nameX, 0, w - 6 - nameX, h }));
    };
    for (int wave = 0; wave < 20; ++wave)
    {
        SCOPED_TRACE ("wave " + juce::String (wave));
        WaveShapeMenuItemComponent row (wave, false);
        expectWhole (row, 71);
    }
    for (int type = 0; type < kNumFxTypes; ++type)
    {
        SCOPED_TRACE ("type " + juce::String (type));
        FxTypeMenuItemComponent row (type, false);
        expectWhole (row, 10);
    }
}

// The gate's envelope never strikes through the labels of its stages at the top of the plot, in Classic (HOLD)
// and Reverse (SWELL) alike, however long the hold.
TEST (GateScope, OpenGateStaysBelowItsStageLabels)
{
    for (int style : { 0, 1 })
        for (float hold : { 0.05f, 0.25f, 2.0f })
        {
            SCOPED_TRACE (juce::String (style) + ", hold " + juce::String (hold));
            LfoScopeComponent scope;
            scope.gateMode = true;
            scope.gateOn = true;
            scope.gateStyle = style;
            scope.gateHoldSeconds = hold;
            scope.gateReleaseSeconds = 0.08f;
            const auto image = renderAt (scope, 300, 114);
            const auto curve = juce::Colour (0xff38bdf8);
            int struck = 0;
            for (int y = 26; y < 37; ++y)            // the label row
                for (int x = 12; x < 270; ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    struck += (std::abs (c.getRed() - curve.getRed()) < 40 && std::abs (c.getGreen() - curve.getGreen()) < 40
                               && std::abs (c.getBlue() - curve.getBlue()) < 40) ? 1 : 0;
                }
            EXPECT_EQ (struck, 0);
            for (const auto& p : scope.gateCurvePoints())
                EXPECT_GE (p.y, 24.5f + LfoScopeComponent::kEnvelopeLabelRoom - 0.01f);
        }
}

// The gate's stage labels read whole and apart at every hold and release (a hold of 20 ms or of a slow bar, a
// release of 5 ms or 1.2 s), at 100 % and 200 %: in the label row the light text forms exactly two words, each as
// wide as its word set at the label font, with a gap between them.
TEST (GateScope, StageLabelsStayWholeAndApartAtEveryHoldAndRelease)
{
    const auto font = VeloraText::bold (VeloraText::kSmallestText);
    for (const float scale : { 1.0f, 2.0f })
        for (const int style : { 0, 1 })
        {
            const float words[2] = { VeloraText::inkWidth (font, style == 1 ? "SWELL" : "HOLD") * scale,
                                     VeloraText::inkWidth (font, "RELEASE") * scale };
            for (double hold = 0.01; hold < 13.0; hold *= 1.6)
                for (int releaseStep = 0; releaseStep <= 10; ++releaseStep)
                {
                    const float release = (float) FxKnobLaw::gateReleaseSeconds (0.1 * releaseStep);
                    SCOPED_TRACE ("scale " + juce::String (scale) + ", style " + juce::String (style) + ", hold "
                                  + juce::String (hold) + " s, release " + juce::String (release) + " s");
                    LfoScopeComponent scope;
                    scope.gateMode = true;
                    scope.gateOn = true;
                    scope.gateStyle = style;
                    scope.gateHoldSeconds = (float) hold;
                    scope.gateReleaseSeconds = release;
                    scope.setSize (300, 114);
                    juce::Image image (juce::Image::ARGB, (int) (300 * scale), (int) (114 * scale), true);
                    {
                        juce::Graphics g (image);
                        g.addTransform (juce::AffineTransform::scale (scale));
                        scope.paintEntireComponent (g, true);
                    }

                    // Columns of the label row holding light, colourless text (not the gold markers or the grid).
                    auto inked = [&] (int x)
                    {
                        for (int y = (int) (26 * scale); y < (int) (37 * scale); ++y)
                        {
                            const auto c = image.getPixelAt (x, y);
                            if (c.getBrightness() > 0.3f && std::abs (c.getRed() - c.getBlue()) < 40)
                                return true;
                        }
                        return false;
                    };
                    std::vector<juce::Range<int>> runs;
                    const int gapAtLeast = (int) (3 * scale);
                    for (int x = (int) (11 * scale), blank = gapAtLeast; x < (int) (277 * scale); ++x)
                    {
                        if (! inked (x))
                        {
                            ++blank;
                            continue;
                        }
                        if (blank >= gapAtLeast || runs.empty())
                            runs.emplace_back (x, x + 1);
                        else
                            runs.back().setEnd (x + 1);
                        blank = 0;
                    }
                    if (runs.size() != 2)
                    {
                        ADD_FAILURE() << runs.size() << " runs of text: the labels run together or are cut";
                        continue;
                    }
                    for (int w = 0; w < 2; ++w)
                        EXPECT_GE ((float) runs[(size_t) w].getLength(), 0.95f * words[w] - 1.0f)
                            << "word " << w << " squeezed";
                }
        }
}
