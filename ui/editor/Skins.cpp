/*
 * Turns a folder of loose picture files into the images the editor draws with. A folder scan
 * yields a sorted file list, each file is size-checked from its raw header bytes before a decoder
 * sees it, and the file name then decides which slot the picture fills and how its background is
 * cleared. Slots still empty after the scan borrow from generic pictures, and the editor copies
 * the finished set over its own images. Failures travel as invalid images or false rather than
 * exceptions, so one unreadable picture costs only its own slot. The order of the name tests and
 * of the fallback steps matters.
 */
#include "ui/editor/Skins.h"
#include "ui/controls/VeloraWhiteBlueLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include <png.h>
#include <jpeglib.h>

namespace VeloraSkin
{
// The lower-cased, trimmed name without extension is what all slot matching compares, so
// "Knob_Main .PNG" becomes "knob_main".
juce::String fileKey (const juce::File& file)
{
    return file.getFileNameWithoutExtension().toLowerCase().trim();
}

// The leading dot is part of what getFileExtension returns. GIF is not accepted here, so GIF data
// gets further only under one of these three extensions.
bool hasSkinPictureExtension (const juce::File& file)
{
    const auto ext = file.getFileExtension();
    return ext.equalsIgnoreCase (".png") || ext.equalsIgnoreCase (".jpg") || ext.equalsIgnoreCase (".jpeg");
}

// Subfolders are not searched, and a missing folder gives an empty list rather than an error.
juce::Array<juce::File> listSkinFiles (const juce::File& folder)
{
    juce::Array<juce::File> files;

    if (! folder.isDirectory())
        return files;

    // List everything and match the extension ourselves: the wildcard match of the file system is case-sensitive
    // on Linux, and "FACEPLATE.PNG" is as good a skin picture as "faceplate.png".
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (hasSkinPictureExtension (entry.getFile()))
            files.add (entry.getFile());

    // Directory order differs between file systems. Sorting makes the outcome repeatable when
    // several files map to one slot, because the last one loaded wins: with "bg.png" and
    // "panel.png" both present, "panel.png" becomes the faceplate.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        const auto byName = a.getFileName().compareIgnoreCase (b.getFileName());
        if (byName != 0)
            return byName < 0;
        // Names differing only in case can coexist on a case-sensitive disk; this tie-break gives
        // them a fixed order too.
        return a.getFileName().compare (b.getFileName()) < 0;
    });
    return files;
}

// Returns the 1-based banner number at the end of the key, or 0 for no usable number.
// "algo_desc_07" gives 7, while "algo_desc_3_old" gives 0 because only "old" is parsed.
int bannerNumberForKey (const juce::String& key)
{
    if (! (key.startsWith ("algo_desc_") || key.startsWith ("algodesc_")))
        return 0;

    // With nothing after the last underscore the text is empty, the digit loop does not run and
    // the value stays 0, which the range test rejects.
    const auto text = key.substring (key.lastIndexOfChar ('_') + 1);
    auto p = text.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;
    // The sign has to be stepped over before the digit loop, which would otherwise stop on it at
    // once. A minus makes any number fail the final range test.
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    // Accumulate with a ceiling: anything past 1000 is out of range anyway, so the value never overflows.
    int value = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Traced for "99999": 9, 99, 999, then 9999 is cut to 1000, and 10009 is cut to 1000
        // again. Characters after the digits are ignored, so "12b" reads as 12.
        value = std::min (1000, value * 10 + (int) (*p - '0'));
        ++p;
    }

    if (negative)
        value = -value;

    return (value >= 1 && value <= kNumBanners) ? value : 0;
}

namespace
{
    // Each high byte is widened to unsigned before shifting; as a plain int, a first byte of 0x80
    // or more shifted by 24 would run into the sign bit.
    uint32_t bigEndian32 (const uint8_t* b) { return (uint32_t (b[0]) << 24) | (uint32_t (b[1]) << 16) | (uint32_t (b[2]) << 8) | b[3]; }
    int bigEndian16 (const uint8_t* b) { return (b[0] << 8) | b[1]; }
    int littleEndian16 (const uint8_t* b) { return b[0] | (b[1] << 8); }

