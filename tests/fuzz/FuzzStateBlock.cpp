// Host state blocks from a project file the host hands back: whatever the bytes, restore either applies a valid tree or
// changes nothing, and never crashes.
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = velora::fuzz::processor();
    p.setStateInformation (data, (int) size);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    return 0;
}
