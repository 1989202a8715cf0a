#pragma once
// The preset menu's Preset DNA items on the processor: copy to the clipboard, paste (decode and apply) and share
// (copy, then open the share link in the browser). The editor passes the clipboard and browser seams
// (getClipboardAccess(), getBrowserOpener()) and shows the alert when a paste is refused.
#include "core/VeloraReverb.h"
#include "presets/Platform.h"
#include "presets/PresetDna.h"

#include <functional>

// Applies a DNA text: a full form replaces the whole state (upgraded like any stored tree), a short form writes
// the algorithm, preamp model and FX 1 switch and type inside change gestures. On success the name becomes
// "DNA: ..." and presetGeneration moves on; the program number stays. False, with nothing changed, when the text
// is refused: one that does not decode, or a full form whose parameters a preset file would be refused for
// (PresetLibrary::applyStoredTree).
bool decodeQuarnPresetDna (VeloraReverbAudioProcessor& processor, const juce::String& text);

namespace PresetDnaSharing
{
// Menu item "Copy Preset DNA to Clipboard": encodes the current sound and name and puts the text on the clipboard.
// Returns the text (empty when there was nothing to encode).
juce::String copyToClipboard (VeloraReverbAudioProcessor& processor, ClipboardAccess& clipboard);

// Shows a warning (title, message). The editor's default is showWarningAlert; tests record the call instead.
using AlertPresenter = std::function<void (const juce::String& title, const juce::String& message)>;

// An asynchronous warning alert window with the default button.
void showWarningAlert (const juce::String& title, const juce::String& message);

// Menu item "Paste Preset DNA from Clipboard". A refused text changes nothing and shows the warning
// "Invalid Preset DNA" / "Clipboard does not contain a valid QUARN-VR1-... Preset DNA string." through
// showAlert; returns whether the text was applied.
bool pasteFromClipboard (VeloraReverbAudioProcessor& processor, ClipboardAccess& clipboard,
                         const AlertPresenter& showAlert = showWarningAlert);

// Menu item "Share Preset Online": copies the DNA and opens the share link (DNA and share name escaped as query
// parameters) through the browser opener, which never involves a shell. False when nothing could be opened.
bool share (VeloraReverbAudioProcessor& processor, ClipboardAccess& clipboard, BrowserOpener& browser);
} // namespace PresetDnaSharing
