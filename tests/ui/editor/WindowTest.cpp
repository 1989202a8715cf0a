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
// around it (80 px in height, 40 in width); the parameter keeps the chosen size, so the same project opens large on
// a large screen. A size that fits is not refused.
TEST_F (WindowTest, ChosenSizeThatDoesNotFitTheDisplayShowsTheLargestThatFits)
{
    using E = VeloraReverbAudioProcessorEditor;
    struct Case { int chosen; int displayWidth, displayHeight; int shown; };
    const Case cases[] = {
        { 4, 1920, 1080, 3 },    // 200 % is too wide for a 1080p screen; 150 % (1740 x 978) fits with a host frame
        { 3, 1920, 1080, 3 },
        { 2, 1920, 1080, 2 },
        { 4, 1920, 1040, 2 },    // with a task bar 150 % leaves no room for the host's bars
        { 4, 2560, 1440, 4 },
        { 4, 2560, 1400, 4 },
        { 4, 2560, 1380, 3 },
        { 3, 1366, 768, 1 },     // a small laptop: 100 %
        { 1, 1366, 768, 1 },
        { 1, 1366, 728, 0 },     // with a task bar: 75 %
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

// On a 1920 x 1080 display, whatever size is chosen (in the box or by the host), the SIZE box names the size the
// window has, at once; the menu greys the sizes that do not fit and names the chosen one that does not. In a window of
// its own (the Standalone's: a title bar and a notice above the editor) the window grows to the size and stays on the
// display; in a host the editor leaves room for the host's frame.
TEST_F (WindowTest, SizeBoxAndWindowAgreeAtEverySizeOnA1080pDisplay)
{
    using E = VeloraReverbAudioProcessorEditor;
    const juce::Rectangle<int> display (0, 0, 1920, 1080);
    const char* const names[5] = { "75%", "100%", "125%", "150%", "200%" };
    const int shownFor[5] = { 0, 1, 2, 3, 3 }; // 200 % (2320 px wide) cannot fit; 150 % does

    // The Standalone's window: a title bar, and a notice of 30 px above the editor.
    struct WindowContent : juce::Component
    {
        explicit WindowContent (juce::Component& e)
            : editor (e)
        {
            addAndMakeVisible (editor);
        }
        void childBoundsChanged (juce::Component*) override { setSize (editor.getWidth(), editor.getHeight() + 30); }
        void resized() override { editor.setTopLeftPosition (0, 30); }
        juce::Component& editor;
    };

    for (const bool ownWindow : { false, true })
    {
        SCOPED_TRACE (ownWindow ? "in a window of its own" : "in a host");
        closeEditor();
        set ("guiScale", 1.0f);
        openEditor();
        editor->displayAreaSource = [display]
        {
            return display;
        };
        std::unique_ptr<WindowContent> content;
        std::unique_ptr<juce::DocumentWindow> window;
        if (ownWindow)
        {
            content = std::make_unique<WindowContent> (*editor);
            window = std::make_unique<juce::DocumentWindow> ("Velora Reverb", juce::Colours::black,
                                                             juce::DocumentWindow::closeButton, false);
            window->setContentNonOwned (content.get(), true);
            window->setTopLeftPosition (700, 400); // where a 100 % window opens in the middle of the display
        }
        editor->timerCallback();

        for (const bool byHost : { true, false })
            for (int chosen : { 4, 0, 3, 1, 2, 4, 3 })
            {
                SCOPED_TRACE (juce::String (byHost ? "host chose " : "box chose ") + names[chosen]);
                if (! byHost && ! editor->guiSizeBox.isItemEnabled (chosen + 1))
                    continue; // a greyed size cannot be chosen in the box
                if (byHost)
                    set ("guiScale", (float) chosen);
                else
                    editor->guiSizeBox.setSelectedItemIndex (chosen, juce::sendNotificationSync);

                // The box and the window at once; the menu's marks by the next refresh.
                const int shown = shownFor[chosen];
                EXPECT_FLOAT_EQ (raw ("guiScale"), (float) chosen); // the parameter keeps the choice
                EXPECT_EQ (editor->guiSizeBox.getText(), juce::String (names[shown]));
                EXPECT_EQ (editor->getWidth(), (int) std::lround (1160 * E::kScales[shown]));
                EXPECT_EQ (editor->getHeight(), (int) std::lround (652 * E::kScales[shown]));
                editor->timerCallback();
                for (int i = 0; i < 5; ++i)
                {
                    EXPECT_EQ (editor->guiSizeBox.isItemEnabled (i + 1), i <= 3) << names[i];
                    EXPECT_EQ (editor->guiSizeBox.getItemText (i).contains ("too large"), i == chosen && i != shown)
                        << editor->guiSizeBox.getItemText (i);
                }
                if (window != nullptr)
                {
                    EXPECT_EQ (window->getWidth() - editor->getWidth(), editor->frameAroundEditor().getLeftAndRight());
                    EXPECT_TRUE (display.contains (window->getBounds())) << window->getBounds().toString();
                }
                EXPECT_EQ (editor->guiSizeBox.getText(), juce::String (names[shown])); // and so they stay
                EXPECT_EQ (editor->getWidth(), (int) std::lround (1160 * E::kScales[shown]));
            }
        editor->displayAreaSource = nullptr;
        window.reset();
        content.reset();
    }
}
