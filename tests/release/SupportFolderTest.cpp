/*
 * Tests, run as root, that the support store uses a shared folder only when the folders on its
 * path belong to the current user and others cannot write them. SetUp makes a data folder of ours
 * that others may pass through, plus a world-writable folder owned by another user. Each case
 * plants the maker or shared folder as a link, as another user's folder, or as a world-writable
 * folder of ours. The store and prepareSharedFolder must then refuse and write nothing. A hook
 * fired after the folder check lets one test swap the shared folder for a link mid-run; the files
 * must still land in the folder that was checked.
 */
#include "release/SupportFolder.h"
#include "release/SupportStore.h"

#include "support/OtherUser.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace miravolteks::release
{
namespace
{
using quorelle::test::ScratchFolder;
namespace other = quorelle::test;

constexpr std::int64_t startMs = 1'700'000'000'000;
constexpr std::int64_t dueMs = startMs + 604'800'000;

// Counts direct entries, files and folders alike, without recursing.
int entriesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}

mode_t modeOf (const juce::File& file)
{
    // lstat reports a link as itself rather than its target. The mask keeps the permission bits
    // plus the setuid, setgid and sticky bits.
    struct stat info = {};
    EXPECT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info.st_mode & 07777;
}

::testing::AssertionResult link (const juce::File& at, const juce::File& target)
{
    // Makes `at` a symbolic link to `target`; this fails if `at` already exists.
    if (::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cannot link " << at.getFullPathName();
}

// A data home in a scratch folder that the other user may pass through, with
// a folder of the other user's beside it.
class SharedFolderPlaces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Root is needed to make folders owned by another user.
        ASSERT_TRUE (other::runsAsRoot());
        // Mode 0755 lets the other user pass through scratch to the folders inside.
        ASSERT_EQ (::chmod (scratch.path().getFullPathName().toRawUTF8(), 0755), 0);
        ASSERT_TRUE (other::makeFolderOf (data, 0755, ::geteuid(), ::getegid()));
        ASSERT_TRUE (other::makeOtherUsersFolder (theirs, 0777));
    }

    const ScratchFolder scratch;
    const juce::File data = scratch.path().getChildFile ("data");
    const juce::File maker = data.getChildFile ("MIRAVOLTEKS");
    const juce::File shared = maker.getChildFile ("Shared");
    const juce::File theirs = scratch.path().getChildFile ("theirs");
};

TEST_F (SharedFolderPlaces, NothingIsWrittenIntoAFolderThatIsNotOurs)
{
    struct Case
    {
        const char* what;
        // Plants the case; returns the folder that must stay empty.
        std::function<juce::File()> plant;
    };
    const Case cases[] = {
        { "the maker folder a link to another user's folder that anyone may write",
          [this]
          {
              EXPECT_TRUE (link (maker, theirs));
              return theirs;
          } },
        { "the maker folder a link to a folder of ours",
          [this]
          {
              const auto ours = scratch.path().getChildFile ("ours");
              EXPECT_TRUE (other::makeFolderOf (ours, 0700, ::geteuid(), ::getegid()));
              EXPECT_TRUE (link (maker, ours));
              return ours;
          } },
        { "the maker folder another user's that anyone may write",
          [this]
          {
              EXPECT_TRUE (other::makeOtherUsersFolder (maker, 0777));
              return maker;
          } },
        { "the maker folder one of ours that anyone may write",
          [this]
          {
              EXPECT_TRUE (other::makeFolderOf (maker, 0777, ::geteuid(), ::getegid()));
              return maker;
          } },
        { "the shared folder a link to another user's folder that anyone may write",
          [this]
          {
              EXPECT_TRUE (other::makeFolderOf (maker, 0700, ::geteuid(), ::getegid()));
              EXPECT_TRUE (link (shared, theirs));
              return theirs;
          } },
        { "the shared folder another user's that anyone may write",
          [this]
          {
              EXPECT_TRUE (other::makeFolderOf (maker, 0700, ::geteuid(), ::getegid()));
              EXPECT_TRUE (other::makeOtherUsersFolder (shared, 0777));
              return shared;
          } },
        { "the shared folder one of ours that anyone may write",
          [this]
          {
              EXPECT_TRUE (other::makeFolderOf (maker, 0700, ::geteuid(), ::getegid()));
              EXPECT_TRUE (other::makeFolderOf (shared, 0777, ::geteuid(), ::getegid()));
              return shared;
          } },
        { "the shared folder one of ours that anyone may write, sticky",
          [this]
          {
              EXPECT_TRUE (other::makeFolderOf (maker, 0700, ::geteuid(), ::getegid()));
              // Even with the sticky bit, a world-writable shared folder is refused.
              EXPECT_TRUE (other::makeFolderOf (shared, 01777, ::geteuid(), ::getegid()));
              return shared;
          } },
    };
    for (const auto& c : cases)
    {
        // Clears the previous case: deleteRecursively removes a real folder, and unlink removes a
        // link left at the name.
        maker.deleteRecursively();
        ::unlink (maker.getFullPathName().toRawUTF8());
        const auto mustStayEmpty = c.plant();

        SupportStore store (shared);
        // A refused folder means no card and nothing recorded, even on a first run.
        EXPECT_FALSE (store.shouldShow (startMs)) << c.what;
        EXPECT_FALSE (prepareSharedFolder (shared)) << c.what;
        EXPECT_EQ (entriesIn (mustStayEmpty), 0) << c.what << ": no state or lock file written there";
        // Whichever folder was planted, nothing may land in the other user's folder.
        EXPECT_EQ (entriesIn (theirs), 0) << c.what;
    }
}

