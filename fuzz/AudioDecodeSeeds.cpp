// Writes the starting corpus of the audio decode fuzzer: short WAV files of
// each sample layout the reader knows, a cut-off one and one whose header
// claims more data than it holds; the same for AIFF (with a marker and a
// comment chunk) and FLAC; Ogg Vorbis files; FLAC and Ogg files whose headers
// claim more frames than 32 bits hold; FLAC files without a length whose few
// dense frames run past the limits, whose frames fail their checksums, whose
// numbers skip ahead, and a real one with a damaged frame, and FLAC files
// claiming a second whose frames fail their checksums or overflow; Ogg Vorbis
// streams whose setup headers ask libvorbis for a huge codebook, many large
// ones, large lookup tables or many residue maps, a chain of thousands of links
// and one of many links each of a large setup, and a chain whose second link
// has fewer channels than its first; the committed MP3 files of every MPEG
// version, with and without an Info header, cut short, and the damaged one that
// once made JUCE's decoder write past its arrays; the committed raw AAC, M4A
// and WMA files, raw AAC followed by frames of no samples and an M4A of nothing
// else; those files with the tags real files carry and with thousands of tag
// items (ID3v2 before, between and inside, an APE tag after, ASF descriptors, a
// frame compressed to a thousandth of what it inflates to); MP4 files whose
// tables, edits, fragments, segment indexes, chapters or metadata make FFmpeg
// build or do more than the limits allow, beside their real counterparts; and
// WAV and AIFF files with many labels and markers, a label list claiming more
// than the file holds, deeply nested XML and many category chunks.

#include "SeedFolder.h"
#include "support/AudioFixtures.h"
#include "support/CraftedVorbis.h"
#include "support/EmptyAacFrames.h"
#include "support/MetadataFixtures.h"
#include "support/Mp4Fixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <ogg/ogg.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
juce::MemoryBlock encoded (juce::AudioFormat& format, double rate, int channels, int bits, int frames,
                           const juce::StringPairArray& metadata = {})
{
    juce::MemoryBlock block;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::MemoryOutputStream (block, false), rate, static_cast<unsigned int> (channels), bits, metadata, 0));
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.5f * static_cast<float> (std::sin (0.05 * (i + 7 * c))));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    writer.reset();
    return block;
}

juce::MemoryBlock wavFile (double rate, int channels, int bits, int frames)
{
    juce::WavAudioFormat wav;
    return encoded (wav, rate, channels, bits, frames);
}

std::uint8_t* bytesOf (juce::MemoryBlock& block)
{
    return static_cast<std::uint8_t*> (block.getData());
}

// Sets the granule position of an Ogg stream's last page (which ends the
// bytes) and seals the page again.
void setLastGranule (juce::MemoryBlock& ogg, std::uint64_t granule)
{
    auto* bytes = bytesOf (ogg);
    std::size_t last = 0;
    for (std::size_t i = 0; i + 27 <= ogg.getSize(); ++i)
        if (std::memcmp (bytes + i, "OggS", 4) == 0)
            last = i;
    for (int i = 0; i < 8; ++i)
        bytes[last + 6 + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (granule >> (8 * i));
    const auto headerBytes = 27 + static_cast<long> (bytes[last + 26]);
    ogg_page page { bytes + last, headerBytes, bytes + last + headerBytes,
                    static_cast<long> (ogg.getSize() - last) - headerBytes };
    ogg_page_checksum_set (&page);
}

} // namespace

