#include "engine/import/AudioDecoding.h"
#include "engine/import/AudioFormats.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"
#include "support/InChildProcess.h"
#include "support/MetadataFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <sys/resource.h>

namespace quorelle
{
namespace
{
using test::Bytes;

const test::Pcm& second()
{
    static const auto pcm = test::sine (440.0, 1.0, 44100.0, 0.25f);
    return pcm;
}

const Bytes& plainWav()
{
    static const auto bytes = test::wavBytes (second());
    return bytes;
}

const Bytes& plainAiff()
{
    static const auto bytes = test::aiffBytes (second());
    return bytes;
}

// Cue points and their labels and notes, which JUCE's writers store as
// metadata chunks.
juce::StringPairArray cueMetadata()
{
    juce::StringPairArray metadata;
    metadata.set ("NumCuePoints", "3");
    metadata.set ("NumCueLabels", "3");
    metadata.set ("NumCueNotes", "1");
    for (int i = 0; i < 3; ++i)
    {
        const auto cue = "Cue" + juce::String (i);
        metadata.set (cue + "Identifier", juce::String (i + 1));
        metadata.set (cue + "Offset", juce::String (10000 * i));
        metadata.set ("CueLabel" + juce::String (i) + "Identifier", juce::String (i + 1));
        metadata.set ("CueLabel" + juce::String (i) + "Text", "marker " + juce::String (i));
    }
    metadata.set ("CueNote0TimeStamp", "0");
    metadata.set ("CueNote0Identifier", "1");
    metadata.set ("CueNote0Text", "a note");
    metadata.set ("MidiUnityNote", "69");
    metadata.set ("NumSampleLoops", "1");
    metadata.set ("Loop0Start", "0");
    metadata.set ("Loop0End", "44099");
    return metadata;
}

// The second of audio with the metadata the format's own writer stores; throws
// when the writer left out one of `chunks`.
Bytes withWritersMetadata (juce::AudioFormat& format, juce::StringPairArray metadata,
                           std::initializer_list<const char*> chunks)
{
    juce::MemoryBlock block;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (block, false), 44100.0, 1, 16, metadata, 0));
    const float* channels[] = { second().channels[0].data() };
    writer->writeFromFloatArrays (channels, 1, second().frames());
    writer.reset();
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    Bytes bytes (data, data + block.getSize());
    for (const auto* chunk : chunks)
        test::findTag (bytes, chunk);
    return bytes;
}

// A broadcast extension, an INFO list, cues with labels, a sampler chunk and
// loop information.
Bytes wavWithWritersMetadata()
{
    auto metadata = juce::WavAudioFormat::createBWAVMetadata ("a take", "Quorelle tests", "ref-1",
                                                              juce::Time (2020, 1, 2, 3, 4), 0, "A=PCM");
    metadata.addArray (cueMetadata());
    metadata.set (juce::WavAudioFormat::riffInfoTitle, "A Song");
    metadata.set (juce::WavAudioFormat::riffInfoArtist, "Someone");
    metadata.set (juce::WavAudioFormat::acidBeats, "4");
    metadata.set (juce::WavAudioFormat::acidTempo, "120");
    juce::WavAudioFormat format;
    return withWritersMetadata (format, metadata, { "bext", "LIST", "cue ", "smpl", "acid" });
}

Bytes aiffWithWritersMetadata()
{
    juce::AiffAudioFormat format;
    return withWritersMetadata (format, cueMetadata(), { "MARK", "COMT", "INST" });
}

const juce::File wavFile ("/nowhere/a.wav");
const juce::File aiffFile ("/nowhere/a.aiff");

Bytes nestedXml (int depth)
{
    Bytes xml;
    for (int i = 0; i < depth; ++i)
        xml.insert (xml.end(), { '<', 'a', '>' });
    return xml;
}

// None of the metadata reaches JUCE's readers, which would otherwise build a
// dictionary of it: a WAV list of a million labels took seconds and
// gigabytes, and AIFF marker chunks, each within the size the scan allows,
// seconds by their number. The samples are those of the same file without
// the metadata.
TEST (ChunkMetadata, JucesReadersParseNoMetadataChunkAndTheAudioStaysAsItIs)
{
    struct Case
    {
        const char* what;
        const juce::File& file;
        Bytes bytes;
        const Bytes& plain;
    };
    const std::vector<Case> cases {
        { "WAV with a list of 1,000,000 labels", wavFile,
          test::wavWithChunk (plainWav(), "LIST", test::labelList (1000000)), plainWav() },
        { "WAV with the metadata JUCE's own writer stores", wavFile, wavWithWritersMetadata(), plainWav() },
        { "AIFF with 200 chunks of 2,000 markers", aiffFile,
          test::aiffWithChunks (plainAiff(), "MARK", test::markerList (2000), 200), plainAiff() },
        { "AIFF with the metadata JUCE's own writer stores", aiffFile, aiffWithWritersMetadata(), plainAiff() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::MemoryBlock plainBlock (c.plain.data(), c.plain.size());
        const auto expected = decodeAudio (c.file, plainBlock, {});
        const juce::MemoryBlock block (c.bytes.data(), c.bytes.size());
        juce::AudioFormatManager formats;
        registerAudioFormats (formats);
        const auto reader = createAudioReader (formats, c.file, block);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->metadataValues.size(), 0);
        const auto audio = decodeAudio (*reader, {});
        EXPECT_EQ (audio.durationSeconds, expected.durationSeconds);
        EXPECT_EQ (audio.energy, expected.energy);
        EXPECT_EQ (audio.mono, expected.mono);
    }
}

// A WAV label list that claims more bytes than the file holds kept JUCE's
// reader looping at the end of the bytes forever, XML nested deep enough
// overflowed the stack of the host's worker, and the renaming of half a
// million AIFF category chunks went over every one of them at every read, for
// many minutes. Each file imports as its second of audio. In a child process
// that may spend 60 s of processor time (the decoding takes milliseconds), so
// that a reading that spins ends as a failure.
TEST (ChunkMetadata, FilesThatHeldOrCrashedTheReadingImportAsTheAudioTheyHold)
{
    struct Case
    {
        const char* what;
        const juce::File& file;
        Bytes bytes;
    };
    const std::vector<Case> cases {
        { "WAV with a label list claiming more than the file holds", wavFile,
          test::wavWithChunk (plainWav(), "LIST", test::labelList (1), 1000) },
        { "WAV with an iXML chunk nested 2,000,000 elements deep", wavFile,
          test::wavWithChunk (plainWav(), "iXML", nestedXml (2000000)) },
        { "AIFF with 500,000 category chunks", aiffFile, test::aiffWithChunks (plainAiff(), "cate", Bytes(), 500000) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto outcome = test::runInChildProcess (
            [&]
            {
                const rlimit processorSeconds { 60, 60 };
                setrlimit (RLIMIT_CPU, &processorSeconds);
                const juce::MemoryBlock block (c.bytes.data(), c.bytes.size());
                DecodedAudio audio;
                const auto failure = test::failureText ([&] { audio = decodeAudio (c.file, block, {}); });
                return failure.empty() ? std::to_string (std::llround (audio.durationSeconds * 44100.0)) + " frames"
                                       : failure;
            });
        EXPECT_EQ (outcome.describe(), "exited normally: 44100 frames");
    }
}
} // namespace
} // namespace quorelle