    // A PNG opens with 8 signature bytes, a 4-byte chunk length and the type "IHDR" at offset 12.
    // Width and height follow at 16 and 20, hence the minimum of 24 bytes.
    bool pngHeaderSize (const uint8_t* b, size_t n, int& w, int& h)
    {
        static const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
        if (n < 24 || std::memcmp (b, signature, 8) != 0 || std::memcmp (b + 12, "IHDR", 4) != 0)
            return false;

        const auto bw = bigEndian32 (b + 16), bh = bigEndian32 (b + 20);
        // Larger values would turn negative in the int results and could slip past a plain
        // upper-limit test.
        if (bw > 0x7fffffffu || bh > 0x7fffffffu)
            return false;

        w = (int) bw;
        h = (int) bh;
        return true;
    }

    // The picture size sits in a frame header at no fixed offset, so this hops from segment to
    // segment, starting behind the two start-of-image bytes, until it meets one.
    bool jpegHeaderSize (const uint8_t* b, size_t n, int& w, int& h)
    {
        if (n < 4 || b[0] != 0xff || b[1] != 0xd8)
            return false;

        size_t i = 2;
        // Four bytes cover the marker and its length field, the most that is read before the frame
        // header makes its own check.
        while (i + 4 <= n)
        {
            if (b[i] != 0xff)
                return false;

            const auto marker = b[i + 1];
            if (marker == 0xff) { ++i; continue; }                       // fill byte
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { i += 2; continue; }   // no length
            if (marker == 0xd9 || marker == 0xda)
                return false;                                            // end of image / scan before a frame

            // The stored length counts its own two bytes, so less than 2 is malformed. A segment
            // at offset 2 with length 16 puts the next marker at 2 + 2 + 16 = 20.
            const auto length = (size_t) bigEndian16 (b + i + 2);
            if (length < 2)
                return false;

            // 0xc4, 0xc8 and 0xcc lie inside the frame marker range but do not start a frame: they
            // are the Huffman tables, a reserved code and the arithmetic coding settings.
            const bool isFrameHeader = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (isFrameHeader)
            {
                // The reads below reach b[i + 8]. The length must cover itself (2), the sample
                // precision (1), the height (2) and the width (2), which makes 7.
                if (i + 9 > n || length < 7)
                    return false;
                // JPEG stores the height before the width.
                h = bigEndian16 (b + i + 5);
                w = bigEndian16 (b + i + 7);
                return true;
            }

            i += 2 + length;
        }
        return false;
    }

    bool gifHeaderSize (const uint8_t* b, size_t n, int& w, int& h)
    {
        // The screen size ends at byte 10, so a shorter buffer cannot supply it.
        if (n < 10 || (std::memcmp (b, "GIF87a", 6) != 0 && std::memcmp (b, "GIF89a", 6) != 0))
            return false;
        w = littleEndian16 (b + 6);
        h = littleEndian16 (b + 8);

        // The framework's decoder sizes its picture from the first image descriptor, not from the screen size above,
        // so walk the blocks the same way it does and report the larger of the two (a 1 x 1 screen may announce a
        // 65535 x 65535 image).
        if (n < 13)
            return true;
        // The first block comes after the 6-byte signature and the 7-byte screen descriptor, plus
        // the global colour table if the top flag bit is set. The low three bits give its size: 7
        // means 2 << 7 = 256 entries of 3 bytes, or 768 bytes to skip.
        size_t i = 13;
        if ((b[10] & 0x80) != 0)
            i += 3 * (size_t) (2 << (b[10] & 7));
        while (i < n)
        {
            const uint8_t block = b[i++];
            if (block == ';')
                break;
            if (block == '!')
            {
                if (i >= n)
                    break;
                ++i; // extension label
                // Extension data is a chain of sub-blocks, each led by its length byte, and a zero
                // length ends the chain. Every step advances by at least one, so the walk ends
                // even on damaged data.
                while (i < n && b[i] != 0)
                    i += 1 + (size_t) b[i];
                ++i; // block terminator
                continue;
            }
            if (block != ',')
                continue;
            // The descriptor after the comma is 9 bytes: left, top, width and height as 16-bit
            // values, then the flags. That puts the width at +4 and the height at +6.
            if (i + 9 > n)
                return false; // cut short inside the descriptor the decoder would read
            w = std::max (w, littleEndian16 (b + i + 4));
            h = std::max (h, littleEndian16 (b + i + 6));

            // The decoder shifts by the LZW code size and clears a table of 2^size entries without checking it: only
            // the sizes a GIF may carry (at most 8 bits) go on to decoding.
            size_t codeSizeAt = i + 9;
            // A local colour table, if flagged, sits between the descriptor and the code size
            // byte.
            if ((b[i + 8] & 0x80) != 0)
                codeSizeAt += 3 * (size_t) (2 << (b[i + 8] & 7));
            if (codeSizeAt >= n || b[codeSizeAt] < 1 || b[codeSizeAt] > 8)
                return false;
            break;
        }
        // Also reached when no image descriptor was found; the screen size then stands as the
        // answer.
        return true;
    }
} // namespace

