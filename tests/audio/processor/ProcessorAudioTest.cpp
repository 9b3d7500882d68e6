// The audio thread's parts inside QuorelleProcessor: the block's phases, the
// capture controls, the timer's hand-over to the controller and the lifecycle
// calls a host makes.

#include "audio/AudioBlockDriver.h"
#include "audio/ScriptedPlayHead.h"
#include "plugin/QuorelleProcessor.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <chrono>
#include <limits>
#include <memory>

namespace quorelle::test
{
namespace
{
// Block size used both to prepare the processor and to size the fixture's buffer, so each
// processBlock call fills exactly one prepared block.
constexpr int samples = 512;


// Each test gets a fresh processor prepared at 48 kHz, with a play head whose position is present
// but has no tempo or position until a test sets them through playHead.info.
struct ProcessorFixture : testing::Test
{
    ProcessorFixture()
    {
        processor->setPlayHead (&playHead);
        processor->setRateAndBufferSizeDetails (48000.0, samples);
        processor->prepareToPlay (48000.0, samples);
        buffer.setSize (2, samples);
    }

    // Makes input bus 0 stereo; ASSERT_TRUE inside a void helper ends only the helper, not the
    // test. The caller prepares the processor again before its blocks.
    void enableSidechain()
    {
        auto layout = processor->getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        ASSERT_TRUE (processor->setBusesLayout (layout));
    }

    // Processes the shared buffer and MIDI buffer in place, so whatever a block leaves in them is
    // the next block's input unless the test rewrites it.
    void block()
    {
        processor->processBlock (buffer, midi);
    }

    // Runs the message loop (the 50 ms timer among it) until the condition holds.
    template <typename Condition>
    bool dispatchUntil (Condition condition)
    {
        // The 5 s cap turns a hand-over that never happens into a failed assertion instead of a
        // hung test. The final check decides the result, so a condition met on the last pass still
        // counts.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! condition() && std::chrono::steady_clock::now() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return condition();
    }

