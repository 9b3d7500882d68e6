#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorelle
{

// Where the sample data of a RIFF or RF64 WAV file begins, found by walking its
// chunks the way JUCE's WAV reader does (the last "data" chunk counts). JUCE
// takes the data length from the header and pads a short file with silence;
// with the start known, the frames really present are (file size - start) /
// bytes per frame. Empty when the bytes hold no data chunk.
std::optional<std::int64_t> wavDataStart (const void* bytes, std::size_t size);

} // namespace quorelle
