#include "ui/controls/VeloraText.h"

namespace VeloraText
{
juce::Font font (float height, int style)
{
    return juce::Font (height, style);
}

float inkWidth (const juce::Font& f, const juce::String& text)
{
    if (text.isEmpty())
        return 0.0f;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f, text, 0.0f, 0.0f);

    juce::Rectangle<float> ink;
    bool any = false;

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);

        if (glyph.isWhitespace())
            continue;

        const auto b = glyph.getBounds();

        if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f)
            continue;

        ink = any ? ink.getUnion (b) : b;
        any = true;
    }

    return any ? ink.getWidth() : 0.0f;
}

int styleFlagsOf (const juce::Font& f)
{
    return (f.isBold() ? 1 : 0) | (f.isItalic() ? 2 : 0) | (f.isUnderlined() ? 4 : 0);
}
} // namespace VeloraText

//======================================================================================================================
juce::String glueNumbersToUnits (const juce::String& text)
{
    if (! text.containsChar (' '))
        return text;

    static const juce::StringArray units { "Hz", "kHz", "ms", "s", "dB", "%", "x", "Bar", "Bars", "Oct" };

    const int n = text.length();
    juce::Array<juce::juce_wchar> chars;
    chars.ensureStorageAllocated (n);

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        chars.add (p.getAndAdvance());

    auto isUnitChar = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isLetter (c) || c == '%'; };

    juce::String out;
    out.preallocateBytes ((size_t) text.getNumBytesAsUTF8() + 16);

    for (int i = 0; i < chars.size(); ++i)
    {
        auto c = chars.getUnchecked (i);

        if (c == ' ' && i > 0 && chars.getUnchecked (i - 1) >= '0' && chars.getUnchecked (i - 1) <= '9')
        {
            int end = i + 1;

            while (end < chars.size() && isUnitChar (chars.getUnchecked (end)))
                ++end;

            juce::String word;

            for (int k = i + 1; k < end; ++k)
                word += juce::String::charToString (chars.getUnchecked (k));

            const bool digitFollows = end < chars.size() && chars.getUnchecked (end) >= '0'
                                      && chars.getUnchecked (end) <= '9';

            if (word.isNotEmpty() && ! digitFollows && units.contains (word)) // case-sensitive
                c = 0x00a0;
        }

        out += juce::String::charToString (c);
    }

    return out;
}

//======================================================================================================================
namespace
{
juce::TextLayout layoutAt (const juce::AttributedString& s, float width)
{
    juce::TextLayout layout;
    layout.createLayout (s, width);
    return layout;
}
} // namespace

void drawWrappedText (juce::Graphics& g, WrappedTextCache& cache, const juce::String& text,
                      juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour,
                      juce::Justification justification, int maxLines, float minFontHeight, bool balance)
{
    if (text.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    if (! g.getClipBounds().intersects (area.getSmallestIntegerContainer()))
        return;

    const juce::String key = text + "|" + juce::String (area.getWidth()) + "|" + juce::String (area.getHeight())
                             + "|" + juce::String (font.getHeight()) + "|"
                             + juce::String::charToString ((juce::juce_wchar) ('0' + VeloraText::styleFlagsOf (font)))
                             + "|" + colour.toString().toLowerCase() + "|" + juce::String (justification.getFlags())
                             + "|" + juce::String (maxLines) + "|" + juce::String (minFontHeight)
                             + (balance ? "|e" : "|g");

    if (key == cache.key)
    {
        cache.layout.draw (g, area);
        return;
    }

    juce::AttributedString s;
    s.append (glueNumbersToUnits (text), font, colour);
    s.setJustification (justification);
    s.setWordWrap (juce::AttributedString::byWord);

    float fh = font.getHeight();
    juce::TextLayout layout;

    for (;;)
    {
        s.setFont (font.withHeight (fh));
        layout = layoutAt (s, area.getWidth());

        const bool fits = layout.getNumLines() <= maxLines && layout.getHeight() <= area.getHeight() + 0.5f;

        if (fits || fh <= minFontHeight)
            break;

        fh = juce::jmax (fh - 0.5f, minFontHeight);
    }

    const int n = layout.getNumLines();

    if (balance && n >= 2)
    {
        float lo = 0.4f * area.getWidth(), hi = area.getWidth();
        float probe = 0.7f * area.getWidth();

        for (int step = 0; step < 9; ++step)
        {
            if (layoutAt (s, probe).getNumLines() > n)
                lo = probe;
            else
                hi = probe;

            probe = 0.5f * (lo + hi);
        }

        layout = layoutAt (s, hi);
    }

    cache.key = key;
    cache.layout = std::move (layout);
    ++cache.layoutsMade;
    cache.layout.draw (g, area);
}

juce::Font fontToFit (const juce::String& text, float maxWidth, float height, float minHeight, int style)
{
    auto f = VeloraText::font (height, style);
    const float w = VeloraText::inkWidth (f, text);

    if (w <= maxWidth || w <= 0.0f)
        return f;

    return VeloraText::font (juce::jmax (maxWidth * height / w * 0.99f, minHeight), style);
}
