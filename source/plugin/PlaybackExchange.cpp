/*
 * Hands compositions and source-audio previews from the worker to the audio thread through small
 * arrays of slots, each guarded only by its atomic state word. The worker claims a slot with
 * claimForWriting, refills it, stamps it with the next value of its own counter and stores Ready
 * with release order. On the audio thread, PlaybackReader moves every Ready slot to InUse, keeps
 * the one with the highest version and frees the others, including the slot it held before
 * whenever a newer one is found. A composition's notes become paired note-on and note-off events,
 * which are sorted into playing order before release.
 */
#include "plugin/PlaybackExchange.h"

#include <algorithm>

namespace quorelle
{
namespace
{
// The states as raw words, so they can be compared with and stored into the slots' atomics
// directly.
constexpr auto freeState = static_cast<std::uint32_t> (SlotState::Free);
constexpr auto writingState = static_cast<std::uint32_t> (SlotState::Writing);
constexpr auto readyState = static_cast<std::uint32_t> (SlotState::Ready);
constexpr auto inUseState = static_cast<std::uint32_t> (SlotState::InUse);

// A single compare-exchange moves the state only if it is exactly `from`, so two threads can never
// both win the same slot; the local copy is needed because a failed exchange overwrites
// `expected`.
bool tryMove (std::atomic<std::uint32_t>& state, std::uint32_t from, std::uint32_t to) noexcept
{
    auto expected = from;
    return state.compare_exchange_strong (expected, to);
}

// The writer's claim: a Free slot first, else a Ready one the audio thread has
// not taken yet (overwriting it). Between the two passes the audio thread may
// take a Ready slot and free its old one, so a single round can find nothing
// although a slot is free by then; the round is repeated, which only ever waits
// for the reader's few state changes of one claim. -1 when nothing could be
// claimed even so, and the publication is skipped.
template <typename Slots>
int claimForWriting (Slots& slots) noexcept
{
    // The bound keeps the worker from spinning forever; each round makes one pass for Free slots
    // and one for Ready slots.
    constexpr int maxRounds = 1000;
    for (int round = 0; round < maxRounds; ++round)
    {
        for (int i = 0; i < static_cast<int> (slots.size()); ++i)
            if (tryMove (slots[static_cast<std::size_t> (i)].state, freeState, writingState))
                return i;
        for (int i = 0; i < static_cast<int> (slots.size()); ++i)
            if (tryMove (slots[static_cast<std::size_t> (i)].state, readyState, writingState))
                return i;
    }
    return -1;
}

template <typename Slot>
void release (Slot& slot) noexcept
{
    // The release store makes every field written while the slot was Writing visible to the reader
    // whose compare-exchange then finds it Ready.
    slot.state.store (readyState, std::memory_order_release);
}

// The reader's claim over one array; `held` is the index the audio thread holds.
template <typename Slots>
bool claimNewest (Slots& slots, int& held) noexcept
{
    bool taken = false;
    for (int i = 0; i < static_cast<int> (slots.size()); ++i)
    {
        auto& slot = slots[static_cast<std::size_t> (i)];
        // Only Ready slots are taken; slots that are Free or Writing, and the one already held
        // InUse, fail the exchange and are skipped.
        if (! tryMove (slot.state, readyState, inUseState))
            continue;
        if (held < 0)
        {
            held = i;
            taken = true;
        }
        else if (slot.version > slots[static_cast<std::size_t> (held)].version)
        {
            // Example: while holding version 4, a pass that meets 6 and then 5 frees the slot with
            // 4, holds 6, and then frees 5 as older.
            slots[static_cast<std::size_t> (held)].state.store (freeState);
            held = i;
            taken = true;
        }
        else
        {
            slot.state.store (freeState); // an older publication
        }
    }
    // True only when `held` changed in this pass; the old slot stays InUse when nothing newer was
    // Ready.
    return taken;
}

// Earlier tick first; at equal ticks note-offs come before note-ons, so a pitch that ends where it
// restarts is released before it sounds again; then role, then pitch.
bool playsBefore (const PlaybackEvent& a, const PlaybackEvent& b) noexcept
{
    if (a.tick != b.tick)
        return a.tick < b.tick;
    if (a.isNoteOn != b.isNoteOn)
        return ! a.isNoteOn;
    if (a.role != b.role)
        return a.role < b.role;
    return a.pitch < b.pitch;
}

// Only tempo meta events are kept, each turned from seconds per quarter into bpm (0.5 s gives
// 120); points beyond maxTempoPoints are dropped.
void fillTempo (PlaybackSlot& slot, const TrackDna& analysis)
{
    for (const auto& event : analysis.tempoMap)
    {
        if (! event.message.isTempoMetaEvent() || slot.tempoCount >= maxTempoPoints)
            continue;
        slot.tempo[static_cast<std::size_t> (slot.tempoCount++)] = {
            event.tick, 60.0 / event.message.getTempoSecondsPerQuarterNote()
        };
    }
}

void fillNotes (PlaybackSlot& slot, const Composition& composition)
{
    // Only the first voiceCount roles are read, clamped into 0..roleCount.
    const auto voices = std::clamp (composition.voiceCount, 0, roleCount);
    for (int role = 0; role < voices; ++role)
    {
        for (const auto& note : composition.roles[static_cast<std::size_t> (role)].notes)
        {
            // Each note adds two events, so the rest of the composition is cut once fewer than two
            // are left, and no note-on is published without its off. Because events always come in
            // pairs and maxPlaybackEvents is twice maxPlaybackNotes, this one check also keeps
            // noteCount within `notes`.
            if (slot.eventCount + 2 > maxPlaybackEvents)
                return;
            // The index ties the note to both of its events through noteIndex.
            const auto index = slot.noteCount++;
            slot.notes[static_cast<std::size_t> (index)] = { note.start,    note.end, note.pitch,
                                                             note.velocity, role,     index };
            slot.events[static_cast<std::size_t> (slot.eventCount++)] = { note.start, note.pitch, note.velocity,
                                                                          role,       true,       index };
            slot.events[static_cast<std::size_t> (slot.eventCount++)] = { note.end, note.pitch, 0, role, false, index };
        }
    }
}
} // namespace

// Reserved, not written: the worker's copy writes the pages a publication
// needs, and the audio thread reads no further than a published slot's count.
SourceAudioSlot::SourceAudioSlot() : samples (new float[static_cast<std::size_t> (maxSourceAudioSamples)]) {}

void publishComposition (PlaybackExchange& exchange, const SessionState& state)
{
    // Without a result, no slot is touched, so the reader keeps whatever slot it holds; only the
    // preview is stopped and the length set to 0.
    if (! state.hasResult)
    {
        exchange.previewPlaying.exchange (false);
        exchange.publishedLength.exchange (0);
        return;
    }
    const auto index = claimForWriting (exchange.slots);
    // When no slot can be claimed, nothing is published and publishedLength keeps its earlier
    // value.
    if (index < 0)
        return;
    auto& slot = exchange.slots[static_cast<std::size_t> (index)];
    // The counts are reset because a claimed slot may still hold an earlier publication.
    slot.eventCount = 0;
    slot.noteCount = 0;
    slot.tempoCount = 0;
    slot.lengthTicks = state.composition.length;
    slot.bpm = state.analysis.bpm;
    // Only the worker touches versionCounter, so a plain pre-increment is enough; each publication
    // gets a higher version than every earlier one.
    slot.version = ++exchange.versionCounter;
    fillTempo (slot, state.analysis);
    fillNotes (slot, state.composition);
    // Events are appended role by role in each role's note order; only the filled prefix is sorted
    // into playsBefore order.
    std::sort (slot.events.begin(), slot.events.begin() + slot.eventCount, playsBefore);
    // The length is set before the Ready store, so the editor can see the new length slightly
    // before the audio thread can take the slot.
    exchange.publishedLength.exchange (slot.lengthTicks);
    release (slot);
}

void publishSourceAudio (PlaybackExchange& exchange, const SessionState& state)
{
    const auto audio = std::find_if (state.sources.begin(), state.sources.end(),
                                     [] (const Source& source)
                                     { return source.kind == audioSourceKind && ! source.previewSamples.empty(); });
    // With no audio source, the audition is stopped, but an empty slot with count 0 is still
    // published so that the reader lets go of the old audio.
    if (audio == state.sources.end())
        exchange.sourcePlaying.exchange (false);

    const auto index = claimForWriting (exchange.sourceSlots);
    if (index < 0)
        return;
    auto& slot = exchange.sourceSlots[static_cast<std::size_t> (index)];
    slot.count = 0;
    slot.sampleRate = previewSampleRateHz;
    if (audio != state.sources.end())
    {
        // Longer previews are cut to maxSourceAudioSamples, 30 s at 22050 Hz.
        const auto count = std::min (audio->previewSamples.size(), static_cast<std::size_t> (maxSourceAudioSamples));
        std::copy_n (audio->previewSamples.begin(), count, slot.samples.get());
        slot.count = static_cast<std::int32_t> (count);
        // A rate that is not positive falls back to previewSampleRateHz.
        slot.sampleRate = audio->previewSampleRate > 0.0 ? audio->previewSampleRate : previewSampleRateHz;
    }
    slot.version = ++exchange.sourceVersionCounter;
    release (slot);
}

bool PlaybackReader::claimComposition (PlaybackExchange& exchange) noexcept
{
    return claimNewest (exchange.slots, heldComposition);
}

bool PlaybackReader::claimSourceAudio (PlaybackExchange& exchange) noexcept
{
    return claimNewest (exchange.sourceSlots, heldSource);
}

const PlaybackSlot* PlaybackReader::composition (const PlaybackExchange& exchange) const noexcept
{
    // -1 means no publication has been taken yet.
    return heldComposition < 0 ? nullptr : &exchange.slots[static_cast<std::size_t> (heldComposition)];
}

const SourceAudioSlot* PlaybackReader::sourceAudio (const PlaybackExchange& exchange) const noexcept
{
    return heldSource < 0 ? nullptr : &exchange.sourceSlots[static_cast<std::size_t> (heldSource)];
}

} // namespace quorelle
