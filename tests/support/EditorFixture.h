#pragma once
// A processor with its editor, built headless, for the editor's tests. The processor writes its factory presets under
// $HOME (the test runner points HOME at a scratch folder), so the first construction in a run takes a moment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <vector>

#include "core/VeloraReverb.h"
#include "presets/Platform.h"
#include "ui/editor/VeloraReverbEditor.h"

#ifndef VELORA_DISPATCH_NEXT_MESSAGE_DECLARED
#define VELORA_DISPATCH_NEXT_MESSAGE_DECLARED
namespace juce
{
// The Linux message loop's single step (the library is built without modal loops, so runDispatchLoopUntil is absent).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace editor_test
{
// A clipboard of the test's own (install it with setClipboardAccessForTesting).
struct TestClipboard : ClipboardAccess
{
    void copyText (const juce::String& t) override { text = t; }
    juce::String pasteText() override { return text; }
    juce::String text;
};

// A bare X server lacks the window manager's atoms, and X's default error handler ends the process on the first
// BadAtom: ignore X errors for the windows the tests open. False without a display (the test then skips).
inline bool prepareDisplayForWindows()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return false;
    using Handler = int (*) (void*, void*);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
    return true;
}

class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<VeloraReverbAudioProcessor>();
        openEditor();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    void openEditor() { editor = std::make_unique<VeloraReverbAudioProcessorEditor> (*processor); }
    void closeEditor() { editor.reset(); }

    float raw (const juce::String& id) const { return processor->parameterTree.getRawParameterValue (id)->load(); }

    // Sets a parameter's plain value as a host would (listeners notified, no gesture).
    void set (const juce::String& id, float plainValue)
    {
        auto* p = processor->parameterTree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    // Every parameter a host can move while the window is open (the window's own size aside).
    std::vector<juce::RangedAudioParameter*> hostParameters() const
    {
        std::vector<juce::RangedAudioParameter*> list;
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getParameterID() != "guiScale")
                    list.push_back (ranged);
        return list;
    }

    // The canvas alone (the background of both views, without the controls on it) at design size.
    juce::Image paintCanvasOnly()
    {
        juce::Image image (juce::Image::ARGB, 1160, 652, true);
        juce::Graphics g (image);
        editor->paintCanvas (g);
        return image;
    }

    // Lets the attachments' asynchronous updates reach the controls.
    static void pump (int ms = 30)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    std::unique_ptr<VeloraReverbAudioProcessor> processor;
    std::unique_ptr<VeloraReverbAudioProcessorEditor> editor;
};
} // namespace editor_test
