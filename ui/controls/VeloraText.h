#pragma once
// Fonts, text measuring and text layout for every control of the editor, kept in one place so that the font
// construction of the framework version in use (JUCE 7: Font (height, style)) and the way ink widths are measured
// live in a single file.
#include <juce_gui_basics/juce_gui_basics.h>

namespace VeloraText
{
// The framework's default sans-serif font; style is a combination of juce::Font::bold / italic / underlined.
// A character that font has no glyph for (a preset named in Japanese, Greek or Hindi) is drawn from an installed
// font that has one, so user-given names never show as empty boxes; everything the default font can draw is drawn
// by it, exactly as before.
juce::Font font (float height, int style);

// `f` with the same fallback when it is the framework's default sans-serif font (as the framework's own components
// make theirs); any other font is returned unchanged.
juce::Font withFallback (const juce::Font& f);

// The installed family that draws `c` in the editor's fonts: the default font's own family when it has a glyph for
// it, else the family the fallback takes, else empty (no installed font has one).
juce::String familyDrawing (juce::juce_wchar c);
inline juce::Font bold (float height)   { return font (height, juce::Font::bold); }
inline juce::Font plain (float height)  { return font (height, juce::Font::plain); }
inline juce::Font italic (float height) { return font (height, juce::Font::italic); }

// A figure as the window shows it: `decimals` places, a half rounded away from zero (a depth of 54.5 shown whole
// reads 55, a tempo of 120.25 shown with one place 120.3), as every readout of the window rounds.
juce::String shownNumber (double value, int decimals);

// A text literal that may hold non-ASCII characters (arrows, phi, middle dot): always decoded as UTF-8.
inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Ink width of `text` laid out as one unwrapped line: the union of the bounds of its visible glyphs (spaces and
// other blank glyphs do not count), 0 when there is none. Uncached.
float inkWidth (const juce::Font& f, const juce::String& text);

// Style flags of a font as the digit '0' + (bit 0 bold, bit 1 italic, bit 2 underlined).
int styleFlagsOf (const juce::Font& f);

// The smallest text of the window (design units) and the two quietest text colours: both still read at 4.5:1 or
// more on the darkest panels they stand on (an OFF tag, an empty slot, hints, unlit step labels).
inline constexpr float kSmallestText = 9.0f;
inline constexpr juce::uint32 kQuietText = 0xff7a899f;
inline constexpr juce::uint32 kHintText = 0xcc94a3b8;
} // namespace VeloraText

// Keeps a number and its unit word on one line: a space between a digit and one of the unit words "Hz", "kHz",
// "ms", "s", "dB", "%", "x", "Bar", "Bars", "Oct" (not followed directly by a digit) becomes a no-break space.
juce::String glueNumbersToUnits (const juce::String& text);

// The layout that one fixed place of the window draws, remembered with the key it was made for.
struct WrappedTextCache
{
    juce::String key;
    juce::TextLayout layout;
    int layoutsMade = 0; // how often a layout was (re)built; lets callers see that the cache works
};

// Draws `text` wrapped by word into `area`, shrinking the font in 0.5 steps down to minFontHeight until it fits in
// maxLines lines, optionally balancing the lines to about equal widths. The layout is rebuilt only when one of the
// arguments changes.
void drawWrappedText (juce::Graphics& g, WrappedTextCache& cache, const juce::String& text,
                      juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour,
                      juce::Justification justification, int maxLines, float minFontHeight, bool balance);

// The font of `height` (style flags as juce::Font) shrunk so that `text` fits into maxWidth, never below minHeight.
juce::Font fontToFit (const juce::String& text, float maxWidth, float height, float minHeight, int style);
