/*
 * Checks how texts are prepared, fitted, wrapped and shown, from plain string helpers up to whole
 * tooltips. Most tests measure the finished juce::TextLayout, its line count, width and first font
 * height, instead of comparing pictures. For tooltips, getTooltipBounds chooses font and layout
 * and leaves them in the look-and-feel, and drawTooltip then reuses them for the same text.
 * Several expectations are computed from widths measured in the test, so they do not depend on the
 * font installed.
 */
#include <gtest/gtest.h>
#include "ui/controls/VeloraText.h"
#include "ui/controls/VeloraWhiteBlueLookAndFeel.h"

namespace
{
const juce::String nbsp = juce::String::charToString (0x00a0);

// Builds the expected text with a no-break space, which looks like an ordinary space in source and
// in failure messages.
juce::String glued (const char* a, const char* b) { return juce::String (a) + nbsp + b; }

// Gives 0 for an empty layout, so a check on the height fails cleanly instead of reading a line
// that is not there.
float firstRunHeight (const juce::TextLayout& layout)
{
    return layout.getNumLines() > 0 && layout.getLine (0).runs.size() > 0 ? layout.getLine (0).runs[0]->font.getHeight() : 0.0f;
}

// The ranges are positions in the string that was laid out, so the caller must pass exactly that
// string, after any change made to it.
juce::StringArray lineTexts (const juce::TextLayout& layout, const juce::String& text)
{
    juce::StringArray out;
    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        const auto r = layout.getLine (i).stringRange;
        out.add (text.substring (r.getStart(), r.getEnd()));
    }
    return out;
}

// A short title line and one long paragraph: the two are separate paragraphs, and only the second
// needs wrapping.
const char* const kLongTip =
    "Decay Time (Decay)\nHow long the reverb rings after the sound stops, from a small room to an endless cathedral "
    "that keeps singing for a long while after the last note has faded away completely.";
} // namespace

