/*
 * Checks that an audio block run through AudioBlockDriver does no allocation, free, lock or sleep,
 * using counters that tally only inside a CountingScope. The first test proves those counters see
 * such calls inside the scope and not outside it. Harness runs 400 blocks of one Scenario: setUp
 * once, then per block the between callback and one counted driver->process, summing the per-block
 * counts. The reached check then confirms the driver really was in the named state. Timer
 * hand-overs are tallied in two globals reset per scenario. The last test runs publishing and
 * collecting threads alongside the blocks.
 */
#include "RealtimeCounters.h"
#include "audio/AudioBlockDriver.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace quorelle::test
{
namespace
{
// Blocks per scenario; enough for capture scenarios to finish and be rearmed several times (the
// 800 Hz one fills its buffer every 47 blocks).
constexpr int blocksPerState = 400;

// The harness itself: what it must see when the block does allocate or lock.
TEST (AudioBlockRealtimeTest, TheHarnessSeesAllocationsAndLocksInsideTheCountedRegionOnly)
{
    // Allocated before counting starts, so it must not be counted.
    std::vector<int> outside (100);
    std::mutex mutex;
    juce::CriticalSection section;
    resetRealtimeCounts();
    {
        // Declared first so it is destroyed last: the vector's free at scope exit still happens
        // while counting is on.
        const CountingScope counting;
        // The vector and the malloc give two allocations and two frees. The std::mutex and the
        // JUCE lock give two locks, and the yield counts as one sleep.
        std::vector<int> inside (10);
        void* volatile raw = std::malloc (16); // volatile: the pair is not optimised away
        std::free (raw);
        const std::lock_guard<std::mutex> lock (mutex);
        const juce::ScopedLock juceLock (section);
        std::this_thread::yield();
    }
    const auto counts = realtimeCounts();
    EXPECT_EQ (counts.allocations, 2);
    EXPECT_EQ (counts.frees, 2);
    EXPECT_EQ (counts.locks, 2);
    EXPECT_EQ (counts.sleeps, 1);
    // An allocation after the scope must leave the count unchanged.
    std::vector<int> afterwards (100);
    EXPECT_EQ (realtimeCounts().allocations, 2);
}

// One audio state to test. The table test calls reached unconditionally, so every entry in the
// table must supply it; run itself never calls it.
struct Scenario
{
    const char* name;
    double sampleRate = 48000.0;
    std::function<void (AudioBlockDriver&)> setUp;
    // Runs before block i, outside the counted region: what the host and the
    // other threads do between blocks.
    std::function<void (AudioBlockDriver&, juce::MidiBuffer&, juce::AudioBuffer<float>&, int)> between;
    // Checks that the blocks really were in the state the scenario names.
    std::function<void (const AudioBlockDriver&)> reached;
};

struct Harness
{
    // Output and sidechain are 2 by 512. The sidechain starts silent and is never cleared again,
    // so whatever a scenario writes into it stays for later blocks.
    explicit Harness (const Scenario& scenario)
        : driver (std::make_unique<AudioBlockDriver> (scenario.sampleRate)), output (2, 512), sidechain (2, 512)
    {
        sidechain.clear();
        midi.ensureSize (64 * 1024);
    }

    RealtimeCounts run (const Scenario& scenario)
    {
        if (scenario.setUp)
            scenario.setUp (*driver);
        RealtimeCounts total;
        for (int i = 0; i < blocksPerState; ++i)
        {
            if (scenario.between)
                scenario.between (*driver, midi, sidechain, i);
            // Reset right before and read right after each block, so the total covers only
            // driver->process, not the between callback or the position advance.
            resetRealtimeCounts();
            {
                const CountingScope counting;
                driver->process (output, midi, &sidechain);
            }
            total += realtimeCounts();
            // Moves the host position on by one block's quarters when playing; a stopped transport
            // stays put.
            driver->position.ppq += driver->position.isPlaying ? driver->quartersPerBlock (512) : 0.0;
        }
        return total;
    }

    std::unique_ptr<AudioBlockDriver> driver;
    juce::AudioBuffer<float> output;
    juce::AudioBuffer<float> sidechain;
    juce::MidiBuffer midi;
};

void playEnsemble (AudioBlockDriver& d)
{
    publishComposition (*d.exchange, fullEnsembleState());
    d.exchange->previewPlaying = true;
    ++d.exchange->previewRequest;
}

// Note-ons on channels cycling 1 to 16 at pitches 30, 33, ... every seventh sample (25 notes end
// at pitch 102, sample 168). Then come a note-off for the first note at 300 and controller 123,
// all notes off, on channel 2 at 400.
void addLiveNotes (juce::MidiBuffer& midi, int count)
{
    for (int note = 0; note < count; ++note)
        midi.addEvent (noteOnMessage (1 + note % 16, 30 + note * 3, 100), note * 7);
    midi.addEvent (juce::MidiMessage::noteOff (1, 30), 300);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 123, 0), 400);
}

