#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The option settings beside the host parameters: written by the editor and by a
// host state restore (on the worker, inside the restore's commit), read by the
// editor, readIntent, a host state save and the audio thread (roleLevel only).
// One atomic per field, sequentially consistent, so no reader ever locks.
struct PluginSettings
{
    static constexpr int defaultEditorWidth = 1180;
    static constexpr int minEditorWidth = 960;
    static constexpr int maxEditorWidth = 1770;
    static constexpr float defaultTensionBias = 0.45f;
    static constexpr float defaultMotionBias = 0.55f;
    static constexpr float defaultMoodBlend = 0.65f;
    static constexpr float defaultRoleLevel = 1.0f;
    static constexpr int maxScaleChoice = 9;
    static constexpr int maxEnsembleLogic = 3;
    static constexpr int maxRhythmFeel = 4;
    static constexpr int minChannel = 1;
    static constexpr int maxChannel = 16;

    std::array<std::atomic<bool>, 4> dimension { true, true, true, false }; // Groove, Notes, Shape, Structure
    std::array<std::atomic<bool>, 3> expression { false, false, false };    // CC1, CC11, CC74
    std::array<std::atomic<std::int32_t>, 3> channel { 1, 2, 3 };
    std::array<std::atomic<float>, 3> roleLevel { defaultRoleLevel, defaultRoleLevel, defaultRoleLevel };
    std::atomic<std::int32_t> scaleChoice { 0 };
    std::atomic<std::int32_t> ensembleLogic { 1 };
    std::atomic<std::int32_t> rhythmFeel { 0 };
    std::atomic<float> tensionBias { defaultTensionBias };
    std::atomic<float> motionBias { defaultMotionBias };
    std::atomic<float> moodBlend { defaultMoodBlend };
    std::atomic<std::int32_t> editorUserWidth { defaultEditorWidth };
    std::atomic<bool> advanced { false };
};

static_assert (std::atomic<bool>::is_always_lock_free);
static_assert (std::atomic<float>::is_always_lock_free);
static_assert (std::atomic<std::int32_t>::is_always_lock_free);
