#include "session/EnvelopeSizeFloor.h"

#include "session/GzipCodec.h"
#include "session/SessionCompression.h"
#include "session/SourceJsonLine.h"

#include "engine/support/Checks.h"

#include <string>

namespace quorelle
{
namespace
{
// What deflating a source inside the whole payload may save against deflating
// it alone: at most its first 32 KiB window compressed to nothing, plus the
// block headers and table fits at the edges; counted generously.
constexpr std::size_t marginPerSourceBytes = 64 * 1024;
constexpr std::size_t marginPerHundred = 1; // and one percent for the block fits within it
} // namespace

void EnvelopeSizeFloor::add (const Source& source, const CancelTest& isCancelled)
{
    // One thread: the import runs one source per core already.
    std::string text;
    appendSourceJsonLine (text, source, isCancelled);
    DeflatedPiece piece;
    require (deflatePiece (text.data(), text.size(), sessionCompressionLevel, false, isCancelled, piece, 1),
             sessionCompressionFailedMessage);
    addDeflated (piece.bytes.size(), 1);
}

void EnvelopeSizeFloor::addDeflated (std::size_t compressedBytes, std::size_t sourceCount)
{
    const auto margin = sourceCount * marginPerSourceBytes + compressedBytes * marginPerHundred / 100;
    if (compressedBytes > margin)
        payloadFloor.fetch_add (compressedBytes - margin);
}

std::size_t EnvelopeSizeFloor::envelopeBytes() const
{
    // The size-prefixed base64 text of the payload: (8n + 5) / 6 characters.
    const auto payload = payloadFloor.load();
    return (8 * payload + 5) / 6;
}

} // namespace quorelle
