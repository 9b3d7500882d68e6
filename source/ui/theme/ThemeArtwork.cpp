#include "ui/theme/ThemeArtwork.h"

#include "QuorelleArtwork.h"


namespace quorelle::ui
{

namespace
{

juce::Image decodeImage (const char* data, int size)
{
    return juce::SoftwareImageType().convert (juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size)));
}

ThemeArtwork decodeArtwork()
{
    ThemeArtwork artwork;
    artwork.knobFilmstrip = decodeImage (QuorelleArtwork::big_knob_png, QuorelleArtwork::big_knob_pngSize);
    artwork.faderFilmstrip
        = decodeImage (QuorelleArtwork::fader_horizontal_png, QuorelleArtwork::fader_horizontal_pngSize);
    artwork.knobScale
        = decodeImage (QuorelleArtwork::big_knob_scale_white_png, QuorelleArtwork::big_knob_scale_white_pngSize);
    return artwork;
}

} // namespace

const ThemeArtwork& sharedThemeArtwork()
{
    // A function-local static is initialised exactly once even when several
    // threads race to it; the images are never written afterwards.
    static const ThemeArtwork artwork = decodeArtwork();
    return artwork;
}

std::unique_ptr<juce::Drawable> createLogo()
{
    return juce::Drawable::createFromImageData (QuorelleArtwork::Logo_WhiteOrange_TEXT_svg,
                                                static_cast<size_t> (QuorelleArtwork::Logo_WhiteOrange_TEXT_svgSize));
}

} // namespace quorelle::ui
