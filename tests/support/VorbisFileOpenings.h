#pragma once

// How often this test program's code (JUCE's Ogg Vorbis reader and our own)
// has asked libvorbisfile to open a stream: the link wraps
// ov_open_callbacks with a counter.

namespace quorelle::test
{

long vorbisFileOpenings();

} // namespace quorelle::test
