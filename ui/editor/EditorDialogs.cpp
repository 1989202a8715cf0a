// File dialogs (preset Save and Load, FX preset Save) and the preset DNA actions of the preset menu (copy, paste,
// share). The choosers run asynchronously; their results land in handle...FileChosen, which tests call directly.
#include "ui/editor/VeloraReverbEditor.h"

#include "presets/FxPresets.h"
#include "presets/Platform.h"
#include "presets/PresetDna.h"
#include "presets/PresetDnaSharing.h"
#include "presets/PresetLibrary.h"
#include "presets/SaveFileNames.h"

namespace
{
    // Asks before replacing a file: the dialog's choice of an existing file, or a file the user typed under another
    // name (its extension was added or swapped) that already exists.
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

    // `answer` hears whether the user agrees (only while the editor still exists).
    void askWhetherToReplace (VeloraReverbAudioProcessorEditor& editor, const juce::File& existing,
                              std::function<void (bool)> answer)
    {
        if (editor.replaceFileQuestion)
        {
            editor.replaceFileQuestion (existing, std::move (answer));
            return;
        }
        editor.showOwnedAlert (makeReplaceQuestion (editor, existing),
                               [answer] (VeloraReverbAudioProcessorEditor&, int r) { answer (r == 1); });
    }

    // Runs `replace` on the editor only when the user agrees (and the editor still exists by then).
    void askToReplace (VeloraReverbAudioProcessorEditor& editor, const juce::File& existing,
                       std::function<void (VeloraReverbAudioProcessorEditor&)> replace)
    {
        juce::Component::SafePointer<VeloraReverbAudioProcessorEditor> safe (&editor);
        askWhetherToReplace (editor, existing, [safe, replace] (bool agreed)
        {
            if (agreed)
                if (auto* e = safe.getComponent())
                    replace (*e);
        });
    }

    juce::String notWrittenMessage (const juce::File& file)
    {
        return "\"" + file.getFileName() + "\" could not be written in \"" + file.getParentDirectory().getFullPathName()
               + "\". The folder may be read-only or the disk full; nothing was saved.";
    }

    // An FX preset save's outcome shown: the view at once when it was written, the problem when not.
    bool fxPresetSaved (VeloraReverbAudioProcessorEditor& editor, const FxPresets::SaveResult& result)
    {
        if (result.outcome == FxPresets::SaveOutcome::saved)
        {
            editor.showViewNow();
            return true;
        }
        editor.showSaveProblem ("FX Preset Not Saved", notWrittenMessage (result.file));
        return false;
    }

    // The name the preset Save dialog suggests: the sound's name without the words the product puts in front of it,
    // as a file name; "My Preset" for a sound without one.
    juce::String suggestedPresetName (const juce::String& currentName)
    {
        auto name = PresetDna::cleanedPresetName (currentName).replace ("Undo: ", "", true).trim();
        name = juce::File::createLegalFileName (name).trim();
        return name.isEmpty() ? juce::String ("My Preset") : name;
    }
} // namespace

//======================================================================================================================
void VeloraReverbAudioProcessorEditor::showFileDialog (const juce::String& title, const juce::File& start,
                                                       const juce::String& filePatterns, bool save,
                                                       std::function<bool (VeloraReverbAudioProcessorEditor&, const juce::File&)> onChosen,
                                                       std::function<juce::File (const juce::File&)> fileForName)
{
    auto dialog = std::make_unique<FileDialogWindow> (title, start, filePatterns, save);
    auto* raw = dialog.get();
    raw->setLookAndFeel (&lookAndFeel);
    raw->setScale (juce::Component::getApproximateScaleFactorForComponent (&canvas));   // the editor's, as its menus
    raw->confirmReplace = [this] (const juce::File& existing, std::function<void (bool)> answer)
    {
        askWhetherToReplace (*this, existing, std::move (answer));
    };
    raw->fileForName = std::move (fileForName);
    raw->whyNameNotSavable = [] (const juce::String& typed) { return SaveFileNames::whyNotSavableName (typed); };
    raw->whyNotSavable = [] (const juce::File& f) { return SaveFileNames::whyNotSavable (f); };
    raw->refuse = [this] (const juce::String& reason) { showSaveProblem ("Cannot Save Under This Name", reason); };
    juce::Component::SafePointer<VeloraReverbAudioProcessorEditor> safe (this);
    raw->accept = [safe, onChosen] (const juce::File& file)
    {
        auto* editor = safe.getComponent();
        return editor == nullptr || onChosen (*editor, file);
    };
    raw->onFinished = [safe, raw] (const juce::File&)
    {
        // The window goes after its button has finished with it.
        juce::MessageManager::callAsync ([safe, raw]
        {
            if (auto* e = safe.getComponent())
                if (e->activeFileDialog.get() == raw)
                    e->activeFileDialog.reset();
        });
    };

    // A new dialog replaces (and closes) the previous one; like the alerts it is a window of its own over the editor.
    activeFileDialog = std::move (dialog);
    raw->addToDesktop();
    raw->centreAroundComponent (this, raw->getWidth(), raw->getHeight());
    // Above the other windows when any of the process's is kept on top (as alerts are): a host's floating window.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c != raw && c->isAlwaysOnTop())
            raw->setAlwaysOnTop (true);
    raw->setVisible (true);
    raw->enterModalState (true, nullptr, false);
}

