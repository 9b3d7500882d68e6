/*
 * Turns the raw bar sums into per-bar scales and track-wide profiles in one pass over the bars.
 * Energy is divided by the largest bar energy. Each grid is divided by its own peak before it is
 * added to its profile. Each harmony is rooted and then divided by its peak. Salience compares
 * each bar with the one before, both already normalised. Phrase starts are appended during the
 * pass and closed with dna.length.
 */
#include "engine/analysis/BarSummary.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{
namespace
{
// A floor for the divisor, so an all-silent track divides by a tiny value instead of zero and its
// energies stay 0.
constexpr float minLargestEnergy = 1e-9f;
constexpr float weightPerEnergy = 0.65f;
constexpr float minBarWeight = 0.08f;
constexpr float maxBarWeight = 1.0f;
constexpr float harmonyCapAudio = 0.55f;
constexpr float harmonyCap = 0.85f;
constexpr float chromaChangeScale = 24.0f;
constexpr float energyChangeShare = 0.5f;
constexpr float phraseSalience = 0.3f;
constexpr std::size_t phraseBarPeriod = 4;
constexpr std::int64_t minPhraseTicks = 1920;

// Scales the grid so its peak becomes 1 and adds it to the profile. A grid with no positive peak
// is left as it is and adds nothing.
template <std::size_t n>
void addNormalised (std::array<float, n>& grid, std::array<float, n>& profile)
{
    const auto largest = *std::max_element (grid.begin(), grid.end());
    if (! (largest > 0.0f))
        return;
    for (std::size_t i = 0; i < n; ++i)
    {
        grid[i] /= largest;
        profile[i] += grid[i];
    }
}

template <std::size_t n>
void normaliseToLargest (std::array<float, n>& values)
{
    const auto largest = *std::max_element (values.begin(), values.end());
    if (largest > 0.0f)
        for (auto& value : values)
            value /= largest;
}

// The root is the loudest pitch class, the lowest index on ties. Strength is its share of the
// total, capped at 0.55 for audio-only material and 0.85 otherwise, so a chroma summing to 10 with
// a peak of 4 gives 0.4. A silent bar is left unchanged.
void rootHarmony (BarHarmony& harmony, bool audioOnly)
{
    float sum = 0.0f;
    for (const auto value : harmony.chroma)
        sum += value;
    if (! (sum > 0.0f))
        return;

    const auto largestAt = std::max_element (harmony.chroma.begin(), harmony.chroma.end());
    const auto largest = *largestAt;
    harmony.root = static_cast<int> (largestAt - harmony.chroma.begin());
    for (auto& value : harmony.chroma)
        value /= largest;
    harmony.strength = std::min (largest / sum, audioOnly ? harmonyCapAudio : harmonyCap);
}

// Adds the summed chroma difference over 24 to half the energy difference, then clamps the result
// to 0..1. With both chromas and both energies scaled to 0..1, each term is at most 0.5.
float changeFrom (const Bar& previousBar, const BarHarmony& previousHarmony, const Bar& bar, const BarHarmony& harmony)
{
    float chromaChange = 0.0f;
    for (std::size_t k = 0; k < 12; ++k)
        chromaChange += std::abs (harmony.chroma[k] - previousHarmony.chroma[k]);
    return std::clamp (
        chromaChange / chromaChangeScale + std::abs (bar.energy - previousBar.energy) * energyChangeShare, 0.0f, 1.0f);
}
} // namespace

void summariseBars (TrackDna& dna)
{
    auto& bars = dna.bars;
    float largestEnergy = minLargestEnergy;
    for (const auto& bar : bars)
        largestEnergy = std::max (largestEnergy, bar.energy);

    for (std::size_t i = 0; i < bars.size(); ++i)
    {
        auto& bar = bars[i];
        auto& harmony = dna.harmony[i];
        // Normalised before the weight and before the next bar's salience, which compares
        // normalised energies.
        bar.energy /= largestEnergy;
        addNormalised (bar.onsetGrid, dna.onsetProfile);
        addNormalised (bar.percussiveGrid, dna.percussiveProfile);
        // Louder bars weigh less: energy 1 gives 0.35 and energy 0 gives 1.
        bar.weight = std::clamp (1.0f - weightPerEnergy * bar.energy, minBarWeight, maxBarWeight);

        // Rooting scales the chroma to its peak, which changeFrom needs for this bar and for the
        // next.
        rootHarmony (harmony, dna.audioOnly);
        dna.harmonyStrength += harmony.strength;

        if (i > 0)
            bar.salience = changeFrom (bars[i - 1], dna.harmony[i - 1], bar, harmony);

        // The second bar is too close to the first to start a phrase.
        const bool candidate = i == 0 || (i >= 2 && (bar.salience > phraseSalience || i % phraseBarPeriod == 0));
        // Bar 0 always starts a phrase. A later candidate is kept only 1920 ticks or more after
        // the last phrase start, so a bar-4 candidate after a salient bar 2 needs the gap.
        if (candidate && (dna.phraseStarts.empty() || bar.start - dna.phraseStarts.back() >= minPhraseTicks))
            dna.phraseStarts.push_back (bar.start);
    }

    // The closing length turns the list into boundaries, so each phrase ends where the next
    // begins.
    dna.phraseStarts.push_back (dna.length);
    // Averaged over the bars; the max with 1 keeps an empty bar list from dividing by zero.
    dna.harmonyStrength /= static_cast<double> (std::max<std::size_t> (bars.size(), 1));
    normaliseToLargest (dna.onsetProfile);
    normaliseToLargest (dna.percussiveProfile);
}

} // namespace quorelle
