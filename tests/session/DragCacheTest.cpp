/*
 * Tests the drag cache, the private folder of MIDI files that refreshDragCache writes for a
 * result: one file for the whole set and one per role. dragCacheFolder chooses the runtime folder
 * or else the user cache. prepareDragCacheFolder creates it with mode 0700 and refuses anything
 * that is not a private directory of this user. sweepDragCache deletes only files of the exact
 * name shape older than seven days. refreshDragCache prepares the folder and sweeps it. It names
 * files only for a verified composition id, asks the staleness callback before each file, and
 * leaves files whose bytes already match untouched.
 */
#include "session/DragCache.h"
#include "engine/output/MidiWriter.h"
#include "session/DragCacheFolder.h"
#include "session/DragCacheSweep.h"
#include "session/SessionCompression.h"
#include "support/ComposedSessions.h"
#include "support/FailureText.h"
#include "support/MidoReader.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace quorelle
{
namespace
{
using test::ScopedEnvironment;

// lstat examines a symlink itself rather than its target; a failure is recorded and a zeroed
// struct returned.
struct stat statOf (const juce::File& file)
{
    struct stat info {};
    EXPECT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info;
}

// Masking with 07777 keeps setuid, setgid and sticky bits, so a sticky 01777 folder does not pass
// as 0700.
mode_t modeOf (const juce::File& file)
{
    return statOf (file).st_mode & 07777;
}

// Sets both access and modification times to now minus the age; AT_SYMLINK_NOFOLLOW ages a link
// itself, not its target.
void setAge (const juce::File& file, std::time_t now, std::time_t ageSeconds)
{
    const struct timespec times[2] = { { now - ageSeconds, 0 }, { now - ageSeconds, 0 } };
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, AT_SYMLINK_NOFOLLOW), 0);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return block;
}

// Writes the role with writeMidiFile into the scratch folder, outside the cache, and returns the
// bytes as the reference the cache files must match.
juce::MemoryBlock writerBytes (const SessionState& state, int role, const juce::File& scratch)
{
    const auto file = scratch.getChildFile ("writer-" + juce::String (role) + ".mid");
    writeMidiFile (state, file, role);
    return bytesOf (file);
}

// A staleness callback that never ends a refresh early.
const std::function<bool()> neverStale = [] { return false; };

