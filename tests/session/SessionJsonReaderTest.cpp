/*
 * Checks the session reader end to end. A fixed, consistent session is built from the test
 * fixtures, turned into a JSON tree, edited, written to text and read back through
 * sessionFromJsonText. A table pairs each reader failure message with the smallest edit that
 * reaches it, and each edit is applied to a fresh document so edits never add up. Other tests
 * cover the forms the reader accepts (seed strings, Windows paths, schemas 1 and 2, reordered and
 * unknown keys), the defaults for absent keys, the cutting of long texts, and values the reader
 * derives again instead of reading them: tempo meta, measures, analysis and warnings.
 */
#include "session/SessionJsonReader.h"
#include "engine/compose/CompositionMeasures.h"
#include "engine/timeline/TempoMeter.h"
#include "engine/timeline/Timeline.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "session/JsonLineWriter.h"
#include "session/SessionJsonWriter.h"
#include "session/SessionMigration.h"
#include "support/FailureText.h"
#include "support/SessionFixtures.h"
#include "support/SessionJsonEditing.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace
{
using namespace quorelle;
using namespace quorelle::test;

// A small session with a MIDI source (notes, controls, bends, tempo and meter
// events), an audio source with feature rows, a two-voice result and one saved
// idea, all consistent with the analysis the reader derives.
SessionState validSession()
{
    // A fixed seed gives the same session on every run, so every path the mutations name, such as
    // "sources.0.notes.0" or "ensemble.plan.motif.7", exists.
    Random random (20);
    SessionShape shape;
    shape.notesPerSource = 12;
    shape.featureFrames = 6;
    auto midi = randomMidiSource (random, shape);
    midi.path = "/music/bass line.mid";
    midi.metadata = { makeTempoEvent (0, 500000), makeMeterEvent (0, 3, 2) };
    midi.hasTempoMeta = true;
    midi.controls = randomControls (random, 3, midi.length);
    midi.bends = { { 0, 1, 8192 } };
    auto audio = randomAudioSource (random, shape);
    audio.path = "/music/drums.wav";

    SessionState state;
    state.sources = { midi, audio };
    // The first analysis supplies the tempo map that ticksAfterSeconds needs. Once the audio
    // length changes, the analysis is rebuilt so that its hash and length match the sources the
    // reader will derive it from.
    state.analysis = analyseTrackDna (state.sources, state.tempoOverride, state.tonicOverride);
    // As a commit leaves it: the audio length follows its duration on the timeline.
    state.sources[1].length =
        ticksAfterSeconds (audio.durationSeconds, audio.offset, state.analysis.tempoMap, state.analysis.bpm) -
        audio.offset;
    state.analysis = analyseTrackDna (state.sources, state.tempoOverride, state.tonicOverride);
    state.hasResult = true;
    state.composition = randomComposition (random, state.analysis, shape);
    // Two voices with role 2 cleared leave exactly two parts; the "three parts for two voices" row
    // depends on this count.
    state.composition.voiceCount = 2;
    state.composition.roles[1].notes = randomNotes (random, 5, state.analysis.length);
    state.composition.roles[2] = {};
    // The last phrase ends exactly at the analysis length, which is also the ensemble length, so
    // "phrase past the length" is one tick over.
    state.composition.plan.phrases = { 0, 3840, state.analysis.length };
    // There is one candidate, and it is selected, so selecting index 1 is past the ideas while 16
    // is past the integer bound.
    state.candidates = { randomComposition (random, state.analysis, shape) };
    state.selectedCandidate = 0;
    return state;
}

// Empty when `intent` equals the default Intent in every stored field.
std::string intentDifference (const Intent& intent)
{
    // The default session is compared with one that differs only in its intent, so only intent
    // fields can show up as a difference.
    SessionState withIntent;
    withIntent.intent = intent;
    return storedFieldDifference (SessionState(), withIntent);
}

juce::var validDocument()
{
    return sessionToJson (validSession());
}

juce::var withoutCompositions (juce::var document)
{
    // Edits that move the timeline or change the combined hash would make the stored compositions
    // fail their checksum or length checks; clearing them isolates the edit under test.
    quorelle::test::jsonSet (document, "hasResult", false);
    quorelle::test::jsonSet (document, "candidates", quorelle::test::jsonArray ({}));
    quorelle::test::jsonSet (document, "selectedCandidate", -1);
    return document;
}

SessionState readText (const std::string& text)
{
    return sessionFromJsonText (text);
}

SessionState readTree (const juce::var& document)
{
    // The tree goes through text, so it takes the same path as a saved file.
    return readText (writeJsonLine (document));
}

// JUCE's strings cannot hold U+0000, so a mutation writes this in its place and
// the text gets the escape once written.
constexpr const char* nullCharacter = "(U+0000)";

std::string withNullCharacters (std::string text)
{
    const std::string marker (nullCharacter);
    // The search resumes at the spot just replaced; the escape does not contain the marker, so
    // nothing is found twice and the loop ends.
    for (auto at = text.find (marker); at != std::string::npos; at = text.find (marker, at))
        text.replace (at, marker.size(), "\\u0000");
    return text;
}

// `what` names the case in a failure, `apply` edits the tree in place, and `message` is the exact
// text the read must fail with.
struct Mutation
{
    const char* what;
    std::function<void (juce::var&)> apply;
    const char* message;
};

juce::var noteTuple (std::int64_t start, std::int64_t end)
{
    // A note is five integers with the start and end first; the table refuses four values as a
    // tuple and six as an array.
    return jsonArray (
        { juce::var (static_cast<juce::int64> (start)), juce::var (static_cast<juce::int64> (end)), 60, 100, 1 });
}

juce::var metaText (std::initializer_list<std::uint8_t> bytes)
{
    const std::vector<std::uint8_t> raw (bytes);
    // Metadata messages are stored as base64 of their raw bytes, so hand-made events must be
    // encoded the same way.
    return juce::MemoryBlock (raw.data(), raw.size()).toBase64Encoding();
}

juce::var roleWithNotes (int count)
{
    // The var takes the reference-counted object, so the raw new needs no delete.
    auto* role = new juce::DynamicObject();
    role->setProperty ("locked", false);
    role->setProperty ("muted", false);
    role->setProperty ("solo", false);
    // Every note lasts one tick. One note is enough for a valid role, and 3000 are used to reach
    // the combined note limit.
    role->setProperty ("notes", jsonRepeated (noteTuple (0, 1), count));
    return juce::var (role);
}

// One row per message of the reader: the smallest change to a valid document
// that reaches it.
const Mutation mutations[] = {
    { "schema as a real", [] (juce::var& d) { jsonSet (d, "schemaVersion", 3.0); }, "Invalid integer session field." },
    { "schema 4", [] (juce::var& d) { jsonSet (d, "schemaVersion", 4); }, "Session integer outside bounds." },
    { "schema 0", [] (juce::var& d) { jsonSet (d, "schemaVersion", 0); }, "Session integer outside bounds." },
    { "schema 3 with the 0.2 tag", [] (juce::var& d) { jsonSet (d, "engineVersion", "quorelle-rules-0.2"); },
      "Unsupported engine version." },
    { "empty seed", [] (juce::var& d) { jsonSet (d, "seed", ""); }, "Invalid seed." },
    { "seed of 19 digits", [] (juce::var& d) { jsonSet (d, "seed", "1000000000000000000"); }, "Invalid seed." },
    { "negative seed", [] (juce::var& d) { jsonSet (d, "seed", -5); }, "Invalid seed." },
    { "seed as a real", [] (juce::var& d) { jsonSet (d, "seed", 12.0); }, "Invalid seed." },
    { "tonic override 12", [] (juce::var& d) { jsonSet (d, "tonicOverride", 12); }, "Session integer outside bounds." },
    { "tempo override as text", [] (juce::var& d) { jsonSet (d, "tempoOverride", "120"); },
      "Invalid numeric session field." },
    { "tempo override 300.5", [] (juce::var& d) { jsonSet (d, "tempoOverride", 300.5); },
      "Session number outside bounds." },
    { "tempo override 19.5", [] (juce::var& d) { jsonSet (d, "tempoOverride", 19.5); }, "Invalid BPM correction." },
    { "settings not an object", [] (juce::var& d) { jsonSet (d, "settings", 5); }, "Invalid saved intent." },
    { "three dimensions",
      [] (juce::var& d) {
          // Three values pass the array's size bound but fail the option count. Five, in the next
          // row, are refused first as an array.
          jsonSet (d, "settings.dimensions", jsonArray ({ true, true, true }));
      },
      "Invalid saved option counts." },
    { "five dimensions", [] (juce::var& d) { jsonSet (d, "settings.dimensions", jsonRepeated (true, 5)); },
      "Invalid session array." },
    { "identity as a number", [] (juce::var& d) { jsonSet (d, "settings.identity", 1); },
      "Invalid boolean session field." },
    { "channel 17", [] (juce::var& d) { jsonSet (d, "settings.channels.2", 17); }, "Session integer outside bounds." },
    { "sources not an array", [] (juce::var& d) { jsonSet (d, "sources", juce::var (new juce::DynamicObject())); },
      "Invalid session array." },
    { "relative path", [] (juce::var& d) { jsonSet (d, "sources.0.path", "music/a.mid"); },
      "Invalid local source path." },
    { "empty path", [] (juce::var& d) { jsonSet (d, "sources.0.path", ""); }, "Invalid local source path." },
    { "path with a scheme", [] (juce::var& d) { jsonSet (d, "sources.0.path", "/x/file://a.mid"); },
      "Invalid local source path." },
    { "parent traversal", [] (juce::var& d) { jsonSet (d, "sources.0.path", "/music/../a.mid"); },
      "Parent traversal in source path." },
    { "parent traversal, backslashes", [] (juce::var& d) { jsonSet (d, "sources.0.path", "C:\\music\\..\\a.mid"); },
      "Parent traversal in source path." },
    { "upper-case hash",
      [] (juce::var& d) { jsonSet (d, "sources.0.hash", jsonAt (d, "sources.0.hash")->toString().toUpperCase()); },
      "Invalid source hash." },
    { "hash followed by U+0000",
      [] (juce::var& d)
      { jsonSet (d, "sources.0.hash", jsonAt (d, "sources.0.hash")->toString() + nullCharacter + "zz"); },
      "Invalid session object." },
    { "path followed by U+0000",
      [] (juce::var& d)
      { jsonSet (d, "sources.0.path", jsonAt (d, "sources.0.path")->toString() + nullCharacter + "/../x"); },
      "Invalid session object." },
    { "kind in lower case", [] (juce::var& d) { jsonSet (d, "sources.0.kind", "midi"); }, "Invalid source kind." },
    { "source past the region",
      [] (juce::var& d)
      {
          // The offset and length end at tick 983041, a region the reader refuses.
          jsonSet (d, "sources.0.offset", 983039);
          jsonSet (d, "sources.0.length", 2);
      },
      "Invalid source region." },
    { "note tuple of 4",
      [] (juce::var& d) {
          // Four values reach the tuple check, while six in the next row trip the array bound
          // before it, so array sizes are checked ahead of tuple shape.
          jsonSet (d, "sources.0.notes.0", jsonArray ({ 0, 1, 60, 100 }));
      },
      "Invalid note tuple." },
    { "note tuple of 6",
      [] (juce::var& d) {
          jsonSet (d, "sources.0.notes.0", jsonArray ({ 0, 1, 60, 100, 1, 0 }));
      },
      "Invalid session array." },
    { "note ending where it starts", [] (juce::var& d) { jsonSet (d, "sources.0.notes.0", noteTuple (5, 5)); },
      "Session integer outside bounds." },
    { "control tuple of 3",
      [] (juce::var& d) {
          jsonSet (d, "sources.0.controls.0", jsonArray ({ 0, 1, 7 }));
      },
      "Invalid CC tuple." },
    { "two sources of 5000 notes",
      [] (juce::var& d)
      {
          // The expected message is the combined one, so 5000 notes in one source are not refused
          // by themselves; 10000 across both sources are.
          jsonSet (d, "sources.0.notes", jsonRepeated (noteTuple (0, 1), 5000));
          jsonSet (d, "sources.1.notes", jsonRepeated (noteTuple (0, 1), 5000));
      },
      "Combined source note limit exceeded." },
    { "eleven pitches", [] (juce::var& d) { jsonRemove (d, "sources.0.pitches.11"); }, "Invalid feature summary." },
    { "thirteen pitches", [] (juce::var& d) { jsonAt (d, "sources.0.pitches")->append (0.0); },
      "Invalid session array." },
    { "metadata tuple of 1", [] (juce::var& d) { jsonSet (d, "sources.0.metadata.0", jsonArray ({ 0 })); },
      "Invalid metadata tuple." },
    { "metadata bytes as a number", [] (juce::var& d) { jsonSet (d, "sources.0.metadata.0.1", 5); },
      "Invalid metadata encoding." },
    { "metadata text of 64 characters",
      [] (juce::var& d) { jsonSet (d, "sources.0.metadata.0.1", "45." + juce::String::repeatedString ("A", 61)); },
      "Invalid metadata encoding." },
    { "key signature event",
      [] (juce::var& d) {
          // The row name says this is a key signature event, a kind of metadata the reader
          // refuses.
          jsonSet (d, "sources.0.metadata.0.1", metaText ({ 0xff, 0x59, 0x02, 0x00, 0x00 }));
      },
      "Invalid MIDI metadata bytes." },
    { "meter numerator 0",
      [] (juce::var& d) {
          // The row names a meter with numerator 0; the next row names a meter with denominator
          // power 6. Both are refused as bytes rather than as encoding.
          jsonSet (d, "sources.0.metadata.1.1", metaText ({ 0xff, 0x58, 0x04, 0x00, 0x02, 0x18, 0x08 }));
      },
      "Invalid MIDI metadata bytes." },
    { "meter denominator power 6",
      [] (juce::var& d) {
          jsonSet (d, "sources.0.metadata.1.1", metaText ({ 0xff, 0x58, 0x04, 0x04, 0x06, 0x18, 0x08 }));
      },
      "Invalid MIDI metadata bytes." },
    { "waveform cell 2.5", [] (juce::var& d) { jsonSet (d, "sources.1.waveform.7", 2.5); },
      "Session number outside bounds." },
    { "feature row of 31", [] (juce::var& d) { jsonSet (d, "sources.1.features.0", jsonRepeated (0.0, 31)); },
      "Invalid audio feature cell." },
    { "feature times going back",
      [] (juce::var& d)
      {
          // Times 1.0 and then 0.5 make the second feature row earlier than the first.
          jsonSet (d, "sources.1.features.0.0", 1.0);
          jsonSet (d, "sources.1.features.1.0", 0.5);
      },
      "Non-monotonic feature time." },
    { "feature clarity 1.5", [] (juce::var& d) { jsonSet (d, "sources.1.features.0.5", 1.5); },
      "Session number outside bounds." },
    { "bend tuple of 2",
      [] (juce::var& d) {
          jsonSet (d, "sources.0.bends.0", jsonArray ({ 0, 1 }));
      },
      "Invalid pitch bend." },
    { "sample rate as a string", [] (juce::var& d) { jsonSet (d, "sources.1.sampleRate", "44100"); },
      "Invalid numeric session field." },
    { "has result without ensemble", [] (juce::var& d) { jsonRemove (d, "ensemble"); }, "Invalid candidate object." },
    { "ensemble as an array", [] (juce::var& d) { jsonSet (d, "ensemble", jsonArray ({})); },
      "Invalid candidate object." },
    { "id of 23 digits", [] (juce::var& d) { jsonSet (d, "ensemble.id", "0123456789abcdef0123456"); },
      "Invalid candidate ID." },
    { "id in upper case", [] (juce::var& d) { jsonSet (d, "ensemble.id", "0123456789ABCDEF01234567"); },
      "Invalid candidate ID." },
    { "id that names a folder", [] (juce::var& d) { jsonSet (d, "ensemble.id", "../../../../etc/passwd00"); },
      "Invalid candidate ID." },
    { "other source hash",
      [] (juce::var& d) { jsonSet (d, "ensemble.sourceHash", juce::String::repeatedString ("0", 64)); },
      "Candidate source checksum mismatch." },
    { "one tick longer",
      [] (juce::var& d)
      { jsonSet (d, "ensemble.length", static_cast<juce::int64> (*jsonAt (d, "ensemble.length")) + 1); },
      "Candidate region length mismatch." },
    { "family 5", [] (juce::var& d) { jsonSet (d, "ensemble.family", 5); }, "Session integer outside bounds." },
    { "plan missing", [] (juce::var& d) { jsonRemove (d, "ensemble.plan"); }, "Invalid integer session field." },
    { "motif of 7", [] (juce::var& d) { jsonRemove (d, "ensemble.plan.motif.7"); }, "Invalid plan motif." },
    { "motif step 13", [] (juce::var& d) { jsonSet (d, "ensemble.plan.motif.0", 13); },
      "Session integer outside bounds." },
    { "motif step as a real", [] (juce::var& d) { jsonSet (d, "ensemble.plan.motif.0", 2.0); },
      "Invalid integer session field." },
    { "rhythm of 7", [] (juce::var& d) { jsonRemove (d, "ensemble.plan.rhythm.7"); }, "Invalid plan rhythm." },
    { "two plan channels", [] (juce::var& d) { jsonRemove (d, "ensemble.plan.channels.2"); },
      "Invalid role channels." },
    { "phrases going back",
      [] (juce::var& d) {
          // The third boundary, 1920, is earlier than the second, 3840.
          jsonSet (d, "ensemble.plan.phrases", jsonArray ({ 0, 3840, 1920 }));
      },
      "Non-monotonic phrase map." },
    { "phrase past the length",
      [] (juce::var& d)
      { jsonSet (d, "ensemble.plan.phrases.2", static_cast<juce::int64> (*jsonAt (d, "ensemble.length")) + 1); },
      "Session integer outside bounds." },
    { "2050 phrases", [] (juce::var& d) { jsonSet (d, "ensemble.plan.phrases", jsonRepeated (0, 2050)); },
      "Invalid session array." },
    { "architecture 0", [] (juce::var& d) { jsonSet (d, "ensemble.plan.effectiveMode", 0); },
      "Session integer outside bounds." },
    { "three parts for two voices", [] (juce::var& d) { jsonAt (d, "ensemble.parts")->append (roleWithNotes (1)); },
      "Invalid shared role count." },
    { "four parts",
      [] (juce::var& d)
      {
          // Two extra parts make four, which is over the array bound, so the array message comes
          // before the role-count check that three parts reach.
          jsonAt (d, "ensemble.parts")->append (roleWithNotes (1));
          jsonAt (d, "ensemble.parts")->append (roleWithNotes (1));
      },
      "Invalid session array." },
    { "part not an object", [] (juce::var& d) { jsonSet (d, "ensemble.parts.0", 1); },
      "Invalid boolean session field." },
    { "role without notes key", [] (juce::var& d) { jsonRemove (d, "ensemble.parts.0.notes"); },
      "Invalid session array." },
    { "role with no notes", [] (juce::var& d) { jsonSet (d, "ensemble.parts.0.notes", jsonArray ({})); },
      "Empty saved role." },
    { "three roles of 3000 notes",
      [] (juce::var& d)
      {
          // Three voices make three parts the right count, so only the total of 9000 notes can
          // fail.
          jsonSet (d, "ensemble.voiceCount", 3);
          jsonSet (d, "ensemble.parts",
                   jsonArray ({ roleWithNotes (3000), roleWithNotes (3000), roleWithNotes (3000) }));
      },
      "Combined saved note limit exceeded." },
    { "candidate not an object", [] (juce::var& d) { jsonSet (d, "candidates.0", "idea"); },
      "Invalid candidate object." },
    { "17 candidates", [] (juce::var& d) { jsonSet (d, "candidates", jsonRepeated (*jsonAt (d, "candidates.0"), 17)); },
      "Invalid session array." },
    { "selection past the ideas", [] (juce::var& d) { jsonSet (d, "selectedCandidate", 1); },
      "Invalid selected candidate." },
    { "selection 16", [] (juce::var& d) { jsonSet (d, "selectedCandidate", 16); }, "Session integer outside bounds." },
};

TEST (SessionJsonReader, ValidDocumentReadsBack)
{
    const auto state = validSession();
    // A read of the untouched tree must give back every stored field unchanged; this is the
    // baseline the mutations depart from.
    const auto read = readTree (sessionToJson (state));
    EXPECT_EQ (storedFieldDifference (state, read), "");
}

TEST (SessionJsonReader, EachMutationFailsWithItsMessage)
{
    for (const auto& mutation : mutations)
    {
        // A fresh document each time keeps one row's edit from hiding another row's message.
        auto document = validDocument();
        mutation.apply (document);
        const auto text = withNullCharacters (writeJsonLine (document));
        EXPECT_EQ (failureText ([&] { readText (text); }), mutation.message) << mutation.what;
    }
}

TEST (SessionJsonReader, TextThatIsNoSessionObjectIsRefused)
{
    // Empty text, a cut-off object, an array, a string, a bare number, a leading-zero number that
    // is not valid JSON, and an unclosed object all give the single general message.
    for (const auto* text : { "", "{", "[]", "\"session\"", "17", "{\"a\":007}", "{\"schemaVersion\":3" })
        EXPECT_EQ (failureText ([&] { readText (text); }), invalidSessionObjectMessage) << text;
}

TEST (SessionJsonReader, DeepNestingIsRefusedQuickly)
{
    // Nesting 100000 levels deep, both bare and as the value of a key, must end in the general
    // message rather than a deeper failure.
    const std::string deep = std::string (100000, '[') + std::string (100000, ']');
    EXPECT_EQ (failureText ([&] { readText (deep); }), invalidSessionObjectMessage);
    const std::string deepInsideAKey = R"({"schemaVersion":3,"x":)" + deep + "}";
    EXPECT_EQ (failureText ([&] { readText (deepInsideAKey); }), invalidSessionObjectMessage);
}

TEST (SessionJsonReader, SeedForms)
{
    // A seed may be an integer or a decimal string with leading zeros; 18 digits are the most
    // accepted, since the 19-digit row fails.
    const std::pair<juce::var, std::uint64_t> cases[] = {
        { "007", 7 }, { 12, 12 }, { "0", 0 }, { "999999999999999999", 999999999999999999ull }
    };
    for (const auto& [seed, expected] : cases)
    {
        auto document = validDocument();
        jsonSet (document, "seed", seed);
        EXPECT_EQ (readTree (document).seed, expected) << seed.toString();
    }
}

TEST (SessionJsonReader, TempoOverrideOfZeroOrTwentyIsAccepted)
{
    // 0 means no override. 20 and 300 are accepted while 19.5 and 300.5 fail in the table, so both
    // ends of the range are inclusive.
    for (const auto tempo : { 0.0, 20.0, 300.0 })
    {
        // The tempo moves the audio on the timeline, so the stored results go.
        auto document = withoutCompositions (validDocument());
        jsonSet (document, "tempoOverride", tempo);
        EXPECT_EQ (readTree (document).tempoOverride, tempo);
    }
}

// Paths a session saved on Windows holds count as absolute anywhere; so do a
// component of three dots and a name with two dots inside it.
TEST (SessionJsonReader, AcceptedSourcePaths)
{
    // Drive letters with either slash, UNC shares, a "..." component and names that only contain
    // dots are all accepted and kept verbatim.
    for (const auto* path : { "C:\\Users\\me\\Music\\take.wav", "d:/loops/take.wav", "\\\\studio\\share\\take.mid",
                              "/music/.../take.mid", "/music/take..v2.mid", "/music/..take.mid" })
    {
        auto document = validDocument();
        jsonSet (document, "sources.0.path", path);
        EXPECT_EQ (readTree (document).sources[0].path, path);
    }
}

TEST (SessionJsonReader, SchemaTwoReadsLikeSchemaThree)
{
    const auto state = validSession();
    auto document = sessionToJson (state);
    jsonSet (document, "schemaVersion", 2);
    // Schema 2 may carry the 0.2 tag, which the table's schema 3 row refuses.
    jsonSet (document, "engineVersion", "quorelle-rules-0.2");
    EXPECT_EQ (storedFieldDifference (state, readTree (document)), "");
}

// A development schema 1 document: no settings, sources up to their metadata,
// compositions without the later plan keys, and the result becomes the one
// selected idea with a warning on the analysis.
TEST (SessionJsonReader, SchemaOneIsMigrated)
{
    const auto state = validSession();
    auto document = sessionToJson (state);
    jsonSet (document, "schemaVersion", 1);
    jsonSet (document, "engineVersion", "quorelle-rules-0.1");
    // None of these values is valid, so the read succeeds only if schema 1 skips them.
    jsonSet (document, "settings", 5);   // not read at all
    jsonSet (document, "candidates", 5); // nor these
    jsonSet (document, "selectedCandidate", "x");
    // A stale hash must be replaced by the rebuilt analysis hash, which is checked below.
    jsonSet (document, "ensemble.sourceHash", "from an older analysis");
    jsonSet (document, "ensemble.plan.rhythm", 5);
    jsonRemove (document, "sources.1.features");
    jsonRemove (document, "sources.0.bends");

    const auto read = readTree (document);
    EXPECT_EQ (intentDifference (read.intent), "");
    ASSERT_EQ (read.candidates.size(), 1u);
    EXPECT_EQ (read.selectedCandidate, 0);
    EXPECT_EQ (read.candidates[0].id, state.composition.id);
    EXPECT_EQ (read.composition.sourceHash, read.analysis.hash);
    // Schema 1 rhythm is not read, so it comes back as zeros; phrases are empty and channels are
    // 1, 2, 3.
    EXPECT_EQ (read.composition.plan.rhythm, (std::array<std::int64_t, 8> {}));
    EXPECT_TRUE (read.composition.plan.phrases.empty());
    EXPECT_EQ (read.composition.plan.channels, (std::array<int, 3> { 1, 2, 3 }));
    EXPECT_TRUE (read.sources[1].features.empty());
    EXPECT_TRUE (read.sources[0].bends.empty());
    // The sample rate and waveform are absent from schema 1 sources, so they take zero.
    EXPECT_EQ (read.sources[1].sampleRate, 0.0);
    EXPECT_EQ (read.sources[1].waveform, (std::array<float, 256> {}));
    ASSERT_FALSE (read.analysis.warnings.isEmpty());
    // The migration warning is the last one, after any warnings the analysis produced.
    EXPECT_EQ (read.analysis.warnings.strings.getLast(), schemaOneMigrationWarning);
}

TEST (SessionJsonReader, SchemaOneWithoutResultHasNoIdeasAndNoWarning)
{
    auto document = validDocument();
    jsonSet (document, "schemaVersion", 1);
    jsonSet (document, "engineVersion", "quorelle-rules-0.1");
    jsonSet (document, "hasResult", false);
    const auto read = readTree (document);
    EXPECT_TRUE (read.candidates.empty());
    EXPECT_EQ (read.selectedCandidate, -1);
    EXPECT_FALSE (read.analysis.warnings.contains (schemaOneMigrationWarning));
}

TEST (SessionJsonReader, AbsentOptionalKeysTakeTheirDefaults)
{
    auto document = validDocument();
    jsonRemove (document, "settings");
    for (const auto* key :
         { "scale", "effectiveScale", "ensembleLogic", "rhythmFeel", "tension", "motion", "rationale" })
        jsonRemove (document, juce::String ("ensemble.plan.") + key);
    jsonRemove (document, "sources.1.harmonicRatio");
    jsonRemove (document, "sources.0.controls");
    // An array of 255 is not the 256-value form, so it is ignored rather than refused.
    jsonSet (document, "sources.1.waveform", jsonRepeated (1.0, 255)); // not 256 values: ignored
    jsonRemove (document, "ensemble.parts.0.role");
    jsonRemove (document, "ensemble.parts.0.description");
    jsonRemove (document, "ensemble.parts.0.controls");

    const auto read = readTree (document);
    EXPECT_EQ (intentDifference (read.intent), "");
    const auto& plan = read.composition.plan;
    EXPECT_EQ (plan.scale, 0);
    EXPECT_EQ (plan.effectiveScale, 0);
    EXPECT_EQ (plan.ensembleLogic, 1);
    EXPECT_EQ (plan.rhythmFeel, 0);
    // The plan defaults for an absent tension and motion are 0.45 and 0.55; an absent
    // harmonicRatio becomes 0.5.
    EXPECT_EQ (plan.tension, 0.45f);
    EXPECT_EQ (plan.motion, 0.55f);
    EXPECT_TRUE (plan.rationale.isEmpty());
    EXPECT_EQ (read.sources[1].harmonicRatio, 0.5);
    EXPECT_TRUE (read.sources[0].controls.empty());
    EXPECT_EQ (read.sources[1].waveform, (std::array<float, 256> {}));
    EXPECT_TRUE (read.composition.roles[0].name.isEmpty());
    EXPECT_TRUE (read.composition.roles[0].controls.empty());
}

TEST (SessionJsonReader, EffectiveScaleDefaultsToTheScaleRead)
{
    auto document = validDocument();
    // With no effectiveScale key, the value read for scale (4 here) is used instead of a fixed
    // default.
    jsonSet (document, "ensemble.plan.scale", 4);
    jsonRemove (document, "ensemble.plan.effectiveScale");
    EXPECT_EQ (readTree (document).composition.plan.effectiveScale, 4);
}

TEST (SessionJsonReader, LongTextsAreCut)
{
    auto document = validDocument();
    jsonSet (document, "ensemble.plan.rationale", juce::String::repeatedString ("r", 300));
    jsonSet (document, "ensemble.parts.0.role", juce::String::repeatedString ("n", 100));
    jsonSet (document, "ensemble.parts.0.description", juce::String::repeatedString ("d", 201));
    // Lengths count characters, so 513 copies of a two-byte UTF-8 character are cut to 512
    // characters.
    jsonSet (document, "sources.0.name", juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 513));
    const auto read = readTree (document);
    // The limits are 256 for the rationale, 80 for a role name, 200 for a description and 512 for
    // a source name.
    EXPECT_EQ (read.composition.plan.rationale.length(), 256);
    EXPECT_EQ (read.composition.roles[0].name.length(), 80);
    EXPECT_EQ (read.composition.roles[0].description.length(), 200);
    EXPECT_EQ (read.sources[0].name.length(), 512);

    // The role hint enters the combined hash, so the stored results go with it.
    auto withoutResults = withoutCompositions (validDocument());
    // A number given as the role hint is read as its decimal text; a hint of 81 characters is cut
    // to 80.
    jsonSet (withoutResults, "sources.0.roleHint", 1234567);
    jsonSet (withoutResults, "sources.1.roleHint", juce::String::repeatedString ("h", 81));
    const auto hinted = readTree (withoutResults);
    EXPECT_EQ (hinted.sources[0].roleHint, "1234567");
    EXPECT_EQ (hinted.sources[1].roleHint.length(), 80);
}

