// Projects saved by earlier versions keep loading: a committed envelope, written
// before single-precision fields got their shortest text (every float then stood
// as the shortest text of its double, 0.30000001192092896 for 0.3f), reads back
// to exactly the sessions it was written from.
//
// Both fixtures were written once and never change: the envelope by
// writeSessionEnvelope of a session with two undo steps and one redo step, and
// beside it those four sessions (the session, the undo steps oldest first, the
// redo step), one a line, as the report's tree writes them, with every float
// widened to its exact double: equal text means equal stored fields. They are
// files rather than sessions rebuilt here because the random builders give other
// sessions under another compiler.

#include "session/Base64Text.h"
#include "session/GzipCodec.h"
#include "session/JsonLineWriter.h"
#include "session/SessionEnvelope.h"
#include "session/SessionJsonWriter.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace quorelle;

juce::File fixture (const char* name)
{
    return quorelle::test::testsFolder().getChildFile ("fixtures/sessions").getChildFile (name);
}

juce::MemoryBlock earlierEnvelope()
{
    juce::MemoryBlock block;
    EXPECT_TRUE (fixture ("envelope-with-double-text-floats.json").loadFileAsData (block));
    return block;
}

std::vector<std::string> writtenSessions()
{
    juce::StringArray lines;
    fixture ("envelope-with-double-text-floats.sessions.txt").readLines (lines);
    lines.removeEmptyStrings();
    std::vector<std::string> sessions;
    for (const auto& line : lines)
        sessions.push_back (line.toStdString());
    return sessions;
}

std::string storedText (const SessionState& state)
{
    return writeJsonLine (sessionToJson (state));
}

TEST (EarlierEnvelope, ReadsBackToTheSessionsItWasWrittenFrom)
{
    const auto expected = writtenSessions();
    ASSERT_EQ (expected.size(), 4u);
    const auto restored = readSessionEnvelope (earlierEnvelope());

    EXPECT_EQ (storedText (restored.state), expected[0]);
    ASSERT_EQ (restored.undoHistory.size(), 2u);
    EXPECT_EQ (storedText (restored.undoHistory[0]), expected[1]);
    EXPECT_EQ (storedText (restored.undoHistory[1]), expected[2]);
    ASSERT_EQ (restored.redoHistory.size(), 1u);
    EXPECT_EQ (storedText (restored.redoHistory[0]), expected[3]);
}

std::string payloadText (const juce::MemoryBlock& envelope)
{
    const auto root = juce::JSON::parse (envelope.toString());
    juce::MemoryBlock compressed;
    EXPECT_TRUE (decodeBase64Strict (root["payload"].toString(), 1u << 24, compressed));
    InflatedBytes inflated;
    EXPECT_EQ (gunzipLimited (compressed.getData(), compressed.getSize(), 1u << 26, 0, inflated), GunzipResult::ok);
    return inflated.data ? std::string (inflated.data.get(), inflated.size) : std::string();
}

// The fixture really holds the earlier form, so the test above reads what it says.
TEST (EarlierEnvelope, HoldsFloatsAsTheTextOfTheirDouble)
{
    const auto restored = readSessionEnvelope (earlierEnvelope());
    const auto& sources = restored.state.sources;
    const auto audio =
        std::find_if (sources.begin(), sources.end(), [] (const Source& source) { return ! source.features.empty(); });
    ASSERT_NE (audio, sources.end());
    std::string widened;
    appendJsonReal (widened, static_cast<double> (audio->features.front().rms));
    ASSERT_GT (widened.size(), 12u) << widened; // far longer than any float needs
    EXPECT_NE (payloadText (earlierEnvelope()).find (widened), std::string::npos) << widened;
}

} // namespace
