#include "presets/SaveFileNames.h"

namespace SaveFileNames
{
namespace
{
// The endings a Save replaces: the two preset extensions, and the text and XML files people save presets as.
bool isKnownFileType (const juce::String& ext)
{
    for (const char* known : { "vprpreset", "vfxpreset", "txt", "xml" })
        if (ext.equalsIgnoreCase (known))
            return true;
    return false;
}

// "1 character", "3 characters".
juce::String characters (int n)
{
    return juce::String (n) + (n == 1 ? " character" : " characters");
}
} // namespace

bool hasTypedExtension (const juce::File& typed)
{
    const auto name = typed.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    if (dot <= 0)
        return false; // no dot, or a name that only begins with one
    return isKnownFileType (name.substring (dot + 1));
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

juce::String whyNotSavableName (const juce::String& typedName)
{
    if (typedName.containsAnyOf ("/\\"))
        return "A name cannot contain \"/\" or \"\\\": they separate folders, and the preset would be saved in "
               "another folder than the one shown. Type the name without them; to save in another folder, open it "
               "in the list first.";
    return {};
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

    // Counted the way the user shortens it, character by character from the end: a letter may take up to four
    // bytes of the file system's limit.
    const int bytes = (int) fileName.getNumBytesAsUTF8();
    if (bytes > kMaxFileNameBytes)
    {
        const auto extension = fileName.substring (name.length());
        int kept = name.length();
        while (kept > 0 && (int) (name.substring (0, kept) + extension).getNumBytesAsUTF8() > kMaxFileNameBytes)
            --kept;
        return "The name is too long to be saved as a file. Shorten it by " + characters (name.length() - kept) + ".";
    }
    return {};
}
} // namespace SaveFileNames
