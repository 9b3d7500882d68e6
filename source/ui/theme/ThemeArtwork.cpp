#include "ui/theme/ThemeArtwork.h"

#include "ui/theme/PngDecoding.h"

#include "QuorelleArtwork.h"

#include <future>

namespace quorelle::ui
{

namespace
{

juce::Image decodeImage (const char* data, int size)
{
    return decodePng (data, static_cast<std::size_t> (size));
}

} // namespace

ThemeArtwork decodeThemeArtwork()
{
    // The two filmstrips take about equally long and are independent: decoding
    // the fader beside the knob halves the wait of the first editor to open.
    auto fader = std::async (std::launch::async, []
                             { return decodeImage (QuorelleArtwork::fader_horizontal_png,
                                                   QuorelleArtwork::fader_horizontal_pngSize); });
    ThemeArtwork artwork;
    artwork.knobFilmstrip = decodeImage (QuorelleArtwork::big_knob_png, QuorelleArtwork::big_knob_pngSize);
    artwork.knobScale
        = decodeImage (QuorelleArtwork::big_knob_scale_white_png, QuorelleArtwork::big_knob_scale_white_pngSize);
    artwork.faderFilmstrip = fader.get();
    return artwork;
}

const ThemeArtwork& sharedThemeArtwork()
{
    // A function-local static is initialised exactly once even when several
    // threads race to it; the images are never written afterwards.
    static const ThemeArtwork artwork = decodeThemeArtwork();
    return artwork;
}

std::unique_ptr<juce::Drawable> createLogo()
{
    return juce::Drawable::createFromImageData (QuorelleArtwork::Logo_WhiteOrange_TEXT_svg,
                                                static_cast<size_t> (QuorelleArtwork::Logo_WhiteOrange_TEXT_svgSize));
}

} // namespace quorelle::ui