// Tries the formats by content, so the file name plays no part. Use width and height only when
// this returns true, since the GIF walk may already have written them before it gives up.
bool readImageHeaderSize (const void* data, size_t numBytes, int& width, int& height)
{
    const auto* b = static_cast<const uint8_t*> (data);
    if (b == nullptr)
        return false;
    return pngHeaderSize (b, numBytes, width, height) || jpegHeaderSize (b, numBytes, width, height)
        || gifHeaderSize (b, numBytes, width, height);
}

namespace
{
    // The sides are bounded before they are multiplied, and the product is 64-bit: 65535 x 65535
    // is 4294836225, which does not fit a 32-bit int.
    bool withinLimits (juce::int64 w, juce::int64 h)
    {
        return w > 0 && h > 0 && w <= kMaxSkinImageSide && h <= kMaxSkinImageSide && w * h <= kMaxSkinImagePixels;
    }

    // libpng delivers colours independent of alpha, while juce::PixelARGB holds them already
    // multiplied by it. Full red at alpha 128 has to be stored as a red of about 128, or
    // translucent edges would draw too bright.
    void premultiplyAll (juce::Image& image)
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < data.height; ++y)
        {
            auto* line = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
            for (int x = 0; x < data.width; ++x)
                line[x].premultiply();
        }
    }

    // PNG through libpng's simplified reader, which reports every error as a return value. (The framework's own PNG
    // reader, built against the system libpng, cannot recover from a libpng error: a broken file would take the
    // host down with it.)
    juce::Image decodePngSafely (const uint8_t* data, size_t size)
    {
        png_image png;
        // libpng requires the struct to be cleared and its version set before the first call.
        std::memset (&png, 0, sizeof (png));
        png.version = PNG_IMAGE_VERSION;

        // This call reads only the header, so the size can be judged before any pixel memory is
        // allocated.
        if (! png_image_begin_read_from_memory (&png, data, size))
        {
            png_image_free (&png);
            return {};
        }
        if (! withinLimits (png.width, png.height))
        {
            png_image_free (&png);
            return {};
        }

        png.format = PNG_FORMAT_BGRA;   // the byte order of juce::PixelARGB on little-endian machines
        // The image is left uncleared because a successful read writes every pixel. The software
        // type gives plain memory that libpng can write into directly.
        juce::Image image (juce::Image::ARGB, (int) png.width, (int) png.height, false, juce::SoftwareImageType());
        bool ok = false;
        {
            // The inner scope ends this pixel access before premultiplyAll opens its own on the
            // same image.
            juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
            ok = png_image_finish_read (&png, nullptr, out.data, out.lineStride, nullptr) != 0;
        }
        png_image_free (&png);
        // After a failed read the uncleared image may be only partly written, so it is dropped.
        if (! ok)
            return {};

        premultiplyAll (image);
        return image;
    }

    // JPEG through libjpeg with an error handler that jumps back out, as libjpeg requires (its error_exit must not
    // return). Only plain data lives in the functions that can be jumped out of.
    struct JpegError
    {
        // Must stay the first member: jpegErrorExit receives a pointer to this manager and casts
        // it back to the whole JpegError.
        jpeg_error_mgr manager;
        // Each function that calls libjpeg sets this afresh, because a jump target is valid only
        // while the function that called setjmp is still running.
        std::jmp_buf jump;
    };

    void jpegErrorExit (j_common_ptr info) { std::longjmp (reinterpret_cast<JpegError*> (info->err)->jump, 1); }
    // Replaces libjpeg's default, which prints its messages to stderr.
    void jpegNoMessage (j_common_ptr) {}

    bool jpegReadHeader (jpeg_decompress_struct& info, JpegError& error, const uint8_t* data, size_t size)
    {
        // setjmp returns 0 when first called and 1 when jpegErrorExit jumps back, so any libjpeg
        // error in this function ends up here as false.
        if (setjmp (error.jump) != 0)
            return false;
        jpeg_mem_src (&info, data, (unsigned long) size);
        jpeg_read_header (&info, TRUE);
        return true;
    }

    // Decodes line by line into row, which must hold three bytes per pixel and belongs to the
    // caller, so a jump out of here cannot leak it.
    bool jpegReadPixels (jpeg_decompress_struct& info, JpegError& error, uint8_t* dest, int destStride, uint8_t* row)
    {
        if (setjmp (error.jump) != 0)
            return false;

        // The output format has to be chosen after the header is read and before decompression
        // starts.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress (&info);
        if (info.output_components != 3)
            return false;

        while (info.output_scanline < info.output_height)
        {
            // Taken before the read, because jpeg_read_scanlines advances output_scanline.
            const auto y = info.output_scanline;
            JSAMPROW rows[1] = { row };
            if (jpeg_read_scanlines (&info, rows, 1) != 1)
                return false;

            auto* line = reinterpret_cast<juce::PixelARGB*> (dest + (size_t) y * (size_t) destStride);
            // JPEG has no alpha, so each pixel is written opaque and needs no premultiplying.
            for (JDIMENSION x = 0; x < info.output_width; ++x)
                line[x].setARGB (0xff, row[3 * x], row[3 * x + 1], row[3 * x + 2]);
        }
        jpeg_finish_decompress (&info);
        return true;
    }

    juce::Image decodeJpegSafely (const uint8_t* data, size_t size)
    {
        jpeg_decompress_struct info;
        JpegError error;
        // jpeg_std_error fills in every handler, so the two replacements must be set after it.
        info.err = jpeg_std_error (&error.manager);
        error.manager.error_exit = jpegErrorExit;
        error.manager.output_message = jpegNoMessage;
        jpeg_create_decompress (&info);

        juce::Image image;
        // The && order matters: image_width and image_height mean something only once the header
        // was read successfully.
        if (jpegReadHeader (info, error, data, size) && withinLimits (info.image_width, info.image_height))
        {
            juce::HeapBlock<uint8_t> row ((size_t) info.image_width * 3);
            bool ok = false;
            juce::Image argb (juce::Image::ARGB, (int) info.image_width, (int) info.image_height, false,
                              juce::SoftwareImageType());
            {
                juce::Image::BitmapData out (argb, juce::Image::BitmapData::writeOnly);
                ok = jpegReadPixels (info, error, out.data, out.lineStride, row.get());
            }
            if (ok)
                image = argb;
        }

        // Runs for successful and failed decodes alike, and releases what libjpeg still holds
        // after a jump out of the middle of a picture.
        jpeg_destroy_decompress (&info);
        return image;
    }
} // namespace

