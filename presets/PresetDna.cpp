/*
 * Turns a parameter tree into one line of text and back. Encoding writes the tree as XML with the
 * preset name on its root, compresses it, and puts the Base64 behind a prefix and a readable
 * summary. Decoding checks size and UTF-8 first, then splits the text at its dashes: six digits
 * closed by a further dash make a short form, otherwise what follows the third dash is unpacked
 * stage by stage, and a failed stage yields an invalid Decoded. Callers apply the result.
 */
#include "presets/PresetDna.h"
#include "core/AlgorithmTables.h"
#include "core/ParameterIds.h"
#include "core/NumberText.h"
#include "core/UntrustedXml.h"
#include <cmath>
#include <cstring>

namespace PresetDna
{
namespace
{
    double readParamValue (const juce::ValueTree& state, const juce::Identifier& id, double fallback)
    {
        for (const auto& child : state)
            if (child.getProperty ("id").toString() == id.toString())
                return NumberText::fromVar (child.getProperty ("value")).value_or (fallback);
        return fallback;
    }

    // Clamped before the cast because converting an out-of-range double to int is undefined; NaN
    // and infinity take the fallback. 2.9 becomes 2.
    int truncatedParam (const juce::ValueTree& state, const char* id, double fallback)
    {
        const auto v = readParamValue (state, id, fallback);
        return static_cast<int> (std::isfinite (v) ? juce::jlimit (-1000.0, 1000.0, v) : fallback);
    }

    // ASCII digits only: decodeShortForm() subtracts '0' from each character and relies on getting
    // 0 to 9.
    bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

    int base64Value (juce::juce_wchar c) noexcept
    {
        if (c >= 'A' && c <= 'Z') return static_cast<int> (c - 'A');
        if (c >= 'a' && c <= 'z') return static_cast<int> (c - 'a') + 26;
        if (c >= '0' && c <= '9') return static_cast<int> (c - '0') + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    }

    // d2 and d3 are the dashes on either side of the name. "QUARN-VR1-Hall-100205-" has them at 9
    // and 14, so the name is "Hall" and the pairs at 15, 17 and 19 read 10, 2 and 5.
    Decoded decodeShortForm (const juce::String& text, int d2, int d3)
    {
        Decoded d;
        d.form = Decoded::Form::shortForm;
        // The caller checked that the six characters are digits.
        auto pair = [&text] (int at) { return (int) (text[at] - '0') * 10 + (int) (text[at + 1] - '0'); };
        d.algorithmNumber = pair (d3 + 1);
        d.preampModel = pair (d3 + 3);
        d.fxNumber = pair (d3 + 5);
        d.name = text.substring (d2 + 1, d3);
        if (d.name.isEmpty())
            d.name = "Vault Preset";
        return d;
    }

    Decoded decodeFullForm (const juce::String& payloadText)
    {
        juce::MemoryBlock compressed;
        if (! decodeBase64Strict (payloadText.trim(), compressed))
            return {};

        juce::MemoryBlock inflated;
        if (! inflateBounded (compressed.getData(), compressed.getSize(), kMaxInflatedBytes, inflated))
            return {};

        juce::String xmlText;
        if (! utf8TextUpToZero (inflated, xmlText))
            return {};

        auto xml = UntrustedXml::parse (xmlText);
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (kStateType))
            return {};

        // A parameter value that is not a finite number would reach the parameters as NaN or infinity.
        for (auto* child : xml->getChildIterator())
            if (child->hasAttribute ("value") && ! isFiniteNumberText (child->getStringAttribute ("value")))
                return {};

        Decoded d;
        // Taken off the root before the tree is built, so the name does not end up as a property
        // of the parameter state.
        d.name = xml->getStringAttribute (kPresetNameAttribute).trim();
        xml->removeAttribute (kPresetNameAttribute);
        // replaceState adopts the new tree's type, so a root written in other letter case is given the exact one.
        xml->setTagName (kStateType);
        d.state = juce::ValueTree::fromXml (*xml);

        if (! d.state.isValid())
            return {};

        d.form = Decoded::Form::fullForm;
        return d;
    }
}

