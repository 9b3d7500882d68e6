/*
 * Tests how publishComposition and publishSourceAudio copy a SessionState into a
 * PlaybackExchange's slots, and how a PlaybackReader claims them as an audio thread would. Slots
 * move between Free, Ready and InUse. A claim takes the newest Ready slot, and a reader with
 * nothing new keeps the slot it holds. The tests cover the limits on notes, events, tempo points
 * and audio samples, the order of events, the handling of empty or result-less states, and a
 * two-thread test in which a reader may only see whole slots whose versions never go back.
 */
#include "plugin/PlaybackExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace quorelle
{
namespace
{
// Role r gets notes at ticks 10·i to 10·i+5 with pitch 40+r and velocity 90, and its fifth field
// is set to r+1. The default length of 3840 is the publishedLength that the event-order test
// expects.
SessionState stateWithNotes (int notesPerRole, int voices, std::int64_t length = 3840)
{
    SessionState state;
    state.hasResult = true;
    state.analysis.bpm = 96.0;
    state.composition.voiceCount = voices;
    state.composition.length = length;
    for (int role = 0; role < voices; ++role)
        for (int i = 0; i < notesPerRole; ++i)
            state.composition.roles[static_cast<std::size_t> (role)].notes.push_back (
                { i * 10, i * 10 + 5, 40 + role, 90, role + 1 });
    return state;
}

// Every preview sample has the same value, so a test can tell which source a slot was copied from
// by reading any one sample.
Source audioWithSamples (std::size_t count, float value)
{
    Source source;
    source.kind = audioSourceKind;
    source.previewSamples.assign (count, value);
    return source;
}

// Counts the slots whose atomic state equals state, comparing as uint32 because that is how the
// slot stores it.
int countInState (const PlaybackExchange& exchange, SlotState state)
{
    int count = 0;
    for (const auto& slot : exchange.slots)
        count += slot.state.load() == static_cast<std::uint32_t> (state) ? 1 : 0;
    return count;
}

TEST (PlaybackExchangeTest, ACommitWithoutResultStopsThePreviewAndWritesNoSlot)
{
    auto exchange = std::make_unique<PlaybackExchange>();
    PlaybackReader reader;
    publishComposition (*exchange, stateWithNotes (4, 1));
    ASSERT_TRUE (reader.claimComposition (*exchange));
    exchange->previewPlaying = true;

    // A state without hasResult clears previewPlaying, sets publishedLength to 0 and leaves no
    // Ready slot behind.
    publishComposition (*exchange, SessionState {});
    EXPECT_FALSE (exchange->previewPlaying.load());
    EXPECT_EQ (exchange->publishedLength.load(), 0);
    EXPECT_EQ (countInState (*exchange, SlotState::Ready), 0);
    EXPECT_FALSE (reader.claimComposition (*exchange));
    ASSERT_NE (reader.composition (*exchange), nullptr); // keeps its held slot
    EXPECT_EQ (reader.composition (*exchange)->noteCount, 4);
}

TEST (PlaybackExchangeTest, TheReaderKeepsTheNewestOfSeveralUnreadPublications)
{
    auto exchange = std::make_unique<PlaybackExchange>();
    PlaybackReader reader;
    for (int length : { 100, 200, 300, 400 }) // the fourth overwrites an unread Ready slot
        publishComposition (*exchange, stateWithNotes (1, 1, length));
    // Versions count publications from 1, so claiming after four unread publications yields
    // version 4 with length 400.
    EXPECT_TRUE (reader.claimComposition (*exchange));
    ASSERT_NE (reader.composition (*exchange), nullptr);
    EXPECT_EQ (reader.composition (*exchange)->lengthTicks, 400);
    EXPECT_EQ (reader.composition (*exchange)->version, 4u);
    // The claimed slot is InUse and two others are Free, so the older unread publications gave
    // their slots back.
    EXPECT_EQ (countInState (*exchange, SlotState::InUse), 1);
    EXPECT_EQ (countInState (*exchange, SlotState::Free), 2);

    // The claim after a fifth publication still leaves one InUse slot, because the reader's
    // previous slot is released when it claims the new one.
    publishComposition (*exchange, stateWithNotes (1, 1, 500));
    EXPECT_TRUE (reader.claimComposition (*exchange));
    EXPECT_EQ (reader.composition (*exchange)->lengthTicks, 500);
    EXPECT_EQ (countInState (*exchange, SlotState::InUse), 1);
}

TEST (PlaybackExchangeTest, NotesFillTheEventsUpToTheCapacityAndNoFurther)
{
    auto exchange = std::make_unique<PlaybackExchange>();
    PlaybackReader reader;
    // Two roles of maxPlaybackNotes/2 notes exactly fill the notes, and their on and off events
    // fill the events up to maxPlaybackEvents.
    publishComposition (*exchange, stateWithNotes (maxPlaybackNotes / 2, 2));
    reader.claimComposition (*exchange);
    EXPECT_EQ (reader.composition (*exchange)->noteCount, maxPlaybackNotes);
    EXPECT_EQ (reader.composition (*exchange)->eventCount, maxPlaybackEvents);

    // 15000 notes are more than a slot holds. Roles are copied in order: role 0 takes indexes 0 to
    // 4999 and role 1 starts at 5000. The last note still belongs to role 1, so role 2 adds
    // nothing and each note keeps its position as its index.
    publishComposition (*exchange, stateWithNotes (5000, 3));
    reader.claimComposition (*exchange);
    const auto* slot = reader.composition (*exchange);
    EXPECT_EQ (slot->noteCount, maxPlaybackNotes);
    EXPECT_EQ (slot->notes[4999].role, 0);
    EXPECT_EQ (slot->notes[5000].role, 1);
    EXPECT_EQ (slot->notes[maxPlaybackNotes - 1].role, 1);
    EXPECT_EQ (slot->notes[maxPlaybackNotes - 1].index, maxPlaybackNotes - 1);
}

TEST (PlaybackExchangeTest, EventsAreSortedByTickWithNoteOffsFirstThenRoleAndPitch)
{
    auto state = stateWithNotes (0, 2);
    state.composition.roles[1].notes = { { 0, 480, 64, 100, 2 }, { 480, 960, 64, 90, 2 } };
    state.composition.roles[0].notes = { { 480, 960, 67, 80, 1 }, { 480, 960, 60, 80, 1 } };
    auto exchange = std::make_unique<PlaybackExchange>();
    PlaybackReader reader;
    publishComposition (*exchange, state);
    reader.claimComposition (*exchange);
    const auto* slot = reader.composition (*exchange);
    // The four notes give eight events: role 1's on at tick 0, then four at tick 480 (one off and
    // three ons), then three offs at tick 960.
    ASSERT_EQ (slot->eventCount, 8);
    // tick 480: role 1's note-off, then the note-ons role 0 pitch 60, 67, then role 1.
    EXPECT_EQ (slot->events[1].tick, 480);
    EXPECT_FALSE (slot->events[1].isNoteOn);
    EXPECT_EQ (slot->events[1].velocity, 0);
    EXPECT_EQ (slot->events[2].pitch, 60);
    EXPECT_EQ (slot->events[3].pitch, 67);
    EXPECT_EQ (slot->events[4].role, 1);
    EXPECT_TRUE (slot->events[4].isNoteOn);
    // Each event points back to its note through noteIndex; a note-on must sit at the note's start
    // and a note-off at its end, both with the note's pitch.
    for (int i = 0; i < slot->eventCount; ++i)
    {
        const auto& event = slot->events[static_cast<std::size_t> (i)];
        const auto& note = slot->notes[static_cast<std::size_t> (event.noteIndex)];
        EXPECT_EQ (event.tick, event.isNoteOn ? note.start : note.end);
        EXPECT_EQ (event.pitch, note.pitch);
    }
    EXPECT_EQ (exchange->publishedLength.load(), 3840);
    EXPECT_EQ (slot->bpm, 96.0);
}

TEST (PlaybackExchangeTest, TheTempoMapKeepsItsFirstPointsAndSkipsMeterEvents)
{
    auto state = stateWithNotes (1, 1);
    // The time-signature event at tick 0 must be skipped, otherwise tempo[0] would not be the 120
    // bpm point.
    state.analysis.tempoMap.push_back ({ 0, juce::MidiMessage::timeSignatureMetaEvent (3, 4) });
    for (int i = 0; i < 5000; ++i)
        state.analysis.tempoMap.push_back (
            { i * 10, juce::MidiMessage::tempoMetaEvent (i % 2 == 0 ? 500000 : 400000) });
    auto exchange = std::make_unique<PlaybackExchange>();
    PlaybackReader reader;
    publishComposition (*exchange, state);
    reader.claimComposition (*exchange);
    const auto* slot = reader.composition (*exchange);
    EXPECT_EQ (slot->tempoCount, maxTempoPoints);
    EXPECT_EQ (slot->tempo[0].tick, 0);
    EXPECT_DOUBLE_EQ (slot->tempo[0].bpm, 120.0);
    EXPECT_DOUBLE_EQ (slot->tempo[1].bpm, 150.0);
    // The last stored point is at tick (maxTempoPoints-1)·10, which shows the earliest points are
    // kept and the rest are dropped.
    EXPECT_EQ (slot->tempo[maxTempoPoints - 1].tick, (maxTempoPoints - 1) * 10);
}

TEST (PlaybackExchangeTest, OnlyTheFirstAudioSourceIsPublishedAndItsPreviewIsCut)
{
    SessionState state;
    Source midi;
    midi.kind = midiSourceKind;
    // The MIDI source and the empty audio source are passed over. The published samples are all
    // 0.5, so the source copied is the oversized one, cut to maxSourceAudioSamples.
    state.sources = { midi, audioWithSamples (0, 0.0f), audioWithSamples (maxSourceAudioSamples + 10, 0.5f),
                      audioWithSamples (20, 0.25f) };
    state.sources[2].previewSampleRate = 0.0;
    auto exchange = std::make_unique<PlaybackExchange>();
    PlaybackReader reader;
    exchange->sourcePlaying = true;
    publishSourceAudio (*exchange, state);
    EXPECT_TRUE (exchange->sourcePlaying.load());
    EXPECT_TRUE (reader.claimSourceAudio (*exchange));
    const auto* slot = reader.sourceAudio (*exchange);
    EXPECT_EQ (slot->count, maxSourceAudioSamples);
    EXPECT_EQ (slot->samples[maxSourceAudioSamples - 1], 0.5f);
    // The slot rate is previewSampleRateHz even though this source's previewSampleRate is 0.
    EXPECT_EQ (slot->sampleRate, previewSampleRateHz);

    state.sources = { midi };
    // With no audio source, a slot is still published, with count 0 and version 2, and
    // sourcePlaying is cleared.
    publishSourceAudio (*exchange, state);
    EXPECT_FALSE (exchange->sourcePlaying.load());
    EXPECT_TRUE (reader.claimSourceAudio (*exchange));
    EXPECT_EQ (reader.sourceAudio (*exchange)->count, 0);
    EXPECT_EQ (reader.sourceAudio (*exchange)->version, 2u);
}

// The writer publishes states stamped with their number in every note while the
// reader claims as an audio thread would: every slot it holds must be whole
// (all of one publication) and the versions it sees may never go back.
TEST (PlaybackExchangeThreadsTest, AReaderOnlySeesWholeSlotsAndRisingVersions)
{
    auto exchange = std::make_unique<PlaybackExchange>();
    constexpr int publications = 3000;
    std::atomic<bool> writerDone { false };
    std::thread writer (
        [&]
        {
            for (int n = 1; n <= publications; ++n)
            {
                // Publication n has length n and 1+n%7 notes of pitch n%128, so its version, note
                // count and pitches can all be checked against n.
                auto state = stateWithNotes (0, 1, n);
                for (int i = 0; i < 1 + n % 7; ++i)
                    state.composition.roles[0].notes.push_back ({ i, i + 1, n % 128, 1 + n % 127, 1 });
                publishComposition (*exchange, state);
            }
            writerDone = true;
        });

    PlaybackReader reader;
    std::uint64_t lastVersion = 0;
    int faults = 0;
    auto check = [&]
    {
        reader.claimComposition (*exchange);
        const auto* slot = reader.composition (*exchange);
        if (slot == nullptr)
            return;
        // Versions may skip while the writer outruns the reader, but they must never decrease.
        faults += slot->version < lastVersion ? 1 : 0;
        lastVersion = slot->version;
        const auto n = slot->lengthTicks;
        // Any mismatch between version, length, note count or pitch means the slot mixes two
        // publications.
        faults += static_cast<std::int64_t> (slot->version) == n ? 0 : 1;
        faults += slot->noteCount == 1 + n % 7 ? 0 : 1;
        for (int i = 0; i < slot->noteCount; ++i)
            faults += slot->notes[static_cast<std::size_t> (i)].pitch == n % 128 ? 0 : 1;
    };
    while (! writerDone)
        check();
    writer.join();
    // A final check after the join claims the last publication, so lastVersion must reach 3000.
    check();
    EXPECT_EQ (faults, 0);
    EXPECT_EQ (lastVersion, static_cast<std::uint64_t> (publications));
}

} // namespace
} // namespace quorelle
