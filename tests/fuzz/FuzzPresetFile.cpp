// Preset files from the user's folder or a download: the bounded reader refuses or parses, and a load never crashes.
#include "tests/fuzz/FuzzSupport.h"
#include "presets/PresetLibrary.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = velora::fuzz::processor();
    const auto file = velora::fuzz::scratchFile ("velora-fuzz.vprpreset");
    file.replaceWithData (data, size);
    juce::ignoreUnused (PresetLibrary::readPresetTree (file, false), PresetLibrary::readPresetTree (file, true));
    PresetLibrary::loadPresetFromFile (p, file);
    return 0;
}
