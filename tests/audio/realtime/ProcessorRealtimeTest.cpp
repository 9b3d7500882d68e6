// The counting harness around QuorelleProcessor::processBlock itself, as a
// host calls it: every phase of the block, in every state of the preview and
// the capture, with the worker and the timer running on their own threads.

#include "RealtimeCounters.h"
#include "audio/AudioBlockDriver.h"
#include "audio/ScriptedPlayHead.h"
#include "plugin/QuorelleProcessor.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <functional>
#include <string>
#include <limits>
#include <memory>

namespace quorelle::test
{
namespace
{
// Each scenario runs this many blocks: 300 × 512 samples at 48 kHz is 3.2 seconds, so the events
// that recur every 40 or 50 blocks happen several times.
constexpr int processorBlocks = 300;
constexpr int processorBlockSize = 512;


// Owns one processor prepared for stereo input and a scripted play head, and feeds it blocks
// through run. The buffer and midi persist from block to block, so whatever a between callback
// writes into them is what the next processBlock sees.
struct ProcessorRig
{
    explicit ProcessorRig (double sampleRate = 48000.0)
        : processor (std::make_unique<QuorelleProcessor>()), rate (sampleRate)
    {
        auto layout = processor->getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        // The layout is set before prepareToPlay so the processor prepares for two input channels,
        // matching the two-channel buffer sized below.
        EXPECT_TRUE (processor->setBusesLayout (layout));
        processor->setPlayHead (&playHead);
        processor->setRateAndBufferSizeDetails (sampleRate, processorBlockSize);
        processor->prepareToPlay (sampleRate, processorBlockSize);
        buffer.setSize (2, processorBlockSize);
        midi.ensureSize (64 * 1024);
        // The play head starts at 120 BPM, at position zero, in 4/4; scenarios only switch playing
        // on and sometimes move the position.
        playHead.info->setBpm (120.0);
        playHead.info->setPpqPosition (0.0);
        playHead.info->setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    }

    // releaseResources pairs with the prepareToPlay in the constructor and runs while the
    // processor still exists.
    ~ProcessorRig() { processor->releaseResources(); }

    void playing (bool on) { playHead.info->setIsPlaying (on); }

