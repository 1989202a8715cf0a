#pragma once
// The file dialog of Load, Save and FX Save: the framework's file browser (its folder box, list rows, up button and
// file-name box drawn by the look-and-feel it is given) in a window of the product's own, with the dialog's title,
// New Folder when saving, Cancel and the action button. It writes no file: it says which file was chosen, and when
// saving over an existing file it asks first (through confirmReplace).
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// An alert shown at the size of the window it belongs to, as that window's menus are: `scale` is the window's own
// (the editor's SIZE and a host's display scale), 2 draws the alert twice as large.
class ScaledAlertWindow : public juce::AlertWindow
{
public:
    ScaledAlertWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                       float scale);
    float getDesktopScaleFactor() const override;

private:
    const float scale;
};

class FileDialogWindow : public juce::TopLevelWindow,
                         private juce::FileBrowserListener
{
public:
    // `start` is the folder to show or, when saving, the file to suggest (its name stands in the file-name box).
    FileDialogWindow (const juce::String& title, const juce::File& start, const juce::String& filePatterns, bool save);
    ~FileDialogWindow() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    int getDesktopWindowStyleFlags() const override;   // an alert's: a drop shadow, no title bar
    void mouseDown (const juce::MouseEvent&) override;
    // Shown at the size of the window it belongs to (see ScaledAlertWindow); set before it goes on the desktop.
    void setScale (float newScale) { scale = newScale; }
    float getDesktopScaleFactor() const override;
    void mouseDrag (const juce::MouseEvent&) override;

    // The action button (also Return in the file-name box, a double click on a file): the file chosen, after
    // confirmReplace agreed when it would replace one; nothing happens for a name that is not a file.
    void choose();
    // Cancel (also Escape, wherever the keyboard focus is): onFinished with no file.
    void cancel();

    // The file chosen, once every check passed and any replace question was answered yes: true closes the dialog,
    // false leaves it open with the name typed (a save that could not be written, which told the user why). Without
    // it the dialog closes.
    std::function<bool (const juce::File&)> accept;
    // Called once, as the dialog closes, with the chosen file or with none when cancelled.
    std::function<void (const juce::File&)> onFinished;
    // Asks whether an existing file may be replaced; without it the file is replaced.
    std::function<void (const juce::File& existing, std::function<void (bool replace)> answer)> confirmReplace;
    // Saving: the file a typed name becomes (its extension added or swapped); without it the file named.
    std::function<juce::File (const juce::File& typed)> fileForName;
    // Saving: why no file can be written under the text typed in the name box (whyNameNotSavable, asked first) or as
    // the file it becomes (whyNotSavable); empty when one can. The dialog then stays open with the name and shows the
    // reason through refuse.
    std::function<juce::String (const juce::String& typedName)> whyNameNotSavable;
    std::function<juce::String (const juce::File&)> whyNotSavable;
    std::function<void (const juce::String& reason)> refuse;

    const juce::String title;
    const bool saving;
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::TextButton actionButton, cancelButton, newFolderButton;

    static constexpr int kWidth = 640, kHeight = 470;

private:
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override;
    void askForNewFolder();
    void commit (const juce::File& file);
    void finish (const juce::File& file);

    juce::TextEditor* nameBox = nullptr;   // the browser's file-name box
    juce::ComponentDragger dragger;
    std::unique_ptr<juce::AlertWindow> folderNameAlert;
    float scale = 1.0f;
    bool finished = false;
};
