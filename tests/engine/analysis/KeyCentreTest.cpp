/*
 * Checks the key-centre results of analyseTrackDna: the detected tonic, the mode, their
 * confidences, the twelve tonic scores and the centre warnings. Most cases build a MIDI or audio
 * Source, analyse it with no tempo override and either -1 (detect) or a pitch class as the third
 * argument, and compare fields of the returned TrackDna. A major scale over its bass is the
 * reference, and transposing it must rotate the reference result exactly. Two-class, drum-only and
 * audio-chord inputs cover the cases with no mode, no centre, or reduced clarity, and
 * addCentreWarning is also called on a hand-filled TrackDna.
 */
#include "engine/analysis/KeyCentre.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "support/SourceFixtures.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
using test::audioSource;
using test::framesOver;
using test::midiSource;
using test::note;

// Both warning texts are compared verbatim, so their wording in the analysis and here must change
// together.
constexpr const char* noCentre = "No reliable pitch centre. Choose a key in Advanced.";
constexpr const char* ambiguousCentre = "Ambiguous centre: open intervals until corrected. Scale is unconfirmed.";

// The C major scale evenly in the treble over a held C in the bass, moved up by
// `semitones` (the bass stays below MIDI 60, the scale above it).
Source majorScaleOverBass (int semitones)
{
    std::vector<Note> notes;
    const int scale[] = { 60, 62, 64, 65, 67, 69, 71 };
    for (int i = 0; i < 7; ++i)
        notes.push_back (note (i * 480, (i + 1) * 480, scale[i] + semitones, 90));
    // The bass is held under all seven scale notes on channel 2, not the channel 10 that the drum
    // notes in these tests use, so it counts as pitched material.
    notes.push_back (note (0, 7 * 480, 36 + semitones, 90, 2));
    return midiSource (notes);
}

TEST (KeyCentre, MajorScaleOverItsBassIsMajorOnThatTonic)
{
    const auto dna = analyseTrackDna ({ majorScaleOverBass (0) }, 0.0, -1);
    EXPECT_EQ (dna.tonic, 0);
    EXPECT_EQ (dna.mode, 1);
    EXPECT_GE (dna.modeConfidence, 0.38);
    EXPECT_GT (dna.tonicConfidence, 0.6);
    EXPECT_LE (dna.tonicConfidence, 0.94);
    // The twelve tonic scores are normalised: they must add up to one, and the largest must sit at
    // the detected tonic, C (index 0).
    double sum = 0.0;
    for (const auto score : dna.tonicScores)
        sum += score;
    EXPECT_NEAR (sum, 1.0, 1e-12);
    EXPECT_EQ (std::max_element (dna.tonicScores.begin(), dna.tonicScores.end()) - dna.tonicScores.begin(), 0);
}

TEST (KeyCentre, TransposingMovesTheTonicAndKeepsModeAndConfidence)
{
    // Transposing by k semitones may only move the result: mode and both confidences stay, and the
    // score table rotates by k, so for k = 3 the reference score at index 0 reappears at index 3.
    const auto reference = analyseTrackDna ({ majorScaleOverBass (0) }, 0.0, -1);
    for (int k = 0; k < 12; ++k)
    {
        const auto dna = analyseTrackDna ({ majorScaleOverBass (k) }, 0.0, -1);
        EXPECT_EQ (dna.tonic, k) << k;
        EXPECT_EQ (dna.mode, reference.mode) << k;
        EXPECT_NEAR (dna.tonicConfidence, reference.tonicConfidence, 1e-9) << k;
        EXPECT_NEAR (dna.modeConfidence, reference.modeConfidence, 1e-9) << k;
        for (int u = 0; u < 12; ++u)
            EXPECT_NEAR (dna.tonicScores[static_cast<std::size_t> ((u + k) % 12)],
                         reference.tonicScores[static_cast<std::size_t> (u)], 1e-9);
    }
}

struct TwoClassCase
{
    int lowPitch;
    int lowVelocity;
    int highPitch;
    int highVelocity;
    int tonic;
    double confidence;
};

