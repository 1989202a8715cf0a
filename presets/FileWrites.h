#pragma once
// How the preset library writes a file: into a hidden temporary file beside it, moved over the target only once every
// byte is on disk, so a full disk, a blocked folder or a crash never leaves a preset half-written. A writer holds a
// lock on its temporary file until the move, so a later start can tell a leftover of a write that was killed (nobody
// holds it) from one another instance is writing right now, and removes only the leftovers.
#include <juce_core/juce_core.h>

namespace FileWrites
{
// Writes the bytes as `file`: false (the target as it was, no temporary file left) when they could not all be written.
bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& bytes);

// A hidden file of a short name beside `target` (".velora-saving-" + hex + ".tmp"), to write into before it replaces
// the target: a name derived from the target's (as the framework's temporary files are) would not fit beside a target
// whose name is already as long as the file system takes.
juce::File temporaryFileBeside (const juce::File& target);

// True for the names temporaryFileBeside gives.
bool isTemporaryFileName (const juce::String& fileName);

// Removes the temporary files directly in `folder` that a write killed before it finished left behind: only regular
// files of our names that no writer holds. Anything else, and anything in subfolders, stays.
void removeLeftoverTemporaryFiles (const juce::File& folder);
} // namespace FileWrites
