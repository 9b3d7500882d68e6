/*
 * Round-trips a session with its undo and redo histories through the one-line envelope and checks
 * how the reader refuses each kind of damage. The writer emits JSON starting with the
 * gzip-session-v2 encoding, a base64 payload of the compressed state, its SHA-256 and arrays of
 * compressed history entries. Reading checks the total size, the checksum and the strict base64,
 * then inflates the payload and every entry under limits on entry count and on inflated bytes that
 * the whole envelope shares. Broken envelopes are made by editing the parsed JSON of a checksummed
 * envelope and writing it back as one line before reading. A plain form, with no encoding or
 * plain-v1, carries the JSON text itself and never any history.
 */
#include "session/SessionEnvelope.h"
#include "session/Base64Text.h"
#include "session/GzipCodec.h"
#include "session/JsonLineWriter.h"
#include "session/SessionCompression.h"
#include "session/SessionJsonWriter.h"
#include "support/FailureText.h"
#include "support/GzipFixtures.h"
#include "support/SessionFixtures.h"
#include "support/SessionJsonEditing.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace
{
using namespace quorelle;
using namespace quorelle::test;

// The same seed gives the same session, so sizes measured from one call match what encodeHistory
// later compresses for another call with that seed.
SessionState smallSession (std::uint64_t seed)
{
    Random random (seed);
    SessionShape shape;
    shape.candidates = 1;
    return randomSession (random, shape);
}

juce::MemoryBlock textBlock (const std::string& text)
{
    return juce::MemoryBlock (text.data(), text.size());
}

std::string textOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Compresses arbitrary text, so tests can supply gzip that decodes correctly but holds something
// other than a session.
juce::MemoryBlock gzip (const std::string& text)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (gzipCompress (text.data(), text.size(), 5, block));
    return block;
}

// Gives the digest as hex in the case the writer uses; an upper-cased checksum is refused below.
juce::String sha256Of (const juce::MemoryBlock& bytes)
{
    return juce::SHA256 (bytes.getData(), bytes.getSize()).toHexString();
}

juce::var parsedEnvelope (const juce::MemoryBlock& envelope)
{
    return juce::JSON::parse (
        juce::String::fromUTF8 (static_cast<const char*> (envelope.getData()), static_cast<int> (envelope.getSize())));
}

// The edited value is written back to one JSON line and read from its bytes, so every case goes
// through the same path as a file on disk.
RestoredSession read (const juce::var& envelope)
{
    return readSessionEnvelope (textBlock (writeJsonLine (envelope)));
}

// History entries take this base64 form, so matching encodeHistory output against it shows that
// each entry is a whole compressed state.
juce::var compressedText (const SessionState& state)
{
    return compressSession (state).toBase64Encoding();
}

