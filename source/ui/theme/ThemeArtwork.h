#pragma once

#include "engine/support/HelperThreads.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorelle::ui
{

// The decoded raster artwork. Decoded, the two filmstrips are about 32 MB each,
// so they are decoded once per process, on first use, and every theme (one per
// open editor, possibly in several plug-in instances) shares the same pixels:
// juce::Image copies are reference-counted handles onto one pixel block.
// Images that fail to decode are null; the theme then draws plain vectors.
struct ThemeArtwork
{
    juce::Image knobFilmstrip;  // 128 frames of 250 x 250, minimum at the top
    juce::Image faderFilmstrip; // 150 frames of 522 x 102, minimum at the top
    juce::Image knobScale;      // 271 x 270, white on transparency
};

// Safe to call from any thread; the first call decodes, later calls return the same images.
const ThemeArtwork& sharedThemeArtwork();

// Decodes the embedded images afresh; sharedThemeArtwork keeps the one result.
// One filmstrip is decoded on a helper started through `startThread` (empty:
// std::thread); one that cannot start means decoding both on this thread.
ThemeArtwork decodeThemeArtwork (const StartThread& startThread = {});

// The logotype is small vector data: each theme parses its own copy. Null when
// the document does not parse.
std::unique_ptr<juce::Drawable> createLogo();

} // namespace quorelle::ui