TEST (SessionJsonReader, OlderThirtyValueFeatureRowsAreRead)
{
    auto document = validDocument();
    juce::Array<juce::var> row;
    for (int i = 0; i < 30; ++i)
        row.add (i == 0 ? 0.0 : 0.25 * i / 30.0);
    jsonSet (document, "sources.1.features.0", juce::var (row));
    const auto frame = readTree (document).sources[1].features[0];
    EXPECT_EQ (frame.clarity, static_cast<float> (0.25 * 5 / 30.0));
    EXPECT_EQ (frame.chroma[0], static_cast<float> (0.25 * 6 / 30.0));
    EXPECT_EQ (frame.bassChroma[11], static_cast<float> (0.25 * 29 / 30.0));
    EXPECT_EQ (frame.lowOnset, 0.0f);
    EXPECT_EQ (frame.registerBands, (std::array<float, 12> {}));
}

// Keys are looked up by name: any order and unknown keys are fine.
TEST (SessionJsonReader, KeyOrderAndUnknownKeysDoNotMatter)
{
    const auto state = validSession();
    const auto written = sessionToJson (state);
    // This rebuilds every object with its keys in reverse order and an unknown key of mixed
    // content added at each level, so reading must look keys up by name throughout.
    std::function<juce::var (const juce::var&)> reversed = [&] (const juce::var& value) -> juce::var
    {
        if (auto* object = value.getDynamicObject())
        {
            auto* copy = new juce::DynamicObject();
            copy->setProperty ("unknownKey", jsonArray ({ 1, "two", juce::var (new juce::DynamicObject()) }));
            const auto& properties = object->getProperties();
            for (int i = properties.size(); --i >= 0;)
                copy->setProperty (properties.getName (i), reversed (properties.getValueAt (i)));
            return juce::var (copy);
        }
        if (const auto* array = value.getArray())
        {
            juce::Array<juce::var> copy;
            for (const auto& element : *array)
                copy.add (reversed (element));
            return copy;
        }
        return value;
    };
    EXPECT_EQ (storedFieldDifference (state, readTree (reversed (written))), "");
}

