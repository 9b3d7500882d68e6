#include "engine/features/HitPlacement.h"

#include "engine/features/FramePlacement.h"
#include "engine/features/Spectra.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quorelle
{
namespace
{
constexpr float dipShareOfPeak = 0.5f;
// A pair's shares stay inside their frames, so that neither frame is empty.
constexpr double pairShareEdge = 1e-3;
constexpr double unreachable = 1e300;
// How a carried hit's evidence is spread a short hop before, at and after its
// place; the most at its place, so that the cell it lies in stays its strongest.
constexpr float spreadShares[] = { 0.3f, 0.4f, 0.3f };

bool isShortHop (double durationSeconds)
{
    return analysisHopSamples (durationSeconds) == shortHopSamples;
}

// The values in [first, end) as one hit: their sum, and the short-hop frame
// at their weighted centre.
struct Rise
{
    double strength = 0.0;
    double centre = 0.0;
};

Rise riseOf (const std::vector<float>& values, std::size_t first, std::size_t end)
{
    double sum = 0.0, moment = 0.0;
    for (auto j = first; j < end; ++j)
    {
        sum += values[j];
        moment += values[j] * static_cast<double> (j);
    }
    return { sum, sum > 0.0 ? moment / sum : 0.0 };
}

// The rises of a run [first, end) of positive values: a dip below half of the
// smaller peak beside it starts the next rise.
void addRisesOfRun (const std::vector<float>& values, std::size_t first, std::size_t end, std::vector<Rise>& rises)
{
    auto start = first;
    float peakBefore = 0.0f;
    for (auto dip = first + 1; dip + 1 < end; ++dip)
    {
        peakBefore = std::max (peakBefore, values[dip - 1]);
        if (! (values[dip] < values[dip - 1] && values[dip] <= values[dip + 1]))
            continue;
        auto peakAfter = values[dip + 1];
        for (auto j = dip + 2; j < end && values[j] >= values[j - 1]; ++j)
            peakAfter = std::max (peakAfter, values[j]);
        if (values[dip] < dipShareOfPeak * std::min (peakBefore, peakAfter))
        {
            rises.push_back (riseOf (values, start, dip));
            start = dip;
            peakBefore = 0.0f;
        }
    }
    rises.push_back (riseOf (values, start, end));
}

// One way to carry a hit: alone in frame `first`, or split over `first` and
// the frame after it, `share` of it in the second, so it reads at
// `first + share`.
struct Carrier
{
    bool pair = false;
    int first = 0;
    double share = 0.0;
    double miss = 0.0; // how far, in frames, it reads from the hit

    int last() const { return pair ? first + 1 : first; }
};

std::vector<Carrier> carriersOf (const OnsetHit& hit, int frameCount)
{
    std::vector<Carrier> carriers;
    const auto below = static_cast<int> (std::floor (hit.frame));
    for (auto first = below - 1; first <= below + 2; ++first)
        if (first >= 0 && first < frameCount)
            carriers.push_back ({ false, first, 0.0, std::abs (hit.frame - first) });
    for (auto first = below - 1; first <= below + 1; ++first)
    {
        const auto share = std::clamp (hit.frame - first, pairShareEdge, 1.0 - pairShareEdge);
        const auto inFirst = static_cast<float> (hit.strength * (1.0 - share));
        const auto inSecond = static_cast<float> (hit.strength * share);
        if (first >= 0 && first + 1 < frameCount && inFirst > 0.0f && inSecond > 0.0f)
            carriers.push_back ({ true, first, share, std::abs (hit.frame - (first + share)) });
    }
    return carriers;
}

// Where the frames stand once a hit's carrier is in place: in a run of
// pairs, or in a run of single frames of even or odd length so far. Only a
// run of pairs or an odd run may end.
enum class Run
{
    pairs,
    evenSingles,
    oddSingles,
    none
};

bool mayEnd (Run run)
{
    return run == Run::pairs || run == Run::oddSingles;
}

// The run the frames are in once `now` follows `before` that left them in
// `run`; `Run::none` where `now` would blur the runs (a pair touching a
// single, two carriers overlapping, or a run ending at an even length).
Run runAfter (const Carrier& before, Run run, const Carrier& now)
{
    const auto end = before.last();
    if (now.first >= end + 2)
        return mayEnd (run) ? (now.pair ? Run::pairs : Run::oddSingles) : Run::none;
    if (now.pair)
        return before.pair && now.first == end + 1 ? Run::pairs : Run::none;
    if (before.pair)
        return Run::none;
    if (now.first == end + 1)
        return run == Run::oddSingles ? Run::evenSingles : Run::oddSingles;
    return now.first == end ? run : Run::none; // two hits in one frame
}

constexpr std::size_t runKinds = 3;

std::size_t indexOf (Run run)
{
    return static_cast<std::size_t> (run);
}

// The cheapest way to reach one carrier of one hit in one run.
struct Step
{
    double miss = unreachable;
    std::size_t from = 0; // carrier * runKinds + run of the hit before
};

void addCarried (const OnsetHit& hit, const Carrier& carrier, std::vector<float>& values)
{
    if (carrier.pair)
    {
        values[static_cast<std::size_t> (carrier.first)] += static_cast<float> (hit.strength * (1.0 - carrier.share));
        values[static_cast<std::size_t> (carrier.first + 1)] += static_cast<float> (hit.strength * carrier.share);
    }
    else
        values[static_cast<std::size_t> (carrier.first)] += static_cast<float> (hit.strength);
}

// Each hit alone in its nearest frame: a way out that never loses a hit,
// though the runs may then misplace it.
std::vector<float> nearestFrames (const std::vector<OnsetHit>& hits, int frameCount)
{
    std::vector<float> values (static_cast<std::size_t> (frameCount), 0.0f);
    for (const auto& hit : hits)
        values[static_cast<std::size_t> (std::clamp (static_cast<int> (std::lround (hit.frame)), 0, frameCount - 1))] +=
            static_cast<float> (hit.strength);
    return values;
}
} // namespace

std::vector<OnsetHit> shortHopHits (const std::vector<float>& shortHopValues, int hop, int frameCount)
{
    std::vector<Rise> rises;
    for (std::size_t j = 0; j < shortHopValues.size();)
    {
        if (! (shortHopValues[j] > 0.0f))
        {
            ++j;
            continue;
        }
        auto end = j;
        while (end < shortHopValues.size() && shortHopValues[end] > 0.0f)
            ++end;
        addRisesOfRun (shortHopValues, j, end, rises);
        j = end;
    }

    // A short-hop frame's evidence and a long one's are placed by the same
    // model (FramePlacement.h), each at its own hop.
    const auto shortHopPlaced = windowCentreSamples + onsetLatencySamples (shortHopSamples);
    const auto longHopPlaced = windowCentreSamples + onsetLatencySamples (hop);
    std::vector<OnsetHit> hits;
    for (const auto& rise : rises)
        if (rise.strength > 0.0)
            hits.push_back ({ std::clamp ((rise.centre * shortHopSamples + shortHopPlaced - longHopPlaced) / hop, 0.0,
                                          static_cast<double> (frameCount - 1)),
                              rise.strength });
    return hits;
}

std::vector<float> framesCarrying (const std::vector<OnsetHit>& hits, int frameCount)
{
    if (hits.empty() || frameCount <= 0)
        return std::vector<float> (static_cast<std::size_t> (std::max (frameCount, 0)), 0.0f);

    // The least summed miss over the hits in order; every hit weighs the
    // same, however strong, so that a quiet off-beat is placed as carefully
    // as the downbeat beside it.
    std::vector<std::vector<Carrier>> carriers (hits.size());
    std::vector<std::vector<Step>> steps (hits.size());
    for (std::size_t k = 0; k < hits.size(); ++k)
    {
        carriers[k] = carriersOf (hits[k], frameCount);
        steps[k].assign (carriers[k].size() * runKinds, Step {});
        for (std::size_t c = 0; c < carriers[k].size(); ++c)
        {
            const auto& now = carriers[k][c];
            if (k == 0)
            {
                steps[k][c * runKinds + indexOf (now.pair ? Run::pairs : Run::oddSingles)] = { now.miss, 0 };
                continue;
            }
            for (std::size_t b = 0; b < carriers[k - 1].size(); ++b)
                for (std::size_t r = 0; r < runKinds; ++r)
                {
                    const auto& from = steps[k - 1][b * runKinds + r];
                    if (from.miss >= unreachable)
                        continue;
                    const auto run = runAfter (carriers[k - 1][b], static_cast<Run> (r), now);
                    if (run == Run::none)
                        continue;
                    auto& to = steps[k][c * runKinds + indexOf (run)];
                    if (from.miss + now.miss < to.miss)
                        to = { from.miss + now.miss, b * runKinds + r };
                }
        }
    }

    const auto lastHit = hits.size() - 1;
    auto best = steps[lastHit].size();
    for (std::size_t s = 0; s < steps[lastHit].size(); ++s)
        if (mayEnd (static_cast<Run> (s % runKinds)) && steps[lastHit][s].miss < unreachable &&
            (best == steps[lastHit].size() || steps[lastHit][s].miss < steps[lastHit][best].miss))
            best = s;
    if (best == steps[lastHit].size())
        return nearestFrames (hits, frameCount);

    std::vector<float> values (static_cast<std::size_t> (frameCount), 0.0f);
    for (auto k = lastHit + 1; k-- > 0;)
    {
        addCarried (hits[k], carriers[k][best / runKinds], values);
        best = steps[k][best].from;
    }
    return values;
}

void carryShortHopHits (std::vector<FeatureFrame>& frames, int hop, const std::vector<float>& shortHopOnset,
                        const std::vector<float>& shortHopLowOnset)
{
    if (frames.empty() || hop <= shortHopSamples)
        return;
    const auto count = static_cast<int> (frames.size());
    const auto onset = framesCarrying (shortHopHits (shortHopOnset, hop, count), count);
    const auto lowOnset = framesCarrying (shortHopHits (shortHopLowOnset, hop, count), count);
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        frames[i].onset = onset[i];
        frames[i].lowOnset = lowOnset[i];
    }
}