// The checks run from cheap to costly: file size, exact read, header size, decode, then a
// comparison with the header. Any failure returns an invalid image, which loadSkinFolder skips.
juce::Image loadSkinPicture (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    const auto size = file.getSize();
    if (size <= 4 || size > kMaxSkinFileBytes)
        return {};

    juce::MemoryBlock bytes;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return {};

        bytes.setSize ((size_t) size);
        // One read of exactly the size the directory reported; a file that shrank or grew meanwhile is skipped.
        if (in.read (bytes.getData(), (int) size) != (int) size || ! in.isExhausted())
            return {};
    }

    int w = 0, h = 0;
    if (! readImageHeaderSize (bytes.getData(), bytes.getSize(), w, h))
        return {};
    // Tested on the header's figures, so an oversized picture is turned away before a decoder
    // runs. The decoders repeat the test on the size their library reports.
    if (w <= 0 || h <= 0 || w > kMaxSkinImageSide || h > kMaxSkinImageSide
        || (juce::int64) w * (juce::int64) h > kMaxSkinImagePixels)
        return {};

    const auto* b = static_cast<const uint8_t*> (bytes.getData());
    juce::Image image;
    // The first bytes choose the decoder, so a JPEG saved with a .png extension still loads.
    if (bytes.getSize() >= 8 && b[0] == 0x89 && b[1] == 'P')
        image = decodePngSafely (b, bytes.getSize());
    else if (b[0] == 0xff && b[1] == 0xd8)
        image = decodeJpegSafely (b, bytes.getSize());
    // GIF pictures are not decoded: the framework's GIF decoder (JUCE 7.0.5) writes past its buffers on damaged files,
    // and a skin folder is outside input. A GIF skin file is skipped like any other file nothing decodes.

    // The header was checked; the decoded picture must be the picture the header described.
    if (image.isValid() && image.getWidth() == w && image.getHeight() == h)
        return image;
    return {};
}

