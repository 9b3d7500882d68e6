/*
 * Decodes a PNG held in memory into a premultiplied ARGB juce::Image using libpng, and returns a
 * null image on any failure. decodePng checks the signature and feeds libpng from a ByteSource
 * cursor through readBytes. readHeader then sets up the conversions to 8-bit BGRA, and readRows
 * reads the rows straight into the image's bitmap, which is then premultiplied row by row. libpng
 * errors jump back to the setjmp in readHeader or readRows, which then return false. Once the read
 * struct exists, it is destroyed on every path.
 */
#include "ui/theme/PngDecoding.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#if JUCE_BIG_ENDIAN
 #error "decodePng writes rows in the little-endian byte order of juce::PixelARGB"
#endif

namespace quorelle::ui
{

namespace
{

// A cursor over the caller's bytes; readBytes keeps position at or below size.
struct ByteSource
{
    const unsigned char* bytes;
    std::size_t size;
    std::size_t position;
};

void readBytes (png_structp png, png_bytep out, png_size_t count)
{
    auto& source = *static_cast<ByteSource*> (png_get_io_ptr (png));
    // Comparing against the remaining bytes avoids overflow in position + count. A short input
    // raises a libpng error instead of reading past the buffer.
    if (count > source.size - source.position)
        png_error (png, "truncated");
    std::memcpy (out, source.bytes + source.position, count);
    source.position += count;
}

// Failures end in a null image; libpng's default handlers would print them.
[[noreturn]] void jumpOnError (png_structp png, png_const_charp)
{
    // Returns to whichever of readHeader or readRows set the jump buffer last.
    png_longjmp (png, 1);
}

// Warnings are dropped; decoding continues.
void ignoreWarning (png_structp, png_const_charp) {}

// libpng reports errors by longjmp: nothing with a destructor lives in these
// two functions, so the jump skips no clean-up.
bool readHeader (png_structp png, png_infop info, png_uint_32& width, png_uint_32& height)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;
    png_read_info (png, info);
    int bitDepth = 0, colourType = 0;
    png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

    // Whatever the stored form, rows arrive as 8-bit B, G, R, A.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb (png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8 (png);
    if (png_get_valid (png, info, PNG_INFO_tRNS) != 0)
        png_set_tRNS_to_alpha (png);
    if (bitDepth == 16)
        png_set_strip_16 (png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);
    // Adds opaque alpha to images that have none; a tRNS chunk has already been turned into real
    // alpha above.
    png_set_filler (png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr (png);
    // libpng rebuilds interlaced images during png_read_image.
    png_set_interlace_handling (png);
    png_read_update_info (png, info);
    // Accepts the header only if a row is exactly 4 bytes per pixel, the layout the image rows are
    // written in.
    return png_get_rowbytes (png, info) == static_cast<png_size_t> (width) * 4;
}

bool readRows (png_structp png, png_bytepp rows)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;
    png_read_image (png, rows);
    png_read_end (png, nullptr);
    return true;
}

// Rows arrive as B, G, R, A bytes, which is how juce::PixelARGB lies in memory
// on little-endian machines; JUCE's own premultiply keeps its rounding.
void premultiplyRow (juce::uint8* row, int width)
{
    static_assert (sizeof (juce::PixelARGB) == 4);
    auto* pixels = reinterpret_cast<juce::PixelARGB*> (row);
    for (int x = 0; x < width; ++x)
        pixels[x].premultiply();
}

} // namespace

juce::Image decodePng (const void* data, std::size_t size)
{
    // Short or non-PNG data returns before libpng allocates anything.
    if (data == nullptr || size < 8 || png_sig_cmp (static_cast<png_const_bytep> (data), 0, 8) != 0)
        return {};

    auto png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
    if (png == nullptr)
        return {};
    auto info = png_create_info_struct (png);
    ByteSource source { static_cast<const unsigned char*> (data), size, 0 };
    png_set_read_fn (png, &source, readBytes);

    juce::Image image;
    png_uint_32 width = 0, height = 0;
    // Sides are capped at 65536, which keeps the int casts valid and the allocation bounded.
    constexpr png_uint_32 maxSide = 1 << 16;
    if (info != nullptr && readHeader (png, info, width, height) && width > 0 && height > 0 && width <= maxSide
        && height <= maxSide)
    {
        juce::Image decoded (juce::Image::ARGB, static_cast<int> (width), static_cast<int> (height), false,
                             juce::SoftwareImageType());
        {
            // Write access to the pixels lasts only for this inner scope.
            const juce::Image::BitmapData pixels (decoded, juce::Image::BitmapData::readWrite);
            std::vector<png_bytep> rows (height);
            for (png_uint_32 y = 0; y < height; ++y)
                rows[y] = pixels.getLinePointer (static_cast<int> (y));
            // libpng writes 4-byte pixels back to back, so other strides are refused. The image is
            // kept only if every row was read.
            if (pixels.pixelStride == 4 && readRows (png, rows.data()))
            {
                for (auto* row : rows)
                    premultiplyRow (row, static_cast<int> (width));
                image = decoded;
            }
        }
    }
    // Frees the libpng structs after success or failure; info is passed only if it was created.
    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return image;
}

} // namespace quorelle::ui