void VeloraReverbAudioProcessorEditor::openPresetFileChooser (bool save)
{
    processor.ensureFactoryPresetsOnDisk();

    // Save suggests the sound's name in the user presets folder; Load starts in the presets folder.
    auto start = save ? VeloraConstants::getUserPresetsFolder() : VeloraConstants::getRootPresetsFolder();
    if (save && start.getFullPathName().isNotEmpty())
        start = start.getChildFile (suggestedPresetName (processor.currentPresetName.get()) + PresetLibrary::kPresetFileExtension);

    showFileDialog (save ? PresetLibrary::kSaveDialogTitle : PresetLibrary::kLoadDialogTitle, start,
                    PresetLibrary::kPresetFilePattern, save,
                    [save] (VeloraReverbAudioProcessorEditor& e, const juce::File& f) { return e.handlePresetFileChosen (save, f); },
                    [] (const juce::File& typed) { return PresetLibrary::presetFileForSave (typed); });
}

bool VeloraReverbAudioProcessorEditor::handlePresetFileChosen (bool save, const juce::File& chosen)
{
    if (chosen == juce::File())
        return false;

    if (! save)
    {
        // A missing, foreign or hostile file changes nothing.
        if (PresetLibrary::loadPresetFromFile (processor, chosen))
        {
            showCurrentPresetName();
            showViewNow();
        }
        return true;
    }

    const auto finalFile = PresetLibrary::presetFileForSave (chosen);
    if (const auto reason = SaveFileNames::whyNotSavable (finalFile); reason.isNotEmpty())
    {
        showSaveProblem ("Cannot Save Under This Name", reason);
        return false;
    }
    if (finalFile != chosen && finalFile.exists())
    {
        askToReplace (*this, finalFile, [finalFile] (VeloraReverbAudioProcessorEditor& e)
        {
            e.savePresetFileConfirmed (finalFile);
        });
        return true;
    }

    return savePresetFileConfirmed (finalFile);
}

bool VeloraReverbAudioProcessorEditor::savePresetFileConfirmed (const juce::File& finalFile)
{
    // A failed write leaves name and program as they were, and says so.
    if (PresetLibrary::savePresetToFile (processor, finalFile))
    {
        showCurrentPresetName();
        showViewNow();
        return true;
    }
    showSaveProblem ("Preset Not Saved", notWrittenMessage (finalFile));
    return false;
}

void VeloraReverbAudioProcessorEditor::showSaveProblem (const juce::String& title, const juce::String& message)
{
    showWarning (saveProblemPresenter, title, message);
}

void VeloraReverbAudioProcessorEditor::showWarning (const WarningPresenter& presenter, const juce::String& title,
                                                    const juce::String& message)
{
    if (presenter)
    {
        presenter (title, message);
        return;
    }
    auto alert = makeAlert (title, message, juce::MessageBoxIconType::WarningIcon);
    alert->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    showOwnedAlert (std::move (alert), nullptr);
}

//======================================================================================================================
void VeloraReverbAudioProcessorEditor::saveFxPresetAs()
{
    const int slot = activeFxSlot > 0 ? 1 : 0;
    showFileDialog (FxPresets::saveDialogTitle (slot), FxPresets::suggestedSaveFile (processor, slot),
                    kFxPresetFilePattern, true,
                    [slot] (VeloraReverbAudioProcessorEditor& e, const juce::File& f) { return e.handleFxPresetFileChosen (slot, f); },
                    [] (const juce::File& typed) { return FxPresets::finalSaveFile (typed); });
}

bool VeloraReverbAudioProcessorEditor::handleFxPresetFileChosen (int slot, const juce::File& chosen)
{
    if (chosen == juce::File())
        return false;

    if (const auto reason = SaveFileNames::whyNotSavable (FxPresets::finalSaveFile (chosen)); reason.isNotEmpty())
    {
        showSaveProblem ("Cannot Save Under This Name", reason);
        return false;
    }
    const auto result = FxPresets::saveSlotAs (processor, slot, chosen, false);
    if (result.outcome == FxPresets::SaveOutcome::needsReplaceConfirmation)
    {
        askToReplace (*this, result.file, [slot, chosen] (VeloraReverbAudioProcessorEditor& e)
        {
            e.saveFxPresetFileConfirmed (slot, chosen);
        });
        return true;
    }
    return fxPresetSaved (*this, result);
}

bool VeloraReverbAudioProcessorEditor::saveFxPresetFileConfirmed (int slot, const juce::File& chosen)
{
    return fxPresetSaved (*this, FxPresets::saveSlotAs (processor, slot, chosen, true));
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
        showWarning (invalidDnaAlertPresenter, title, message);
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
