// Preset DNA texts pasted from the clipboard: decode or refuse, never crash; a decoded tree applies cleanly.
#include "tests/fuzz/FuzzSupport.h"
#include "presets/PresetDna.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = velora::fuzz::processor();
    juce::String text;
    if (! velora::fuzz::textFromBytes (data, size, text))
        return 0;
    const auto decoded = PresetDna::decode (text);
    if (decoded.form == PresetDna::Decoded::Form::fullForm)
        p.applyStateTree (decoded.state);
    return 0;
}