TEST (SessionEnvelope, StateAndHistoriesReadBack)
{
    const auto state = smallSession (1);
    const std::vector<SessionState> undo { smallSession (2), smallSession (3) };
    const std::vector<SessionState> redo { smallSession (4) };
    const auto envelope = writeSessionEnvelope (state, undo, redo);

    const auto text = textOf (envelope);
    // The envelope is a single line: no newline anywhere in its text.
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    // rfind from position 0 tests a prefix, so encoding must be the first key and payload the
    // second.
    EXPECT_EQ (text.rfind (R"({"encoding":"gzip-session-v2","payload":")", 0), 0u);

    const auto restored = readSessionEnvelope (envelope);
    // An empty difference means every stored field matches; each history entry is checked the same
    // way, in its original order.
    EXPECT_EQ (storedFieldDifference (state, restored.state), "");
    ASSERT_EQ (restored.undoHistory.size(), 2u);
    EXPECT_EQ (storedFieldDifference (undo[0], restored.undoHistory[0]), "");
    EXPECT_EQ (storedFieldDifference (undo[1], restored.undoHistory[1]), "");
    ASSERT_EQ (restored.redoHistory.size(), 1u);
    EXPECT_EQ (storedFieldDifference (redo[0], restored.redoHistory[0]), "");
}

TEST (SessionEnvelope, ChecksumCoversTheCompressedBytes)
{
    const auto envelope = parsedEnvelope (writeSessionEnvelope (smallSession (1), {}, {}));
    juce::MemoryBlock payload;
    ASSERT_TRUE (decodeBase64Strict (envelope["payload"].toString(), maxReadCompressedBytes, payload));
    // The checksum covers the compressed payload bytes, not the inflated JSON or the base64 text.
    EXPECT_EQ (envelope["sha256"].toString(), sha256Of (payload));
}

// The history keeps its newest entries while the compressed budget holds and
// stops at the first entry that does not fit, even when older ones would.
TEST (SessionEnvelope, HistoryKeepsTheNewestEntriesThatFit)
{
    const std::vector<SessionState> history { smallSession (2), smallSession (3), smallSession (4) };
    const auto newest = compressSession (history[2]).getSize();
    const auto middle = compressSession (history[1]).getSize();

    // The budget counts bytes already used. Say the newest entry is 300 bytes and the middle one
    // 280: the count starts at the maximum less 580, reaches the maximum after both, and the
    // oldest no longer fits.
    HistoryBudget roomForTwo { maxWrittenCompressedBytes - newest - middle, 0 };
    const auto two = encodeHistory (history, roomForTwo);
    ASSERT_EQ (two.size(), 2);
    // Output keeps oldest-to-newest order, so the newest entry is last even though it is taken
    // first.
    EXPECT_EQ (two[1], compressedText (history[2]));
    EXPECT_EQ (two[0], compressedText (history[1]));
    EXPECT_EQ (roomForTwo.compressedBytes, maxWrittenCompressedBytes);

    HistoryBudget noRoomForTheNewest { maxWrittenCompressedBytes - newest + 1, 0 };
    EXPECT_EQ (encodeHistory (history, noRoomForTheNewest).size(), 0);
    // A refused entry leaves the count unchanged, and nothing after it is tried.
    EXPECT_EQ (noRoomForTheNewest.compressedBytes, maxWrittenCompressedBytes - newest + 1);
}

// The same holds for the inflated JSON all states of one envelope may hold.
TEST (SessionEnvelope, HistoryKeepsToTheInflatedBudget)
{
    const std::vector<SessionState> history { smallSession (2), smallSession (3) };
    const auto newestJson = compressSessionCounted (history[1]).jsonBytes;

    // The second field counts inflated JSON bytes: the newest entry fills it exactly, so the older
    // one is dropped.
    HistoryBudget roomForOne { 0, maxEnvelopeJsonBytes - newestJson };
    EXPECT_EQ (encodeHistory (history, roomForOne).size(), 1);
    EXPECT_EQ (roomForOne.jsonBytes, maxEnvelopeJsonBytes);

    HistoryBudget noRoom { 0, maxEnvelopeJsonBytes - newestJson + 1 };
    EXPECT_EQ (encodeHistory (history, noRoom).size(), 0);
}

TEST (SessionEnvelope, SixteenEntriesAreReadAndSeventeenRefused)
{
    const auto state = smallSession (1);
    const auto entry = compressedText (smallSession (2));
    const auto payload = compressSession (state);
    // The third argument fills redo, so the seventeen-entry limit holds for each list on its own.
    EXPECT_EQ (read (checksummedEnvelope (payload, jsonRepeated (entry, 16))).undoHistory.size(), 16u);
    EXPECT_EQ (failureText ([&] { read (checksummedEnvelope (payload, jsonRepeated (entry, 17))); }),
               invalidHistoryMessage);
    EXPECT_EQ (failureText ([&] { read (checksummedEnvelope (payload, jsonArray ({}), jsonRepeated (entry, 17))); }),
               invalidHistoryMessage);
}

TEST (SessionEnvelope, MalformedHistoriesAreRefused)
{
    const auto payload = compressSession (smallSession (1));
    const auto entry = compressedText (smallSession (2));
    struct Case
    {
        const char* what;
        std::function<void (juce::var&)> apply;
        const char* message;
    };
    // Both arrays are required: a missing redo fails like a malformed undo.
    const Case cases[] = {
        { "no redo", [] (juce::var& e) { jsonRemove (e, "redo"); }, invalidHistoryMessage },
        { "undo not an array", [] (juce::var& e) { jsonSet (e, "undo", "none"); }, invalidHistoryMessage },
        { "undo null", [] (juce::var& e) { jsonSet (e, "undo", juce::var()); }, invalidHistoryMessage },
        { "entry not text", [] (juce::var& e) { jsonSet (e, "undo", jsonArray ({ 5 })); }, invalidHistoryEntryMessage },
        { "entry not base64", [] (juce::var& e) { jsonSet (e, "undo", jsonArray ({ "1.=" })); },
          invalidHistoryEntryMessage },
        { "entry not gzip",
          [&] (juce::var& e) { jsonSet (e, "redo", jsonArray ({ textBlock ("plain").toBase64Encoding() })); },
          invalidHistoryEntryMessage },
        { "entry holds no session",
          [&] (juce::var& e) {
              // The first entry is valid and the second decodes but holds an array, so the
              // session-object message shows that every entry is parsed, not only the first.
              jsonSet (e, "undo", jsonArray ({ entry, gzip ("[]").toBase64Encoding() }));
          },
          "Invalid session object." },
    };
    for (const auto& c : cases)
    {
        // Each case starts from a fresh checksummed envelope, so exactly one edit is under test at
        // a time.
        auto envelope = checksummedEnvelope (payload);
        c.apply (envelope);
        EXPECT_EQ (failureText ([&] { read (envelope); }), c.message) << c.what;
    }
}

TEST (SessionEnvelope, PayloadEncodingAndChecksumAreStrict)
{
    const auto payload = compressSession (smallSession (1));
    struct Case
    {
        const char* what;
        std::function<void (juce::var&)> apply;
    };
    // Checksum mismatch, bad base64 and a missing or wrongly typed field all give the one
    // damaged-encoding message.
    const Case cases[] = {
        { "upper-case checksum", [] (juce::var& e) { jsonSet (e, "sha256", e["sha256"].toString().toUpperCase()); } },
        { "no checksum", [] (juce::var& e) { jsonRemove (e, "sha256"); } },
        { "one character changed",
          [] (juce::var& e)
          {
              auto text = e["payload"].toString();
              // Switching the last character between A and B changes the text whichever one it
              // was, so the checksum or the decoding must fail.
              const auto last = text.getLastCharacter() == 'A' ? "B" : "A";
              jsonSet (e, "payload", text.dropLastCharacters (1) + last);
          } },
        { "payload not text", [] (juce::var& e) { jsonSet (e, "payload", 17); } },
        { "no payload", [] (juce::var& e) { jsonRemove (e, "payload"); } },
        { "lenient base64", [] (juce::var& e) { jsonSet (e, "payload", "0" + e["payload"].toString()); } },
    };
    for (const auto& c : cases)
    {
        auto envelope = checksummedEnvelope (payload);
        c.apply (envelope);
        EXPECT_EQ (failureText ([&] { read (envelope); }), damagedSessionEncodingMessage) << c.what;
    }
}

// Checksummed but damaged gzip: a truncated stream, a bad CRC and bytes after
// the member are errors for the payload and for every history entry.
TEST (SessionEnvelope, DamagedGzipIsRefusedEvenWithAMatchingChecksum)
{
    const auto good = compressSession (smallSession (1));
    std::vector<juce::MemoryBlock> damaged;
    // Drops the four-byte length field at the end of the gzip trailer.
    damaged.emplace_back (good.getData(), good.getSize() - 4);
    damaged.push_back (good);
    // Flips one bit in the first byte of the trailer's CRC-32.
    static_cast<std::uint8_t*> (damaged.back().getData())[good.getSize() - 8] ^= 0x10;
    damaged.push_back (good);
    // One byte after a complete gzip member is damage too.
    damaged.back().append ("\n", 1);

    for (const auto& block : damaged)
    {
        EXPECT_EQ (failureText ([&] { read (checksummedEnvelope (block)); }), damagedSessionEncodingMessage);
        EXPECT_EQ (failureText ([&] { read (checksummedEnvelope (good, jsonArray ({ block.toBase64Encoding() }))); }),
                   invalidHistoryEntryMessage);
        // Damage is refused in three places: the payload, a history entry and direct
        // decompression.
        EXPECT_EQ (failureText ([&] { decompressSession (block); }), damagedSessionEncodingMessage);
    }
}

// How quickly: see the envelope benchmark.
TEST (SessionEnvelope, GzipBombIsRefused)
{
    const auto session = writeJsonLine (sessionToJson (smallSession (1)));
    // The blanks make the inflated text one byte longer than the per-state limit while the
    // compressed form stays small.
    const auto bomb = gzipWithBlanks (session, maxSessionJsonBytes - session.size() + 1); // one byte too long
    // Under 200000 bytes, no compressed-size limit catches the bomb; only the inflated cap can.
    ASSERT_LT (bomb.getSize(), 200000u);

    EXPECT_EQ (failureText ([&] { read (checksummedEnvelope (bomb)); }), decompressedSessionTooLargeMessage);
    EXPECT_EQ (failureText ([&] { decompressSession (bomb); }), decompressedSessionTooLargeMessage);
    const auto small = compressSession (smallSession (2));
    // The same bomb inside a history entry is reported as a bad entry, not with the size message.
    EXPECT_EQ (failureText ([&] { read (checksummedEnvelope (small, jsonArray ({ bomb.toBase64Encoding() }))); }),
               invalidHistoryEntryMessage);
}

// Each state may inflate to 64 MiB, but the payload and all history entries of
// one envelope together may not pass 64 MiB either.
TEST (SessionEnvelope, InflatedBudgetIsSharedByPayloadAndHistory)
{
    const auto session = writeJsonLine (sessionToJson (smallSession (1)));
    const auto padded = [&] (std::size_t total) { return gzipWithBlanks (session, total - session.size()); };
    const auto payload = padded (40 << 20);
    // 40 MiB of payload plus 24 MiB of history reaches 64 MiB exactly and is accepted; the next
    // line goes one byte over.
    const auto fits = padded ((64 << 20) - (40 << 20));
    const auto tooMuch = padded ((64 << 20) - (40 << 20) + 1);

    EXPECT_EQ (read (checksummedEnvelope (payload, jsonArray ({ fits.toBase64Encoding() }))).undoHistory.size(), 1u);
    EXPECT_EQ (
        failureText (
            [&] { read (checksummedEnvelope (payload, jsonArray ({}), jsonArray ({ tooMuch.toBase64Encoding() }))); }),
        invalidHistoryEntryMessage);
}

// The whole envelope may hold 8 MiB: padded with blanks to exactly that it is
// read, one byte more is refused before parsing.
TEST (SessionEnvelope, EightMebibytesExactlyIsAcceptedAndOneByteMoreRefused)
{
    auto text = textOf (writeSessionEnvelope (smallSession (1), {}, {}));
    // Trailing spaces are JSON whitespace, so the padded text still parses and only its length
    // changes.
    text.resize (maxEnvelopeBytes, ' ');
    EXPECT_NO_THROW (readSessionEnvelope (textBlock (text)));
    text.push_back (' ');
    // The size check runs before parsing, so one extra blank fails with the size message.
    EXPECT_EQ (failureText ([&] { readSessionEnvelope (textBlock (text)); }), envelopeTooLargeMessage);
}

TEST (SessionEnvelope, WriterRefusesAnEnvelopeOverEightMebibytes)
{
    Random random (9);
    SessionShape shape;
    shape.midiSources = 0;
    shape.audioSources = 9; // enough to pass 8 MiB once compressed and encoded
    shape.fullFeatureFrames = true;
    shape.candidates = 0;
    shape.hasResult = false;
    shape.featureFrames = 8192;
    shape.audioSeconds = 90.0;
    const auto state = randomSession (random, shape);
    // The writer enforces the 8 MiB limit as well, with its own message.
    EXPECT_EQ (failureText ([&] { writeSessionEnvelope (state, {}, {}); }), envelopeTooLargeToWriteMessage);
}

TEST (SessionEnvelope, PlainFormIsReadWithoutHistory)
{
    const auto state = smallSession (1);
    const juce::String json (writeJsonLine (sessionToJson (state)));
    auto* envelope = new juce::DynamicObject();
    const juce::var plain (envelope);
    envelope->setProperty ("payload", json);
    envelope->setProperty ("sha256", juce::SHA256 (json.toUTF8()).toHexString());
    // The plain form ignores history, so this valid entry must not appear in the result.
    envelope->setProperty ("undo", jsonArray ({ compressedText (smallSession (2)) })); // ignored

    const auto restored = read (plain);
    EXPECT_EQ (storedFieldDifference (state, restored.state), "");
    EXPECT_TRUE (restored.undoHistory.empty());
    EXPECT_TRUE (restored.redoHistory.empty());

    envelope->setProperty ("encoding", "plain-v1");
    EXPECT_EQ (storedFieldDifference (state, read (plain).state), "");

    envelope->setProperty ("sha256", juce::SHA256 (json.toUTF8()).toHexString().toUpperCase());
    // The plain checksum is compared case-sensitively, as in the compressed form.
    EXPECT_EQ (failureText ([&] { read (plain); }), plainChecksumMismatchMessage);
}

TEST (SessionEnvelope, TextThatIsNoJsonIsAChecksumMismatch)
{
    // Empty text, text that is not JSON and bytes that are not valid UTF-8 all fall through to the
    // plain form and fail its checksum.
    for (const auto* text : { "", "session", "{\"encoding\":", "\xff\xfe{}" })
        EXPECT_EQ (failureText ([&] { readSessionEnvelope (textBlock (text)); }), plainChecksumMismatchMessage) << text;
    const auto deep = std::string (200000, '[') + std::string (200000, ']');
    // 200000 nested brackets are refused with that same message, not by crashing the parser.
    EXPECT_EQ (failureText ([&] { readSessionEnvelope (textBlock (deep)); }), plainChecksumMismatchMessage);
}

TEST (SessionEnvelope, DeeplyNestedPayloadIsRefused)
{
    // 134 bytes of gzip inflate to tens of thousands of nested brackets.
    const auto nested = gzip (std::string (50000, '[') + std::string (50000, ']'));
    // Nesting that arrives inside the gzip payload gets the session-object message instead.
    EXPECT_EQ (failureText ([&] { read (checksummedEnvelope (nested)); }), "Invalid session object.");
}

TEST (SessionEnvelope, CancellationIsTestedBeforeEachHistoryEntry)
{
    const auto envelope = writeSessionEnvelope (smallSession (1), { smallSession (2), smallSession (3) }, {});
    int tests = 0;
    // With two undo entries the test returns true on its second call; the count staying at 2 shows
    // that reading stops there.
    EXPECT_EQ (failureText ([&] { readSessionEnvelope (envelope, [&] { return ++tests == 2; }); }), cancelledMessage);
    EXPECT_EQ (tests, 2);
}

TEST (SessionEnvelope, CompressedSessionOverEightMebibytesIsRefused)
{
    // Zeroed bytes are not gzip, yet the size message comes back, so the compressed size is
    // checked before any decoding.
    juce::MemoryBlock block (maxCompressedSessionBytes + 1, true);
    EXPECT_EQ (failureText ([&] { decompressSession (block); }), compressedSessionTooLargeMessage);
}
} // namespace
