#pragma once
// The preset menu's Preset DNA items on the processor: copy to the clipboard, paste (decode and apply) and share
// (copy, then open the share link in the browser). The editor passes the clipboard and browser seams
// (getClipboardAccess(), getBrowserOpener()) and shows the alert when a paste is refused.
#include "core/VeloraReverb.h"
#include "presets/Platform.h"
#include "presets/PresetDna.h"

// Applies a DNA text: a full form replaces the whole state (upgraded like any stored tree), a short form writes
// the algorithm, preamp model and FX 1 switch and type inside change gestures. On success the name becomes
// "DNA: ..." and presetGeneration moves on; the program number stays. False, with nothing changed, when the text
// is refused.
bool decodeQuarnPresetDna (VeloraReverbAudioProcessor& processor, const juce::String& text);

// Menu item "Copy Preset DNA to Clipboard": encodes the current sound and name and puts the text on the clipboard.
// Returns the text (empty when there was nothing to encode).
juce::String copyPresetDnaToClipboard (VeloraReverbAudioProcessor& processor, ClipboardAccess& clipboard);

// Menu item "Paste Preset DNA from Clipboard". False when refused: the caller then shows
// showInvalidPresetDnaAlert().
bool pastePresetDnaFromClipboard (VeloraReverbAudioProcessor& processor, ClipboardAccess& clipboard);

// Menu item "Share Preset Online": copies the DNA and opens the share link (DNA and share name escaped as query
// parameters) through the browser opener, which never involves a shell. False when nothing could be opened.
bool sharePresetDna (VeloraReverbAudioProcessor& processor, ClipboardAccess& clipboard, BrowserOpener& browser);

// The asynchronous warning "Invalid Preset DNA" / "Clipboard does not contain a valid QUARN-VR1-... Preset DNA
// string." with the default button.
void showInvalidPresetDnaAlert();