//======================================================================================================================
juce::Image cleanAndPrepareTitleImage (const juce::Image& source, int targetHeight)
{
    if (! source.isValid())
        return {};

    // The conversion can hand back an image sharing its pixels with the source. duplicateIfShared
    // makes them private, so the edits below do not alter the caller's picture.
    auto image = source.convertedToFormat (juce::Image::ARGB);
    image.duplicateIfShared();
    int w = image.getWidth(), h = image.getHeight();

    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        // The top-left pixel stands for the whole background. If it is clearly translucent, the
        // title is taken to bring its own transparency and no pixel is changed.
        const auto corner = data.getPixelColour (0, 0);

        if (corner.getAlpha() >= 201)
        {
            const bool whiteBackground = corner.getRed() >= 236 && corner.getGreen() >= 236 && corner.getBlue() >= 236;
            const bool blackBackground = corner.getRed() <= 19 && corner.getGreen() <= 19 && corner.getBlue() <= 19;

            if (whiteBackground || blackBackground)
            {
                for (int y = 0; y < h; ++y)
                {
                    for (int x = 0; x < w; ++x)
                    {
                        const auto c = data.getPixelColour (x, y);
                        const int mn = std::min ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() });
                        const int mx = std::max ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() });

                        if (whiteBackground)
                        {
                            // Near-white, near-grey pixels fade out: fully clear from 248 up, a soft edge below.
                            if (mn >= 201 && mx - mn <= 37)
                            {
                                // A darkest channel of 224 gives (248 - 224) / 48 = 0.5 and an
                                // alpha of 127; 201 gives about 0.98 and 249. The spread limit of
                                // 37 above keeps pale but coloured pixels out of the fade.
                                const double a = juce::jlimit (0.0, 1.0, (248.0 - mn) / 48.0);
                                data.setPixelColour (x, y, c.withAlpha ((juce::uint8) (int) (255.0 * a)));
                            }
                        }
                        else if (mx <= 21)
                        {
                            // A black background gets a hard cut without a soft edge: pixels whose
                            // brightest channel is 21 or less go fully clear.
                            data.setPixelColour (x, y, juce::Colours::transparentBlack);
                        }
                    }
                }
            }
        }
    }

    // Halve large titles once here, so the painter never scales a huge picture on every repaint.
    while (h > 2 * targetHeight && w >= 97)
    {
        // For a target of 40, an 800 x 200 title becomes 400 x 100, then 200 x 50, and stops
        // because 50 is not above 80. The height never falls below the target, and titles narrower
        // than 97 are not halved.
        w /= 2;
        h /= 2;
        image = image.rescaled (w, h, juce::Graphics::highResamplingQuality);
    }
    return image;
}

