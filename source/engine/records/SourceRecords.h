#pragma once

#include "engine/records/Events.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quorelle
{

// One short-time analysis frame of an audio source (43 numbers when stored).
struct FeatureFrame
{
    double time = 0.0; // start of the frame, seconds from the start of the file
    float rms = 0.0f;  // level of the frame's samples
    // Spectral-flux onset strengths after adaptive thresholding, of the whole
    // band and of the low (kick) band; past the short hop, the hits located at
    // the short hop, carried as engine/features/HitPlacement.h describes.
    float onset = 0.0f;
    float lowOnset = 0.0f;
    float centroid = 0.0f;                  // spectral centroid in units of 10 kHz
    float flatness = 0.0f;                  // spectral flatness 0..1
    float clarity = 0.0f;                   // pitch clarity of the most salient low pitch 0..1
    std::array<float, 12> chroma {};        // tuned harmonic pitch-class energy
    std::array<float, 12> bassChroma {};    // at most one non-zero entry
    std::array<float, 12> registerBands {}; // harmonic energy per seven-semitone band from MIDI 24
};

inline constexpr double previewSampleRateHz = 22050.0;

// One imported or captured file.
struct Source
{
    juce::String path;
    juce::String name;
    juce::String hash; // SHA-256 of the whole file, 64 lower-case hex digits
    juce::String kind; // "MIDI" or "Audio"
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::vector<Note> notes;
    std::vector<MetaEvent> metadata;
    std::array<double, 12> pitches {};
    std::array<float, 96> onsets {};
    double tempo = 0.0;
    double tempoConfidence = 0.0;
    double energy = 0.0;
    bool hasTempoMeta = false;
    std::vector<ControlEvent> controls;
    std::vector<PitchBend> bends;
    std::vector<FeatureFrame> features;
    double sampleRate = 0.0;
    double durationSeconds = 0.0;
    double hostTempo = 0.0;
    double estimatedTempo = 0.0;
    int channels = 0;
    juce::String roleHint;
    bool available = true;
    double harmonicRatio = 0.5;
    std::array<float, 256> waveform {};
    // Past 90 s, where the frames lie at a longer hop: the onset strengths of
    // the whole band and of the low band (kick) of every frame at the short
    // hop (512 samples), to two significant digits, one each a short-hop
    // frame. The onset evidence (bar grids, onset histogram and count, the
    // report's onset grid) is read from them, so that a file reads the same at
    // every length. Empty for every other source and for sessions saved
    // without them, whose evidence is read from the frames.
    std::vector<float> shortHopOnsets;
    std::vector<float> shortHopLowOnsets;
    std::vector<float> previewSamples; // first 30 s of the mono 22050 Hz signal; never stored
    double previewSampleRate = previewSampleRateHz;
};

inline const char* const midiSourceKind = "MIDI";
inline const char* const audioSourceKind = "Audio";

} // namespace quorelle
