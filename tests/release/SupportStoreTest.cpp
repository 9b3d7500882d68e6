/*
 * Drives SupportStore against a real shared folder inside a scratch directory and checks both its
 * answers and the exact bytes it leaves in the state file. Each test builds stores for chosen
 * clock readings in milliseconds. A first call records a schedule due seven days later. Later
 * calls only move the last-seen time until the due time arrives. Then one store shows the card and
 * holds a visible lock that other stores and forked children cannot take. Refused times, invalid
 * or linked files and a busy state lock must leave every byte unchanged. Closing the card
 * postpones or dismisses it.
 */
#include "release/SupportStore.h"
#include "ReleaseTestSupport.h"
#include "release/FileLock.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace miravolteks::release
{
namespace
{
using quorelle::test::ScratchFolder;

// dueMs adds seven days to the first run: 7 × 86,400,000 = 604,800,000 ms.
constexpr std::int64_t startMs = 1'700'000'000'000;
constexpr std::int64_t dueMs = startMs + 604'800'000;

// The folder as the reminder sees it, with helpers to read and plant the file.
class SupportStoreTest : public ::testing::Test
{
protected:
    // As the first test spells out, the state file holds five lines, each ending in a line feed:
    // version 1, the first-run time, the due time, the last-seen time and a dismissed flag that is
    // 0 when not dismissed.
    juce::File stateFile() const { return shared.getChildFile ("support-v1.txt"); }
    juce::File visibleLockFile() const { return shared.getChildFile ("support-visible.lock"); }

    // Reads raw bytes so that comparisons catch any change, line endings included; a missing file
    // reads as an empty string.
    std::string content() const
    {
        juce::MemoryBlock bytes;
        stateFile().loadFileAsData (bytes);
        return bytes.toString().toStdString();
    }

    void plant (const std::string& bytes) const
    {
        // ASSERT_TRUE in a void helper only returns from the helper, so the test goes on with
        // whatever file is there.
        ASSERT_TRUE (stateFile().replaceWithData (bytes.data(), bytes.size()));
    }

    SupportState state() const
    {
        // A failed read is recorded as a test failure, yet the default state is still returned.
        SupportState read;
        EXPECT_TRUE (readSupportState (test::openFolder (shared).get(), read));
        return read;
    }

    // Whether a child process, another instance in another host, could take the visible lock.
    bool childTakesVisibleLock() const
    {
        // The folder is opened before the fork, so the child inherits the descriptor and asks for
        // the lock as a separate process. _exit skips the framework's exit handling in the copy,
        // and the exit status 0 or 1 carries the answer back.
        const auto folder = test::openFolder (shared);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit (acquireLock (folder.get(), "support-visible.lock") ? 0 : 1);
        int status = 0;
        EXPECT_EQ (::waitpid (child, &status, 0), child);
        EXPECT_TRUE (WIFEXITED (status));
        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    // Declared before shared, which is built from its path. The Shared folder two levels down is
    // not created here, so a store's first run has to create it.
    const ScratchFolder scratch;
    const juce::File shared = scratch.path().getChildFile ("MIRAVOLTEKS").getChildFile ("Shared");
};

TEST_F (SupportStoreTest, TheFirstRunRecordsTheUserAndShowsNothing)
{
    SupportStore store (shared);
    EXPECT_FALSE (store.shouldShow (startMs));
    EXPECT_FALSE (store.holdsVisibleLock());
    // The due time is 1700000000000 + 604800000 = 1700604800000, and last seen equals the first
    // run.
    EXPECT_EQ (content(), "1\n1700000000000\n1700604800000\n1700000000000\n0\n");
    EXPECT_TRUE (shared.getChildFile ("support-state.lock").existsAsFile());
}

TEST_F (SupportStoreTest, BeforeTheDueTimeOnlyLastSeenMoves)
{
    // Each call uses a new store, as separate runs would; the due time stays at dueMs while last
    // seen follows the clock up to dueMs − 1.
    EXPECT_FALSE (SupportStore (shared).shouldShow (startMs));
    EXPECT_FALSE (SupportStore (shared).shouldShow (startMs + 5000));
    EXPECT_FALSE (SupportStore (shared).shouldShow (dueMs - 1));
    EXPECT_EQ (state(), (SupportState { startMs, dueMs, dueMs - 1, false }));
}

TEST_F (SupportStoreTest, WhenDueOneInstanceShowsAndHoldsTheVisibleLock)
{
    EXPECT_FALSE (SupportStore (shared).shouldShow (startMs));

    SupportStore first (shared);
    // dueMs + 10 is past due, so this store shows the card, records that time as last seen and
    // takes the visible lock.
    EXPECT_TRUE (first.shouldShow (dueMs + 10));
    EXPECT_TRUE (first.holdsVisibleLock());
    EXPECT_FALSE (first.shouldShow (dueMs + 11)) << "a store that shows asks no further";
    EXPECT_EQ (state(), (SupportState { startMs, dueMs, dueMs + 10, false }));

    const auto before = content();
    SupportStore second (shared);
    // While another store holds the visible lock, this one declines without writing anything, not
    // even its last-seen time.
    EXPECT_FALSE (second.shouldShow (dueMs + 20));
    EXPECT_FALSE (second.holdsVisibleLock());
    EXPECT_EQ (content(), before) << "the second instance leaves the file alone";
    EXPECT_FALSE (childTakesVisibleLock());

    // Closing some other descriptor of the lock file keeps the lock (an fcntl lock would drop here).
    const int other = ::open (visibleLockFile().getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (other, 0);
    ::close (other);
    // Opening and closing a second descriptor of the lock file does not release the lock, either
    // in this process or against a child.
    EXPECT_FALSE (test::lockFile (visibleLockFile()));
    EXPECT_FALSE (childTakesVisibleLock());

    // After release, a child can take the lock and drops it on exit, and a store that declined
    // earlier can now show.
    first.releaseVisibleLock();
    EXPECT_TRUE (childTakesVisibleLock());
    EXPECT_TRUE (second.shouldShow (dueMs + 30));
}

TEST_F (SupportStoreTest, ABusyStateLockOrABackwardClockChangesNothing)
{
    EXPECT_FALSE (SupportStore (shared).shouldShow (startMs));
    EXPECT_FALSE (SupportStore (shared).shouldShow (startMs + 1000));
    const auto recorded = content();

    {
        // While the state lock is held, the store shows nothing and writes nothing, although the
        // clock is long past due.
        const auto held = test::lockFile (shared.getChildFile ("support-state.lock"));
        ASSERT_TRUE (held);
        SupportStore store (shared);
        EXPECT_FALSE (store.shouldShow (dueMs + 200));
        EXPECT_FALSE (store.holdsVisibleLock());
        EXPECT_EQ (content(), recorded);
    }

    SupportStore behind (shared);
    // startMs + 999 is one millisecond behind the recorded last-seen time of startMs + 1000, so
    // nothing is written.
    EXPECT_FALSE (behind.shouldShow (startMs + 999)) << "the clock runs behind lastSeen";
    EXPECT_EQ (content(), recorded);
}

TEST_F (SupportStoreTest, RefusesTimesOutsideTheAcceptedRangeWithoutCreatingAnything)
{
    // Zero, a negative time and one past largestAcceptedTimeMs are refused before the folder is
    // ever created; an empty folder path is refused too.
    for (const std::int64_t now : { std::int64_t { 0 }, std::int64_t { -5 }, largestAcceptedTimeMs + 1 })
        EXPECT_FALSE (SupportStore (shared).shouldShow (now));
    EXPECT_FALSE (shared.exists());
    EXPECT_FALSE (SupportStore (juce::File()).shouldShow (startMs));

    // The largest accepted time still counts as a first run. Adding seven days would overflow
    // int64, so the due time is stored as the largest int64 value.
    EXPECT_FALSE (SupportStore (shared).shouldShow (largestAcceptedTimeMs));
    EXPECT_EQ (state().nextDue, std::numeric_limits<std::int64_t>::max());
}

TEST_F (SupportStoreTest, AnInvalidStateFileIsNeverShownAndNeverChanged)
{
    ASSERT_TRUE (shared.createDirectory());
    // Every case has a due time of 5, long before the clock used below, so only a refused parse
    // explains a false answer.
    const std::string cases[] = {
        "1\n5\n5\n5\n0\n7\n",                            // a sixth line
        "1\n5\n5\n5\n0",                                 // no final line feed
        "2\n5\n5\n5\n0\n",                               // version 2
        "1\n5\n5\n5\n2\n",                               // dismissed 2
        "1\n" + std::string (151, '0') + "5\n5\n5\n0\n", // 161 bytes
    };
    // The 2 bytes of "1\n", 151 zeros and 8 bytes for the remaining lines make 161.
    ASSERT_EQ (cases[4].size(), 161u);
    for (const auto& text : cases)
    {
        plant (text);
        SupportStore store (shared);
        EXPECT_FALSE (store.shouldShow (dueMs + 1000)) << text.size();
        EXPECT_FALSE (store.holdsVisibleLock());
        EXPECT_EQ (content(), text);
    }
}

TEST_F (SupportStoreTest, ALinkedStateFileIsRefused)
{
    ASSERT_TRUE (shared.createDirectory());
    const auto target = scratch.path().getChildFile ("planted.txt");
    const std::string valid = "1\n5\n5\n5\n0\n";
    ASSERT_TRUE (target.replaceWithData (valid.data(), valid.size()));
    // The state file becomes a symbolic link to a well-formed file outside the folder.
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), stateFile().getFullPathName().toRawUTF8()), 0);

    SupportStore store (shared);
    EXPECT_FALSE (store.shouldShow (dueMs));
    EXPECT_FALSE (store.holdsVisibleLock());
    EXPECT_TRUE (stateFile().isSymbolicLink());
    juce::MemoryBlock bytes;
    target.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString().toStdString(), valid);
}

