#include "presets/Platform.h"
#include <juce_gui_basics/juce_gui_basics.h>

void SystemClipboardAccess::copyText (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); }
juce::String SystemClipboardAccess::pasteText() { return juce::SystemClipboard::getTextFromClipboard(); }

XdgBrowserOpener::~XdgBrowserOpener()
{
    // The opener only launches the handler; it never waits for it. Dropping the ChildProcess objects leaves the
    // handlers running.
    children.clear();
}

juce::StringArray XdgBrowserOpener::commandFor (const juce::String& addressOrPath)
{
    juce::StringArray args;
    args.add ("xdg-open");
    // An argument starting with '-' would read as an option of xdg-open; the texts we open never do, and a
    // defensive "./" keeps a stray path from becoming one.
    if (addressOrPath.startsWithChar ('-'))
        args.add ("./" + addressOrPath);
    else
        args.add (addressOrPath);
    return args;
}

void XdgBrowserOpener::reapFinished()
{
    children.erase (std::remove_if (children.begin(), children.end(),
                                    [] (const std::unique_ptr<juce::ChildProcess>& c) { return ! c->isRunning(); }),
                    children.end());
}

bool XdgBrowserOpener::open (const juce::String& addressOrPath)
{
    reapFinished();

    if (addressOrPath.isEmpty())
        return false;

    auto child = std::make_unique<juce::ChildProcess>();

    if (! child->start (commandFor (addressOrPath), 0))
        return false;

    children.push_back (std::move (child));
    return true;
}

namespace
{
    ClipboardAccess* clipboardOverride = nullptr;
    BrowserOpener* browserOverride = nullptr;
}

ClipboardAccess& getClipboardAccess()
{
    static SystemClipboardAccess system;
    return clipboardOverride != nullptr ? *clipboardOverride : system;
}

BrowserOpener& getBrowserOpener()
{
    static XdgBrowserOpener system;
    return browserOverride != nullptr ? *browserOverride : system;
}

void setClipboardAccessForTesting (ClipboardAccess* replacementOrNull) { clipboardOverride = replacementOrNull; }
void setBrowserOpenerForTesting (BrowserOpener* replacementOrNull) { browserOverride = replacementOrNull; }
