/*
 * Gives the editor text in which a character missing from the default sans-serif face is drawn by
 * another installed family. A font from VeloraText::font carries a FallbackTypeface, which cuts
 * each string into runs of one face and asks InstalledFonts, a cache over fontconfig, about
 * characters it has not met. EditorTypefaces keeps one such typeface per bold/italic combination,
 * all sharing one InstalledFonts. A typeface or the singleton calls InstalledFonts while holding
 * its own lock, so InstalledFonts must not call back into them. The free functions below round
 * numbers, measure, glue units to numbers, and shrink, wrap and cache text.
 */
#include "ui/controls/VeloraText.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
//======================================================================================================================
// Which installed families have a glyph for a character, asked of fontconfig: the system's own font matching knows
// every installed font and the characters each covers, which the framework's font list does not. Only families the
// framework itself can load are offered. Every answer is remembered: a name is drawn many times a second.
class InstalledFonts
{
public:
    // When fontconfig fails to start, charsetOf answers nullptr for each family, so covers says
    // true and all text stays with the default face. The loadable names are read once, here.
    InstalledFonts() : ready (FcInit() == FcTrue), loadable (juce::Font::findAllTypefaceNames()) {}

    ~InstalledFonts()
    {
        // Each non-null set is a reference taken by FcCharSetCopy in charsetOf and has to be given
        // back; null entries stand for families fontconfig does not know.
        for (auto& entry : charsets)
            if (entry.second != nullptr)
                FcCharSetDestroy (entry.second);
    }

    // Whether `family` has a glyph for c; true for a family fontconfig does not know (nothing better is known then).
    bool covers (const juce::String& family, juce::juce_wchar c)
    {
        const std::lock_guard<std::mutex> hold (lock);
        const auto* set = charsetOf (family);
        return set == nullptr || FcCharSetHasChar (set, (FcChar32) c);
    }

    // A family with a glyph for c: one already chosen for another character when it has one (a name in one script
    // keeps one family), else the first in fontconfig's order of closeness to `like`. Empty when none has one.
    juce::String familyFor (juce::juce_wchar c, const juce::String& like)
    {
        const std::lock_guard<std::mutex> hold (lock);
        // An empty answer is remembered too, so a character that no font has costs one search and
        // not one per repaint.
        if (auto it = chosen.find (c); it != chosen.end())
            return it->second;

        juce::String family;
        // Unlike in covers, a family without a character set does not count here: a glyph must be
        // known to exist before the family is reused.
        for (const auto& used : inUse)
            if (const auto* set = charsetOf (used); set != nullptr && FcCharSetHasChar (set, (FcChar32) c))
            {
                family = used;
                break;
            }
        if (family.isEmpty())
            family = search (c, like);
        if (family.isNotEmpty())
            inUse.addIfNotAlreadyThere (family);
        chosen.emplace (c, family);
        return family;
    }

private:
    static bool namesFamily (FcPattern* pattern, const juce::String& family)
    {
        // The pattern owns the string this points to, so it is copied for the comparison and not
        // freed. A font can carry several family names, hence the walk over the index.
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString (pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            if (juce::String::fromUTF8 ((const char*) name) == family)
                return true;
        return false;
    }

    // The characters of `family`'s regular face, or nullptr when fontconfig has no such family.
    const FcCharSet* charsetOf (const juce::String& family)
    {
        if (auto it = charsets.find (family); it != charsets.end())
            return it->second;

        FcCharSet* set = nullptr;
        if (ready)
        {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString (pattern, FC_FAMILY, (const FcChar8*) family.toRawUTF8());
            // Both substitutions have to run before the match; fontconfig expects a pattern
            // completed with the configured rules and the defaults.
            FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute (pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch (nullptr, pattern, &result))
            {
                FcCharSet* found = nullptr;
                // FcFontMatch returns the closest font even when the family is not installed, so
                // the name is checked before its characters are believed. The set belongs to the
                // match, destroyed just below; FcCharSetCopy takes a reference that outlives it.
                if (namesFamily (match, family) && FcPatternGetCharSet (match, FC_CHARSET, 0, &found) == FcResultMatch)
                    set = FcCharSetCopy (found);
                FcPatternDestroy (match);
            }
            FcPatternDestroy (pattern);
        }
        // A null result is stored as well, which spares a second match for an unknown family.
        charsets.emplace (family, set);
        return set;
    }

    // Walks the installed fonts from the closest to `like` outwards and returns the first scalable
    // one that has c and that the framework can load by name. Empty when there is none or
    // fontconfig did not start.
    juce::String search (juce::juce_wchar c, const juce::String& like)
    {
        if (! ready)
            return {};

        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString (pattern, FC_FAMILY, (const FcChar8*) like.toRawUTF8());
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar (wanted, (FcChar32) c);
        FcPatternAddCharSet (pattern, FC_CHARSET, wanted);
        // The pattern holds its own reference to the set by now, so this releases only the local
        // one.
        FcCharSetDestroy (wanted);
        FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);

        juce::String family;
        FcResult result = FcResultNoMatch;
        // FcFalse keeps the list untrimmed. Trimming drops fonts that add no new characters, and
        // one of those could be the only one the framework can load.
        if (FcFontSet* fonts = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result))
        {
            for (int i = 0; i < fonts->nfont && family.isEmpty(); ++i)
            {
                FcCharSet* set = nullptr;
                FcBool scalable = FcFalse;
                // The sort puts likely fonts first but does not promise that each has c, so
                // coverage is tested per font. Bitmap fonts are passed over.
                if (FcPatternGetCharSet (fonts->fonts[i], FC_CHARSET, 0, &set) != FcResultMatch
                    || ! FcCharSetHasChar (set, (FcChar32) c)
                    || FcPatternGetBool (fonts->fonts[i], FC_SCALABLE, 0, &scalable) != FcResultMatch || ! scalable)
                    continue;
                FcChar8* name = nullptr;
                // A font may list its family under several names, and the framework may know just
                // one of them.
                for (int k = 0; FcPatternGetString (fonts->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k)
                    if (const auto n = juce::String::fromUTF8 ((const char*) name); loadable.contains (n))
                    {
                        family = n;
                        break;
                    }
            }
            FcFontSetDestroy (fonts);
        }
        FcPatternDestroy (pattern);
        return family;
    }

