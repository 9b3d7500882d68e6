// The audio thread against everything that touches it from elsewhere: the
// worker publishing compositions and source audio, the timer collecting takes
// and arming new ones, the editor starting, switching and muting the preview
// and reading the play positions. Run under ThreadSanitizer by
// scripts/test-threads.sh; in the plain build it checks the output stays sound.
// The blocks go on until the other threads have done what the test needs of
// them (on a busy machine they may get little time while the blocks run), up
// to a deadline that only a thread that never gets there reaches.

#include "audio/AudioBlockDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace quorelle::test
{
namespace
{
constexpr int minimumBlocks = 3000;
constexpr int stressBlockSize = 128;
constexpr auto stressDeadline = std::chrono::seconds (120);

TEST (AudioThreadStressTest, BlocksRunCleanlyWhileWorkerTimerAndEditorAct)
{
    AudioBlockDriver driver (48000.0);
    driver.hostPlaying (0.0);
    const auto first = fullEnsembleState (3840);
    const auto second = compositionState ({ { 0, 960, 60, 0 }, { 480, 1920, 64, 1 }, { 100, 3000, 67, 2 } }, 1920);
    const auto audio = sourceAudioState (std::vector<float> (20000, 0.25f));
    const auto noAudio = SessionState {};

    std::atomic<int> ready { 0 };
    std::atomic<bool> done { false };
    auto startTogether = [&]
    {
        ready.fetch_add (1);
        while (ready.load() < 4)
        {
        }
    };
    std::atomic<int> publications { 0 };
    std::atomic<int> takes { 0 };

    std::thread worker (
        [&]
        {
            startTogether();
            for (int i = 0; ! done.load(); ++i)
            {
                publishComposition (*driver.exchange, i % 2 == 0 ? first : second);
                publishSourceAudio (*driver.exchange, i % 3 == 0 ? noAudio : audio);
                publications.fetch_add (1);
            }
        });
    std::thread timer (
        [&]
        {
            startTogether();
            RecordingReceiver receiver;
            for (int i = 0; ! done.load(); ++i)
            {
                if (handOverFinishedTake (driver.capture, receiver))
                    takes.fetch_add (1);
                driver.capture.start (i % 2 == 0, 120.0);
                if (i % 50 == 49)
                    driver.capture.stop();
                receiver.takes.clear();
            }
        });
    std::thread editor (
        [&]
        {
            startTogether();
            double lastTick = 0.0;
            for (int i = 0; ! done.load(); ++i)
            {
                driver.exchange->previewPlaying.exchange (i % 7 != 0);
                driver.exchange->sourcePlaying.exchange (i % 5 != 0);
                driver.exchange->previewRole.exchange (i % 11 == 0 ? 1 : -1);
                driver.exchange->roleMask.exchange (i % 3 == 0 ? 5 : 7);
                if (i % 13 == 0)
                    driver.exchange->previewRequest.fetch_add (1);
                driver.roleLevels[i % 3].store (static_cast<float> (i % 10) / 10.0f);
                lastTick = driver.exchange->playTick.load (std::memory_order_relaxed);
                (void) driver.exchange->sourcePosition.load (std::memory_order_relaxed);
                (void) driver.capture.state();
                (void) driver.capture.flags();
                (void) driver.hostBpm.load();
            }
            EXPECT_TRUE (std::isfinite (lastTick));
        });

    startTogether();
    juce::AudioBuffer<float> output (2, stressBlockSize);
    juce::AudioBuffer<float> sidechain (2, stressBlockSize);
    sidechain.clear();
    juce::MidiBuffer midi;
    bool sound = true;
    int b = 0;
    const auto until = std::chrono::steady_clock::now() + stressDeadline;
    const auto othersDone = [&] { return publications.load() > 0 && takes.load() > 0; };
    for (; b < minimumBlocks || ! othersDone(); ++b)
    {
        if (std::chrono::steady_clock::now() > until)
            break;
        if (b % 4 == 0)
            midi.addEvent (noteOnMessage (1 + b % 16, 40 + b % 50, 100), b % stressBlockSize);
        driver.process (output, midi, &sidechain);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < stressBlockSize; ++i)
                sound = sound && std::isfinite (output.getSample (c, i)) && std::abs (output.getSample (c, i)) <= 1.0f;
        driver.position.ppq += driver.quartersPerBlock (stressBlockSize);
    }
    done = true;
    worker.join();
    timer.join();
    editor.join();
    EXPECT_TRUE (sound);
    EXPECT_TRUE (othersDone()) << "after " << b << " blocks in " << stressDeadline.count()
                               << " s: " << publications.load() << " publications, " << takes.load()
                               << " takes handed over";
}

} // namespace
} // namespace quorelle::test
