#pragma once
// What a Save dialog makes of the name the user typed. The file written has the name typed, plus the preset's
// extension: a name is never shortened, and only an ending of a file type the product writes or reads (".txt",
// ".xml", a preset extension) is taken for one and replaced; "Vocal.dark", "Plate v1.B" and "Room.mp3" keep theirs
// as part of the name. A name no file can carry is refused with a sentence the dialog shows.
#include <juce_core/juce_core.h>

namespace SaveFileNames
{
// True when the text after the name's last dot is "txt", "xml" or a preset extension (any case). "Plate 1.5",
// "Vox v2.0 final" and "Room.mp3" have none.
bool hasTypedExtension (const juce::File& typed);

// The file a Save writes: `typed` when its extension is one of `keptExtensions` ("vprpreset;xml"), the name with its
// typed extension replaced by `extension`, or else the whole name with `extension` added.
juce::File withExtension (const juce::File& typed, const juce::String& extension, const juce::String& keptExtensions);

// Why the text typed in a Save dialog's name box names no file in the folder the dialog shows, in a sentence for
// the user; empty when it does. A folder separator ("a/b", "../x", "a\b") would save the preset in another folder,
// where the user preset menu never lists it.
juce::String whyNotSavableName (const juce::String& typedName);

// Why no preset can be saved as `file` (the final file, extension included), in a sentence for the user; empty when
// it can: a name of nothing but dots and blanks, a name beginning with a dot (a hidden file no Load dialog lists),
// or a file name longer than the file system takes (told as the number of characters to take off the name).
juce::String whyNotSavable (const juce::File& file);

// The longest file name (in UTF-8 bytes) the file systems the product runs on take.
inline constexpr int kMaxFileNameBytes = 255;
} // namespace SaveFileNames
