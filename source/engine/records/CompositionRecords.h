#pragma once

#include "engine/records/Enumerations.h"
#include "engine/records/Events.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quorelle
{

// One of a composition's three role slots: V1 anchor, V2 support, V3 accent.
struct Role
{
    juce::String name;
    juce::String description;
    std::vector<Note> notes;
    bool locked = false;
    bool muted = false;
    bool solo = false;
    std::vector<ControlEvent> controls;
};

inline constexpr int roleCount = 3;

// The shared plan every role of a composition is built from.
struct CompositionPlan
{
    std::int64_t rhythmPeriod = 0;
    std::int64_t phraseTicks = 0;
    int registerBase = 48;
    int gatePermille = 600;
    std::array<int, 8> motif {};
    std::array<std::int64_t, 8> rhythm {};
    std::vector<std::int64_t> phrases;
    std::vector<std::int64_t> tensions;
    std::array<int, 3> channels { 1, 2, 3 };
    int effectiveMode = CreateMode::Arp;
    int scale = Scale::Auto;
    int effectiveScale = Scale::Auto;
    int ensembleLogic = EnsembleLogic::Interlock;
    int rhythmFeel = RhythmFeel::FollowSource;
    float tension = 0.45f;
    float motion = 0.55f;
    juce::String rationale;
};

inline constexpr int measureCount = 9;

// One result: the current ensemble, a saved candidate or an idea.
struct Composition
{
    juce::String id;         // 24 lower-case hex digits
    juce::String sourceHash; // the analysis hash it was composed for
    std::uint64_t seed = 1;
    int family = 0;
    int mode = CreateMode::AutoCompanion;
    std::int64_t length = 0;
    std::array<Role, roleCount> roles {};
    int voiceCount = 1;
    std::array<double, measureCount> metrics {}; // recomputed after loading, never stored
    CompositionPlan plan;
    std::array<juce::String, roleCount> roleDescriptions {}; // not stored
};

// The generation settings of one request.
struct Intent
{
    int mode = CreateMode::AutoCompanion;
    int voices = 1;
    int mood = MoodProfile::FollowSource;
    float distance = 0.25f;
    float density = 0.5f;
    float groove = 0.85f;
    bool identity = true;
    std::array<bool, 4> dimensions { true, true, true, false }; // Groove, Notes, Shape, Structure
    std::array<bool, 3> expression { false, false, false };     // CC1, CC11, CC74
    std::array<int, 3> channels { 1, 2, 3 };
    bool perfectLoop = true;
    int scale = Scale::Auto;
    int ensembleLogic = EnsembleLogic::Interlock;
    int rhythmFeel = RhythmFeel::FollowSource;
    float tension = 0.45f;
    float motion = 0.55f;
    float moodBlend = 0.65f;
};

} // namespace quorelle
