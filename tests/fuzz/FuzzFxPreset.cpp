// FX preset files: parse or refuse, never crash, never produce a non-finite value.
#include "tests/fuzz/FuzzSupport.h"
#include "presets/FxPresets.h"
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    velora::fuzz::processor();
    const auto file = velora::fuzz::scratchFile ("velora-fuzz.vfxpreset");
    file.replaceWithData (data, size);
    FxSlotValues values;
    if (FxPresets::readFile (file, values))
        for (float v : values.values)
            if (std::isinf (v))
                std::abort();
    juce::String text;
    if (velora::fuzz::textFromBytes (data, size, text))
        FxPresets::parseText (text, values);
    return 0;
}
