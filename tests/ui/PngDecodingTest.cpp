/*
 * Checks decodePng against JUCE's own PNG loader: test images are encoded with JUCE's PNG writer,
 * decoded both ways, and compared pixel by pixel as ARGB. It also feeds null, non-PNG, truncated
 * and bit-flipped input and expects an invalid image from each.
 */
#include "UiTestSupport.h"

#include "ui/theme/PngDecoding.h"

#include <gtest/gtest.h>

namespace quorelle::ui
{
namespace
{

// Encoding with JUCE's writer gives both decoders exactly the same bytes to read.
juce::MemoryBlock pngBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Every pixel the same as JUCE's own loader gives (both premultiplied ARGB).
void expectSameAsJuceLoader (const juce::MemoryBlock& png)
{
    const auto ours = decodePng (png.getData(), png.getSize());
    const auto juces = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
    ASSERT_TRUE (ours.isValid());
    // Bounds are compared first so the pixel loops below never read outside either image.
    ASSERT_EQ (ours.getBounds(), juces.getBounds());
    EXPECT_EQ (ours.getFormat(), juce::Image::ARGB);
    const juce::Image::BitmapData a (ours, juce::Image::BitmapData::readOnly);
    // JUCE's image is converted so both sides are read in one pixel format; ours must already be
    // ARGB.
    const auto juceArgb = juces.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData b (juceArgb, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < ours.getHeight(); ++y)
        for (int x = 0; x < ours.getWidth(); ++x)
            ASSERT_EQ (a.getPixelColour (x, y).getARGB(), b.getPixelColour (x, y).getARGB()) << x << ", " << y;
}

juce::Image gradientImage (juce::Image::PixelFormat format)
{
    // Each channel comes from the coordinates and wraps through the uint8 cast; at (10, 3) the
    // colour is red 40, green 21, blue 30, alpha (90 + 15) % 256 = 105.
    juce::Image image (format, 61, 37, true, juce::SoftwareImageType());
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y,
                              juce::Colour (static_cast<juce::uint8> (x * 4), static_cast<juce::uint8> (y * 7),
                                            static_cast<juce::uint8> (x * y), static_cast<juce::uint8> ((x * 9 + y * 5) % 256)));
    return image;
}

TEST (PngDecoding, MatchesJucesLoaderForTranslucentAndOpaqueImages)
{
    expectSameAsJuceLoader (pngBytes (gradientImage (juce::Image::ARGB)));
    // An RGB image keeps no alpha, so this covers the opaque case.
    expectSameAsJuceLoader (pngBytes (gradientImage (juce::Image::RGB)));
}

TEST (PngDecoding, RefusesWhatIsNotACompletePng)
{
    const auto png = pngBytes (gradientImage (juce::Image::ARGB));
    EXPECT_FALSE (decodePng (nullptr, 0).isValid());
    // The literal has 21 bytes with its terminator; only the 20 visible ones are passed.
    EXPECT_FALSE (decodePng ("not a picture at all", 20).isValid());
    // The cuts keep just the 8-byte signature, stop inside early chunk data, halve the file, and
    // drop the 12-byte closing IEND chunk plus one byte.
    for (const auto cut : { std::size_t { 8 }, std::size_t { 40 }, png.getSize() / 2, png.getSize() - 13 })
        EXPECT_FALSE (decodePng (png.getData(), cut).isValid()) << "cut at " << cut;

    auto damaged = png;
    // XOR with 0x5a changes several bits of one byte in the middle of the data, which must be
    // refused rather than decoded.
    static_cast<char*> (damaged.getData())[png.getSize() / 2] ^= 0x5a;
    EXPECT_FALSE (decodePng (damaged.getData(), damaged.getSize()).isValid());
}

} // namespace
} // namespace quorelle::ui
