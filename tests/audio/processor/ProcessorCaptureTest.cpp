// A capture through QuorelleProcessor as a host drives it: the buffer made
// ready at arming for the rate the host prepared, and a MIDI take whose host
// meters the import would refuse reaching the session with the last good one.

#include "audio/CaptureTestSupport.h"
#include "audio/ScriptedPlayHead.h"
#include "plugin/QuorelleProcessor.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <chrono>
#include <limits>
#include <memory>
#include <vector>

namespace quorelle::test
{
namespace
{
constexpr int samples = 512;

long minorFaultsOfThisThread()
{
    rusage usage {};
    ::getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct CaptureThroughProcessor : testing::Test
{
    CaptureThroughProcessor()
    {
        processor->setPlayHead (&playHead);
        prepare (48000.0);
        buffer.setSize (2, samples);
    }

    void prepare (double rate)
    {
        sampleRate = rate;
        processor->setRateAndBufferSizeDetails (rate, samples);
        processor->prepareToPlay (rate, samples);
    }

    // One block; a playing host moves on by the block's quarters.
    void block()
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
        midi.clear();
        if (playHead.info->getIsPlaying())
            playHead.info->setPpqPosition (*playHead.info->getPpqPosition() + samples * 120.0 / (sampleRate * 60.0));
    }

    // Runs the message loop (the 50 ms timer among it) until the condition holds.
    template <typename Condition>
    bool dispatchUntil (Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (! condition() && std::chrono::steady_clock::now() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return condition();
    }

    std::unique_ptr<QuorelleProcessor> processor = std::make_unique<QuorelleProcessor>();
    ScriptedPlayHead playHead { juce::AudioPlayHead::PositionInfo {} };
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double sampleRate = 48000.0;
};

// Without the write-through at arming the take would fault once per fresh
// page of the buffer, over 2800 times at 96 kHz. The short take at 8 kHz first
// runs every step of the recording once, so only the buffer's pages are new.
TEST_F (CaptureThroughProcessor, ATakeAtThePreparedRateMeetsNoFreshPageAndRunsThirtySeconds)
{
    prepare (8000.0);
    processor->startCapture (false);
    block();
    block();
    processor->stopCapture();
    block();
    ASSERT_TRUE (processor->capture.collect().has_value());

    prepare (96000.0);
    processor->startCapture (false); // armed just now: recording starts with the next block
    ASSERT_EQ (processor->captureState.load(), CaptureState::Armed);
    const auto faultsBefore = minorFaultsOfThisThread();
    int blocks = 0;
    do
    {
        block();
        ++blocks;
    } while (processor->captureState.load() == CaptureState::Recording && blocks < 10000);
    const auto faults = minorFaultsOfThisThread() - faultsBefore;

    EXPECT_EQ (processor->captureState.load(), CaptureState::Finished);
    const auto handOff = processor->capture.collect();
    ASSERT_TRUE (handOff.has_value());
    EXPECT_FALSE (handOff->refused);
    EXPECT_EQ (handOff->take.audio.size(), 2'880'000u); // 30 s at 96 kHz
    EXPECT_EQ (handOff->take.sampleRate, 96000.0);
    EXPECT_EQ (faults, 0) << "over " << blocks << " blocks";
}

struct HostMeter
{
    int numerator;
    int denominator;
};

// The take is stored and imported by the controller: its analysis carries the
// meters the host gave that a MIDI file can hold, and the timer, which turns
// each recorded meter into a meta event, finishes.
TEST_F (CaptureThroughProcessor, AMidiTakeKeepsTheLastGoodMeterOfTheHostAndImports)
{
    const ScratchFolder data;
    const ScopedEnvironment xdg ("XDG_DATA_HOME", data.path().getFullPathName().toStdString());
    constexpr auto most = std::numeric_limits<int>::max();
    const std::vector<HostMeter> hostMeters = {
        { 3, 4 },    { 0, 4 },    { 33, 4 }, { 4, 0 }, { 4, 3 },       { 4, 64 }, { 4, (1 << 30) + 1 },
        { 4, most }, { most, 4 }, { 3, 4 },  { 7, 8 }, { 4, 1 << 30 }, { 4, -2 },
    };
    playHead.info->setBpm (120.0);
    playHead.info->setPpqPosition (0.0);
    playHead.info->setIsPlaying (true);
    processor->startCapture (true);
    for (std::size_t i = 0; i < hostMeters.size(); ++i)
    {
        playHead.info->setTimeSignature (
            juce::AudioPlayHead::TimeSignature { hostMeters[i].numerator, hostMeters[i].denominator });
        if (i == 0)
            midi.addEvent (noteOnMessage (1, 60, 100), 10);
        if (i + 1 == hostMeters.size())
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 20);
        block();
    }
    processor->stopCapture();
    block();
    ASSERT_EQ (processor->captureState.load(), CaptureState::Finished);
    EXPECT_EQ (processor->captureFlags.load(), 0);

    ASSERT_TRUE (dispatchUntil (
        [&]
        {
            const auto snapshot = processor->controller.snapshot();
            return ! snapshot.busy && (! snapshot.state->sources.empty() || snapshot.detail.isNotEmpty());
        }));
    const auto snapshot = processor->controller.snapshot();
    ASSERT_EQ (snapshot.state->sources.size(), 1u) << snapshot.detail;
    EXPECT_EQ (snapshot.status, "Capture imported from routed input. Check analysis, then Generate.");
    std::vector<std::pair<std::int64_t, HostMeter>> meters;
    for (const auto& event : snapshot.state->sources.front().metadata)
    {
        if (! event.message.isTimeSignatureMetaEvent())
            continue;
        HostMeter meter {};
        event.message.getTimeSignatureInfo (meter.numerator, meter.denominator);
        meters.emplace_back (event.tick, meter);
    }
    // At 120 BPM and 48 kHz a block of 512 samples is 20.48 ticks: the 7/8 came
    // with the eleventh block, at 204.8 ticks, which the file holds as 205.
    ASSERT_EQ (meters.size(), 2u);
    EXPECT_EQ (meters[0].first, 0);
    EXPECT_EQ (meters[0].second.numerator, 3);
    EXPECT_EQ (meters[0].second.denominator, 4);
    EXPECT_EQ (meters[1].first, 205);
    EXPECT_EQ (meters[1].second.numerator, 7);
    EXPECT_EQ (meters[1].second.denominator, 8);
    EXPECT_EQ (snapshot.state->analysis.meterNumerator, 3);
    EXPECT_EQ (snapshot.state->analysis.meterDenominator, 4);
}

} // namespace
} // namespace quorelle::test
