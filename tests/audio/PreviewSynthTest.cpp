/*
 * Renders blocks through an AudioBlockDriver and inspects the preview synth's voices, its output
 * and the shared exchange. The cases cover live MIDI notes, composition playback and its loop,
 * following the host, source audio playback, and the interplay with capture. PreviewFixture owns
 * the driver. play publishes a composition, sets previewPlaying and bumps previewRequest, which
 * starts playback from tick 0. hostBlocks advances the host's quarter by what each block plays, so
 * the preview stays in sync. Most cases run at 48 kHz and 120 BPM: 0.04 ticks per sample, or 20.48
 * ticks per 512-sample block.
 */
#include "audio/AudioBlockDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace quorelle::test
{
namespace
{
constexpr int blockSize = 512;

struct PreviewFixture
{
    explicit PreviewFixture (double rate = 48000.0) : driver (std::make_unique<AudioBlockDriver> (rate)) {}

    AudioBlockDriver& operator*() { return *driver; }
    AudioBlockDriver* operator->() { return driver.get(); }

    // Renders one block and returns it (stereo unless said otherwise).
    const juce::AudioBuffer<float>& block (int samples = blockSize, int channels = 2)
    {
        // The output buffer is resized without keeping its old content, reusing the allocation
        // where it can.
        output.setSize (channels, samples, false, false, true);
        driver->process (output, midi);
        return output;
    }

    void blocks (int count, int samples = blockSize)
    {
        for (int i = 0; i < count; ++i)
            block (samples);
    }

    // Synced blocks: the host moves on by exactly what each block plays.
    void hostBlocks (int count, int samples = blockSize)
    {
        for (int i = 0; i < count; ++i)
        {
            block (samples);
            driver->position.ppq += driver->quartersPerBlock (samples);
        }
    }

    void play (const SessionState& state)
    {
        // Publishing alone does not start playback; the flag and the new request together do.
        publishComposition (*driver->exchange, state);
        driver->exchange->previewPlaying = true;
        ++driver->exchange->previewRequest;
    }

    // Largest absolute sample over all channels of the last block.
    float peak() const { return output.getMagnitude (0, output.getNumSamples()); }

    // Counts held notes of one role; releasing voices are left out.
    int sounding (int role) const
    {
        int count = 0;
        for (int i = 0; i < previewVoiceCount; ++i)
        {
            const auto& voice = driver->preview.voice (i);
            count += voice.active && ! voice.releasing && voice.role == role ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<AudioBlockDriver> driver;
    juce::AudioBuffer<float> output;
    juce::MidiBuffer midi;
};

TEST (PreviewSynthTest, ALiveNoteIsSilentUntilItsSample)
{
    PreviewFixture f;
    f.midi.addEvent (noteOnMessage (1, 69, 100), 100);
    const auto& out = f.block();
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (out.getSample (c, i), 0.0f) << i;
        EXPECT_GT (out.getMagnitude (c, 100, blockSize - 100), 0.01f);
    }
}

TEST (PreviewSynthTest, TheTimbreFollowsTheChannelModuloThree)
{
    auto render = [] (int channel)
    {
        PreviewFixture f;
        // The note is released in block 5, so the release is compared too.
        f.midi.addEvent (noteOnMessage (channel, 57, 90), 3);
        std::vector<float> samples;
        for (int b = 0; b < 8; ++b)
        {
            if (b == 5)
                f.midi.addEvent (juce::MidiMessage::noteOff (channel, 57), 40);
            const auto& out = f.block();
            for (int c = 0; c < 2; ++c)
                samples.insert (samples.end(), out.getReadPointer (c), out.getReadPointer (c) + blockSize);
        }
        return samples;
    };
    const auto channel1 = render (1);
    const auto channel4 = render (4);
    ASSERT_EQ (channel1.size(), channel4.size());
    // Channels 1 and 4 must render bit for bit alike.
    EXPECT_EQ (std::memcmp (channel1.data(), channel4.data(), channel1.size() * sizeof (float)), 0);
    EXPECT_NE (render (2), channel1); // V2's timbre

    PreviewFixture second;
    second.midi.addEvent (noteOnMessage (2, 57, 90), 0);
    second.blocks (3);
    const auto& out = second.output;
    float difference = 0.0f;
    for (int i = 0; i < blockSize; ++i)
        difference = std::max (difference, std::abs (out.getSample (0, i) - out.getSample (1, i)));
    // Channel 2's voice differs left from right after three blocks.
    EXPECT_GT (difference, 1e-3f); // panned off centre
}

TEST (PreviewSynthTest, MonoOutputIsTheMeanOfBothSides)
{
    PreviewFixture stereo;
    PreviewFixture mono;
    for (auto* f : { &stereo, &mono })
        f->midi.addEvent (noteOnMessage (3, 64, 110), 0);
    const auto& left = stereo.block (blockSize, 2);
    const auto& both = mono.block (blockSize, 1);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (both.getSample (0, i), (left.getSample (0, i) + left.getSample (1, i)) * 0.5f);
}

TEST (PreviewSynthTest, AllNotesOffReleasesOnlyItsChannel)
{
    // Controllers 120 and 123 must act alike.
    for (const int controller : { 120, 123 })
    {
        SCOPED_TRACE (controller);
        PreviewFixture f;
        f.midi.addEvent (noteOnMessage (1, 60, 100), 0);
        f.midi.addEvent (noteOnMessage (1, 64, 100), 0);
        f.midi.addEvent (noteOnMessage (2, 62, 100), 0);
        f.block();
        f.midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, 0), 10);
        f.block();
        int released = 0;
        int held = 0;
        for (int i = 0; i < previewVoiceCount; ++i)
        {
            const auto& voice = f->preview.voice (i);
            if (! voice.active)
                continue;
            // Here, voices started from channel 1 carry tag 0, and only those release.
            EXPECT_EQ (voice.releasing, voice.tag == 0);
            (voice.releasing ? released : held)++;
        }
        EXPECT_EQ (released, 2);
        EXPECT_EQ (held, 1);
    }
}

TEST (PreviewSynthTest, ANoteOffReleasesOnlyThatPitchOnThatChannel)
{
    PreviewFixture f;
    f.midi.addEvent (noteOnMessage (1, 60, 100), 0);
    f.midi.addEvent (noteOnMessage (2, 60, 100), 0);
    f.midi.addEvent (noteOnMessage (1, 61, 100), 0);
    f.midi.addEvent (noteOnMessage (1, 60, 0), 200); // velocity 0 is a note-off
    f.block();
    for (int i = 0; i < previewVoiceCount; ++i)
    {
        const auto& voice = f->preview.voice (i);
        if (voice.active)
        {
            EXPECT_EQ (voice.releasing, voice.tag == 0 && voice.pitch == 60);
        }
    }
    // The released voice still counts as active while it fades.
    EXPECT_EQ (f->preview.activeVoiceCount(), 3);
}

TEST (PreviewSynthTest, ATwentyFifthNoteTakesTheQuietestVoice)
{
    PreviewFixture f;
    for (int i = 0; i < previewVoiceCount; ++i)
        f.midi.addEvent (noteOnMessage (1, 40 + i, 100), i * 20);
    f.block();
    ASSERT_EQ (f->preview.activeVoiceCount(), previewVoiceCount);
    int quietest = 0;
    for (int i = 1; i < previewVoiceCount; ++i)
        if (f->preview.voice (i).level < f->preview.voice (quietest).level)
            quietest = i;
    EXPECT_EQ (f->preview.voice (quietest).pitch, 40 + previewVoiceCount - 1); // the latest, still opening
    f.midi.addEvent (noteOnMessage (2, 100, 100), 0);
    f.block (1);
    EXPECT_EQ (f->preview.voice (quietest).pitch, 100);
    // The stolen voice now plays channel 2's note, tagged 1.
    EXPECT_EQ (f->preview.voice (quietest).tag, 1);

    // A chord arriving with every voice busy keeps all its notes: a voice that
    // has not sounded yet is not the quietest one to take.
    for (const int pitch : { 101, 105, 108 })
        f.midi.addEvent (noteOnMessage (3, pitch, 100), 0);
    f.block (1);
    int chord = 0;
    for (int i = 0; i < previewVoiceCount; ++i)
        chord += f->preview.voice (i).tag == 2 ? 1 : 0;
    // All three chord notes found voices, none stealing another just-started chord note.
    EXPECT_EQ (chord, 3);
    EXPECT_EQ (f->preview.activeVoiceCount(), previewVoiceCount);
}

TEST (PreviewSynthTest, PreviewLevelZeroFadesToSilenceWithinFiftyMilliseconds)
{
    PreviewFixture f;
    f->hostStopped (0.0);
    f.play (fullEnsembleState());
    // 480 samples at 48 kHz is 10 ms, so these 20 blocks let the ensemble reach full level.
    f.blocks (20, 480);
    const float before = f.peak();
    ASSERT_GT (before, 0.1f);
    f->previewLevel = 0.0f;
    f.blocks (5, 480); // 50 ms
    EXPECT_LT (f.peak(), before * 0.01f);
    f.blocks (5, 480);
    // A further 50 ms must bring it below 1e-4 of the level before.
    EXPECT_LT (f.peak(), before * 1e-4f);
}

TEST (PreviewSynthTest, PreviewingOneRoleSoundsOnlyThatRole)
{
    PreviewFixture f;
    f->hostStopped (0.0);
    f->exchange->previewRole = 1;
    f.play (fullEnsembleState());
    f.blocks (4);
    EXPECT_GT (f.peak(), 0.05f);
    for (int i = 0; i < previewVoiceCount; ++i)
        if (f->preview.voice (i).active)
        {
            EXPECT_EQ (f->preview.voice (i).role, 1);
        }
    // Only role 1's eight voices sound when role 1 alone is previewed.
    EXPECT_EQ (f.sounding (1), 8);

    // Back to the whole ensemble: a new request, from the top with every role.
    f->exchange->previewRole = -1;
    ++f->exchange->previewRequest;
    f.block();
    // One block of 512 at 120 BPM and 960 ticks per quarter is 20.48 ticks from the top.
    EXPECT_NEAR (f->preview.position(), blockSize * 120.0 * 960.0 / (48000.0 * 60.0), 1e-9);
    // All three roles at eight voices each.
    EXPECT_EQ (f.sounding (0) + f.sounding (1) + f.sounding (2), 24);
}

TEST (PreviewSynthTest, MutingARoleReleasesItWithinItsReleaseTimeAndUnmutingBringsItBack)
{
    PreviewFixture f;
    f->hostStopped (0.0);
    f.play (fullEnsembleState (960 * 64));
    f.blocks (10);
    ASSERT_EQ (f.sounding (1), 8);

    // Mask 5 keeps roles 0 and 2, so role 1 is muted.
    f->exchange->roleMask = 5;
    f.block (96);
    EXPECT_EQ (f.sounding (1), 0);
    EXPECT_EQ (f.sounding (0), 8);
    EXPECT_EQ (f.sounding (2), 8);
    // The rest of role 1's release time after the 96 samples already played.
    f.block (static_cast<int> (48000.0 * releaseSeconds[1]) - 96);
    for (int i = 0; i < previewVoiceCount; ++i)
        if (f->preview.voice (i).active && f->preview.voice (i).role == 1)
        {
            // 0.37 is about e^-1, one time constant of an exponential release.
            EXPECT_LT (f->preview.voice (i).level, 0.37f); // one release time constant
        }

    f->exchange->roleMask = 7;
    f.block();
    EXPECT_EQ (f.sounding (1), 8);
}

TEST (PreviewSynthTest, TheCompositionLoopsAtItsLength)
{
    PreviewFixture f; // 120 BPM at 48 kHz: 0.04 ticks per sample, 1920 ticks in one second
    f->hostStopped (0.0);
    // One note from tick 0 to 480 in a composition 1920 ticks long. Each 500-sample block plays 20
    // ticks.
    f.play (compositionState ({ { 0, 480, 60, 0 } }, 1920));
    f.block (500);
    ASSERT_EQ (f.sounding (0), 1);
    f.blocks (93, 500); // to tick 1880
    EXPECT_EQ (f->preview.activeVoiceCount(), 0);
    EXPECT_NEAR (f->exchange->playTick.load(), 1880.0, 1e-6);
    // 97 blocks reach tick 1940, which wraps to 20, inside the note again.
    f.blocks (3, 500); // past the length
    EXPECT_LT (f->preview.position(), 1920.0);
    EXPECT_NEAR (f->preview.position(), 20.0, 1e-6);
    EXPECT_EQ (f.sounding (0), 1);
}

TEST (PreviewSynthTest, ASyncedPreviewFollowsHostJumpsAndIgnoresSmallDrift)
{
    constexpr double ticksPerBlock = blockSize * 0.04;
    constexpr std::int64_t length = 960 * 16;
    struct Case
    {
        const char* name;
        double hostPpq;   // where the host says it is after two blocks
        double expected;  // the preview position after the next block
    };
    const double twoBlocks = 2.0 * ticksPerBlock;
    // Drift of 25 ticks is absorbed; 40 ticks is followed. Quarter 0.5 is tick 480. Quarter 20.25
    // is tick 19,440, which wraps modulo 15,360 to 4,080. A negative quarter restarts from tick 0.
    const Case cases[] = {
        { "on time", twoBlocks / 960.0, 3.0 * ticksPerBlock },
        { "drift below tolerance", (twoBlocks + 25.0) / 960.0, 3.0 * ticksPerBlock },
        { "drift back below tolerance", (twoBlocks - 25.0) / 960.0, 3.0 * ticksPerBlock },
        { "jump forward", (twoBlocks + 40.0) / 960.0, twoBlocks + 40.0 + ticksPerBlock },
        { "jump back", 0.5, 480.0 + ticksPerBlock },
        { "beyond the length", 20.25, 960.0 * 4.25 + ticksPerBlock },
        { "negative position", -3.0, ticksPerBlock },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreviewFixture f;
        f->hostPlaying (0.0);
        f.play (compositionState ({ { 0, length, 60, 0 } }, length));
        f.hostBlocks (2);
        EXPECT_NEAR (f->preview.position(), twoBlocks, 1e-9);
        f->position.ppq = c.hostPpq;
        f.block();
        EXPECT_NEAR (f->preview.position(), c.expected, 1e-6);
        EXPECT_NEAR (f->exchange->playTick.load(), c.expected, 1e-6);
    }
}

TEST (PreviewSynthTest, AResyncStartsTheNotesSoundingAtTheNewPosition)
{
    PreviewFixture f;
    f->hostPlaying (0.0);
    // Notes on roles 0, 1 and 2 at ticks 0–960, 1920–2880 and 2000–2100.
    f.play (compositionState ({ { 0, 960, 60, 0 }, { 1920, 2880, 64, 1 }, { 2000, 2100, 67, 2 } }, 3840));
    f.hostBlocks (4);
    EXPECT_EQ (f.sounding (0), 1);
    // After the jump only the note already under way sounds; the one at 2000 has not begun.
    f->position.ppq = 2.05; // tick 1968: inside the second note only
    f.block();
    EXPECT_EQ (f.sounding (0), 0);
    EXPECT_EQ (f.sounding (1), 1);
    EXPECT_EQ (f.sounding (2), 0);
}

TEST (PreviewSynthTest, ANewPublicationOrRequestRestartsFromTheTop)
{
    for (const bool publish : { true, false })
    {
        SCOPED_TRACE (publish);
        PreviewFixture f;
        f->hostStopped (0.0);
        f.play (fullEnsembleState());
        f.blocks (30);
        if (publish)
            publishComposition (*f->exchange, fullEnsembleState (7680));
        else
            ++f->exchange->previewRequest;
        f.block();
        // Either way the position restarts at 0, so one block leaves it at 20.48 ticks.
        EXPECT_NEAR (f->preview.position(), blockSize * 0.04, 1e-9);
    }
}

TEST (PreviewSynthTest, StoppingThePreviewReleasesItsVoicesAndClearsThePlayTick)
{
    PreviewFixture f;
    f->hostStopped (0.0);
    f.play (fullEnsembleState());
    f.blocks (4);
    f->exchange->previewPlaying = false;
    f.block();
    EXPECT_EQ (f.sounding (0) + f.sounding (1) + f.sounding (2), 0);
    // Released voices keep fading rather than being cut.
    EXPECT_GT (f->preview.activeVoiceCount(), 0); // fading, not cut
    // -1 tells readers of playTick that the preview is not playing.
    EXPECT_EQ (f->exchange->playTick.load(), -1.0);
}

TEST (PreviewSynthTest, LiveVoicesOutlastRestartsMasksStopsAndNewPublications)
{
    // Few enough notes that no voice is ever stolen (stealing may end a live voice).
    const auto notes = compositionState ({ { 0, 3840, 60, 0 }, { 0, 3840, 64, 1 }, { 0, 3840, 67, 2 } }, 3840);
    PreviewFixture f;
    f->hostStopped (0.0);
    f.play (notes);
    f.midi.addEvent (noteOnMessage (5, 90, 100), 0); // channel 5: V2's timbre
    f.block();
    const auto liveSounding = [&f]
    {
        for (int i = 0; i < previewVoiceCount; ++i)
        {
            const auto& voice = f->preview.voice (i);
            // The one live voice is looked for; composition voices are not live.
            if (voice.live)
                return voice.active && ! voice.releasing && voice.pitch == 90;
        }
        return false;
    };
    ASSERT_TRUE (liveSounding());
    ++f->exchange->previewRequest;
    f.block();
    f->exchange->roleMask = 1;
    f->exchange->previewRole = 2;
    f.block();
    publishComposition (*f->exchange, notes);
    f.block();
    f->exchange->previewPlaying = false;
    f.block();
    EXPECT_TRUE (liveSounding());
}

TEST (PreviewSynthTest, ANoteOffAndANoteOnAtOneTickReleaseTheOldVoiceAndStartANewOne)
{
    PreviewFixture f; // 0.04 ticks per sample
    f->hostStopped (0.0);
    f.play (compositionState ({ { 0, 10, 60, 0 }, { 10, 100, 60, 0 } }, 1920));
    // 100 samples at 0.04 ticks each end at tick 4, inside the first note.
    f.block (100); // to tick 4
    ASSERT_EQ (f.sounding (0), 1);
    // Another 200 samples reach tick 12, past the boundary at tick 10.
    f.block (200); // past tick 10
    int releasing = 0;
    int sounding = 0;
    for (int i = 0; i < previewVoiceCount; ++i)
    {
        const auto& voice = f->preview.voice (i);
        if (! voice.active)
            continue;
        (voice.releasing ? releasing : sounding)++;
        // The tag is the note's index in the composition: the first note releases, the second
        // sounds.
        EXPECT_EQ (voice.tag, voice.releasing ? 0 : 1); // note indices in the slot
    }
    EXPECT_EQ (releasing, 1);
    EXPECT_EQ (sounding, 1);
}

TEST (PreviewSynthTest, RunningFreeTheTempoMapSetsTheSpeed)
{
    // Positions are read from the tempo map: 120 BPM from tick 0 and 60 BPM from tick 960.
    auto state = compositionState ({ { 0, 3840, 60, 0 } }, 3840, 120.0);
    state.analysis.tempoMap.push_back ({ 0, juce::MidiMessage::tempoMetaEvent (500000) });  // 120 BPM
    state.analysis.tempoMap.push_back ({ 960, juce::MidiMessage::tempoMetaEvent (1000000) }); // 60 BPM
    PreviewFixture f;
    f->hostStopped (0.0);
    f.play (state);
    f.blocks (47, 500); // 23 500 samples at 0.04 ticks each: tick 940
    EXPECT_NEAR (f->preview.position(), 940.0, 1e-6);
    f.block (1000); // 500 samples to tick 960, then 500 at 0.02 (one sample of rounding either way)
    EXPECT_NEAR (f->preview.position(), 970.0, 0.05);

    // Synced from quarter 1 on, the host's tempo wins over the map: 0.03 ticks
    // per sample at 90 BPM (the host's 30-tick lag after one block is within
    // the tolerance of one and a half blocks).
    f->hostPlaying (1.0, 90.0);
    f.block (1000);
    f.block (1000);
    // Two blocks of 1000 samples at 0.03 add 60 ticks to 960.
    EXPECT_NEAR (f->preview.position(), 960.0 + 2000 * 0.03, 1e-6);
}

TEST (PreviewSynthTest, SourceAudioIsReadWithLinearInterpolationAndWraps)
{
    PreviewFixture f (44100.0); // 22050 Hz source: half a sample per output sample
    const std::vector<float> samples { 0.0f, 1.0f, 0.0f, -1.0f, 0.5f };
    publishSourceAudio (*f->exchange, sourceAudioState (samples));
    f->exchange->sourcePlaying = true;
    const auto& out = f.block (12);
    // The read position advances half a source sample per output sample and wraps after 4 of the 5
    // source samples. Interpolation from the last index would need a following sample.
    const double positions[] = { 0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 0, 0.5, 1, 1.5 };
    for (int i = 0; i < 12; ++i)
    {
        const auto k = static_cast<std::size_t> (positions[i]);
        const double value = samples[k] + (samples[k + 1] - samples[k]) * (positions[i] - static_cast<double> (k));
        // Each output sample is the interpolated value scaled by 0.75 × 0.45 and passed through
        // tanh.
        const auto expected = std::tanh (static_cast<float> (value * (0.75f * 0.45f)));
        EXPECT_FLOAT_EQ (out.getSample (0, i), expected) << i;
        EXPECT_FLOAT_EQ (out.getSample (1, i), expected) << i;
    }
    // Twelve output samples are six source samples; 6 wraps to 2 and is reported as a fraction of
    // the 5 samples.
    EXPECT_FLOAT_EQ (f->exchange->sourcePosition.load(), 2.0f / 5.0f);

    publishSourceAudio (*f->exchange, sourceAudioState ({ 0.9f }));
    f.block (64);
    EXPECT_EQ (f.peak(), 0.0f); // one sample is never sounded

    f->exchange->sourcePlaying = false;
    f.block (64);
    // -1 tells readers of sourcePosition that no source is playing.
    EXPECT_EQ (f->exchange->sourcePosition.load(), -1.0f);
}

TEST (PreviewSynthTest, TheMidiInputIsSilentOnlyWhileAMidiTakeRecords)
{
    for (const bool midiTake : { true, false })
    {
        SCOPED_TRACE (midiTake);
        PreviewFixture f;
        f->hostPlaying (0.0);
        ASSERT_TRUE (f->capture.start (midiTake, 0.0));
        f.midi.addEvent (noteOnMessage (1, 60, 100), 0);
        f.block();
        // Only a MIDI take silences live input; an audio take leaves it sounding.
        EXPECT_EQ (f->preview.activeVoiceCount(), midiTake ? 0 : 1);
    }
}

TEST (PreviewSynthTest, StartingAMidiTakeReleasesTheLiveVoices)
{
    PreviewFixture f;
    f->hostPlaying (0.0);
    f.midi.addEvent (noteOnMessage (1, 60, 100), 0);
    f.block();
    ASSERT_EQ (f.sounding (0), 1);
    ASSERT_TRUE (f->capture.start (true, 0.0));
    f.block();
    // The held note is released as the MIDI take starts.
    EXPECT_EQ (f.sounding (0), 0);
}

TEST (PreviewSynthTest, PreparingWithAnUnusableRateUses44100)
{
    for (const double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (rate);
        PreviewSynth synth;
        synth.prepare (rate);
        const auto& tables = synth.rateTables();
        EXPECT_EQ (synth.sampleRate(), 44100.0);
        // 2764.60… is 2π × 440, so note 69 advances by 2π × 440 / rate each sample. Note 81 is an
        // octave up, with twice the step.
        EXPECT_DOUBLE_EQ (tables.increments[69], 2764.601535159018 / 44100.0);
        EXPECT_DOUBLE_EQ (tables.increments[81], 2.0 * 2764.601535159018 / 44100.0);
        EXPECT_FLOAT_EQ (tables.attackSteps[0], static_cast<float> (1.0 / (44100.0 * 0.004)));
        EXPECT_FLOAT_EQ (tables.releaseSteps[2], static_cast<float> (1.0 / (44100.0 * 0.14)));
        // The smoothing coefficient is that of a one-pole filter with an 8 ms time constant.
        EXPECT_FLOAT_EQ (tables.smoothing, static_cast<float> (1.0 - std::exp (-1.0 / (44100.0 * 0.008))));
    }
    PreviewSynth tiny;
    tiny.prepare (100.0); // steps never pass 1
    // At 100 Hz, 1 / (100 × 0.004) = 2.5, which is clamped to 1.
    EXPECT_EQ (tiny.rateTables().attackSteps[0], 1.0f);
}

// Whatever the levels, the input and the number of notes, the host gets
// finite samples within [-1, 1].
TEST (PreviewSynthTest, TheOutputStaysFiniteAndWithinFullScale)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float levels[] = { 1e30f, inf, -inf, nan, -1.0f, 1.0f };
    for (const float level : levels)
    {
        SCOPED_TRACE (level);
        // At 8 kHz many notes lie above half the rate.
        PreviewFixture f (8000.0); // high notes above half the rate too
        f->previewLevel = level;
        for (auto& roleLevel : f->roleLevels)
            roleLevel = level;
        f->hostPlaying (0.0);
        f.play (fullEnsembleState());
        // The source holds huge, NaN, infinite and out-of-range samples.
        publishSourceAudio (*f->exchange, sourceAudioState ({ 1e30f, nan, inf, -inf, 3.0f, -3.0f }));
        f->exchange->sourcePlaying = true;
        for (int b = 0; b < 20; ++b)
        {
            for (int note = 0; note < 25; ++note)
                f.midi.addEvent (noteOnMessage (1 + note % 16, 127 - note, 127), note);
            const auto& out = f.block (256);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                {
                    const float x = out.getSample (c, i);
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f) << x;
                }
            // The host keeps moving with the blocks, so the preview stays synced.
            f->position.ppq += f->quartersPerBlock (256);
        }
    }
}

} // namespace
} // namespace quorelle::test
