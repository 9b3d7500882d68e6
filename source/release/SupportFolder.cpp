#include "release/SupportFolder.h"

#include "folders/PrivateFolder.h"
#include "folders/UserDataFolder.h"

namespace miravolteks::release
{

juce::File sharedSupportFolder()
{
    return quorelle::userDataFolder ("Shared", {});
}

quorelle::FileDescriptor prepareSharedFolder (const juce::File& sharedFolder)
{
    if (sharedFolder == juce::File())
        return quorelle::FileDescriptor();
    const auto maker = sharedFolder.getParentDirectory();
    // The folder holds no secret, and earlier versions made it with the mode
    // the umask gave: one that others may read is kept, one they may write is
    // refused. A folder made here is the user's alone.
    return quorelle::preparePrivateFolder (
        { maker.getParentDirectory(), { maker.getFileName(), sharedFolder.getFileName() } },
        quorelle::LastFolderRule::asOnTheWay);
}

} // namespace miravolteks::release
