#include "session/Base64Text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
using quorelle::decodeBase64Strict;

juce::MemoryBlock bytesOf (std::vector<std::uint8_t> bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

const juce::MemoryBlock sentinel = bytesOf ({ 0xde, 0xad });

// Byte for byte; juce::MemoryBlock's own comparison passes null to memcmp for
// empty blocks.
std::string hexOf (const juce::MemoryBlock& block)
{
    return juce::String::toHexString (block.getData(), static_cast<int> (block.getSize())).toStdString();
}

struct WrittenText
{
    std::vector<std::uint8_t> bytes;
    const char* text;
};

// The writer's texts for a few blocks, and that the strict reader takes them back.
TEST (Base64Text, WriterTextsDecodeToTheirBytes)
{
    const WrittenText cases[] = {
        { {}, "0." },
        { { 0x01 }, "1.A." },
        { { 0xff }, "1.+C" },
        { { 'a', 'b', 'c' }, "3.gI1X" },
    };
    for (const auto& c : cases)
    {
        const auto block = bytesOf (c.bytes);
        EXPECT_EQ (block.toBase64Encoding(), c.text);
        auto output = sentinel;
        EXPECT_TRUE (decodeBase64Strict (juce::String (c.text), 100, output)) << c.text;
        EXPECT_EQ (hexOf (output), hexOf (block)) << c.text;
    }
}

// Every text below is refused, and the output keeps what it held.
TEST (Base64Text, RefusesEveryTextTheWriterNeverProduces)
{
    const char* const refused[] = {
        "",                       // empty
        "1A.",                    // no separator before the characters (count "1A")
        "A.",                     // count not a number
        ".A.",                    // empty count
        "00.",                    // leading zero
        "01.A",                   // leading zero
        "1.A",                    // one character short
        "1.A..",                  // one character too many
        "1.+D",                   // D sets a bit beyond the single byte
        "3./I1X",                 // slash is not in the alphabet
        "3.gI=X",                 // nor the equals sign
        "3.gI1-",                 // nor the hyphen
        "+1.A.",                  // sign in the count
        "-1.A.",                  // sign in the count
        " 1.A.",                  // blank in the count
        "1 .A.",                  // blank in the count
        "18446744073709551616.A", // count past the largest 64-bit number
        "99999999999999999999.A", // twenty digits, far past it
        "no separator at all",
    };
    for (const auto* text : refused)
    {
        auto output = sentinel;
        EXPECT_FALSE (decodeBase64Strict (juce::String (text), ~0ull, output)) << text;
        EXPECT_EQ (hexOf (output), hexOf (sentinel)) << text;
    }
}

TEST (Base64Text, CountAboveTheMaximumIsRefusedAndEqualIsAccepted)
{
    const auto text = bytesOf ({ 1, 2, 3, 4, 5 }).toBase64Encoding();
    juce::MemoryBlock output;
    EXPECT_TRUE (decodeBase64Strict (text, 5, output));
    EXPECT_FALSE (decodeBase64Strict (text, 4, output));
    EXPECT_TRUE (decodeBase64Strict (juce::String ("0."), 0, output));
    EXPECT_EQ (output.getSize(), 0u);
}

TEST (Base64Text, FullStopAfterTheSeparatorIsTheCharacterForZero)
{
    juce::MemoryBlock output;
    ASSERT_TRUE (decodeBase64Strict (juce::String ("2...."), 2, output)); // three characters for two bytes
    EXPECT_EQ (hexOf (output), "00 00");
}

TEST (Base64Text, NonAsciiTextIsRefused)
{
    juce::MemoryBlock output;
    EXPECT_FALSE (decodeBase64Strict (juce::String (juce::CharPointer_UTF8 ("1.A\xc3\xa9")), 10, output));
}

// Every block the writer encodes comes back unchanged, for every length of the
// last character group.
TEST (Base64Text, RandomBlocksRoundTrip)
{
    std::mt19937_64 random (7);
    for (std::size_t size = 0; size < 200; ++size)
    {
        std::vector<std::uint8_t> bytes (size);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t> (random());
        const auto block = bytesOf (bytes);
        juce::MemoryBlock output;
        ASSERT_TRUE (decodeBase64Strict (block.toBase64Encoding(), size, output)) << size;
        EXPECT_EQ (hexOf (output), hexOf (block)) << size;
    }
}
} // namespace
