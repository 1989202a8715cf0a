#pragma once
// Small seams around the desktop: the clipboard and the web browser / file browser. The editor talks to these
// interfaces so tests can put a recording fake in their place, and so nothing ever builds a shell command line.
#include <juce_core/juce_core.h>
#include <memory>
#include <vector>

class ClipboardAccess
{
public:
    virtual ~ClipboardAccess() = default;
    virtual void copyText (const juce::String& text) = 0;
    virtual juce::String pasteText() = 0;
};

class BrowserOpener
{
public:
    virtual ~BrowserOpener() = default;
    // Opens a web address (or a local folder path) with the desktop's default handler. The text is handed over as
    // one program argument, never through a shell. Returns false when the handler could not be started.
    virtual bool open (const juce::String& addressOrPath) = 0;
};

// juce::SystemClipboard, plain text.
class SystemClipboardAccess final : public ClipboardAccess
{
public:
    void copyText (const juce::String& text) override;
    juce::String pasteText() override;
};

// Runs "xdg-open <argument>" with an argument list through juce::ChildProcess. Finished children are reaped
// on the next call and when the opener is destroyed, so no zombies pile up.
class XdgBrowserOpener final : public BrowserOpener
{
public:
    ~XdgBrowserOpener() override;
    bool open (const juce::String& addressOrPath) override;

    // The argument list that open() starts; exposed so the argument handling can be checked without a desktop.
    static juce::StringArray commandFor (const juce::String& addressOrPath);

private:
    void reapFinished();
    std::vector<std::unique_ptr<juce::ChildProcess>> children;
};

// The process-wide instances the editor uses unless a test installs its own. Message thread only.
ClipboardAccess& getClipboardAccess();
BrowserOpener& getBrowserOpener();
void setClipboardAccessForTesting (ClipboardAccess* replacementOrNull);
void setBrowserOpenerForTesting (BrowserOpener* replacementOrNull);
