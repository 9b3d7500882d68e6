/*
 * Maps each written schema version to the rules tag it was saved with, and reshapes a schema 1
 * session so that its result appears the way later schemas store it.
 */
#include "session/SessionMigration.h"

#include "engine/support/Checks.h"

#include <array>

namespace quorelle
{
namespace
{
constexpr std::array<const char*, 3> engineVersionBySchema { "quorelle-rules-0.1", "quorelle-rules-0.2",
                                                             "quorelle-rules-0.3" };
} // namespace

void requireEngineVersionOf (int schemaVersion, const juce::String& engineVersion)
{
    // The index is counted from the oldest schema, so schema 1 maps to the first tag and schema 3
    // to the last. A schema below 1 wraps to a huge unsigned index, fails the bound check and
    // throws.
    const auto index = static_cast<std::size_t> (schemaVersion - oldestSchemaVersion);
    require (index < engineVersionBySchema.size() && engineVersion == engineVersionBySchema[index],
             "Unsupported engine version.");
}

void migrateDevelopmentSession (SessionState& state)
{
    // A session without a result keeps its candidates as read.
    if (! state.hasResult)
        return;
    // Any candidates already present are replaced by a single copy of the result.
    state.candidates = { state.composition };
    state.selectedCandidate = 0;
    state.analysis.warnings.add (schemaOneMigrationWarning);
}

} // namespace quorelle