juce::String Decoded::displayName() const
{
    if (form == Form::fullForm && name.isEmpty())
        return "DNA: Custom Patch";
    return "DNA: " + name;
}

// Keeps prefixes from piling up: a pasted sound shown as "DNA: Hall" is encoded as "Hall" and
// shows as "DNA: Hall" again after the next paste.
juce::String cleanedPresetName (const juce::String& presetName)
{
    return presetName.trim()
                     .replace ("User: ", "", true)
                     .replace ("DNA: ", "", true)
                     .trim();
}

juce::String encodeState (const juce::ValueTree& state, const juce::String& presetName)
{
    if (! state.isValid())
        return {};

    auto xml = state.createXml();
    if (xml == nullptr)
        return {};

    const auto name = cleanedPresetName (presetName);
    if (name.isNotEmpty())
        xml->setAttribute (kPresetNameAttribute, name);

    // The summary counts algorithms from 1 across the banks, so algo 0 with the bank switch on
    // gives kAlgorithmsPerBank + 1. decode() skips this summary in a full form; the payload alone
    // carries the sound.
    const auto algorithmNumber = kAlgorithmsPerBank * (readParamValue (state, ParamId::algoBank, 0.0) > 0.5 ? 1 : 0)
                               + juce::jlimit (0, kAlgorithmsPerBank - 1, truncatedParam (state, ParamId::algo, 0.0)) + 1;
    const auto preamp = juce::jlimit (0, 99, truncatedParam (state, ParamId::preampModel, 0.0));
    // 0 means the effect is off, so types are shifted up by one; the limit of 98 keeps the result
    // within two digits.
    const auto fxNumber = readParamValue (state, ParamId::fxEnabled, 0.0) > 0.5
                            ? juce::jlimit (0, 98, truncatedParam (state, ParamId::fxType, 0.0)) + 1
                            : 0;

    const auto xmlText = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    // The inner scope makes sure the zlib stream is complete before its bytes are encoded below.
    // Window bits of 15 give the zlib header that inflateBounded() expects, and the zero byte
    // marks where utf8TextUpToZero() stops.
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, 9, 15);
        zlib.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
        zlib.writeByte (0);
        zlib.flush();
    }

    return juce::String (kPrefix)
         + juce::String::formatted ("A%02dP%02dF%02d", algorithmNumber, preamp, fxNumber)
         + "-"
         + juce::Base64::toBase64 (compressed.getData(), compressed.getDataSize());
}

Decoded decode (const juce::String& rawText)
{
    // Clipboard text reaches us unchecked, of any length, and may hold broken UTF-8, which the framework's string
    // functions read past the end of: its length and then its bytes are checked before anything else reads it.
    const auto rawBytes = std::strlen (rawText.toRawUTF8());
    if (rawBytes > kMaxTextBytes || ! UntrustedXml::isStrictUtf8 (rawText.toRawUTF8(), rawBytes))
        return {};

    const auto text = rawText.trim();

    if (! text.startsWithIgnoreCase (kPrefix))
        return {};

    // The prefix itself holds the first two dashes, at 5 and 9; d3 ends the name or summary field,
    // and d4 exists only if another dash follows.
    const int d1 = text.indexOfChar ('-');
    const int d2 = d1 >= 0 ? text.indexOfChar (d1 + 1, '-') : -1;
    const int d3 = d2 >= 0 ? text.indexOfChar (d2 + 1, '-') : -1;
    const int d4 = d3 >= 0 ? text.indexOfChar (d3 + 1, '-') : -1;

    // Seven places from d3 to d4 leave room for exactly six characters. A valid full form cannot
    // match, as Base64 has no dash; six characters that are not all digits fall through and are
    // refused there because of that dash.
    if (d3 > 0 && d4 == d3 + 7)
    {
        bool allDigits = true;
        for (int i = d3 + 1; i < d4; ++i)
            allDigits = allDigits && isDigit (text[i]);

        if (allDigits)
            return decodeShortForm (text, d2, d3);
    }

    if (d3 < 0)
        return {};

    return decodeFullForm (text.substring (d3 + 1));
}

