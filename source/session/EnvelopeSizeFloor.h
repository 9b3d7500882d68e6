#pragma once

#include "engine/records/SourceRecords.h"
#include "engine/support/Checks.h"

#include <atomic>
#include <cstddef>

namespace quorelle
{

// A floor under the size of the envelope text of a session that holds a given
// set of sources, raised as sources are added, so that an import of many long
// sources is refused as soon as the sources analysed so far cannot fit, instead
// of after all of them. Each source's JSON is deflated on its own as the envelope
// deflates it; since the payload holds every source, its compressed size is at
// least the sum of theirs less what compressing them together can save (matches
// across a source's first 32 KiB and the edges of deflate blocks), which the
// margin per source covers many times over. The base64 text of the payload alone
// is then a floor under the envelope. A set that would fit is never refused.
class EnvelopeSizeFloor
{
public:
    // Counts one source; safe on several threads at once. Throws the
    // compression's messages, and "Cancelled" once `isCancelled` holds (tested
    // as the source is written and deflated).
    void add (const Source& source, const CancelTest& isCancelled = {});
    // Counts sources already deflated together: `compressedBytes` of them.
    void addDeflated (std::size_t compressedBytes, std::size_t sourceCount);

    // The envelope text of any session holding every source counted so far is
    // longer than this.
    std::size_t envelopeBytes() const;
    bool exceeds (std::size_t maxBytes) const { return envelopeBytes() > maxBytes; }

private:
    std::atomic<std::size_t> payloadFloor { 0 }; // compressed bytes, margins already taken off
};

} // namespace quorelle