    // Counts only the processBlock call of each block and sums those counts over all blocks; the
    // clearing, the scenario's changes, the play-head step and the message loop run outside the
    // counting scope.
    RealtimeCounts run (const std::function<void (ProcessorRig&, int)>& between)
    {
        RealtimeCounts total;
        for (int i = 0; i < processorBlocks; ++i)
        {
            // Clearing comes before between, so samples a scenario injects (such as a NaN) reach
            // this block; the buffer left after the last block is what the test checks.
            buffer.clear();
            if (between)
                between (*this, i);
            // The counters are reset per block, so each block's counts are added to the total
            // exactly once.
            resetRealtimeCounts();
            {
                // Only this thread is marked as counting, so work done on the worker and timer
                // threads is not charged to processBlock.
                const CountingScope counting;
                processor->processBlock (buffer, midi);
            }
            total += realtimeCounts();
            // The OR keeps every failure bit any block raised, even if a later block clears it.
            flagsSeen |= processor->captureFlags.load();
            recorded = recorded || processor->captureState.load() == CaptureState::Recording;
            // Advancing by the block's length in quarter notes keeps a playing transport moving:
            // 512 × 120 / (48000 × 60) ≈ 0.0213 quarters per block. The 120 matches the tempo set
            // in the constructor.
            if (playHead.info->getIsPlaying())
                playHead.info->setPpqPosition (*playHead.info->getPpqPosition() +
                                              processorBlockSize * 120.0 / (rate * 60.0));
            // The message thread's own work between blocks: the capture timer among it.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        }
        return total;
    }

    // Publishes the full ensemble, sets the preview playing and bumps previewRequest so the
    // processor sees a new request.
    void playEnsemble()
    {
        publishComposition (processor->exchange, fullEnsembleState());
        processor->exchange.previewPlaying = true;
        ++processor->exchange.previewRequest;
    }

    std::unique_ptr<QuorelleProcessor> processor;
    double rate;
    ScriptedPlayHead playHead { juce::AudioPlayHead::PositionInfo {} };
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::int32_t flagsSeen = 0; // every failure bit some block left set
    bool recorded = false;      // some block ran with a take recording
};

// A null setUp or between is skipped. With expectedFlags left at zero, any failure bit fails the
// scenario.
struct ProcessorScenario
{
    const char* name;
    double rate;
    std::function<void (ProcessorRig&)> setUp;
    std::function<void (ProcessorRig&, int)> between;
    std::int32_t expectedFlags = 0; // the failure bits the scenario must have caused
};

// Spreads count aftertouch events evenly across one block: with 5000, event e lands at sample e ×
// 512 / 5000, so event 4999 lands at 511 and several events share a sample. Pressure cycles 0 to
// 127.
juce::MidiBuffer manyEvents (int count)
{
    juce::MidiBuffer midi;
    for (int e = 0; e < count; ++e)
        midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, e % 128), e * processorBlockSize / count);
    return midi;
}

const ProcessorScenario processorScenarios[] = {
    { "preview off", 48000.0, nullptr, nullptr },
    { "free-running", 48000.0, [] (ProcessorRig& r) { r.playEnsemble(); }, nullptr },
    { "synced", 48000.0,
      [] (ProcessorRig& r)
      {
          r.playing (true);
          r.playEnsemble();
      },
      nullptr },
    { "resync after a jump", 48000.0,
      [] (ProcessorRig& r)
      {
          r.playing (true);
          r.playEnsemble();
      },
      [] (ProcessorRig& r, int i)
      {
          // Every tenth block the position jumps to (i % 7) × 1.37 − 1.0, ranging from −1.0 to
          // 7.22: block 9 goes to 1.74 and block 49 to −1.0.
          if (i % 10 == 9)
              r.playHead.info->setPpqPosition ((i % 7) * 1.37 - 1.0);
      } },
    { "mask change", 48000.0,
      [] (ProcessorRig& r)
      {
          r.playing (true);
          r.playEnsemble();
      },
      [] (ProcessorRig& r, int i)
      {
          // The mask cycles 7, 5, 2 every three blocks, and the role is 2 every fourth block and
          // −1 otherwise, so the pattern repeats every twelve blocks.
          r.processor->exchange.roleMask = i % 3 == 0 ? 7 : (i % 3 == 1 ? 5 : 2);
          r.processor->exchange.previewRole = i % 4 == 0 ? 2 : -1;
      } },
    { "25 live notes", 48000.0, nullptr,
      [] (ProcessorRig& r, int)
      {
          // Twenty-five note-ons on channels 1 to 16, wrapping around, with notes 30 to 102 in
          // steps of 3 at samples 0 to 168. Controller 123 (All Notes Off) follows on channel 2 at
          // sample 400.
          for (int note = 0; note < 25; ++note)
              r.midi.addEvent (noteOnMessage (1 + note % 16, 30 + note * 3, 100), note * 7);
          r.midi.addEvent (juce::MidiMessage::controllerEvent (2, 123, 0), 400);
      } },
    { "source audio", 48000.0,
      [] (ProcessorRig& r)
      {
          // A sawtooth with a period of 50 samples, rising from −0.5 to 0.48.
          std::vector<float> samples (40000);
          for (std::size_t i = 0; i < samples.size(); ++i)
              samples[i] = static_cast<float> (i % 50) / 50.0f - 0.5f;
          publishSourceAudio (r.processor->exchange, sourceAudioState (samples));
          r.processor->exchange.sourcePlaying = true;
      },
      nullptr },
    { "recording MIDI with 5000-event blocks", 48000.0,
      [] (ProcessorRig& r)
      {
          r.playing (true);
          r.processor->startCapture (true);
      },
      [] (ProcessorRig& r, int i)
      {
          // Built once, on the first call, and copied into rig.midi before each counted block.
          static const auto events = manyEvents (5000);
          r.midi = events;
          // Stops every 40th block; the check below restarts only once the state has gone back to
          // Idle.
          if (i % 40 == 39)
              r.processor->stopCapture();
          if (r.processor->captureState.load() == CaptureState::Idle)
              r.processor->startCapture (true);
      },
      captureFlag::tooManyBlockEvents },
    { "recording NaN samples", 48000.0, [] (ProcessorRig& r) { r.processor->startCapture (false); },
      [] (ProcessorRig& r, int i)
      {
          // One NaN per block, alternating between the two channels, at sample i % 512.
          r.buffer.setSample (i % 2, i % processorBlockSize, std::numeric_limits<float>::quiet_NaN());
          if (i % 40 == 39)
              r.processor->stopCapture();
          if (r.processor->captureState.load() == CaptureState::Idle)
              r.processor->startCapture (false);
      },
      captureFlag::nonFiniteSample },
    { "recording until the buffer is full", 800.0,
      [] (ProcessorRig& r)
      {
          // At 800 Hz a 512-sample block spans 0.64 s, so each block moves the play head 512 × 120
          // / (800 × 60) = 1.28 quarters.
          r.playing (true);
          r.processor->startCapture (true);
      },
      [] (ProcessorRig& r, int)
      {
          r.midi.addEvent (noteOnMessage (1, 60, 100), 3);
          if (r.processor->captureState.load() == CaptureState::Idle)
              r.processor->startCapture (true);
      } },
    { "across new publications", 48000.0,
      [] (ProcessorRig& r)
      {
          r.playing (true);
          r.playEnsemble();
      },
      [] (ProcessorRig& r, int i)
      {
          if (i % 5 == 0)
              publishComposition (r.processor->exchange, fullEnsembleState (3840 + 960 * (i % 4)));
          if (i % 50 == 0)
              publishSourceAudio (r.processor->exchange, sourceAudioState (std::vector<float> (1000 + i, 0.1f)));
          r.processor->exchange.sourcePlaying = true;
      } },
};

TEST (ProcessorRealtimeTest, ProcessBlockAllocatesLocksAndWaitsNothingInAnyState)
{
    for (const auto& scenario : processorScenarios)
    {
        SCOPED_TRACE (scenario.name);
        // A fresh rig for each scenario keeps flagsSeen and recorded from carrying over.
        ProcessorRig rig (scenario.rate);
        if (scenario.setUp)
            scenario.setUp (rig);
        const auto counts = rig.run (scenario.between);
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.frees, 0);
        EXPECT_EQ (counts.locks, 0);
        EXPECT_EQ (counts.sleeps, 0);
        // Only the last block's output is still in the buffer to check.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < processorBlockSize; ++i)
            {
                const float x = rig.buffer.getSample (c, i);
                ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f);
            }
        // run never clears midi, so after the last block it must have been emptied by processBlock
        // itself.
        EXPECT_TRUE (rig.midi.isEmpty()); // nothing goes back to the host
        EXPECT_EQ (rig.flagsSeen, scenario.expectedFlags);
        // Recording is expected exactly for the scenarios whose name starts with "recording".
        EXPECT_EQ (rig.recorded, std::string (scenario.name).rfind ("recording", 0) == 0);
    }
}

} // namespace
} // namespace quorelle::test