class TwoPitchClasses : public ::testing::TestWithParam<TwoClassCase>
{
};

TEST_P (TwoPitchClasses, GiveNoModeAndAGapConfidence)
{
    const auto& c = GetParam();
    const auto source =
        midiSource ({ note (0, 960, c.lowPitch, c.lowVelocity), note (960, 1920, c.highPitch, c.highVelocity) });
    // With only two pitch classes there is no mode: mode 0 and zero mode confidence, whatever
    // tonic is found.
    const auto dna = analyseTrackDna ({ source }, 0.0, -1);
    EXPECT_EQ (dna.tonic, c.tonic);
    EXPECT_NEAR (dna.tonicConfidence, c.confidence, 1e-9);
    EXPECT_EQ (dna.mode, 0);
    EXPECT_EQ (dna.modeConfidence, 0.0);
}

// Equal C and G in the treble: C (the lower class) with no confidence. With G
// at twice the weight: chroma 0.62/3 against 1.24/3, a gap of one half.
INSTANTIATE_TEST_SUITE_P (Table, TwoPitchClasses,
                          ::testing::Values (TwoClassCase { 60, 100, 67, 100, 0, 0.0 },
                                             TwoClassCase { 62, 100, 69, 100, 2, 0.0 },
                                             TwoClassCase { 60, 50, 67, 100, 7, 0.5 / (1.0 + 1e-9 / (0.62 * 2 / 3)) }));

TEST (KeyCentre, OverrideOnUnpitchedMaterial)
{
    // Drum-channel notes give no pitch-class evidence, so detection yields tonic -1, zero
    // confidence and the no-centre warning.
    const auto drums = midiSource ({ note (0, 120, 36, 100, 10), note (960, 1080, 38, 100, 10) });
    const auto automatic = analyseTrackDna ({ drums }, 0.0, -1);
    EXPECT_EQ (automatic.tonic, -1);
    EXPECT_EQ (automatic.tonicConfidence, 0.0);
    EXPECT_TRUE (automatic.warnings.contains (noCentre));

    // A valid override (9) is taken at full confidence and clears both centre warnings, but
    // without pitched material the mode stays 0.
    const auto overridden = analyseTrackDna ({ drums }, 0.0, 9);
    EXPECT_EQ (overridden.tonic, 9);
    EXPECT_EQ (overridden.tonicConfidence, 1.0);
    EXPECT_EQ (overridden.mode, 0);
    EXPECT_FALSE (overridden.warnings.contains (noCentre));
    EXPECT_FALSE (overridden.warnings.contains (ambiguousCentre));
}

TEST (KeyCentre, OverrideTakesTheBestCorrelatedProfile)
{
    const auto source = majorScaleOverBass (0);
    const auto detected = analyseTrackDna ({ source }, 0.0, -1);
    const auto dna = analyseTrackDna ({ source }, 0.0, 9);
    EXPECT_EQ (dna.tonic, 9);
    EXPECT_EQ (dna.tonicConfidence, 1.0);
    EXPECT_EQ (dna.tonicScores, detected.tonicScores);

    // Repeats the mode choice under an override: the pitch-class weights are correlated with each
    // of the six scale profiles rotated to tonic 9; a later profile replaces the best only when
    // strictly higher, so a tie keeps the earlier position.
    int bestPosition = 0;
    double best = -1e9;
    for (int p = 1; p <= 6; ++p)
    {
        const auto r = profileCorrelation (dna.pitchClassWeights, scaleProfiles[static_cast<std::size_t> (p - 1)], 9);
        if (r > best)
        {
            best = r;
            bestPosition = p;
        }
    }
    // A clear winner is required; the reported mode confidence is that best correlation capped at
    // 0.85.
    ASSERT_GT (best, 0.35);
    EXPECT_EQ (dna.mode, bestPosition);
    EXPECT_EQ (dna.modeConfidence, std::min (best, 0.85));
    // The relative minor's material is the major scale's: a minor-type profile.
    EXPECT_NE (dna.mode, 1);
}

