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

CompressedSession compressSessionCounted (const SessionState& state)
{
    requireStorableSession (state);
    const auto text = writeSessionJsonText (state);
    require (text.size() <= maxSessionJsonBytes, sessionTooLargeToWriteMessage);

    CompressedSession compressed;
    require (gzipCompress (text.data(), text.size(), sessionCompressionLevel, compressed.bytes),
             sessionCompressionFailedMessage);
    compressed.jsonBytes = text.size();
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
    const auto result = gunzipLimited (data, size, maxJsonBytes, simdjson::SIMDJSON_PADDING, text);
    require (result != GunzipResult::oversized, oversizedMessage);
    require (result == GunzipResult::ok, damagedMessage);

    if (jsonBytes != nullptr)
        *jsonBytes = text.size;
    JsonDocument document;
    const auto root = document.parse (std::string_view (text.data.get(), text.size), true);
    text.data.reset(); // the parsed document holds its own copy of every string
    return sessionFromJson (root);
}

SessionState decompressSession (const juce::MemoryBlock& block)
{
    require (block.getSize() <= maxCompressedSessionBytes, compressedSessionTooLargeMessage);
    return readCompressedSession (block.getData(), block.getSize(), maxSessionJsonBytes, damagedSessionEncodingMessage,
                                  decompressedSessionTooLargeMessage);
}

} // namespace quorelle
