#pragma once

#include "engine/support/Checks.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quorelle
{

// Registers every audio format the system reads, in the order that decides both
// which reader claims an extension and the order of the offered patterns: WAV,
// AIFF, FLAC, Ogg Vorbis, Opus, MP3, Windows Media (".wmv .asf .wm .wma") and
// MPEG-4 audio (".m4a .aac .mp4"). Both the accepted file patterns and the
// audio analysis use this one list, so every pattern offered also opens.
// `isCancelled` is polled by the readers that decode a whole file to learn its
// length while they open it.
void registerAudioFormats (juce::AudioFormatManager& manager, const CancelTest& isCancelled = {});

} // namespace quorelle
