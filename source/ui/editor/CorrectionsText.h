#pragma once

// The advanced drawer's correction fields read as the numbers the controller
// takes. Pure functions of the texts; any thread.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace quorelle::ui
{

extern const char* const offsetsRefusedMessage;
extern const char* const seedRefusedMessage;

// Start offsets in beats, separated by commas, to ticks (960 per beat, halves
// away from zero). An empty field gives no offsets and an empty field between
// two commas gives 0; a token with anything but digits, "." and blanks, or
// above 1024 beats, refuses the whole text.
std::optional<std::vector<std::int64_t>> offsetTicksFromText (const juce::String& text);

// The session seed: a decimal integer after any leading blanks (0 when there
// are no digits); refused when it is negative or has more than 18 digits of
// value, since the session could then not be loaded again.
std::optional<std::uint64_t> seedFromText (const juce::String& text);

// The tempo correction: the leading decimal number, 0 (automatic) when none.
double bpmFromText (const juce::String& text);

// The centre box's item id to the tonic: -1 for "Auto centre", 0..11 for C..B.
int tonicFromCentreId (int itemId);

struct Corrections
{
    int tonic = -1;
    double bpm = 0.0;
    std::uint64_t seed = 0;
    std::vector<std::int64_t> offsets;
};

// The four fields together: the corrections to post, or the status line that
// refuses them ("! " and the message).
std::variant<Corrections, juce::String> readCorrections (int centreId, const juce::String& bpmText,
                                                         const juce::String& seedText, const juce::String& offsetsText);

} // namespace quorelle::ui