TEST_F (SupportStoreTest, LocksRefuseLinksAndFolders)
{
    ASSERT_TRUE (shared.createDirectory());
    const auto target = scratch.path().getChildFile ("lock-target");
    ASSERT_TRUE (target.create());
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), visibleLockFile().getFullPathName().toRawUTF8()), 0);
    // A lock file that is a symbolic link is refused rather than followed.
    EXPECT_FALSE (test::lockFile (visibleLockFile()));

    const auto folderLock = shared.getChildFile ("support-state.lock");
    ASSERT_TRUE (folderLock.createDirectory());
    EXPECT_FALSE (test::lockFile (folderLock));
    // With a directory in place of the state lock, no lock can be taken, so even a first run
    // writes no state file.
    EXPECT_FALSE (SupportStore (shared).shouldShow (startMs)) << "no state lock, no first run";
    EXPECT_FALSE (stateFile().exists());

    // An invalid folder descriptor is refused.
    EXPECT_FALSE (acquireLock (-1, "support-visible.lock"));
}

TEST_F (SupportStoreTest, ALockMovesAndIsReleasedOnce)
{
    ASSERT_TRUE (shared.createDirectory());
    auto lock = test::lockFile (visibleLockFile());
    ASSERT_TRUE (lock);
    // Moving out of the lock leaves it holding nothing, so resetting the optional releases
    // nothing, as the failed lock just after shows.
    auto moved = std::move (*lock);
    lock.reset(); // the moved-from lock holds nothing
    EXPECT_FALSE (test::lockFile (visibleLockFile()));
    {
        // Destroying the lock that received the move releases it, and it is released only once.
        const FileLock gone (std::move (moved));
    }
    EXPECT_TRUE (test::lockFile (visibleLockFile()));
}

