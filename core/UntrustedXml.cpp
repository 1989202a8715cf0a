// The one door in front of the framework's XML parser for text from outside.
#include "core/UntrustedXml.h"

#include <cstring>

namespace UntrustedXml
{
namespace
{
// Markup declarations ("<!DOCTYPE", "<!ENTITY", ...) never appear in our documents; comments and CDATA do no harm.
bool declaresMarkup (const juce::String& text)
{
    for (int i = text.indexOf ("<!"); i >= 0; i = text.indexOf (i + 2, "<!"))
    {
        const auto rest = text.substring (i, i + 9);
        if (! rest.startsWith ("<!--") && ! rest.startsWith ("<![CDATA["))
            return true;
    }
    return false;
}

int digitValue (juce::juce_wchar c, bool hex) noexcept
{
    if (c >= '0' && c <= '9')
        return (int) (c - '0');
    return hex ? juce::CharacterFunctions::getHexDigitValue (c) : -1;
}
} // namespace

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (text.isEmpty() || declaresMarkup (text) || ! text.trimEnd().endsWithChar ('>')
        || ! nestingWithin (text, kMaxNesting) || ! processingInstructionsOnlyBeforeRoot (text)
        || ! referencesWellFormed (text))
        return nullptr;

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    if (xml == nullptr || document.getLastParseError().isNotEmpty())
        return nullptr;
    return xml;
}

bool referencesWellFormed (const juce::String& text)
{
    static constexpr const char* kNamed[] = { "amp;", "lt;", "gt;", "quot;", "apos;" };

    auto p = text.getCharPointer();
    auto startsWith = [&p] (const char* s) { return p.compareUpTo (juce::CharPointer_ASCII (s), (int) std::strlen (s)) == 0; };

    // Moves p past a comment or CDATA section that starts here and ends somewhere (the parser never reads a reference
    // inside one). One that never ends is read on like any other text.
    auto skipSection = [&p] (int openLength, const char* close) {
        const int at = (p + openLength).indexOf (juce::CharPointer_ASCII (close));
        if (at < 0)
            return false;
        p += openLength + at + (int) std::strlen (close);
        return true;
    };

    // Where the parser is: in text between tags (where it skips comments and CDATA sections), inside a start tag
    // (where it skips comments between attributes and reads references in quoted values), or inside any other markup
    // (an end tag, the XML declaration), which it reads to its '>' and where nothing is skipped here.
    enum class Place { text, startTag, otherMarkup };
    auto place = Place::text;
    juce::juce_wchar quote = 0;

    while (! p.isEmpty())
    {
        if (quote == 0 && place != Place::otherMarkup && startsWith ("<!--") && skipSection (4, "-->"))
            continue;
        if (place == Place::text && startsWith ("<![CDATA[") && skipSection (9, "]]>"))
            continue;

        const auto c = p.getAndAdvance();
        if (place == Place::text)
        {
            if (c == '<')
                place = (*p == '/' || *p == '?' || *p == '!') ? Place::otherMarkup : Place::startTag;
        }
        else if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '>')
        {
            place = Place::text;
        }
        else if (place == Place::startTag && (c == '"' || c == '\''))
        {
            quote = c;
        }

        if (c != '&')
            continue;

        bool named = false;
        for (const char* name : kNamed)
        {
            const auto length = (int) std::strlen (name);
            if (p.compareUpTo (juce::CharPointer_ASCII (name), length) == 0)
            {
                p += length;
                named = true;
                break;
            }
        }
        if (named)
            continue;

        if (*p != '#')
            return false;
        ++p;
        const bool hex = *p == 'x';
        if (hex)
            ++p;

        // The parser reads at most 8 hex or 12 decimal digits; a value past U+10FFFF stops the scan at once, so the
        // sum never overflows.
        const int maxDigits = hex ? 8 : 12;
        juce::uint32 value = 0;
        int digits = 0;
        for (int d = digitValue (*p, hex); d >= 0; d = digitValue (*p, hex))
        {
            if (++digits > maxDigits)
                return false;
            value = value * (hex ? 16u : 10u) + (juce::uint32) d;
            if (value > 0x10ffff)
                return false;
            ++p;
        }

        if (digits == 0 || *p != ';')
            return false;
        ++p;
        if (value == 0 || (value >= 0xd800 && value <= 0xdfff))
            return false;
    }
    return true;
}

bool nestingWithin (const juce::String& text, int maxDepth)
{
    auto p = text.getCharPointer();

    // Moves p past the next occurrence of the terminator (to the end when there is none).
    auto skipPast = [&p] (const char* terminator)
    {
        const int at = p.indexOf (juce::CharPointer_ASCII (terminator));
        if (at < 0)
        {
            p = p.findTerminatingNull();
            return;
        }
        p += at + (int) std::strlen (terminator);
    };

    int depth = 0;

    while (! p.isEmpty())
    {
        if (p.getAndAdvance() != '<')
            continue;

        const auto next = *p;

        if (next == '!')
        {
            if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
                skipPast ("-->");
            else if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
                skipPast ("]]>");
            else
                skipPast (">");
            continue;
        }

        if (next == '?')
        {
            skipPast ("?>");
            continue;
        }

        if (next == '/')
        {
            --depth;
            skipPast (">");
            continue;
        }

        // A start tag: find its end outside quoted attribute values; "/>" closes it at once.
        juce::juce_wchar quote = 0, last = 0;
        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                break;
            }
            last = c;
        }

        if (last != '/' && ++depth > maxDepth)
            return false;
    }

    return true;
}
} // namespace UntrustedXml
