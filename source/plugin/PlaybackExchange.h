#pragma once

// What the audio thread needs to preview the session, handed over from the
// worker without locks: three composition slots and two source-audio slots,
// each claimed, filled and released whole, plus the shared preview controls.
// This header holds nothing but engine records and atomics: the session layer
// includes it to publish at every commit.

#include "engine/records/SessionState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace quorelle
{

static_assert (std::atomic<bool>::is_always_lock_free);
static_assert (std::atomic<std::int32_t>::is_always_lock_free);
static_assert (std::atomic<std::uint32_t>::is_always_lock_free);
static_assert (std::atomic<std::int64_t>::is_always_lock_free);
static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
static_assert (std::atomic<float>::is_always_lock_free);
static_assert (std::atomic<double>::is_always_lock_free);

// A slot's life: Free -> Writing -> Ready -> InUse -> Free, or Ready -> Writing
// when the writer overwrites a publication the audio thread has not taken yet.
enum class SlotState : std::uint32_t
{
    Free = 0,
    Writing = 1,
    Ready = 2,
    InUse = 3
};

inline constexpr int maxPlaybackEvents = 16384;
inline constexpr int maxPlaybackNotes = 8192;
inline constexpr int maxTempoPoints = 4096;
inline constexpr int maxSourceAudioSamples = 661500; // 30 s at 22050 Hz
inline constexpr int compositionSlotCount = 3;
inline constexpr int sourceAudioSlotCount = 2;

struct PlaybackEvent
{
    std::int64_t tick = 0;
    std::int32_t pitch = 60;
    std::int32_t velocity = 0; // 0 for a note-off
    std::int32_t role = 0;     // 0..2
    bool isNoteOn = false;
    std::int32_t noteIndex = 0; // into the slot's notes
};

struct PlaybackNote
{
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int32_t pitch = 60;
    std::int32_t velocity = 80;
    std::int32_t role = 0;
    std::int32_t index = 0; // its own position in the slot's notes
};

struct TempoPoint
{
    std::int64_t tick = 0;
    double bpm = 120.0;
};

// One published composition. Only `state` is shared: the worker writes the rest
// between its claim and its release store, the audio thread reads it only while
// it holds the slot InUse.
struct PlaybackSlot
{
    std::atomic<std::uint32_t> state { static_cast<std::uint32_t> (SlotState::Free) }; // worker and audio thread
    std::array<PlaybackEvent, maxPlaybackEvents> events {}; // sorted by tick, offs first, role, pitch
    std::int32_t eventCount = 0;
    std::int64_t lengthTicks = 0;
    double bpm = 120.0;
    std::uint64_t version = 0;
    std::array<PlaybackNote, maxPlaybackNotes> notes {}; // role order, then each role's note order
    std::int32_t noteCount = 0;
    std::array<TempoPoint, maxTempoPoints> tempo {};
    std::int32_t tempoCount = 0;
};

// One published preview of the first audio source; `count` 0 means none.
struct SourceAudioSlot
{
    SourceAudioSlot();

    std::atomic<std::uint32_t> state { static_cast<std::uint32_t> (SlotState::Free) }; // worker and audio thread
    std::unique_ptr<float[]> samples; // maxSourceAudioSamples, allocated once; only the first count are written
    std::int32_t count = 0;
    double sampleRate = previewSampleRateHz;
    std::uint64_t version = 0;
};

struct PlaybackExchange
{
    std::array<PlaybackSlot, compositionSlotCount> slots {}; // worker fills; audio thread reads
    std::atomic<bool> previewPlaying { false };      // editor, commit and processor write; audio thread and editor read
    std::atomic<std::int32_t> roleMask { 7 };        // commit writes; audio thread reads; bit k = role k
    std::atomic<std::int32_t> previewRole { -1 };    // editor writes; audio thread, commit and editor read
    std::atomic<std::uint64_t> previewRequest { 0 }; // editor raises; audio thread reads
    std::atomic<double> playTick { -1.0 };           // audio thread writes (relaxed); editor reads; -1 when stopped
    std::atomic<std::int64_t> publishedLength { 0 }; // worker writes; editor reads
    std::uint64_t versionCounter = 0;                // worker only
    std::array<SourceAudioSlot, sourceAudioSlotCount> sourceSlots {}; // worker fills; audio thread reads
    std::atomic<bool> sourcePlaying { false };      // editor, worker and processor write; audio thread and editor read
    const float sourceLevel = 0.75f;                // never changed
    std::atomic<std::uint64_t> sourceRequest { 0 }; // editor raises; audio thread reads
    std::atomic<float> sourcePosition { -1.0f };    // audio thread writes (relaxed); editor reads; -1 when stopped
    std::uint64_t sourceVersionCounter = 0;         // worker only
};

// Worker thread, inside the commit: the current result's notes and tempo map,
// or, without a result, the preview stopped and no length.
void publishComposition (PlaybackExchange& exchange, const SessionState& state);

// Worker thread, inside the commit: the preview samples of the first audio
// source, or an empty slot (and the audition stopped) when there is none.
void publishSourceAudio (PlaybackExchange& exchange, const SessionState& state);

// The audio thread's side: at the start of every block it takes the newest
// published slot of each array and frees the one it held. Never allocates,
// locks or waits. Owned and called by the audio thread only.
class PlaybackReader
{
public:
    // True when a newer composition was taken in this call.
    bool claimComposition (PlaybackExchange& exchange) noexcept;
    // True when newer source audio was taken in this call.
    bool claimSourceAudio (PlaybackExchange& exchange) noexcept;

    // The slot held InUse, or nullptr before the first publication was taken.
    const PlaybackSlot* composition (const PlaybackExchange& exchange) const noexcept;
    const SourceAudioSlot* sourceAudio (const PlaybackExchange& exchange) const noexcept;

private:
    int heldComposition = -1;
    int heldSource = -1;
};

} // namespace quorelle
