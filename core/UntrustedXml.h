#pragma once
// XML text from outside (host state blocks, preset files, preset DNA, FX presets) reaches the framework's parser only
// through UntrustedXml::parse, which refuses first every form that parser is known to mishandle.
#include <juce_core/juce_core.h>

#include <memory>

namespace UntrustedXml
{
// Deepest element nesting a text from outside may have. Our documents nest two levels; the framework's parser
// recurses once per level, so a few ten thousand levels would overflow the stack.
inline constexpr int kMaxNesting = 32;

// The parsed document, or null. Refused before the framework's parser runs: markup declarations (a document type can
// define entities and name files to load), a text that does not end with a closed tag (the parser accepts a document
// cut off inside its last tag), nesting deeper than kMaxNesting, a processing instruction inside the root, and any
// '&' that does not begin a well-formed reference. Refused after it: anything the parser reports an error for.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

// True when no element of the text is nested deeper than maxDepth (a scan that never recurses).
bool nestingWithin (const juce::String& text, int maxDepth);

// True when every '&' of the text begins "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", or a character reference
// "&#" 1-12 decimal digits ";" or "&#x" 1-8 hex digits ";" that names a character (1 to U+10FFFF, no surrogate).
// The framework's parser steps one character past a character reference it cannot read without looking at what it
// steps over (past the end of the text for a final "&#x"), and reads a name it does not know ("&<a>...;") as markup
// in a string of its own, where the same step leaves the buffer. Inside a comment or a CDATA section an '&' is plain
// text (the parser skips both whole): the scan skips them where the parser does (a comment in text or between the
// attributes of a start tag, a CDATA section in text, never inside a quoted value) and checks every '&' elsewhere.
bool referencesWellFormed (const juce::String& text);
} // namespace UntrustedXml

namespace UntrustedXml
{
// JUCE 7.0.5's parser never returns on a processing instruction ("<?...?>") followed by text inside an element: it
// skips the instruction, meets the text, rewinds to before the instruction and starts over, forever. Our writers only
// put the XML declaration in front of the root element, so "<?" after the root's start means the text is not ours.
inline bool processingInstructionsOnlyBeforeRoot (const juce::String& text)
{
    for (int i = text.indexOfChar ('<'); i >= 0; i = text.indexOfChar (i + 1, '<'))
    {
        const auto next = text[i + 1];
        if (next != '?' && next != '!')
            return text.indexOf (i, "<?") < 0;
    }
    return true;
}
} // namespace UntrustedXml

namespace UntrustedXml
{
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no sequence cut short. The framework's own
// check lets overlong forms through, and its strings then copy more bytes than they allocated for such text.
inline bool isStrictUtf8 (const char* data, size_t size) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (data);
    size_t i = 0;
    while (i < size)
    {
        const unsigned c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned cp = 0, smallest = 0;
        if ((c & 0xe0) == 0xc0)      { extra = 1; cp = c & 0x1f; smallest = 0x80; }
        else if ((c & 0xf0) == 0xe0) { extra = 2; cp = c & 0x0f; smallest = 0x800; }
        else if ((c & 0xf8) == 0xf0) { extra = 3; cp = c & 0x07; smallest = 0x10000; }
        else                         return false;
        if (size - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned b = s[i + k];
            if ((b & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3f);
        }
        if (cp < smallest || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}
} // namespace UntrustedXml

namespace UntrustedXml
{
// Files saved as UTF-16 start with a byte-order mark (FF FE or FE FF). The framework converts such text safely
// (juce::String::createStringFromData); everything else must pass isStrictUtf8 first.
inline bool startsWithUtf16ByteOrderMark (const void* data, size_t size) noexcept
{
    const auto* b = static_cast<const unsigned char*> (data);
    return size >= 2 && ((b[0] == 0xff && b[1] == 0xfe) || (b[0] == 0xfe && b[1] == 0xff));
}
} // namespace UntrustedXml
