// The session JSON line that the envelope compresses is written straight to text
// for the sources; it must say exactly what the tree of writeSessionJson says (the
// report's form): the same keys in the same order and the same values, where a
// single-precision field may be written shorter but names the same float.

#include "session/JsonDocument.h"
#include "session/JsonLineWriter.h"
#include "session/SessionCompression.h"
#include "session/SessionJsonWriter.h"
#include "session/SourceJsonLine.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace
{
using namespace quorelle;
using namespace quorelle::test;
using simdjson::dom::element;
using simdjson::dom::element_type;

// Empty when `line` says what `tree` says. A number of the tree that is a float
// widened to double matches any number that narrows to the same float.
std::string difference (const element& tree, const element& line, const std::string& path)
{
    // Types are compared before any value is read, so the unchecked accessors below only ever run
    // on a type both sides share. In simdjson an integer and a real are different element types,
    // so 120 on one side against 120.0 on the other stops here.
    if (tree.type() != line.type())
        return path + ": type";
    switch (tree.type())
    {
    case element_type::OBJECT:
    {
        auto a = tree.get_object().value_unsafe();
        auto b = line.get_object().value_unsafe();
        // The counts must match before walking, so `j` never steps past the end of `b`. The keys
        // are then paired by position, which means the same keys in another order count as a
        // difference.
        if (a.size() != b.size())
            return path + ": key count";
        auto j = b.begin();
        for (auto i = a.begin(); i != a.end(); ++i, ++j)
        {
            if (i.key() != j.key())
                return path + ": key " + std::string (i.key()) + " against " + std::string (j.key());
            // Each step adds the key to the path, so a failure names its place, as in
            // ".sources[0].tempo: type"; the first difference found ends the whole walk.
            if (auto found = difference (i.value(), j.value(), path + "." + std::string (i.key())); ! found.empty())
                return found;
        }
        return {};
    }
    case element_type::ARRAY:
    {
        auto a = tree.get_array().value_unsafe();
        auto b = line.get_array().value_unsafe();
        // The lengths are checked first so that `j` stays inside `b`; the index goes into the path
        // as "[n]".
        if (a.size() != b.size())
            return path + ": length";
        auto j = b.begin();
        std::size_t index = 0;
        for (auto i = a.begin(); i != a.end(); ++i, ++j, ++index)
            if (auto found = difference (*i, *j, path + "[" + std::to_string (index) + "]"); ! found.empty())
                return found;
        return {};
    }
    case element_type::DOUBLE:
    {
        const auto a = tree.get_double().value_unsafe();
        const auto b = line.get_double().value_unsafe();
        // A tree value that survives a round trip through float came from a single-precision
        // field. For example, 0.85f widened is 0.8500000238418579, and the line's 0.85 narrows to
        // that same float, so they match. 1.0/3.0 does not survive the round trip, so it must
        // match exactly.
        const bool widenedFloat = static_cast<double> (static_cast<float> (a)) == a;
        const bool same = a == b || (widenedFloat && static_cast<float> (b) == static_cast<float> (a));
        return same ? std::string() : path + ": " + std::to_string (a) + " against " + std::to_string (b);
    }
    default:
        // Strings, integers, booleans and nulls are compared by their serialized text.
        return simdjson::to_string (tree) == simdjson::to_string (line) ? std::string() : path + ": value";
    }
}

// Each text gets its own document so that the element parsed from it stays valid while the two are
// compared; if either text fails to parse, the answer is "not JSON" rather than a path.
std::string difference (const std::string& treeText, const std::string& lineText)
{
    JsonDocument treeDocument;
    JsonDocument lineDocument;
    const auto tree = treeDocument.parse (treeText, false);
    const auto line = lineDocument.parse (lineText, false);
    if (! tree || ! line)
        return "not JSON";
    return difference (*tree, *line, "");
}

TEST (SessionJsonLine, SaysWhatTheTreeSays)
{
    // Seed 3 has no result, so the line is checked both with and without the ensemble and plan
    // keys.
    for (const std::uint64_t seed : { 1u, 2u, 3u, 4u })
    {
        Random random (seed);
        SessionShape shape;
        shape.audioSources = 2;
        shape.candidates = 2;
        shape.hasResult = seed != 3;
        const auto state = randomSession (random, shape);
        EXPECT_EQ (difference (writeJsonLine (sessionToJson (state)), writeSessionJsonText (state)), "") << seed;
    }
    // A default session checks the line's handling of empty sources, empty candidates and default
    // settings.
    EXPECT_EQ (difference (writeJsonLine (sessionToJson (SessionState())), writeSessionJsonText (SessionState())), "");

    // Audio sources past 90 s with their short-hop onsets.
    for (const std::uint64_t seed : { 7u, 9u, 10u })
    {
        Random random (seed);
        SessionShape shape;
        shape.audioSources = 3;
        shape.audioSeconds = 200.0;
        shape.shortHopOnsetsOneIn = 9;
        const auto state = randomSession (random, shape);
        // This guards the comparison below: at least one generated source must really carry
        // short-hop onsets, or the loop would not exercise them.
        EXPECT_TRUE (std::any_of (state.sources.begin(), state.sources.end(),
                                  [] (const Source& source) { return ! source.shortHopOnsets.empty(); }));
        EXPECT_EQ (difference (writeJsonLine (sessionToJson (state)), writeSessionJsonText (state)), "") << seed;
    }
}

TEST (SessionJsonLine, WritesTheSettingsAndPlansShortToo)
{
    SessionState state;
    state.intent.density = 0.3f;
    state.hasResult = true;
    state.composition.plan.tension = 0.7f;
    const auto text = writeSessionJsonText (state);
    // Only density and plan tension are set here; the other values are the defaults of a fresh
    // state. A closing brace after moodBlend shows it is the last key of its object.
    for (const auto* expected : { "\"distance\":0.25,", "\"density\":0.3,", "\"groove\":0.85,", "\"tension\":0.45,",
                                  "\"moodBlend\":0.65}", "\"tension\":0.7,", "\"motion\":0.55," })
        EXPECT_NE (text.find (expected), std::string::npos) << expected << " in " << text;
    // The tree the report writes keeps the widened doubles.
    EXPECT_NE (writeJsonLine (sessionToJson (state)).find ("\"groove\":0.8500000238418579,"), std::string::npos);
}

TEST (SessionJsonLine, WritesFloatsShortAndDoublesWhole)
{
    Source source;
    source.kind = "Audio";
    FeatureFrame frame;
    frame.time = 1.0 / 3.0;
    frame.rms = 0.3f;
    frame.chroma[0] = 0.85f;
    source.features = { frame };
    source.waveform[0] = 0.1f;
    source.onsets[0] = 2.5f;
    source.pitches[0] = 0.1;
    source.tempo = 120.0;
    const auto text = writeSourcesJsonLine ({ source });
    // The frame time is a double, so it keeps all 17 digits; rms is a float, so it is written as
    // 0.3. The row starts with the time and then rms.
    EXPECT_NE (text.find ("\"features\":[[0.3333333333333333,0.3,0.0,"), std::string::npos) << text;
    EXPECT_NE (text.find (",0.85,0.0,"), std::string::npos) << text;
    EXPECT_NE (text.find ("\"waveform\":[0.1,0.0,"), std::string::npos) << text;
    EXPECT_NE (text.find ("\"onsets\":[2.5,0.0,"), std::string::npos) << text;
    EXPECT_NE (text.find ("\"pitches\":[0.1,0.0,"), std::string::npos) << text;
    // A whole double still keeps ".0", so it reads back as a real and not as an integer.
    EXPECT_NE (text.find ("\"tempo\":120.0,"), std::string::npos) << text;
}

TEST (SessionJsonLine, RefusesNonFiniteValues)
{
    Source source;
    source.kind = "Audio";
    source.features.resize (1);
    source.features[0].clarity = std::numeric_limits<float>::quiet_NaN();
    // The inner catch checks the exact message and then rethrows, so EXPECT_THROW still sees the
    // runtime_error.
    EXPECT_THROW (
        {
            try
            {
                writeSourcesJsonLine ({ source });
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_STREQ (error.what(), nonFiniteSessionValueMessage);
                throw;
            }
        },
        std::runtime_error);
    // Clarity is reset first, so the second throw can only come from the infinite energy, a double
    // field.
    source.features[0].clarity = 0.0f;
    source.energy = std::numeric_limits<double>::infinity();
    EXPECT_THROW (writeSourcesJsonLine ({ source }), std::runtime_error);
}

TEST (SessionJsonLine, StopsInsideALongSourceOnceCancelled)
{
    Random random (9);
    SessionShape shape;
    shape.midiSources = 1;
    shape.audioSources = 3;
    // Thousands of full feature frames make a single source long enough that the cancel check runs
    // inside it and not just between sources.
    shape.featureFrames = 3000;
    shape.fullFeatureFrames = true;
    const auto state = randomSession (random, shape);
    const auto whole = writeSourcesJsonLine (state.sources);
    // A callback that never asks to cancel must give the same text as the call without one.
    EXPECT_EQ (writeSourcesJsonLine (state.sources, [] { return false; }), whole);
    // The sources line is the inside of an array, so it needs brackets before it can be compared
    // with the tree's "sources" value.
    EXPECT_EQ (difference (writeJsonLine (sessionToJson (state)["sources"]), "[" + whole + "]"), "");

    std::atomic<int> tests { 0 };
    try
    {
        // The first check passes and the second cancels, so reaching the cancelled message proves
        // the check runs more than once during one write.
        writeSourcesJsonLine (state.sources, [&tests] { return ++tests > 1; });
        ADD_FAILURE() << "written";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ (error.what(), cancelledMessage);
    }
}

} // namespace
