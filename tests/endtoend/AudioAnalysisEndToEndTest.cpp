// A rendered piano progression goes through the whole chain: decode, feature
// frames, tempo, then the merge into one analysis, which must find its key.

#include "engine/import/SourceImport.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "support/AudioFixtures.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorelle
{
namespace
{
constexpr double sampleRate = 44100.0;
constexpr double secondsPerChord = 2.0; // one 4/4 bar at 120 BPM

// A struck string: eight slightly stretched partials, the higher ones fading
// faster, with a short attack so every chord is a clear onset.
void addPianoNote (test::Pcm& pcm, int midiNote, double startSeconds, double seconds, float level)
{
    const auto fundamental = 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
    const auto first = static_cast<int> (startSeconds * sampleRate);
    const auto count = static_cast<int> (seconds * sampleRate);
    auto& samples = pcm.channels[0];
    for (int k = 1; k <= 8; ++k)
    {
        const auto frequency = k * fundamental * std::sqrt (1.0 + 0.0004 * k * k);
        if (frequency > sampleRate / 2.5)
            break;
        for (int i = 0; i < count && first + i < pcm.frames(); ++i)
        {
            const auto t = i / sampleRate;
            const auto envelope = std::min (1.0, t / 0.005) * std::exp (-t * (0.8 + 0.5 * k));
            samples[static_cast<std::size_t> (first + i)] += static_cast<float> (
                level / k * envelope * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * t));
        }
    }
}

struct ProgressionCase
{
    const char* name;
    int tonic;
    // Each chord: a bass note and three upper notes (MIDI numbers).
    std::vector<std::array<int, 4>> chords;
};

test::Pcm render (const ProgressionCase& progression, int repeats)
{
    const auto seconds = secondsPerChord * static_cast<double> (progression.chords.size()) * repeats;
    auto pcm = test::silence (sampleRate, 1, seconds);
    double start = 0.0;
    for (int r = 0; r < repeats; ++r)
        for (const auto& chord : progression.chords)
        {
            addPianoNote (pcm, chord[0], start, secondsPerChord, 0.30f);
            for (int i = 1; i < 4; ++i)
                addPianoNote (pcm, chord[static_cast<std::size_t> (i)], start, secondsPerChord, 0.18f);
            start += secondsPerChord;
        }
    return pcm;
}

class RenderedProgression : public ::testing::TestWithParam<ProgressionCase>
{
};

TEST_P (RenderedProgression, ImportsAndAnalysesInItsKey)
{
    const auto& progression = GetParam();
    const test::ScratchFolder folder;
    const auto file = folder.write ("piano.wav", test::wavBytes (render (progression, 2), 16));

    const auto source = importSource (file, 120.0, {});
    EXPECT_EQ (source.kind, "Audio");
    EXPECT_FALSE (source.features.empty());

    const auto dna = analyseTrackDna ({ source }, 0.0, -1);
    EXPECT_EQ (dna.tonic, progression.tonic)
        << progression.name << ", centre scores favour " << dna.tonic << " with confidence " << dna.tonicConfidence;
    EXPECT_GT (dna.tonicConfidence, 0.0);
    EXPECT_FALSE (dna.bars.empty());
}

INSTANTIATE_TEST_SUITE_P (
    Keys, RenderedProgression,
    ::testing::Values (
        // I - IV - V - I in E-flat major.
        ProgressionCase {
            "E-flat major", 3, { { 39, 63, 67, 70 }, { 44, 63, 68, 72 }, { 46, 62, 65, 70 }, { 39, 63, 67, 70 } } },
        // I - vi - IV - V in A major.
        ProgressionCase {
            "A major", 9, { { 45, 64, 69, 73 }, { 42, 61, 66, 69 }, { 38, 62, 66, 69 }, { 40, 64, 68, 71 } } },
        // i - iv - V - i in D minor, with the raised leading tone in V.
        ProgressionCase {
            "D minor", 2, { { 38, 62, 65, 69 }, { 43, 62, 67, 70 }, { 45, 61, 64, 69 }, { 38, 62, 65, 69 } } }));
} // namespace
} // namespace quorelle
