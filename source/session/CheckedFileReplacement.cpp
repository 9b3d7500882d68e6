#include "session/CheckedFileReplacement.h"

#include "engine/output/FileReplacement.h"

namespace quorelle
{

ReplacementOutcome replaceFileContent (const juce::File& target, const void* data, std::size_t size)
{
    FileReplacement replacement (target);
    auto* stream = replacement.stream();
    if (stream == nullptr)
        return ReplacementOutcome::cannotOpen;
    // A buffered write can report success before the bytes reach the disk; the
    // stream's status after the flush covers those.
    if (size > 0 && ! stream->write (data, size))
        return ReplacementOutcome::writeFailed;
    if (! stream->getStatus().wasOk())
        return ReplacementOutcome::writeFailed;
    if (! replacement.flush())
        return ReplacementOutcome::flushFailed;
    if (! replacement.replaceTarget())
        return ReplacementOutcome::renameFailed;
    return ReplacementOutcome::replaced;
}

} // namespace quorelle
