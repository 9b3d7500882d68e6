/*
 * Drives a CaptureRecorder through CaptureBench with scripted host positions, sidechain audio and
 * MIDI blocks. It then collects whatever one hand-over delivers and checks it. Each case starts a
 * take with start(midiRouting, manualBpm) and feeds blocks through step. The take ends either by
 * stop followed by one more block, or by the recorder finishing on its own. takeOrNothing reads
 * the result by running handOverFinishedTake once, which also returns the recorder to Idle. The
 * cases cover the Idle, Armed, Recording, StopRequested and Finished states, the refusal flags
 * with their single failure message, the mono sidechain mix, and which MIDI messages and meters a
 * take keeps.
 */
#include "audio/CaptureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace quorelle::test
{
namespace
{
using State = CaptureState;

// Thirty seconds at 48 kHz is 1,440,000 samples. At 384 kHz thirty seconds would be 11,520,000, so
// the expected 5,760,000 (15 s) shows the buffer bound ending the take first at that rate.
TEST (CaptureRecorderTest, ATakeEndsByItselfAtThirtySecondsOrTheBufferSize)
{
    struct Case
    {
        double rate;
        std::int64_t samples;
    };
    for (const auto& c : { Case { 48000.0, 1'440'000 }, Case { 384000.0, 5'760'000 } })
    {
        SCOPED_TRACE (c.rate);
        auto bench = std::make_unique<CaptureBench> (c.rate);
        // With the host stopped its position never moves, so only the length bound can end this
        // audio take.
        bench->hostStopped (4.0);
        ASSERT_TRUE (bench->recorder.start (false, 0.0));
        int blocks = 0;
        // The cap of 20000 blocks only stops a recorder that never finishes. Finishing needs about
        // 352 blocks of 4096 at 48 kHz (1,440,000 / 4096 ≈ 351.6) and 1407 at 384 kHz.
        while (bench->recorder.state() != State::Finished && blocks < 20000)
        {
            bench->block (4096);
            ++blocks;
        }
        EXPECT_EQ (bench->recorder.capacity(), c.samples);
        std::string failure;
        const auto take = bench->takeOrNothing (&failure);
        ASSERT_TRUE (take.has_value()) << failure;
        // The take is exactly the capacity, so the last block is cut to the room left rather than
        // dropped or overrun.
        EXPECT_EQ (static_cast<std::int64_t> (take->audio.size()), c.samples);
        EXPECT_EQ (take->sampleRate, c.rate);
        // The hand-over inside takeOrNothing puts the recorder back to Idle.
        EXPECT_EQ (bench->recorder.state(), State::Idle);
    }
}

// Arming writes through what a take at the prepared rate can fill; blocks that
// come faster than that (a rate changed under the arming) end the take there
// instead of writing into pages the audio thread has never seen.
TEST (CaptureRecorderTest, ATakeNeverRecordsPastWhatArmingMadeReady)
{
    // The bench prepares at 96 kHz, then the recorder is prepared again at 48 kHz, while the
    // blocks still report 96 kHz.
    CaptureBench bench (96000.0);
    bench.recorder.prepare (48000.0);
    bench.hostStopped (0.0);
    ASSERT_TRUE (bench.recorder.start (false, 0.0));
    // Thirty seconds at the prepared 48 kHz, not the 2,880,000 the blocks' 96 kHz would allow.
    EXPECT_EQ (bench.recorder.samplesReady(), 1'440'000);
    int blocks = 0;
    while (bench.recorder.state() != State::Finished && blocks < 1000)
    {
        bench.block (4096);
        ++blocks;
    }
    // The bound stays at what arming made ready even though the blocks arrive at twice the
    // prepared rate.
    EXPECT_EQ (bench.recorder.capacity(), 1'440'000);
    const auto take = bench.takeOrNothing();
    ASSERT_TRUE (take.has_value());
    EXPECT_EQ (take->audio.size(), 1'440'000u);
}

TEST (CaptureRecorderTest, TheSidechainIsMixedToMonoSampleBySample)
{
    CaptureBench bench (48000.0, 2);
    for (int k = 0; k < 64; ++k)
    {
        // The left channel cycles 0, 0.25, 0.5, 0.75 and the right is fixed at -0.5. Sample 3, for
        // example, should come out as (0.75 - 0.5) / 2 = 0.125.
        bench.sidechain.setSample (0, k, 0.25f * static_cast<float> (k % 4));
        bench.sidechain.setSample (1, k, -0.5f);
    }
    // A tempo of 0 reaches hostAt as no host tempo, so neither host nor manual BPM exists.
    bench.hostStopped (0.0, 0.0);
    ASSERT_TRUE (bench.recorder.start (false, 0.0));
    bench.block (64);
    // stop only asks; the next block completes it, and that block adds no audio, which is why the
    // take holds 64 samples, not 128.
    bench.recorder.stop();
    bench.block (64);
    const auto take = bench.takeOrNothing();
    ASSERT_TRUE (take.has_value());
    ASSERT_EQ (take->audio.size(), 64u);
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ (take->audio[static_cast<std::size_t> (k)], (0.25f * static_cast<float> (k % 4) - 0.5f) / 2.0f);
    EXPECT_TRUE (take->midi.empty());
    EXPECT_FALSE (take->midiRouting);
    EXPECT_EQ (take->bpm, 0.0); // a sidechain take needs no tempo here
}

// Each case ends with the one refusal message and no take.
TEST (CaptureRecorderTest, RefusedTakesEndWithTheOneMessage)
{
    struct Case
    {
        const char* name;
        // The value recorder.flags() must equal, exactly and alone, after the case has run.
        std::int32_t flag;
        // Each run leaves the recorder either Finished or still recording a take that the
        // hand-over must refuse.
        std::function<void (CaptureBench&)> run;
    };
    const Case cases[] = {
        { "MIDI take, host stopped, no tempo", captureFlag::noMidiBpm,
          [] (CaptureBench& b)
          {
              b.hostStopped (0.0, 0.0);
              // A MIDI take with no host tempo and a manual BPM of 0 has no tempo to write.
              b.recorder.start (true, 0.0);
              b.block (512);
              EXPECT_EQ (b.recorder.state(), State::Finished); // at the first block
          } },
        { "the host loops back", captureFlag::positionJump,
          [] (CaptureBench& b)
          {
              b.hostPlaying (16.0);
              b.recorder.start (true, 0.0);
              b.playBlocks (10, 512);
              // After ten blocks from quarter 16 the host reports quarter 0, a backward jump.
              b.position.ppq = 0.0;
              b.block (512);
              EXPECT_EQ (b.recorder.state(), State::Finished);
          } },
        { "a block of 5000 events", captureFlag::tooManyBlockEvents,
          [] (CaptureBench& b)
          {
              b.hostPlaying (0.0);
              b.recorder.start (true, 0.0);
              for (int i = 0; i < 5000; ++i)
                  b.midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), i % 512);
              b.block (512);
              // Too many events only marks the take; the refusal comes at the hand-over.
              EXPECT_EQ (b.recorder.state(), State::Recording); // recording goes on
              b.recorder.stop();
              b.block (512);
          } },
        { "a NaN in the sidechain", captureFlag::nonFiniteSample,
          [] (CaptureBench& b)
          {
              b.hostStopped (0.0);
              b.recorder.start (false, 0.0);
              // Only channel 1, sample 7 is non-finite; one such sample taints the mono mix and so
              // the whole take.
              b.sidechain.setSample (1, 7, std::numeric_limits<float>::quiet_NaN());
              b.block (512);
              EXPECT_EQ (b.recorder.state(), State::Recording);
              b.recorder.stop();
              b.block (512);
          } },
        { "the entry list is full", captureFlag::entriesFull,
          [] (CaptureBench& b)
          {
              b.hostPlaying (0.0);
              b.recorder.start (true, 0.0);
              // Each block carries maximumExaminedBlockEvents identical controller events. The
              // loop stops once the entry list fills, or after 9 blocks.
              for (int block = 0; block < 9 && b.recorder.state() != State::Finished; ++block)
              {
                  for (int i = 0; i < maximumExaminedBlockEvents; ++i)
                      b.midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), i % 512);
                  b.block (512);
                  // The position moves with each block, so no jump flag can be raised instead.
                  b.position.ppq += b.quarters (512);
              }
              EXPECT_EQ (b.recorder.state(), State::Finished);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh bench per case, so no flag or state carries over.
        CaptureBench bench;
        c.run (bench);
        EXPECT_EQ (bench.recorder.flags(), c.flag);
        std::string failure;
        EXPECT_FALSE (bench.takeOrNothing (&failure).has_value());
        EXPECT_EQ (failure, "Capture needs a valid host/manual BPM and continuous finite input. Previous source kept; "
                            "confirm BPM or record a shorter take.");
        EXPECT_EQ (bench.recorder.state(), State::Idle);
    }
}