bool decodeBase64Strict (const juce::String& text, juce::MemoryBlock& out)
{
    out.reset();
    const int n = text.length();

    if (n == 0 || n % 4 != 0)
        return false;

    juce::MemoryOutputStream bytes (static_cast<size_t> (n / 4 * 3));
    auto p = text.getCharPointer();

    for (int i = 0; i < n; i += 4)
    {
        int v[4];
        int padding = 0;

        for (int k = 0; k < 4; ++k)
        {
            const auto c = p.getAndAdvance();

            if (c == '=')
            {
                // Padding only in the last two places of the last quad, and nothing but padding after it.
                if (i + 4 != n || k < 2)
                    return false;
                v[k] = 0;
                ++padding;
                continue;
            }

            if (padding > 0)
                return false;

            v[k] = base64Value (c);
            if (v[k] < 0)
                return false;
        }

        // Four six-bit values make 24 bits, cut into three bytes; each '=' drops one from the end.
        // "TWE=" gives 19, 22, 4 and 0, which is 0x4D6100, and so the two bytes 0x4D 0x61.
        const auto triple = (static_cast<juce::uint32> (v[0]) << 18) | (static_cast<juce::uint32> (v[1]) << 12)
                          | (static_cast<juce::uint32> (v[2]) << 6) | static_cast<juce::uint32> (v[3]);
        bytes.writeByte (static_cast<char> ((triple >> 16) & 0xff));
        if (padding < 2) bytes.writeByte (static_cast<char> ((triple >> 8) & 0xff));
        if (padding < 1) bytes.writeByte (static_cast<char> (triple & 0xff));
    }

    out = bytes.getMemoryBlock();
    return true;
}

// A small input can inflate about a thousandfold, so the total is checked before each chunk is
// appended and out never grows past maxBytes. Exactly maxBytes is accepted.
bool inflateBounded (const void* data, size_t size, size_t maxBytes, juce::MemoryBlock& out)
{
    out.reset();
    juce::MemoryInputStream source (data, size, false);
    juce::GZIPDecompressorInputStream zlib (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);

    char chunk[kInflateChunkBytes];
    size_t total = 0;

    for (;;)
    {
        const int got = zlib.read (chunk, kInflateChunkBytes);
        if (got <= 0)
            break;

        total += static_cast<size_t> (got);
        if (total > maxBytes)
        {
            out.reset();
            return false;
        }

        out.append (chunk, static_cast<size_t> (got));
    }

    return true;
}

bool utf8TextUpToZero (const juce::MemoryBlock& bytes, juce::String& text)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t length = 0;
    while (length < bytes.getSize() && data[length] != 0)
        ++length;

    if (length > 0 && ! UntrustedXml::isStrictUtf8 (data, length))   // overlong forms overrun the framework's strings
        return false;

    text = juce::String::fromUTF8 (data, static_cast<int> (length));
    return true;
}

bool isFiniteNumberText (const juce::String& text)
{
    const auto value = NumberText::parse (text);
    return value.has_value() && std::isfinite (*value);
}

juce::String shareName (const juce::String& currentPresetName)
{
    const auto name = cleanedPresetName (currentPresetName);
    return name.isEmpty() ? juce::String ("Custom Velora Patch") : name;
}

// Base64 may hold '+', '/' and '='. Left as it is, a '+' in a query is commonly read as a space,
// which would spoil the payload; escaped it travels as %2B.
juce::String shareLink (const juce::String& dnaText, const juce::String& currentPresetName)
{
    // Brackets are escaped too, so nothing of the user's text reaches the browser unescaped but letters, digits
    // and "_-.~".
    return juce::String (kShareSiteAddress) + "/?preset=" + juce::URL::addEscapeChars (dnaText, true, false)
         + "&name=" + juce::URL::addEscapeChars (shareName (currentPresetName), true, false);
}
} // namespace PresetDna

// copyState() brings the tree up to date with the parameters and returns a copy, so encoding works
// on a snapshot.
juce::String encodeQuarnPresetDna (juce::AudioProcessorValueTreeState& tree, const juce::String& presetName)
{
    return PresetDna::encodeState (tree.copyState(), presetName);
}
