/*
 * Tests the low-level Standard MIDI File reader. readSmfLayout splits a byte buffer into header
 * fields and spans over each track chunk. countTrackEvents counts the events in a track body
 * before any full parse. Files come from SmfBuilder and TrackBuilder, and some are patched byte by
 * byte to break their structure. The event count is checked against JUCE's MidiFile reader on
 * random bodies, so an early event limit matches what JUCE would build.
 */
#include "engine/import/MidiChunks.h"
#include "support/SmfBuilder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <random>

namespace quorelle
{
namespace
{
using test::Bytes;
using test::SmfBuilder;
using test::TrackBuilder;

TEST (SmfLayout, KeepsTrackChunksAndSkipsUnknownOnes)
{
    // The same track body is built on its own, so the span the layout reports can be compared with
    // it byte for byte.
    const auto first = TrackBuilder().note (0, 10, 1, 60, 100).body();
    const auto bytes = SmfBuilder (480)
                           .chunk ("XFIH", { 9, 9 })
                           .track (TrackBuilder().note (0, 10, 1, 60, 100))
                           .chunk ("JUNK", {})
                           .track (TrackBuilder().controller (0, 1, 7, 1))
                           .bytes();
    const auto layout = readSmfLayout (bytes.data(), bytes.size());
    ASSERT_TRUE (layout.has_value());
    EXPECT_EQ (layout->fileType, 1);
    EXPECT_EQ (layout->division, 480);
    // The header counts only the two MTrk chunks; the XFIH and JUNK chunks are skipped and do not
    // appear in tracks.
    EXPECT_EQ (layout->trackCountInHeader, 2);
    ASSERT_EQ (layout->tracks.size(), 2u);
    ASSERT_EQ (layout->tracks[0].size, static_cast<int> (first.size()));
    EXPECT_EQ (std::memcmp (layout->tracks[0].data, first.data(), first.size()), 0);
}

TEST (SmfLayout, FindsTheHeaderInsideARiffWrapperAndSkipsALongHeader)
{
    auto smf = SmfBuilder (96).track (TrackBuilder().note (0, 10, 1, 60, 100)).bytes();
    // A header of eight bytes: the two extra bytes belong to the header, not to a track.
    smf[7] = 8;
    // Offset 14 is just past the six standard header bytes (type, track count, division), so the
    // two inserted bytes fall inside the declared eight-byte header.
    smf.insert (smf.begin() + 14, { 0xaa, 0xbb });
    // The RIFF and data size fields are left at zero, so the header must be found without relying
    // on them.
    Bytes riff { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0, 0 };
    riff.insert (riff.end(), smf.begin(), smf.end());

    // The bare file and the wrapped copy must give the same division and track count.
    for (const Bytes* bytes : std::initializer_list<const Bytes*> { &smf, &riff })
    {
        const auto layout = readSmfLayout (bytes->data(), bytes->size());
        ASSERT_TRUE (layout.has_value());
        EXPECT_EQ (layout->division, 96);
        EXPECT_EQ (layout->tracks.size(), 1u);
    }
}

TEST (SmfLayout, RefusesBrokenStructure)
{
    const auto valid = SmfBuilder().track (TrackBuilder().note (0, 10, 1, 60, 100)).bytes();
    ASSERT_TRUE (readSmfLayout (valid.data(), valid.size()).has_value());

    auto shortHeader = valid;
    // A header length of 5 is shorter than the six bytes that type, track count and division need.
    shortHeader[7] = 5;
    auto hugeChunk = valid;
    // Offset 18 is the top byte of the first track chunk's length (MTrk fills 14..17), so the
    // chunk claims far more bytes than the buffer holds.
    hugeChunk[18] = 0x7f;
    const auto noTracks = SmfBuilder().bytes();
    const auto typeThree = SmfBuilder (960, 3).track (TrackBuilder()).bytes();
    // The header claims one track, but two track chunks follow.
    const auto tooManyTracks = SmfBuilder().track (TrackBuilder()).track (TrackBuilder()).headerTrackCount (1).bytes();

    for (const Bytes* bytes :
         std::initializer_list<const Bytes*> { &shortHeader, &hugeChunk, &typeThree, &tooManyTracks })
        EXPECT_FALSE (readSmfLayout (bytes->data(), bytes->size()).has_value());
    EXPECT_TRUE (readSmfLayout (noTracks.data(), noTracks.size()).has_value()) << "a header alone declares 0 tracks";
    // Ten bytes end partway through the fourteen-byte header.
    EXPECT_FALSE (readSmfLayout (valid.data(), 10).has_value());
    EXPECT_FALSE (readSmfLayout (nullptr, 0).has_value());
}

// Wraps the body in a one-track file and returns how many events JUCE reads from it, or -1 if JUCE
// does not produce exactly one track.
int eventsJuceReads (std::int16_t division, const Bytes& body)
{
    const auto file = singleTrackFile (division, { body.data(), static_cast<int> (body.size()) });
    juce::MemoryInputStream stream (file, false);
    juce::MidiFile midi;
    // Passing false asks JUCE not to add matching note-offs, so its count reflects only the events
    // in the bytes.
    EXPECT_TRUE (midi.readFrom (stream, false));
    return midi.getNumTracks() == 1 ? midi.getTrack (0)->getNumEvents() : -1;
}

// Random chunk bodies biased towards MIDI-like bytes: the early count must be
// exactly what JUCE's reader builds, or the event limit would refuse (or let
// through) the wrong files.
TEST (CountTrackEvents, AgreesWithJucesReaderOnRandomTracks)
{
    // The fixed seed keeps all 4000 rounds the same on every run, and a failing round is printed.
    std::mt19937_64 generator (20261216);
    const std::uint8_t interesting[] = { 0x00, 0x7f, 0x80, 0x81, 0x90, 0x9f, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0,
                                         0xf1, 0xf2, 0xf3, 0xf6, 0xf7, 0xf8, 0xff, 0x51, 0x58, 0x2f, 0x03 };
    for (int round = 0; round < 4000; ++round)
    {
        // Body lengths run from 0 to 63, so empty bodies are included.
        Bytes body (static_cast<std::size_t> (generator() % 64));
        for (auto& byte : body)
        {
            const auto draw = generator();
            // With a one-in-four chance the byte is random (bits 8 and up of the draw); otherwise
            // it comes from the table.
            byte = (draw & 3) == 0 ? static_cast<std::uint8_t> (draw >> 8)
                                   : interesting[(draw >> 8) % sizeof (interesting)];
        }
        // A limit of 1 << 20 is far above any count a 63-byte body can reach, so it never cuts the
        // count short here.
        const auto counted = countTrackEvents (body.data(), static_cast<int> (body.size()), 1 << 20);
        ASSERT_EQ (counted, eventsJuceReads (96, body)) << "round " << round;
    }
}

TEST (CountTrackEvents, CountsWellFormedTracksAndStopsPastTheLimit)
{
    TrackBuilder track;
    track.note (0, 10, 1, 60, 100).tempo (0, 500000).meta (5, 0x03, { 'b', 'a', 's', 's' });
    track.raw (7, { 0xf0, 0x03, 0x7e, 0x01, 0xf7 });
    track.raw (8, { 0xc3, 0x05 }).raw (9, { 0x06 }); // running status
    const auto body = track.body();
    // There are seven written events (note-on, note-off, tempo, meta, sysex, program change,
    // running-status byte) plus the end-of-track event that closes the body, giving 8.
    EXPECT_EQ (countTrackEvents (body.data(), static_cast<int> (body.size()), 1000), 8);
    EXPECT_EQ (eventsJuceReads (960, body), 8);
    // With limit 2 the count stops at 3, one past the limit, so callers can see the track is over
    // the limit without scanning the rest.
    EXPECT_EQ (countTrackEvents (body.data(), static_cast<int> (body.size()), 2), 3) << "stops once past the limit";
}
} // namespace
} // namespace quorelle