TEST (DragCacheFolder, IsPrivateInTheRuntimeFolderOrElseTheUserCache)
{
    const test::ScratchFolder home;
    const ScopedEnvironment homeVariable ("HOME", home.path().getFullPathName().toStdString());
    const ScopedEnvironment cache ("XDG_CACHE_HOME", std::nullopt);
    {
        // An absolute runtime folder is used directly, with the cache folder named inside it.
        const ScopedEnvironment runtime ("XDG_RUNTIME_DIR", std::string ("/run/user/4242"));
        EXPECT_EQ (dragCacheFolder(), juce::File ("/run/user/4242/MIRAVOLTEKS_Quorelle_MIDI"));
    }
    // An unset, empty or relative runtime value falls back to the cache under HOME, since
    // XDG_CACHE_HOME is unset here.
    for (const auto& runtimeValue :
         { std::optional<std::string> {}, std::optional<std::string> { "" }, std::optional<std::string> { "run/user" } })
    {
        const ScopedEnvironment runtime ("XDG_RUNTIME_DIR", runtimeValue);
        EXPECT_EQ (dragCacheFolder(), home.path().getChildFile (".cache/MIRAVOLTEKS/Quorelle/MIDI"))
            << runtimeValue.value_or ("(unset)");
    }
    const ScopedEnvironment runtime ("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedEnvironment noHome ("HOME", std::string ("relative"));
    // With no usable runtime folder and a relative HOME there is no folder: an empty File, which
    // prepareDragCacheFolder refuses further down.
    EXPECT_EQ (dragCacheFolder(), juce::File());
}

TEST (DragCacheFolder, IsCreatedWithItsParentsForThisUserAlone)
{
    const test::ScratchFolder scratch;
    // umask 0 so the 0700 modes checked below are set by prepareDragCacheFolder itself.
    const ::mode_t previousMask = ::umask (0);
    const auto folder = scratch.path().getChildFile (".cache/MIRAVOLTEKS/Quorelle/MIDI");
    const auto failure = test::failureText ([&] { prepareDragCacheFolder (folder); });
    ::umask (previousMask);

    EXPECT_EQ (failure, "");
    EXPECT_EQ (modeOf (folder), 0700u);
    // Parents created on the way, such as .cache, get 0700 too.
    EXPECT_EQ (modeOf (scratch.path().getChildFile (".cache")), 0700u);
    EXPECT_EQ (test::failureText ([&] { prepareDragCacheFolder (folder); }), "") << "an existing private folder is used";
}

TEST (DragCacheFolder, RefusesAFolderThatIsNotPrivatelyOurs)
{
    const test::ScratchFolder scratch;
    // A private folder a planted symlink points at; it must stay empty.
    const auto elsewhere = scratch.path().getChildFile ("planted");
    ASSERT_TRUE (elsewhere.createDirectory());
    ::chmod (elsewhere.getFullPathName().toRawUTF8(), 0700);

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
    };
    const Case cases[] = {
        { "a symlink to a private folder",
          [&] (const juce::File& f) { ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()), 0); } },
        { "a folder others may enter",
          [] (const juce::File& f) { ASSERT_EQ (::mkdir (f.getFullPathName().toRawUTF8(), 0755), 0); ::chmod (f.getFullPathName().toRawUTF8(), 0755); } },
        { "a folder others may write",
          [] (const juce::File& f) { ASSERT_EQ (::mkdir (f.getFullPathName().toRawUTF8(), 0700), 0); ::chmod (f.getFullPathName().toRawUTF8(), 01777); } },
        { "a plain file", [] (const juce::File& f) { ASSERT_TRUE (f.create()); } },
        { "a private folder of another user (or, without the rights to give it away, a folder nobody may enter)",
          [] (const juce::File& f)
          {
              ASSERT_EQ (::mkdir (f.getFullPathName().toRawUTF8(), 0700), 0);
              // When chown to another user is not permitted, mode 0 gives the case it describes
              // instead, a folder nobody may enter.
              if (::chown (f.getFullPathName().toRawUTF8(), 65534, 65534) != 0)
                  ::chmod (f.getFullPathName().toRawUTF8(), 0);
          } },
        { "a dangling symlink",
          [&] (const juce::File& f) { ASSERT_EQ (::symlink ("/nonexistent/quorelle", f.getFullPathName().toRawUTF8()), 0); } },
    };
    int index = 0;
    for (const auto& c : cases)
    {
        // Each case plants into its own folder, cache0, cache1 and so on, so no case sees
        // another's leftovers.
        const auto folder = scratch.path().getChildFile ("cache" + juce::String (index++));
        c.make (folder);
        EXPECT_EQ (test::failureText ([&] { prepareDragCacheFolder (folder); }), dragCachePrepareMessage) << c.what;
    }
    EXPECT_EQ (test::failureText ([] { prepareDragCacheFolder (juce::File()); }), dragCachePrepareMessage);

    // The refresh of a commit with a result fails the same way.
    const auto& state = test::composedLoopSession (1);
    // cache0 is the symlink case, so a refresh into it must fail too and write nothing through it.
    const auto forged = scratch.path().getChildFile ("cache0");
    EXPECT_EQ (test::failureText ([&] { refreshDragCache (state, forged, neverStale, std::time (nullptr)); }),
               dragCachePrepareMessage);
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "nothing written through the link";
}

