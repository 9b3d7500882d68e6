#pragma once

#include <cstdint>

namespace quorelle
{

inline constexpr int previewVoiceCount = 24;
inline constexpr int previewRoleCount = 3;

// One voice of the preview synthesiser; audio thread only.
struct PreviewVoice
{
    bool active = false;
    bool releasing = false;
    bool live = false; // started by MIDI input, not by the composition
    std::int32_t pitch = 0;
    std::int32_t role = 0; // 0..2: timbre, envelope and level of V1, V2 or V3
    // Live voice: MIDI channel 0..15. Composition voice: note index in the held slot.
    std::int32_t tag = -1;
    double phase = 0.0;  // radians, 0..2 pi
    double phase2 = 0.0; // second oscillator, 0.3 % faster
    double increment = 0.0;
    float level = 0.0f; // envelope 0..1
    float filterState = 0.0f;
    float velocity = 0.0f; // 0..1
    float gainLeft = 0.707f;
    float gainRight = 0.707f;
};

} // namespace quorelle
