#include "engine/analysis/Cycle.h"

#include "engine/analysis/AnalysisEvidence.h"
#include "engine/support/DecimalText.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

namespace quorelle
{
namespace
{
constexpr int channelSlots = 17; // channels 0..16
constexpr std::size_t minLag = 6;
constexpr std::size_t maxLag = 48;
constexpr std::int64_t ticksPerCell = 40; // 3840 / 96
constexpr std::array<std::int64_t, 6> commonLoops { 240, 320, 480, 720, 960, 1440 };
constexpr std::int64_t loopSnapTicks = 100;
constexpr double maxRhythmConfidence = 0.72;
constexpr std::size_t figureNotes = 4;
constexpr std::int64_t figureTickUnit = 40;
constexpr std::int64_t maxInterOnsetTicks = 7680;
constexpr std::int64_t bucketTicks = 40;
constexpr std::int64_t bucketRounding = 20;
constexpr std::int64_t stepTicksPastLine = 480;

struct LineNote
{
    std::int64_t start;
    int pitch;
};

// The main channel's notes, one per start tick (the first of each).
std::vector<LineNote> mainLine (const std::vector<Note>& notes)
{
    std::array<std::size_t, channelSlots> counts {};
    for (const auto& note : notes)
        if (note.channel >= 0 && note.channel < channelSlots)
            ++counts[static_cast<std::size_t> (note.channel)];
    const auto mainChannel = static_cast<int> (std::max_element (counts.begin(), counts.end()) - counts.begin());

    std::vector<LineNote> line;
    for (const auto& note : notes)
        if (note.channel == mainChannel && (line.empty() || line.back().start != note.start))
            line.push_back ({ note.start, note.pitch });
    return line;
}

// How much the profile repeats itself `lag` cells later: the correlation of
// its deviations from its mean at that lag, over their zero-lag sum. A flat
// (busy) profile repeats nothing; one pattern every `lag` cells comes near
// (96 - lag) / 96.
double repetitionAt (const std::array<float, 96>& profile, std::size_t lag)
{
    double mean = 0.0;
    for (const auto cell : profile)
        mean += static_cast<double> (cell);
    mean /= static_cast<double> (profile.size());

    double atLag = 0.0;
    double atZero = 0.0;
    for (std::size_t i = 0; i < profile.size(); ++i)
    {
        const auto deviation = static_cast<double> (profile[i]) - mean;
        atZero += deviation * deviation;
        if (i + lag < profile.size())
            atLag += deviation * (static_cast<double> (profile[i + lag]) - mean);
    }
    return atZero > 0.0 ? atLag / atZero : 0.0;
}

void cycleFromRhythm (TrackDna& dna)
{
    const auto& profile = dna.onsetProfile;
    double largest = 0.0;
    std::size_t loopLag = 0;
    for (auto lag = minLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i + lag < profile.size(); ++i)
            sum += static_cast<double> (profile[i]) * static_cast<double> (profile[i + lag]);
        if (sum > largest)
        {
            largest = sum;
            loopLag = lag;
            dna.loopTicks = ticksPerCell * static_cast<std::int64_t> (lag);
        }
    }

    auto nearest = commonLoops.front();
    for (const auto loop : commonLoops)
        if (std::abs (loop - dna.loopTicks) < std::abs (nearest - dna.loopTicks))
            nearest = loop;
    if (std::abs (nearest - dna.loopTicks) <= loopSnapTicks)
        dna.loopTicks = nearest;
    // The raw product picks the lag; only the repetition at it says how sure
    // the groove is, since the product of a busy profile is large at any lag.
    dna.grooveConfidence = loopLag > 0 ? std::clamp (repetitionAt (profile, loopLag), 0.0, maxRhythmConfidence) : 0.0;
}

// Index of the first occurrence of the most frequent four-note figure
// (intervals and spacing from its first note); 0 when the line is too short.
std::size_t recurringFigureStart (const std::vector<LineNote>& line)
{
    if (line.size() < figureNotes)
        return 0;

    struct Occurrence
    {
        std::size_t count = 0;
        std::size_t first = 0;
    };
    std::map<std::string, Occurrence> figures;
    for (std::size_t j = 0; j + figureNotes - 1 < line.size(); ++j)
    {
        std::string text;
        for (std::size_t k = 1; k < figureNotes; ++k)
            text += decimalText (line[j + k].pitch - line[j].pitch) + ":" +
                    decimalText ((line[j + k].start - line[j].start) / figureTickUnit) + ";";
        auto& occurrence = figures[text];
        if (occurrence.count++ == 0)
            occurrence.first = j;
    }

    // Visited in ascending text order; the first visited wins ties.
    std::size_t bestCount = 0;
    std::size_t start = 0;
    for (const auto& [text, occurrence] : figures)
        if (occurrence.count > bestCount)
        {
            bestCount = occurrence.count;
            start = occurrence.first;
        }
    return start;
}

void cycleFromLine (const std::vector<LineNote>& line, TrackDna& dna)
{
    const auto n = line.size();
    const auto start = recurringFigureStart (line);
    dna.cycleRoots.clear();
    for (std::size_t i = 0; i < dna.cycleSteps.size(); ++i)
    {
        dna.cycleRoots.push_back (pitchClassOf (line[(start + i) % n].pitch));
        dna.cycleSteps[i] = start + i < n ? line[start + i].start - line[start].start
                                          : static_cast<std::int64_t> (i) * stepTicksPastLine;
    }

    std::map<std::int64_t, std::size_t> interOnsets;
    for (std::size_t i = 1; i < n; ++i)
    {
        const auto distance = line[i].start - line[i - 1].start;
        if (distance >= 1 && distance <= maxInterOnsetTicks)
            ++interOnsets[(distance + bucketRounding) / bucketTicks * bucketTicks];
    }

    // Ascending buckets: the smallest wins ties.
    std::size_t bestCount = 0;
    for (const auto& [bucket, count] : interOnsets)
        if (count > bestCount)
        {
            bestCount = count;
            dna.loopTicks = bucket;
        }
    if (bestCount > 0)
        dna.grooveConfidence = std::clamp (
            static_cast<double> (bestCount) / static_cast<double> (std::max<std::size_t> (n - 1, 1)), 0.0, 1.0);
}
} // namespace

void sortByStartThenPitch (std::vector<Note>& notes)
{
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const Note& a, const Note& b)
                      { return a.start != b.start ? a.start < b.start : a.pitch < b.pitch; });
}

void findCycle (const std::vector<Note>& notes, TrackDna& dna)
{
    const auto line = mainLine (notes);
    if (line.empty())
        cycleFromRhythm (dna);
    else
        cycleFromLine (line, dna);
}

} // namespace quorelle
