#include "presets/SaveFileNames.h"

namespace SaveFileNames
{
namespace
{
bool isPresetExtension (const juce::String& ext)
{
    return ext.equalsIgnoreCase ("vprpreset") || ext.equalsIgnoreCase ("vfxpreset");
}

// One to four ASCII letters or digits, the first a letter, the letters all of one case.
bool readsAsFileType (const juce::String& ext)
{
    if (ext.isEmpty() || ext.length() > 4 || ! juce::CharacterFunctions::isLetter (ext[0]))
        return false;
    for (auto c : ext)
        if (c > 127 || ! juce::CharacterFunctions::isLetterOrDigit (c))
            return false;
    return ext == ext.toLowerCase() || ext == ext.toUpperCase();
}
} // namespace

bool hasTypedExtension (const juce::File& typed)
{
    const auto name = typed.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    if (dot <= 0)
        return false; // no dot, or a name that only begins with one
    const auto ext = name.substring (dot + 1);
    return isPresetExtension (ext) || readsAsFileType (ext);
}

juce::File withExtension (const juce::File& typed, const juce::String& extension, const juce::String& keptExtensions)
{
    if (typed == juce::File())
        return typed;
    const auto ext = extension.trimCharactersAtStart (".");
    if (hasTypedExtension (typed))
        return typed.hasFileExtension (keptExtensions) ? typed : typed.withFileExtension (ext);
    return typed.getSiblingFile (typed.getFileName() + "." + ext);
}

juce::String whyNotSavable (const juce::File& file)
{
    const auto fileName = file.getFileName();
    const auto name = fileName.upToLastOccurrenceOf (".", false, false);
    if (name.removeCharacters (". \t").isEmpty())
        return "\"" + name + "\" is not a name a preset can be saved under. Type a name with letters or digits.";
    if (name.startsWithChar ('.'))
        return "A name beginning with a dot would be saved as a hidden file, which the Load dialog does not list. "
               "Type the name without the dot at the start.";
    const int bytes = (int) fileName.getNumBytesAsUTF8();
    if (bytes > kMaxFileNameBytes)
        return "The name is too long for a file: with its extension it takes " + juce::String (bytes)
               + " bytes, and a file name can hold " + juce::String (kMaxFileNameBytes) + ". Shorten it by "
               + juce::String (bytes - kMaxFileNameBytes) + " characters or more.";
    return {};
}
} // namespace SaveFileNames
