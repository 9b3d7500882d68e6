/*
 * Decodes JUCE's size-prefixed base64 text strictly. The count before the full stop is parsed with
 * overflow and limit checks, then the character count must equal what that many bytes need, every
 * character must be in the alphabet and the last character's unused high bits must be zero. Only
 * after all checks is the block allocated and filled, and output is changed by one swap, so a
 * refusal leaves it as it was.
 */
#include "session/Base64Text.h"

#include <array>
#include <cstring>
#include <limits>

namespace quorelle
{
namespace
{
constexpr std::string_view alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr int notInAlphabet = -1;

// Maps each byte value to its alphabet position, or notInAlphabet for the rest; built at compile
// time.
constexpr std::array<int, 256> makeDecodingTable()
{
    std::array<int, 256> table {};
    for (auto& entry : table)
        entry = notInAlphabet;
    for (std::size_t position = 0; position < alphabet.size(); ++position)
        table[static_cast<unsigned char> (alphabet[position])] = static_cast<int> (position);
    return table;
}

constexpr auto decodingTable = makeDecodingTable();

// Characters needed for n bytes: 8n / 6 rounded up, computed without overflow
// for any 64-bit n.
constexpr std::uint64_t charactersFor (std::uint64_t byteCount) noexcept
{
    const auto wholeGroups = byteCount / 3; // 3 bytes = 4 characters
    const auto rest = byteCount % 3;
    // For example 5 bytes give one group of 4 plus 3, so 7 characters; 0 bytes give 0.
    return wholeGroups * 4 + (rest == 0 ? 0 : rest + 1);
}
} // namespace

bool decodeBase64Strict (std::string_view text, std::uint64_t maximumBytes, juce::MemoryBlock& output)
{
    const auto separator = text.find ('.');
    if (text.empty() || separator == std::string_view::npos)
        return false;

    const auto countDigits = text.substr (0, separator);
    // "0" alone is accepted; "05" is refused, as the writer never produces it.
    if (countDigits.empty() || (countDigits.size() > 1 && countDigits.front() == '0'))
        return false;

    std::uint64_t byteCount = 0;
    for (const auto digit : countDigits)
    {
        if (digit < '0' || digit > '9')
            return false;
        const auto value = static_cast<std::uint64_t> (digit - '0');
        // Refuses a count that would pass the 64-bit range before multiplying.
        if (byteCount > (std::numeric_limits<std::uint64_t>::max() - value) / 10)
            return false;
        byteCount = byteCount * 10 + value;
    }

    if (byteCount > maximumBytes)
        return false;

    const auto characters = text.substr (separator + 1);
    // This check ties byteCount to the text length, which is what bounds the allocation below.
    if (characters.size() != charactersFor (byteCount))
        return false;

    for (const auto character : characters)
        if (decodingTable[static_cast<unsigned char> (character)] == notInAlphabet)
            return false;

    const auto leftoverBits = static_cast<int> ((byteCount * 8) % 6);
    // For 5 bytes: 40 bits fill 7 characters of 6 bits; the last carries 4 of them, so its value
    // must be below 16.
    if (leftoverBits != 0 && decodingTable[static_cast<unsigned char> (characters.back())] >= (1 << leftoverBits))
        return false;

    // The checks above bound byteCount by the text length, so the size fits.
    juce::MemoryBlock decoded (static_cast<size_t> (byteCount), true);
    auto* bytes = static_cast<std::uint8_t*> (decoded.getData());
    std::uint32_t pending = 0;
    int pendingBits = 0;
    std::size_t written = 0;
    for (const auto character : characters)
    {
        // Bits pile up least significant first: each character adds 6, and once 8 are pending one
        // byte is taken off the bottom, so pending never holds more than 13 bits.
        pending |= static_cast<std::uint32_t> (decodingTable[static_cast<unsigned char> (character)]) << pendingBits;
        pendingBits += 6;
        if (pendingBits >= 8)
        {
            bytes[written++] = static_cast<std::uint8_t> (pending & 0xff);
            pending >>= 8;
            pendingBits -= 8;
        }
    }

    output.swapWith (decoded);
    return true;
}

bool decodeBase64Strict (const juce::String& text, std::uint64_t maximumBytes, juce::MemoryBlock& output)
{
    // The UTF-8 form is measured with strlen, so it ends at the first null character.
    const auto utf8 = text.toRawUTF8();
    return decodeBase64Strict (std::string_view (utf8, std::strlen (utf8)), maximumBytes, output);
}

} // namespace quorelle
