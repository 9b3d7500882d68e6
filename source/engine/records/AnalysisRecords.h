#pragma once

#include "engine/records/Events.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quorelle
{

// One bar of the analysis grid.
struct Bar
{
    std::int64_t start = 0;
    std::int64_t end = 0;            // exclusive
    std::int64_t ticksPerBeat = 960; // 3840 / denominator
    int beats = 4;                   // the numerator
    float energy = 0.0f;
    float weight = 1.0f;
    float salience = 0.0f;
    std::array<float, 96> onsetGrid {};
    std::array<float, 96> percussiveGrid {};
    std::array<float, 12> registerBands {};
};

struct BarHarmony
{
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::array<float, 12> chroma {}; // largest entry 1
    int root = -1;                   // pitch class of the largest entry, -1 when empty
    float strength = 0.0f;
};

struct MoodTag
{
    juce::String tag;    // "Hypnotic", "Spacious", "Deep" or "Energetic"
    juce::String origin; // the evidence text behind the tag
    float score = 0.0f;
};

// The note pairs whose second note a swing delays, in ticks: a pair of eighths
// spans a quarter, a pair of sixteenths half of one.
inline constexpr std::int64_t eighthPairTicks = 960;
inline constexpr std::int64_t sixteenthPairTicks = 480;

// The analysis of the whole source set. Derived from the sources and rebuilt
// whole; never stored.
struct TrackDna
{
    juce::String hash;
    std::int64_t length = 0;
    double bpm = 0.0;
    double bpmConfidence = 0.0;
    double tonicConfidence = 0.0;
    int tonic = -1;
    int meterNumerator = 4;
    int meterDenominator = 4;
    int mode = 0;
    double modeConfidence = 0.0;
    std::array<double, 12> pitchClassWeights {};
    std::array<float, 96> onsetProfile {};
    std::array<float, 96> percussiveProfile {};
    std::vector<int> cycleRoots;
    std::vector<MetaEvent> tempoMap;
    juce::StringArray warnings;
    bool audioOnly = true;
    std::vector<Bar> bars;
    std::vector<BarHarmony> harmony;
    std::vector<std::int64_t> phraseStarts;
    std::vector<MoodTag> moods;
    std::array<double, 12> tonicScores {};
    std::array<std::int64_t, 8> cycleSteps { 0, 720, 1440, 2160, 2880, 3600, 4320, 5040 };
    double grooveConfidence = 0.0;
    double harmonyStrength = 0.0;
    double moodConfidence = 0.0;
    double meanDuration = 0.0;
    double density = 0.0;
    double swing = 0.5;
    // The pairs that `swing` was read from: `eighthPairTicks` when the eighths
    // swing, else `sixteenthPairTicks` (also for a straight reading).
    std::int64_t swingPairTicks = sixteenthPairTicks;
    double harmonicRatio = 0.5;
    std::array<int, 3> freeRegisters { 48, 60, 72 };
    std::int64_t loopTicks = 1440;
    int architecture = 1;
    bool tempoConflict = false;
    std::array<float, 256> overview {};
};

inline constexpr std::size_t maxAnalysisBars = 2048;

} // namespace quorelle
