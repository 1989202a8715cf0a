#pragma once
// The preset library on disk: the folders under the user's Documents folder, the factory preset files with their
// stamp, the user preset list, and the preset file save/load actions behind the editor's file choosers.
//
// Layout, under Documents/"Quarn Audio"/"Velora Reverb"/"Presets":
//   ".presets_v15_factory_1_2_0.stamp"   empty while the factory files are written; holds stampText() once all of
//                                        them are on disk in full, and from then on nothing is written again
//   "Factory Presets"/"00. Velora Hall (Default).vprpreset"
//   "Factory Presets"/"01. Vocals"/"01. Vocal Plate.vprpreset" ... "11. Creative FX"/"11. Lo-Fi Radio.vprpreset"
//   "05. User Presets"/                   user presets ("04. User Presets" of older versions is copied in once)
//   "FX Presets"/                         FX preset files
#include <memory>
#include <vector>

#include "core/VeloraReverb.h"
#include "presets/FactoryPresets.h"

// Without a real home folder (HOME empty, "/" or missing) there is no library: the folder functions return an empty
// juce::File and the processor works with its factory bank alone.
struct VeloraConstants
{
    // Documents/"Quarn Audio"/"Velora Reverb"/"Presets", created (with its parents) when missing.
    static juce::File getRootPresetsFolder();

    // root/"05. User Presets". Created when missing; on that first creation the preset files of the older
    // root/"04. User Presets" are copied in (an existing file of the same name is never overwritten).
    static juce::File getUserPresetsFolder();

    // Documents/"Quarn Audio"/"Velora Reverb Skin" when it exists, else the machine-wide one when that exists,
    // else the Documents one. Creates nothing.
    static juce::File getSkinFolder();
};

namespace PresetLibrary
{
inline constexpr const char* kStampFileName = ".presets_v15_factory_1_2_0.stamp";
inline constexpr const char* kFactoryFolderName = "Factory Presets";
inline constexpr const char* kUserFolderName = "05. User Presets";
inline constexpr const char* kOlderUserFolderName = "04. User Presets";
inline constexpr const char* kFxFolderName = "FX Presets";
inline constexpr const char* kPresetFileExtension = ".vprpreset";
inline constexpr const char* kPresetFilePattern = "*.vprpreset;*.xml";

// The editor's preset file choosers: Save starts in the user folder, Load in the root folder; both use the pattern.
inline constexpr const char* kSaveDialogTitle = "Save Velora Reverb Preset";
inline constexpr const char* kLoadDialogTitle = "Load Velora Reverb Preset";

// A preset file is a few kilobytes of XML; anything larger than this is not one and is never read.
inline constexpr juce::int64 kMaxPresetFileBytes = 1024 * 1024;

// "Quarn Velora Reverb 1.2.0 - 122 factory presets" (no line end).
juce::String stampText();

// root/"Factory Presets" and its numbered category folders ("03. Guitars & Bass"); nothing is created.
juce::File getFactoryFolder();
juce::String categoryFolderName (int category);
juce::File getCategoryFolder (int category);

// "00. Velora Hall (Default).vprpreset" for row 0; "NN. <legal name>.vprpreset" for running number NN (1..) of a
// row within its category.
juce::String defaultPresetFileName();
juce::String factoryPresetFileName (int numberInCategory, const FactoryPreset& row);

// Reads a preset file defensively: only a regular file of at most kMaxPresetFileBytes, read through one bounded
// read, refused when it declares a DOCTYPE or an ENTITY, and parsed from memory (never from the file system, so no
// external entity or DTD path is ever followed). Null when any of this fails or the XML does not parse.
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file);

// The parameter tree stored in a preset file, or an invalid tree. The root must be "VELORA_REVERB_PARAMETERS";
// with exactRootOnly false, a root spelt in another case is accepted too and the tree is re-typed to the exact name.
juce::ValueTree readPresetTree (const juce::File& file, bool exactRootOnly);

// The bytes of a preset file for a parameter tree (XML declaration, CRLF line ends); empty for an invalid tree.
juce::MemoryBlock presetFileBytes (const juce::ValueTree& state);

// Writes a parameter tree as a preset file, through a temporary file that replaces the target only once every byte
// is on disk; false (the target as it was) when the file could not be written in full.
bool writePresetFile (const juce::ValueTree& state, const juce::File& file);

// The file a Save writes: the chosen file when its extension is "vprpreset" or "xml"; otherwise the name typed with
// "vprpreset" put in place of a typed file type ("Shimmer.txt") or added ("Plate 1.5" -> "Plate 1.5.vprpreset").
juce::File presetFileForSave (const juce::File& chosen);

// Name matching of a loaded file: the name without a two-digit "NN. " prefix and cut before the last " (Default)".
juce::String presetNameWithoutNumbering (const juce::String& fileName);

// The first factory row whose name equals the file name, its un-numbered form, or the un-numbered form's legal
// file-name version (all ignoring case); -1 for none.
int findFactoryRowForFileName (const juce::String& fileNameWithoutExtension);

// The editor's Save result: writes the current parameter tree, refreshes the user list, names the sound after the
// file and selects its user program (the program stays when the file is outside the user folder). False, with name
// and program unchanged, when the file could not be written.
bool savePresetToFile (VeloraReverbAudioProcessor& processor, const juce::File& chosen);

// Applies a stored sound (a preset file, a user program, a pasted preset DNA) as every one of them is applied: the
// tree upgraded, set as a whole, and presetGeneration moved on. A tree that names none of the processor's parameters
// (an empty root, only unknown IDs, or a root the framework's reader stops inside, such as one with an unquoted
// attribute) is refused with nothing changed: applying it would change the name shown and put back what the upgrade
// adds (the bank, the FX places and styles, the ring modulator settings), and nothing of the sound it claims to be.
bool applyStoredTree (VeloraReverbAudioProcessor& processor, const juce::ValueTree& tree);

// The editor's Load result: applies a preset file (exact root type only; non-finite values become defaults), bumps
// presetGeneration, names the sound after the file and selects the matching factory or user program. False, with
// nothing changed, for a file that is missing, a folder, hostile, not a preset or one applyStoredTree refuses.
bool loadPresetFromFile (VeloraReverbAudioProcessor& processor, const juce::File& chosen);

// Host program 122 + k: reads user preset k's file when it is chosen and applies it; the sound is named
// "User: " + its name. False, with nothing changed (program and name included), for an index outside the list or a
// file that no longer reads as a preset.
bool selectUserProgram (VeloraReverbAudioProcessor& processor, int k);

// The user presets as the user folder lists them, by name alone (no file is read): every regular file directly in
// the folder (links followed) of at most kMaxPresetFileBytes whose name ends in ".vprpreset" or ".xml" (lower case),
// sorted by full path ignoring case. A file that turns out not to be a preset is refused when it is chosen.
std::vector<UserPreset> listUserPresets (const juce::File& userFolder);
} // namespace PresetLibrary
