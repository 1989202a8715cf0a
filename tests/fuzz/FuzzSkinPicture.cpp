// Skin pictures from a folder anyone can fill: every byte string is either decoded within the size limits or skipped,
// and the title and knob preparation never reads outside the picture.
#include "tests/fuzz/FuzzSupport.h"
#include "ui/editor/Skins.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    velora::fuzz::processor();
    int width = 0, height = 0;
    VeloraSkin::readImageHeaderSize (data, size, width, height);
    for (const char* name : { "velora-fuzz-skin.png", "velora-fuzz-skin.jpg", "velora-fuzz-skin.gif" })
    {
        const auto file = velora::fuzz::scratchFile (name);
        file.replaceWithData (data, size);
        const auto image = VeloraSkin::loadSkinPicture (file);
        if (image.isValid())
        {
            if (image.getWidth() > 16384 || image.getHeight() > 16384)
                std::abort();
            juce::ignoreUnused (VeloraSkin::cleanAndPrepareTitleImage (image, 20),
                                VeloraSkin::cleanOuterCornersOnly (image, (size & 1) != 0));
        }
    }
    return 0;
}
