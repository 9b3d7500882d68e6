#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace quorelle::ui
{

// Decodes a PNG straight into a premultiplied ARGB software image, a null image
// when the bytes are not a PNG libpng can read. It writes each row once, into
// the image itself: JUCE's own loader goes through a full-size temporary copy,
// which for the 32 MB filmstrips costs as much as the decoding.
juce::Image decodePng (const void* data, std::size_t size);

} // namespace quorelle::ui