std::vector<double> onsetEvidenceSeconds (const std::vector<FeatureFrame>& frames, double durationSeconds,
                                          float FeatureFrame::*strength)
{
    std::vector<double> seconds (frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        seconds[i] = frameEvidenceSeconds (frames[i], durationSeconds);
    if (isShortHop (durationSeconds))
        return seconds;

    for (std::size_t first = 0; first < frames.size();)
    {
        if (! (frames[first].*strength > 0.0f))
        {
            ++first;
            continue;
        }
        auto end = first;
        while (end < frames.size() && frames[end].*strength > 0.0f)
            ++end;
        if ((end - first) % 2 == 0)
            for (auto j = first; j < end; j += 2)
            {
                const auto a = frames[j].*strength, b = frames[j + 1].*strength;
                seconds[j] = seconds[j + 1] = (a * seconds[j] + b * seconds[j + 1]) / (a + b);
            }
        first = end;
    }
    return seconds;
}

std::vector<OnsetEvidence> onsetEvidenceOf (const std::vector<FeatureFrame>& frames, double durationSeconds,
                                            float FeatureFrame::*strength)
{
    const auto seconds = onsetEvidenceSeconds (frames, durationSeconds, strength);
    std::vector<OnsetEvidence> evidence;
    if (isShortHop (durationSeconds))
    {
        evidence.reserve (frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            evidence.push_back ({ seconds[i], frames[i].*strength });
        return evidence;
    }

    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].*strength > 0.0f)
            for (int step = -1; step <= 1; ++step)
                evidence.push_back ({ seconds[i] + static_cast<double> (step * shortHopSamples) / previewSampleRateHz,
                                      frames[i].*strength * spreadShares[step + 1] });
    return evidence;
}

} // namespace quorelle
