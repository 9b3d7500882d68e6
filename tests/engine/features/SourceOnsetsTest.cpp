#include "engine/features/SourceOnsets.h"

#include "engine/features/FramePlacement.h"
#include "engine/features/Spectra.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorelle
{
namespace
{
constexpr double rateHz = 22050.0;
constexpr int shortHopFrameCount = 400;

// Onset strengths of a short-hop pulse: rises of a few frames, silences
// between them, and the low band in only some of the rises.
struct Curves
{
    std::vector<float> onset = std::vector<float> (shortHopFrameCount, 0.0f);
    std::vector<float> lowOnset = std::vector<float> (shortHopFrameCount, 0.0f);
};

Curves pulseCurves()
{
    Curves curves;
    for (int start = 3; start + 4 < shortHopFrameCount; start += 11)
    {
        const float rise[] = { 0.05f, 0.4f, 0.9f, 0.3f };
        for (int j = 0; j < 4; ++j)
        {
            curves.onset[static_cast<std::size_t> (start + j)] = rise[j] * (1.0f + 0.01f * static_cast<float> (start));
            if (start % 3 == 0)
                curves.lowOnset[static_cast<std::size_t> (start + j + 1)] = 0.5f * rise[j];
        }
    }
    return curves;
}

// The curves, to two significant digits, as the frames of a file of
// `durationSeconds` at the short hop hold them.
Source shortHopSource (const Curves& curves, double durationSeconds)
{
    Source source;
    source.kind = audioSourceKind;
    source.durationSeconds = durationSeconds;
    for (int i = 0; i < shortHopFrameCount; ++i)
    {
        FeatureFrame frame;
        frame.time = static_cast<double> (i) * shortHopSamples / rateHz;
        frame.onset = keptOnsetStrength (curves.onset[static_cast<std::size_t> (i)]);
        frame.lowOnset = keptOnsetStrength (curves.lowOnset[static_cast<std::size_t> (i)]);
        source.features.push_back (frame);
    }
    return source;
}

// A file of `durationSeconds` past 90 s: frames of its own hop whose onsets
// say something else, and the curves kept as its short-hop onsets.
Source longSource (const Curves& curves, double durationSeconds)
{
    Source source;
    source.kind = audioSourceKind;
    source.durationSeconds = durationSeconds;
    const auto hop = analysisHopSamples (durationSeconds);
    for (int i = 0; i < shortHopFrameCount * shortHopSamples / hop; ++i)
    {
        FeatureFrame frame;
        frame.time = static_cast<double> (i) * hop / rateHz;
        frame.onset = 1.0f;
        frame.lowOnset = 2.0f;
        source.features.push_back (frame);
    }
    keepShortHopOnsets (source, curves.onset, curves.lowOnset);
    return source;
}

std::vector<OnsetEvidence> withoutZeros (const std::vector<OnsetEvidence>& evidence)
{
    std::vector<OnsetEvidence> kept;
    for (const auto& piece : evidence)
        if (piece.strength != 0.0f)
            kept.push_back (piece);
    return kept;
}

void expectSame (const std::vector<OnsetEvidence>& expected, const std::vector<OnsetEvidence>& actual)
{
    ASSERT_EQ (expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (expected[i].seconds, actual[i].seconds) << "piece " << i;
        EXPECT_EQ (expected[i].strength, actual[i].strength) << "piece " << i;
    }
}

TEST (SourceOnsets, StrengthsAreKeptToTwoSignificantDigits)
{
    const struct
    {
        float strength, kept;
    } cases[] = {
        { 0.0f, 0.0f },         { 0.123456f, 0.12f }, { 0.0123456f, 0.012f }, { 1.23456e-6f, 1.2e-6f },
        { 4.5678f, 4.6f },      { 123.456f, 120.0f }, { 98765.4f, 99000.0f }, { 0.0995f, 0.1f },
        { 0.0009996f, 0.001f }, { 0.25f, 0.25f },     { 0.125f, 0.13f },      { -0.5f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keptOnsetStrength (c.strength), c.kept) << c.strength;

    Source source;
    keepShortHopOnsets (source, { 0.0f, 0.123456f, 2.0f }, { 0.5f, 0.0f, 0.0456789f });
    EXPECT_EQ (source.shortHopOnsets, (std::vector<float> { 0.0f, 0.12f, 2.0f }));
    EXPECT_EQ (source.shortHopLowOnsets, (std::vector<float> { 0.5f, 0.0f, 0.046f }));
}

// A file past 90 s or 180 s that keeps its short-hop onsets places its onset
// evidence and its peaks exactly where a file of the short hop holding the same
// onsets in its frames places them, whatever its own frames say.
TEST (SourceOnsets, ALongFileReadsItsShortHopOnsetsAsAShortFileReadsItsFrames)
{
    const auto curves = pulseCurves();
    const auto reference = shortHopSource (curves, 60.0);
    for (const auto durationSeconds : { 120.0, 240.0 })
    {
        SCOPED_TRACE (durationSeconds);
        const auto source = longSource (curves, durationSeconds);
        for (const auto band : { OnsetBand::whole, OnsetBand::low })
            expectSame (withoutZeros (sourceOnsetEvidence (reference, band)), sourceOnsetEvidence (source, band));
        const auto peaks = onsetPeaksOf (source, 0.08f);
        EXPECT_EQ (peaks.size(), 36u); // one a rise
        expectSame (onsetPeaksOf (reference, 0.08f), peaks);
    }
}

// The last short-hop frame is never a peak, however it stands: the count of
// frames says which one it is.
TEST (SourceOnsets, TheFirstAndLastShortHopFramesAreNoPeaks)
{
    Curves curves;
    curves.onset.front() = 1.0f;
    curves.onset.back() = 1.0f;
    curves.onset[200] = 1.0f;
    const auto source = longSource (curves, 120.0);
    ASSERT_EQ (source.shortHopOnsets.size(), static_cast<std::size_t> (shortHopFrameCount));
    const auto peaks = onsetPeaksOf (source, 0.08f);
    ASSERT_EQ (peaks.size(), 1u);
    EXPECT_EQ (peaks[0].seconds, shortHopEvidenceSeconds (200, 120.0));
    EXPECT_EQ (peaks[0].strength, 1.0f);
}

} // namespace
} // namespace quorelle