juce::Image cleanOuterCornersOnly (const juce::Image& source, bool isKnob)
{
    if (! source.isValid())
        return {};

    auto image = source.convertedToFormat (juce::Image::ARGB);
    image.duplicateIfShared();
    const int w = image.getWidth(), h = image.getHeight();
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    // Measures darkness by the brightest channel, so a deep but saturated colour does not count as
    // black. Fully transparent pixels read as 0 and count as dark.
    auto maxChannel = [] (juce::Colour c) { return std::max ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() }); };

    if (! isKnob)
    {
        // Only the dark run at each end of a row goes; dark details inside the part stay.
        for (int y = 0; y < h; ++y)
        {
            // Each run stops at the first pixel brighter than 32, and a row with no such pixel is
            // cleared from end to end.
            for (int x = 0; x < w && maxChannel (data.getPixelColour (x, y)) <= 32; ++x)
                data.setPixelColour (x, y, juce::Colours::transparentBlack);
            for (int x = w - 1; x >= 0 && maxChannel (data.getPixelColour (x, y)) <= 32; --x)
                data.setPixelColour (x, y, juce::Colours::transparentBlack);
        }
        return image;
    }

    // A knob picture taller than twice its width is a vertical film strip of square frames.
    const bool filmStrip = h > 2 * w;
    // A 100 x 1050 strip gives 10 frames of 100 x 100, and the 50 rows left at the bottom stay as
    // they are. At exactly twice the width the picture still counts as a single frame.
    const int frames = filmStrip ? h / w : 1;
    const int frameHeight = filmStrip ? w : h;
    const double cx = w / 2, cy = frameHeight / 2;
    // For a 100 x 100 frame R is 47 and innerR about 41.4. Everything beyond 47 from the centre is
    // cleared, between the two only dark pixels are, and nothing inside innerR is touched.
    const double R = 0.94 * std::min (w / 2, frameHeight / 2);
    const double innerR = 0.88 * R;

    for (int f = 0; f < frames; ++f)
    {
        for (int y = 0; y < frameHeight; ++y)
        {
            const int py = f * frameHeight + y;
            if (py >= h)
                break;

            for (int x = 0; x < w; ++x)
            {
                const double d = std::hypot (x - cx, y - cy);
                if (d > R || (d > innerR && maxChannel (data.getPixelColour (x, py)) <= 27))
                    data.setPixelColour (x, py, juce::Colours::transparentBlack);
            }
        }
    }
    return image;
}

//======================================================================================================================
namespace
{
    // Matches whole keys only. Keys arrive lower-cased, so the listed names must be lower case as
    // well.
    bool keyIsOneOf (const juce::String& key, std::initializer_list<const char*> names)
    {
        for (auto* n : names)
            if (key == n)
                return true;
        return false;
    }

    struct LedWorkingSets
    {
        // Photos are gathered here first because the fallbacks can be settled only after every
        // file has been seen.
        LfoLedOrbitalComponent::PhotoSet generic, fx1, fx2;
    };

    // The prefix picks the set and the ending picks the photo: "led_fx1_on" fills fx1.on, while
    // "led_on" has no FX prefix and goes to generic.
    void placeLedPhoto (LedWorkingSets& sets, const juce::String& key, const juce::Image& picture)
    {
        auto* set = &sets.generic;
        if (key.startsWith ("led_fx1_"))
            set = &sets.fx1;
        else if (key.startsWith ("led_fx2_"))
            set = &sets.fx2;

        if (key.endsWith ("_off"))
            set->off = picture;
        else if (key.endsWith ("_on"))
            set->on = picture;
        else if (key.endsWith ("_glow"))
            set->glow = picture;
    }

    // Works photo by photo, so a set with only its own "on" picture still takes "off" and "glow"
    // from the other one.
    void fillMissing (LfoLedOrbitalComponent::PhotoSet& set, const LfoLedOrbitalComponent::PhotoSet& from)
    {
        if (! set.off.isValid())  set.off = from.off;
        if (! set.on.isValid())   set.on = from.on;
        if (! set.glow.isValid()) set.glow = from.glow;
    }

    // Must accept the same endings as placeLedPhoto; an ending known only here would be counted as
    // loaded without being stored.
    bool isLedPhotoKey (const juce::String& key)
    {
        return key.endsWith ("_off") || key.endsWith ("_on") || key.endsWith ("_glow");
    }
} // namespace

