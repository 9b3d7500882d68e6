/*
 * Rounds and keeps a source's short-hop onset strengths, then reads its onset evidence and onset
 * peaks from them. Whether `shortHopOnsets` is empty is the one switch: when it holds values both
 * readers use them, placed by `shortHopEvidenceSeconds`, and otherwise they fall back to the
 * source's frames and `onsetEvidenceOf` or `onsetEvidenceSeconds`. `keepShortHopOnsets` sizes both
 * kept vectors to the same length, so indexing the low band follows the whole band.
 */
#include "engine/features/SourceOnsets.h"

#include "engine/features/FramePlacement.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace quorelle
{
namespace
{
// Two significant digits: 10..99 (100 where the rounding carries over) times
// a power of ten.
constexpr double leastKeptDigits = 10.0;
constexpr double keptDigitsEnd = 100.0;

bool keepsShortHopOnsets (const Source& source)
{
    // Only the whole-band vector is checked; the low-band one was sized with it.
    return ! source.shortHopOnsets.empty();
}

const std::vector<float>& shortHopValuesOf (const Source& source, OnsetBand band)
{
    return band == OnsetBand::whole ? source.shortHopOnsets : source.shortHopLowOnsets;
}

float FeatureFrame::*memberOf (OnsetBand band)
{
    return band == OnsetBand::whole ? &FeatureFrame::onset : &FeatureFrame::lowOnset;
}

// The places of a source's short-hop frames (or frames) and their values of the whole band.
struct OnsetCurve
{
    std::vector<float> values;
    std::vector<double> seconds;
};

OnsetCurve shortHopCurveOf (const Source& source)
{
    OnsetCurve curve;
    curve.values = source.shortHopOnsets;
    curve.seconds.resize (curve.values.size());
    for (std::size_t j = 0; j < curve.seconds.size(); ++j)
        curve.seconds[j] = shortHopEvidenceSeconds (static_cast<std::int32_t> (j), source.durationSeconds);
    return curve;
}

OnsetCurve frameCurveOf (const Source& source)
{
    OnsetCurve curve;
    curve.values.reserve (source.features.size());
    for (const auto& frame : source.features)
        curve.values.push_back (frame.onset);
    curve.seconds = onsetEvidenceSeconds (source.features, source.durationSeconds, &FeatureFrame::onset);
    return curve;
}
} // namespace

float keptOnsetStrength (float strength)
{
    // Zero, negative, NaN and infinite strengths all keep as 0.
    if (! (strength > 0.0f) || ! std::isfinite (strength))
        return 0.0f;
    // The strength times or over a power of ten lies in 10..99.99 and is
    // rounded there, halves away from zero; the powers are exact up to 10^22
    // and rounded the same way everywhere beyond.
    const double value = strength;
    double power = 1.0;
    if (value < leastKeptDigits)
    {
        while (value * power < leastKeptDigits)
            power *= 10.0;
        // For example, 0.0347 reaches power 1000 (34.7), rounds to 35 and keeps as 0.035.
        return static_cast<float> (static_cast<double> (std::llround (value * power)) / power);
    }
    // For example, 1234 stops at power 100 (12.34) and keeps as 1200; 99.6 stays at power 1 and
    // rounds to 100.
    while (value / power >= keptDigitsEnd)
        power *= 10.0;
    return static_cast<float> (static_cast<double> (std::llround (value / power)) * power);
}

void keepShortHopOnsets (Source& source, const std::vector<float>& onset, const std::vector<float>& lowOnset)
{
    source.shortHopOnsets.resize (onset.size());
    source.shortHopLowOnsets.resize (onset.size());
    for (std::size_t j = 0; j < onset.size(); ++j)
    {
        source.shortHopOnsets[j] = keptOnsetStrength (onset[j]);
        // A shorter low-band vector leaves the remaining low values at 0, so both kept vectors
        // match `onset` in length.
        source.shortHopLowOnsets[j] = j < lowOnset.size() ? keptOnsetStrength (lowOnset[j]) : 0.0f;
    }
}

std::vector<OnsetEvidence> sourceOnsetEvidence (const Source& source, OnsetBand band)
{
    if (! keepsShortHopOnsets (source))
        return onsetEvidenceOf (source.features, source.durationSeconds, memberOf (band));

    const auto& values = shortHopValuesOf (source, band);
    std::vector<OnsetEvidence> evidence;
    for (std::size_t j = 0; j < values.size(); ++j)
        if (values[j] != 0.0f)
            evidence.push_back (
                { shortHopEvidenceSeconds (static_cast<std::int32_t> (j), source.durationSeconds), values[j] });
    return evidence;
}

std::vector<OnsetEvidence> onsetPeaksOf (const Source& source, float threshold)
{
    const auto curve = keepsShortHopOnsets (source) ? shortHopCurveOf (source) : frameCurveOf (source);
    const auto& values = curve.values;
    std::vector<OnsetEvidence> peaks;
    // The first and last frames are never peaks, and fewer than three values give none.
    for (std::size_t j = 1; j + 1 < values.size(); ++j)
        if (values[j] > threshold && values[j] > values[j - 1] && values[j] >= values[j + 1])
            peaks.push_back ({ curve.seconds[j], values[j] });
    return peaks;
}

} // namespace quorelle
