/*
 * Pins the user-facing texts for the three roles. roleNames is looked up by architecture and
 * ensemble logic. roleDescriptions is looked up by logic, with architecture mattering only under
 * Layer. rationaleText builds the one-line reason shown for a plan. In the rationale,
 * architectures 1, 2 and 3 read as Arp, Pad and Line, and logic 0 to 3 as Layer, Interlock,
 * Counterpoint and Call & Response. The tested values outside those fall back to Arp and
 * Interlock.
 */
#include "engine/compose/RoleTexts.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
// One row gives the expected names of V1, V2 and V3 for one architecture and logic pair.
struct NameRow
{
    int architecture;
    int logic;
    RoleTexts names;
};

// Pad shares its names between Interlock and Counterpoint, and Line between Layer and Interlock.
// Architectures 0 and 9 take Arp's names, and logic 7 takes Interlock's.
const NameRow nameRows[] = {
    { 2, 0, { "Harmonic core", "Chord body", "Atmospheric shimmer" } },
    { 2, 1, { "Harmonic core", "Voice motion", "Atmospheric colour" } },
    { 2, 2, { "Harmonic core", "Voice motion", "Atmospheric colour" } },
    { 2, 3, { "Harmonic call", "Choral response", "Swell bridge" } },
    { 3, 0, { "Motif carrier", "Answer voice", "Counterpoint" } },
    { 3, 1, { "Motif carrier", "Answer voice", "Counterpoint" } },
    { 3, 2, { "Cantus line", "Counter-melody", "Upper counterpoint" } },
    { 3, 3, { "Call melody", "Answer phrase", "Turnaround accent" } },
    { 1, 0, { "Pulse anchor", "Harmonic layer", "Upper sparkle" } },
    { 1, 1, { "Pulse anchor", "Interlock complement", "Polyrhythmic colour" } },
    { 1, 2, { "Bass-mid ostinato", "Contrary arp", "Harmonic shimmer" } },
    { 1, 3, { "Call motif", "Response arpeggio", "Phrase accent" } },
    { 0, 2, { "Bass-mid ostinato", "Contrary arp", "Harmonic shimmer" } }, // any other architecture is Arp
    { 9, 0, { "Pulse anchor", "Harmonic layer", "Upper sparkle" } },
    { 1, 7, { "Pulse anchor", "Interlock complement", "Polyrhythmic colour" } }, // logic out of range: Interlock
};

TEST (RoleTexts, NameTheRolesOfEveryArchitectureAndLogic)
{
    for (const auto& row : nameRows)
        EXPECT_EQ (roleNames (row.architecture, row.logic), row.names) << row.architecture << " " << row.logic;
}

// These Interlock texts are also returned for logic -1 under every tested architecture.
const RoleTexts interlockDescriptions { "Foundation pulse locking to source groove & pocket.",
                                        "Hocket complement filling rhythmic spaces between Anchor.",
                                        "Sparse polyrhythmic shimmer & phrase-end harmonic colour." };
const RoleTexts counterpointDescriptions { "Primary tonal anchor establishing harmonic direction.",
                                           "Independent counter-line moving in contrary motion.",
                                           "Suspended upper tones resolving gently across barlines." };
const RoleTexts callDescriptions { "Antecedent call opening each phrase with rhythmic tension.",
                                   "Consequent answer echoing and resolving the call motif.",
                                   "Connective bridge & climax highlights at phrase seams." };
// Layer uses these texts only under architecture 2; Layer under any other architecture uses the
// set that follows.
const RoleTexts padLayerDescriptions { "Grounded root/5th harmonic base in unoccupied register.",
                                       "Voice-led chord voicings moving smoothly across bars.",
                                       "Airy upper extensions (9th/11th) for vertical depth." };
const RoleTexts layerDescriptions { "Main rhythmic foundation carrying the shared motif.",
                                    "Synchronized harmonic body reinforcing accents & chords.",
                                    "High-register sparkle & accents without crowding lows." };

