#include "ui/theme/UiFont.h"

namespace quorelle::ui
{

namespace
{

juce::String uiTypefaceName()
{
    static const juce::String preferred { "Segoe UI" };
    if (juce::Font::findAllTypefaceNames().contains (preferred))
        return preferred;
    return juce::Font::getDefaultSansSerifFontName();
}

} // namespace

juce::Font uiFont (float height, int styleFlags)
{
    // Asking the font list is a scan of the installed faces: do it once.
    static const juce::String name = uiTypefaceName();
    return juce::Font (name, height, styleFlags);
}

} // namespace quorelle::ui