TEST (DragCacheSweep, DeletesOnlyExpiredFilesOfTheExactShape)
{
    const test::ScratchFolder scratch;
    const auto folder = scratch.path();
    const auto now = std::time (nullptr);
    const std::time_t day = 86400;
    // 24 lowercase hexadecimal digits, the shape of a composition id in these names.
    const juce::String id = "0123456789abcdef01234567";

    struct Case
    {
        juce::String name;
        std::time_t age;
        bool deleted;
    };
    // Only names of the exact shape, the id followed by _All or a role digit 1 to 3 and .mid, in
    // that case and length, older than seven days, are deleted: 7 days and a minute goes, 6 days
    // stays.
    const Case cases[] = {
        { "Quorelle_" + id + "_All.mid", 8 * day, true },
        { "Quorelle_" + id + "_1.mid", 8 * day, true },
        { "Quorelle_" + id + "_3.mid", 7 * day + 60, true },
        { "Quorelle_" + id + "_2.mid", 6 * day, false },
        { "Quorelle_" + id + "_All.mid.bak", 8 * day, false },
        { "Quorelle_0123456789ABCDEF01234567_All.mid", 8 * day, false },
        { "Quorelle_" + id + "_4.mid", 8 * day, false },
        { "Quorelle_" + id + "_0.mid", 8 * day, false },
        { "Quorelle_" + id + "_all.mid", 8 * day, false },
        { "Quorelle_" + id + "_All_temp1a2b3c4d.mid", 8 * day, false },
        { "Quorelle_" + id + "1_1.mid", 8 * day, false },
        { "Quorelle_0123456789abcdef0123456_1.mid", 8 * day, false },
        { "quorelle_" + id + "_1.mid", 8 * day, false },
        { "Quorelle_" + id + "_1.MID", 8 * day, false },
        { "Quorelle_1.mid", 8 * day, false },
        { "Quorelle_capture_" + id + ".mid", 8 * day, false },
        { "notes.txt", 8 * day, false },
    };
    for (const auto& c : cases)
    {
        // Every case gets a real file, then its age.
        ASSERT_TRUE (folder.getChildFile (c.name).replaceWithText ("x")) << c.name;
        setAge (folder.getChildFile (c.name), now, c.age);
    }

    // A link of the right shape is removed whatever its age; what it points
    // at, outside the folder, stays.
    const test::ScratchFolder outside;
    const auto target = outside.path().getChildFile ("precious.mid");
    ASSERT_TRUE (target.replaceWithText ("keep"));
    setAge (target, now, 30 * day);
    const auto link = folder.getChildFile ("Quorelle_" + id + "_2.mid.link");
    // Created just now, yet removed for its shape, while the old target outside the folder is
    // kept.
    const auto shapedLink = folder.getChildFile ("Quorelle_fedcba9876543210fedcba98_All.mid");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), shapedLink.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    // A sub-folder of the right shape, and an old file of the shape inside it.
    const auto subFolder = folder.getChildFile ("Quorelle_" + id + "_1.mid.d");
    // A folder of the right shape and age is not deleted.
    const auto shapedFolder = folder.getChildFile ("Quorelle_aaaaaaaaaaaaaaaaaaaaaaaa_1.mid");
    ASSERT_TRUE (shapedFolder.createDirectory());
    setAge (shapedFolder, now, 8 * day);
    ASSERT_TRUE (subFolder.createDirectory());
    const auto nested = subFolder.getChildFile ("Quorelle_" + id + "_All.mid");
    ASSERT_TRUE (nested.replaceWithText ("x"));
    setAge (nested, now, 8 * day);

    // The sweep works on an open descriptor of the folder rather than on a path.
    const FileDescriptor descriptor (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    sweepDragCache (descriptor.get(), now);

    for (const auto& c : cases)
        EXPECT_EQ (! folder.getChildFile (c.name).existsAsFile(), c.deleted) << c.name;
    EXPECT_FALSE (shapedLink.isSymbolicLink() || shapedLink.exists()) << "a link of the shape is unlinked";
    EXPECT_EQ (target.loadFileAsString(), "keep");
    EXPECT_TRUE (link.isSymbolicLink()) << "a link of another shape stays";
    EXPECT_TRUE (shapedFolder.isDirectory());
    EXPECT_TRUE (nested.existsAsFile()) << "sub-folders are not swept";
}

TEST (DragCacheNames, NameTheWholeSetAndEachRole)
{
    const juce::String id = "0123456789abcdef01234567";
    EXPECT_EQ (dragCacheFileName (id, allRoles), "Quorelle_0123456789abcdef01234567_All.mid");
    EXPECT_EQ (dragCacheFileName (id, 2), "Quorelle_0123456789abcdef01234567_3.mid");
    // dragCacheFileName(id, 2) gives _3, so names carry the role plus one, and every role from
    // allRoles up must be a name the sweep recognises.
    for (int role = allRoles; role < roleCount; ++role)
        EXPECT_TRUE (isDragCacheFileName (dragCacheFileName (id, role))) << "the sweep knows every name it writes";
}

TEST (DragCacheNames, AStoredResultReadBackKeepsAVerifiableId)
{
    // A restored session (its analysis rebuilt by the reader) must still name
    // drag files, or every session reopened in the host would lose them.
    for (const int voices : { 1, 3 })
    {
        const auto& state = test::composedLoopSession (voices);
        // Both the stored and the restored session must carry an id the check accepts.
        ASSERT_TRUE (hasVerifiedCompositionId (state)) << voices;
        const auto restored = decompressSession (compressSession (state));
        EXPECT_EQ (restored.composition.id, state.composition.id) << voices;
        EXPECT_TRUE (hasVerifiedCompositionId (restored)) << voices;
    }
}

