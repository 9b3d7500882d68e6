#pragma once

#include "engine/records/SessionState.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quorelle
{

// The schema versions that have been written, each with its own rules tag.
inline constexpr std::int64_t oldestSchemaVersion = 1;
inline constexpr std::int64_t newestSchemaVersion = 3;
inline constexpr int developmentSchemaVersion = 1;

inline const char* const schemaOneMigrationWarning =
    "Session migrated from development schema 1. Reimport audio for current analysis.";

// Throws "Unsupported engine version." unless `engineVersion` is the rules tag
// written with `schemaVersion` (1..3).
void requireEngineVersionOf (int schemaVersion, const juce::String& engineVersion);

// Schema 1 stored settings, audio features, pitch bends, level overviews, the
// rest of the plan and the saved ideas not at all; the reader leaves them at
// their defaults.
inline bool storesFullSession (int schemaVersion) noexcept
{
    return schemaVersion != developmentSchemaVersion;
}

// A schema 1 session with a result knew no saved ideas: its result becomes the
// one saved idea, selected, and the freshly derived analysis says it was migrated.
void migrateDevelopmentSession (SessionState& state);

} // namespace quorelle
