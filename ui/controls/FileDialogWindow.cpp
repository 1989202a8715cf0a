#include "ui/controls/FileDialogWindow.h"

#include "ui/controls/VeloraText.h"

namespace
{
int browserFlags (bool save)
{
    using B = juce::FileBrowserComponent;
    // The dialog asks before replacing a file itself (confirmReplace), in the window's look.
    return (save ? B::saveMode : B::openMode) | B::canSelectFiles;
}
} // namespace

ScaledAlertWindow::ScaledAlertWindow (const juce::String& title, const juce::String& message,
                                      juce::MessageBoxIconType icon, float windowScale)
    : juce::AlertWindow (title, message, icon), scale (windowScale)
{
}

float ScaledAlertWindow::getDesktopScaleFactor() const
{
    return scale * juce::Desktop::getInstance().getGlobalScaleFactor();
}

FileDialogWindow::FileDialogWindow (const juce::String& dialogTitle, const juce::File& start,
                                    const juce::String& filePatterns, bool save)
    : juce::TopLevelWindow (dialogTitle, false),
      title (dialogTitle),
      saving (save),
      filter (filePatterns, {}, {}),
      browser (browserFlags (save), start, &filter, nullptr),
      actionButton (save ? "Save" : "Open"),
      cancelButton ("Cancel"),
      newFolderButton ("New Folder")
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    addAndMakeVisible (browser);
    browser.addListener (this);

    actionButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    actionButton.onClick = [this] { choose(); };
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    cancelButton.onClick = [this] { cancel(); };
    newFolderButton.onClick = [this] { askForNewFolder(); };
    for (auto* b : { &actionButton, &cancelButton })
        addAndMakeVisible (b);
    addChildComponent (newFolderButton);

    for (auto* child : browser.getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
            nameBox = box;
    if (nameBox != nullptr)
    {
        // The file-name box keeps Escape to itself: there it closes the dialog as it does everywhere else.
        nameBox->onEscapeKey = [this] { cancel(); };
        // Return on a name with a folder separator would move the browser into a folder of that name (made up or
        // not); when saving it is refused as the Save button refuses it.
        if (save)
            nameBox->onReturnKey = [this, browse = nameBox->onReturnKey]
            {
                if (whyNameNotSavable && whyNameNotSavable (nameBox->getText()).isNotEmpty())
                    choose();
                else if (browse)
                    browse();
            };
    }

    setSize (kWidth, kHeight);
    selectionChanged();
}

FileDialogWindow::~FileDialogWindow()
{
    browser.removeListener (this);
    if (folderNameAlert != nullptr)
        folderNameAlert->exitModalState (0);
}

void FileDialogWindow::paint (juce::Graphics& g)
{
    // The editor's panel: dark, with a gold edge and the title in gold, like its alerts.
    const auto r = getLocalBounds().toFloat();
    g.fillAll (findColour (juce::AlertWindow::backgroundColourId));
    g.setColour (findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (r, 1.5f);
    g.setColour (findColour (juce::AlertWindow::outlineColourId).withAlpha (0.35f));
    g.fillRect (20.0f, 44.0f, r.getWidth() - 40.0f, 1.0f);

    g.setFont (VeloraText::bold (15.5f));
    g.setColour (juce::Colour (0xffffd700));
    g.drawFittedText (title, 20, 12, getWidth() - 40, 26, juce::Justification::centredLeft, 1, 0.8f);
}

float FileDialogWindow::getDesktopScaleFactor() const
{
    return scale * juce::Desktop::getInstance().getGlobalScaleFactor();
}

int FileDialogWindow::getDesktopWindowStyleFlags() const
{
    return getLookAndFeel().getAlertBoxWindowFlags();
}

void FileDialogWindow::resized()
{
    auto area = getLocalBounds().reduced (20, 0);
    area.removeFromTop (52);
    auto buttons = area.removeFromBottom (58).withTrimmedTop (14).withTrimmedBottom (16);
    browser.setBounds (area.expanded (20, 0));

    actionButton.setBounds (buttons.removeFromRight (96));
    buttons.removeFromRight (10);
    cancelButton.setBounds (buttons.removeFromRight (96));
    newFolderButton.setBounds (buttons.removeFromLeft (110));
}

void FileDialogWindow::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
}

