#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quorelle
{

// Writes a new version of a file beside it and then renames it over the old
// one in one step, so a failure at any point leaves the previous file exactly
// as it was, and no temporary file behind.
//
// JUCE's own replacement deletes the target before renaming, or falls back to
// copying over it; neither keeps the old file when something goes wrong.
class FileReplacement
{
public:
    explicit FileReplacement (const juce::File& target, std::size_t bufferBytes = 32768);
    ~FileReplacement();

    FileReplacement (const FileReplacement&) = delete;
    FileReplacement& operator= (const FileReplacement&) = delete;

    // The stream on the temporary file; nullptr when it could not be created.
    juce::FileOutputStream* stream() noexcept { return output.get(); }

    // Flushes the buffered data and syncs it to the disk; false on any error.
    bool flush();

    // Closes the stream and renames the temporary file over the target.
    bool replaceTarget();

    const juce::File& temporaryFile() const noexcept { return temporary.getFile(); }

private:
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::FileOutputStream> output;
    bool replaced = false;
};

} // namespace quorelle