int main (int argc, char** argv)
{
    quorelle::fuzz::SeedFolder seeds (argc, argv);
    if (! seeds.isReady())
        return 1;
    const auto write = [&seeds] (const juce::MemoryBlock& bytes) { seeds.write (bytes); };

    write (wavFile (8000.0, 1, 16, 200));
    write (wavFile (22050.0, 2, 24, 150));
    write (wavFile (44100.0, 1, 32, 100));
    write (wavFile (11025.0, 1, 8, 300));
    write (wavFile (48000.0, 3, 16, 64));

    auto cut = wavFile (16000.0, 2, 16, 200);
    cut.setSize (cut.getSize() - 301);
    write (cut);

    auto claimsMore = wavFile (8000.0, 1, 16, 100);
    auto* bytes = static_cast<std::uint8_t*> (claimsMore.getData());
    for (std::size_t i = 12; i + 8 <= claimsMore.getSize(); ++i)
        if (std::memcmp (bytes + i, "data", 4) == 0)
        {
            bytes[i + 6] = 0x40; // about 4 MiB of data promised
            break;
        }
    write (claimsMore);

    // JUCE's AIFF writer stores cue points and their labels as "MARK" and
    // "COMT" chunks.
    juce::AiffAudioFormat aiff;
    juce::StringPairArray cues;
    cues.set ("NumCuePoints", "2");
    cues.set ("NumCueLabels", "2");
    for (int i = 0; i < 2; ++i)
    {
        cues.set ("Cue" + juce::String (i) + "Identifier", juce::String (i + 1));
        cues.set ("Cue" + juce::String (i) + "Offset", juce::String (40 * i));
        cues.set ("CueLabel" + juce::String (i) + "Identifier", juce::String (i + 1));
        cues.set ("CueLabel" + juce::String (i) + "Text", "cue");
    }
    write (encoded (aiff, 22050.0, 2, 16, 150, cues));
    write (encoded (aiff, 8000.0, 1, 24, 200));
    auto cutAiff = encoded (aiff, 11025.0, 1, 16, 300);
    cutAiff.setSize (cutAiff.getSize() - 301);
    write (cutAiff);

    juce::FlacAudioFormat flac;
    write (encoded (flac, 44100.0, 1, 16, 300));
    write (encoded (flac, 48000.0, 2, 24, 200));
    // A total sample count (36 bits from byte 21) of about four minutes, far
    // beyond the few frames there.
    auto flacClaimsMore = encoded (flac, 8000.0, 1, 16, 500);
    static_cast<std::uint8_t*> (flacClaimsMore.getData())[23] = 0x20;
    write (flacClaimsMore);
    // The stream info, not marked last, and zeros: a decoder that stops.
    auto flacThatStops = encoded (flac, 8000.0, 1, 16, 500);
    flacThatStops.setSize (42 + 125, true);
    std::memset (static_cast<char*> (flacThatStops.getData()) + 42, 0, 125);
    static_cast<std::uint8_t*> (flacThatStops.getData())[4] &= 0x7f;
    write (flacThatStops);
    // A count of 2^32 + 500 frames, beyond the 32 bits that JUCE's reader keeps.
    auto flacBeyond32Bits = encoded (flac, 8000.0, 1, 16, 500);
    bytesOf (flacBeyond32Bits)[21] |= 0x01;
    write (flacBeyond32Bits);
    // Six minutes at 8 kHz and a frame more, on eight channels, in 1.2 KB: a
    // stream info without a length, then frames of 65535 samples each.
    const auto denseWithoutLength = quorelle::test::denseFlac (8000, 360 * 8000 + 65535);
    write (juce::MemoryBlock (denseWithoutLength.data(), denseWithoutLength.size()));
    // The same frames, 1100 of them with a checksum one bit off (more than the
    // decoder may drop) and 45 good ones after them, in 31 KB.
    using DenseFlacFrames = quorelle::test::DenseFlacFrames;
    const auto failingWithoutLength =
        quorelle::test::denseFlac (8000, 1145 * quorelle::test::denseFlacFrameSamples, DenseFlacFrames::failing (1100));
    write (juce::MemoryBlock (failingWithoutLength.data(), failingWithoutLength.size()));
    // 230 frames of 256 samples at 8 kHz in 6 KB whose frame numbers, or first
    // sample numbers, skip 50 blocks each: 7.4 s in the frames, 374 s as the
    // decoder fills the gaps.
    for (const auto bySamples : { false, true })
    {
        const auto gapped = quorelle::test::denseFlac (8000, 230 * 256, DenseFlacFrames::skipping (256, 51, bySamples));
        write (juce::MemoryBlock (gapped.data(), gapped.size()));
    }
    // Frames that claim a length of a second at 8 kHz: 100 with a checksum one
    // bit off, 100 whose samples overflow their 8 bits, and 100 that lose the
    // sync in their last subframe, which the decoder drops (more than it may
    // beyond that length), and then a good one.
    for (const auto& layout :
         { DenseFlacFrames::failing (100), DenseFlacFrames::overflowing (100), DenseFlacFrames::unsynced (100) })
    {
        auto dropped = quorelle::test::denseFlac (8000, 101 * quorelle::test::denseFlacFrameSamples, layout);
        quorelle::test::claimFlacFrames (dropped, 8000);
        write (juce::MemoryBlock (dropped.data(), dropped.size()));
    }
    // 700 frames of 4096 samples claiming just their length at 8 kHz, whose
    // numbers skip 50 blocks each, in 17 KB: the decoder gives 50 blocks of
    // silence before each, which JUCE's reader decodes and does not keep.
    auto gappedWithLength = quorelle::test::denseFlac (8000, 700 * 4096, DenseFlacFrames::skipping (4096, 51));
    quorelle::test::claimFlacFrames (gappedWithLength, 700 * 4096);
    write (juce::MemoryBlock (gappedWithLength.data(), gappedWithLength.size()));
    // A real file of three frames without its length, the middle one damaged.
    auto real = encoded (flac, 44100.0, 1, 16, 12000);
    quorelle::test::Bytes damaged (bytesOf (real), bytesOf (real) + real.getSize());
    quorelle::test::claimFlacFrames (damaged, 0);
    quorelle::test::damageFlacFrame (damaged, 1);
    write (juce::MemoryBlock (damaged.data(), damaged.size()));

    juce::OggVorbisAudioFormat ogg;
    write (encoded (ogg, 8000.0, 1, 16, 4000));
    write (encoded (ogg, 22050.0, 2, 16, 3000));
    auto oggBeyond32Bits = encoded (ogg, 44100.0, 2, 16, 88200); // two audio pages
    setLastGranule (oggBeyond32Bits, (std::uint64_t { 1 } << 32) + 88200);
    write (oggBeyond32Bits);
    // A chain whose second link has fewer channels than its first.
    auto stereoThenMono = encoded (ogg, 22050.0, 2, 16, 3000);
    const auto mono = encoded (ogg, 22050.0, 1, 16, 3000);
    stereoThenMono.append (mono.getData(), mono.getSize());
    write (stereoThenMono);

    const auto writeBytes = [&write] (const quorelle::test::Bytes& bytes)
    { write (juce::MemoryBlock (bytes.data(), bytes.size())); };

    namespace test = quorelle::test;
    for (const auto& setup : { test::CraftedSetup {}, test::oneHugeCodebook(), test::manyLargeCodebooks(),
                               test::largeLookupTables(), test::manyResidueMaps() })
        writeBytes (test::craftedOggVorbis (setup, 1));
    writeBytes (test::craftedOggVorbisChain (2000));
    writeBytes (test::craftedOggVorbisChain (200, test::largeLinkSetup(), 3));
    // The huge codebook's stream inside a WAV file that names an Ogg Vorbis mode.
    writeBytes (test::oggVorbisInWav (test::craftedOggVorbis (test::oneHugeCodebook(), 1)));
    for (const auto* name : { "tone.mp3", "tone-22k-cbr.mp3", "tone-11k-cbr.mp3", "varied-8k-vbr.mp3" })
    {
        const auto mp3 = quorelle::test::readBytes (quorelle::test::committedAudioFixture (name));
        writeBytes (mp3);
        writeBytes (quorelle::test::mp3WithoutInfoFrame (mp3));
        writeBytes (quorelle::test::Bytes (mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t> (mp3.size() / 2)));
    }
    writeBytes (quorelle::test::readBytes (quorelle::test::committedAudioFixture ("damaged-intensity-stereo.mp3")));

    // Each just past its bound: an index of 144,001 AAC frames from a run, a
    // constant sample size, compact sizes or repeated edits; a record of
    // each of 600 streams in each of 1000 fragments; 1001 freeform items or
    // metadata keys; a compressed movie box. And the files they are made from.
    writeBytes (test::toneM4a());
    writeBytes (test::fragmentedTone (45, true));
    writeBytes (test::toneWithCompactSampleSizes (8, 45));
    writeBytes (test::fragmentedTone (144001, false));
    writeBytes (test::toneWithConstantSampleSize (144001));
    writeBytes (test::toneWithCompactSampleSizes (4, 144001));
    writeBytes (test::toneWithRepeatedEdits (3201));
    writeBytes (test::toneWithUniformSamples (1000, std::vector<test::Mp4Edit> (3000, { 0, 0 })));
    writeBytes (test::fragmentedTone (45, true, 1000, 599));
    writeBytes (test::toneWithFreeformItems (1001));
    writeBytes (test::toneWithMetadataKeys (1001));
    writeBytes (test::toneWithCompressedMovie());

    // Each just past what the limits allow the demuxer's work on its array of
    // fragments: indexes of 100 items each below those before; fragments below
    // an index; runs below an index, of the first of one stream and of the
    // last of 201; runs of a fragment left behind by an index. Within it, as
    // past it they need more than the 1 MiB the fuzzer gives an input:
    // one-item indexes each below those before, fragment headers over many
    // track defaults. A chapter track past the bound, and one named too often.
    // And the real layouts of a fragment a frame, with no index, one ahead of
    // them all and one before each, and a chapter track of ten titles.
    writeBytes (test::toneWithDescendingIndexes (340, 100));
    writeBytes (test::fragmentsBelowAnIndex (65535, 9000));
    writeBytes (test::runsBelowAnIndex (65535, 8700));
    writeBytes (test::runsBelowAnIndex (2800, 510, 200));
    writeBytes (test::runsAfterAnIndexBelowTheirFragment (70000, 8200));
    writeBytes (test::toneWithDescendingIndexes (19000, 1));
    writeBytes (test::fragmentHeadersOverTrackDefaults (16000, 16000));
    writeBytes (test::toneWithChapters (1025));
    writeBytes (test::toneWithChapters (400, 3));
    for (const auto indexing : { test::FragmentIndexing::none, test::FragmentIndexing::oneIndexAhead,
                                 test::FragmentIndexing::indexBeforeEach })
        writeBytes (test::toneInFrameFragments (indexing));
    writeBytes (test::toneWithChapters (10));

    const auto aac = test::readBytes (test::committedAudioFixture ("tone.aac"));
    const auto wma = test::readBytes (test::committedAudioFixture ("tone.wma"));
    writeBytes (aac);
    writeBytes (wma);
    writeBytes (test::readBytes (test::committedAudioFixture ("tone.m4a")));
    constexpr std::size_t emptyFrameBytes = 64 * 1024;
    writeBytes (test::adtsWithEmptyFramesAfter (aac, aac.size() + emptyFrameBytes));
    writeBytes (test::m4aWithOneByteFrames (15000));

    constexpr int manyItems = 2000;
    const auto ordinaryTag = test::id3v2Tag (test::ordinaryId3v2Frames(), 2048);
    const auto manyTexts = test::id3v2Tag (test::userTextFrames (manyItems));
    writeBytes (test::joined ({ ordinaryTag, aac, test::apeTag (12) }));
    writeBytes (test::joined ({ manyTexts, aac }));
    writeBytes (test::adtsWithTagBetweenFrames (aac, manyTexts));
    writeBytes (test::joined ({ aac, test::apeTag (manyItems) }));
    writeBytes (test::joined ({ test::id3v2Tag ({ test::compressedTextFrame (8 << 20) }), aac }));
    writeBytes (test::wmaWithDescriptors (wma, test::ordinaryAsfDescriptors()));
    writeBytes (test::wmaWithDescriptors (wma, test::distinctAsfDescriptors (manyItems)));
    writeBytes (test::wmaWithDescriptors (wma, { { "ID3", manyTexts } }, true));

    // Metadata a walk that read the sizes as written would miss: a 2.4 frame
    // size with its top bit set, an ID3 item behind an aspect ratio, and
    // descriptors after a payload extension of negative length.
    {
        auto frames = test::userTextFrames (manyItems);
        frames.insert (frames.begin(), test::textFrame ("TIT2", "first"));
        auto topBitTag = test::id3v2Tag (frames);
        topBitTag[14] |= 0x80;
        writeBytes (test::joined ({ topBitTag, aac }));
        writeBytes (test::wmaWithId3InAspectRatio (wma, manyTexts, false));
        writeBytes (test::wmaWithId3InAspectRatio (wma, manyTexts, true));
        writeBytes (test::wmaWithDescriptorsAfterNegativeExtension (wma, test::distinctAsfDescriptors (manyItems)));
    }

    const auto pcm = test::sine (440.0, 0.05, 8000.0, 0.25f);
    const auto wav = test::wavBytes (pcm);
    const auto plainAiff = test::aiffBytes (pcm);
    writeBytes (test::wavWithChunk (wav, "LIST", test::labelList (3)));
    writeBytes (test::wavWithChunk (wav, "LIST", test::labelList (5000)));
    writeBytes (test::wavWithChunk (wav, "LIST", test::labelList (1), 1000)); // claims more than there is
    writeBytes (test::wavWithChunk (wav, "iXML", test::Bytes (3000, '<')));
    test::Bytes nestedXml;
    for (int i = 0; i < 1000; ++i)
        nestedXml.insert (nestedXml.end(), { '<', 'a', '>' });
    writeBytes (test::wavWithChunk (wav, "iXML", nestedXml));
    writeBytes (test::aiffWithChunks (plainAiff, "MARK", test::markerList (200), 20));
    writeBytes (test::aiffWithChunks (plainAiff, "cate", test::Bytes(), 5000));

    // An Ogg Vorbis stream whose comment header holds more comments than a
    // stream may.
    writeBytes (test::craftedOggVorbis ({}, 1, 400, 1, 44100, test::vorbisCommentHeader ({}, 2000)));

    // MP4 files whose only sample size table, of 144,001 AAC frames or
    // 576,001 video frames, is a box of their sample entry where only the
    // demuxer's reading of the entry's fields finds it: an AAC entry below a
    // text track's handler, an AAC entry of version 1 in an ISO file, a
    // paletted video entry.
    for (const auto form :
         { test::SampleEntryForm::audioBelowATextHandler, test::SampleEntryForm::version1AudioOfAnIsoFile })
        writeBytes (test::toneWithSizesInItsSampleEntry (form, 144001));
    writeBytes (test::toneWithSizesInItsSampleEntry (test::SampleEntryForm::palettedVideo, 576001));

    // An MP4 file whose sample entry's boxes hold an edit list that repeats
    // the tone 3201 times behind a box hiding a list of one edit.
    writeBytes (test::toneWithEditsBehindAnotherInItsSampleEntry (3201));

    // An MP4 file whose eight time-to-sample tables past its own are each
    // read over the 64 KiB of media data after them.
    writeBytes (test::toneWithTimeTablesToTheEnd (8, 64 * 1024));

    // An MP4 file of 1001 tracks whose fragment holds 40000 runs of the last,
    // each of which the demuxer looks for among the streams before it (past
    // the limits at 580000, which needs more than the fuzzer's 1 MiB).
    writeBytes (test::runsBelowAnIndex (0, 40000, 1000));

    return 0;
}