TEST (SessionJsonReader, NotesAreSortedAndEventsStablySortedByTick)
{
    auto document = validDocument();
    // Notes come back sorted by start and then by end: (0,10), (0,50), (100,200).
    jsonSet (document, "sources.0.notes", jsonArray ({ noteTuple (100, 200), noteTuple (0, 50), noteTuple (0, 10) }));
    // The event at tick 960 comes first, and then two at tick 0; a stable sort keeps the meter
    // ahead of the tempo at the same tick.
    jsonSet (document, "sources.0.metadata",
             jsonArray ({ jsonArray ({ 960, metaText ({ 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 }) }),
                          jsonArray ({ 0, metaText ({ 0xff, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08 }) }),
                          jsonArray ({ 0, metaText ({ 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40 }) }) }));
    const auto source = readTree (document).sources[0];
    ASSERT_EQ (source.notes.size(), 3u);
    EXPECT_EQ (source.notes[0].end, 10);
    EXPECT_EQ (source.notes[1].end, 50);
    EXPECT_EQ (source.notes[2].start, 100);
    ASSERT_EQ (source.metadata.size(), 3u);
    EXPECT_TRUE (isMeterEvent (source.metadata[0].message));
    EXPECT_EQ (tempoBpm (source.metadata[1].message), 60.0);
    EXPECT_EQ (source.metadata[2].tick, 960);
}

