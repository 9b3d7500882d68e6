// The advanced drawer's correction fields read as the controller's numbers:
// offsets in beats to ticks, the seed, the tempo and the centre.

#include "ui/editor/CorrectionsText.h"

#include <gtest/gtest.h>

#include <variant>

namespace quorelle::ui
{
namespace
{

using Ticks = std::vector<std::int64_t>;

// A beat is 960 ticks, so 1.5 gives 1440. Empty fields read as 0, an empty text gives no offsets,
// and each field uses its leading number, rounded to the nearest tick. One bad field, whether
// negative (even -0), non-numeric, in exponent form, beyond 1024 beats or hundreds of digits long,
// refuses the whole list.
TEST (CorrectionsText, OffsetsInBeatsBecomeTicksOrAreRefused)
{
    const juce::String hundredsOfDigits = juce::String::repeatedString ("9", 400);
    const std::vector<std::pair<juce::String, std::optional<Ticks>>> cases = {
        { "0, 1.5,2", Ticks { 0, 1440, 1920 } },
        { "0,1.5 , 2", Ticks { 0, 1440, 1920 } },
        { ",,", Ticks { 0, 0, 0 } },
        { "1,,2", Ticks { 960, 0, 1920 } },
        { "", Ticks {} },
        { "1.2.3", Ticks { 1152 } }, // the leading number is 1.2
        { "0.0005", Ticks { 0 } },   // 0.48 ticks
        { "0.0006", Ticks { 1 } },   // 0.576 ticks
        { "0.5", Ticks { 480 } },
        { "1024", Ticks { 983040 } }, // the controller judges the region limit
        { "-1", std::nullopt },
        { "a", std::nullopt },
        { "1, 2a", std::nullopt },
        { "1,-0", std::nullopt },
        { "1e3", std::nullopt },
        { "1024.01", std::nullopt },
        { hundredsOfDigits, std::nullopt },
        { "1," + hundredsOfDigits + ".5", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (offsetTicksFromText (text), expected) << "offsets \"" << text << "\"";
}

TEST (CorrectionsText, TheSeedIsAWholeNumberBelowTenToTheEighteenth)
{
    // Leading spaces are skipped and reading stops at the first non-digit, so "7x" is 7 and "x7"
    // is 0. The largest accepted seed is eighteen nines; larger values and negatives are refused,
    // but "-0" reads as 0.
    const std::vector<std::pair<juce::String, std::optional<std::uint64_t>>> cases = {
        { "000123", 123 },
        { "", 0 },
        { "  42", 42 },
        { "7x", 7 },
        { "x7", 0 },
        { "999999999999999999", 999999999999999999ull },
        { "0000000000000000000000000005", 5 },
        { "-0", 0 },
        { "1000000000000000000", std::nullopt },
        { "18446744073709551617", std::nullopt }, // would wrap past 2^64
        { juce::String::repeatedString ("1", 40), std::nullopt },
        { "-5", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (seedFromText (text), expected) << "seed \"" << text << "\"";
}

TEST (CorrectionsText, TempoAndCentre)
{
    // The tempo takes its leading number, so "12.3.4" is 12.3; an empty text or a lone dot reads
    // as 0.
    EXPECT_EQ (bpmFromText ("120.5"), 120.5);
    EXPECT_EQ (bpmFromText ("12.3.4"), 12.3);
    EXPECT_EQ (bpmFromText (""), 0.0);
    EXPECT_EQ (bpmFromText ("."), 0.0);
    // Centre id 1 means automatic, shown as -1; ids 2 to 13 map to tonics 0 to 11.
    EXPECT_EQ (tonicFromCentreId (1), -1);
    EXPECT_EQ (tonicFromCentreId (2), 0);
    EXPECT_EQ (tonicFromCentreId (13), 11);
}

TEST (CorrectionsText, ABadFieldRefusesTheWholeCorrectionWithItsMessage)
{
    // Centre id 8 gives tonic 6, following the id-minus-two mapping checked above.
    const auto accepted = readCorrections (8, "96", "000123", "0, 1.5");
    ASSERT_TRUE (std::holds_alternative<Corrections> (accepted));
    const auto& corrections = std::get<Corrections> (accepted);
    EXPECT_EQ (corrections.tonic, 6);
    EXPECT_EQ (corrections.bpm, 96.0);
    EXPECT_EQ (corrections.seed, 123u);
    EXPECT_EQ (corrections.offsets, (Ticks { 0, 1440 }));

    // A refusal returns a message starting with "! " in place of the Corrections value.
    EXPECT_EQ (std::get<juce::String> (readCorrections (1, "0", "1", "1,-1")),
               "! Source offsets must be nonnegative beat values, separated by commas.");
    EXPECT_EQ (std::get<juce::String> (readCorrections (1, "0", "1000000000000000000", "0")),
               "! Seed must be a whole number of at most 18 digits.");
}

} // namespace
} // namespace quorelle::ui
