/*
 * Compresses a session into one gzip member joined from three separately deflated pieces: the
 * frame's head, the sources line and the frame's tail. It reads a session back with bounded
 * inflation. The sources piece can be passed in already deflated, and is handed back to the caller
 * once made, so unchanged sources need not be deflated again. The JSON size limit is checked on
 * the sum of the three lengths.
 */
#include "session/SessionCompression.h"

#include "engine/support/Checks.h"
#include "session/GzipCodec.h"
#include "session/JsonDocument.h"
#include "session/JsonLineWriter.h"
#include "session/SessionJsonReader.h"
#include "session/SessionJsonWriter.h"
#include "session/SessionWriteChecks.h"
#include "session/SourceJsonLine.h"

namespace quorelle
{

CompressedSession compressSessionCounted (const SessionState& state, const CancelTest& isCancelled,
                                          std::shared_ptr<const DeflatedPiece>* sourcesPiece)
{
    requireStorableSession (state);
    const auto frame = writeSessionJsonFrame (state);

    // A null pointer, or a pointer to a null piece, means the sources line must be written and
    // deflated here.
    auto sources = sourcesPiece != nullptr ? *sourcesPiece : nullptr;
    if (sources == nullptr)
    {
        const auto text = writeSourcesJsonLine (state.sources, isCancelled);
        require (text.size() <= maxSessionJsonBytes, sessionTooLargeToWriteMessage);
        throwIfCancelled (isCancelled);
        auto made = std::make_shared<DeflatedPiece>();
        require (deflatePiece (text.data(), text.size(), sessionCompressionLevel, false, isCancelled, *made),
                 sessionCompressionFailedMessage);
        sources = std::move (made);
        // The new piece is stored through the caller's pointer, so the next call with the same
        // sources can reuse it.
        if (sourcesPiece != nullptr)
            *sourcesPiece = sources;
    }
    // The whole JSON is checked again, because a piece passed in skipped the check above. This sum
    // is also what compressed.jsonBytes reports.
    const auto jsonBytes = frame.head.size() + sources->length + frame.tail.size();
    require (jsonBytes <= maxSessionJsonBytes, sessionTooLargeToWriteMessage);

    DeflatedPiece head;
    DeflatedPiece tail;
    require (deflatePiece (frame.head.data(), frame.head.size(), sessionCompressionLevel, false, isCancelled, head) &&
                 deflatePiece (frame.tail.data(), frame.tail.size(), sessionCompressionLevel, true, isCancelled, tail),
             sessionCompressionFailedMessage);

    CompressedSession compressed;
    joinGzipMember ({ &head, sources.get(), &tail }, compressed.bytes);
    compressed.jsonBytes = jsonBytes;
    return compressed;
}

juce::MemoryBlock compressSession (const SessionState& state)
{
    return compressSessionCounted (state).bytes;
}

std::string writeSessionJsonText (const SessionState& state)
{
    const auto frame = writeSessionJsonFrame (state);
    return frame.head + writeSourcesJsonLine (state.sources) + frame.tail;
}

SessionState readCompressedSession (const void* data, std::size_t size, std::size_t maxJsonBytes,
                                    const char* damagedMessage, const char* oversizedMessage, std::size_t* jsonBytes)
{
    InflatedBytes text;
    // The inflated text is capped at maxJsonBytes, and SIMDJSON_PADDING bytes are reserved after
    // it, as simdjson requires for the input it parses.
    const auto result = gunzipLimited (data, size, maxJsonBytes, simdjson::SIMDJSON_PADDING, text);
    // Oversize is tested first so it gets its own message; any other result that is not ok counts
    // as damaged.
    require (result != GunzipResult::oversized, oversizedMessage);
    require (result == GunzipResult::ok, damagedMessage);

    // This reports the inflated JSON size, measured before parsing.
    if (jsonBytes != nullptr)
        *jsonBytes = text.size;
    JsonDocument document;
    const auto root = document.parse (std::string_view (text.data.get(), text.size), true);
    text.data.reset(); // the parsed document holds its own copy of every string
    return sessionFromJson (root);
}

SessionState decompressSession (const juce::MemoryBlock& block)
{
    // The compressed size is bounded before any inflation, with its own message, apart from the
    // inflated limit passed on below.
    require (block.getSize() <= maxCompressedSessionBytes, compressedSessionTooLargeMessage);
    return readCompressedSession (block.getData(), block.getSize(), maxSessionJsonBytes, damagedSessionEncodingMessage,
                                  decompressedSessionTooLargeMessage);
}

} // namespace quorelle
