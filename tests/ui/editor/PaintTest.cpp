// Painting of the canvas: what each view draws where, by colour, and the screenshots (written when
// VELORA_SCREENSHOT_DIR is set, for looking at).
#include "tests/support/EditorFixture.h"

#include <cstdlib>

#include "tests/ui/editor/DisplayTestSupport.h"
#include "tools/editor_shot/EditorShot.h"

using editor_test::EditorFixture;

// Most tests here follow one pattern: set an editor field or a parameter, paint the canvas again
// and compare the pictures inside a rectangle. The rectangles are in the canvas's own units, 1160
// by 652, so moving a part of the layout means moving its rectangle too.
class PaintTest : public EditorFixture
{
protected:
    // The right and bottom edges are exclusive. Pixels beyond the image read as transparent black
    // and are not skipped, so keep the area inside the picture.
    static int countPixels (const juce::Image& image, juce::Rectangle<int> area,
                            const std::function<bool (juce::Colour)>& test)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += test (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }

    // All three limits must hold: 255, 215, 0 passes, while white fails on blue and a half-bright
    // gold fails on red. Blended glyph edges often drop out, so the expected counts are low
    // minimums.
    static bool isGold (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 170 && c.getBlue() < 90; }
    // Stops at the first unequal pixel, with no tolerance. An area outside both images compares as
    // equal, which would let an EXPECT_FALSE pass without testing anything.
    static bool differs (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    }
};

TEST_F (PaintTest, BackgroundGradientAndHeaderStripWithoutFaceplate)
{
    editor->faceplateImage = {};
    const auto image = paintCanvasOnly();
    const auto top = image.getPixelAt (1150, 2);
    EXPECT_NEAR (top.getRed(), 0x14, 2);
    EXPECT_NEAR (top.getGreen(), 0x18, 2);
    EXPECT_NEAR (top.getBlue(), 0x20, 2);
    const auto bottom = image.getPixelAt (1150, 650);
    EXPECT_LT (bottom.getBlue(), top.getBlue());
    // The gold hairlines of the header strip at y 38 and 88.
    EXPECT_GT (image.getPixelAt (1000, 38).getRed(), 0x60);
    EXPECT_GT (image.getPixelAt (1000, 88).getRed(), 0x60);
    // Between the hairlines the strip must be dark, which shows that the bright pixels at 38 and
    // 88 are lines and not a light strip.
    EXPECT_LT (image.getPixelAt (1000, 60).getRed(), 0x20);
}

TEST_F (PaintTest, FaceplateIsStretchedOverTheWholeCanvasUnderTheHeader)
{
    // At its own size this picture would end at x 10, so red at x 1155 shows it was enlarged. One
    // flat colour keeps interpolation from changing the expected value.
    editor->faceplateImage = juce::Image (juce::Image::RGB, 10, 10, true);
    editor->faceplateImage.clear (editor->faceplateImage.getBounds(), juce::Colour (0xff800000));
    const auto image = paintCanvasOnly();
    EXPECT_EQ (image.getPixelAt (1155, 5), juce::Colour (0xff800000));
    EXPECT_EQ (image.getPixelAt (1155, 640), juce::Colour (0xff800000));
    EXPECT_NE (image.getPixelAt (1000, 60), juce::Colour (0xff800000));   // header strip drawn over it
}

TEST_F (PaintTest, ReverbViewPartsVanishInTheFxViewWhileHeaderAndLeftColumnStay)
{
    const auto mainView = paintCanvasOnly();
    editor->fxViewOpen = true;
    const auto fxView = paintCanvasOnly();

    EXPECT_FALSE (differs (mainView, fxView, { 0, 0, 1160, 90 }));     // header
    EXPECT_FALSE (differs (mainView, fxView, { 0, 90, 310, 330 }));    // preamp, dice, filters
    EXPECT_TRUE (differs (mainView, fxView, { 342, 350, 300, 78 }));   // banner gone
    // "FX CONTROL" in gold at the top left of the FX panel, and its hint line below.
    EXPECT_GT (countPixels (fxView, { 346, 98, 134, 28 }, isGold), 40);
    EXPECT_GT (countPixels (fxView, { 340, 128, 776, 18 }, isGold), 100);
    // The same row holds no gold in the reverb view, so the gold counted above comes from the hint
    // line alone.
    EXPECT_EQ (countPixels (mainView, { 340, 128, 776, 18 }, isGold), 0);
}

TEST_F (PaintTest, FxPanelBorderIsTealForSlot2)
{
    editor->activeFxSlot = 0;
    const auto slot1 = paintCanvasOnly();
    editor->activeFxSlot = 1;
    const auto slot2 = paintCanvasOnly();
    // Left edge of the FX strip's panel at x 36.
    const auto gold = slot1.getPixelAt (36, 520), teal = slot2.getPixelAt (36, 520);
    // Only the order of red and blue is compared, so the exact shades may change without breaking
    // the test.
    EXPECT_GT (gold.getRed(), gold.getBlue());
    EXPECT_GT (teal.getBlue(), teal.getRed());
}

