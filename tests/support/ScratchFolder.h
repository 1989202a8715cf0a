#pragma once

#include <juce_core/juce_core.h>

namespace velora::test
{
// A new folder under the temp directory that no other test process can pick. CTest runs the tests in parallel
// processes, and a name chosen by "first one that does not exist yet" is chosen by two of them at once; the first
// to finish then deletes the other's files.
inline juce::File uniqueScratchFolder (const juce::String& prefix)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + "-" + juce::Uuid().toString());
}
} // namespace velora::test
