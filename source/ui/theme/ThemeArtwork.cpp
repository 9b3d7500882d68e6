#include "ui/theme/ThemeArtwork.h"

#include "ui/theme/PngDecoding.h"

#include "QuorelleArtwork.h"

namespace quorelle::ui
{

namespace
{

juce::Image decodeImage (const char* data, int size)
{
    return decodePng (data, static_cast<std::size_t> (size));
}

} // namespace

ThemeArtwork decodeThemeArtwork (const StartThread& startThread)
{
    const auto decodeFader = []
    { return decodeImage (QuorelleArtwork::fader_horizontal_png, QuorelleArtwork::fader_horizontal_pngSize); };

    // The two filmstrips take about equally long and are independent: decoding
    // the fader beside the knob shortens the wait of the first editor to open.
    // Without a spare thread (or memory for one) the fader is decoded after the
    // knob. The helper's image comes before the helper, which is joined before
    // it goes on every way out.
    juce::Image fader;
    HelperThreads helper (startThread);
    const bool faderBeside = helper.start (1, [&fader, &decodeFader] { fader = decodeFader(); }) == 1;

    ThemeArtwork artwork;
    artwork.knobFilmstrip = decodeImage (QuorelleArtwork::big_knob_png, QuorelleArtwork::big_knob_pngSize);
    artwork.knobScale
        = decodeImage (QuorelleArtwork::big_knob_scale_white_png, QuorelleArtwork::big_knob_scale_white_pngSize);
    helper.join(); // a failure of the fader's decoding passes on as it would inline
    artwork.faderFilmstrip = faderBeside ? fader : decodeFader();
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
