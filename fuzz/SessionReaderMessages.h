/*
 * Lists the exact texts the session readers may throw and answers whether a caught message is one
 * of them; both fuzzers abort on any other text. Matching is byte for byte with strcmp, so
 * changing a reader's wording without changing the same entry here turns every refusal that uses
 * it into a fuzzer failure.
 */
#pragma once

// Every message the session readers may refuse a document or an envelope with:
// their own and those of the analysis they rebuild, which pass through.

#include <cstring>

namespace quorelle::fuzz
{

// The message must be a non-null, NUL-terminated string such as what() returns; a message with
// extra text, a different case or a missing full stop does not match.
inline bool isSessionReaderMessage (const char* message)
{
    // Built once on the first call; order does not matter and the check is a linear scan over the
    // whole list.
    static const char* const messages[] = {
        // envelope
        "Session exceeds 8 MiB.",
        "Session encoding or checksum invalid.",
        "Compressed session exceeds 8 MiB.",
        "Decompressed state exceeds 64 MiB.",
        "Invalid saved undo history.",
        "Invalid or oversized undo encoding.",
        "Session checksum mismatch.",
        // common checks
        "Invalid numeric session field.",
        "Session number outside bounds.",
        "Invalid integer session field.",
        "Session integer outside bounds.",
        "Invalid boolean session field.",
        "Invalid session array.",
        "Invalid seed.",
        // document, settings and sources
        "Invalid session object.",
        "Unsupported engine version.",
        "Invalid BPM correction.",
        "Invalid selected candidate.",
        "Invalid saved intent.",
        "Invalid saved option counts.",
        "Invalid local source path.",
        "Parent traversal in source path.",
        "Invalid source hash.",
        "Invalid source kind.",
        "Invalid source region.",
        "Combined source note limit exceeded.",
        "Invalid feature summary.",
        "Invalid audio feature cell.",
        "Non-monotonic feature time.",
        "Invalid note tuple.",
        "Invalid CC tuple.",
        "Invalid pitch bend.",
        "Invalid metadata tuple.",
        "Invalid metadata encoding.",
        "Invalid MIDI metadata bytes.",
        // compositions
        "Invalid candidate object.",
        "Invalid candidate ID.",
        "Candidate source checksum mismatch.",
        "Candidate region length mismatch.",
        "Invalid plan motif.",
        "Invalid plan rhythm.",
        "Invalid role channels.",
        "Non-monotonic phrase map.",
        "Invalid shared role count.",
        "Empty saved role.",
        "Combined saved note limit exceeded.",
        // the analysis rebuilt from the sources
        "Import a source first.",
        "Confirm BPM between 20 and 300 in Advanced.",
        "Tempo map contains unsupported BPM.",
        "Source alignment exceeds the region limit.",
        "Combined source note limit is 8192.",
        "Source exceeds the canonical timeline limit.",
        "Invalid or unsupported meter.",
        "Meter map exceeds analysis capacity.",
    };
    // Returns at the first exact match.
    for (const auto* known : messages)
        if (std::strcmp (message, known) == 0)
            return true;
    // Anything unlisted is reported as not a reader message, which the fuzzers treat as a broken
    // rule.
    return false;
}

} // namespace quorelle::fuzz