TEST (CaptureRecorderTest, AMidiTakeStartsWithTempoAndMeterAndKeepsOnlyChannelMessages)
{
    CaptureBench bench;
    // At 120 BPM from quarter 2. The meter 3/4 set below becomes the take's second message.
    bench.hostPlaying (2.0);
    bench.position.hasTimeSignature = true;
    bench.position.numerator = 3;
    bench.position.denominator = 4;
    ASSERT_TRUE (bench.recorder.start (true, 0.0));

    bench.midi.addEvent (noteOnMessage (2, 60, 100), 10);
    bench.midi.addEvent (noteOnMessage (2, 60, 0), 20);                        // velocity 0: a note-off
    // Aftertouch, program changes and sysex are not among the kept channel messages.
    bench.midi.addEvent (juce::MidiMessage::aftertouchChange (2, 60, 50), 30); // dropped
    bench.midi.addEvent (juce::MidiMessage::programChange (2, 5), 31);         // dropped
    const juce::uint8 sysex[] = { 1, 2, 3 };
    bench.midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, 3), 32); // dropped
    // Channel 16 is kept, so channel messages are not limited to the first channels.
    bench.midi.addEvent (juce::MidiMessage::controllerEvent (16, 74, 33), 40);
    bench.midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 50);
    // Offset 600 lies beyond this 512-sample block, so this copy never reaches the take.
    bench.midi.addEvent (juce::MidiMessage::noteOff (2, 62, static_cast<juce::uint8> (40)), 600);
    // step returns true for the block in which a MIDI take started.
    ASSERT_TRUE (bench.block (512)); // a MIDI take started in this block
    // Moving the position with the block keeps the host continuous and avoids a jump flag.
    bench.position.ppq += bench.quarters (512);
    bench.midi.addEvent (juce::MidiMessage::noteOff (2, 62, static_cast<juce::uint8> (40)), 88);
    bench.block (512);
    bench.recorder.stop();
    // This stopping block is not recorded, so the take holds two blocks: 1024 samples.
    bench.block (512);

    std::string failure;
    const auto take = bench.takeOrNothing (&failure);
    ASSERT_TRUE (take.has_value()) << failure;
    EXPECT_TRUE (take->midiRouting);
    EXPECT_EQ (take->bpm, 120.0);
    EXPECT_EQ (take->hostBpm, 120.0);
    EXPECT_EQ (take->audio.size(), 1024u);
    // Seven messages: tempo, meter, the note-on, the velocity-0 note-on as a note-off, controller
    // 74, the pitch wheel, and the second block's note-off.
    ASSERT_EQ (take->midi.size(), 7u);
    const auto& m = take->midi;
    EXPECT_TRUE (m[0].isTempoMetaEvent());
    EXPECT_EQ (m[0].getTimeStamp(), 0.0);
    // 120 BPM is 500,000 microseconds per quarter: 0.5 s.
    EXPECT_DOUBLE_EQ (m[0].getTempoSecondsPerQuarterNote(), 0.5); // 500000 microseconds
    int numerator = 0;
    int denominator = 0;
    ASSERT_TRUE (m[1].isTimeSignatureMetaEvent());
    m[1].getTimeSignatureInfo (numerator, denominator);
    EXPECT_EQ (numerator, 3);
    EXPECT_EQ (denominator, 4);
    EXPECT_TRUE (m[2].isNoteOn());
    EXPECT_EQ (m[2].getChannel(), 2);
    EXPECT_EQ (m[2].getVelocity(), 100);
    // Timestamps are seconds from the start of the take: sample offset / rate.
    EXPECT_DOUBLE_EQ (m[2].getTimeStamp(), 10.0 / 48000.0);
    EXPECT_TRUE (m[3].isNoteOff());
    EXPECT_EQ (m[3].getNoteNumber(), 60);
    EXPECT_TRUE (m[4].isControllerOfType (74));
    EXPECT_EQ (m[4].getChannel(), 16);
    EXPECT_EQ (m[4].getControllerValue(), 33);
    EXPECT_TRUE (m[5].isPitchWheel());
    EXPECT_EQ (m[5].getPitchWheelValue(), 9000);
    // The note-off at 600 lay beyond the block; the one of the second block is at 512 + 88.
    EXPECT_TRUE (m[6].isNoteOff());
    // The note-off arrived with velocity 40 but is stored with velocity 0.
    EXPECT_EQ (m[6].getVelocity(), 0);
    // 512 + 88 = 600 samples into the take.
    EXPECT_DOUBLE_EQ (m[6].getTimeStamp(), 600.0 / 48000.0);
}

