/*
 * Reads the correction texts into a Corrections value or a refusal line. Offsets and seed are
 * parsed strictly, and either one can refuse the set, while tempo and centre are converted without
 * any check. Both strict parsers run before any field is filled in.
 */
#include "ui/editor/CorrectionsText.h"

#include "ui/workspace/OffsetEntry.h"


namespace quorelle::ui
{

// The header's extern declarations give these constants external linkage.
const char* const offsetsRefusedMessage = "Source offsets must be nonnegative beat values, separated by commas.";
const char* const seedRefusedMessage = "Seed must be a whole number of at most 18 digits.";

namespace
{
constexpr std::uint64_t seedLimitExclusive = 1000000000000000000ull; // 10^18
} // namespace

std::optional<std::vector<std::int64_t>> offsetTicksFromText (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");
    std::vector<std::int64_t> offsets;
    offsets.reserve (static_cast<std::size_t> (tokens.size()));
    for (const auto& token : tokens)
    {
        // A minus sign is outside the allowed set, so "-1" refuses, and any failing token refuses
        // the whole list.
        if (! token.trim().containsOnly ("0123456789. "))
            return std::nullopt;
        const auto ticks = offsetTicksFromBeats (token.getDoubleValue());
        if (! ticks)
            return std::nullopt;
        offsets.push_back (*ticks);
    }
    return offsets;
}

std::optional<std::uint64_t> seedFromText (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    // Accumulated only while below the limit, so no digit count overflows it.
    std::uint64_t value = 0;
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
    {
        // Because value is below 10^18 before each step, value * 10 + 9 stays far under 2^64.
        // "1000000000000000000" reaches the limit at its nineteenth digit and refuses, while
        // leading zeros add no value.
        value = value * 10 + static_cast<std::uint64_t> (*p - '0');
        if (value >= seedLimitExclusive)
            return std::nullopt;
    }
    // "-0" passes as 0, and reading stops at the first non-digit, so "42x" gives 42.
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

double bpmFromText (const juce::String& text)
{
    return text.getDoubleValue();
}

int tonicFromCentreId (int itemId)
{
    // Item id 1 gives -1 (automatic), and ids 2 to 13 give 0 to 11.
    return itemId - 2;
}

std::variant<Corrections, juce::String> readCorrections (int centreId, const juce::String& bpmText,
                                                         const juce::String& seedText, const juce::String& offsetsText)
{
    Corrections corrections;
    auto offsets = offsetTicksFromText (offsetsText);
    // Offsets are checked first, so when both fields are bad only the offsets message is returned.
    if (! offsets)
        return juce::String ("! ") + offsetsRefusedMessage;
    const auto seed = seedFromText (seedText);
    if (! seed)
        return juce::String ("! ") + seedRefusedMessage;
    corrections.offsets = std::move (*offsets);
    corrections.seed = *seed;
    corrections.bpm = bpmFromText (bpmText);
    corrections.tonic = tonicFromCentreId (centreId);
    return corrections;
}

} // namespace quorelle::ui