// Blocks full of MIDI input, built once (inserting thousands of events one by
// one into a MidiBuffer is quadratic).
juce::MidiBuffer eventBlock (int count, bool recorded)
{
    juce::MidiBuffer midi;
    for (int e = 0; e < count; ++e)
    {
        // Spreads the events evenly over a 512-sample block; with 5000 events the positions run
        // from 0 to 511, about ten per sample.
        const int position = e * 512 / count;
        // Aftertouch is examined but never recorded, so such a take goes on.
        midi.addEvent (recorded ? juce::MidiMessage::controllerEvent (1, 1, e % 128)
                                : juce::MidiMessage::aftertouchChange (1, 60, e % 128),
                       position);
    }
    return midi;
}

const juce::MidiBuffer& fiveThousandEvents()
{
    // Static, so the block is built once and copied into the harness buffer outside the counted
    // region.
    static const auto midi = eventBlock (5000, false);
    return midi;
}

const juce::MidiBuffer& fullBlockOfEvents()
{
    // maximumExaminedBlockEvents controller events, all of a kind that is recorded.
    static const auto midi = eventBlock (maximumExaminedBlockEvents, true);
    return midi;
}

// Takes the timer handed over in the scenario running now.
int handedOver = 0;
// Filled by rearmWhenIdle, summed over one scenario and reset before each.
int refused = 0;

// Does between blocks what the processor's timer does: hands any finished take to a receiver,
// tallies takes and failures, then starts a capture at 120 BPM.
void rearmWhenIdle (AudioBlockDriver& d, bool midiRouting)
{
    RecordingReceiver receiver;
    handOverFinishedTake (d.capture, receiver);
    handedOver += static_cast<int> (receiver.takes.size());
    refused += static_cast<int> (receiver.failures.size());
    d.capture.start (midiRouting, 120.0);
}