TEST (GlueNumbersToUnits, KeepsANumberOnTheLineOfItsUnitWordOnly)
{
    struct Case { juce::String in, out; };
    // The unit must be a complete word: a full stop or a space may follow it, but another letter
    // or digit cancels the match.
    const Case cases[] = {
        { "12 ms", glued ("12", "ms") },
        { "50 %", glued ("50", "%") },
        { "wait 12 ms now", "wait " + glued ("12", "ms") + " now" },
        { "1.618 Bars (Phi)", glued ("1.618", "Bars") + " (Phi)" },
        { "180 Hz to 7.4 kHz.", glued ("180", "Hz") + " to " + glued ("7.4", "kHz") + "." },
        { "5 s", glued ("5", "s") },
        { "2 Oct up", glued ("2", "Oct") + " up" },
        { "12 msec", "12 msec" },       // not a unit word
        { "1 x2", "1 x2" },             // a digit follows the word
        { "a ms", "a ms" },             // no digit before the space
        { "3 dBfs", "3 dBfs" },
        { "5 S", "5 S" },               // case-sensitive
        { " ms", " ms" },
        { "12ms", "12ms" },             // no space at all: unchanged
        { "4 x", glued ("4", "x") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (glueNumbersToUnits (c.in), c.out) << c.in;
}

// Shown with fewer places than it has, a figure's half goes away from zero (the framework and printf take it to the
// even neighbour: 54.5 -> 54, 2.125 -> 2.12).
TEST (ShownNumber, RoundsHalvesAwayFromZero)
{
    struct Case { double value; int decimals; const char* text; };
    // The halves here are exact in binary, so they test the rounding rule and not the storage of
    // the number. Two further rules show at the end: 19.999 carries over to 20.00, and -0.04 loses
    // its sign along with its digits.
    const Case cases[] = {
        { 54.5, 0, "55" },      { 53.5, 0, "54" },      { -54.5, 0, "-55" },   { 0.5, 0, "1" },
        { 54.49, 0, "54" },     { 120.25, 1, "120.3" }, { 97.75, 1, "97.8" },  { -2.25, 1, "-2.3" },
        { 2.125, 2, "2.13" },   { 0.375, 2, "0.38" },   { 16.97, 2, "16.97" }, { 1500.0, 0, "1500" },
        { 19.999, 2, "20.00" }, { -0.04, 1, "0.0" },    { 0.0, 2, "0.00" },    { 7.0, 1, "7.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VeloraText::shownNumber (c.value, c.decimals), juce::String (c.text))
            << c.value << ", " << c.decimals;
}

TEST (FontToFit, NarrowTextKeepsItsHeightAndWideTextShrinksToTheFloor)
{
    // The arguments after the text are the room in pixels, the wanted height and the lowest height
    // allowed.
    EXPECT_FLOAT_EQ (fontToFit ("Chorus", 74.0f, 9.5f, 8.0f, juce::Font::plain).getHeight(), 9.5f);

    const juce::String wide ("A rather long effect name that cannot fit");
    const auto shrunk = fontToFit (wide, 74.0f, 9.5f, 8.0f, juce::Font::plain);
    // The floor wins over the width: the text stays at 8.0 even though it is still too wide.
    EXPECT_FLOAT_EQ (shrunk.getHeight(), 8.0f);

    const juce::String slightly ("Golden Sectionxx");
    const float w = VeloraText::inkWidth (VeloraText::bold (12.0f), slightly);
    // The room is 90 % of the width at 12, so the height becomes 12 * 0.9 * 0.99 = 10.69. The
    // factor 0.99 leaves a little air, and the floor of 6 plays no part.
    const auto fitted = fontToFit (slightly, w * 0.9f, 12.0f, 6.0f, juce::Font::bold);
    EXPECT_NEAR (fitted.getHeight(), 0.9f * 12.0f * 0.99f, 1.0e-3f);
    EXPECT_TRUE (fitted.isBold());
}

TEST (DrawWrappedText, LaysOutOnceForTheSameArgumentsAndAgainWhenAnyChanges)
{
    juce::Image img (juce::Image::ARGB, 300, 100, true);
    juce::Graphics g (img);
    // The cache keeps the last layout and counts in layoutsMade how often one was built, which is
    // what this test reads.
    WrappedTextCache cache;
    const juce::Rectangle<float> area (10, 10, 200, 60);

    drawWrappedText (g, cache, "Smooth Random Walk (50% Center)", area, VeloraText::bold (10.0f), juce::Colours::white,
                     juce::Justification::centredLeft, 2, 8.5f, true);
    drawWrappedText (g, cache, "Smooth Random Walk (50% Center)", area, VeloraText::bold (10.0f), juce::Colours::white,
                     juce::Justification::centredLeft, 2, 8.5f, true);
    EXPECT_EQ (cache.layoutsMade, 1);

    // Only the colour differs, yet a new layout is needed, because the colour is stored in the
    // layout's text runs.
    drawWrappedText (g, cache, "Smooth Random Walk (50% Center)", area, VeloraText::bold (10.0f), juce::Colours::red,
                     juce::Justification::centredLeft, 2, 8.5f, true);
    EXPECT_EQ (cache.layoutsMade, 2);

    drawWrappedText (g, cache, "", area, VeloraText::bold (10.0f), juce::Colours::red, juce::Justification::centredLeft, 2, 8.5f, true);
    drawWrappedText (g, cache, "x", { 10, 10, 0, 60 }, VeloraText::bold (10.0f), juce::Colours::red, juce::Justification::centredLeft, 2, 8.5f, true);
    // The image is 300 px wide, so an area starting at x = 400 lies wholly outside the clip.
    drawWrappedText (g, cache, "x", { 400, 10, 50, 60 }, VeloraText::bold (10.0f), juce::Colours::red, juce::Justification::centredLeft, 2, 8.5f, true);
    EXPECT_EQ (cache.layoutsMade, 2) << "empty text, empty area and areas outside the clip draw nothing";
}

TEST (DrawWrappedText, ShrinksInHalfStepsToTheMinimumAndDrawsThereEvenIfStillTooLong)
{
    juce::Image img (juce::Image::ARGB, 300, 100, true);
    juce::Graphics g (img);
    WrappedTextCache cache;
    drawWrappedText (g, cache, "A very long description that needs several lines at any reasonable size",
                     { 0, 0, 80, 40 }, VeloraText::bold (12.0f), juce::Colours::white, juce::Justification::topLeft,
                     1, 9.0f, false);
    // The font has gone from 12 down to the permitted 9 and stops there, and the layout is kept
    // for drawing.
    EXPECT_FLOAT_EQ (firstRunHeight (cache.layout), 9.0f);
    EXPECT_GT (cache.layout.getNumLines(), 1);

    // A second cache keeps the two results apart; this one shows that a text that fits is not
    // shrunk.
    WrappedTextCache fits;
    drawWrappedText (g, fits, "Short", { 0, 0, 80, 40 }, VeloraText::bold (12.0f), juce::Colours::white,
                     juce::Justification::topLeft, 1, 9.0f, false);
    EXPECT_FLOAT_EQ (firstRunHeight (fits.layout), 12.0f);
}

TEST (DrawWrappedText, BalancesTwoLinesButNeverNarrowsOneLine)
{
    juce::Image img (juce::Image::ARGB, 400, 100, true);
    juce::Graphics g (img);
    const auto font = VeloraText::bold (12.0f);
    const juce::String text ("Alpha beta gamma delta epsilon zeta eta theta iota kappa lambda");
    const float fullWidth = VeloraText::inkWidth (font, text);
    // The text cannot fit on one line, and a plain wrap would fill the first line and leave about
    // a fifth for the second.
    const float width = fullWidth * 0.8f; // one long line and one short line at full width

    // A layout made by the framework alone confirms that the text really takes two lines here.
    // Without that, the balance check below would prove nothing.
    juce::TextLayout unbalanced;
    juce::AttributedString s;
    s.append (text, font);
    s.setWordWrap (juce::AttributedString::byWord);
    unbalanced.createLayout (s, width);
    ASSERT_EQ (unbalanced.getNumLines(), 2);

    WrappedTextCache cache;
    drawWrappedText (g, cache, text, { 0, 0, width, 80 }, font, juce::Colours::white, juce::Justification::topLeft, 3, 8.0f, true);
    // An ASSERT, because both lines are read next and the second must exist.
    ASSERT_EQ (cache.layout.getNumLines(), 2);
    const float w0 = cache.layout.getLine (0).getLineBoundsX().getLength();
    const float w1 = cache.layout.getLine (1).getLineBoundsX().getLength();
    // The lengths may differ by a quarter of the longer line at most. Filled greedily to about 0.8
    // and 0.2 they would differ by three quarters.
    EXPECT_LT (std::abs (w0 - w1), 0.25f * juce::jmax (w0, w1));

    WrappedTextCache single;
    drawWrappedText (g, single, "Alpha beta", { 0, 0, width, 80 }, font, juce::Colours::white, juce::Justification::topLeft, 3, 8.0f, true);
    EXPECT_EQ (single.layout.getNumLines(), 1);
}

//======================================================================================================================
TEST (TooltipBounds, TextWidthIsLimitedByTheParentWidth)
{
    VeloraWhiteBlueLookAndFeel lnf;
    // The text may be 470 px wide and the box adds 24 px around it, which makes 494.
    const auto wide = lnf.getTooltipBounds (kLongTip, { 10, 10 }, { 0, 0, 600, 600 });
    EXPECT_LE (wide.getWidth(), 494);
    EXPECT_GT (wide.getWidth(), 400) << "a long paragraph uses most of the 470 px";

    const auto narrow = lnf.getTooltipBounds ("Short words only here", { 10, 10 }, { 0, 0, 100, 600 });
    EXPECT_LE (narrow.getWidth(), 100);
    // The call also leaves its layout and text in the look-and-feel, where drawTooltip finds them.
    EXPECT_LE (lnf.tipLayout.getWidth(), 81.0f);
    EXPECT_EQ (lnf.tipText, "Short words only here");
}

TEST (TooltipBounds, BoxSitsBesideThePointerTowardsTheRoomierSide)
{
    VeloraWhiteBlueLookAndFeel lnf;
    const juce::Rectangle<int> parent (0, 0, 1000, 800);

    // The pointer is left of and above the parent's centre, so the box goes right and down, 18 px
    // away on both axes.
    const auto topLeft = lnf.getTooltipBounds ("Gain", { 100, 100 }, parent);
    EXPECT_EQ (topLeft.getX(), 118);
    EXPECT_EQ (topLeft.getY(), 118);

    // Past the centre on both axes the box goes to the left and above, with its right edge 12 px
    // before the pointer.
    const auto bottomRight = lnf.getTooltipBounds ("Gain", { 900, 700 }, parent);
    EXPECT_EQ (bottomRight.getRight(), 900 - 12);
    // Read straight after its own call, because every getTooltipBounds call with another text or
    // parent may replace tipLayout.
    const int h = (int) std::ceil (lnf.tipLayout.getHeight());
    EXPECT_EQ (bottomRight.getY(), 700 - h - 24);

    // At the right edge a long tip has to stay wholly inside the parent.
    const auto clamped = lnf.getTooltipBounds (kLongTip, { 995, 5 }, parent);
    EXPECT_GE (clamped.getX(), 0);
    EXPECT_LE (clamped.getRight(), 1000);

    // The parent does not start at 0. The side is chosen against its real centre (2150, 1150), so
    // this pointer still counts as top left.
    const auto offset = lnf.getTooltipBounds ("Gain", { 2010, 1010 }, { 2000, 1000, 300, 300 });
    EXPECT_EQ (offset.getX(), 2028);
    EXPECT_EQ (offset.getY(), 1028);
}

TEST (TooltipBounds, TallTextStepsTheFontDownToElevenAndStops)
{
    VeloraWhiteBlueLookAndFeel lnf;
    juce::String tall;
    for (int i = 0; i < 6; ++i)
        tall << "Line number " << i << "\n";

    // trimEnd() drops the last newline, which would otherwise add to the text beyond its six
    // lines.
    lnf.getTooltipBounds (tall.trimEnd(), { 5, 5 }, { 0, 0, 600, 2000 });
    EXPECT_FLOAT_EQ (firstRunHeight (lnf.tipLayout), 16.0f);

    // Six lines at 11 need at least 66 px, more than the parent's 60, so the font stops at its
    // minimum and the box height is cut to fit.
    const auto box = lnf.getTooltipBounds (tall.trimEnd(), { 5, 5 }, { 0, 0, 600, 60 });
    EXPECT_FLOAT_EQ (firstRunHeight (lnf.tipLayout), 11.0f);
    EXPECT_EQ (box.getHeight(), 60) << "clamped to the parent";

    const float at16 = (6 * 16.0f);
    // The parent is 96 * 14.5 / 16 + 24 = 111 px high: too low for the text at 16, but high enough
    // for a size above 11.
    const auto mid = lnf.getTooltipBounds (tall.trimEnd(), { 5, 5 }, { 0, 0, 600, (int) (at16 * 14.5f / 16.0f) + 24 });
    EXPECT_LT (firstRunHeight (lnf.tipLayout), 16.0f);
    EXPECT_GT (firstRunHeight (lnf.tipLayout), 11.0f);
    // Only the layout left behind by the call matters here, not the box.
    juce::ignoreUnused (mid);
}

TEST (TooltipLayout, NeverBreaksBetweenANumberAndItsUnit)
{
    juce::TextLayout layout;
    const juce::String text ("The release of this gate runs for about 12 ms before the gate is fully closed again.");
    // Many widths are tried, so that the line end falls at many different places around the
    // number.
    for (float width = 60.0f; width < 400.0f; width += 7.0f)
    {
        VeloraWhiteBlueLookAndFeel::layoutTip (layout, text, 16.0f, width);
        // The layout was made from the glued text, so its ranges are applied to the same. A
        // trailing space is trimmed, or it would hide a line ending in 12.
        for (auto& line : lineTexts (layout, glueNumbersToUnits (text)))
            EXPECT_FALSE (line.trimEnd().endsWith ("12")) << "width " << width;
    }
}

TEST (TooltipLayout, BalancedParagraphsKeepTheirLineCount)
{
    juce::TextLayout layout;
    // layoutTip returns the width it settled on; one pixel over the limit is allowed for rounding.
    const float width = VeloraWhiteBlueLookAndFeel::layoutTip (layout, kLongTip, 16.0f, 470.0f);
    EXPECT_LE (width, 471.0f);

    // The same text at the same limit without balancing. Balancing may narrow the lines but must
    // not add one.
    juce::TextLayout plain;
    plain.createLayout (VeloraWhiteBlueLookAndFeel::makeTipText (glueNumbersToUnits (kLongTip), 16.0f), 470.0f);
    EXPECT_EQ (layout.getNumLines(), plain.getNumLines());
    EXPECT_LT (layout.getWidth(), plain.getWidth()) << "balancing narrows the long paragraph";
}

TEST (TooltipText, ArrowsBecomeInvisiblePlaceholdersDrawnAsYellowTriangles)
{
    const auto tip = juce::String::fromUTF8 ("\xe2\x97\x84 Left: soft\nRight \xe2\x96\xba");
    const auto s = VeloraWhiteBlueLookAndFeel::makeTipText (tip, 16.0f);
    // Each arrow becomes one M, which reserves room in the line for the triangle painted later.
    EXPECT_EQ (s.getText(), "M Left: soft\nRight M");
    ASSERT_GE (s.getNumAttributes(), 3);
    // The attribute colours serve as markers that tell which way the triangle points, so no other
    // text should use these two colours.
    EXPECT_EQ (s.getAttribute (0).colour.getARGB(), VeloraWhiteBlueLookAndFeel::kLeftArrowMarker);
    EXPECT_EQ (s.getAttribute (s.getNumAttributes() - 1).colour.getARGB(), VeloraWhiteBlueLookAndFeel::kRightArrowMarker);

    VeloraWhiteBlueLookAndFeel lnf;
    // Must come before drawing: it gives the size of the image and prepares the layout whose glyph
    // positions are read below.
    const auto box = lnf.getTooltipBounds (tip, { 10, 10 }, { 0, 0, 800, 600 });
    juce::Image img (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    {
        juce::Graphics g (img);
        lnf.drawTooltip (g, tip, box.getWidth(), box.getHeight());
    }

    const auto& line = lnf.tipLayout.getLine (0);
    const auto* run = line.runs[0];
    // The first glyph of the first run is the M standing in for the left arrow.
    const auto& glyph = run->glyphs.getReference (0);
    const float f = run->font.getHeight();
    // The text starts 12 px right and 8 px down inside the box, so the glyph's own position is
    // shifted by that much.
    const float cx = 12.0f + line.lineOrigin.x + glyph.anchor.x + glyph.width / 2.0f;
    // The anchor is on the baseline, and the triangle's centre lies 0.31 of the font height above
    // it: about 5 px at size 16.
    const float cy = 8.0f + line.lineOrigin.y + glyph.anchor.y - 0.31f * f;
    const auto inside = img.getPixelAt ((int) (cx + 0.1f * f), (int) cy);
    EXPECT_GT (inside.getRed(), 200);
    EXPECT_GT (inside.getGreen(), 180);
    EXPECT_LT (inside.getBlue(), 60);
    // Near the upper left corner of the M a triangle pointing left has already narrowed, so a
    // bright pixel here would come from the letter.
    const auto leftOfTip = img.getPixelAt ((int) (cx - 0.4f * f), (int) (cy - 0.25f * f));
    EXPECT_LT (leftOfTip.getGreen(), 100) << "the M itself stays invisible";
}

//======================================================================================================================
TEST (LookAndFeelText, WidthCacheStartsAgainAfterSixHundredAndOneTexts)
{
    VeloraWhiteBlueLookAndFeel lnf;
    const auto font = VeloraText::bold (11.5f);
    // The first of 601 different texts; the loop below adds the other 600.
    const float first = lnf.measuredWidth (font, "text 0");
    EXPECT_GT (first, 0.0f);
    for (int i = 1; i < 601; ++i)
        lnf.measuredWidth (font, "text " + juce::String (i));
    EXPECT_EQ (lnf.widthCacheSize(), 601u);
    EXPECT_FLOAT_EQ (lnf.measuredWidth (font, "text 0"), first) << "a known text is read from the cache";
    EXPECT_EQ (lnf.widthCacheSize(), 601u);
    // The next unknown text empties the full cache before it is stored, so it is the only entry
    // left.
    lnf.measuredWidth (font, "text 601");
    EXPECT_EQ (lnf.widthCacheSize(), 1u);
}

TEST (LookAndFeelText, ComboShowsShortTextOnlyWhenAsked)
{
    juce::ComboBox box;
    EXPECT_EQ (VeloraWhiteBlueLookAndFeel::comboShownText (box, "1 Bar (Default)"), "1 Bar (Default)");
    box.getProperties().set ("shortClosedText", true);
    // The text is cut at a space followed by a bracket. "Hall(Large)" has no such space and stays
    // whole.
    EXPECT_EQ (VeloraWhiteBlueLookAndFeel::comboShownText (box, "1 Bar (Default)"), "1 Bar");
    EXPECT_EQ (VeloraWhiteBlueLookAndFeel::comboShownText (box, "1/4 Note"), "1/4 Note");
    EXPECT_EQ (VeloraWhiteBlueLookAndFeel::comboShownText (box, "Hall(Large)"), "Hall(Large)");
}

TEST (LookAndFeelText, ComboFontFitsItsWidestItemButNeverBelowNineAndAHalf)
{
    VeloraWhiteBlueLookAndFeel lnf;
    juce::ComboBox box;
    box.addItem ("A", 1);
    box.addItem ("B", 2);
    box.setSize (120, 24);
    // Short items leave the font at its normal size of 11.5.
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 11.5f);

    // The item is not selected but still decides the size, so the font does not change with the
    // selection.
    box.addItem ("18. PHI Rounded Golden Ratio (1.618)", 3);
    const float shrunk = lnf.getComboBoxFont (box).getHeight();
    EXPECT_LT (shrunk, 11.5f);
    EXPECT_GE (shrunk, 9.5f);

    box.setSize (60, 24);
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 9.5f);

    // At this height there is no extra room, and 30 - 24 = 6 is under the limit of 7. Fitting is
    // then skipped and the normal size returned, not the minimum.
    box.setSize (30, 24); // width + extra - 24 below 7
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 11.5f);

    box.setSize (120, 24);
    box.getProperties().set ("shortClosedText", true); // measured as "18. PHI Rounded Golden Ratio"
    // The shorter text needs less width, so the font may grow but must not become smaller.
    EXPECT_GE (lnf.getComboBoxFont (box).getHeight(), shrunk);
}

TEST (LookAndFeelText, ButtonFontShrinksToFitButNotBelowSeventyTwoPercent)
{
    VeloraWhiteBlueLookAndFeel lnf;
    juce::TextButton button ("OK");
    button.setSize (100, 24);
    const float base = lnf.getTextButtonFont (button, 24).getHeight();
    // For 24 px this is 0.6 * 24 = 14.4, below the cap of 16.
    EXPECT_FLOAT_EQ (base, juce::jmin (16.0f, 0.6f * 24.0f));

    button.setButtonText ("A much longer caption");
    const float shrunk = lnf.getTextButtonFont (button, 24).getHeight();
    EXPECT_LT (shrunk, base);
    // The floor is 0.72 * 14.4, about 10.4; the small tolerance covers float rounding.
    EXPECT_GE (shrunk, 0.72f * base - 1.0e-4f);

    // A caption with a line break is not shrunk, however long its lines are.
    button.setButtonText ("Two\nlines of long text here");
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, 24).getHeight(), base);
}