class DragCacheRefresh : public ::testing::Test
{
protected:
    test::ScratchFolder scratch;
    juce::File folder = scratch.path().getChildFile ("cache");
    std::time_t now = std::time (nullptr);

    // Expects a value; on failure it records the failure and returns empty files, so callers'
    // comparisons show it too.
    DragFiles refresh (const SessionState& state)
    {
        const auto files = refreshDragCache (state, folder, neverStale, now);
        EXPECT_TRUE (files.has_value());
        return files.value_or (DragFiles {});
    }
};

TEST_F (DragCacheRefresh, WritesTheWholeSetAndEachRoleAsTheMidiWriterDoes)
{
    const auto& state = test::composedLoopSession (2);
    const auto files = refresh (state);

    // The folder did not exist before this refresh and is created with mode 0700.
    EXPECT_EQ (modeOf (folder), 0700u);
    // Slot 0 holds the whole set and slot role + 1 holds each role; unused slots are empty Files.
    EXPECT_EQ (files[0], folder.getChildFile (dragCacheFileName (state.composition.id, allRoles)));
    EXPECT_EQ (files[1], folder.getChildFile (dragCacheFileName (state.composition.id, 0)));
    EXPECT_EQ (files[2], folder.getChildFile (dragCacheFileName (state.composition.id, 1)));
    EXPECT_EQ (files[3], juce::File()) << "a two-voice result has no third file";
    for (int voices = 1; voices <= roleCount; ++voices)
    {
        const auto& result = test::composedLoopSession (voices);
        const auto written = refresh (result);
        // The loop starts at allRoles, which sits in slot 0, matching the role + 1 index below.
        for (int role = allRoles; role < voices; ++role)
            EXPECT_EQ (bytesOf (written[static_cast<std::size_t> (role + 1)]), writerBytes (result, role, scratch.path()))
                << voices << " voices, role " << role;
    }
    // The whole-set file plus one per voice for the one-, two- and three-voice results; the first
    // two-voice refresh wrote the same files the loop meets again, and no temporary file is left.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2 + 3 + 4)
        << "the files of the three results, and no temporary file";

    const auto read = test::readWithMido (files[0]);
    EXPECT_EQ (static_cast<int> (read["type"]), 1);
    EXPECT_EQ (static_cast<int> (read["ticksPerBeat"]), 960);
    // A two-voice whole set has three tracks; tracks 1 and 2 hold the two roles' notes.
    ASSERT_EQ (read["tracks"].size(), 3);
    EXPECT_EQ (read["tracks"][1]["notes"].size(), static_cast<int> (state.composition.roles[0].notes.size()));
    EXPECT_EQ (read["tracks"][2]["notes"].size(), static_cast<int> (state.composition.roles[1].notes.size()));
}

TEST_F (DragCacheRefresh, TwoCommitsOfOneResultDoNotRewriteTheFiles)
{
    auto state = test::composedLoopSession (3);
    const auto first = refresh (state);
    std::array<struct stat, 4> before {};
    for (std::size_t i = 0; i < 4; ++i)
        before[i] = statOf (first[i]);

    // A lock change, then a mute change: the same id, the same bytes.
    state.composition.roles[0].locked = true;
    const auto second = refresh (state);
    state.composition.roles[1].muted = true;
    const auto third = refresh (state);

    EXPECT_EQ (second, first);
    EXPECT_EQ (third, first);
    for (std::size_t i = 0; i < 4; ++i)
    {
        const auto after = statOf (third[i]);
        // The same inode and modification time show the files were neither rewritten nor replaced.
        EXPECT_EQ (after.st_ino, before[i].st_ino) << i;
        EXPECT_EQ (after.st_mtim.tv_nsec, before[i].st_mtim.tv_nsec) << i;
        EXPECT_EQ (after.st_mtim.tv_sec, before[i].st_mtim.tv_sec) << i;
    }
}

