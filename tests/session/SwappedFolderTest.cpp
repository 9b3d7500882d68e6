// A folder on the way to a per-user folder that another user's group may write
// (as a umask of 002 leaves it) passes the check; a member of that group can
// then swap a folder below it for a symlink to a folder of their own. These
// tests stage that swap as the other user, at the moment between the check and
// the write (or between the write and the read back), and look where the files
// went.

#include "session/CaptureFiles.h"
#include "session/DragCache.h"
#include "session/DragCacheFolder.h"
#include "support/ComposedSessions.h"
#include "support/FailureText.h"
#include "support/OtherUser.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace quorelle
{
namespace
{
using test::ScopedEnvironment;

std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

int entriesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}

CaptureRecording midiTakeOf (int note)
{
    CaptureRecording take;
    take.midiRouting = true;
    take.sampleRate = 48000.0;
    take.bpm = 120.0;
    take.audio.assign (48000, 0.0f);
    take.midi.push_back (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)));
    return take;
}

// A user whose data and cache folders lie in a scratch folder the other user
// may pass through, each with a maker folder the other user's group may
// write, and a folder of the other user's beside them.
class SwappedFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (test::runsAsRoot());
        ASSERT_EQ (::chmod (scratch.path().getFullPathName().toRawUTF8(), 0755), 0);
        for (const auto& base : { data, cache })
        {
            ASSERT_TRUE (test::makeFolderOf (base, 0755, ::geteuid(), ::getegid()));
            ASSERT_TRUE (test::makeFolderTheOtherUsersGroupMayWrite (base.getChildFile ("MIRAVOLTEKS")));
        }
        ASSERT_TRUE (test::makeOtherUsersFolder (theirs));
    }

    // The other user moves <base>/MIRAVOLTEKS/Quorelle aside (to Quorelle.moved)
    // and links the name to their own folder.
    std::string swapQuorelleFolder (const juce::File& base) const
    {
        const auto maker = base.getChildFile ("MIRAVOLTEKS");
        return test::swapForLinkAsOtherUser (maker.getChildFile ("Quorelle"), maker.getChildFile ("Quorelle.moved"),
                                             theirs);
    }

    test::ScratchFolder scratch;
    juce::File data = scratch.path().getChildFile ("data");
    juce::File cache = scratch.path().getChildFile ("cache");
    juce::File theirs = scratch.path().getChildFile ("theirs");
    ScopedEnvironment dataVariable { "XDG_DATA_HOME", pathOf (data) };
    ScopedEnvironment cacheVariable { "XDG_CACHE_HOME", pathOf (cache) };
    ScopedEnvironment runtimeVariable { "XDG_RUNTIME_DIR", std::nullopt };
};

TEST_F (SwappedFolder, ATakeLandsInTheCaptureFolderCheckedNotWhereTheSwapLeads)
{
    const auto theirCaptures = theirs.getChildFile ("Captures");
    ASSERT_TRUE (test::makeOtherUsersFolder (theirCaptures));

    std::string swap = "not made";
    const auto stored = storeCapture (midiTakeOf (60), [&] { swap = swapQuorelleFolder (data); });
    ASSERT_EQ (swap, "");

    EXPECT_EQ (entriesIn (theirCaptures), 0) << "nothing landed in the other user's folder";
    const auto checked = data.getChildFile ("MIRAVOLTEKS/Quorelle.moved/Captures");
    EXPECT_TRUE (checked.getChildFile (stored.file.getFileName()).existsAsFile())
        << "the take is in the folder checked";
    EXPECT_EQ (entriesIn (checked), 1) << "with no temporary file beside it";
    EXPECT_EQ (stored.file,
               data.getChildFile ("MIRAVOLTEKS/Quorelle/Captures").getChildFile (stored.file.getFileName()))
        << "the path the session keeps is the capture folder's as ever";

    EXPECT_EQ (test::failureText ([] { storeCapture (midiTakeOf (62)); }), "Cannot create local capture folder.")
        << "the next take finds the link";
    EXPECT_EQ (entriesIn (theirCaptures), 0);
}

TEST_F (SwappedFolder, ATakeReadBackThroughASwappedFolderIsRefused)
{
    const auto stored = storeCapture (midiTakeOf (60));
    EXPECT_EQ (test::failureText ([&] { capturedSession ({}, stored, 120.0, 0.0, {}, SessionEngine::standard()); }), "")
        << "read back as written, the take is adopted";

    // A take of the other user's own under the same name where the swap leads.
    const auto theirCaptures = theirs.getChildFile ("Captures");
    ASSERT_TRUE (test::makeOtherUsersFolder (theirCaptures));
    const auto planted = theirCaptures.getChildFile (stored.file.getFileName());
    {
        juce::FileOutputStream stream (planted);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (buildCaptureMidiFile (midiTakeOf (72)).writeTo (stream, 1));
    }
    ASSERT_EQ (::chown (planted.getFullPathName().toRawUTF8(), test::otherUserId, test::otherGroupId), 0);
    ASSERT_EQ (swapQuorelleFolder (data), "");

    EXPECT_EQ (test::failureText ([&] { capturedSession ({}, stored, 120.0, 0.0, {}, SessionEngine::standard()); }),
               "Cannot commit local capture.");
    EXPECT_TRUE (data.getChildFile ("MIRAVOLTEKS/Quorelle.moved/Captures")
                     .getChildFile (stored.file.getFileName())
                     .existsAsFile())
        << "the take stays where it was written";
}

TEST_F (SwappedFolder, DragFilesLandInTheCacheFolderCheckedNotWhereTheSwapLeads)
{
    const auto theirMidi = theirs.getChildFile ("MIDI");
    ASSERT_TRUE (test::makeOtherUsersFolder (theirMidi));

    // The refresh asks whether the commit went stale before each file, after
    // the folder was checked: the first question is the moment to swap.
    std::optional<std::string> swap;
    const auto files = refreshDragCache (test::composedLoopSession (3),
                                         [&]
                                         {
                                             if (! swap)
                                                 swap = swapQuorelleFolder (cache);
                                             return false;
                                         });
    ASSERT_EQ (swap, std::string());
    ASSERT_TRUE (files.has_value());

    EXPECT_EQ (entriesIn (theirMidi), 0) << "nothing landed in the other user's folder";
    EXPECT_EQ (entriesIn (cache.getChildFile ("MIRAVOLTEKS/Quorelle.moved/MIDI")), 4)
        << "the whole set and three roles in the folder checked, with no temporary file";

    EXPECT_EQ (test::failureText ([] { refreshDragCache (test::composedLoopSession (2), [] { return false; }); }),
               dragCachePrepareMessage)
        << "the next refresh finds the link";
    EXPECT_EQ (entriesIn (theirMidi), 0);
}

} // namespace
} // namespace quorelle
