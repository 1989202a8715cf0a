// Skin folders: which file fills which slot, how pictures are prepared, and that hostile or broken files are skipped.
// Every picture is generated here.
#include <cstring>
#include "tests/support/EditorFixture.h"
#include "tests/support/ScratchFolder.h"
#include "ui/editor/Skins.h"
#include "presets/PresetLibrary.h"

#include <filesystem>
#include <functional>

using editor_test::EditorFixture;
using LAF = VeloraWhiteBlueLookAndFeel;

namespace
{
using PixelFn = std::function<juce::Colour (int x, int y)>;

// Fills the image one pixel at a time from a function of its coordinates, so a test can state
// exactly which pixel has which colour. With opaque colours the ARGB image gives back the same
// channel values it was given, which the alpha and edge checks below build on.
juce::Image makeImage (int w, int h, const PixelFn& fn)
{
    juce::Image img (juce::Image::ARGB, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelAt (x, y, fn (x, y));
    return img;
}

juce::Image solid (int w, int h, juce::Colour c) { return makeImage (w, h, [c] (int, int) { return c; }); }

// The ASSERT macros in here only leave this helper. The calling test is marked as failed but
// carries on with its next line, so a picture that could not be written may cause further failures
// after the first one.
void writePicture (const juce::File& file, const juce::Image& img, bool jpeg = false)
{
    // A juce::FileOutputStream opened on an existing file writes at its end. Without the delete, a
    // second picture written under the same name would land behind the first one's bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    if (jpeg)
    {
        juce::JPEGImageFormat f;
        f.setQuality (0.95f);
        ASSERT_TRUE (f.writeImageToStream (img, out));
    }
    else
    {
        juce::PNGImageFormat f;
        ASSERT_TRUE (f.writeImageToStream (img, out));
    }
}

// Stores the bytes exactly as given, without an encoder, so that cut or altered picture files can
// be put on disk.
void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.deleteFile();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

juce::MemoryBlock pngBytes (const juce::Image& img)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (img, out);
    return out.getMemoryBlock();
}

// Owns a scratch folder for the length of one test: the constructor creates it and the destructor
// deletes it with all its contents, also when an ASSERT ends the test early.
class TempFolder
{
public:
    TempFolder()
        : folder (velora::test::uniqueScratchFolder ("velora-skin-test"))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }
    // Only builds the path; nothing is created on disk until a caller writes to the returned file.
    juce::File operator[] (const char* name) const { return folder.getChildFile (name); }
    juce::File folder;
};

// All three are opaque and have at least one strong channel, so the dark-pixel and
// white-background rules tested below leave them alone.
const juce::Colour kRed (0xffcc2020), kBlue (0xff2040dd), kGreen (0xff20aa40);
} // namespace

//======================================================================================================================
TEST (SkinKeys, FileKeyIsLowerCasedAndTrimmed)
{
    // The space sits before the dot, so trimming has to happen after the extension is removed:
    // "Title_Main .png" becomes "Title_Main " and only then "title_main".
    EXPECT_EQ (VeloraSkin::fileKey (juce::File ("/x/Title_Main .png")), "title_main");
    EXPECT_EQ (VeloraSkin::fileKey (juce::File ("/x/FACEPLATE.PNG")), "faceplate");
    EXPECT_TRUE (VeloraSkin::hasSkinPictureExtension (juce::File ("/x/a.JpEg")));
    EXPECT_FALSE (VeloraSkin::hasSkinPictureExtension (juce::File ("/x/a.gif")));
}