TEST (RoleTexts, DescribeByLogicAndByArchitectureOnlyUnderLayer)
{
    // Architectures 0 and 9 lie outside the named ones and must still get the logic-driven texts.
    for (const int architecture : { 0, 1, 2, 3, 9 })
    {
        EXPECT_EQ (roleDescriptions (architecture, 1), interlockDescriptions) << architecture;
        EXPECT_EQ (roleDescriptions (architecture, 2), counterpointDescriptions) << architecture;
        EXPECT_EQ (roleDescriptions (architecture, 3), callDescriptions) << architecture;
        EXPECT_EQ (roleDescriptions (architecture, 0), architecture == 2 ? padLayerDescriptions : layerDescriptions)
            << architecture;
        EXPECT_EQ (roleDescriptions (architecture, -1), interlockDescriptions) << architecture;
    }
}

// mode 0 yields the "Auto chose" opening and any other mode the user-selected one. scale is the
// manual choice, and effectiveScale is the scale actually in use.
struct RationaleCase
{
    int mode;
    int architecture;
    int logic;
    int feel;
    int scale;
    int effectiveScale;
    const char* expected;
};

TEST (RoleTexts, ExplainEveryChoiceInOneLine)
{
    // Feel 0 and a zero scale add nothing. A nonzero manual scale wins and is called Manual; with
    // scale 0, a nonzero effectiveScale is called Inferred. Only the scale part ends in a period.
    // Feels 1 to 4 read Euclidean, Polyrhythm 3:4, Syncopated 16th and Triplet / Halftime.
    const RationaleCase cases[] = {
        { 0, 1, 1, 0, 0, 0, "Auto chose Arp for rhythmic groove propulsion. Logic: Interlock" },
        { 0, 2, 0, 0, 0, 0, "Auto chose Pad for sustained harmonic space. Logic: Layer" },
        { 0, 3, 3, 0, 0, 0, "Auto chose Line for melodic call/answer phrasing. Logic: Call & Response" },
        { 0, 7, 2, 0, 0, 0, "Auto chose Arp for rhythmic groove propulsion. Logic: Counterpoint" },
        { 2, 2, 1, 0, 0, 0, "User-selected joint role architecture. Logic: Interlock" },
        { 0, 1, 1, 2, 0, 0, "Auto chose Arp for rhythmic groove propulsion. Logic: Interlock / Feel: Polyrhythm 3:4" },
        { 0, 1, 1, 0, 0, 2,
          "Auto chose Arp for rhythmic groove propulsion. Logic: Interlock / Inferred scale: Minor." },
        { 1, 1, 0, 4, 0, 6,
          "User-selected joint role architecture. Logic: Layer / Feel: Triplet / Halftime / Inferred scale: "
          "Mixolydian." },
        { 3, 3, 2, 1, 9, 9,
          "User-selected joint role architecture. Logic: Counterpoint / Feel: Euclidean / Manual scale: Open 5ths." },
        { 0, 2, 1, 3, 5, 5,
          "Auto chose Pad for sustained harmonic space. Logic: Interlock / Feel: Syncopated 16th / Manual scale: "
          "Harmonic Minor." },
    };
    for (const auto& c : cases)
    {
        CompositionPlan plan;
        plan.ensembleLogic = c.logic;
        plan.rhythmFeel = c.feel;
        plan.scale = c.scale;
        plan.effectiveScale = c.effectiveScale;
        EXPECT_EQ (rationaleText (c.mode, c.architecture, plan), juce::String (c.expected));
    }
    // retainedAnchorRationale is a C string, so EXPECT_STREQ compares its characters where
    // EXPECT_EQ would compare pointers.
    EXPECT_STREQ (retainedAnchorRationale,
                  "Existing anchor retained; added/remaining roles jointly adapted around it.");
}
} // namespace
} // namespace quorelle
