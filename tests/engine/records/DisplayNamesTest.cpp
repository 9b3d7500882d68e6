/*
 * Checks the four display-name functions, pitchClassName, scaleName, ensembleLogicName and
 * rhythmFeelName. A parameterized table covers single values, including ones out of range, and a
 * second test lists each function's names in value order. Out-of-range fallbacks differ by
 * function. Pitch classes wrap by 12 for non-negative values (12 gives C, 23 gives B), and
 * negative values give "Unknown". Scales and rhythm feels fall back to their value-0 name.
 * Ensemble logic falls back to "Interlock", its value-1 name.
 */
#include "engine/records/DisplayNames.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
// One table row: the name function to call, the value to pass it, and the text it should return.
struct NameCase
{
    juce::String (*name) (int);
    int value;
    const char* expected;
};

class DisplayNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P (DisplayNames, NameEveryValueIncludingOutOfRange)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.name (c.value), juce::String (c.expected));
}

INSTANTIATE_TEST_SUITE_P (
    Table, DisplayNames,
    ::testing::Values (
        NameCase { pitchClassName, 0, "C" }, NameCase { pitchClassName, 1, "C#" }, NameCase { pitchClassName, 3, "Eb" },
        NameCase { pitchClassName, 8, "Ab" }, NameCase { pitchClassName, 10, "Bb" },
        NameCase { pitchClassName, 11, "B" }, NameCase { pitchClassName, 12, "C" },
        NameCase { pitchClassName, 23, "B" }, NameCase { pitchClassName, -1, "Unknown" },
        NameCase { pitchClassName, -13, "Unknown" }, NameCase { scaleName, 0, "Auto" },
        NameCase { scaleName, 5, "Harmonic Minor" }, NameCase { scaleName, 8, "Pentatonic Minor" },
        NameCase { scaleName, 9, "Open 5ths" }, NameCase { scaleName, 10, "Auto" }, NameCase { scaleName, -1, "Auto" },
        NameCase { ensembleLogicName, 0, "Layer" }, NameCase { ensembleLogicName, 3, "Call & Response" },
        NameCase { ensembleLogicName, 4, "Interlock" }, NameCase { ensembleLogicName, -2, "Interlock" },
        NameCase { rhythmFeelName, 2, "Polyrhythm 3:4" }, NameCase { rhythmFeelName, 4, "Triplet / Halftime" },
        NameCase { rhythmFeelName, 5, "Follow Source" }, NameCase { rhythmFeelName, -3, "Follow Source" }));

// The valid ranges are 12 pitch classes, 10 scales, 4 ensemble logics and 5 rhythm feels. Each
// list is joined with commas so the whole order is checked at once.
TEST (DisplayNameTable, ListsEveryNameInValueOrder)
{
    juce::StringArray scales, logics, feels, pitches;
    for (int i = 0; i < 12; ++i)
        pitches.add (pitchClassName (i));
    for (int i = 0; i < 10; ++i)
        scales.add (scaleName (i));
    for (int i = 0; i < 4; ++i)
        logics.add (ensembleLogicName (i));
    for (int i = 0; i < 5; ++i)
        feels.add (rhythmFeelName (i));

    EXPECT_EQ (pitches.joinIntoString (","), "C,C#,D,Eb,E,F,F#,G,Ab,A,Bb,B");
    EXPECT_EQ (scales.joinIntoString (","),
               "Auto,Major,Minor,Dorian,Phrygian,Harmonic Minor,Mixolydian,Lydian,Pentatonic Minor,Open 5ths");
    EXPECT_EQ (logics.joinIntoString (","), "Layer,Interlock,Counterpoint,Call & Response");
    EXPECT_EQ (feels.joinIntoString (","), "Follow Source,Euclidean,Polyrhythm 3:4,Syncopated 16th,Triplet / Halftime");
}

} // namespace
} // namespace quorelle
