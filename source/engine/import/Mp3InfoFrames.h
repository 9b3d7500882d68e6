#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorelle
{

// The MP3 frame count of a Xing or Info header, read where JUCE's MP3 reader
// looks for one: at the first bytes after an ID3v2 tag, or else at the start.
// That reader keeps the count in a signed 32-bit int and, when it comes out
// negative, takes a length estimated from the file's size instead. Empty when
// there is no such header or it holds no frame count.
std::optional<std::uint32_t> mp3InfoFrameCount (const void* bytes, std::size_t size);

// The sample frames that each MP3 frame of the file decodes to, by the header
// where JUCE's MP3 reader starts: 576 for Layer III of MPEG-2 and MPEG-2.5,
// which hold one granule a frame, otherwise the 1152 that JUCE's reader counts
// for every frame.
std::int64_t mp3FramesPerMpegFrame (const void* bytes, std::size_t size);

// The frames JUCE's MP3 reader counts for each MP3 frame.
inline constexpr std::int64_t juceFramesPerMp3Frame = 1152;

} // namespace quorelle
