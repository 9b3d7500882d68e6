#pragma once

namespace quorelle
{

// The rate-dependent tables of the preview, rebuilt by prepareToPlay; audio
// thread reads, prepareToPlay writes (never during a block).
struct PreviewTables
{
    double sampleRate = 44100.0;
    double increments[128] = {}; // phase step per sample of each MIDI note
    // sin and cos of each note's step and of its second oscillator's (1.003 x).
    double stepSines[128] = {};
    double stepCosines[128] = {};
    double stepSines2[128] = {};
    double stepCosines2[128] = {};
    float attackSteps[3] = {};   // per-sample envelope step towards 1 of V1, V2, V3
    float releaseSteps[3] = {};  // per-sample envelope step towards 0
    float smoothing = 0.0f;      // per-sample coefficient of the level smoothing

    // A rate that is not finite and positive means 44100.
    void build (double rate);
};

inline constexpr double fallbackSampleRate = 44100.0;
inline constexpr double attackSeconds[3] = { 0.004, 0.008, 0.018 };
inline constexpr double releaseSeconds[3] = { 0.032, 0.065, 0.140 };
inline constexpr double levelSmoothingSeconds = 0.008;
inline constexpr double secondOscillatorRatio = 1.003;

} // namespace quorelle