    // Guards the two maps and inUse. It is not recursive: charsetOf and search run with it already
    // held and must not take it again.
    std::mutex lock;
    const bool ready;
    const juce::StringArray loadable;
    std::map<juce::String, FcCharSet*> charsets;
    std::unordered_map<juce::juce_wchar, juce::String> chosen;
    // Families already picked, oldest first, which is the order familyFor tries them in.
    juce::StringArray inUse;
};

//======================================================================================================================
// The default sans-serif typeface of one style with a fallback: each character is drawn by the default face when
// that has a glyph for it, else by the installed family InstalledFonts names for it, laid out in runs of one face.
// Glyph numbers carry the face in their top bits (the framework's faces number glyphs by character code, 21 bits).
// It goes by the default face's own family name: the framework keeps laid-out text and rendered glyphs by font name
// and style, and under the default font's name ("<Sans-Serif>") a text drawn before in the plain default font would
// be handed back with its boxes. A font of it that the framework restyles falls back to that family itself.
class FallbackTypeface : public juce::Typeface
{
public:
    FallbackTypeface (const juce::Font& defaultFont, std::shared_ptr<InstalledFonts> installedFonts)
        : juce::Typeface (defaultFont.getTypefacePtr()->getName(), defaultFont.getTypefaceStyle()),
          primary (defaultFont.getTypefacePtr()),
          installed (std::move (installedFonts))
    {
        // Slot 0 is the default face. faces and families run in parallel, so an index found in one
        // is valid in the other.
        faces.push_back (primary);
        families.add (primary->getName());
        // Settles ASCII up front: 0 means the default face draws it, -1 sends it through the
        // locked lookup. The table does not change afterwards, so faceIndexFor can read it without
        // the lock.
        for (juce::juce_wchar c = 0; c < 128; ++c)
            asciiFace[(size_t) c] = c < 32 || installed->covers (families[0], c) ? 0 : -1;
    }

