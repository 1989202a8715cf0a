#pragma once
// FX presets: the 47 factory FX presets, user FX preset files (".vfxpreset"), matching a slot against them, the name
// the editor shows for a slot, and the load / copy / swap / save actions of the FX preset menu.
#include "core/VeloraReverb.h"
#include "presets/FactoryPresets.h"

#include <array>

inline constexpr int kNumFactoryFxPresets = 47;
inline constexpr int kNumFxPresetCategories = 7;
inline constexpr const char* kFxPresetCategoryNames[kNumFxPresetCategories] = {
    "Chorus & Ensemble", "Flanger & Phaser", "Filters & Sweeps", "Pitch & Ring",
    "Space & 3D", "Rhythm & Lo-Fi", "Gates & Dynamics",
};

inline constexpr const char* kFxPresetRootTag = "VELORA_FX_PRESET";
inline constexpr const char* kFxPresetFileExtension = ".vfxpreset";
inline constexpr const char* kFxPresetFilePattern = "*.vfxpreset";

// An FX preset file is a few hundred bytes; anything far larger is not one and is not read.
inline constexpr juce::int64 kMaxFxPresetFileBytes = 65536;

struct FactoryFxPreset
{
    const char* name;
    int category;            // index into kFxPresetCategoryNames
    FactoryFxSlot slot;
    const char* description; // one line, shown by the FX preset menu and the FX view
};

extern const std::array<FactoryFxPreset, kNumFactoryFxPresets> kFactoryFxPresets;

namespace FxPresets
{
    // Texts of factory row 0..46 (empty / 0 outside).
    juce::String factoryName (int row);
    juce::String factoryDescription (int row);
    int factoryCategory (int row);

    // The values of factory row 0..46 (as fxSlotValuesFromFactory gives them); all unset outside.
    FxSlotValues factoryValues (int row);

    // Name of preset index (0..46 factory, 47 + j user); empty when out of range.
    juce::String presetName (const VeloraReverbAudioProcessor& processor, int presetIndex);

    // The stored values of preset index (factory or user); all unset when out of range.
    FxSlotValues presetValues (const VeloraReverbAudioProcessor& processor, int presetIndex);

    // The loading sequence of the FX preset menu: the preset's values with Enabled forced to 1 are written into the
    // slot, and the slot remembers the preset index and the current presetGeneration. False for a bad index.
    bool loadIntoSlot (VeloraReverbAudioProcessor& processor, int slot, int presetIndex);

    // "Copy FX 1 to FX 2" (from = 0) / "Copy FX 2 to FX 1": the other slot takes every value, Enabled included,
    // and the source's preset index and stamp.
    void copySlot (VeloraReverbAudioProcessor& processor, int fromSlot);

    // "Swap FX 1 and FX 2": values, indices and stamps change places.
    void swapSlots (VeloraReverbAudioProcessor& processor);

    // File format: root "VELORA_FX_PRESET", "version" = "1", then one attribute per set value in key order.
    std::unique_ptr<juce::XmlElement> toXml (const FxSlotValues& values);

    // Reads an FX preset file. False (values untouched) when the file is missing, larger than
    // kMaxFxPresetFileBytes, not valid UTF-8, holds markup declarations, does not parse, has another root (compared
    // ignoring case) or lacks an attribute named exactly "Type". A value that is not a finite number reads as 0.
    bool readFile (const juce::File& file, FxSlotValues& values);
    bool parseText (const juce::String& xmlText, FxSlotValues& values);

    // The suggested name of the save dialog: the slot's display name before a trailing " *"; "My FX" for an empty
    // or "Custom" name.
    juce::String suggestedSaveName (const VeloraReverbAudioProcessor& processor, int slot);

    // The file the save dialog starts with: the FX preset folder / legal(suggested name) + ".vfxpreset" (no file when
    // there is no preset library).
    juce::File suggestedSaveFile (const VeloraReverbAudioProcessor& processor, int slot);

    // The dialog's title: "Save FX " + (slot + 1) + " as an FX preset".
    juce::String saveDialogTitle (int slot);

    // The file a chosen path is saved as: the name typed with the extension "vfxpreset" added, or put in place of a
    // typed file type ("Swirl.txt" -> "Swirl.vfxpreset", "Plate 1.5" -> "Plate 1.5.vfxpreset").
    juce::File finalSaveFile (const juce::File& chosen);

    enum class SaveOutcome
    {
        saved,
        failed,
        // The chosen path had another extension, and the ".vfxpreset" file it becomes already exists. The file
        // chooser only warned about the path the user typed, so nothing was written: ask, then save again with
        // replaceExisting = true.
        needsReplaceConfirmation
    };

    struct SaveResult
    {
        SaveOutcome outcome = SaveOutcome::failed;
        juce::File file;   // the final file (also when it needs confirmation)
    };

    // The save dialog's result: writes the slot's current values to finalSaveFile (chosen) through a temporary file
    // (an existing preset is never left half-written), then refreshes the user FX presets and marks the saved
    // preset as the slot's last loaded one.
    SaveResult saveSlotAs (VeloraReverbAudioProcessor& processor, int slot, const juce::File& chosen,
                           bool replaceExisting = false);
}
