#pragma once
// Preset DNA: one line of text that carries a whole sound ("QUARN-VR1-A10P01F00-" + Base64 of a zlib stream of the
// parameter tree's XML), plus the short six-digit form people type by hand, and the share link.
//
// Everything that arrives here is untrusted text from the clipboard: the decoder bounds the input length and the
// inflated size, never hands XML with a document type or entity declarations to the parser, checks the UTF-8, and
// refuses parameter values that are not finite numbers.
#include <juce_audio_processors/juce_audio_processors.h>

namespace PresetDna
{
    inline constexpr const char* kPrefix = "QUARN-VR1-";
    inline constexpr const char* kStateType = "VELORA_REVERB_PARAMETERS";
    inline constexpr const char* kPresetNameAttribute = "presetName";
    // The longest text the decoder reads, in bytes. The longest full form the product writes is about 1500
    // characters (every parameter at a value with all its digits, a name of 64 four-byte characters); the limit leaves
    // ten times that, and a longer clipboard text is refused before any of it is decoded.
    inline constexpr size_t kMaxTextBytes = 16384;
    inline constexpr size_t kMaxInflatedBytes = 262144;
    inline constexpr int kInflateChunkBytes = 4096;

    inline constexpr const char* kInvalidAlertTitle = "Invalid Preset DNA";
    inline constexpr const char* kInvalidAlertMessage =
        "Clipboard does not contain a valid QUARN-VR1-... Preset DNA string.";

    inline constexpr const char* kCopiedDisplayText = "Preset DNA Copied!";
    inline constexpr const char* kSharedDisplayText = "DNA Copied - Opening Vault...";

    // Where shared sounds go. The page reads the "preset" and "name" query keys.
    inline constexpr const char* kShareSiteAddress = "https://vault.quarnaudio.com";

    // presetName trimmed, every "User: " and "DNA: " removed (ignoring case), trimmed again.
    juce::String cleanedPresetName (const juce::String& presetName);

    // The full form for a parameter tree; empty when the tree is invalid.
    juce::String encodeState (const juce::ValueTree& state, const juce::String& presetName);

    struct Decoded
    {
        enum class Form { invalid, shortForm, fullForm };
        Form form = Form::invalid;

        // Short form: the three two-digit numbers as typed (not yet clamped) and the name field.
        int algorithmNumber = 0, preampModel = 0, fxNumber = 0;

        // Full form: the tree (root re-typed to the exact parameter-tree type, "presetName" removed); not upgraded.
        juce::ValueTree state;

        // The name of the sound without the "DNA: " prefix ("Vault Preset" / empty for a nameless full form).
        juce::String name;

        bool isValid() const noexcept { return form != Form::invalid; }
        // The name the processor shows after applying it.
        juce::String displayName() const;
    };

    // Reads a full or short form (surrounding white space allowed); invalid for a text longer than kMaxTextBytes,
    // which is refused before any other check reads it.
    Decoded decode (const juce::String& text);

    // Strict RFC 4648 Base64 (standard alphabet, '=' padding, no whitespace). False on any deviation.
    bool decodeBase64Strict (const juce::String& text, juce::MemoryBlock& out);

    // Inflates a zlib stream in bounded chunks. False when the result would exceed maxBytes.
    bool inflateBounded (const void* data, size_t size, size_t maxBytes, juce::MemoryBlock& out);

    // The UTF-8 bytes up to the first zero byte (or all of them) as text; false when they are not valid UTF-8.
    bool utf8TextUpToZero (const juce::MemoryBlock& bytes, juce::String& text);

    // True when the text is a plain decimal number with a finite value ("nan", "inf", "1e999", "" are not).
    bool isFiniteNumberText (const juce::String& text);

    // currentPresetName cleaned like the encoder's name; "Custom Velora Patch" when that is empty.
    juce::String shareName (const juce::String& currentPresetName);

    // kShareSiteAddress + "/?preset=" + escaped DNA + "&name=" + escaped share name.
    juce::String shareLink (const juce::String& dnaText, const juce::String& currentPresetName);
}

// The encoder as the editor calls it: the processor's tree and its current preset name.
juce::String encodeQuarnPresetDna (juce::AudioProcessorValueTreeState& tree, const juce::String& presetName);