SkinPictures loadSkinFolder (const juce::File& folder)
{
    using LAF = VeloraWhiteBlueLookAndFeel;
    SkinPictures skin;
    LedWorkingSets led;
    // Held aside until the scan ends, so a specific slider picture wins over a generic one
    // whatever their order in the folder.
    juce::Image genericThumb, genericTrack;

    for (const auto& file : listSkinFiles (folder))
    {
        const auto key = fileKey (file);
        if (file.isDirectory())
            continue;

        const auto picture = loadSkinPicture (file);
        if (! picture.isValid())
            continue;

        // Branches that find no slot set this to 0. picturesLoaded therefore counts recognised
        // pictures, including one that a later file for the same slot replaces.
        int accepted = 1;

        if (key.startsWith ("algo_desc_") || key.startsWith ("algodesc_"))
        {
            const int n = bannerNumberForKey (key);
            if (n >= 1)
                skin.banners[n - 1] = picture;
            else
                accepted = 0;
        }
        else if (key == "title_main")
            skin.titles["title_main"] = cleanAndPrepareTitleImage (picture, 72);
        else if (keyIsOneOf (key, { "title_3pos", "algo_modifications", "title_algo_modifications", "title_modifications" }))
            skin.titles["title_3pos"] = cleanAndPrepareTitleImage (picture, 40);
        else if (keyIsOneOf (key, { "title_algo", "title_reverb", "title_reverb_selection", "reverb_selection" }))
            skin.titles["title_algo"] = cleanAndPrepareTitleImage (picture, 44);
        else if (key.startsWith ("title_"))
        {
            // The exact title names were handled above, so this prefix branch sees only the
            // remaining ones. Those starting with "title_3pos_" or "title_5pos" are refused, and
            // the others are stored under their own key.
            if (key.startsWith ("title_3pos_") || key.startsWith ("title_5pos"))
                accepted = 0;
            else
                skin.titles[key] = cleanAndPrepareTitleImage (picture, 40);
        }
        else if (key.startsWith ("led_"))
        {
            if (isLedPhotoKey (key))
                placeLedPhoto (led, key, picture.convertedToFormat (juce::Image::ARGB));
            else
                accepted = 0;
        }
        else if (keyIsOneOf (key, { "faceplate", "background", "bg", "panel" }))
            skin.faceplate = picture;
        else if (keyIsOneOf (key, { "knob_algo", "algo_knob", "knobalgo" }))
            skin.knobs[LAF::knobAlgo] = cleanOuterCornersOnly (picture, true);
        else if (keyIsOneOf (key, { "knob_ducking", "ducking_knob", "knobducking" }))
            skin.knobs[LAF::knobDucking] = cleanOuterCornersOnly (picture, true);
        else if (keyIsOneOf (key, { "knob_filter", "filter_knob", "knobfilter", "knob_hp_lp" }))
            skin.knobs[LAF::knobFilter] = cleanOuterCornersOnly (picture, true);
        else if (keyIsOneOf (key, { "knob", "knobs", "knob_main", "filmstrip" }))
            skin.knobs[LAF::knobMain] = cleanOuterCornersOnly (picture, true);
        else if (keyIsOneOf (key, { "slider_preamp_cap", "preamp_slider_cap", "slider_preamp" }))
            skin.sliders[LAF::sliderPreampThumb] = cleanOuterCornersOnly (picture, false);
        else if (keyIsOneOf (key, { "slider_preamp_track", "preamp_slider_track" }))
            skin.sliders[LAF::sliderPreampTrack] = cleanOuterCornersOnly (picture, false);
        else if (keyIsOneOf (key, { "slider_3pos_cap", "3pos_slider_cap", "slider_3pos" }))
            skin.sliders[LAF::slider3PosThumb] = cleanOuterCornersOnly (picture, false);
        else if (keyIsOneOf (key, { "slider_3pos_track", "3pos_slider_track" }))
            skin.sliders[LAF::slider3PosTrack] = cleanOuterCornersOnly (picture, false);
        else if (keyIsOneOf (key, { "slider", "sliders", "slider_cap", "thumb" }))
            genericThumb = cleanOuterCornersOnly (picture, false);
        else if (keyIsOneOf (key, { "slider_track", "track" }))
            genericTrack = cleanOuterCornersOnly (picture, false);
        else
            accepted = 0;

        skin.picturesLoaded += accepted;
    }

    // LED photos: each FX set falls back to the generic photos; FX 2 falls back to FX 1 as a whole when it has
    // neither an off nor an on photo of its own.
    fillMissing (led.fx1, led.generic);
    // Has to run before the test below: a generic off or on photo is then enough for FX 2 to keep
    // this set instead of taking FX 1's.
    fillMissing (led.fx2, led.generic);
    skin.ledFx1 = led.fx1;
    skin.ledFx2HasOwnPhotos = led.fx2.off.isValid() || led.fx2.on.isValid();
    // When FX 2 ends up with only a glow photo, that glow is dropped too and the complete FX 1 set
    // is used.
    skin.ledFx2 = skin.ledFx2HasOwnPhotos ? led.fx2 : led.fx1;

    // Without a generic picture the slot simply stays invalid.
    if (! skin.sliders[LAF::sliderPreampThumb].isValid()) skin.sliders[LAF::sliderPreampThumb] = genericThumb;
    if (! skin.sliders[LAF::slider3PosThumb].isValid())   skin.sliders[LAF::slider3PosThumb] = genericThumb;
    if (! skin.sliders[LAF::sliderPreampTrack].isValid()) skin.sliders[LAF::sliderPreampTrack] = genericTrack;
    if (! skin.sliders[LAF::slider3PosTrack].isValid())   skin.sliders[LAF::slider3PosTrack] = genericTrack;

    return skin;
}
} // namespace VeloraSkin

