// The window model: size per GUI scale, the canvas as the only child, start state on every opening.
#include "tests/support/EditorFixture.h"

using editor_test::EditorFixture;

namespace
{
struct ScaleCase
{
    int index;
    int width, height;
};
} // namespace

class WindowTest : public EditorFixture {};

TEST_F (WindowTest, WindowSizeFollowsGuiScaleWhileCanvasKeepsDesignSize)
{
    const ScaleCase cases[] = { { 0, 870, 489 }, { 1, 1160, 652 }, { 2, 1450, 815 }, { 3, 1740, 978 }, { 4, 2320, 1304 } };
    for (const auto& c : cases)
    {
        closeEditor();
        set ("guiScale", (float) c.index);
        openEditor();
        SCOPED_TRACE (c.index);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (editor->canvas.getBounds(), juce::Rectangle<int> (0, 0, 1160, 652));
        EXPECT_EQ (editor->lastGuiScaleIndex, c.index);
        const auto shown = editor->canvas.getBoundsInParent();
        EXPECT_EQ (shown.getWidth(), c.width);
        EXPECT_EQ (shown.getHeight(), c.height);
    }
}

TEST_F (WindowTest, ApplyGuiScaleResizesAnOpenWindow)
{
    set ("guiScale", 4.0f);
    editor->applyGuiScale();
    EXPECT_EQ (editor->getWidth(), 2320);
    EXPECT_EQ (editor->getHeight(), 1304);
    set ("guiScale", 0.0f);
    editor->applyGuiScale();
    EXPECT_EQ (editor->getWidth(), 870);
    EXPECT_EQ (editor->getHeight(), 489);
}

TEST_F (WindowTest, CanvasIsTheOnlyChildAndHoldsEveryControl)
{
    // Besides the canvas the editor holds only the framework's tooltip window, which parents itself to it.
    for (auto* child : editor->getChildren())
        EXPECT_TRUE (child == &editor->canvas || child == &editor->tooltipWindow);
    EXPECT_EQ (editor->canvas.getParentComponent(), editor.get());
    for (auto& a : editor->attachments)
        EXPECT_EQ (a.control->getParentComponent(), &editor->canvas) << a.parameterID;
    for (auto& p : editor->padlocks)
        EXPECT_EQ (p->getParentComponent(), &editor->canvas);
    for (auto& d : editor->dice)
        EXPECT_EQ (d->getParentComponent(), &editor->canvas);
    for (auto& r : editor->ringCombos)
        EXPECT_EQ (r.getParentComponent(), &editor->canvas);
}

TEST_F (WindowTest, CanvasWithoutPaintCallbackPaintsNothing)
{
    VeloraReverbAudioProcessorEditor::VeloraCanvas canvas;
    canvas.setBounds (0, 0, 40, 30);
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    juce::Graphics g (image);
    canvas.paintEntireComponent (g, false);
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0u);
}

TEST_F (WindowTest, ReopeningStartsOnMainViewWithFx1AndHiddenPadlocksButKeepsFlags)
{
    editor->fxViewOpen = true;
    editor->activeFxSlot = 1;
    editor->padlocksShown = true;
    editor->duckerSetupOpen = true;
    processor->padlockFlags[VeloraReverbAudioProcessor::LockDecay].store (true);

    closeEditor();
    openEditor();
    EXPECT_FALSE (editor->fxViewOpen);
    EXPECT_EQ (editor->activeFxSlot, 0);
    EXPECT_FALSE (editor->padlocksShown);
    EXPECT_FALSE (editor->duckerSetupOpen);
    EXPECT_FALSE (editor->algoLabOpen);
    EXPECT_EQ (editor->fxAttentionPulse, 0.0f);
    EXPECT_TRUE (processor->padlockFlags[VeloraReverbAudioProcessor::LockDecay].load());
    EXPECT_TRUE (editor->padlocks[VeloraReverbAudioProcessor::LockDecay]->getToggleState());
}

TEST_F (WindowTest, ProcessorCreatesTheRealEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> created (processor->createEditor());
    EXPECT_NE (dynamic_cast<VeloraReverbAudioProcessorEditor*> (created.get()), nullptr);
}

TEST_F (WindowTest, GainPadlockIsNeverPlacedOrShown)
{
    auto& gainLock = *editor->padlocks[VeloraReverbAudioProcessor::LockGain];
    EXPECT_FALSE (gainLock.isVisible());
    EXPECT_TRUE (gainLock.getBounds().isEmpty());
}

TEST_F (WindowTest, RealWindowOpensAtTheScaledSizeAndClosesCleanly)
{
    if (! editor_test::prepareDisplayForWindows())
        GTEST_SKIP() << "a real window needs a display";
    closeEditor();
    set ("guiScale", 2.0f);
    openEditor();
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    pump (100);
    ASSERT_NE (editor->getPeer(), nullptr);
    EXPECT_EQ (editor->getWidth(), 1450);
    EXPECT_EQ (editor->getHeight(), 815);
    editor->timerCallback();
    editor->repaint();
    pump (100);
    closeEditor();
    pump (50);
}

// A size that does not fit the display the window is on gives way to the largest that does, with room for a host
// around it; the parameter keeps the chosen size, so the same project opens large on a large screen.
TEST_F (WindowTest, ChosenSizeThatDoesNotFitTheDisplayShowsTheLargestThatFits)
{
    using E = VeloraReverbAudioProcessorEditor;
    struct Case { int chosen; int displayWidth, displayHeight; int shown; };
    const Case cases[] = {
        { 4, 1920, 1080, 2 },    // 200 % and 150 % leave no room for a host on a 1080p screen
        { 3, 1920, 1080, 2 },
        { 2, 1920, 1080, 2 },
        { 4, 1920, 1040, 2 },    // with a task bar
        { 4, 2560, 1440, 4 },
        { 4, 2560, 1400, 3 },
        { 3, 1366, 768, 0 },     // a small laptop: 75 %
        { 1, 1366, 768, 0 },
        { 0, 800, 600, 0 },      // never below the smallest size
        { 4, 0, 0, 4 },          // no display known: the chosen size
    };
    for (const auto& c : cases)
        EXPECT_EQ (E::fittedScaleIndex (c.chosen, { 0, 0, c.displayWidth, c.displayHeight }), c.shown)
            << c.chosen << " on " << c.displayWidth << "x" << c.displayHeight;

    // The editor on this machine's display: the shown size follows the display, the parameter stays as chosen.
    set ("guiScale", 4.0f);
    editor->applyGuiScale();
    const int shown = E::fittedScaleIndex (4, editor->displayAreaForEditor());
    EXPECT_EQ (editor->shownGuiScaleIndex, shown);
    EXPECT_EQ (editor->getWidth(), (int) std::lround (1160 * E::kScales[shown]));
    EXPECT_FLOAT_EQ (raw ("guiScale"), 4.0f);
    EXPECT_EQ (editor->lastGuiScaleIndex, 4);
}
