#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string_view>

namespace quorelle
{

// Byte blocks that travel inside text use JUCE's size-prefixed base64 form: the
// decimal byte count, a full stop, then (8n + 5) / 6 characters of the alphabet
// ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+", least
// significant bits first. Writers use juce::MemoryBlock::toBase64Encoding.

// Decodes a text exactly as the writer produces it and no other: no leading
// zeros, the exact character count, no stray characters, unused high bits zero,
// and at most `maximumBytes` bytes. On refusal `output` is left untouched.
// Never throws; safe on any thread.
bool decodeBase64Strict (std::string_view text, std::uint64_t maximumBytes, juce::MemoryBlock& output);
bool decodeBase64Strict (const juce::String& text, std::uint64_t maximumBytes, juce::MemoryBlock& output);

} // namespace quorelle