// Whether a MIDI file carried tempo events is not stored; the tempo conflict
// test depends on it, so it is derived again from the stored events.
TEST (SessionJsonReader, TempoMetaIsDerivedFromTheStoredEvents)
{
    auto document = validDocument();
    auto read = readTree (document);
    // The MIDI source stores a tempo event and the audio source does not, so the flag follows the
    // events.
    EXPECT_TRUE (read.sources[0].hasTempoMeta);
    EXPECT_FALSE (read.sources[1].hasTempoMeta);

    // Without its tempo event the timeline changes, so the stored results go.
    document = withoutCompositions (document);
    // Only a meter event is left, so the derived flag must turn false.
    jsonSet (document, "sources.0.metadata",
             jsonArray ({ jsonArray ({ 0, metaText ({ 0xff, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08 }) }) }));
    read = readTree (document);
    EXPECT_FALSE (read.sources[0].hasTempoMeta);
}

// The conflict between a MIDI file's own tempo and the host tempo it was
// imported at blocks generation; it must survive a save and a reload.
TEST (SessionJsonReader, TempoConflictSurvivesAReload)
{
    Random random (3);
    SessionShape shape;
    auto midi = randomMidiSource (random, shape);
    midi.metadata = { makeTempoEvent (0, 500000) };
    midi.hasTempoMeta = true;
    // A file tempo of 120 imported at a host tempo of 128 gives the conflict asserted below.
    midi.tempo = 120.0;
    midi.hostTempo = 128.0;
    SessionState state;
    state.sources = { midi };
    state.analysis = analyseTrackDna (state.sources, 0.0, -1);
    ASSERT_TRUE (state.analysis.tempoConflict);

    const auto read = readTree (sessionToJson (state));
    EXPECT_TRUE (read.analysis.tempoConflict);
    // The rebuilt analysis must also give the same warnings, not just the flag.
    EXPECT_EQ (read.analysis.warnings, state.analysis.warnings);
}

