/*
 * Tests the gzip codec by compressing text and inflating it back through a bounded inflater that
 * takes a byte limit and a count of padding bytes to leave after the output. The helpers compress
 * at level 5 and, on success, check that the padding is all zeros before returning the text. The
 * tests cover round trips, compression levels, a limit that is inclusive, damaged or trailing
 * input, a tiny stream asked to inflate far past the limit, and a trailer that declares the wrong
 * length.
 */
#include "session/GzipCodec.h"
#include "support/GzipFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
using quorelle::gunzipLimited;
using quorelle::GunzipResult;
using quorelle::gzipCompress;

// Bytes the inflater must leave after the output; inflate checks that every one of them is zero.
constexpr std::size_t padding = 64;

// A failed compression fails the current test through EXPECT_TRUE instead of being returned, so
// callers take the block as it is.
juce::MemoryBlock compressed (const std::string& text)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (gzipCompress (text.data(), text.size(), 5, block));
    return block;
}

// Only the result code comes back; the padding check and the text copy run only for ok with a text
// pointer, so tests of refusals pass none.
GunzipResult inflate (const juce::MemoryBlock& block, std::size_t limit, std::string* text = nullptr)
{
    quorelle::InflatedBytes output;
    const auto result = gunzipLimited (block.getData(), block.getSize(), limit, padding, output);
    if (result == GunzipResult::ok && text != nullptr)
    {
        EXPECT_TRUE (std::all_of (output.data.get() + output.size, output.data.get() + output.size + padding,
                                  [] (char c) { return c == 0; }));
        *text = std::string (output.data.get(), output.size);
    }
    return result;
}

std::string randomText (std::size_t size)
{
    // Seeding with the size gives the same text for a given length on every run.
    std::mt19937_64 random (size);
    std::string text (size, ' ');
    for (auto& c : text)
        c = static_cast<char> ('a' + random() % 26);
    return text;
}

TEST (GzipCodec, RoundTripsEmptySmallAndLargeTexts)
{
    for (const auto size : { 0u, 1u, 1000u, 300000u })
    {
        const auto text = randomText (size);
        const auto block = compressed (text);
        const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
        // The 10-byte gzip header and 8-byte trailer alone take 18 bytes, so even the empty text
        // must produce at least that much.
        ASSERT_GE (block.getSize(), 18u);
        EXPECT_EQ (bytes[0], 0x1f); // a gzip member, not a zlib stream
        EXPECT_EQ (bytes[1], 0x8b);
        std::string back;
        // The limit equals the text's size, so an exact fit must be accepted, down to a limit of 0
        // for the empty text.
        EXPECT_EQ (inflate (block, size, &back), GunzipResult::ok);
        EXPECT_EQ (back, text);
    }
}

TEST (GzipCodec, CompressesAtEachLevelAndRefusesOthers)
{
    const auto text = randomText (5000);
    // Level 12 must be accepted as well as 1, 5 and 9, while 13 and -1 below must be refused.
    for (const auto level : { 1, 5, 9, 12 })
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (gzipCompress (text.data(), text.size(), level, block)) << level;
        std::string back;
        EXPECT_EQ (inflate (block, text.size(), &back), GunzipResult::ok) << level;
        EXPECT_EQ (back, text) << level;
    }
    juce::MemoryBlock untouched ("kept", 4);
    EXPECT_FALSE (gzipCompress (text.data(), text.size(), 13, untouched));
    EXPECT_FALSE (gzipCompress (text.data(), text.size(), -1, untouched));
    EXPECT_EQ (untouched, juce::MemoryBlock ("kept", 4)); // a failure leaves the output as it was
}

TEST (GzipCodec, LimitIsInclusive)
{
    // The limit counts inflated bytes: 100000 passes at 100000 and fails at 99999, one byte fails
    // a limit of 0, and the empty text passes it.
    const auto block = compressed (std::string (100000, 'x'));
    EXPECT_EQ (inflate (block, 100000), GunzipResult::ok);
    EXPECT_EQ (inflate (block, 99999), GunzipResult::oversized);
    EXPECT_EQ (inflate (compressed ("x"), 0), GunzipResult::oversized);
    EXPECT_EQ (inflate (compressed (""), 0), GunzipResult::ok);
}

// JUCE's GZIP stream hides all of these; each must be refused.
TEST (GzipCodec, RefusesTruncatedDamagedAndTrailingInput)
{
    const auto good = compressed (randomText (5000));
    const auto size = good.getSize();

    struct Damage
    {
        const char* what;
        juce::MemoryBlock block;
    };
    std::vector<Damage> cases;
    cases.push_back ({ "empty", juce::MemoryBlock() });
    cases.push_back ({ "truncated inside the data", juce::MemoryBlock (good.getData(), size / 2) });
    // Cutting three bytes ends the input inside the trailer's four-byte length field.
    cases.push_back ({ "truncated inside the trailer", juce::MemoryBlock (good.getData(), size - 3) });
    auto badCrc = good;
    // The trailer is a CRC-32 then the length, four little-endian bytes each, so size - 6 lies in
    // the CRC and size - 2 in the length.
    static_cast<std::uint8_t*> (badCrc.getData())[size - 6] ^= 0x01;
    cases.push_back ({ "bad CRC", badCrc });
    auto badLength = good;
    static_cast<std::uint8_t*> (badLength.getData())[size - 2] ^= 0x01;
    cases.push_back ({ "bad length", badLength });
    auto trailing = good;
    trailing.append ("\0", 1);
    cases.push_back ({ "one trailing byte", trailing });
    auto twoMembers = good;
    twoMembers.append (good.getData(), size);
    cases.push_back ({ "a second member", twoMembers });
    auto zlibStream = good;
    // 0x78 is the usual first byte of a zlib header; the gzip magic must be required rather than a
    // zlib stream accepted.
    static_cast<std::uint8_t*> (zlibStream.getData())[0] = 0x78;
    cases.push_back ({ "not gzip", zlibStream });

    // 1 MiB is far above the 5000 bytes of text, so each case must be refused as corrupt, never as
    // oversized.
    for (const auto& c : cases)
        EXPECT_EQ (inflate (c.block, 1 << 20), GunzipResult::corrupt) << c.what;
}

// A small stream that inflates far beyond the limit stops at the limit, whatever
// length its trailer declares.
TEST (GzipCodec, BombStopsAtTheLimit)
{
    // 64 << 20 is 67108864 bytes against a 1 MiB limit, from a stream under 100000 bytes.
    const auto bomb = quorelle::test::gzipWithBlanks ("", 64 << 20);
    EXPECT_LT (bomb.getSize(), 100000u);
    EXPECT_EQ (inflate (bomb, 1 << 20), GunzipResult::oversized);
}

// The trailer's length only sizes the first buffer; a member that declares less
// than it holds grows the buffer and is then refused for the wrong length.
TEST (GzipCodec, WrongTrailerLengthIsRefused)
{
    const auto text = randomText (200000);
    auto block = compressed (text);
    // The last four bytes are the trailer's little-endian length; writing 1, 0, 0, 0 declares one
    // byte for 200000.
    auto* length = static_cast<std::uint8_t*> (block.getData()) + block.getSize() - 4;
    length[0] = 1;
    length[1] = length[2] = length[3] = 0;
    // The 1 MiB limit holds the whole text, so the refusal must come from the length check.
    EXPECT_EQ (inflate (block, 1 << 20), GunzipResult::corrupt);
}
} // namespace