void FileDialogWindow::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, nullptr);
}

void FileDialogWindow::choose()
{
    auto refused = [this] (const juce::String& reason)
    {
        if (reason.isEmpty())
            return false;
        if (refuse)
            refuse (reason);   // the dialog stays open with the name typed
        return true;
    };
    // Before anything reads the name as a path: "a/b" names a file in a folder the user never opened, and "../"
    // a folder, which no Save button would answer.
    if (saving && whyNameNotSavable && nameBox != nullptr && refused (whyNameNotSavable (nameBox->getText())))
        return;
    if (! browser.currentFileIsValid())
        return;
    auto file = browser.getSelectedFile (0);
    if (saving && fileForName)
        file = fileForName (file);
    if (saving && whyNotSavable && refused (whyNotSavable (file)))
        return;
    // Asked about the very file written; a No leaves the dialog open with the name typed.
    if (saving && file.exists() && confirmReplace)
    {
        juce::Component::SafePointer<FileDialogWindow> safe (this);
        confirmReplace (file, [safe, file] (bool replace)
        {
            if (replace && safe != nullptr)
                safe->commit (file);
        });
        return;
    }
    commit (file);
}

void FileDialogWindow::commit (const juce::File& file)
{
    if (finished || (accept && ! accept (file)))
        return;
    finish (file);
}

void FileDialogWindow::cancel()
{
    finish ({});
}

void FileDialogWindow::finish (const juce::File& file)
{
    if (finished)
        return;
    finished = true;
    if (isCurrentlyModal (false))
        exitModalState (file == juce::File() ? 0 : 1);
    if (onFinished)
        onFinished (file);   // may delete this window
}

void FileDialogWindow::selectionChanged()
{
    // A name with a folder separator may name a folder ("../"); Save stays pressable and says why it saves nothing.
    const bool refusedName = saving && whyNameNotSavable && nameBox != nullptr
                             && whyNameNotSavable (nameBox->getText()).isNotEmpty();
    actionButton.setEnabled (browser.currentFileIsValid() || refusedName);
    newFolderButton.setVisible (saving && browser.getRoot().isDirectory());
}

void FileDialogWindow::fileDoubleClicked (const juce::File&)
{
    selectionChanged();
    choose();
}

void FileDialogWindow::browserRootChanged (const juce::File&)
{
    selectionChanged();
}

void FileDialogWindow::askForNewFolder()
{
    const auto parent = browser.getRoot();
    if (! parent.isDirectory())
        return;

    folderNameAlert = std::make_unique<ScaledAlertWindow> ("New Folder", "The name of the new folder:",
                                                           juce::MessageBoxIconType::NoIcon, scale);
    folderNameAlert->setLookAndFeel (&getLookAndFeel());
    folderNameAlert->addTextEditor ("name", {}, {}, false);
    folderNameAlert->addButton ("Create Folder", 1, juce::KeyPress (juce::KeyPress::returnKey));
    folderNameAlert->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<FileDialogWindow> safe (this);
    folderNameAlert->enterModalState (true, juce::ModalCallbackFunction::create ([safe, parent] (int result)
    {
        if (safe == nullptr || safe->folderNameAlert == nullptr)
            return;
        const auto name = juce::File::createLegalFileName (safe->folderNameAlert->getTextEditorContents ("name").trim());
        safe->folderNameAlert.reset();
        if (result != 0 && name.isNotEmpty() && parent.getChildFile (name).createDirectory())
            safe->browser.setRoot (parent.getChildFile (name));
    }), false);
}
