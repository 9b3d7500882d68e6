#include "folders/PrivateFolder.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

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
} // namespace
} // namespace quorelle