TEST (SessionJsonReader, AnalysisFailuresPassThrough)
{
    auto document = withoutCompositions (validDocument());
    // The stored region fits, but an hour of audio does not at that offset.
    jsonSet (document, "sources.1.offset", 900000);
    jsonSet (document, "sources.1.length", 1000);
    jsonSet (document, "sources.1.durationSeconds", 360.0);
    EXPECT_EQ (failureText ([&] { readTree (document); }), "Source exceeds the canonical timeline limit.");
}

TEST (SessionJsonReader, ValuesNotStoredTakeTheirLoadDefaults)
{
    auto state = validSession();
    // Each field here is set away from its load default; none of them is stored, so the read must
    // restore the defaults.
    state.sources[0].available = false;
    state.sources[1].previewSamples = { 0.5f, 0.25f };
    state.sourcesAvailable = false;
    state.composition.roleDescriptions[0] = "described";
    const auto read = readTree (sessionToJson (state));
    EXPECT_TRUE (read.sources[0].available);
    EXPECT_TRUE (read.sources[1].previewSamples.empty());
    // The preview rate comes back as 22050 even though nothing about it was stored.
    EXPECT_EQ (read.sources[1].previewSampleRate, 22050.0);
    EXPECT_TRUE (read.sourcesAvailable);
    EXPECT_TRUE (read.composition.roleDescriptions[0].isEmpty());
}

