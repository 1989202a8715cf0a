// File dialogs (preset Save and Load, FX preset Save) and the preset DNA actions of the preset menu (copy, paste,
// share). The choosers run asynchronously; their results land in handle...FileChosen, which tests call directly.
#include "ui/editor/VeloraReverbEditor.h"

#include "presets/FxPresets.h"
#include "presets/Platform.h"
#include "presets/PresetDnaSharing.h"
#include "presets/PresetLibrary.h"

namespace
{
    // Asks before replacing a file the chooser never warned about: the user typed one name, the file written has
    // another (its extension was added or swapped), and that other file already exists.
    std::unique_ptr<juce::AlertWindow> makeReplaceQuestion (VeloraReverbAudioProcessorEditor& editor,
                                                            const juce::File& existing)
    {
        auto window = editor.makeAlert (
            "Replace Existing File?",
            "\"" + existing.getFileName() + "\" already exists in \"" + existing.getParentDirectory().getFullPathName()
                + "\".\n\nDo you want to replace it?",
            juce::MessageBoxIconType::WarningIcon);
        window->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        return window;
    }

    // Runs `replace` on the editor only when the user agrees (and the editor still exists by then).
    void askToReplace (VeloraReverbAudioProcessorEditor& editor, const juce::File& existing,
                       std::function<void (VeloraReverbAudioProcessorEditor&)> replace)
    {
        if (editor.replaceFileQuestion)
        {
            juce::Component::SafePointer<VeloraReverbAudioProcessorEditor> safe (&editor);
            editor.replaceFileQuestion (existing, [safe, replace] (bool agreed)
            {
                if (agreed)
                    if (auto* e = safe.getComponent())
                        replace (*e);
            });
            return;
        }

        editor.showOwnedAlert (makeReplaceQuestion (editor, existing), [replace] (VeloraReverbAudioProcessorEditor& e, int r)
        {
            if (r == 1)
                replace (e);
        });
    }

    template <typename Handler>
    void launchChooser (VeloraReverbAudioProcessorEditor& editor, std::unique_ptr<juce::FileChooser> chooser,
                        int flags, Handler handler)
    {
        // A new chooser replaces (and closes) the previous one; the result only reaches a living editor.
        editor.activeFileChooser = std::move (chooser);
        juce::Component::SafePointer<VeloraReverbAudioProcessorEditor> safe (&editor);
        editor.activeFileChooser->launchAsync (flags, [safe, handler] (const juce::FileChooser& fc)
        {
            if (auto* e = safe.getComponent())
                handler (*e, fc.getResult());
        });
    }
} // namespace

//======================================================================================================================
void VeloraReverbAudioProcessorEditor::openPresetFileChooser (bool save)
{
    processor.ensureFactoryPresetsOnDisk();

    const auto start = save ? VeloraConstants::getUserPresetsFolder() : VeloraConstants::getRootPresetsFolder();
    auto chooser = std::make_unique<juce::FileChooser> (save ? PresetLibrary::kSaveDialogTitle
                                                             : PresetLibrary::kLoadDialogTitle,
                                                        start, PresetLibrary::kPresetFilePattern);
    const int chooserFlags = save ? (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting)
                           : (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    launchChooser (*this, std::move (chooser), chooserFlags, [save] (VeloraReverbAudioProcessorEditor& e, const juce::File& f)
    {
        e.handlePresetFileChosen (save, f);
    });
}

void VeloraReverbAudioProcessorEditor::handlePresetFileChosen (bool save, const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    if (! save)
    {
        // A missing, foreign or hostile file changes nothing.
        if (PresetLibrary::loadPresetFromFile (processor, chosen))
        {
            showCurrentPresetName();
            showViewNow();
        }
        return;
    }

    const auto finalFile = PresetLibrary::presetFileForSave (chosen);
    if (finalFile != chosen && finalFile.exists())
    {
        askToReplace (*this, finalFile, [finalFile] (VeloraReverbAudioProcessorEditor& e)
        {
            e.savePresetFileConfirmed (finalFile);
        });
        return;
    }

    savePresetFileConfirmed (finalFile);
}

void VeloraReverbAudioProcessorEditor::savePresetFileConfirmed (const juce::File& finalFile)
{
    // A failed write leaves name and program as they were.
    if (PresetLibrary::savePresetToFile (processor, finalFile))
    {
        showCurrentPresetName();
        showViewNow();
    }
}

//======================================================================================================================
void VeloraReverbAudioProcessorEditor::saveFxPresetAs()
{
    const int slot = activeFxSlot > 0 ? 1 : 0;
    auto chooser = std::make_unique<juce::FileChooser> (FxPresets::saveDialogTitle (slot),
                                                        FxPresets::suggestedSaveFile (processor, slot),
                                                        kFxPresetFilePattern);
    const int chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;

    launchChooser (*this, std::move (chooser), chooserFlags, [slot] (VeloraReverbAudioProcessorEditor& e, const juce::File& f)
    {
        e.handleFxPresetFileChosen (slot, f);
    });
}

void VeloraReverbAudioProcessorEditor::handleFxPresetFileChosen (int slot, const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto result = FxPresets::saveSlotAs (processor, slot, chosen, false);
    if (result.outcome == FxPresets::SaveOutcome::needsReplaceConfirmation)
    {
        askToReplace (*this, result.file, [slot, chosen] (VeloraReverbAudioProcessorEditor& e)
        {
            e.saveFxPresetFileConfirmed (slot, chosen);
        });
        return;
    }

    if (result.outcome == FxPresets::SaveOutcome::saved)
        showViewNow();
}

void VeloraReverbAudioProcessorEditor::saveFxPresetFileConfirmed (int slot, const juce::File& chosen)
{
    if (FxPresets::saveSlotAs (processor, slot, chosen, true).outcome == FxPresets::SaveOutcome::saved)
        showViewNow();
}

//======================================================================================================================
// Preset DNA
void VeloraReverbAudioProcessorEditor::copyPresetDnaToClipboard()
{
    PresetDnaSharing::copyToClipboard (processor, getClipboardAccess());
    showPresetNameNote (PresetDna::kCopiedDisplayText);
}

void VeloraReverbAudioProcessorEditor::pastePresetDnaFromClipboard()
{
    // A refused text changes nothing; the user is told why in a warning owned by this editor.
    auto warn = [this] (const juce::String& title, const juce::String& message)
    {
        if (invalidDnaAlertPresenter)
        {
            invalidDnaAlertPresenter (title, message);
            return;
        }
        auto alert = makeAlert (title, message, juce::MessageBoxIconType::WarningIcon);
        alert->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
        showOwnedAlert (std::move (alert), nullptr);
    };

    if (PresetDnaSharing::pasteFromClipboard (processor, getClipboardAccess(), warn))
    {
        showCurrentPresetName();
        showViewNow();
    }
}

void VeloraReverbAudioProcessorEditor::sharePresetOnline()
{
    PresetDnaSharing::share (processor, getClipboardAccess(), getBrowserOpener());   // a browser failure is not reported
    showPresetNameNote (PresetDna::kSharedDisplayText);
}
