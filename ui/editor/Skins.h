#pragma once
// Skins: a folder of PNG and JPEG pictures whose file names say which part of the editor each one replaces (the
// faceplate, knob faces and film strips, slider parts, section titles, algorithm banners and the FX LED photos).
// Everything here reads files a user dropped into a folder, so every picture is treated as outside input: files
// above a size cap are never read, the image header's dimensions are checked before anything is decoded, and a file
// that fails any step is skipped without a word. Whatever is not loaded is drawn in code.
#include <juce_gui_basics/juce_gui_basics.h>
#include <map>

#include "ui/controls/LfoDisplays.h"

namespace VeloraSkin
{
// A skin picture is at most a few megabytes; a bigger file is not read at all.
inline constexpr juce::int64 kMaxSkinFileBytes = 24 * 1024 * 1024;
// Largest side and pixel count accepted before decoding (a 128 x 12800 knob film strip fits easily; a picture that
// claims 60000 x 60000 in its header is refused before the decoder allocates anything).
inline constexpr int kMaxSkinImageSide = 16384;
inline constexpr juce::int64 kMaxSkinImagePixels = 16 * 1024 * 1024;

inline constexpr const char* kSkinFilePattern = "*.png;*.jpg;*.jpeg";
inline constexpr int kNumBanners = 22;

// The file's name without its extension, lower-cased, then trimmed ("Title_Main .png" gives "title_main").
juce::String fileKey (const juce::File& file);

// True for a ".png", ".jpg" or ".jpeg" file name, the extension compared ignoring case.
bool hasSkinPictureExtension (const juce::File& file);

// The picture files directly in the folder (no sub-folders), sorted by file name ignoring case (the exact name
// breaks ties), so that "the later file wins" means the same on every machine.
juce::Array<juce::File> listSkinFiles (const juce::File& folder);

// Banner number of an "algo_desc_N" / "algodesc_N" key: the integer the text after the last "_" starts with
// (leading blanks and one sign allowed, anything after the digits ignored, like C's atoi), without ever
// overflowing. Returns 1..22, or 0 when the key is not a banner key or the number is outside 1..22.
int bannerNumberForKey (const juce::String& key);

// Width and height read from a PNG (IHDR), JPEG (first SOFn frame header) or GIF (logical screen) header. False when
// the bytes are none of these or the header is cut short.
bool readImageHeaderSize (const void* data, size_t numBytes, int& width, int& height);

// Reads and decodes one skin picture: regular file, at most kMaxSkinFileBytes, read in one bounded read that must
// return the file's size (more than 4 bytes), header dimensions within the limits, then PNG, JPEG or GIF decoding.
// An invalid image for anything that fails.
juce::Image loadSkinPicture (const juce::File& file);

// Keys out a plain white or black background of a title picture and halves a large one while it is more than twice
// targetHeight tall and at least 97 pixels wide.
juce::Image cleanAndPrepareTitleImage (const juce::Image& source, int targetHeight);

// Clears the dark surroundings of a knob face (every frame of a vertical film strip masked to a circle) or the dark
// ends of each row of a slider part.
juce::Image cleanOuterCornersOnly (const juce::Image& source, bool isKnob);

// Every picture a skin folder provides, already prepared. Knob and slider slots follow the look-and-feel's order
// (VeloraWhiteBlueLookAndFeel::knobMain.. and ::sliderPreampThumb..).
struct SkinPictures
{
    juce::Image faceplate;
    juce::Image knobs[4];
    juce::Image sliders[4];
    juce::Image banners[kNumBanners];
    std::map<juce::String, juce::Image> titles;
    LfoLedOrbitalComponent::PhotoSet ledFx1, ledFx2;   // after the fallbacks to the generic set
    bool ledFx2HasOwnPhotos = false;                   // FX 2 has an off or on photo (else the LED reuses FX 1's)
    int picturesLoaded = 0;                            // files that decoded and matched a rule
};

// Reads every picture of the folder into its slot (the loader's key table, LED and slider fallbacks). A missing or
// empty folder gives an empty set.
SkinPictures loadSkinFolder (const juce::File& folder);
} // namespace VeloraSkin