// A host meter the MIDI import would refuse (or that has no MIDI form at all)
// is never recorded: the take keeps the last good meter, and a good meter
// equal to it adds nothing.
TEST (CaptureRecorderTest, AMidiTakeRecordsOnlyMetersTheImportAccepts)
{
    struct Meter
    {
        std::int32_t numerator;
        std::int32_t denominator;
    };
    constexpr auto most = std::numeric_limits<std::int32_t>::max();
    constexpr auto least = std::numeric_limits<std::int32_t>::min();
    // Block i carries meter i. Refused ones include a zero or negative numerator, 33, a
    // denominator of 0, 3, 48 or 64, and the extremes of int32. Indices 13 and 18 repeat the last
    // good meter.
    const Meter hostMeters[] = {
        { 3, 4 },    { 0, 4 },    { 33, 4 },        { 4, 0 },  { 4, 3 },
        { 4, 64 },   { 4, -4 },   { -3, 4 },        { 4, 48 }, { 4, (1 << 30) + 1 },
        { 4, most }, { most, 4 }, { least, least }, { 3, 4 },  { 32, 32 },
        { 1, 1 },    { 7, 8 },    { 4, 1 << 30 },   { 7, 8 },
    };
    // The only meters that pass in this list: 3/4 at block 0, 32/32 at 14, 1/1 at 15 and 7/8 at
    // 16. Everything between is dropped and the repeats add nothing.
    const Meter recorded[] = { { 3, 4 }, { 32, 32 }, { 1, 1 }, { 7, 8 } };

    CaptureBench bench;
    bench.hostPlaying (0.0);
    bench.position.hasTimeSignature = true;
    ASSERT_TRUE (bench.recorder.start (true, 0.0));
    for (const auto& meter : hostMeters)
    {
        bench.position.numerator = meter.numerator;
        bench.position.denominator = meter.denominator;
        // One 256-sample block per meter, with the position moving along, so block i starts at i ×
        // 256 samples.
        bench.playBlocks (1, 256);
    }
    bench.recorder.stop();
    bench.block (256);

    std::string failure;
    const auto take = bench.takeOrNothing (&failure);
    ASSERT_TRUE (take.has_value()) << failure;
    std::vector<juce::MidiMessage> meters;
    for (const auto& message : take->midi)
        if (message.isTimeSignatureMetaEvent())
            meters.push_back (message);
    ASSERT_EQ (meters.size(), std::size (recorded));
    for (std::size_t i = 0; i < meters.size(); ++i)
    {
        SCOPED_TRACE (i);
        int numerator = 0;
        int denominator = 0;
        meters[i].getTimeSignatureInfo (numerator, denominator);
        EXPECT_EQ (numerator, recorded[i].numerator);
        EXPECT_EQ (denominator, recorded[i].denominator);
    }
    // Where each was recorded: blocks 0, 14, 15 and 16 of 256 samples.
    EXPECT_DOUBLE_EQ (meters[1].getTimeStamp(), 14.0 * 256.0 / 48000.0);
    // Block 16; the second 7/8 at block 18 matches the meter in force and adds no message.
    EXPECT_DOUBLE_EQ (meters[3].getTimeStamp(), 16.0 * 256.0 / 48000.0);
}

