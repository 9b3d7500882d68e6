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
            const test::ScratchFolder scratch;
            ASSERT_EQ (::chmod (scratch.path().getFullPathName().toRawUTF8(), 0755), 0);
            const auto home = scratch.path().getChildFile ("home");
            const auto base = home.getChildFile ("data");
            ASSERT_TRUE (test::makeFolderTheOtherUsersGroupMayWrite (home));
            if (p.baseExists)
            {
                ASSERT_TRUE (test::makeFolderOf (base, 0755, ::geteuid(), ::getegid()));
                ASSERT_TRUE (test::makeFolderTheOtherUsersGroupMayWrite (base.getChildFile ("MIRAVOLTEKS")));
            }
            const auto ours = scratch.path().getChildFile ("ours");
            if (t.isFolder)
            {
                ASSERT_TRUE (test::makeFolderOf (ours, t.mode, ::geteuid(), ::getegid()));
            }
            else
            {
                ASSERT_TRUE (ours.replaceWithText ("the user's own"));
                ASSERT_EQ (::chmod (ours.getFullPathName().toRawUTF8(), t.mode), 0);
            }

            const auto swapped = home.getChildFile (p.made);
            std::string swap = "not made";
            const auto prepared =
                preparePrivateFolder ({ base, { "MIRAVOLTEKS", "Quorelle", "Captures" } }, LastFolderRule::ownerOnly,
                                      [&] (const juce::File& made)
                                      {
                                          if (made == swapped)
                                              swap = test::swapForLinkAsOtherUser (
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