TEST (SkinKeys, BannerNumbersAreRangeCheckedWithoutOverflow)
{
    // A result of 0 means that the key names no banner, so valid numbers start at 1. Text after
    // the digits is ignored (7abc gives 7), leading zeros and a plus sign are accepted, and extra
    // words before the last underscore do not hide the number (big_12 gives 12). As for wrapping,
    // 4294967297 is 2^32 + 1 and would come out as 1 in 32 bits.
    const struct { const char* key; int number; } cases[] = {
        { "algo_desc_1", 1 }, { "algo_desc_22", 22 }, { "algodesc_07", 7 }, { "algo_desc_7abc", 7 },
        { "algo_desc_0", 0 }, { "algo_desc_23", 0 }, { "algo_desc_x", 0 }, { "algo_desc_", 0 },
        { "algo_desc_-3", 0 }, { "algo_desc_+5", 5 },
        // atoi would overflow (undefined behaviour) here; a wrapped value could land inside 1..22.
        { "algo_desc_4294967297", 0 }, { "algo_desc_99999999999999999999999", 0 },
        { "algo_desc_big_12", 12 }, { "title_main", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VeloraSkin::bannerNumberForKey (c.key), c.number) << c.key;
}

TEST (SkinKeys, ListingIsSortedIgnoringCaseAndMatchesExtensionsIgnoringCase)
{
    TempFolder t;
    // The contents are no pictures at all: the listing goes by extension and leaves the decoding,
    // and the refusal of broken files, to the loader.
    for (auto* name : { "b.PNG", "A.jpg", "c.jpeg", "notes.txt", "d.gif" })
        t[name].replaceWithText ("x");
    // A folder whose name ends in .png must not be listed as a file.
    t["sub.png"].createDirectory();

    juce::StringArray names;
    for (const auto& f : VeloraSkin::listSkinFiles (t.folder))
        names.add (f.getFileName());
    EXPECT_EQ (names.joinIntoString (","), "A.jpg,b.PNG,c.jpeg");
}

//======================================================================================================================
TEST (SkinPictures, HeaderDimensionsAreReadBeforeDecoding)
{
    int w = 0, h = 0;
    // Width and height differ here and in the JPEG below, so a reader that swapped the two would
    // be noticed.
    const auto png = pngBytes (solid (37, 11, kRed));
    ASSERT_TRUE (VeloraSkin::readImageHeaderSize (png.getData(), png.getSize(), w, h));
    EXPECT_EQ (w, 37);
    EXPECT_EQ (h, 11);

    juce::MemoryOutputStream jpegOut;
    juce::JPEGImageFormat().writeImageToStream (solid (21, 9, kRed), jpegOut);
    ASSERT_TRUE (VeloraSkin::readImageHeaderSize (jpegOut.getData(), jpegOut.getDataSize(), w, h));
    EXPECT_EQ (w, 21);
    EXPECT_EQ (h, 9);

    // A PNG has its width in bytes 16 to 19 and its height in bytes 20 to 23. Twenty bytes
    // therefore hold the whole width but nothing of the height, and half a size must not count as
    // success.
    EXPECT_FALSE (VeloraSkin::readImageHeaderSize (png.getData(), 20, w, h));   // cut inside the header
    // 27 is the length of the text without its terminating zero.
    EXPECT_FALSE (VeloraSkin::readImageHeaderSize ("plain text here, no picture", 27, w, h));
}

TEST (SkinPictures, AGifWhoseImageIsLargerThanItsScreenIsMeasuredByTheImage)
{
    // A 1 x 1 screen announcing a 65535 x 65535 image: the decoder would allocate the image's size (16 GiB).
    const unsigned char gif[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff,
                                  0x21, 0xf9, 4, 1, 0, 0, 0, 0,
                                  0x2c, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 2, 2, 0x44, 1, 0, 0x3b };
    int w = 0, h = 0;
    ASSERT_TRUE (VeloraSkin::readImageHeaderSize (gif, sizeof (gif), w, h));
    EXPECT_EQ (w, 65535);
    EXPECT_EQ (h, 65535);

    TempFolder t;
    const auto file = t.folder.getChildFile ("knob_main.gif");
    // The same bytes go through the file loader too, because measuring the size correctly is not
    // enough: the loader also has to turn the picture down.
    ASSERT_TRUE (file.replaceWithData (gif, sizeof (gif)));
    EXPECT_FALSE (VeloraSkin::loadSkinPicture (file).isValid());

    // A 1 x 1 image whose LZW code size (66) would make the decoder clear a table far past its end.
    unsigned char badCodeSize[sizeof (gif)];
    std::memcpy (badCodeSize, gif, sizeof (gif));
    // Offsets 32 to 35 are the image's width and height, low byte first, so 1, 0, 1, 0 makes it 1
    // x 1 and the size no longer gives a reason to refuse it. Offset 37 is the LZW code size, 0x42
    // = 66. Any change to the array above that moves these bytes must move the offsets too.
    badCodeSize[32] = 1; badCodeSize[33] = 0; badCodeSize[34] = 1; badCodeSize[35] = 0; badCodeSize[37] = 0x42;
    // The header reader itself refuses this one, although the dimensions are fine.
    EXPECT_FALSE (VeloraSkin::readImageHeaderSize (badCodeSize, sizeof (badCodeSize), w, h));
    ASSERT_TRUE (file.replaceWithData (badCodeSize, sizeof (badCodeSize)));
    EXPECT_FALSE (VeloraSkin::loadSkinPicture (file).isValid());
}

TEST (SkinPictures, BrokenOversizedAndHostileFilesAreSkipped)
{
    TempFolder t;
    // An intact picture from which most of the broken files below are made. It is loaded first to
    // show that the loader accepts it as it is, so a later refusal is down to the damage.
    const auto good = pngBytes (solid (8, 8, kRed));

    writeBytes (t["good.png"], good);
    EXPECT_TRUE (VeloraSkin::loadSkinPicture (t["good.png"]).isValid());

    // Cut in the middle of the data.
    writeBytes (t["truncated.png"], juce::MemoryBlock (good.getData(), good.getSize() / 2));
    EXPECT_FALSE (VeloraSkin::loadSkinPicture (t["truncated.png"]).isValid());

    // A JPEG cut short, and one whose data after the header is garbage: libjpeg errors must not end the process.
    juce::MemoryOutputStream jpegOut;
    juce::JPEGImageFormat().writeImageToStream (solid (64, 64, kRed), jpegOut);
    const auto jpeg = jpegOut.getMemoryBlock();
    writeBytes (t["ok.jpg"], jpeg);
    EXPECT_TRUE (VeloraSkin::loadSkinPicture (t["ok.jpg"]).isValid());
    writeBytes (t["cut.jpg"], juce::MemoryBlock (jpeg.getData(), jpeg.getSize() / 3));
    EXPECT_FALSE (VeloraSkin::loadSkinPicture (t["cut.jpg"]).isValid());
    juce::MemoryBlock scrambled (jpeg);
    // The first half stays as encoded. The rest becomes a fixed pattern, the index times 37 cut to
    // one byte (index 100 gives 3700 mod 256 = 116), so every run feeds the decoder the same
    // bytes.
    for (size_t i = jpeg.getSize() / 2; i < jpeg.getSize(); ++i)
        static_cast<uint8_t*> (scrambled.getData())[i] = (uint8_t) (i * 37);
    writeBytes (t["scrambled.jpg"], scrambled);
    (void) VeloraSkin::loadSkinPicture (t["scrambled.jpg"]);   // whatever libjpeg makes of it, we are still here

    // Four bytes or fewer.
    writeBytes (t["tiny.png"], juce::MemoryBlock (good.getData(), 4));
    EXPECT_FALSE (VeloraSkin::loadSkinPicture (t["tiny.png"]).isValid());

    // A valid signature followed by garbage.
    juce::MemoryBlock corrupt (good.getData(), 8);
    corrupt.append ("garbage garbage garbage garbage garbage", 39);
    writeBytes (t["corrupt.png"], corrupt);
    EXPECT_FALSE (VeloraSkin::loadSkinPicture (t["corrupt.png"]).isValid());

    // A header that claims 60000 x 60000 pixels: refused before the decoder allocates 14 GB.
    juce::MemoryBlock huge (good);
    auto* b = static_cast<uint8_t*> (huge.getData());
    // Offsets 16 and 20 are the PNG's width and height, stored high byte first: 00 00 ea 60 is
    // 0xea60 = 60000.
    for (int i : { 16, 20 })
    {
        b[i] = 0; b[i + 1] = 0; b[i + 2] = 0xea; b[i + 3] = 0x60;
    }
    writeBytes (t["huge.png"], huge);
    EXPECT_FALSE (VeloraSkin::loadSkinPicture (t["huge.png"]).isValid());

    // A file above the size cap is never read (a sparse file: no disk space used).
    writeBytes (t["big.png"], good);
    // Grows the good picture to one byte over the cap. Its beginning is still a valid PNG with a
    // small image, so the header's dimensions give no reason to refuse it.
    std::filesystem::resize_file (t["big.png"].getFullPathName().toStdString(),
                                  (std::uintmax_t) VeloraSkin::kMaxSkinFileBytes + 1);
    EXPECT_FALSE (VeloraSkin::loadSkinPicture (t["big.png"]).isValid());

    // A folder named like a picture.
    t["folder.png"].createDirectory();
    EXPECT_FALSE (VeloraSkin::loadSkinPicture (t["folder.png"]).isValid());

    // None of them makes the loader fail; the good picture still fills its slot.
    writeBytes (t["faceplate.png"], good);
    for (auto* name : { "knob.png", "background.png", "title_main.png" })
        t["huge.png"].copyFileTo (t[name]);
    const auto skin = VeloraSkin::loadSkinFolder (t.folder);
    EXPECT_TRUE (skin.faceplate.isValid());
    // An unreadable picture leaves its slot empty, and for titles it does not even add a key with
    // an invalid image.
    EXPECT_FALSE (skin.knobs[LAF::knobMain].isValid());
    EXPECT_TRUE (skin.titles.empty());
}

//======================================================================================================================
TEST (SkinPreparation, WhiteTitleBackgroundIsKeyedWithASoftEdge)
{
    // Column 0 pure white, column 1 grey 224 (alpha 127), column 2 grey 240 (alpha 42), column 3 dark ink.
    const auto src = makeImage (4, 2, [] (int x, int)
    {
        // The two greys fit one linear ramp from 248 (clear) down to 200 (opaque): (248 - 224) x
        // 255 / 48 = 127.5 and (248 - 240) x 255 / 48 = 42.5, both cut to whole numbers.
        const juce::uint8 v[] = { 255, 224, 240, 30 };
        return juce::Colour (v[x], v[x], v[x]);
    });
    // The target height of 40 plays no part in this test: the picture is only 2 pixels high, far
    // too low to be halved.
    const auto out = VeloraSkin::cleanAndPrepareTitleImage (src, 40);
    EXPECT_EQ (out.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (out.getPixelAt (1, 0).getAlpha(), 127);
    EXPECT_EQ (out.getPixelAt (2, 1).getAlpha(), 42);
    EXPECT_EQ (out.getPixelAt (3, 0).getAlpha(), 255);
}

TEST (SkinPreparation, BlackTitleBackgroundIsClearedAndOtherCornersAreKept)
{
    // The first pixel is the top left corner, whose colour decides how the title is treated. The
    // other two lie on either side of the limit: a highest channel of 21 is still cleared, while a
    // single channel of 22 keeps the pixel.
    const auto dark = makeImage (3, 1, [] (int x, int) { return x == 0 ? juce::Colour (0, 0, 0) : x == 1 ? juce::Colour (20, 21, 5) : juce::Colour (22, 10, 10); });
    const auto out = VeloraSkin::cleanAndPrepareTitleImage (dark, 40);
    EXPECT_EQ (out.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (out.getPixelAt (1, 0).getAlpha(), 0);
    EXPECT_EQ (out.getPixelAt (2, 0).getAlpha(), 255);

    // With a corner that is neither white nor black nothing is keyed out, so even a pure white
    // pixel stays opaque.
    const auto blue = makeImage (2, 1, [] (int x, int) { return x == 0 ? kBlue : juce::Colours::white; });
    EXPECT_EQ (VeloraSkin::cleanAndPrepareTitleImage (blue, 40).getPixelAt (1, 0).getAlpha(), 255);
}

TEST (SkinPreparation, LargeTitlesAreHalvedWhileTallAndWideEnough)
{
    // The last case lies exactly on the limit: 80 is twice the target of 40, and halving needs
    // more than that. The first case halves twice because both 400 and 200 are above 2 x 72 = 144.
    const struct { int w, h, target, outW, outH; } cases[] = {
        { 600, 400, 72, 150, 100 },   // 600x400 -> 300x200 -> 150x100 (100 <= 144)
        { 90, 400, 72, 90, 400 },     // narrower than 97: never shrunk
        { 200, 80, 40, 200, 80 },     // not taller than twice the target
    };
    for (const auto& c : cases)
    {
        const auto out = VeloraSkin::cleanAndPrepareTitleImage (solid (c.w, c.h, kBlue), c.target);
        EXPECT_EQ (out.getWidth(), c.outW) << c.w << "x" << c.h;
        EXPECT_EQ (out.getHeight(), c.outH) << c.w << "x" << c.h;
    }
}

TEST (SkinPreparation, KnobFilmStripFramesAreMaskedToCircles)
{
    // 64 x 6400: 100 frames of 64 x 64, each masked to radius 0.94 x 32 = 30.08.
    const auto strip = solid (64, 6400, kRed);
    // The second argument selects the treatment: true masks circles as for knobs, false trims the
    // ends of rows as for slider parts.
    const auto out = VeloraSkin::cleanOuterCornersOnly (strip, true);
    ASSERT_EQ (out.getHeight(), 6400);
    // The first, an inner and the last frame: an error in the frame height or the frame count
    // would add up along the strip and show at the end, even if frame 0 were right.
    for (int frame : { 0, 57, 99 })
    {
        // Each frame has its own circle centre at (32, top + 32). Its corner lies about 45 pixels
        // away from that, well outside the radius.
        const int top = frame * 64;
        EXPECT_EQ (out.getPixelAt (0, top).getAlpha(), 0) << frame;           // corner
        EXPECT_EQ (out.getPixelAt (32, top + 32).getAlpha(), 255) << frame;   // centre
        EXPECT_EQ (out.getPixelAt (32 + 31, top + 32).getAlpha(), 0) << frame; // d = 31 > 30.08
        EXPECT_EQ (out.getPixelAt (32 + 29, top + 32).getAlpha(), 255) << frame; // bright ring pixel stays
    }

    // In the ring between 0.88 R and R only dark pixels go.
    const auto darkRing = makeImage (64, 64, [] (int x, int y) { return std::hypot (x - 32, y - 32) > 27.0 ? juce::Colour (20, 20, 20) : kRed; });
    // A single square frame goes through the same masking. The picture is dark beyond 27 pixels
    // from the centre, so the pixel at 28 is in the ring and goes, while the red one at 29 in the
    // strip above stayed.
    const auto masked = VeloraSkin::cleanOuterCornersOnly (darkRing, true);
    EXPECT_EQ (masked.getPixelAt (32 + 28, 32).getAlpha(), 0);    // 26.47 < 28 <= 30.08, dark
    EXPECT_EQ (masked.getPixelAt (32 + 20, 32).getAlpha(), 255);
}

TEST (SkinPreparation, SliderPartsLoseOnlyTheDarkEndsOfEachRow)
{
    // dark, dark, bright, dark (inside), bright, dark
    const auto src = makeImage (6, 1, [] (int x, int) { return (x == 2 || x == 4) ? kGreen : juce::Colour (10, 10, 10); });
    // Each row is cleared inwards from both ends until the first bright pixel. From the left that
    // stops at column 2, from the right at column 4, so the dark column 3 between them is never
    // reached and stays opaque.
    const auto out = VeloraSkin::cleanOuterCornersOnly (src, false);
    const int expectedAlpha[] = { 0, 0, 255, 255, 255, 0 };
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ (out.getPixelAt (x, 0).getAlpha(), expectedAlpha[x]) << x;
}

//======================================================================================================================
TEST (SkinFolder, EachFileNameFillsItsSlot)
{
    TempFolder t;
    // The pictures differ in size where several files could end up in the same kind of slot; the
    // checks below tell from the width which file was taken.
    writePicture (t["FACEPLATE.PNG"], solid (116, 65, kBlue));
    writePicture (t["knob_algo.png"], solid (40, 40, kRed));
    writePicture (t["ducking_knob.png"], solid (40, 40, kRed));
    writePicture (t["knob_hp_lp.png"], solid (40, 40, kRed));
    // A strip of 100 frames under a name without "knob" in it; it must still fill the main knob.
    writePicture (t["filmstrip.png"], solid (64, 6400, kRed));
    writePicture (t["slider.png"], solid (10, 20, kGreen));
    writePicture (t["slider_preamp.png"], solid (12, 20, kGreen));
    writePicture (t["track.png"], solid (30, 6, kGreen));
    writePicture (t["Title_Main .png"], solid (600, 400, juce::Colours::white));
    writePicture (t["title_reverb.png"], solid (50, 20, kBlue));
    writePicture (t["title_decay.png"], solid (50, 20, kBlue));
    writePicture (t["title_3pos_dark.png"], solid (50, 20, kBlue));
    writePicture (t["title_5pos.png"], solid (50, 20, kBlue));
    writePicture (t["algo_modifications.png"], solid (50, 20, kBlue));
    writePicture (t["algodesc_07.jpg"], solid (30, 20, kBlue), true);
    writePicture (t["algo_desc_22.png"], solid (30, 20, kBlue));
    // None of these may fill a slot: the banner numbers are out of range or missing, "blink" is no
    // LED photo the loader has a slot for, and the last name matches nothing.
    for (auto* name : { "algo_desc_0.png", "algo_desc_23.png", "algo_desc_x.png", "led_fx1_blink.png", "whatever.png" })
        writePicture (t[name], solid (30, 20, kBlue));
    writePicture (t["led_on.png"], solid (16, 16, kGreen));

    const auto skin = VeloraSkin::loadSkinFolder (t.folder);

    EXPECT_EQ (skin.faceplate.getWidth(), 116);
    EXPECT_TRUE (skin.knobs[LAF::knobAlgo].isValid());
    EXPECT_TRUE (skin.knobs[LAF::knobDucking].isValid());
    EXPECT_TRUE (skin.knobs[LAF::knobFilter].isValid());
    EXPECT_EQ (skin.knobs[LAF::knobMain].getHeight(), 6400);
    // Row 192 is the top of frame 3, so a clear pixel here shows that the loader masked the strip
    // frame by frame and not as one tall picture.
    EXPECT_EQ (skin.knobs[LAF::knobMain].getPixelAt (0, 64 * 3).getAlpha(), 0);

    // Both slider thumbs: the preamp thumb its own, the 3-position thumb the generic one; tracks the generic track.
    EXPECT_EQ (skin.sliders[LAF::sliderPreampThumb].getWidth(), 12);
    // The generic slider picture reaches only the thumb without a file of its own; the preamp
    // thumb keeps its 12 pixel wide one.
    EXPECT_EQ (skin.sliders[LAF::slider3PosThumb].getWidth(), 10);
    EXPECT_EQ (skin.sliders[LAF::sliderPreampTrack].getWidth(), 30);
    EXPECT_EQ (skin.sliders[LAF::slider3PosTrack].getWidth(), 30);

    // Six title files end up under four keys, because several file names are spellings of the same
    // title. The comparison also relies on the container handing out its keys in sorted order.
    juce::StringArray titleKeys;
    for (const auto& [key, img] : skin.titles)
        titleKeys.add (key);
    EXPECT_EQ (titleKeys.joinIntoString (","), "title_3pos,title_algo,title_decay,title_main");
    // The same two halvings as in the 600 x 400 case above: the folder loader prepares titles and
    // does not store them as they were read.
    EXPECT_EQ (skin.titles.at ("title_main").getWidth(), 150);
    EXPECT_EQ (skin.titles.at ("title_main").getHeight(), 100);
    EXPECT_EQ (skin.titles.at ("title_main").getPixelAt (10, 10).getAlpha(), 0);   // white keyed out

    // Banner numbers count from 1 and the array from 0, so files 07 and 22 belong at indices 6 and
    // 21. The loop covers every slot, which also proves that the rejected names filled none.
    for (int i = 0; i < VeloraSkin::kNumBanners; ++i)
        EXPECT_EQ (skin.banners[i].isValid(), i == 6 || i == 21) << i;

    // Only led_on.png: both slots get it as their on photo; off and glow stay empty.
    EXPECT_TRUE (skin.ledFx1.on.isValid());
    EXPECT_TRUE (skin.ledFx2.on.isValid());
    EXPECT_FALSE (skin.ledFx1.off.isValid());
    EXPECT_FALSE (skin.ledFx1.glow.isValid());
    EXPECT_FALSE (skin.ledFx2.glow.isValid());
}

TEST (SkinFolder, LedSetsFallBackToGenericThenFx2ToFx1)
{
    TempFolder t;
    // Again each photo has its own width, so the checks can tell which file a slot was filled
    // from: 16 is FX 1's on photo, 17 the generic glow.
    writePicture (t["led_fx1_on.png"], solid (16, 16, kRed));
    writePicture (t["led_glow.png"], solid (17, 17, kGreen));
    auto skin = VeloraSkin::loadSkinFolder (t.folder);
    EXPECT_EQ (skin.ledFx1.on.getWidth(), 16);
    EXPECT_EQ (skin.ledFx1.glow.getWidth(), 17);
    EXPECT_FALSE (skin.ledFx2HasOwnPhotos);
    EXPECT_EQ (skin.ledFx2.on.getWidth(), 16);   // FX 2 shows FX 1's set

    // One photo of its own is enough to cut FX 2 off from FX 1's set. From then on its gaps are
    // filled from the generic photos only, so its on slot, which showed the 16 pixel picture
    // before, becomes empty.
    writePicture (t["led_fx2_off.png"], solid (18, 18, kBlue));
    skin = VeloraSkin::loadSkinFolder (t.folder);
    EXPECT_TRUE (skin.ledFx2HasOwnPhotos);
    EXPECT_EQ (skin.ledFx2.off.getWidth(), 18);
    EXPECT_FALSE (skin.ledFx2.on.isValid());     // no generic on photo to fall back to
    EXPECT_EQ (skin.ledFx2.glow.getWidth(), 17);
}

TEST (SkinFolder, TheLaterFileInNameOrderWinsOnEveryMachine)
{
    TempFolder t;
    // All three names compete for the faceplate. The widths 10, 20 and 30 show which one won, and
    // the order in which the files are written here must not matter.
    writePicture (t["faceplate.png"], solid (10, 10, kRed));
    writePicture (t["Faceplate.jpg"], solid (20, 20, kRed), true);
    writePicture (t["bg.png"], solid (30, 30, kRed));
    // Order: bg.png, Faceplate.jpg, faceplate.png -> the last one fills the faceplate.
    EXPECT_EQ (VeloraSkin::loadSkinFolder (t.folder).faceplate.getWidth(), 10);
}

//======================================================================================================================
class SkinEditorTest : public EditorFixture
{
protected:
    // The folder is removed before each test so that pictures left by an earlier run cannot fill a
    // slot. This deletes whatever getSkinFolder returns once the base fixture is set up, so that
    // path must be one the tests may empty.
    void SetUp() override
    {
        EditorFixture::SetUp();
        skinFolder = VeloraConstants::getSkinFolder();
        skinFolder.deleteRecursively();
    }
    void TearDown() override
    {
        skinFolder.deleteRecursively();
        EditorFixture::TearDown();
    }
    juce::File skinFolder;
};

TEST_F (SkinEditorTest, MissingFolderIsCreatedAndEverythingIsDrawnInCode)
{
    // Checks that the folder lies below the home directory in force for this run before the editor
    // is asked to create it.
    ASSERT_TRUE (skinFolder.getFullPathName().startsWith (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()));
    // SetUp has deleted the folder, so this scan starts with none. It must create it and leave the
    // picture slots empty, without treating the absence as an error.
    editor->scanAndLoadSkinDirectory();
    EXPECT_TRUE (VeloraConstants::getSkinFolder().isDirectory());
    EXPECT_FALSE (editor->faceplateImage.isValid());
    EXPECT_TRUE (editor->skinTitleImages.empty());
}

TEST_F (SkinEditorTest, ReloadFillsAndEmptiesTheEditorsSlotsAndStartsEggTen)
{
    // The scan is not run until the pictures are in place, so the folder has to be made here;
    // opening an output file does not create its parent folder.
    skinFolder.createDirectory();
    writePicture (skinFolder.getChildFile ("faceplate.png"), solid (1160, 652, juce::Colour (0xff203050)));
    writePicture (skinFolder.getChildFile ("knob.png"), solid (48, 48, kRed));
    writePicture (skinFolder.getChildFile ("slider_track.png"), solid (40, 8, kGreen));
    writePicture (skinFolder.getChildFile ("algo_desc_3.png"), solid (30, 20, kBlue));
    writePicture (skinFolder.getChildFile ("title_decay.png"), solid (60, 20, juce::Colour (0xffffcc00)));
    writePicture (skinFolder.getChildFile ("led_fx2_on.png"), solid (16, 16, kBlue));

    // The click handler does more than the plain scan used at the end of this test: besides
    // loading the pictures it also marks the title's easter egg as pending.
    editor->handleSkinReloadClick();
    EXPECT_EQ (editor->faceplateImage.getWidth(), 1160);
    EXPECT_TRUE (editor->lookAndFeel.skinKnobImages[LAF::knobMain].isValid());
    EXPECT_TRUE (editor->lookAndFeel.skinSliderImages[LAF::sliderPreampTrack].isValid());
    EXPECT_TRUE (editor->lookAndFeel.skinSliderImages[LAF::slider3PosTrack].isValid());
    // Banner 3 sits at index 2, as the array counts from 0.
    EXPECT_TRUE (editor->algoBannerImages[2].isValid());
    EXPECT_EQ (editor->skinTitleImages.count ("title_decay"), 1u);
    EXPECT_TRUE (editor->lfoLed.photos[1].on.isValid());
    // The fallback goes one way only: FX 2 may borrow from FX 1, but a photo for FX 2 (index 1)
    // must not show up on FX 1 (index 0).
    EXPECT_FALSE (editor->lfoLed.photos[0].on.isValid());
    EXPECT_TRUE (editor->skinEggPending);
    EXPECT_EQ (editor->getActiveTitleEasterEggId(), 10);

    // A skinned editor, for looking at (only when a folder for pictures is given).
    editor->timerCallback();
    // Without the variable the default is an empty string and nothing is written, so a normal run
    // leaves no picture behind.
    const auto shotFolder = juce::SystemStats::getEnvironmentVariable ("VELORA_SHOT_DIR", {});
    if (shotFolder.isNotEmpty())
    {
        const auto shot = editor->canvas.createComponentSnapshot (editor->canvas.getLocalBounds());
        const auto file = juce::File (shotFolder).getChildFile ("skinned-editor.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }

    // Removing the files and reloading takes every picture away again.
    skinFolder.deleteRecursively();
    // The scan has to empty slots whose file is gone as well as fill those it finds a file for;
    // otherwise the editor would keep showing the old skin.
    editor->scanAndLoadSkinDirectory();
    EXPECT_FALSE (editor->faceplateImage.isValid());
    EXPECT_FALSE (editor->lookAndFeel.skinKnobImages[LAF::knobMain].isValid());
    EXPECT_FALSE (editor->algoBannerImages[2].isValid());
    EXPECT_TRUE (editor->skinTitleImages.empty());
    EXPECT_FALSE (editor->lfoLed.photos[1].on.isValid());
}
