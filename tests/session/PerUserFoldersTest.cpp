/*
 * Tests that the drag cache and the captures folder are made only where this user alone owns every
 * folder, using scratch homes and XDG variables set for each test's scope. Helpers plant folders
 * anyone may write, handed to another user when the test runs as root, and symlinks into them; the
 * cases then expect the prepare or capture failure message and an empty planted folder. Other
 * tests check where the drag cache goes for each mix of XDG_RUNTIME_DIR and XDG_CACHE_HOME, and
 * that folders end up 0700 and takes 0600.
 */
#include "session/CaptureFiles.h"
#include "session/DragCache.h"
#include "session/DragCacheFolder.h"
#include "support/ComposedSessions.h"
#include "support/FailureText.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace quorelle
{
namespace
{
using test::ScopedEnvironment;

// Used as owner and group only when the test runs as root, since only root may chown a folder
// away.
constexpr uid_t otherUser = 65534;

// lstat, not stat, so a symlink reports its own mode rather than its target's; the mask keeps the
// permission, setuid, setgid and sticky bits.
mode_t modeOf (const juce::File& file)
{
    struct stat info = {};
    EXPECT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info.st_mode & 07777;
}

std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// A folder that another user owns and anyone may write, as a planted one would
// be; without root (which may give folders away) one of ours that anyone may write.
juce::File theirFolder (const juce::File& folder)
{
    EXPECT_TRUE (folder.createDirectory());
    EXPECT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);
    // Without root a chown to another user would fail, so the folder stays ours and only its 0777
    // mode makes it unfit.
    if (::geteuid() == 0)
    {
        EXPECT_EQ (::chown (folder.getFullPathName().toRawUTF8(), otherUser, otherUser), 0);
    }
    return folder;
}

void plantLink (const juce::File& at, const juce::File& target)
{
    // ASSERT_EQ in a void helper returns only from the helper on failure; the calling test goes
    // on.
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
}

int entriesIn (const juce::File& folder)
{
    // Folders count as well as files, so a subfolder made inside a planted folder also fails the
    // check.
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}

// The drag cache of a user without a runtime folder: ~/.cache in a scratch home.
class DragCacheInTheUserCache : public ::testing::Test
{
protected:
    test::ScratchFolder scratch;
    juce::File home = scratch.path().getChildFile ("home");
    ScopedEnvironment homeVariable { "HOME", pathOf (home) };
    // With both XDG variables unset the cache falls back to HOME/.cache, as the location test
    // below expects.
    ScopedEnvironment runtime { "XDG_RUNTIME_DIR", std::nullopt };
    ScopedEnvironment cache { "XDG_CACHE_HOME", std::nullopt };
    const std::function<bool()> neverStale = [] { return false; };

    std::string refresh() const
    {
        // Returns the failure text, which is empty when the refresh succeeds.
        return test::failureText ([this] { quorelle::refreshDragCache (test::composedLoopSession (1), neverStale); });
    }
};

TEST_F (DragCacheInTheUserCache, RefusesAMakerFolderLinkedToAnotherUsersFolder)
{
    ASSERT_TRUE (home.getChildFile (".cache").createDirectory());
    const auto theirs = theirFolder (scratch.path().getChildFile ("theirs"));
    // The link stands in for the MIRAVOLTEKS folder itself, so the cache path resolves into
    // theirs.
    plantLink (home.getChildFile (".cache/MIRAVOLTEKS"), theirs);

    EXPECT_EQ (refresh(), dragCachePrepareMessage);
    EXPECT_EQ (entriesIn (theirs), 0) << "no folder and no drag file made in theirs";
}

TEST_F (DragCacheInTheUserCache, RefusesAMiddleFolderThatIsAnotherUsers)
{
    ASSERT_TRUE (home.getChildFile (".cache/MIRAVOLTEKS").createDirectory());
    // Here no link is planted; the Quorelle folder itself is open to anyone, and another user's
    // under root.
    const auto theirs = theirFolder (home.getChildFile (".cache/MIRAVOLTEKS/Quorelle"));

    EXPECT_EQ (refresh(), dragCachePrepareMessage);
    EXPECT_EQ (entriesIn (theirs), 0);
}

TEST_F (DragCacheInTheUserCache, IsMadeBelowTheUsersOwnCacheLinkForThisUserAlone)
{
    // A cache folder moved to another disk and linked back is the user's choice.
    const auto disk = scratch.path().getChildFile ("disk/cache");
    ASSERT_TRUE (disk.createDirectory());
    ASSERT_TRUE (home.createDirectory());
    plantLink (home.getChildFile (".cache"), disk);

    ASSERT_EQ (refresh(), "");
    // Every folder the refresh makes below the linked .cache, down to MIDI, must be 0700.
    for (const auto* path : { "MIRAVOLTEKS", "MIRAVOLTEKS/Quorelle", "MIRAVOLTEKS/Quorelle/MIDI" })
        EXPECT_EQ (modeOf (disk.getChildFile (path)), 0700u) << path;
    // At least two entries must be there, the drag files written by the refresh.
    EXPECT_GE (entriesIn (disk.getChildFile ("MIRAVOLTEKS/Quorelle/MIDI")), 2) << "the drag files";
}

TEST (DragCacheLocation, IsTheRuntimeFolderElseTheCacheFolderOfTheXdgRules)
{
    const test::ScratchFolder home;
    const ScopedEnvironment homeVariable ("HOME", pathOf (home.path()));
    const juce::StringArray below { "MIRAVOLTEKS", "Quorelle", "MIDI" };
    struct Case
    {
        std::optional<std::string> runtime, cache;
        juce::File base;
        juce::StringArray names;
    };
    // A set runtime folder is used as it is, with one joined name; otherwise an absolute
    // XDG_CACHE_HOME with three nested names; relative or empty values are ignored and fall back
    // to HOME/.cache.
    const Case cases[] = {
        { "/run/user/4242", "/data/cache", juce::File ("/run/user/4242"), { "MIRAVOLTEKS_Quorelle_MIDI" } },
        { std::nullopt, "/data/cache", juce::File ("/data/cache"), below },
        { "run/user", "data/cache", home.path().getChildFile (".cache"), below },
        { "", "", home.path().getChildFile (".cache"), below },
        { std::nullopt, std::nullopt, home.path().getChildFile (".cache"), below },
    };
    for (const auto& c : cases)
    {
        const ScopedEnvironment runtime ("XDG_RUNTIME_DIR", c.runtime);
        const ScopedEnvironment cache ("XDG_CACHE_HOME", c.cache);
        const auto place = dragCacheLocation();
        EXPECT_EQ (place.base, c.base) << c.runtime.value_or ("(unset)") << ", " << c.cache.value_or ("(unset)");
        EXPECT_EQ (place.names, c.names) << c.runtime.value_or ("(unset)") << ", " << c.cache.value_or ("(unset)");
        // dragCacheFolder must agree with the location's folder() in every case.
        EXPECT_EQ (dragCacheFolder(), place.folder());
    }

    const ScopedEnvironment runtime ("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedEnvironment cache ("XDG_CACHE_HOME", std::nullopt);
    // With a relative HOME and no XDG values there is no base: dragCacheFolder gives an empty File
    // and preparing the location throws the prepare message.
    const ScopedEnvironment noHome ("HOME", std::string ("relative"));
    EXPECT_EQ (dragCacheFolder(), juce::File());
    EXPECT_EQ (test::failureText ([] { prepareDragCacheFolder (dragCacheLocation()); }), dragCachePrepareMessage);
}

CaptureRecording shortAudioTake()
{
    CaptureRecording take;
    take.sampleRate = 44100.0;
    // 441 samples at 44100 Hz is 10 ms of audio.
    take.audio.assign (441, 0.25f);
    return take;
}

CaptureRecording shortMidiTake()
{
    CaptureRecording take;
    take.midiRouting = true;
    take.sampleRate = 48000.0;
    take.bpm = 120.0;
    // One second of silence at 48000 Hz next to a single note-on.
    take.audio.assign (48000, 0.0f);
    take.midi.push_back (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)));
    return take;
}

