/*
 * Maps the stored enumeration integers to display strings through one flat table holding four
 * blocks back to back: twelve pitch classes, then scales, ensemble logics and rhythm feels. Each
 * function adds its block's start to an index. Scales, ensemble logics and rhythm feels share one
 * range test that swaps any out-of-range value for a default of that enumeration, while pitch
 * classes wrap modulo 12.
 */
#include "engine/records/DisplayNames.h"

#include "engine/records/Enumerations.h"

#include <array>

namespace quorelle
{
namespace
{
// One read-only table: pitch classes, scales, ensemble logics, rhythm feels.
constexpr std::array<const char*, 31> displayNames { "C",
                                                     "C#",
                                                     "D",
                                                     "Eb",
                                                     "E",
                                                     "F",
                                                     "F#",
                                                     "G",
                                                     "Ab",
                                                     "A",
                                                     "Bb",
                                                     "B",
                                                     "Auto",
                                                     "Major",
                                                     "Minor",
                                                     "Dorian",
                                                     "Phrygian",
                                                     "Harmonic Minor",
                                                     "Mixolydian",
                                                     "Lydian",
                                                     "Pentatonic Minor",
                                                     "Open 5ths",
                                                     "Layer",
                                                     "Interlock",
                                                     "Counterpoint",
                                                     "Call & Response",
                                                     "Follow Source",
                                                     "Euclidean",
                                                     "Polyrhythm 3:4",
                                                     "Syncopated 16th",
                                                     "Triplet / Halftime" };

constexpr int pitchClassFirst = 0;
constexpr int scaleFirst = 12;
// Block starts follow from the counts: 12 + 10 gives 22 for ensemble logics, and 22 + 4 gives 26
// for rhythm feels.
constexpr int ensembleLogicFirst = scaleFirst + Scale::count;
constexpr int rhythmFeelFirst = ensembleLogicFirst + EnsembleLogic::count;
// 26 + 5 = 31, so changing a count without its names, or the names without a count, fails to
// compile.
static_assert (rhythmFeelFirst + RhythmFeel::count == static_cast<int> (displayNames.size()));

// The range test treats the value as unsigned, so every negative value falls back too.
juce::String nameInRange (int value, int first, int count, int fallback)
{
    // For example, ensembleLogicName (-1): the cast makes -1 huge, so the index becomes Interlock
    // (1) and entry 22 + 1 reads "Interlock"; a value of 2 reads entry 24, "Counterpoint".
    const auto index = static_cast<unsigned> (value) < static_cast<unsigned> (count) ? value : fallback;
    return displayNames[static_cast<std::size_t> (first + index)];
}
} // namespace

juce::String pitchClassName (int value)
{
    // Needed because % keeps the sign: -1 % 12 is -1, which would read before the table.
    if (value < 0)
        return "Unknown";
    // Wraps octaves: 13 gives 13 % 12 = 1, "C#".
    return displayNames[static_cast<std::size_t> (pitchClassFirst + value % 12)];
}

juce::String scaleName (int value)
{
    return nameInRange (value, scaleFirst, Scale::count, Scale::Auto);
}

juce::String ensembleLogicName (int value)
{
    return nameInRange (value, ensembleLogicFirst, EnsembleLogic::count, EnsembleLogic::Interlock);
}

juce::String rhythmFeelName (int value)
{
    return nameInRange (value, rhythmFeelFirst, RhythmFeel::count, RhythmFeel::FollowSource);
}

} // namespace quorelle
