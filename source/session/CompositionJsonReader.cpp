/*
 * Reads one stored composition from a parsed JSON object into a Composition, refusing any value
 * out of its range through require and the readJson helpers. The session read so far supplies the
 * source hash and the region length every tick is bounded by. Schemas for which storesFullSession
 * is false carry only the first plan fields, so the later ones keep their defaults. Roles fill
 * slots from zero, each needing at least one note, under a cap on the notes of all roles together,
 * and the measures are always computed afresh from the result.
 */
#include "session/CompositionJsonReader.h"

#include "engine/support/Checks.h"
#include "engine/compose/CompositionMeasures.h"
#include "engine/records/Enumerations.h"
#include "engine/timeline/Timebase.h"
#include "session/JsonTupleReaders.h"
#include "session/SessionMigration.h"

namespace quorelle
{
namespace
{
constexpr std::int64_t maxFamily = 4;
constexpr std::int64_t maxMidiNote = 127;
constexpr std::int64_t maxGatePermille = 4000;
constexpr std::int64_t maxMotifStep = 12;
constexpr std::size_t planCellSteps = 8;
// The stored effective mode must lie in the CreateMode range from Arp to Line.
constexpr std::int64_t firstArchitecture = CreateMode::Arp;
constexpr std::int64_t lastArchitecture = CreateMode::Line;
constexpr int maxRationaleCharacters = 256;
constexpr int maxRoleNameCharacters = 80;
constexpr int maxRoleDescriptionCharacters = 200;
// A limit on the notes of all roles together, on top of whatever each role's tuple reader allows.
constexpr std::size_t maxCombinedRoleNotes = 8192;

// The id names files later, so only the exact form the composer writes passes.
bool isCompositionId (const juce::String& text)
{
    return text.length() == compositionIdCharacters && text.containsOnly ("0123456789abcdef");
}

// Reads exactly `size` elements and does not check the array's length; callers pass only arrays
// already checked by readJsonArrayOfLength.
template <typename Value, std::size_t size>
void readIntegerCells (const simdjson::dom::array& array, std::array<Value, size>& cells, std::int64_t low,
                       std::int64_t high)
{
    auto element = array.begin();
    for (auto& cell : cells)
    {
        cell = static_cast<Value> (readJsonInteger (simdjson::dom::element (*element), low, high));
        ++element;
    }
}

// Every tick lies in 0..length and none is below the one before, so [0, 960, 960] passes and [960,
// 0] fails; an empty array gives no ticks.
std::vector<std::int64_t> readPhraseTicks (const JsonValue& value, std::int64_t length)
{
    const auto entries = readJsonArray (value, maxStoredPhraseEntries);
    std::vector<std::int64_t> ticks;
    ticks.reserve (entries.size());
    for (const auto entry : entries)
    {
        const auto tick = readJsonInteger (entry, 0, length);
        require (ticks.empty() || tick >= ticks.back(), "Non-monotonic phrase map.");
        ticks.push_back (tick);
    }
    return ticks;
}

void readPlanJson (const JsonValue& plan, std::int64_t length, int schemaVersion, CompositionPlan& result)
{
    // Both periods are at least one tick and at most a canonical region.
    result.rhythmPeriod = readJsonInteger (jsonMember (plan, "rhythmPeriod"), 1, canonicalRegionTicks);
    result.phraseTicks = readJsonInteger (jsonMember (plan, "phraseTicks"), 1, canonicalRegionTicks);
    result.registerBase = static_cast<int> (readJsonInteger (jsonMember (plan, "registerBase"), 0, maxMidiNote));
    result.gatePermille = static_cast<int> (readJsonInteger (jsonMember (plan, "gatePermille"), 1, maxGatePermille));
    readIntegerCells (readJsonArrayOfLength (jsonMember (plan, "motif"), planCellSteps, "Invalid plan motif."),
                      result.motif, 0, maxMotifStep);

    // Older schemas stop after the motif; rhythm, channels, phrases and the rest keep what
    // `result` already held.
    if (! storesFullSession (schemaVersion))
        return;

    // Rhythm steps may be zero up to a whole canonical region; each role's channel is
    // 1..maxStoredMidiChannel.
    readIntegerCells (readJsonArrayOfLength (jsonMember (plan, "rhythm"), planCellSteps, "Invalid plan rhythm."),
                      result.rhythm, 0, canonicalRegionTicks);
    readIntegerCells (readJsonArrayOfLength (jsonMember (plan, "channels"), roleCount, "Invalid role channels."),
                      result.channels, 1, maxStoredMidiChannel);
    result.phrases = readPhraseTicks (jsonMember (plan, "phrases"), length);
    result.tensions = readPhraseTicks (jsonMember (plan, "tensions"), length);
    result.effectiveMode =
        static_cast<int> (readJsonInteger (jsonMember (plan, "effectiveMode"), firstArchitecture, lastArchitecture));
    result.rationale = readJsonText (jsonMember (plan, "rationale"), maxRationaleCharacters);

    // Optional fields fall back when absent: scale to 0, effectiveScale to the scale just read,
    // and the others to named enumerators.
    result.scale = static_cast<int> (readOptionalJsonInteger (jsonMember (plan, "scale"), 0, Scale::count - 1, 0));
    result.effectiveScale = static_cast<int> (
        readOptionalJsonInteger (jsonMember (plan, "effectiveScale"), 0, Scale::count - 1, result.scale));
    result.ensembleLogic = static_cast<int> (readOptionalJsonInteger (
        jsonMember (plan, "ensembleLogic"), 0, EnsembleLogic::count - 1, EnsembleLogic::Interlock));
    result.rhythmFeel = static_cast<int> (
        readOptionalJsonInteger (jsonMember (plan, "rhythmFeel"), 0, RhythmFeel::count - 1, RhythmFeel::FollowSource));
    // The float fields fall back to a default-built plan's values, both bounded to 0..1.
    const CompositionPlan defaults;
    result.tension =
        static_cast<float> (readOptionalJsonNumber (jsonMember (plan, "tension"), 0.0, 1.0, defaults.tension));
    result.motion =
        static_cast<float> (readOptionalJsonNumber (jsonMember (plan, "motion"), 0.0, 1.0, defaults.motion));
}

Role readRoleJson (const JsonValue& value, std::int64_t length)
{
    Role role;
    role.name = readJsonText (jsonMember (value, "role"), maxRoleNameCharacters);
    role.description = readJsonText (jsonMember (value, "description"), maxRoleDescriptionCharacters);
    role.locked = readJsonBool (jsonMember (value, "locked"));
    role.muted = readJsonBool (jsonMember (value, "muted"));
    role.solo = readJsonBool (jsonMember (value, "solo"));
    role.notes = readNoteTuples (jsonMember (value, "notes"), length);
    role.controls = readControlTuples (jsonMember (value, "controls"), length);
    // Refused after the notes are read, so a role with only controls still fails.
    require (! role.notes.empty(), "Empty saved role.");
    return role;
}
} // namespace

Composition readCompositionJson (const JsonValue& value, const SessionState& session, int schemaVersion)
{
    Composition composition;
    // A missing member or any non-object value fails here, before any field is read.
    require (value && value->type() == simdjson::dom::element_type::OBJECT, "Invalid candidate object.");

    composition.id = jsonTextForm (jsonMember (value, "id"));
    require (isCompositionId (composition.id), "Invalid candidate ID.");

    // The hash always comes from the session; a full-schema file must store the same hash, while
    // older ones are trusted to this session's source.
    composition.sourceHash = session.analysis.hash;
    if (storesFullSession (schemaVersion))
        require (jsonTextForm (jsonMember (value, "sourceHash")) == composition.sourceHash,
                 "Candidate source checksum mismatch.");

    composition.seed = readJsonSeed (jsonMember (value, "seed"));
    composition.family = static_cast<int> (readJsonInteger (jsonMember (value, "family"), 0, maxFamily));
    composition.mode = static_cast<int> (readJsonInteger (jsonMember (value, "mode"), 0, CreateMode::count - 1));
    composition.length = readJsonInteger (jsonMember (value, "length"), 1, canonicalRegionTicks);
    // The stored length must equal the analysis length exactly; the range check above only limits
    // what is compared.
    require (composition.length == session.analysis.length, "Candidate region length mismatch.");
    composition.voiceCount = static_cast<int> (readJsonInteger (jsonMember (value, "voiceCount"), 1, roleCount));

    readPlanJson (jsonMember (value, "plan"), composition.length, schemaVersion, composition.plan);

    const auto parts = readJsonArray (jsonMember (value, "parts"), roleCount);
    // The parts array holds at most roleCount entries and must hold exactly voiceCount, so slots
    // beyond it keep default roles.
    require (parts.size() == static_cast<std::size_t> (composition.voiceCount), "Invalid shared role count.");
    std::size_t combinedNotes = 0;
    std::size_t slot = 0;
    for (const auto part : parts)
    {
        composition.roles[slot] = readRoleJson (part, composition.length);
        combinedNotes += composition.roles[slot].notes.size();
        ++slot;
    }
    require (combinedNotes <= maxCombinedRoleNotes, "Combined saved note limit exceeded.");

    // Measures are never read, only derived from the roles just read and the session.
    composition.metrics = measureComposition (composition, session);
    return composition;
}

} // namespace quorelle