TEST (CaptureFolder, RefusesACapturesFolderThatIsNotPrivatelyOurs)
{
    struct Case
    {
        const char* what;
        // Plants the case below the scratch folder; returns the folder no take may reach.
        std::function<juce::File (const juce::File& scratchFolder, const juce::File& captures)> plant;
    };
    // Four ways the captures path can be unfit; each plant returns the folder that must stay empty
    // afterwards.
    const Case cases[] = {
        { "a symlink to a private folder of ours",
          [] (const juce::File& s, const juce::File& c)
          {
              const auto elsewhere = s.getChildFile ("elsewhere");
              EXPECT_TRUE (elsewhere.createDirectory());
              EXPECT_EQ (::chmod (elsewhere.getFullPathName().toRawUTF8(), 0700), 0);
              EXPECT_TRUE (c.getParentDirectory().createDirectory());
              // The link's target is ours and 0700, so the link alone must cause the refusal.
              plantLink (c, elsewhere);
              return elsewhere;
          } },
        { "another user's folder that anyone may write",
          [] (const juce::File&, const juce::File& c)
          {
              EXPECT_TRUE (c.getParentDirectory().createDirectory());
              return theirFolder (c);
          } },
        { "a folder of ours that others may read",
          [] (const juce::File&, const juce::File& c)
          {
              EXPECT_TRUE (c.createDirectory());
              EXPECT_EQ (::chmod (c.getFullPathName().toRawUTF8(), 0755), 0);
              return c;
          } },
        { "the maker folder a symlink to another user's folder",
          [] (const juce::File& s, const juce::File& c)
          {
              const auto theirs = theirFolder (s.getChildFile ("theirs"));
              // Two levels above Captures is the MIRAVOLTEKS folder, which becomes a link to
              // theirs.
              plantLink (c.getParentDirectory().getParentDirectory(), theirs);
              return theirs;
          } },
    };
    for (const auto& c : cases)
    {
        const test::ScratchFolder caseScratch;
        const auto caseData = caseScratch.path().getChildFile ("data");
        ASSERT_TRUE (caseData.createDirectory());
        // Each case gets its own scratch folder and XDG_DATA_HOME, so what one case plants cannot
        // affect the next.
        const ScopedEnvironment caseXdg ("XDG_DATA_HOME", pathOf (caseData));
        const auto mustStayEmpty =
            c.plant (caseScratch.path(), caseData.getChildFile ("MIRAVOLTEKS/Quorelle/Captures"));
        for (const auto& take : { shortAudioTake(), shortMidiTake() })
            EXPECT_EQ (test::failureText ([&] { storeCapture (take); }), "Cannot create local capture folder.")
                << c.what;
        EXPECT_EQ (entriesIn (mustStayEmpty), 0) << c.what << ": no take written there";
    }
}

TEST (CaptureFolder, ATakeIsReadableByThisUserAlone)
{
    const test::ScratchFolder data;
    const ScopedEnvironment xdg ("XDG_DATA_HOME", pathOf (data.path()));
    const auto captures = data.path().getChildFile ("MIRAVOLTEKS/Quorelle/Captures");
    // With umask 0 the modes come from the capture code alone; the old mask is put back once both
    // takes are stored.
    const auto previous = ::umask (0);
    const auto wav = storeCapture (shortAudioTake()).file;
    const auto mid = storeCapture (shortMidiTake()).file;
    ::umask (previous);

    EXPECT_EQ (modeOf (wav), 0600u);
    EXPECT_EQ (modeOf (mid), 0600u);
    EXPECT_EQ (modeOf (captures), 0700u);
    // Exactly two entries, the WAV and the MIDI take, so no temporary file was left behind.
    EXPECT_EQ (entriesIn (captures), 2) << "no temporary file left";
}
} // namespace
} // namespace quorelle