TEST_F (PaintTest, AttentionSparkleDrawsOnlyAboveThreshold)
{
    editor->fxAttentionPulse = 0.0f;
    const auto none = paintCanvasOnly();
    // A pulse faded to 0.001 must paint exactly like 0.
    editor->fxAttentionPulse = 0.001f;
    const auto atThreshold = paintCanvasOnly();
    editor->fxAttentionPulse = 0.8f;
    const auto sparkling = paintCanvasOnly();
    // Widened by 30 on each side to take in what is drawn around the level control as well as
    // beneath it.
    const auto around = editor->fxStripLevel[0].getBounds().expanded (30);
    EXPECT_FALSE (differs (none, atThreshold, around));
    EXPECT_TRUE (differs (none, sparkling, around));
}

TEST_F (PaintTest, KnobTitleRowFollowsDuckerAndLabFlags)
{
    const juce::Rectangle<int> row { 661, 300, 460, 26 };
    const auto normal = paintCanvasOnly();
    editor->algoLabOpen = true;
    const auto lab = paintCanvasOnly();
    editor->duckerSetupOpen = true;
    const auto both = paintCanvasOnly();
    // The ducker flag stays set from the step before, so this picture shows the ducker alone and
    // can be compared with both flags on.
    editor->algoLabOpen = false;
    const auto ducker = paintCanvasOnly();
    EXPECT_TRUE (differs (normal, lab, row));
    EXPECT_TRUE (differs (lab, ducker, row));
    EXPECT_FALSE (differs (both, ducker, row));   // the ducker set-up wins
    auto isBlue = [] (juce::Colour c) { return c.getBlue() > 200 && c.getRed() < 120; };
    EXPECT_GT (countPixels (ducker, row, isBlue), 30);
}

TEST_F (PaintTest, CharacterTitleMovesWithThePadlocks)
{
    editor->padlocksShown = false;
    const auto hidden = paintCanvasOnly();
    editor->padlocksShown = true;
    const auto shown = paintCanvasOnly();
    EXPECT_TRUE (differs (hidden, shown, { 342, 444, 282, 30 }));
}

TEST_F (PaintTest, FxViewStepLabelsHighlightTheActiveStep)
{
    editor->fxViewOpen = true;
    set ("fxType", 5.0f);
    set ("fxTune", 100.0f);
    const auto bell = paintCanvasOnly();
    set ("fxTune", 0.0f);
    const auto quarter = paintCanvasOnly();
    // Gold label moves from the last step (top right of the Tune knob) to the first (top left).
    const juce::Rectangle<int> left { 631 - 60, 369 - 60, 50, 120 }, right { 631 + 10, 369 - 60, 50, 120 };
    // The two sides are compared with each other because other gold may fall inside either
    // rectangle.
    EXPECT_GT (countPixels (bell, right, isGold), countPixels (bell, left, isGold));
    EXPECT_GT (countPixels (quarter, left, isGold), countPixels (quarter, right, isGold));
}

TEST_F (PaintTest, WholeEditorRendersAtEveryScale)
{
    for (int scaleIndex : { 0, 4 })
    {
        // The editor is closed first and opened after the change, so it is built with the new
        // scale.
        closeEditor();
        set ("guiScale", (float) scaleIndex);
        openEditor();
        editor->updateViewVisibility();
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // Index 0 is 75 % and index 4 is 200 %: 1160 x 0.75 = 870 and 1160 x 2 = 2320. The
        // snapshot factor of 1.0 adds no scaling of its own.
        EXPECT_EQ (image.getWidth(), scaleIndex == 0 ? 870 : 2320);
        EXPECT_EQ (image.getHeight(), scaleIndex == 0 ? 489 : 1304);
    }
}

// Pictures of every view at 75 % and 200 % (and, with a display, every menu and alert over the window), for looking
// at; written only when VELORA_SCREENSHOT_DIR names a folder.
TEST_F (PaintTest, ScreenshotsOfEveryViewAt75And200Percent)
{
    const char* dir = std::getenv ("VELORA_SCREENSHOT_DIR");
    // An empty variable counts as unset, and the test is then skipped, not failed.
    if (dir == nullptr || *dir == 0)
        GTEST_SKIP() << "set VELORA_SCREENSHOT_DIR to write the screenshots";
    const auto folder = juce::File (juce::String (dir));
    const auto written = editor_shot::writeShots (folder, editor_shot::allScenes(), { 0, 4 });
    // One picture is expected per scene and scale, hence twice the scenes for the two scale
    // indices.
    EXPECT_EQ (written.size(), (int) editor_shot::allScenes().size() * 2);
    // Without a display the test ends here and passes on the scenes alone.
    if (! display_test::haveDisplay())
        return;
    display_test::tolerateMissingWindowManager();
    EXPECT_EQ (editor_shot::popups::writePopupShots (folder, { 0, 4 }).size(),
               (int) editor_shot::popups::allPopups().size() * 2);
}