    // Metrics come from the default face alone, so a line keeps its height and baseline when some
    // of its characters are borrowed from another family.
    float getAscent() const override { return primary->getAscent(); }
    float getDescent() const override { return primary->getDescent(); }
    float getHeightToPointsFactor() const override { return primary->getHeightToPointsFactor(); }
    bool isHinted() const override { return primary->isHinted(); }

    float getStringWidth (const juce::String& text) override
    {
        float width = 0.0f;
        forEachRun (text, [&width] (juce::Typeface& face, int, const juce::String& run)
        {
            width += face.getStringWidth (run);
        });
        return width;
    }

    // Yields one offset more than glyphs: a leading 0, then the right edge of each glyph. Each
    // run's own leading 0 is skipped and its offsets are shifted by the width so far: runs with 0,
    // 0.5, 1.0 and 0, 0.6 give 0, 0.5, 1.0, 1.6.
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        float x = 0.0f;
        xOffsets.add (0.0f);
        forEachRun (text, [&] (juce::Typeface& face, int index, const juce::String& run)
        {
            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            face.getGlyphPositions (run, runGlyphs, runOffsets);
            for (int i = 0; i < runGlyphs.size(); ++i)
            {
                // Face 1 with glyph 0x41 becomes 0x200041; the two glyph methods below take it
                // apart again. With at most 64 faces the index needs six bits, so the sign bit
                // stays clear.
                glyphs.add ((runGlyphs[i] & kGlyphMask) | (index << kFaceShift));
                xOffsets.add (x + runOffsets[i + 1]);
            }
            x += runOffsets.isEmpty() ? 0.0f : runOffsets.getLast();
        });
    }

    bool getOutlineForGlyph (int glyph, juce::Path& path) override
    {
        return faceAt (glyph >> kFaceShift)->getOutlineForGlyph (glyph & kGlyphMask, path);
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& t, float fontHeight) override
    {
        return faceAt (glyph >> kFaceShift)->getEdgeTableForGlyph (glyph & kGlyphMask, t, fontHeight);
    }

private:
    static constexpr int kFaceShift = 21, kGlyphMask = (1 << kFaceShift) - 1, kMaxFaces = 64;

    // Returns a counted pointer and not a reference, because the vector may reallocate when
    // another thread adds a face. An index out of range is clamped to an existing face.
    juce::Typeface::Ptr faceAt (int index)
    {
        const std::lock_guard<std::mutex> hold (lock);
        return faces[(size_t) juce::jlimit (0, (int) faces.size() - 1, index)];
    }

    // The face that draws c: 0, the default one, for what it has a glyph for and for what no installed font has.
    int faceIndexFor (juce::juce_wchar c)
    {
        if (c >= 0 && c < 128 && asciiFace[(size_t) c] >= 0)
            return asciiFace[(size_t) c];

        // Held through the whole lookup, so two threads meeting a new family cannot both append
        // it.
        const std::lock_guard<std::mutex> hold (lock);
        if (auto it = faceOf.find (c); it != faceOf.end())
            return it->second;

        int index = 0;
        if (! installed->covers (families[0], c))
        {
            const auto family = installed->familyFor (c, families[0]);
            index = family.isEmpty() ? 0 : families.indexOf (family);
            // -1 means the family is named but not loaded yet. Once kMaxFaces is reached it stays
            // -1, and the jmax below turns it into the default face.
            if (index < 0 && (int) faces.size() < kMaxFaces)
            {
                faces.push_back (juce::Font (family, getStyle(), 10.0f).getTypefacePtr());
                families.add (family);
                index = (int) faces.size() - 1;
            }
            index = juce::jmax (0, index);
        }
        // Remembering the index also keeps it stable, which forEachRun relies on and which keeps
        // glyph numbers already handed out valid.
        faceOf.emplace (c, index);
        return index;
    }

    // Calls visit once per longest stretch of characters sharing a face, in text order. With Latin
    // on face 0 and kana on face 1, two Latin letters, two kana and one Latin letter make three
    // runs.
    template <typename Visit>
    void forEachRun (const juce::String& text, Visit&& visit)
    {
        auto p = text.getCharPointer();
        while (! p.isEmpty())
        {
            const auto start = p;
            const int index = faceIndexFor (*p);
            // Tests the first character again and gets the same remembered index, so p moves on by
            // at least one and the outer loop ends.
            while (! p.isEmpty() && faceIndexFor (*p) == index)
                ++p;
            // The temporary pointer from faceAt keeps the face alive during the call, and the lock
            // is already released by then.
            visit (*faceAt (index), index, juce::String (start, p));
        }
    }

    const juce::Typeface::Ptr primary;
    const std::shared_ptr<InstalledFonts> installed;
    // Guards faces, families and faceOf. Faces are appended and not removed, because glyph numbers
    // refer to them by position.
    std::mutex lock;
    std::vector<juce::Typeface::Ptr> faces;
    juce::StringArray families;
    std::array<int, 128> asciiFace {};
    std::unordered_map<juce::juce_wchar, int> faceOf;
};