    std::unique_ptr<QuorelleProcessor> processor = std::make_unique<QuorelleProcessor>();
    ScriptedPlayHead playHead { juce::AudioPlayHead::PositionInfo {} };
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// One note-on at sample 0 with no preview running: the host tempo 120 is published, the block's
// MIDI buffer ends empty, the note is audible, and playTick stays at -1.
TEST_F (ProcessorFixture, ABlockSoundsLiveNotesPublishesTheTempoAndSendsNoMidi)
{
    playHead.info->setBpm (120.0);
    midi.addEvent (noteOnMessage (1, 60, 100), 0);
    block();
    EXPECT_EQ (processor->hostBpm.load(), 120.0);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_GT (buffer.getMagnitude (0, 0, samples), 0.01f);
    EXPECT_EQ (processor->exchange.playTick.load(), -1.0);

    // A tempo of 300.5 is published as 0, so the processor treats it as outside the range it
    // accepts.
    playHead.info->setBpm (300.5);
    block();
    EXPECT_EQ (processor->hostBpm.load(), 0.0);
}

TEST_F (ProcessorFixture, TheCompositionPlaysInStepWithTheHost)
{
    publishComposition (processor->exchange, fullEnsembleState (3840));
    processor->exchange.previewPlaying = true;
    ++processor->exchange.previewRequest;
    playHead.info->setIsPlaying (true);
    playHead.info->setBpm (120.0);
    playHead.info->setPpqPosition (2.0);
    block();
    // Ppq 2.0 is tick 1920, so 960 ticks per quarter. At 120 BPM and 48 kHz a quarter is 24000
    // samples, or 0.04 ticks per sample, so the 512-sample block ends at 1920 + 20.48 = 1940.48.
    EXPECT_NEAR (processor->exchange.playTick.load(), 1920.0 + samples * 0.04, 1e-6);
    EXPECT_GT (buffer.getMagnitude (0, samples), 0.0f);
}

TEST_F (ProcessorFixture, StartingACaptureStopsThePreviewAndStoppingBeforeAnyBlockDropsIt)
{
    processor->exchange.previewPlaying = true;
    processor->exchange.sourcePlaying = true;
    processor->startCapture (false);
    EXPECT_EQ (processor->captureState.load(), CaptureState::Armed);
    EXPECT_FALSE (processor->exchange.previewPlaying.load());
    EXPECT_FALSE (processor->exchange.sourcePlaying.load());

    processor->exchange.previewPlaying = true;
    processor->startCapture (true); // already armed: nothing changes
    EXPECT_TRUE (processor->exchange.previewPlaying.load());

    // stopCapture reports the state it left, Armed; since no block ran, nothing was recorded and
    // the capture goes straight back to Idle.
    EXPECT_EQ (processor->stopCapture(), CaptureState::Armed);
    EXPECT_EQ (processor->captureState.load(), CaptureState::Idle);
}

TEST_F (ProcessorFixture, ARefusedTakeReachesTheControllerAsItsFailure)
{
    processor->startCapture (true); // no host tempo and no tempo correction
    block();
    // The first block ends the take at once, flagging the missing tempo, without any stopCapture.
    ASSERT_EQ (processor->captureState.load(), CaptureState::Finished);
    EXPECT_EQ (processor->captureFlags.load(), captureFlag::noMidiBpm);
    // Two waits: first the timer takes the finished capture back to Idle, then the controller
    // stops being busy and publishes its failure detail.
    ASSERT_TRUE (dispatchUntil ([&] { return processor->captureState.load() == CaptureState::Idle; }));
    ASSERT_TRUE (dispatchUntil (
        [&]
        {
            const auto snapshot = processor->controller.snapshot();
            return ! snapshot.busy && snapshot.detail.isNotEmpty();
        }));
    const auto snapshot = processor->controller.snapshot();
    EXPECT_EQ (snapshot.status, "Action failed. Previous source and result kept.");
    EXPECT_EQ (snapshot.detail, "Capture needs a valid host/manual BPM and continuous finite input. Previous source "
                                "kept; confirm BPM or record a shorter take.");
}

TEST_F (ProcessorFixture, TheSidechainIsRecordedBeforeTheOutputIsCleared)
{
    enableSidechain();
    processor->prepareToPlay (48000.0, samples);
    processor->startCapture (false);
    // The channels hold 0.5 and 0.25, so a recorded sample is their mean, 0.375. The NaN on
    // channel 1 at sample 9 records as 0 and makes the whole take refused.
    for (int i = 0; i < samples; ++i)
    {
        buffer.setSample (0, i, 0.5f);
        buffer.setSample (1, i, i == 9 ? std::numeric_limits<float>::quiet_NaN() : 0.25f);
    }
    block();
    // The block after stopping adds nothing: the take still holds only the first block's 512
    // samples.
    processor->stopCapture();
    block();
    // The test takes the take itself; its message loop is not running, so the timer is not.
    const auto handOff = processor->capture.collect();
    ASSERT_TRUE (handOff.has_value());
    EXPECT_TRUE (handOff->refused); // the NaN
    ASSERT_EQ (handOff->take.audio.size(), static_cast<std::size_t> (samples));
    EXPECT_EQ (handOff->take.audio[0], 0.375f);
    EXPECT_EQ (handOff->take.audio[9], 0.0f);
    // The buffer carried the sidechain in; after both blocks every sample in it is finite, so the
    // NaN did not reach the output.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
}

TEST_F (ProcessorFixture, PreparingAndReleasingLeaveAFinishedTakeToTheTimer)
{
    processor->startCapture (false);
    block();
    processor->stopCapture();
    block();
    ASSERT_EQ (processor->captureState.load(), CaptureState::Finished);
    // Neither re-preparing at another rate nor releasing discards a finished take; it stays
    // Finished with its 512 samples for the timer to collect.
    processor->prepareToPlay (44100.0, samples);
    processor->releaseResources();
    EXPECT_EQ (processor->captureState.load(), CaptureState::Finished);
    const auto handOff = processor->capture.collect();
    ASSERT_TRUE (handOff.has_value());
    EXPECT_EQ (handOff->take.audio.size(), static_cast<std::size_t> (samples));

    processor->exchange.previewPlaying = true;
    processor->exchange.sourcePlaying = true;
    processor->startCapture (true);
    // Releasing while only armed drops the capture back to Idle, with preview and source playback
    // left off.
    processor->releaseResources();
    EXPECT_EQ (processor->captureState.load(), CaptureState::Idle);
    EXPECT_FALSE (processor->exchange.previewPlaying.load());
    EXPECT_FALSE (processor->exchange.sourcePlaying.load());
}

} // namespace
} // namespace quorelle::test