TEST (LookAndFeelText, ComboTextSitsLeftOfTheArrowWithTheFittedFont)
{
    VeloraWhiteBlueLookAndFeel lnf;
    juce::ComboBox box;
    box.addItem ("18. PHI Rounded Golden Ratio (1.618)", 1);
    juce::Label label;

    box.setSize (150, 20); // lower than 23 px: 5 px more room
    lnf.positionComboBoxText (box, label);
    // 150 - 24 + 5 = 131 px wide, and 1 px is left free at the top and bottom. The taller box
    // below goes without the extra 5 px and gets 126.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 131, 18));
    EXPECT_EQ (label.getBorderSize(), juce::BorderSize<int> (1, 5, 1, 1));
    // The label takes the font that getComboBoxFont finds, so the text shown and the text measured
    // agree.
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), lnf.getComboBoxFont (box).getHeight());

    box.setSize (150, 26);
    lnf.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 126, 24));
}

TEST (TooltipDrawing, ReusesTheLayoutOfItsBoundsAndLaysOutAnewForAnotherText)
{
    VeloraWhiteBlueLookAndFeel lnf;
    juce::String tall;
    for (int i = 0; i < 6; ++i)
        tall << "Line number " << i << "\n";
    tall = tall.trimEnd();

    // The low parent forces the font down to 11, which sets this layout apart from a fresh one.
    const auto box = lnf.getTooltipBounds (tall, { 5, 5 }, { 0, 0, 600, 60 });
    juce::Image img (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    juce::Graphics g (img);
    // A fresh layout would start at 16 again, so finding 11 afterwards proves that the stored one
    // was used.
    lnf.drawTooltip (g, tall, box.getWidth(), box.getHeight());
    EXPECT_FLOAT_EQ (firstRunHeight (lnf.tipLayout), 11.0f) << "the stepped-down font is kept";

    // No bounds were asked for this text, so drawing has to replace both the stored layout and the
    // stored text itself.
    lnf.drawTooltip (g, "Another tip", box.getWidth(), box.getHeight());
    EXPECT_FLOAT_EQ (firstRunHeight (lnf.tipLayout), 16.0f);
    EXPECT_EQ (lnf.tipText, "Another tip");
}

TEST (TooltipLayout, OneLineParagraphIsNotNarrowed)
{
    juce::TextLayout layout;
    const float w = VeloraWhiteBlueLookAndFeel::layoutTip (layout, "Gain Match", 16.0f, 470.0f);
    EXPECT_EQ (layout.getNumLines(), 1);
    // The returned width is that of the words themselves, not the 470 px offered.
    EXPECT_NEAR (w, VeloraText::inkWidth (VeloraText::bold (16.0f), "Gain Match"), 2.0f);
}
