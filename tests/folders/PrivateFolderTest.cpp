#include "folders/PrivateFolder.h"
#include "support/InChildProcess.h"
#include "support/OtherUser.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace quorelle
{
namespace
{
// A user the tests give folders to; root (which the tests run as) may, and
// root's own rights let it into such a folder, so only the owner check refuses.
constexpr uid_t otherUser = 65534;

mode_t modeOf (const juce::File& file)
{
    struct stat info = {};
    EXPECT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info.st_mode & 07777;
}

void makeFolder (const juce::File& folder, mode_t mode)
{
    ASSERT_EQ (::mkdir (folder.getFullPathName().toRawUTF8(), 0700), 0) << folder.getFullPathName();
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), mode), 0);
}

void giveAway (const juce::File& folder)
{
    ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), otherUser, otherUser), 0) << folder.getFullPathName();
}

void plantLink (const juce::File& at, const juce::File& target)
{
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
}

// The capture folder's shape: a base (the data folder) and three folders below it.
struct Layout
{
    test::ScratchFolder scratch;
    juce::File base = scratch.path().getChildFile ("data");
    juce::File elsewhere = scratch.path().getChildFile ("elsewhere"); // what a planted link points at
    FolderBelowBase place { base, { "MIRAVOLTEKS", "Quorelle", "Captures" } };

    juce::File at (const char* path) const { return base.getChildFile (path); }
};

struct Case
{
    const char* what;
    std::function<void (const Layout&)> plant;
};