//======================================================================================================================
#include "ui/editor/VeloraReverbEditor.h"
#include "presets/PresetLibrary.h"

juce::Image VeloraReverbAudioProcessorEditor::cleanAndPrepareTitleImage (const juce::Image& source, int targetHeight)
{
    // The namespace qualifier is essential: unqualified, the name would resolve to this member and
    // call itself without end.
    return VeloraSkin::cleanAndPrepareTitleImage (source, targetHeight);
}

juce::Image VeloraReverbAudioProcessorEditor::cleanOuterCornersOnly (const juce::Image& source, bool isKnob)
{
    return VeloraSkin::cleanOuterCornersOnly (source, isKnob);
}

void VeloraReverbAudioProcessorEditor::scanAndLoadSkinDirectory()
{
    auto folder = VeloraConstants::getSkinFolder();
    // An empty path means there is no folder to create, and the scan below then returns an empty
    // skin.
    if (folder.getFullPathName().isNotEmpty() && ! folder.isDirectory())
        folder.createDirectory();   // a failure leaves every part drawn in code

    // A scan always starts from empty slots, so a picture removed from the folder disappears on reload.
    auto skin = VeloraSkin::loadSkinFolder (folder);

    faceplateImage = skin.faceplate;
    for (int i = 0; i < 4; ++i)
    {
        lookAndFeel.skinKnobImages[i] = skin.knobs[i];
        lookAndFeel.skinSliderImages[i] = skin.sliders[i];
    }
    for (int i = 0; i < VeloraSkin::kNumBanners; ++i)
        algoBannerImages[i] = skin.banners[i];
    // Moved rather than copied, so skin.titles must not be read after this point.
    skinTitleImages = std::move (skin.titles);

    lfoLed.photos[0] = skin.ledFx1;
    lfoLed.photos[1] = skin.ledFx2;
    // Cleared together with the photos, so no entry made from the previous pictures stays in use.
    for (auto& perSlot : lfoLed.resized)
        for (auto& r : perSlot)
            r = {};
    lfoLed.repaint();
}

void VeloraReverbAudioProcessorEditor::handleSkinReloadClick()
{
    scanAndLoadSkinDirectory();
    refreshCanvas();
    // Set between the two refreshes, so the first one runs on the new pictures before this click
    // raises the flag and the second one runs after.
    skinEggPending = true;
    refreshCanvas();
}
