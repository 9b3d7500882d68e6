/*
 * Reads a session JSON object into a SessionState and checks each field against its range. The
 * schema version decides what is present: a full session carries settings and candidates, and an
 * older one is migrated after reading. The sources are read first and the analysis is rebuilt from
 * them, so the composition and candidate readers, which receive the state, find both already in
 * place.
 */
#include "session/SessionJsonReader.h"

#include "engine/support/Checks.h"
#include "engine/records/Enumerations.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "session/CompositionJsonReader.h"
#include "session/JsonDocument.h"
#include "session/JsonTupleReaders.h"
#include "session/SessionMigration.h"
#include "session/SourceJsonReader.h"

namespace quorelle
{
namespace
{
// A tonic override from -1 to 11 is accepted. A tempo override must be 0 or from 20 to 300 BPM, so
// 15 fails and 0 passes.
constexpr int maxTonicOverride = 11;
constexpr double minTempoOverrideBpm = 20.0;
constexpr double maxTempoOverrideBpm = 300.0;

constexpr std::size_t variationDimensions = 4;

// Reads the value of `key` as an enumeration value, absent giving `fallback`.
int readEnumeration (const JsonValue& object, const char* key, int count, int fallback)
{
    // An absent value gives the fallback. A present one is read within 0 to count - 1, so a count
    // of 3 admits 0, 1 and 2.
    return static_cast<int> (readOptionalJsonInteger (jsonMember (object, key), 0, count - 1, fallback));
}

float readUnitFloat (const JsonValue& object, const char* key, float fallback)
{
    return static_cast<float> (readOptionalJsonNumber (jsonMember (object, key), 0.0, 1.0, fallback));
}

void readSources (const JsonValue& document, int schemaVersion, SessionState& state)
{
    const auto sources = readJsonArray (jsonMember (document, "sources"), maxSessionSources);
    // One counter runs across every source and is passed by reference to each read, rather than
    // starting again for each source.
    std::size_t combinedNotes = 0;
    for (const auto source : sources)
        state.sources.push_back (readSourceJson (source, schemaVersion, combinedNotes));
}

void readCandidates (const JsonValue& document, int schemaVersion, SessionState& state)
{
    const auto candidates = readJsonArray (jsonMember (document, "candidates"), maxSavedCandidates);
    for (const auto candidate : candidates)
        state.candidates.push_back (readCompositionJson (candidate, state, schemaVersion));
    // The index is read within -1 to the candidate limit minus one, then must also be below the
    // number of candidates read. With two candidates, 1 passes and 2 fails; -1 passes even with
    // none.
    state.selectedCandidate = static_cast<int> (
        readJsonInteger (jsonMember (document, "selectedCandidate"), -1, static_cast<int> (maxSavedCandidates) - 1));
    require (state.selectedCandidate < static_cast<int> (state.candidates.size()), "Invalid selected candidate.");
}
} // namespace

Intent readIntentJson (const JsonValue& value)
{
    Intent intent;
    // A session without settings keeps the default intent. Settings that are present must be an
    // object.
    if (! value)
        return intent;
    require (value->type() == simdjson::dom::element_type::OBJECT, "Invalid saved intent.");

    intent.mode = static_cast<int> (readJsonInteger (jsonMember (value, "mode"), 0, CreateMode::count - 1));
    intent.voices = static_cast<int> (readJsonInteger (jsonMember (value, "voices"), 1, roleCount));
    intent.mood = static_cast<int> (readJsonInteger (jsonMember (value, "mood"), 0, MoodProfile::count - 1));
    intent.distance = static_cast<float> (readJsonNumber (jsonMember (value, "distance"), 0.0, 1.0));
    intent.density = static_cast<float> (readJsonNumber (jsonMember (value, "density"), 0.0, 1.0));
    intent.groove = static_cast<float> (readJsonNumber (jsonMember (value, "groove"), 0.0, 1.0));
    intent.identity = readJsonBool (jsonMember (value, "identity"));

    const auto dimensions = readJsonArray (jsonMember (value, "dimensions"), variationDimensions);
    const auto expression = readJsonArray (jsonMember (value, "expression"), roleCount);
    const auto channels = readJsonArray (jsonMember (value, "channels"), roleCount);
    // Each array must hold exactly its count, which also keeps the lockstep loop below inside all
    // three arrays.
    require (dimensions.size() == variationDimensions && expression.size() == roleCount && channels.size() == roleCount,
             "Invalid saved option counts.");

    std::size_t index = 0;
    for (const auto flag : dimensions)
        intent.dimensions[index++] = readJsonBool (flag);
    auto expressionFlag = expression.begin();
    auto channel = channels.begin();
    for (std::size_t role = 0; role < roleCount; ++role, ++expressionFlag, ++channel)
    {
        intent.expression[role] = readJsonBool (*expressionFlag);
        intent.channels[role] = static_cast<int> (readJsonInteger (*channel, 1, maxStoredMidiChannel));
    }

    intent.perfectLoop = readJsonBool (jsonMember (value, "perfectLoop"));
    // From here on, an absent field takes its value from a default Intent or from the named
    // enumeration value.
    intent.scale = readEnumeration (value, "scale", Scale::count, Scale::Auto);
    intent.ensembleLogic = readEnumeration (value, "ensembleLogic", EnsembleLogic::count, EnsembleLogic::Interlock);
    intent.rhythmFeel = readEnumeration (value, "rhythmFeel", RhythmFeel::count, RhythmFeel::FollowSource);
    intent.tension = readUnitFloat (value, "tension", Intent {}.tension);
    intent.motion = readUnitFloat (value, "motion", Intent {}.motion);
    intent.moodBlend = readUnitFloat (value, "moodBlend", Intent {}.moodBlend);
    return intent;
}

SessionState readSessionJson (const JsonValue& document)
{
    require (document && document->type() == simdjson::dom::element_type::OBJECT, invalidSessionObjectMessage);

    // A version outside the oldest-to-newest range fails before any other field is read.
    const auto schemaVersion = static_cast<int> (
        readJsonInteger (jsonMember (document, "schemaVersion"), oldestSchemaVersion, newestSchemaVersion));
    requireEngineVersionOf (schemaVersion, jsonTextForm (jsonMember (document, "engineVersion")));

    SessionState state;
    state.seed = readJsonSeed (jsonMember (document, "seed"));
    state.tonicOverride =
        static_cast<int> (readJsonInteger (jsonMember (document, "tonicOverride"), -1, maxTonicOverride));
    state.tempoOverride = readJsonNumber (jsonMember (document, "tempoOverride"), 0.0, maxTempoOverrideBpm);
    require (state.tempoOverride == 0.0 || state.tempoOverride >= minTempoOverrideBpm, "Invalid BPM correction.");

    if (storesFullSession (schemaVersion))
        state.intent = readIntentJson (jsonMember (document, "settings"));

    readSources (document, schemaVersion, state);
    // The analysis is not read from the JSON but rebuilt from the sources and overrides. A session
    // with no sources keeps the default analysis.
    if (! state.sources.empty())
        state.analysis = analyseTrackDna (state.sources, state.tempoOverride, state.tonicOverride);

    state.hasResult = readJsonBool (jsonMember (document, "hasResult"));
    // The composition is read after the analysis, because its reader receives the state built so
    // far.
    if (state.hasResult)
        state.composition = readCompositionJson (jsonMember (document, "ensemble"), state, schemaVersion);

    // Older schemas have no candidates to read and are migrated instead.
    if (storesFullSession (schemaVersion))
        readCandidates (document, schemaVersion, state);
    else
        migrateDevelopmentSession (state);
    return state;
}

SessionState sessionFromJson (const JsonValue& document)
{
    return readSessionJson (document);
}

SessionState sessionFromJsonText (std::string_view text)
{
    JsonDocument document;
    // Parsing and reading both finish within this call, while document is still alive.
    return sessionFromJson (document.parse (text, false));
}

} // namespace quorelle
