#pragma once

#include "plugin/audio/CaptureTypes.h"
#include "plugin/audio/HostPosition.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace quorelle
{

// One block as the capture sees it.
struct CaptureBlock
{
    int numSamples = 0;
    const float* const* sidechain = nullptr; // sidechainChannels channel pointers of numSamples each
    int sidechainChannels = 0;
    const juce::MidiBuffer* midi = nullptr; // may be null: no MIDI input
    HostPosition position;
    double sampleRate = 44100.0;
};

// What the timer takes out of a Finished take.
struct CaptureHandOff
{
    bool refused = false; // some failure bit was set; only the message goes on
    CaptureTake take;
};

// Records up to 30 s of the routed input (sidechain audio mixed to mono, or the
// MIDI input with the host's tempo and meter) on the audio thread, into memory
// sized once at construction, and hands a finished take to the message thread.
// The audio buffer is only reserved at construction: an idle instance keeps no
// 23 MB resident. Arming writes through the part a take at the prepared rate
// can fill, once, so the audio thread never meets a fresh page while it records.
//
// Threads: `step` runs on the audio thread; `start`, `stop` and `collect` on the
// message thread; `prepare` and `release` where the host calls them (never at
// the same time as a block). The take's buffers and counters belong to the
// audio thread from Armed to Finished and to the timer from Collecting to Idle;
// the state's release store of Finished and the timer's compare-and-swap hand
// them over.
class CaptureRecorder
{
public:
    CaptureRecorder();

    // Audio thread, once per block. Returns true when a MIDI take started
    // recording in this block (its live preview voices are then released).
    bool step (const CaptureBlock& block);

    // Audio thread: a MIDI take is recording, so the MIDI input is not sounded.
    bool recordsMidiInput() const;

    // Message thread. Arms a capture when none is under way (compare-and-swap
    // Idle -> Armed), after writing through the buffer a take at the prepared
    // rate can fill; returns whether it armed. manualBpm is the session's tempo
    // correction (0 = automatic).
    bool start (bool midiRouting, double manualBpm);

    // Message thread: drops an armed capture or asks a recording one to finish.
    // Returns the state it found.
    CaptureState stop();

    // Message thread (the 50 ms timer): takes a Finished take out, once, and
    // returns the state to Idle. Nothing when no take is waiting.
    std::optional<CaptureHandOff> collect();

    // prepareToPlay and releaseResources: a capture that has not finished is
    // dropped; a Finished or Collecting take is left to the timer. The rate is
    // the one the blocks will come at, which arming makes room for.
    void prepare (double sampleRate);
    void release();

    CaptureState state() const { return captureState.load(); }
    std::int32_t flags() const { return captureFlags.load(); }

    // Samples this take may hold at the rate it was started with.
    std::int64_t capacity() const { return captureCapacity; }
    std::int64_t samplesRecorded() const { return captureWritePos; }
    // Samples of the buffer written through so far (message thread).
    std::int64_t samplesReady() const { return readySamples.load(); }

    // Samples a take at this rate may hold: 30 s, never more than the buffer.
    static std::int64_t capacityAt (double sampleRate);

    // Written by the editor, the audio thread and the timer; read by all three.
    std::atomic<CaptureState> captureState { CaptureState::Idle };
    // Audio thread sets bits while recording (and clears them at the start);
    // the timer and the editor read them.
    std::atomic<std::int32_t> captureFlags { 0 };

private:
    void beginTake (const CaptureBlock& block);
    void record (const CaptureBlock& block);
    // False when the check ended the take.
    bool checkPosition (const CaptureBlock& block);
    void appendTempoAndMeter (const CaptureBlock& block);
    void recordMidi (const CaptureBlock& block, std::int64_t room);
    void recordAudio (const CaptureBlock& block, std::int64_t room);
    void append (const CapturedEvent& event);
    void finish() { captureState.store (CaptureState::Finished, std::memory_order_release); }
    void raise (std::int32_t flag) { captureFlags.fetch_or (flag); }
    bool moveToIdleUnlessFinished();
    void makeReady (std::int64_t samples);
    double tempoNow (const CaptureBlock& block) const;

    // Message thread writes before arming; audio thread reads when the take starts.
    std::atomic<bool> captureMidiRouting { false };
    std::atomic<double> manualBpm { 0.0 };
    // The part of captureAudio written through once: the message thread raises
    // it before arming, the audio thread reads it when the take starts.
    std::atomic<std::int64_t> readySamples { 0 };
    // prepare writes (the host's thread, between blocks); start reads.
    std::atomic<double> preparedRate { unpreparedSampleRateHz };

    // The take: audio thread from Armed to Finished, then the timer.
    std::unique_ptr<float[]> captureAudio;
    std::unique_ptr<CapturedEvent[]> capturedEvents;
    std::int64_t captureWritePos = 0;
    std::int64_t capturedEventCount = 0;
    bool takeMidiRouting = false;
    double captureBpm = 120.0;
    double captureHostBpm = 0.0;
    double captureSampleRate = 44100.0;
    std::int64_t captureCapacity = captureBufferSamples;
    double lastTempo = 0.0;
    std::int32_t lastTimeSignature[2] = { 0, 0 };
    double expectedPpq = -1.0;
    bool hostWasPlaying = false;
};

static_assert (std::atomic<bool>::is_always_lock_free);
static_assert (std::atomic<double>::is_always_lock_free);
static_assert (std::atomic<std::int32_t>::is_always_lock_free);
static_assert (std::atomic<std::int64_t>::is_always_lock_free);

} // namespace quorelle