const Scenario scenarios[] = {
    { "preview off", 48000.0, nullptr, nullptr,
      [] (const AudioBlockDriver& d) { EXPECT_EQ (d.exchange->playTick.load(), -1.0); } },
    { "free-running", 48000.0,
      [] (AudioBlockDriver& d)
      {
          d.hostStopped (0.0);
          playEnsemble (d);
      },
      nullptr, [] (const AudioBlockDriver& d) { EXPECT_EQ (d.preview.activeVoiceCount(), 24); } },
    { "synced", 48000.0,
      [] (AudioBlockDriver& d)
      {
          d.hostPlaying (0.0, 133.0);
          playEnsemble (d);
      },
      nullptr, [] (const AudioBlockDriver& d) { EXPECT_GT (d.exchange->playTick.load(), 0.0); } },
    { "resync after a jump", 48000.0,
      [] (AudioBlockDriver& d)
      {
          d.hostPlaying (0.0);
          playEnsemble (d);
      },
      [] (AudioBlockDriver& d, juce::MidiBuffer&, juce::AudioBuffer<float>&, int i)
      {
          // Every tenth block the position jumps. For example, i = 9 gives 2 × 1.37 − 1 = 1.74
          // quarters, and i = 49 gives −1.0, a position before the start.
          if (i % 10 == 9)
              d.position.ppq = (i % 7) * 1.37 - 1.0;
      },
      [] (const AudioBlockDriver& d) { EXPECT_GT (d.preview.activeVoiceCount(), 0); } },
    { "mask change", 48000.0,
      [] (AudioBlockDriver& d)
      {
          d.hostPlaying (0.0);
          playEnsemble (d);
      },
      [] (AudioBlockDriver& d, juce::MidiBuffer&, juce::AudioBuffer<float>&, int i)
      { d.exchange->roleMask = (i % 3 == 0) ? 7 : (i % 3 == 1 ? 5 : 2); },
      [] (const AudioBlockDriver& d) { EXPECT_GT (d.preview.activeVoiceCount(), 0); } },
    { "25 live notes", 48000.0, nullptr,
      [] (AudioBlockDriver&, juce::MidiBuffer& midi, juce::AudioBuffer<float>&, int) { addLiveNotes (midi, 25); },
      [] (const AudioBlockDriver& d) { EXPECT_EQ (d.preview.activeVoiceCount(), 24); } },
    { "source audio", 48000.0,
      [] (AudioBlockDriver& d)
      {
          // A sawtooth rising from -0.5 to 0.49 every 100 samples.
          std::vector<float> samples (50000);
          for (std::size_t i = 0; i < samples.size(); ++i)
              samples[i] = static_cast<float> (i % 100) / 100.0f - 0.5f;
          publishSourceAudio (*d.exchange, sourceAudioState (samples));
          d.exchange->sourcePlaying = true;
          playEnsemble (d);
      },
      nullptr, [] (const AudioBlockDriver& d) { EXPECT_GT (d.exchange->sourcePosition.load(), 0.0f); } },
    { "recording MIDI with 5000-event blocks", 48000.0, [] (AudioBlockDriver& d) { d.hostPlaying (0.0); },
      [] (AudioBlockDriver& d, juce::MidiBuffer& midi, juce::AudioBuffer<float>&, int)
      {
          // Rearms and adds 5000 aftertouch events plus one note-on each block; at the end the
          // take must still be recording with only the too-many-events flag set.
          rearmWhenIdle (d, true);
          midi = fiveThousandEvents();
          midi.addEvent (noteOnMessage (1, 60, 100), 5);
      },
      [] (const AudioBlockDriver& d)
      {
          EXPECT_EQ (d.capture.state(), CaptureState::Recording);
          EXPECT_EQ (d.capture.flags(), captureFlag::tooManyBlockEvents);
      } },
    { "recording until the entry list is full", 48000.0, [] (AudioBlockDriver& d) { d.hostPlaying (0.0); },
      [] (AudioBlockDriver& d, juce::MidiBuffer& midi, juce::AudioBuffer<float>&, int)
      {
          // Every block fills the entry list; over 400 blocks more than 40 rearmed takes must come
          // back refused.
          rearmWhenIdle (d, true);
          midi = fullBlockOfEvents();
      },
      [] (const AudioBlockDriver&) { EXPECT_GT (refused, 40); } },
    { "recording NaN samples", 48000.0, [] (AudioBlockDriver& d) { d.hostStopped (0.0); },
      [] (AudioBlockDriver& d, juce::MidiBuffer& midi, juce::AudioBuffer<float>& sidechain, int i)
      {
          rearmWhenIdle (d, false);
          // One NaN per block, at channel i % 2 and sample i % 512. Since the sidechain is never
          // cleared, they pile up.
          sidechain.setSample (i % 2, i % 512, std::numeric_limits<float>::quiet_NaN());
          addLiveNotes (midi, 4);
      },
      [] (const AudioBlockDriver& d) { EXPECT_NE (d.capture.flags() & captureFlag::nonFiniteSample, 0); } },
    { "recording until the buffer is full", 800.0, // 24 000 samples: full after 47 blocks
      [] (AudioBlockDriver& d) { d.hostPlaying (0.0); },
      [] (AudioBlockDriver& d, juce::MidiBuffer& midi, juce::AudioBuffer<float>&, int i)
      {
          // At 800 Hz a 30 s take is 24000 samples, 46.875 blocks, so it fills in 47. Rearming at
          // blocks 0, 50, ... 350 hands over seven full takes, at 50 through 350. The take started
          // at 350 is Finished again by block 396.
          if (i % 50 == 0)
              rearmWhenIdle (d, true);
          midi.addEvent (noteOnMessage (1, 60, 100), 3);
      },
      [] (const AudioBlockDriver& d)
      {
          EXPECT_EQ (d.capture.state(), CaptureState::Finished);
          EXPECT_EQ (d.capture.samplesRecorded(), 24000);
          EXPECT_EQ (handedOver, 7);
      } },
    { "across new publications", 48000.0,
      [] (AudioBlockDriver& d)
      {
          d.hostPlaying (0.0);
          playEnsemble (d);
      },
      [] (AudioBlockDriver& d, juce::MidiBuffer&, juce::AudioBuffer<float>&, int i)
      {
          // Republishes every fifth block with lengths cycling 3840, 4800, 5760, 6720, and new
          // source audio every 50th block.
          if (i % 5 == 0)
              publishComposition (*d.exchange, fullEnsembleState (3840 + 960 * (i % 4)));
          if (i % 50 == 0)
              publishSourceAudio (*d.exchange, sourceAudioState (std::vector<float> (1000 + i, 0.1f)));
          d.exchange->sourcePlaying = true;
      },
      [] (const AudioBlockDriver& d) { EXPECT_GT (d.preview.activeVoiceCount(), 0); } },
};