TEST_F (DragCacheRefresh, ReplacesWhateverElseSitsUnderTheName)
{
    const auto& state = test::composedLoopSession (3);
    const auto expected = writerBytes (state, allRoles, scratch.path());
    // The folder is prepared first so each case can plant something under the name.
    prepareDragCacheFolder (folder);
    const auto name = folder.getChildFile (dragCacheFileName (state.composition.id, allRoles));

    const test::ScratchFolder outside;
    const auto target = outside.path().getChildFile ("victim.mid");
    ASSERT_TRUE (target.replaceWithText ("do not touch"));

    struct Case
    {
        const char* what;
        std::function<void()> plant;
    };
    // Each case puts something other than the exact expected bytes under the name; the refresh
    // must put the writer's bytes there as a plain file.
    const Case cases[] = {
        { "different bytes", [&] { ASSERT_TRUE (name.replaceWithText ("MThd but not ours")); } },
        { "the right bytes cut short",
          [&] { ASSERT_TRUE (name.replaceWithData (expected.getData(), expected.getSize() - 1)); } },
        { "the right size, one byte changed",
          [&] {
              auto changed = expected;
              static_cast<char*> (changed.getData())[changed.getSize() - 2] ^= 1;
              ASSERT_TRUE (name.replaceWithData (changed.getData(), changed.getSize()));
          } },
        { "a symlink to the right bytes elsewhere",
          [&] {
              ASSERT_TRUE (target.replaceWithData (expected.getData(), expected.getSize()));
              ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()), 0);
          } },
        { "a sub-folder", [&] { ASSERT_TRUE (name.createDirectory()); } },
    };
    for (const auto& c : cases)
    {
        // Clears the previous case: deleteRecursively takes files and folders, unlink takes a
        // planted symlink.
        name.deleteRecursively();
        ::unlink (name.getFullPathName().toRawUTF8());
        c.plant();
        // Compared after the refresh to show that writing the name did not follow a link into the
        // target.
        const auto targetBefore = bytesOf (target);
        const auto failure = test::failureText ([&] { refresh (state); });
        if (juce::String (c.what) == "a sub-folder")
        {
            // rename() cannot put a file over a folder: the writer's message.
            EXPECT_EQ (failure, "Could not replace the MIDI destination.") << c.what;
            continue;
        }
        EXPECT_EQ (failure, "") << c.what;
        EXPECT_FALSE (name.isSymbolicLink()) << c.what;
        EXPECT_EQ (bytesOf (name), expected) << c.what;
        EXPECT_EQ (bytesOf (target), targetBefore) << c.what << ": what a link pointed at is untouched";
    }
}

TEST_F (DragCacheRefresh, WritesNoFileForAnIdTheResultDoesNotHave)
{
    const auto real = test::composedLoopSession (3);
    // Picks an id that is well formed but differs from the real one whichever it happens to be.
    const auto other = real.composition.id == "0123456789abcdef01234567" ? "1123456789abcdef01234567"
                                                                         : "0123456789abcdef01234567";
    const juce::String forgedIds[] = {
        other,                                          // well formed, but not this result's
        real.composition.id.toUpperCase(),               // the right digits in upper case
        real.composition.id + "0",                       // one digit too many
        real.composition.id.dropLastCharacters (1),      // one too few
        "../../" + real.composition.id.substring (6),    // a path
        "",                                              // none
    };
    for (const auto& id : forgedIds)
    {
        auto state = real;
        state.composition.id = id;
        const auto files = refresh (state);
        // A refresh for an id the result does not have returns empty files.
        EXPECT_EQ (files, DragFiles {}) << id;
    }
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // No file is written anywhere, not even under a path built from the forged id.
    EXPECT_EQ (scratch.path().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (DragCacheRefresh, SweepsOldResultsAndStopsWhenTheCommitGoesStale)
{
    const auto& state = test::composedLoopSession (3);
    prepareDragCacheFolder (folder);
    // A file of the sweep's shape aged 8 days, which the refresh's sweep removes.
    const auto old = folder.getChildFile ("Quorelle_00000000000000000000abcd_All.mid");
    ASSERT_TRUE (old.replaceWithText ("old"));
    setAge (old, now, 8 * 86400);

    int asked = 0;
    // The callback reports stale on its third call: two files are written, then the refresh stops
    // and returns no value.
    const auto files = refreshDragCache (state, folder, [&] { return ++asked > 2; }, now);
    EXPECT_FALSE (files.has_value());
    EXPECT_EQ (asked, 3) << "asked before each file";
    EXPECT_FALSE (old.exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2) << "files already written stay";

    auto withoutResult = state;
    // A session without a result gets empty files.
    withoutResult.hasResult = false;
    EXPECT_EQ (refresh (withoutResult), DragFiles {});
}

} // namespace
} // namespace quorelle