TEST (KeyCentre, OutOfRangeOverrideIsAutomatic)
{
    const auto source = majorScaleOverBass (0);
    // Overrides outside 0 to 11, such as 12 or -5, are ignored and detection runs as with -1,
    // finding C.
    EXPECT_EQ (analyseTrackDna ({ source }, 0.0, 12).tonic, 0);
    EXPECT_EQ (analyseTrackDna ({ source }, 0.0, -5).tonic, 0);
}

// Frames sounding the pitch classes, all with the given clarity.
Source audioChord (const std::vector<int>& pitchClasses, float clarity, int bass = -1)
{
    auto frames = framesOver (2.0);
    for (auto& frame : frames)
        test::soundPitchClasses (frame, pitchClasses, bass, clarity);
    return audioSource (std::move (frames), 2.0);
}

struct ClarityCase
{
    std::vector<int> pitchClasses;
    double factorAtZeroClarity;
};

class AudioClarity : public ::testing::TestWithParam<ClarityCase>
{
};

TEST_P (AudioClarity, ScalesAudioOnlyConfidence)
{
    const auto& c = GetParam();
    // Only clarity differs between the two runs: it must not move the tonic, and at zero clarity
    // the confidence is the clear one times 0.68 for the four-class chord or 0.65 for the bare
    // fifth.
    const auto clear = analyseTrackDna ({ audioChord (c.pitchClasses, 1.0f, 0) }, 0.0, -1);
    const auto unclear = analyseTrackDna ({ audioChord (c.pitchClasses, 0.0f, 0) }, 0.0, -1);
    ASSERT_TRUE (clear.audioOnly);
    ASSERT_GT (clear.tonicConfidence, 0.0);
    EXPECT_EQ (unclear.tonic, clear.tonic);
    EXPECT_NEAR (unclear.tonicConfidence, clear.tonicConfidence * c.factorAtZeroClarity, 1e-12);
}

INSTANTIATE_TEST_SUITE_P (Table, AudioClarity,
                          ::testing::Values (ClarityCase { { 0, 4, 7, 11 }, 0.68 }, ClarityCase { { 0, 7 }, 0.65 }));

TEST (KeyCentre, ThreeAudioPitchClassesTellNoMode)
{
    // Three audio pitch classes fix the tonic but no mode and keep tonic confidence at or below
    // 0.78; with the seventh added, mode confidence stays at or below 0.76.
    const auto triad = analyseTrackDna ({ audioChord ({ 0, 4, 7 }, 1.0f, 0) }, 0.0, -1);
    EXPECT_EQ (triad.tonic, 0);
    EXPECT_EQ (triad.mode, 0);
    EXPECT_EQ (triad.modeConfidence, 0.0);
    EXPECT_LE (triad.tonicConfidence, 0.78);

    const auto seventh = analyseTrackDna ({ audioChord ({ 0, 4, 7, 11 }, 1.0f, 0) }, 0.0, -1);
    EXPECT_LE (seventh.modeConfidence, 0.76);
}

struct WarningCase
{
    int tonic;
    double confidence;
    const char* warning;
};

class CentreWarning : public ::testing::TestWithParam<WarningCase>
{
};

TEST_P (CentreWarning, FollowsTonicAndConfidence)
{
    const auto& c = GetParam();
    TrackDna dna;
    dna.tonic = c.tonic;
    dna.tonicConfidence = c.confidence;
    addCentreWarning (dna);
    EXPECT_EQ (dna.warnings.joinIntoString ("|"), c.warning);
}

// Tonic -1 warns of no centre even at full confidence; otherwise 0.6 is the lowest confidence that
// adds no ambiguity warning.
INSTANTIATE_TEST_SUITE_P (Table, CentreWarning,
                          ::testing::Values (WarningCase { -1, 1.0, noCentre },
                                             WarningCase { 4, 0.59, ambiguousCentre }, WarningCase { 4, 0.6, "" }));

} // namespace
} // namespace quorelle
