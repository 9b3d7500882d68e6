#include "engine/output/FileReplacement.h"

#include <cstdio>

namespace quorelle
{

FileReplacement::FileReplacement (const juce::File& targetToReplace, std::size_t bufferBytes)
    : target (targetToReplace), temporary (targetToReplace)
{
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), bufferBytes);
    if (stream->openedOk())
        output = std::move (stream);
}

FileReplacement::~FileReplacement()
{
    output.reset();
    if (! replaced)
        temporary.getFile().deleteFile();
}

bool FileReplacement::flush()
{
    if (output == nullptr)
        return false;
    output->flush(); // JUCE's flush also syncs the file to the disk
    // JUCE's status records only writes that failed outright: a short write
    // (a full disk, a file-size limit) leaves it OK and the file cut short,
    // so the size on disk must also be everything that was written.
    return output->getStatus().wasOk() && temporary.getFile().getSize() == output->getPosition();
}

bool FileReplacement::replaceTarget()
{
    if (output == nullptr)
        return false;
    output.reset();

    // rename() replaces the target atomically within one folder.
    const auto from = temporary.getFile().getFullPathName();
    const auto to = target.getFullPathName();
    replaced = std::rename (from.toRawUTF8(), to.toRawUTF8()) == 0;
    return replaced;
}

} // namespace quorelle