TEST (CaptureRecorderTest, EventsBeyondTheRoomLeftAreDropped)
{
    // At 1000 Hz thirty seconds is 30,000 samples. Seven blocks of 4096 fill 28,672, leaving 1328
    // for the eighth.
    CaptureBench bench (1000.0); // 30 000 samples: the eighth block of 4096 has 1328 left
    bench.hostPlaying (0.0);
    ASSERT_TRUE (bench.recorder.start (true, 0.0));
    bench.playBlocks (7, 4096);
    // Offset 1327 is the last sample that fits; offset 1328 falls just past the room left.
    bench.midi.addEvent (noteOnMessage (1, 60, 90), 1327);
    bench.midi.addEvent (noteOnMessage (1, 61, 90), 1328);
    bench.block (4096);
    ASSERT_EQ (bench.recorder.state(), State::Finished);
    const auto take = bench.takeOrNothing();
    ASSERT_TRUE (take.has_value());
    EXPECT_EQ (take->audio.size(), 30000u);
    ASSERT_EQ (take->midi.size(), 2u); // the tempo and the first note
    EXPECT_EQ (take->midi[1].getNoteNumber(), 60);
}

TEST (CaptureRecorderTest, TheHostStoppingAfterPlayingHandsTheTakeOver)
{
    CaptureBench bench;
    // An audio take; a playing host is followed until it stops.
    bench.hostPlaying (8.0);
    ASSERT_TRUE (bench.recorder.start (false, 0.0));
    bench.playBlocks (6, 256);
    // The position stays put as the host stops, so the stop rather than a jump ends the take.
    bench.position.isPlaying = false;
    bench.block (256);
    EXPECT_EQ (bench.recorder.state(), State::Finished);
    const auto take = bench.takeOrNothing();
    ASSERT_TRUE (take.has_value());
    EXPECT_EQ (take->audio.size(), 6u * 256u); // the stopping block is not recorded
    // The take's tempo comes from the host's 120 BPM even for an audio take.
    EXPECT_EQ (take->bpm, 120.0);
}