TEST (AudioBlockRealtimeTest, NoBlockAllocatesLocksOrWaitsInAnyState)
{
    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        // Globals reset and a fresh harness per scenario, so nothing carries over between states.
        handedOver = refused = 0;
        Harness harness (scenario);
        const auto counts = harness.run (scenario);
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.frees, 0);
        EXPECT_EQ (counts.locks, 0);
        EXPECT_EQ (counts.sleeps, 0);
        scenario.reached (*harness.driver);
    }
}

// The worker publishing and the timer collecting on their own threads while
// the audio thread runs.
TEST (AudioBlockRealtimeTest, BlocksStayCleanWhileOtherThreadsPublishAndCollect)
{
    // scenarios[0] only supplies the 48 kHz rate; the playing host and preview are set up here.
    Harness harness (scenarios[0]);
    auto& driver = *harness.driver;
    driver.hostPlaying (0.0);
    playEnsemble (driver);
    const auto state = fullEnsembleState (7680);
    std::atomic<bool> done { false };
    std::atomic<int> publications { 0 };
    std::atomic<int> takes { 0 };
    std::thread worker (
        [&]
        {
            while (! done.load())
            {
                publishComposition (*driver.exchange, state);
                ++publications;
            }
        });
    // Acts as the timer: hands over any finished take and rearms without MIDI routing or tempo,
    // over and over.
    std::thread timer (
        [&]
        {
            RecordingReceiver receiver;
            while (! done.load())
            {
                if (handOverFinishedTake (driver.capture, receiver))
                    ++takes;
                driver.capture.start (false, 0.0);
            }
        });
    const auto counts = harness.run ({ "threads", 48000.0, nullptr,
                                       [] (AudioBlockDriver& d, juce::MidiBuffer&, juce::AudioBuffer<float>&, int i)
                                       {
                                           // Stopping every 20 blocks gives the timer thread
                                           // finished takes to collect.
                                           if (i % 20 == 19)
                                               d.capture.stop();
                                       },
                                       nullptr });
    // Set only after all blocks ran, so publishing and collecting overlap the whole run.
    done = true;
    worker.join();
    timer.join();
    EXPECT_TRUE (counts.clean()) << counts.allocations << " " << counts.frees << " " << counts.locks;
    EXPECT_GT (publications.load(), 0);
    // Both threads must have done work during the run, or a clean count would prove nothing about
    // them.
    EXPECT_GT (takes.load(), 0);
}

} // namespace
} // namespace quorelle::test
