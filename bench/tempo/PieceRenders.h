#pragma once

// Rendered pieces of known timing for the measurement programs: drum, piano,
// bass and mixed patterns played from a fixed seed, rendered as mono audio at
// the analysis rate and written as the same notes in a MIDI file.

#include "engine/records/SourceRecords.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace quorelle::pieces
{

inline constexpr double rateHz = 22050.0;
inline constexpr double twoPi = 6.283185307179586;

enum class Voice
{
    kick,
    snare,
    hat,
    openHat,
    piano,
    bass
};

struct Hit
{
    double beat; // quarter notes from the start
    Voice voice;
    int pitch;
    double beats; // sounding length
    double level;
};

struct Pattern
{
    const char* name;
    int quartersTimesTwo; // bar length in eighths
    bool swung;
    void (*bar) (int index, std::mt19937_64& random, std::vector<Hit>& hits);
};

struct Case
{
    std::string name;
    const Pattern* pattern;
    double bpm;
    double seconds;
    double jitterSeconds;
    std::uint64_t seed;
};

struct TimedHit
{
    Hit hit;
    double seconds;
};

inline constexpr std::size_t patternCount = 18;
extern const std::array<Pattern, patternCount> patterns;

// A uniform value in [0, 1) from the generator's top 53 bits.
double uniform (std::mt19937_64& random);

// Adds one hit sounding from `seconds` to `out`.
void render (const Hit& hit, double seconds, double secondsPerBeat, std::vector<float>& out, std::mt19937_64& random);

// Every note of the piece at its time, played loosely when the case says so.
std::vector<TimedHit> performance (const Case& c, std::mt19937_64& random);

// Which hits of a piece sound (a part played alone); empty keeps every hit.
// The performance is the same whichever hits sound.
using HitFilter = std::function<bool (const Hit&)>;

// The piece as mono samples at the analysis rate, peaking at 0.7.
std::vector<float> renderCase (const Case& c, const HitFilter& keep = {});

// The same performance as a MIDI file at 960 ticks per quarter: drums on
// channel 10, the pitched notes on channel 1, with the piece's tempo and meter.
quorelle::Source midiOf (const Case& c, const HitFilter& keep = {});

// The first `seconds` of `samples` as a 32-bit float WAV file named `name`.
juce::File writeSamples (const juce::File& folder, const std::string& name, const std::vector<float>& samples,
                         double seconds);

// The rendered piece as a 32-bit float WAV file named after the case.
juce::File writeWav (const juce::File& folder, const Case& c, const HitFilter& keep = {});

// Runs `job` for 0..count - 1 on `threads` threads, each taking the next
// number, all joined before it returns; the first failure is thrown then.
void forEachOnThreads (std::size_t count, int threads, const std::function<void (std::size_t)>& job);

} // namespace quorelle::pieces
