// The window shows what plays, whatever changed it: after a dice roll, its undo, a memory slot, a preset DNA paste or
// host automation, one refresh later every control and every part of the background shows the sound's values.
//
// The window keeps its last picture and redraws only what was asked to repaint; a control that draws a value it was
// never asked to repaint keeps showing the old one. The test models that picture with the canvas buffered to an image
// (redrawn only where a repaint reached it) and compares it with a picture drawn afresh: any pixel that differs is a
// stale part of the window.
#include "tests/support/EditorFixture.h"

#include <typeinfo>

#include "presets/Platform.h"

using editor_test::EditorFixture;
using editor_test::TestClipboard;

namespace
{
void invalidateEveryCachedImage (juce::Component& c)
{
    if (auto* cached = c.getCachedComponentImage())
        cached->invalidateAll();
    for (auto* child : c.getChildren())
        invalidateEveryCachedImage (*child);
}

// Two pixels differ when a channel differs by more than a rounding step: a part repainted under a small clip may
// come out a level or two apart from the same part drawn whole (gradients, anti-aliased edges).
bool differs (juce::Colour a, juce::Colour b)
{
    auto far = [] (juce::uint8 u, juce::uint8 v) { return std::abs ((int) u - (int) v) > 6; };
    return far (a.getRed(), b.getRed()) || far (a.getGreen(), b.getGreen()) || far (a.getBlue(), b.getBlue());
}

// The deepest visible component under a point of the canvas (in canvas units), described for a failure message.
juce::String describeAt (juce::Component& canvas, juce::Point<int> p)
{
    juce::Component* found = &canvas;
    for (bool deeper = true; deeper;)
    {
        deeper = false;
        for (int i = found->getNumChildComponents(); --i >= 0;)
        {
            auto* child = found->getChildComponent (i);
            if (child->isVisible() && child->getBounds().contains (p))
            {
                p -= child->getPosition();
                found = child;
                deeper = true;
                break;
            }
        }
    }
    if (found == &canvas)
        return "the canvas at " + p.toString();
    const auto name = found->getName().isNotEmpty() ? found->getName() : juce::String (typeid (*found).name());
    return name + " at " + canvas.getLocalArea (found->getParentComponent(), found->getBounds()).toString();
}
} // namespace

class ShowsWhatPlaysTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        setClipboardAccessForTesting (&clipboard);
        processor->lastProcessMs = juce::Time::getMillisecondCounter();
    }

    void TearDown() override
    {
        setClipboardAccessForTesting (nullptr);
        EditorFixture::TearDown();
    }

    // FX 1 on and shown, the sparkle of switching it on faded, the window's picture drawn once.
    void settle (bool fxView)
    {
        set ("fxEnabled", 1.0f);
        editor->activeFxSlot = 0;
        editor->fxViewOpen = fxView;
        for (int i = 0; i < 80; ++i)
            editor->timerCallback();
        editor->canvas.setBufferedToImage (true);
        staleParts();
    }

    // Where the window's kept picture differs from a fresh one: empty when it shows what plays. The fresh picture
    // becomes the kept one.
    juce::String staleParts()
    {
        const auto kept = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        invalidateEveryCachedImage (*editor);
        editor->canvas.repaintBackground();
        const auto fresh = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

        juce::StringArray parts;
        const juce::Image::BitmapData a (kept, juce::Image::BitmapData::readOnly), b (fresh, juce::Image::BitmapData::readOnly);
        juce::RectangleList<int> reported;
        for (int y = 0; y < kept.getHeight(); ++y)
            for (int x = 0; x < kept.getWidth(); ++x)
                if (differs (a.getPixelColour (x, y), b.getPixelColour (x, y)) && ! reported.containsPoint ({ x, y }))
                {
                    const auto where = describeAt (editor->canvas, { x, y });
                    parts.addIfNotAlreadyThere (where);
                    reported.add (juce::Rectangle<int> (x - 40, y - 20, 80, 40));
                }
        return parts.joinIntoString ("; ");
    }

    TestClipboard clipboard;
};

//======================================================================================================================
// The dice, their undo, a memory slot and a DNA paste each change many values at once (FX 1's type among them).
TEST_F (ShowsWhatPlaysTest, RollUndoMemorySlotAndDnaPasteLeaveNothingStale)
{
    for (const bool fxView : { false, true })
    {
        SCOPED_TRACE (fxView ? "FX view" : "main view");
        closeEditor();
        processor = std::make_unique<VeloraReverbAudioProcessor>();
        openEditor();
        settle (fxView);

        // Roll until FX 1 plays another type; every roll on the way must show whole too.
        const int typeBefore = (int) raw ("fxType");
        for (int roll = 0; roll < 40 && (int) raw ("fxType") == typeBefore; ++roll)
        {
            editor->handleDiceClick (roll % 2 == 0 ? 6 : 20);
            editor->timerCallback();
            EXPECT_EQ (staleParts(), juce::String()) << "after roll " << roll;
        }
        ASSERT_NE ((int) raw ("fxType"), typeBefore);

        editor->handleMemorySlotAction (0, false);       // stores the rolled sound
        editor->handleDiceMenuResult (6, 1);             // undo: back to the sound before the last roll
        editor->timerCallback();
        EXPECT_EQ (staleParts(), juce::String()) << "after the undo";

        editor->handleMemorySlotAction (0, false);       // loads the rolled sound again
        editor->timerCallback();
        EXPECT_EQ (staleParts(), juce::String()) << "after loading the memory slot";

        editor->copyPresetDnaToClipboard();
        editor->handleDiceClick (4);
        editor->timerCallback();
        staleParts();
        editor->pastePresetDnaFromClipboard();
        editor->timerCallback();
        EXPECT_EQ (staleParts(), juce::String()) << "after pasting the DNA";
    }
}

// Host automation: every parameter, moved to the far end of its range and back, in both views with FX 1 shown and
// FX 2 on behind it, and in the main view with FX 1 shown while it is off (its LFO dot stands still).
TEST_F (ShowsWhatPlaysTest, HostAutomationOfAnyParameterLeavesNothingStale)
{
    struct View { const char* name; bool fxView; bool fx1On; };
    for (const auto& view : { View { "main view", false, true }, View { "FX view", true, true },
                              View { "main view, FX 1 off", false, false } })
    {
        SCOPED_TRACE (view.name);
        closeEditor();
        processor = std::make_unique<VeloraReverbAudioProcessor>();
        openEditor();
        set ("fx2Enabled", 1.0f);
        settle (view.fxView);
        set ("fxEnabled", view.fx1On ? 1.0f : 0.0f);
        editor->timerCallback();
        staleParts();

        for (auto* ranged : hostParameters())
        {
            SCOPED_TRACE (ranged->getParameterID());
            const float start = ranged->getValue();
            for (const float normalised : { start < 0.5f ? 1.0f : 0.0f, start })
            {
                ranged->setValueNotifyingHost (normalised);
                editor->timerCallback();
                EXPECT_EQ (staleParts(), juce::String()) << "at " << normalised;
            }
        }
    }
}