TEST_F (SupportStoreTest, ClosingPostponesBySevenDaysOrDismissesForGood)
{
    EXPECT_FALSE (SupportStore (shared).shouldShow (startMs));
    {
        SupportStore store (shared);
        ASSERT_TRUE (store.shouldShow (dueMs + 5));
        // Closing at time t without dismissing sets the due time to t plus seven days and last
        // seen to t: dueMs + 60,000 + 604,800,000.
        EXPECT_TRUE (store.recordClose (dueMs + 60'000, false));
        EXPECT_EQ (state(), (SupportState { startMs, dueMs + 60'000 + 604'800'000, dueMs + 60'000, false }));
    }
    {
        SupportStore store (shared);
        // A clock exactly at the due time counts as due.
        ASSERT_TRUE (store.shouldShow (dueMs + 60'000 + 604'800'000));
        // One millisecond behind last seen, the close still reports success but leaves the due
        // time as it was.
        EXPECT_TRUE (store.recordClose (dueMs + 60'000 + 604'800'000 - 1, false)) << "a clock behind records nothing";
        EXPECT_EQ (state().nextDue, dueMs + 60'000 + 604'800'000);
        EXPECT_TRUE (store.recordClose (dueMs + 60'000 + 604'800'000 + 7, true));
        EXPECT_TRUE (state().dismissed);
        EXPECT_EQ (state().nextDue, dueMs + 60'000 + 604'800'000) << "dismissing keeps the due time";
        store.releaseVisibleLock();
        // Once the visible lock is released, this store refuses to record a close.
        EXPECT_FALSE (store.recordClose (dueMs, true)) << "only the visible card answers";
    }
    // After dismissal no clock reading brings the card back, not even the largest accepted time.
    EXPECT_FALSE (SupportStore (shared).shouldShow (largestAcceptedTimeMs));
}

} // namespace
} // namespace miravolteks::release