// The four styles' typefaces, made once and let go when the framework shuts down (with the faces they hold).
class EditorTypefaces : private juce::DeletedAtShutdown
{
public:
    ~EditorTypefaces() override { clearSingletonInstance(); }

    juce::Typeface::Ptr forStyle (int style)
    {
        // Bold is 1 and italic is 2, so s is 0 to 3 and indexes the array directly. Underline is
        // dropped here and set on the font instead.
        const int s = style & (juce::Font::bold | juce::Font::italic);
        const std::lock_guard<std::mutex> hold (lock);
        if (typefaces[(size_t) s] == nullptr)
            typefaces[(size_t) s] = new FallbackTypeface (juce::Font (10.0f, s), installed);
        return typefaces[(size_t) s];
    }

    // Shared ownership, so a typeface still held by some font after shutdown keeps its lookup
    // alive.
    const std::shared_ptr<InstalledFonts> installed = std::make_shared<InstalledFonts>();

    // The false lets getInstance create a new instance after the old one was deleted.
    JUCE_DECLARE_SINGLETON (EditorTypefaces, false)

private:
    std::mutex lock;
    std::array<juce::Typeface::Ptr, 4> typefaces;
};

JUCE_IMPLEMENT_SINGLETON (EditorTypefaces)
} // namespace

namespace VeloraText
{
juce::Font font (float height, int style)
{
    juce::Font f (EditorTypefaces::getInstance()->forStyle (style));
    // A font built from a typeface starts with a default height, and underline is not part of a
    // typeface, so both are set here.
    f.setHeight (height);
    if ((style & juce::Font::underlined) != 0)
        f.setUnderline (true);
    return f;
}

juce::Font withFallback (const juce::Font& f)
{
    if (f.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())   // another family, or one of ours already
        return f;
    auto fallback = font (f.getHeight(), f.getStyleFlags());
    // font() knows only height and style flags, so horizontal scale and kerning have to be carried
    // over or the text would change width.
    fallback.setHorizontalScale (f.getHorizontalScale());
    fallback.setExtraKerningFactor (f.getExtraKerningFactor());
    return fallback;
}

juce::String shownNumber (double value, int decimals)
{
    // The framework's and printf's own rounding takes an exact half to the even neighbour (54.5 -> 54).
    decimals = juce::jlimit (0, 9, decimals);
    const double scale = std::pow (10.0, decimals);
    // std::round takes a half away from zero: 54.5 with no decimals gives 55, and 12.25 with one
    // gives 122.5, then 123, then 12.3. snprintf then has no half left to decide.
    double rounded = std::round (value * scale) / scale;
    if (rounded == 0.0)
        rounded = 0.0;   // -0.04 shown with one place reads 0.0, not -0.0
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, rounded);
    return text;
}

// Follows the same rule as FallbackTypeface for the plain style: the default family when it covers
// c or fontconfig does not know it, else the chosen fallback. Empty when no family has c.
juce::String familyDrawing (juce::juce_wchar c)
{
    auto& fonts = *EditorTypefaces::getInstance()->installed;
    const auto primary = juce::Font (10.0f, juce::Font::plain).getTypefacePtr()->getName();
    return fonts.covers (primary, c) ? primary : fonts.familyFor (c, primary);
}

