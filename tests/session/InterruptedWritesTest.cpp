// Files that land in a musician's folders are complete or absent. These tests
// run the writers in a child process and break them from outside: a file-size
// limit that makes the disk "full" part-way, and SIGKILL at random moments.
// Each target must then hold its old bytes or the new ones, never a part.

#include "session/CaptureFiles.h"
#include "engine/output/MidiWriter.h"
#include "session/CheckedFileReplacement.h"
#include "session/DragCache.h"
#include "session/ReproducibilityReport.h"
#include "support/ComposedSessions.h"
#include "support/RandomDraw.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace quorelle
{
namespace
{
// Runs `body` in a child process whose files may grow to `fileSizeLimit` bytes
// at most (0 for no limit); returns the message it failed with, or "" for
// success, as the child reports it through a pipe.
std::string failureInChild (std::size_t fileSizeLimit, const std::function<void()>& body)
{
    int channel[2];
    if (::pipe (channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close (channel[0]);
        // Past the limit a write fails with EFBIG instead of ending the process.
        ::signal (SIGXFSZ, SIG_IGN);
        if (fileSizeLimit > 0)
        {
            const rlimit limit { fileSizeLimit, fileSizeLimit };
            ::setrlimit (RLIMIT_FSIZE, &limit);
        }
        std::string message;
        try
        {
            body();
        }
        catch (const std::exception& failure)
        {
            message = failure.what();
        }
        [[maybe_unused]] const auto written = ::write (channel[1], message.data(), message.size());
        ::_exit (0);
    }
    ::close (channel[1]);
    std::string message;
    char buffer[256];
    for (ssize_t n; (n = ::read (channel[0], buffer, sizeof (buffer))) > 0;)
        message.append (buffer, static_cast<std::size_t> (n));
    ::close (channel[0]);
    int status = 0;
    ::waitpid (child, &status, 0);
    EXPECT_TRUE (WIFEXITED (status)) << "the child ended by signal " << WTERMSIG (status);
    return message;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::MemoryBlock bytesOf (const std::string& text)
{
    return { text.data(), text.size() };
}

CaptureRecording audioTake (std::size_t samples, float level)
{
    CaptureRecording take;
    take.sampleRate = 48000.0;
    take.audio.assign (samples, level);
    return take;
}

CaptureRecording midiTake (int notes)
{
    CaptureRecording take;
    take.midiRouting = true;
    take.sampleRate = 48000.0;
    take.bpm = 120.0;
    take.audio.assign (48000 * 4, 0.0f);
    for (int i = 0; i < notes; ++i)
    {
        auto on = juce::MidiMessage::noteOn (1, 40 + i % 40, static_cast<juce::uint8> (100));
        on.setTimeStamp (i * 0.01);
        take.midi.push_back (on);
    }
    return take;
}

std::size_t temporaryFilesIn (const juce::File& folder)
{
    return static_cast<std::size_t> (folder.findChildFiles (juce::File::findFiles, false, "*_temp*").size());
}

class InterruptedWrites : public ::testing::Test
{
protected:
    test::ScratchFolder scratch;
    // The scratch folder as the capture writer takes its folder: by descriptor.
    FileDescriptor folder { ::open (scratch.path().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
    juce::File target (const char* name) const { return scratch.path().getChildFile (name); }
};

TEST_F (InterruptedWrites, AFullDiskKeepsTheOldFileAndReportsTheWriter)
{
    const auto& session = test::composedLoopSession (3);
    const std::string oldBytes = "the previous version";
    constexpr std::size_t limit = 512;

    const auto report = target ("Quorelle_session.json");
    ASSERT_TRUE (report.replaceWithText (oldBytes));
    const auto text = reproducibilityReportText (session);
    ASSERT_GT (text.size(), limit);
    EXPECT_EQ (failureInChild (limit, [&] { writeReportFile (text, report); }), reportWriteFailedMessage);

    const auto wav = target ("take.wav");
    ASSERT_TRUE (wav.replaceWithText (oldBytes));
    // Larger than the write buffer, so the write itself fails.
    EXPECT_EQ (failureInChild (limit, [&] { writeCaptureFile (audioTake (48000, 0.5f), folder.get(), "take.wav"); }),
               "WAV capture write failed.");
    EXPECT_EQ (failureInChild (limit, [&] { writeCaptureFile (audioTake (1000, 0.5f), folder.get(), "take.wav"); }),
               "WAV capture write failed.")
        << "smaller than the buffer: the flush fails";

    const auto mid = target ("take.mid");
    ASSERT_TRUE (mid.replaceWithText (oldBytes));
    EXPECT_EQ (failureInChild (limit, [&] { writeCaptureFile (midiTake (200), folder.get(), "take.mid"); }),
               "Cannot save MIDI capture.");

    const auto cache = target ("cache");
    const auto dragName = cache.getChildFile (dragCacheFileName (session.composition.id, allRoles));
    ASSERT_TRUE (cache.createDirectory());
    ::chmod (cache.getFullPathName().toRawUTF8(), 0700);
    ASSERT_TRUE (dragName.replaceWithText (oldBytes));
    const auto dragFailure =
        failureInChild (limit, [&] { refreshDragCache (session, cache, [] { return false; }, std::time (nullptr)); });
    EXPECT_TRUE (dragFailure == "MIDI could not be flushed." || dragFailure == "MIDI serialization failed.") << dragFailure;

    const auto exported = target ("export.mid");
    ASSERT_TRUE (exported.replaceWithText (oldBytes));
    EXPECT_EQ (failureInChild (limit, [&] { writeMidiFile (session, exported, allRoles); }), "MIDI could not be flushed.");

    for (const auto& file : { report, wav, mid, dragName, exported })
        EXPECT_EQ (bytesOf (file), bytesOf (oldBytes)) << file.getFileName();
    EXPECT_EQ (temporaryFilesIn (scratch.path()), 0u);
    EXPECT_EQ (temporaryFilesIn (cache), 0u);

    // Without the limit the same writers succeed.
    EXPECT_EQ (failureInChild (0, [&] { writeReportFile (text, report); }), "");
    EXPECT_EQ (bytesOf (report), bytesOf (text));
}

// Starts a child that runs `writeOnce` with 0, 1, 0, 1, ... until it is killed
// after a random delay, again and again; after each kill `check` looks at the
// target.
void killAtRandomMoments (std::uint64_t seed, int kills, const std::function<void (int)>& writeOnce,
                          const std::function<void()>& check)
{
    test::Draw draw (seed);
    for (int k = 0; k < kills; ++k)
    {
        const pid_t child = ::fork();
        if (child == 0)
        {
            for (int round = 0;; ++round)
            {
                try
                {
                    writeOnce (round % 2);
                }
                catch (...)
                {
                    ::_exit (2);
                }
            }
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200 + draw.below (30000)));
        ::kill (child, SIGKILL);
        int status = 0;
        ::waitpid (child, &status, 0);
        ASSERT_TRUE (WIFSIGNALED (status)) << "the writer stopped by itself: " << WEXITSTATUS (status);
        check();
    }
}

TEST_F (InterruptedWrites, AKilledWriterLeavesTheOldOrTheNewFile)
{
    const auto& session = test::composedLoopSession (3);

    // The report, between two versions.
    const auto report = target ("Quorelle_session.json");
    const std::string texts[] = { reproducibilityReportText (session),
                                  reproducibilityReportText (test::composedLoopSession (1)) };
    writeReportFile (texts[1], report);
    killAtRandomMoments (
        0x5eed0001, 12, [&] (int which) { writeReportFile (texts[which], report); },
        [&]
        {
            const auto now = bytesOf (report);
            EXPECT_TRUE (now == bytesOf (texts[0]) || now == bytesOf (texts[1])) << now.getSize() << " bytes";
        });

    // A capture, between two takes.
    const auto take = target ("capture.wav");
    const CaptureRecording takes[] = { audioTake (96000, 0.25f), audioTake (48000, -0.5f) };
    juce::MemoryBlock expected[2];
    for (int i = 0; i < 2; ++i)
    {
        writeCaptureFile (takes[i], folder.get(), "capture.wav");
        expected[i] = bytesOf (take);
    }
    killAtRandomMoments (
        0x5eed0002, 12, [&] (int which) { writeCaptureFile (takes[which], folder.get(), "capture.wav"); },
        [&]
        {
            const auto now = bytesOf (take);
            EXPECT_TRUE (now == expected[0] || now == expected[1]) << now.getSize() << " bytes";
        });

    // The drag files, each spoiled and written again.
    const auto cache = target ("cache");
    const auto files = refreshDragCache (session, cache, [] { return false; }, std::time (nullptr));
    ASSERT_TRUE (files.has_value());
    std::vector<juce::MemoryBlock> good;
    for (const auto& file : *files)
        good.push_back (bytesOf (file));
    const juce::MemoryBlock spoiled ("spoiled", 7);
    killAtRandomMoments (
        0x5eed0003, 12,
        [&] (int which)
        {
            if (which == 0)
                for (const auto& file : *files)
                    replaceFileContent (file, spoiled.getData(), spoiled.getSize());
            else
                refreshDragCache (session, cache, [] { return false; }, std::time (nullptr));
        },
        [&]
        {
            for (std::size_t i = 0; i < files->size(); ++i)
            {
                const auto now = bytesOf ((*files)[i]);
                EXPECT_TRUE (now == good[i] || now == spoiled) << i << ": " << now.getSize() << " bytes";
            }
        });
}

} // namespace
} // namespace quorelle