// The measures are not stored: every composition read gets them from the
// composition and the session's sources and rebuilt analysis.
TEST (SessionJsonReader, MeasuresAreDerivedForTheEnsembleAndEveryIdea)
{
    auto state = validSession();
    // The metrics are filled with -1, so matching the recomputed measures proves the reader
    // derives them rather than reading them.
    state.composition.metrics.fill (-1.0);
    const auto read = readTree (sessionToJson (state));
    EXPECT_EQ (read.composition.metrics, measureComposition (read.composition, read));
    ASSERT_EQ (read.candidates.size(), 1u);
    EXPECT_EQ (read.candidates[0].metrics, measureComposition (read.candidates[0], read));
    EXPECT_NE (read.composition.metrics, (std::array<double, measureCount> {}));
    EXPECT_NE (read.composition.metrics, state.composition.metrics);
}

TEST (SessionJsonReader, ResultWithoutSourcesFailsOnItsEnsemble)
{
    auto document = validDocument();
    // With no sources, the rebuilt analysis hash differs from the ensemble's stored sourceHash, so
    // the ensemble fails first.
    jsonSet (document, "sources", jsonArray ({}));
    EXPECT_EQ (failureText ([&] { readTree (document); }), "Candidate source checksum mismatch.");
}

TEST (SessionJsonReader, IntegerBeyondSixtyFourBitsIsNoSession)
{
    // The text is edited after writing, since the tree cannot hold a 23-digit integer. A value
    // beyond 64 bits is refused as no session object, not as an out-of-bounds integer.
    const auto text = juce::String (writeJsonLine (validDocument()))
                          .replace ("\"tonicOverride\":-1", "\"tonicOverride\":99999999999999999999999");
    EXPECT_EQ (failureText ([&] { readText (text.toStdString()); }), invalidSessionObjectMessage);
}
} // namespace