// Hosts split blocks as they like while stopped; a stopped position does not move.
TEST (CaptureRecorderTest, AlternatingBlockSizesWithTheHostStoppedPass)
{
    for (const bool midiRouting : { false, true })
    {
        SCOPED_TRACE (midiRouting);
        CaptureBench bench;
        bench.hostStopped (8.0);
        ASSERT_TRUE (bench.recorder.start (midiRouting, 0.0));
        // Even blocks are 2048 samples and odd ones 64, so the 40 blocks make 20 pairs.
        for (int i = 0; i < 40; ++i)
            bench.block (i % 2 == 0 ? 2048 : 64);
        EXPECT_EQ (bench.recorder.state(), State::Recording);
        // A stopped host that reports the same quarter for blocks of any size raises no flag.
        EXPECT_EQ (bench.recorder.flags(), 0);
        bench.recorder.stop();
        bench.block (64);
        const auto take = bench.takeOrNothing();
        ASSERT_TRUE (take.has_value());
        EXPECT_EQ (take->audio.size(), 20u * (2048u + 64u));
    }
}

TEST (CaptureRecorderTest, AHostPlayingOnWithinToleranceKeepsRecording)
{
    CaptureBench bench;
    bench.hostPlaying (0.0);
    ASSERT_TRUE (bench.recorder.start (false, 0.0));
    for (int i = 0; i < 50; ++i)
    {
        // Every third block is 1024 samples (about 0.043 quarters at 120 BPM and 48 kHz), the
        // others 96 (0.004 quarters).
        const int samples = i % 3 == 0 ? 1024 : 96;
        bench.block (samples);
        // The extra 0.001 quarters per block is about 24 samples of drift at this tempo.
        bench.position.ppq += bench.quarters (samples) + 0.001; // a little host jitter
    }
    EXPECT_EQ (bench.recorder.state(), State::Recording);
    EXPECT_EQ (bench.recorder.flags(), 0);
}