TEST_F (SharedFolderPlaces, AFolderOfOursIsUsedAsItIsAndANewOneIsOursAlone)
{
    // Earlier versions made the folders with the umask's mode; others may read
    // them, none may write them.
    ASSERT_TRUE (other::makeFolderOf (maker, 0775, ::geteuid(), ::getegid()));
    // Folders we own that others cannot write are used with their modes unchanged, and the state
    // file is created with mode 0600.
    ASSERT_TRUE (other::makeFolderOf (shared, 0755, ::geteuid(), ::getegid()));
    EXPECT_FALSE (SupportStore (shared).shouldShow (startMs)) << "the first run shows nothing";
    EXPECT_TRUE (shared.getChildFile ("support-v1.txt").existsAsFile()) << "but is recorded";
    EXPECT_EQ (modeOf (shared), 0755u);
    EXPECT_EQ (modeOf (shared.getChildFile ("support-v1.txt")), 0600u);

    // With the maker folder gone, the store creates both folders anew with mode 0700.
    ASSERT_TRUE (maker.deleteRecursively());
    EXPECT_FALSE (SupportStore (shared).shouldShow (startMs));
    EXPECT_TRUE (shared.getChildFile ("support-v1.txt").existsAsFile());
    EXPECT_EQ (modeOf (maker), 0700u);
    EXPECT_EQ (modeOf (shared), 0700u);
}

TEST_F (SharedFolderPlaces, AFolderSwappedAfterTheCheckGetsNothingOfTheCard)
{
    // The maker folder lets the other user's group in, as a umask of 002 leaves
    // it; the schedule is due.
    ASSERT_TRUE (other::makeFolderTheOtherUsersGroupMayWrite (maker));
    // The first call only records the first run, which makes the schedule due at dueMs.
    EXPECT_FALSE (SupportStore (shared).shouldShow (startMs));
    ASSERT_TRUE (shared.getChildFile ("support-v1.txt").existsAsFile());

    // Between the check and the first lock, the other user moves the shared
    // folder aside and links the name to their own folder.
    const auto moved = maker.getChildFile ("Shared.moved");
    std::string swap = "not made";
    SupportStore store (shared);
    // The hook runs after the store has checked the folder. It renames Shared to Shared.moved and
    // links Shared to the other user's folder, returning an empty string on success.
    store.setFolderCheckedHookForTesting ([&] { swap = other::swapForLinkAsOtherUser (shared, moved, theirs); });
    // Past dueMs the card is due, and the store still reports it after the swap.
    EXPECT_TRUE (store.shouldShow (dueMs + 10));
    ASSERT_EQ (swap, "");

    EXPECT_EQ (entriesIn (theirs), 0) << "no state or lock file in the other user's folder";
    for (const auto* name : { "support-v1.txt", "support-state.lock", "support-visible.lock" })
        EXPECT_TRUE (moved.getChildFile (name).existsAsFile()) << name << " in the folder checked";
    // Exactly the state file and two locks: the replacing write leaves no temporary behind.
    EXPECT_EQ (entriesIn (moved), 3) << "and no temporary file";

    store.setFolderCheckedHookForTesting ({});
    // With the hook cleared, the next check sees the link and refuses, so closing records nothing.
    EXPECT_FALSE (store.recordClose (dueMs + 20, true)) << "the link is refused when the card closes";
    EXPECT_EQ (entriesIn (theirs), 0);
}

} // namespace
} // namespace miravolteks::release
