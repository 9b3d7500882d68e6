#pragma once

#include "engine/support/Checks.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace quorelle
{

// The length in frames that libvorbisfile gives an Ogg Vorbis file's bytes
// (ov_pcm_total over every link: from the granule positions of the pages),
// opened as JUCE's reader opens them, whose 32 bits are all that reader keeps.
// Empty when libvorbisfile cannot open the bytes. Polls the cancellation test
// as the bytes are taken and throws "Cancelled" when it holds.
std::optional<std::int64_t> oggVorbisClaimedFrames (const juce::MemoryBlock& bytes, const CancelTest& isCancelled);

} // namespace quorelle