TEST (CaptureRecorderTest, PreparingAgainKeepsAFinishedTakeAndDropsAnUnfinishedOne)
{
    CaptureBench bench;
    bench.hostStopped (0.0);
    ASSERT_TRUE (bench.recorder.start (false, 0.0));
    bench.block (300);
    bench.recorder.stop();
    bench.block (300);
    ASSERT_EQ (bench.recorder.state(), State::Finished);
    // Preparing and releasing after the take has finished keep it available for the hand-over.
    bench.recorder.prepare (bench.sampleRate);
    bench.recorder.release();
    EXPECT_EQ (bench.recorder.state(), State::Finished);
    auto take = bench.takeOrNothing();
    ASSERT_TRUE (take.has_value());
    EXPECT_EQ (take->audio.size(), 300u);

    ASSERT_TRUE (bench.recorder.start (false, 0.0));
    bench.block (300);
    // Preparing during a recording throws away the unfinished take and its samples.
    bench.recorder.prepare (bench.sampleRate);
    EXPECT_EQ (bench.recorder.state(), State::Idle);
    EXPECT_EQ (bench.recorder.samplesRecorded(), 0);
    EXPECT_FALSE (bench.takeOrNothing().has_value());

    ASSERT_TRUE (bench.recorder.start (false, 0.0));
    // Releasing an armed recorder returns it to Idle.
    bench.recorder.release();
    EXPECT_EQ (bench.recorder.state(), State::Idle);
}

TEST (CaptureRecorderTest, StartStopAndTheTimerMoveTheStateOnlyWhereTheyMay)
{
    CaptureBench bench;
    bench.hostStopped (0.0);
    EXPECT_TRUE (bench.recorder.start (false, 0.0));
    EXPECT_FALSE (bench.recorder.start (true, 0.0)); // already armed
    // stop returns the state it found; from Armed it disarms at once, without waiting for a block.
    EXPECT_EQ (bench.recorder.stop(), State::Armed); // disarmed before any block
    EXPECT_EQ (bench.recorder.state(), State::Idle);
    bench.block (128);
    EXPECT_FALSE (bench.takeOrNothing().has_value()); // nothing handed over

    ASSERT_TRUE (bench.recorder.start (false, 0.0));
    bench.block (128);
    // From Recording, stop only requests; the next block finishes the take.
    EXPECT_EQ (bench.recorder.stop(), State::Recording);
    EXPECT_EQ (bench.recorder.state(), State::StopRequested);
    // start is refused in every state except Idle.
    EXPECT_FALSE (bench.recorder.start (false, 0.0));
    bench.block (128);
    // On a Finished recorder, stop changes nothing and only reports Finished.
    EXPECT_EQ (bench.recorder.stop(), State::Finished); // left alone
    EXPECT_FALSE (bench.recorder.start (false, 0.0));

    RecordingReceiver receiver;
    EXPECT_TRUE (handOverFinishedTake (bench.recorder, receiver));
    // A second hand-over finds no finished take.
    EXPECT_FALSE (handOverFinishedTake (bench.recorder, receiver)); // once per take
    EXPECT_EQ (receiver.takes.size(), 1u);
    // With a manual BPM of 100, a MIDI take can arm again straight after the hand-over.
    EXPECT_TRUE (bench.recorder.start (true, 100.0)); // at once after the hand-over
}

TEST (CaptureRecorderTest, AMidiTakeWithTheHostStoppedUsesTheManualTempo)
{
    CaptureBench bench;
    bench.hostStopped (0.0, 0.0);
    // The manual 90 BPM stands in for the missing host tempo.
    ASSERT_TRUE (bench.recorder.start (true, 90.0));
    bench.block (512);
    bench.block (512);
    bench.recorder.stop();
    bench.block (512);
    const auto take = bench.takeOrNothing();
    ASSERT_TRUE (take.has_value());
    EXPECT_EQ (take->bpm, 90.0);
    EXPECT_EQ (take->hostBpm, 0.0);
    // Only the tempo message; no meter message follows here.
    ASSERT_EQ (take->midi.size(), 1u);
    // 60 / 90 s per quarter is 666,666.67 µs, stored as 666,666, hence 0.666666.
    EXPECT_DOUBLE_EQ (take->midi[0].getTempoSecondsPerQuarterNote(), 0.666666); // whole microseconds
}

} // namespace
} // namespace quorelle::test
