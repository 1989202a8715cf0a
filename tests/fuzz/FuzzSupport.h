#pragma once
// Shared pieces of the fuzz targets: one JUCE initialiser and one processor for the whole run (building a processor
// writes the preset library, far too slow per input), and text from raw bytes the way the system would hand it over.
#include <juce_audio_processors/juce_audio_processors.h>
#include <cstdint>
#include <cstdlib>
#include "core/VeloraReverb.h"

namespace velora::fuzz
{
inline VeloraReverbAudioProcessor& processor()
{
    // Never destroyed, like the processor: at exit the framework's shutdown list is already gone, and destroying the
    // initialiser after it frees that list a second time.
    static auto* init = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (init);
    static VeloraReverbAudioProcessor* p = []
    {
        // Never touch the real home folder.
        const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velora-fuzz-home");
        scratch.createDirectory();
        setenv ("HOME", scratch.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DOCUMENTS_DIR", scratch.getChildFile ("Documents").getFullPathName().toRawUTF8(), 1);
        return new VeloraReverbAudioProcessor();
    }();
    return *p;
}

// Text as the clipboard or a file reader would give it: valid UTF-8 only (a juce::String is always valid).
inline bool textFromBytes (const uint8_t* data, size_t size, juce::String& out)
{
    if (size > 400000)
        return false;
    if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int) size))
        return false;
    out = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    return true;
}

inline juce::File scratchFile (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}
} // namespace velora::fuzz
