// Feeds arbitrary text to the strict base64 reader. The oracle: a text is
// accepted exactly when its count is within the maximum and the writer, given
// the decoded bytes, writes the very same text; a refusal leaves the output as
// it was.

#include "session/Base64Text.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace
{
void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "oracle broken: %s\n", what);
        std::abort();
    }
}

// Whether `text` is exactly what juce::MemoryBlock::toBase64Encoding writes for
// some block, found with JUCE's own lenient decoder once the count is known to
// be small enough for it.
bool isWriterText (std::string_view text, std::uint64_t& count)
{
    const auto dot = text.find ('.');
    if (dot == std::string_view::npos || dot == 0 || dot > 19)
        return false;
    count = 0;
    for (std::size_t i = 0; i < dot; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        count = count * 10 + static_cast<std::uint64_t> (text[i] - '0');
    }
    if (count > text.size()) // a writer text holds at least 8n / 6 characters
        return false;
    for (const auto c : text)
        if (static_cast<unsigned char> (c) >= 0x80 || c == '\0')
            return false;
    const juce::String asText (text.data(), text.size());
    juce::MemoryBlock block;
    block.fromBase64Encoding (asText);
    return block.toBase64Encoding() == asText;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the caller's maximum: small ones, so that the limit
    // itself is reached, or none at all.
    const std::uint64_t maximum = data[0] == 0xff ? ~0ull : data[0];
    const std::string_view text (reinterpret_cast<const char*> (data + 1), size - 1);

    const std::uint8_t untouched[] = { 0xa5, 0x5a, 0x00 };
    juce::MemoryBlock output (untouched, sizeof (untouched));
    const auto accepted = quorelle::decodeBase64Strict (text, maximum, output);

    std::uint64_t count = 0;
    const auto writerText = isWriterText (text, count);
    check (accepted == (writerText && count <= maximum), "accepted exactly the writer's texts within the maximum");
    if (accepted)
    {
        check (output.getSize() == count, "decoded size is the count");
        check (output.toBase64Encoding() == juce::String (text.data(), text.size()),
               "decoded bytes encode to the text");
    }
    else
    {
        check (output == juce::MemoryBlock (untouched, sizeof (untouched)), "a refusal leaves the output as it was");
    }
    return 0;
}