// Spans from the left edge of the first visible glyph box to the right edge of the last, so spaces
// at either end do not count. Blank text gives 0, which fontToFit checks before dividing.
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

        // The first box replaces the empty rectangle and is not joined to it; a union with its
        // origin would count leading spaces as ink.
        ink = any ? ink.getUnion (b) : b;
        any = true;
    }

    return any ? ink.getWidth() : 0.0f;
}

int styleFlagsOf (const juce::Font& f)
{
    // The same bits as juce::Font's style flags: bold and underlined gives 5. The result stays
    // within 0 to 7, so drawWrappedText can put it in its key as one digit.
    return (f.isBold() ? 1 : 0) | (f.isItalic() ? 2 : 0) | (f.isUnderlined() ? 4 : 0);
}
} // namespace VeloraText

//======================================================================================================================
juce::String glueNumbersToUnits (const juce::String& text)
{
    if (! text.containsChar (' '))
        return text;

    // Whole words that may not be parted from the number before them: "20 ms" is glued, while "3
    // sections" is not, as its word is "sections" and not "s".
    static const juce::StringArray units { "Hz", "kHz", "ms", "s", "dB", "%", "x", "Bar", "Bars", "Oct" };

    const int n = text.length();
    // Copied to an array because the scan looks back and ahead by index, and indexing a
    // juce::String walks it from the start.
    juce::Array<juce::juce_wchar> chars;
    chars.ensureStorageAllocated (n);

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        chars.add (p.getAndAdvance());

    auto isUnitChar = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isLetter (c) || c == '%'; };

    juce::String out;
    // A no-break space takes two bytes in UTF-8 where a space takes one; the 16 spare bytes cover
    // that many replacements before the string has to grow.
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

            // A digit right after the word means it is not a unit: in "5 x2" the space stays
            // breakable. Punctuation does not prevent gluing, so "10 Hz," is joined.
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

// Shrinks the font until the text fits, optionally evens out its lines, and keeps the result in
// the caller's cache. The cache holds one layout, so two texts sharing one would be laid out anew
// at each alternation. Text that does not fit even at minFontHeight is still drawn at that size.
void drawWrappedText (juce::Graphics& g, WrappedTextCache& cache, const juce::String& text,
                      juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour,
                      juce::Justification justification, int maxLines, float minFontHeight, bool balance)
{
    if (text.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    // Comes before the key is built, so a repaint elsewhere costs almost nothing and leaves the
    // cache as it is.
    if (! g.getClipBounds().intersects (area.getSmallestIntegerContainer()))
        return;

    // Takes the area's size but not its position, so text that only moves reuses its layout.
    // Colour belongs in it because the layout stores it. A new parameter that affects the layout
    // must be added here.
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

    // Steps down by half a unit, with the last step landing exactly on the minimum: from 13 with a
    // minimum of 12 it tries 13, 12.5 and 12. A minimum above the starting height leaves that
    // height unchanged.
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
        // Bisects for the narrowest width that needs no more than n lines, which evens out their
        // lengths. At a width of 200 the range is 80 to 200 and the first probe 140; if that wraps
        // further, 170 is next. Nine halvings leave a gap of about 0.23.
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

        // hi is the full width or a probe that kept the line count, whereas the last probe
        // computed has not been tried.
        layout = layoutAt (s, hi);
    }

    cache.key = key;
    cache.layout = std::move (layout);
    ++cache.layoutsMade;
    cache.layout.draw (g, area);
}

// Treats width as proportional to height and scales in one step, with one percent to spare: 120
// wide at height 15 for a limit of 100 gives 12.375. minHeight takes precedence, so the text may
// then still be wider than maxWidth.
juce::Font fontToFit (const juce::String& text, float maxWidth, float height, float minHeight, int style)
{
    auto f = VeloraText::font (height, style);
    const float w = VeloraText::inkWidth (f, text);

    if (w <= maxWidth || w <= 0.0f)
        return f;

    return VeloraText::font (juce::jmax (maxWidth * height / w * 0.99f, minHeight), style);
}
