/*
 * Uses stat, which follows symlinks, to require a non-empty path naming a regular file; anything
 * else throws cannotOpenSourceMessage.
 */
#include "session/RegularFileCheck.h"

#include "engine/support/Checks.h"
#include "engine/support/SourceFile.h"

#include <sys/stat.h>

namespace quorelle
{

void requireRegularFile (const juce::File& file)
{
    struct stat status {};
    const auto path = file.getFullPathName();
    require (path.isNotEmpty() && ::stat (path.toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode),
             cannotOpenSourceMessage);
}

} // namespace quorelle
