// Text in a script the window's own font has no glyphs for (a preset named in Japanese) is drawn from an installed
// font that has them, not as a row of empty boxes; text the own font can draw is drawn exactly as before.
#include <gtest/gtest.h>
#include "ui/controls/VeloraText.h"

namespace
{
juce::Image draw (const juce::String& text, const juce::Font& font)
{
    juce::Image image (juce::Image::RGB, 240, 40, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawSingleLineText (text, 4, 28);
    return image;
}

int inkPixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;
    return n;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Kanji, hiragana and katakana: "night", "no", "forest", "ho", "ru".
const juce::juce_wchar kJapanese[] = { 0x591c, 0x306e, 0x68ee, 0x30db, 0x30fc, 0x30eb };
} // namespace

// The default font alone draws every one of these characters as the same empty box; the editor's fonts draw each as
// a shape of its own, in every style, from an installed family that has them (Debian's fonts-vlgothic, which
// tools/install-deps.sh installs).
TEST (FontFallback, CharactersTheOwnFontLacksAreDrawnAsTheirOwnShapes)
{
    for (const auto c : kJapanese)
        ASSERT_TRUE (VeloraText::familyDrawing (c).isNotEmpty())
            << "no installed font draws U+" << juce::String::toHexString ((int) c)
            << ": install Debian's fonts-vlgothic (tools/install-deps.sh)";

    const juce::Font ownFont (24.0f, juce::Font::plain);
    const auto boxOfTheOwnFont = draw (juce::String::charToString (kJapanese[0]), ownFont);
    EXPECT_TRUE (samePixels (boxOfTheOwnFont, draw (juce::String::charToString (kJapanese[2]), ownFont)))
        << "the default font alone is expected to lack these glyphs (it draws one box for both)";

    for (const int style : { (int) juce::Font::plain, (int) juce::Font::bold, (int) juce::Font::italic })
    {
        SCOPED_TRACE (style);
        std::vector<juce::Image> shapes;
        for (const auto c : kJapanese)
        {
            shapes.push_back (draw (juce::String::charToString (c), VeloraText::font (24.0f, style)));
            EXPECT_GT (inkPixels (shapes.back()), 20) << juce::String::toHexString ((int) c);
            EXPECT_FALSE (samePixels (shapes.back(), boxOfTheOwnFont)) << juce::String::toHexString ((int) c);
        }
        for (size_t i = 0; i < shapes.size(); ++i)
            for (size_t j = i + 1; j < shapes.size(); ++j)
                EXPECT_FALSE (samePixels (shapes[i], shapes[j])) << i << " and " << j << " look alike";
    }
}

// Latin, Greek and the arrows the window uses stay with the own font, pixel for pixel, also beside Japanese in one
// line; the fallback only lengthens the line by the characters it draws.
TEST (FontFallback, TextTheOwnFontHasIsDrawnAsBefore)
{
    const auto ownFamily = juce::Font (12.0f, juce::Font::plain).getTypefacePtr()->getName();
    for (const auto c : { (juce::juce_wchar) 'a', (juce::juce_wchar) 0x03a6, (juce::juce_wchar) 0x25c4 })
        EXPECT_EQ (VeloraText::familyDrawing (c), ownFamily);

    for (const int style : { (int) juce::Font::plain, (int) juce::Font::bold })
        for (const auto* text : { "Velora Hall 12.5 kHz", "R&B <test> (5.9s max)",
                                  "\xce\xa6 Bell \xe2\x97\x84 \xe2\x96\xba" })
        {
            const auto s = juce::String::fromUTF8 (text);
            EXPECT_TRUE (samePixels (draw (s, VeloraText::font (17.0f, style)), draw (s, juce::Font (17.0f, style))))
                << text;
            EXPECT_FLOAT_EQ (VeloraText::font (17.0f, style).getStringWidthFloat (s),
                             juce::Font (17.0f, style).getStringWidthFloat (s)) << text;
        }

    // In a mixed line the Latin start is the own font's, and the line is as long as its two runs.
    const juce::String latin ("Hall ");
    const auto japanese = juce::String::charToString (kJapanese[0]) + juce::String::charToString (kJapanese[2]);
    const auto f = VeloraText::font (17.0f, juce::Font::plain);
    const auto mixed = draw (latin + japanese, f), start = draw (latin, f);
    const juce::Rectangle<int> latinPart (0, 0, 4 + (int) std::floor (juce::Font (17.0f, 0).getStringWidthFloat ("Hall")), 40);
    EXPECT_TRUE (samePixels (mixed.getClippedImage (latinPart), start.getClippedImage (latinPart)));
    EXPECT_NEAR (f.getStringWidthFloat (latin + japanese),
                 f.getStringWidthFloat (latin) + f.getStringWidthFloat (japanese), 0.01f);
    EXPECT_GT (inkPixels (mixed), inkPixels (start) + 40);

    // The framework's own fonts (buttons, menus, alerts) take the same fallback; other families stay as they are.
    const juce::Font frameworkFont (17.0f);
    EXPECT_FALSE (samePixels (draw (japanese, VeloraText::withFallback (frameworkFont)), draw (japanese, frameworkFont)));
    const juce::Font mono (juce::Font::getDefaultMonospacedFontName(), 17.0f, juce::Font::plain);
    EXPECT_EQ (VeloraText::withFallback (mono).getTypefacePtr(), mono.getTypefacePtr());
}