void expectRefused (const Case& c)
{
    const Layout layout;
    makeFolder (layout.base, 0755);
    makeFolder (layout.elsewhere, 0700);
    c.plant (layout);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_FALSE (preparePrivateFolder (layout.place)) << c.what;
    EXPECT_EQ (layout.elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << c.what << ": nothing is made through a link";
}

TEST (PrivateFolder, RefusesEveryFolderBelowTheBaseThatIsNotARealFolderOfOurs)
{
    const Case cases[] = {
        { "the maker folder a symlink to a private folder of ours",
          [] (const Layout& l) { plantLink (l.at ("MIRAVOLTEKS"), l.elsewhere); } },
        { "the maker folder one of ours that anyone may write",
          [] (const Layout& l) { makeFolder (l.at ("MIRAVOLTEKS"), 0777); } },
        { "the maker folder a plain file", [] (const Layout& l) { ASSERT_TRUE (l.at ("MIRAVOLTEKS").create()); } },
        { "the middle folder a symlink",
          [] (const Layout& l)
          {
              makeFolder (l.at ("MIRAVOLTEKS"), 0700);
              plantLink (l.at ("MIRAVOLTEKS/Quorelle"), l.elsewhere);
          } },
        { "the last folder a symlink to a private folder of ours",
          [] (const Layout& l)
          {
              makeFolder (l.at ("MIRAVOLTEKS"), 0700);
              makeFolder (l.at ("MIRAVOLTEKS/Quorelle"), 0700);
              plantLink (l.at ("MIRAVOLTEKS/Quorelle/Captures"), l.elsewhere);
          } },
        { "the last folder a dangling symlink",
          [] (const Layout& l)
          {
              makeFolder (l.at ("MIRAVOLTEKS"), 0700);
              makeFolder (l.at ("MIRAVOLTEKS/Quorelle"), 0700);
              plantLink (l.at ("MIRAVOLTEKS/Quorelle/Captures"), l.elsewhere.getChildFile ("gone"));
          } },
        { "the last folder one of ours that others may enter",
          [] (const Layout& l)
          {
              makeFolder (l.at ("MIRAVOLTEKS"), 0700);
              makeFolder (l.at ("MIRAVOLTEKS/Quorelle"), 0700);
              makeFolder (l.at ("MIRAVOLTEKS/Quorelle/Captures"), 0750);
          } },
        { "the last folder one of ours that anyone may write, sticky",
          [] (const Layout& l)
          {
              makeFolder (l.at ("MIRAVOLTEKS"), 0700);
              makeFolder (l.at ("MIRAVOLTEKS/Quorelle"), 0700);
              makeFolder (l.at ("MIRAVOLTEKS/Quorelle/Captures"), 01777);
          } },
        { "the last folder a plain file",
          [] (const Layout& l)
          {
              makeFolder (l.at ("MIRAVOLTEKS"), 0700);
              makeFolder (l.at ("MIRAVOLTEKS/Quorelle"), 0700);
              ASSERT_TRUE (l.at ("MIRAVOLTEKS/Quorelle/Captures").create());
          } },
    };
    for (const auto& c : cases)
        expectRefused (c);
}

TEST (PrivateFolder, RefusesEveryFolderBelowTheBaseThatAnotherUserOwns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a folder to another user";
    const Case cases[] = {
        { "the maker folder a symlink to a folder of another user's",
          [] (const Layout& l)
          {
              ::chmod (l.elsewhere.getFullPathName().toRawUTF8(), 0777);
              giveAway (l.elsewhere);
              plantLink (l.at ("MIRAVOLTEKS"), l.elsewhere);
          } },
        { "the maker folder another user's",
          [] (const Layout& l)
          {
              makeFolder (l.at ("MIRAVOLTEKS"), 0755);
              giveAway (l.at ("MIRAVOLTEKS"));
          } },
        { "the middle folder another user's",
          [] (const Layout& l)
          {
              makeFolder (l.at ("MIRAVOLTEKS"), 0700);
              makeFolder (l.at ("MIRAVOLTEKS/Quorelle"), 0700);
              giveAway (l.at ("MIRAVOLTEKS/Quorelle"));
          } },
        { "the last folder another user's that anyone may write",
          [] (const Layout& l)
          {
              makeFolder (l.at ("MIRAVOLTEKS"), 0700);
              makeFolder (l.at ("MIRAVOLTEKS/Quorelle"), 0700);
              makeFolder (l.at ("MIRAVOLTEKS/Quorelle/Captures"), 0777);
              giveAway (l.at ("MIRAVOLTEKS/Quorelle/Captures"));
          } },
    };
    for (const auto& c : cases)
        expectRefused (c);
}

TEST (PrivateFolder, RefusesAPlaceThatIsNotFoldersBelowABase)
{
    const test::ScratchFolder scratch;
    for (const auto& names : { juce::StringArray {}, juce::StringArray { "a", "" }, juce::StringArray { "a", ".." },
                               juce::StringArray { "." }, juce::StringArray { "a/b" } })
        EXPECT_FALSE (preparePrivateFolder ({ scratch.path(), names })) << names.joinIntoString ("|");
    EXPECT_FALSE (preparePrivateFolder ({ {}, { "a" } }));
    ASSERT_TRUE (scratch.path().getChildFile ("file").create());
    EXPECT_FALSE (preparePrivateFolder ({ scratch.path().getChildFile ("file"), { "a" } })) << "a base that is a file";
    EXPECT_EQ (scratch.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "nothing was made";
}

TEST (PrivateFolder, CreatesWhatIsMissingForThisUserAloneWhateverTheUmask)
{
    for (const mode_t mask : { 0000, 0077, 0700 })
    {
        const test::ScratchFolder scratch;
        const FolderBelowBase place { scratch.path().getChildFile ("home/.cache"),
                                      { "MIRAVOLTEKS", "Quorelle", "MIDI" } };
        const auto previous = ::umask (mask);
        const bool prepared = static_cast<bool> (preparePrivateFolder (place));
        ::umask (previous);

        ASSERT_TRUE (prepared) << "umask " << mask;
        EXPECT_EQ (place.folder(), scratch.path().getChildFile ("home/.cache/MIRAVOLTEKS/Quorelle/MIDI"));
        for (const auto* path : { "home", "home/.cache", "home/.cache/MIRAVOLTEKS", "home/.cache/MIRAVOLTEKS/Quorelle",
                                  "home/.cache/MIRAVOLTEKS/Quorelle/MIDI" })
            EXPECT_EQ (modeOf (scratch.path().getChildFile (path)), 0700u) << path << ", umask " << mask;
        EXPECT_TRUE (preparePrivateFolder (place)) << "the folder made is used again";
    }
}

// The base is the user's own choice, and so is how the folders on the way let
// the user's own group in: a umask of 002 gives 0775.
TEST (PrivateFolder, AcceptsTheUsersOwnSetup)
{
    const test::ScratchFolder scratch;
    const auto realBase = scratch.path().getChildFile ("disk/data");
    ASSERT_TRUE (realBase.createDirectory());
    const auto base = scratch.path().getChildFile ("data");
    plantLink (base, realBase);
    makeFolder (realBase.getChildFile ("MIRAVOLTEKS"), 0775);
    makeFolder (realBase.getChildFile ("MIRAVOLTEKS/Quorelle"), 0755);

    EXPECT_TRUE (preparePrivateFolder ({ base, { "MIRAVOLTEKS", "Quorelle", "Captures" } }));
    EXPECT_EQ (modeOf (realBase.getChildFile ("MIRAVOLTEKS/Quorelle/Captures")), 0700u);
    EXPECT_EQ (modeOf (realBase.getChildFile ("MIRAVOLTEKS")), 0775u) << "a folder of the user's stays as it is";
}

// A folder made in a setgid folder takes its setgid bit, as the user's group
// setup intends: still the folder made, and made private all the same.
TEST (PrivateFolder, AcceptsAFolderMadeInASetgidFolder)
{
    const test::ScratchFolder scratch;
    const auto base = scratch.path().getChildFile ("data");
    makeFolder (base, 0755);
    makeFolder (base.getChildFile ("MIRAVOLTEKS"), 02775);

    EXPECT_TRUE (preparePrivateFolder ({ base, { "MIRAVOLTEKS", "Quorelle", "Captures" } }));
    EXPECT_EQ (modeOf (base.getChildFile ("MIRAVOLTEKS/Quorelle")), 0700u);
    EXPECT_EQ (modeOf (base.getChildFile ("MIRAVOLTEKS/Quorelle/Captures")), 0700u);
}

// A home the other user's group may write, with the data folder as the base:
// made already, with a maker folder the group may write, or still to be made.
// The places where a member of that group can act between the make of a
// folder and its open.
struct GroupWritableHome
{
    test::ScratchFolder scratch;
    juce::File home = scratch.path().getChildFile ("home");
    juce::File base = home.getChildFile ("data");

    // Fatal failures are the caller's to test.
    void make (bool baseExists) const
    {
        ASSERT_EQ (::chmod (scratch.path().getFullPathName().toRawUTF8(), 0755), 0);
        ASSERT_TRUE (test::makeFolderTheOtherUsersGroupMayWrite (home));
        if (baseExists)
        {
            ASSERT_TRUE (test::makeFolderOf (base, 0755, ::geteuid(), ::getegid()));
            ASSERT_TRUE (test::makeFolderTheOtherUsersGroupMayWrite (base.getChildFile ("MIRAVOLTEKS")));
        }
    }

    struct Outcome
    {
        bool prepared = false;
        std::string acted = "not made"; // what `act` answered, "" when it did what it was for
    };

    // Prepares the capture folder, running `act` once `made` is made.
    Outcome prepareActingAt (const juce::File& made, const std::function<std::string()>& act) const
    {
        Outcome outcome;
        outcome.prepared = static_cast<bool> (preparePrivateFolder ({ base, { "MIRAVOLTEKS", "Quorelle", "Captures" } },
                                                                    LastFolderRule::ownerOnly,
                                                                    [&] (const juce::File& folder)
                                                                    {
                                                                        if (folder == made)
                                                                            outcome.acted = act();
                                                                    }));
        return outcome;
    }
};

// A folder made where the other user's group may write (as a umask of 002
// leaves the folder on the way, or the folder the user chose as the base) can
// be swapped for a link by a member of that group before its mode is set.
TEST (PrivateFolder, AFolderSwappedForALinkAsItIsMadeLeavesWhatTheLinkLeadsToAsItWas)
{
    ASSERT_TRUE (test::runsAsRoot());
    struct Place
    {
        const char* what;
        const char* made; // below "home": the folder made where the group may write, which the other user swaps
        bool baseExists;
    };
    const Place places[] = {
        { "the folder below the maker folder", "data/MIRAVOLTEKS/Quorelle", true },
        { "the base", "data", false },
    };
    struct Target
    {
        const char* what;
        mode_t mode;
        bool isFolder;
    };
    const Target targets[] = {
        { "a file of ours", 0644, false },
        { "a folder of ours that the user's group shares", 02775, true },
    };
    for (const auto& p : places)
        for (const auto& t : targets)
        {
            const GroupWritableHome layout;
            layout.make (p.baseExists);
            ASSERT_FALSE (::testing::Test::HasFatalFailure());
            const auto ours = layout.scratch.path().getChildFile ("ours");
            if (t.isFolder)
            {
                ASSERT_TRUE (test::makeFolderOf (ours, t.mode, ::geteuid(), ::getegid()));
            }
            else
            {
                ASSERT_TRUE (ours.replaceWithText ("the user's own"));
                ASSERT_EQ (::chmod (ours.getFullPathName().toRawUTF8(), t.mode), 0);
            }

            const auto made = layout.home.getChildFile (p.made);
            const auto [prepared, swap] =
                layout.prepareActingAt (made,
                                        [&] {
                                            return test::swapForLinkAsOtherUser (
                                                made, made.getSiblingFile (made.getFileName() + ".moved"), ours);
                                        });
            const auto what = std::string (p.what) + " swapped for a link to " + t.what;
            ASSERT_EQ (swap, "") << what;

            EXPECT_EQ (modeOf (ours), t.mode) << what << " keeps its mode";
            EXPECT_FALSE (prepared) << what << ": the link is refused";
            if (t.isFolder)
            {
                EXPECT_EQ (ours.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
                    << what << ": nothing is made through the link";
            }
        }
}

// The same member of the group may instead rename another folder of the
// user's from the same parent onto the name just made, which needs no right
// on the folder moved: that folder is not the one made, and keeps its mode
// and what it holds.
TEST (PrivateFolder, AFolderOfTheUsersRenamedOntoOneAsItIsMadeKeepsItsModeAndIsRefused)
{
    ASSERT_TRUE (test::runsAsRoot());
    struct Place
    {
        const char* what;
        const char* made;  // below "home": the folder made where the group may write
        const char* users; // below "home": the user's folder beside it, which the other user renames onto it
        bool baseExists;
    };
    const Place places[] = {
        { "the folder below the maker folder", "data/MIRAVOLTEKS/Quorelle", "data/MIRAVOLTEKS/Shared", true },
        { "the base", "data", "Music", false },
    };
    struct Users
    {
        const char* what;
        mode_t mode;
        bool holdsAFile;
    };
    const Users folders[] = {
        { "a folder the user's group shares, with the user's files", 02775, true },
        { "an empty folder the user's group shares", 02775, false },
        { "a folder of the user's alone, with the user's files", 0700, true },
        { "an empty folder the user keeps for reading", 0500, false },
    };
    for (const auto& p : places)
        for (const auto& f : folders)
        {
            const GroupWritableHome layout;
            layout.make (p.baseExists);
            ASSERT_FALSE (::testing::Test::HasFatalFailure());
            const auto users = layout.home.getChildFile (p.users);
            ASSERT_TRUE (test::makeFolderOf (users, 0700, ::geteuid(), ::getegid()));
            if (f.holdsAFile)
                ASSERT_TRUE (users.getChildFile ("song.wav").replaceWithText ("the user's own"));
            ASSERT_EQ (::chmod (users.getFullPathName().toRawUTF8(), f.mode), 0);

            const auto made = layout.home.getChildFile (p.made);
            const auto [prepared, rename] =
                layout.prepareActingAt (made, [&] { return test::renameOntoAsOtherUser (users, made); });
            const auto what = std::string (p.what) + " replaced by " + f.what;
            ASSERT_EQ (rename, "") << what;

            EXPECT_FALSE (prepared) << what;
            EXPECT_EQ (modeOf (made), f.mode) << what << " keeps its mode";
            ::chmod (made.getFullPathName().toRawUTF8(), 0700); // to look inside, as root may anyway
            EXPECT_EQ (made.getNumberOfChildFiles (juce::File::findFilesAndDirectories), f.holdsAFile ? 1 : 0)
                << what << ": nothing is made in it";
        }
}

// Root enters any folder; a user whose umask takes their own bits cannot read
// a folder they have just made until its mode is set.
TEST (PrivateFolder, AUserWhoseUmaskTakesTheirOwnBitsGetsTheirFoldersAllTheSame)
{
    ASSERT_TRUE (test::runsAsRoot());
    for (const mode_t mask : { 0077, 0400, 0700 })
    {
        const test::ScratchFolder scratch;
        ASSERT_EQ (::chmod (scratch.path().getFullPathName().toRawUTF8(), 0755), 0);
        ASSERT_TRUE (test::makeOtherUsersFolder (scratch.path().getChildFile ("home"), 0700));
        const FolderBelowBase place { scratch.path().getChildFile ("home/.cache"),
                                      { "MIRAVOLTEKS", "Quorelle", "MIDI" } };

        const auto outcome = test::runInChildProcess (
            [&]
            {
                if (::setgroups (0, nullptr) != 0 || ::setgid (test::otherGroupId) != 0 ||
                    ::setuid (test::otherUserId) != 0)
                    return std::string ("the child could not become the other user");
                ::umask (mask);
                return std::string (preparePrivateFolder (place) ? "prepared" : "refused");
            });
        ASSERT_TRUE (outcome.exitedNormally) << outcome.describe();
        EXPECT_EQ (outcome.text, "prepared") << "umask " << mask;
        for (const auto* path : { "home/.cache", "home/.cache/MIRAVOLTEKS", "home/.cache/MIRAVOLTEKS/Quorelle",
                                  "home/.cache/MIRAVOLTEKS/Quorelle/MIDI" })
            EXPECT_EQ (modeOf (scratch.path().getChildFile (path)), 0700u) << path << ", umask " << mask;
    }
}
} // namespace
} // namespace quorelle
