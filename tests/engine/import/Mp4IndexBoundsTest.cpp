#include "engine/import/Mp4IndexBounds.h"
#include "engine/import/AudioDecoding.h"
#include "engine/import/FfmpegAudioFormat.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"
#include "support/Mp4Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

namespace quorelle
{
namespace
{
using test::Bytes;

constexpr std::uint32_t aacFrameSamples = 1024;

juce::MemoryBlock blockOf (const Bytes& bytes)
{
    return { bytes.data(), bytes.size() };
}

const juce::File m4aFile ("/nowhere/a.m4a");

// A stream over bytes that keeps the largest read asked of it where the test
// can see it after the stream is gone: FFmpeg fills its I/O buffer of 64 KiB
// at its first read, the box walk reads through a window of 4 KiB.
class ReadRecordingStream final : public juce::MemoryInputStream
{
public:
    ReadRecordingStream (const Bytes& bytes, int& largest)
        : juce::MemoryInputStream (bytes.data(), bytes.size(), false), largestRead (largest)
    {
    }

    int read (void* destination, int bytes) override
    {
        largestRead = std::max (largestRead, bytes);
        return juce::MemoryInputStream::read (destination, bytes);
    }

private:
    int& largestRead;
};

constexpr int walkWindowBytes = 4096;

// What FFmpeg's reader makes of the bytes: the failure's text ("" when a
// reader opens), and the largest read it asked.
struct Opening
{
    std::string failure;
    int largestRead = 0;
};

Opening openWithFfmpeg (const Bytes& bytes)
{
    FfmpegAudioFormat format ("MPEG-4 audio", { ".m4a", ".aac", ".mp4" });
    Opening opening;
    opening.failure = test::failureText (
        [&]
        {
            std::unique_ptr<juce::AudioFormatReader> reader (
                format.createReaderFor (new ReadRecordingStream (bytes, opening.largestRead), true));
            if (reader == nullptr)
                throw std::runtime_error ("no reader");
        });
    return opening;
}

std::vector<float> readerSamples (const Bytes& bytes)
{
    FfmpegAudioFormat format ("MPEG-4 audio", { ".m4a" });
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (bytes.data(), bytes.size(), false), true));
    if (reader == nullptr)
        return {};
    const auto frames = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> samples (1, frames);
    if (! reader->read (samples.getArrayOfWritePointers(), 1, 0, frames))
        return {};
    return { samples.getReadPointer (0), samples.getReadPointer (0) + frames };
}

Mp4IndexCounts countsOf (const Bytes& bytes)
{
    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    return countMp4Index (stream, {});
}

std::uint32_t fourCharacters (const char (&name)[5])
{
    return static_cast<std::uint32_t> (test::bigEndian (Bytes (name, name + 4), 0, 4));
}

struct RefusedCase
{
    const char* what;
    std::function<Bytes()> bytes;
    const char* message;

    friend void PrintTo (const RefusedCase& c, std::ostream* out) { *out << c.what; }
};

class RefusedMp4 : public ::testing::TestWithParam<RefusedCase>
{
};

// Each of these made FFmpeg build an index, a list of streams or a dictionary
// of gigabytes or seconds while it opened the file, before anything could
// stop it; the box walk refuses them first, and FFmpeg never reads them.
TEST_P (RefusedMp4, IsRefusedBeforeFfmpegReadsIt)
{
    const auto& c = GetParam();
    const auto bytes = c.bytes();
    const auto opening = openWithFfmpeg (bytes);
    EXPECT_EQ (opening.failure, c.message);
    EXPECT_LE (opening.largestRead, walkWindowBytes);
    EXPECT_EQ (test::failureText ([&] { decodeAudio (m4aFile, blockOf (bytes), {}); }), c.message);
}

Bytes tracksTimesFragmentsPastTheFileBound()
{
    // 600 streams in each of 1000 fragments: a record each.
    return test::fragmentedTone (45, true, 1000, 599);
}

// Each just past what the limits allow the demuxer's work on its fragment
// array, in records and samples visited or moved (in brackets), of a file of a
// few hundred KB to 2 MB; before they were refused each held the opening for
// seconds (the first 40000 boxes of one item, 2 MB, 0.7 s; 160000, 9 s; 5000 of
// 100 items, 139 s; the many streams' runs a minute at 379 KB).
Bytes oneItemIndexesEachBelowThoseBefore()
{
    return test::toneWithDescendingIndexes (34000, 1); // 34000 x 33999 / 2 moved (578 million)
}

Bytes indexesOf100ItemsEachBelowThoseBefore()
{
    return test::toneWithDescendingIndexes (340, 100); // 100 x 100 x 340 x 339 / 2 moved (578 million)
}

Bytes fragmentsBelowAnIndexOf65535Items()
{
    return test::fragmentsBelowAnIndex (65535, 9000); // each fragment moves every item (590 million)
}

Bytes runsBelowAnIndexOf65535Items()
{
    return test::runsBelowAnIndex (65535, 8700); // each run searches every item (570 million)
}

Bytes runsOfTheLastOf201StreamsBelowAnIndex()
{
    return test::runsBelowAnIndex (2800, 510, 200); // each run every item's 201 streams (573 million)
}

Bytes runsOfAFragmentLeftBehindByAnIndex()
{
    // Each of the 8200 runs moves the fragment's 70000 samples and more (608 million).
    return test::runsAfterAnIndexBelowTheirFragment (70000, 8200);
}

Bytes fragmentHeadersOver24000TrackDefaults()
{
    return test::fragmentHeadersOverTrackDefaults (24000, 24000); // 24000 x 24001 (576 million)
}

using test::SampleEntryForm;

// One sample past its track's bound.
Bytes sizesInItsSampleEntry (SampleEntryForm form)
{
    const auto bound = form == SampleEntryForm::palettedVideo ? maxTrackIndexEntries : maxAacTrackIndexEntries;
    return test::toneWithSizesInItsSampleEntry (form, static_cast<std::uint32_t> (bound + 1));
}

// Eight tables each read over 64 KiB of media data: eight times the file's
// bytes (64 such tables in a file of 16 MB held the opening 8 s).
Bytes timeTablesEachReadToTheEnd()
{
    return test::toneWithTimeTablesToTheEnd (8, 64 * 1024);
}

Bytes runsOfTheLastOf1001Streams()
{
    return test::runsBelowAnIndex (0, 580000, 1000); // each run passes over 1000 streams (580 million)
}

INSTANTIATE_TEST_SUITE_P (
    Table, RefusedMp4,
    ::testing::Values (
        RefusedCase { "RunOf89MillionSamplesInAFragment", [] { return test::fragmentedTone (89000000, false); },
                      audioLimitsMessage },
        RefusedCase { "ConstantSampleSizeFor89MillionSamples",
                      [] { return test::toneWithConstantSampleSize (89000000); }, audioLimitsMessage },
        RefusedCase { "EditListRepeatingTheTone400000Times", [] { return test::toneWithRepeatedEdits (400000); },
                      audioLimitsMessage },
        RefusedCase { "CompactSizesOf4BitsPastTheAacBound",
                      [] { return test::toneWithCompactSampleSizes (4, maxAacTrackIndexEntries + 1); },
                      audioLimitsMessage },
        RefusedCase { "CompactSizesOf8BitsPastTheAacBound",
                      [] { return test::toneWithCompactSampleSizes (8, maxAacTrackIndexEntries + 1); },
                      audioLimitsMessage },
        RefusedCase { "CompactSizesOf16BitsPastTheAacBound",
                      [] { return test::toneWithCompactSampleSizes (16, maxAacTrackIndexEntries + 1); },
                      audioLimitsMessage },
        RefusedCase { "RecordsOfEveryStreamInEveryFragment", tracksTimesFragmentsPastTheFileBound, audioLimitsMessage },
        RefusedCase { "FortyThousandFreeformItems", [] { return test::toneWithFreeformItems (40000); },
                      unsupportedAudioMessage },
        RefusedCase { "FortyThousandMetadataKeys", [] { return test::toneWithMetadataKeys (40000); },
                      unsupportedAudioMessage },
        RefusedCase { "TracksPastTheBound",
                      [] { return test::toneWithEmptyTracks (static_cast<std::uint32_t> (maxMp4Tracks)); },
                      unsupportedAudioMessage },
        RefusedCase { "CompressedMovieBox", [] { return test::toneWithCompressedMovie(); }, unsupportedAudioMessage },
        RefusedCase { "OneItemIndexesEachBelowThoseBefore", oneItemIndexesEachBelowThoseBefore, audioLimitsMessage },
        RefusedCase { "IndexesOf100ItemsEachBelowThoseBefore", indexesOf100ItemsEachBelowThoseBefore,
                      audioLimitsMessage },
        RefusedCase { "FragmentsBelowAnIndex", fragmentsBelowAnIndexOf65535Items, audioLimitsMessage },
        RefusedCase { "RunsBelowAnIndex", runsBelowAnIndexOf65535Items, audioLimitsMessage },
        RefusedCase { "RunsOfTheLastOfManyStreamsBelowAnIndex", runsOfTheLastOf201StreamsBelowAnIndex,
                      audioLimitsMessage },
        RefusedCase { "RunsOfAFragmentLeftBehindByAnIndex", runsOfAFragmentLeftBehindByAnIndex, audioLimitsMessage },
        RefusedCase { "FragmentHeadersOverManyTrackDefaults", fragmentHeadersOver24000TrackDefaults,
                      audioLimitsMessage },
        RefusedCase { "ChapterTrackPastTheBound",
                      [] { return test::toneWithChapters (static_cast<std::uint32_t> (maxChapterTitles + 1)); },
                      audioLimitsMessage },
        RefusedCase { "ChapterTrackNamedTooOften", [] { return test::toneWithChapters (400, 3); }, audioLimitsMessage },
        RefusedCase { "SizesInAnAudioEntryBelowATextHandler",
                      [] { return sizesInItsSampleEntry (SampleEntryForm::audioBelowATextHandler); },
                      audioLimitsMessage },
        RefusedCase { "SizesInAVersion1AudioEntryOfAnIsoFile",
                      [] { return sizesInItsSampleEntry (SampleEntryForm::version1AudioOfAnIsoFile); },
                      audioLimitsMessage },
        RefusedCase { "SizesInAPalettedVideoEntry",
                      [] { return sizesInItsSampleEntry (SampleEntryForm::palettedVideo); }, audioLimitsMessage },
        RefusedCase { "EditsInASampleEntryBehindAnotherList",
                      [] { return test::toneWithEditsBehindAnotherInItsSampleEntry (4000); }, audioLimitsMessage },
        RefusedCase { "TimeTablesEachReadToTheEnd", timeTablesEachReadToTheEnd, audioLimitsMessage },
        RefusedCase { "RunsOfTheLastOfManyStreams", runsOfTheLastOf1001Streams, audioLimitsMessage }),
    [] (const ::testing::TestParamInfo<RefusedCase>& param) { return param.param.what; });

TEST (Mp4IndexBounds, ARealFileIsReadByFfmpegThroughItsOwnBuffer)
{
    // What makes the refusals above show that FFmpeg never read the bytes.
    const auto opening = openWithFfmpeg (test::toneM4a());
    EXPECT_EQ (opening.failure, "");
    EXPECT_GT (opening.largestRead, walkWindowBytes);
}

struct CountCase
{
    const char* what;
    std::function<Bytes()> bytes;
    std::vector<std::uint64_t> trackEntries;
    std::uint64_t fileEntries;
    std::uint64_t metadataItems;

    friend void PrintTo (const CountCase& c, std::ostream* out) { *out << c.what; }
};

class Mp4Counts : public ::testing::TestWithParam<CountCase>
{
};

// The index the demuxer builds, counted from the boxes.
TEST_P (Mp4Counts, AreTheEntriesTheDemuxerBuilds)
{
    const auto& c = GetParam();
    const auto counts = countsOf (c.bytes());
    std::vector<std::uint64_t> entries;
    for (const auto& track : counts.tracks)
        entries.push_back (track.entries);
    EXPECT_EQ (entries, c.trackEntries);
    EXPECT_EQ (counts.fileEntries, c.fileEntries);
    EXPECT_EQ (counts.metadataItems, c.metadataItems);
    EXPECT_FALSE (counts.unreadable());
}

Bytes committed (const char* name)
{
    return test::readBytes (test::committedAudioFixture (name));
}

Bytes withLargeMovieSize (Bytes file)
{
    // The movie box's size in 64 bits after its type: 8 bytes more.
    const auto at = test::findTag (file, "moov") - 4;
    const auto size = test::bigEndian (file, at, 4);
    test::putBigEndian (file, at, 4, 1);
    file.insert (file.begin() + static_cast<std::ptrdiff_t> (at + 8), 8, 0);
    test::putBigEndian (file, at + 8, 8, size + 8);
    return file;
}

Bytes withMediaDataToTheEnd (const Bytes& tone)
{
    // The media data moved last, with a size of 0.
    const auto data = test::mp4BoxAt (tone, { "mdat" });
    const auto movie = test::mp4BoxAt (tone, { "moov" });
    auto file = test::withMp4Box (tone, { "mdat" }, {});
    file = test::withMp4Box (file, { "moov" }, {});
    file = test::joined ({ file, movie, data });
    test::putBigEndian (file, file.size() - data.size(), 4, 0);
    return file;
}

// 100000 samples of 1024 at 44.1 kHz (2322 s), and edits in the movie's
// thousandths of a second.
constexpr std::uint32_t longSamples = 100000;
constexpr std::uint32_t longMillis = 2321995;      // the whole media
constexpr std::int32_t halfwayTime = 50000 * 1024; // the media time of sample 50000
constexpr std::uint32_t halfMillis = longMillis / 2 + 1;
constexpr std::uint32_t quarterMillis = longMillis / 4 + 1;

INSTANTIATE_TEST_SUITE_P (
    Table, Mp4Counts,
    ::testing::Values (
        // One edit that drops the priming; "udta" holds "meta", whose list holds "©too".
        CountCase { "ToneM4a", [] { return test::toneM4a(); }, { 45 }, 45, 2 },
        CountCase { "ToneVideoMp4", [] { return committed ("tone-video.mp4"); }, { 5, 45 }, 50, 2 },
        CountCase { "AdtsHasNoBoxes", [] { return committed ("tone.aac"); }, {}, 0, 0 },
        CountCase { "MovieBoxOf64BitSize", [] { return withLargeMovieSize (test::toneM4a()); }, { 45 }, 45, 2 },
        CountCase { "MediaDataToTheEnd", [] { return withMediaDataToTheEnd (test::toneM4a()); }, { 45 }, 45, 2 },
        CountCase { "ThreeRepeats", [] { return test::toneWithRepeatedEdits (3); }, { 135 }, 135, 2 },
        CountCase { "LeadingEmptyEditsAddNothing",
                    [] {
                        return test::toneWithEdits ({ { -1, 500 }, { -1, 500 }, { 1024, 1000 } });
                    },
                    { 45 },
                    45,
                    2 },
        CountCase { "CompactSizes", [] { return test::toneWithCompactSampleSizes (16, 45); }, { 45 }, 45, 2 },
        CountCase {
            "HalfAndHalf",
            // The second edit from a second before its start: 44
            // samples of the first half again.
            [] {
                return test::toneWithUniformSamples (longSamples, { { 0, halfMillis }, { halfwayTime, halfMillis } });
            },
            { 50001 + 50044 },
            50001 + 50044,
            2 },
        CountCase { "HalfAndQuarter",
                    // The edits keep 50001 and 25045 samples: fewer than the
                    // index they are taken from, which is there as well.
                    [] {
                        return test::toneWithUniformSamples (longSamples,
                                                             { { 0, halfMillis }, { halfwayTime, quarterMillis } });
                    },
                    { longSamples },
                    longSamples,
                    2 },
        CountCase { "EditsThatHoldNoSampleAddOneEntryEach",
                    [] {
                        return test::toneWithUniformSamples (1000, std::vector<test::Mp4Edit> (3000, { 0, 0 }));
                    },
                    { 3000 },
                    3000,
                    2 },
        CountCase { "FragmentedTone", [] { return test::fragmentedTone (45, true); }, { 45 }, 45 + 1, 0 },
        CountCase { "FragmentsKeepARecordOfEveryStream",
                    [] { return test::fragmentedTone (45, true, 10, 2); },
                    { 0, 0, 45 },
                    45 + 10 * 3,
                    0 },
        CountCase { "HundredFreeformItems", [] { return test::toneWithFreeformItems (100); }, { 45 }, 45, 102 }),
    [] (const ::testing::TestParamInfo<CountCase>& param) { return param.param.what; });

TEST (Mp4IndexBounds, TakesTheLimitsOfTheTrackAndOfTheFile)
{
    const auto counts = countsOf (committed ("tone-video.mp4"));
    ASSERT_EQ (counts.tracks.size(), 2u);
    EXPECT_EQ (counts.tracks[0].codec, fourCharacters ("mp4v"));
    EXPECT_EQ (counts.tracks[0].maxEntries, maxTrackIndexEntries);
    EXPECT_EQ (counts.tracks[1].codec, fourCharacters ("mp4a"));
    EXPECT_EQ (counts.tracks[1].maxEntries, maxAacTrackIndexEntries);
    // Six minutes at the highest rate in the shortest frames.
    EXPECT_EQ (maxAacTrackIndexEntries * aacShortestFrameSamples, 360u * 192000u);
    EXPECT_EQ (maxTrackIndexEntries * shortestCodecFrameSamples, 360u * 192000u);

    for (const auto entries : { maxAacTrackIndexEntries, maxAacTrackIndexEntries + 1 })
    {
        const auto bytes = test::fragmentedTone (static_cast<std::uint32_t> (entries), false);
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        EXPECT_EQ (test::failureText ([&] { requireMp4IndexWithinBounds (stream, {}); }),
                   entries > maxAacTrackIndexEntries ? audioLimitsMessage : "");
    }
}

TEST (Mp4IndexBounds, FilesWithinTheBoundsDecodeAsTheToneDoes)
{
    const auto tone = readerSamples (test::toneM4a());
    ASSERT_EQ (tone.size(), 45u * aacFrameSamples - aacFrameSamples); // the priming dropped
    for (const auto& bytes : { test::toneWithCompactSampleSizes (8, 45), test::toneWithCompactSampleSizes (16, 45),
                               test::toneWithFreeformItems (100), test::toneWithMetadataKeys (100) })
        EXPECT_EQ (readerSamples (bytes), tone);

    // Without an edit list the priming stays.
    const auto fragmented = readerSamples (test::fragmentedTone (45, true));
    ASSERT_EQ (fragmented.size(), 45u * aacFrameSamples);
    EXPECT_TRUE (std::equal (tone.begin(), tone.end(), fragmented.begin() + aacFrameSamples));
}

TEST (Mp4IndexBounds, WalksDeepNestsAndManyBoxesWithinItsBounds)
{
    // 100000 movie boxes nested in one another: the walk goes no deeper than
    // the demuxer, which refuses the file.
    constexpr std::size_t depth = 100000;
    Bytes nested (8 * depth);
    for (std::size_t i = 0; i < depth; ++i)
    {
        test::putBigEndian (nested, 8 * i, 4, 8 * (depth - i));
        std::copy_n ("moov", 4, nested.begin() + static_cast<std::ptrdiff_t> (8 * i + 4));
    }
    EXPECT_EQ (countsOf (nested).tracks.size(), 0u);
    EXPECT_EQ (test::failureText ([&] { decodeAudio (m4aFile, blockOf (nested), {}); }), unsupportedAudioMessage);

    // A million empty boxes after the tone: read one by one, polling the
    // cancellation.
    auto tone = test::toneM4a();
    const auto free = test::mp4Box ("free", {});
    for (int i = 0; i < 1000000; ++i)
        tone.insert (tone.end(), free.begin(), free.end());
    EXPECT_EQ (countsOf (tone).fileEntries, 45u);
    juce::MemoryInputStream stream (tone.data(), tone.size(), false);
    int polls = 0;
    EXPECT_EQ (test::failureText ([&] { countMp4Index (stream, [&polls] { return ++polls > 2; }); }), cancelledMessage);
    EXPECT_EQ (polls, 3);
}

struct FragmentWorkCase
{
    const char* what;
    std::function<Bytes()> bytes;
    std::uint64_t fragmentIndexVisits;

    friend void PrintTo (const FragmentWorkCase& c, std::ostream* out) { *out << c.what; }
};

class Mp4FragmentWork : public ::testing::TestWithParam<FragmentWorkCase>
{
};

// The records and samples the demuxer visits or moves in its fragment array,
// counted from the boxes in the file's order.
TEST_P (Mp4FragmentWork, IsWhatTheDemuxerDoes)
{
    const auto& c = GetParam();
    EXPECT_EQ (countsOf (c.bytes()).fragmentIndexVisits, c.fragmentIndexVisits);
}

using test::FragmentIndexing;

INSTANTIATE_TEST_SUITE_P (
    Table, Mp4FragmentWork,
    ::testing::Values (
        FragmentWorkCase { "ToneM4a", [] { return test::toneM4a(); }, 0 },
        // One fragment header searching the one track's defaults.
        FragmentWorkCase { "FragmentedTone", [] { return test::fragmentedTone (45, true); }, 1 },
        FragmentWorkCase { "FragmentPerFrame", [] { return test::toneInFrameFragments (FragmentIndexing::none); }, 45 },
        // Each fragment's run searches the items after its own: 44 + 43 + ... + 0.
        FragmentWorkCase { "FragmentPerFrameBehindOneIndex",
                           [] { return test::toneInFrameFragments (FragmentIndexing::oneIndexAhead); },
                           45 * 44 / 2 + 45 },
        FragmentWorkCase { "FragmentPerFrameEachBehindItsIndex",
                           [] { return test::toneInFrameFragments (FragmentIndexing::indexBeforeEach); }, 45 },
        // The second box's two items each move the first's two, the third's its four.
        FragmentWorkCase { "IndexesEachBelowThoseBefore", [] { return test::toneWithDescendingIndexes (3, 2); },
                           2 + 2 + 4 + 4 },
        FragmentWorkCase { "FragmentsBelowAnIndex", [] { return test::fragmentsBelowAnIndex (3, 2); }, 3 + 3 },
        // The fragment moves the three items, its header searches the defaults,
        // each run the three items above it.
        FragmentWorkCase { "RunsBelowAnIndex", [] { return test::runsBelowAnIndex (3, 2); }, 3 + 1 + 2 * 3 },
        // ... each item's streams as far as the third, each after the first
        // counted twice; the index and each run pass over the two streams
        // before their track's.
        FragmentWorkCase { "RunsOfTheThirdStreamBelowAnIndex", [] { return test::runsBelowAnIndex (3, 2, 2); },
                           3 + 1 + 2 * 3 * (1 + 2 * 2) + 2 + 2 * 2 },
        // Its header searches the defaults, its time and run pass over the
        // two streams before their track's.
        FragmentWorkCase { "FragmentOfTheThirdStream", [] { return test::fragmentedTone (45, true, 1, 2); },
                           1 + 2 + 2 },
        // The item comes in below the fragment, which its later runs then
        // search twice over, each moving the samples so far (6, then 7).
        FragmentWorkCase { "RunsOfAFragmentLeftBehindByAnIndex",
                           [] { return test::runsAfterAnIndexBelowTheirFragment (5, 2); }, 1 + 1 + 2 * 2 * 1 + 6 + 7 },
        FragmentWorkCase { "FragmentHeadersOverTrackDefaults",
                           [] { return test::fragmentHeadersOverTrackDefaults (2, 3); }, 3 * 3 }),
    [] (const ::testing::TestParamInfo<FragmentWorkCase>& param) { return param.param.what; });

TEST (Mp4IndexBounds, TakesTheFragmentWorkOfARealFileAtTheLimits)
{
    // A fragment for each AAC frame of 1024 samples of six minutes at 96 kHz,
    // behind one index of them all, is the most the limits allow.
    EXPECT_EQ (maxIndexedFrameFragments * 1024, 360u * 96000u);
    for (const auto fragments : { maxIndexedFrameFragments, maxIndexedFrameFragments + 1 })
    {
        const auto bytes =
            test::toneInFrameFragments (FragmentIndexing::oneIndexAhead, static_cast<std::uint32_t> (fragments));
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        EXPECT_EQ (countsOf (bytes).fragmentIndexVisits, fragments * (fragments + 1) / 2);
        EXPECT_EQ (test::failureText ([&] { requireMp4IndexWithinBounds (stream, {}); }),
                   fragments > maxIndexedFrameFragments ? audioLimitsMessage : "");
    }
}

TEST (Mp4IndexBounds, RealFragmentLayoutsDecodeAsBefore)
{
    const auto fragmented = readerSamples (test::fragmentedTone (45, true));
    ASSERT_EQ (fragmented.size(), 45u * aacFrameSamples);
    for (const auto indexing :
         { FragmentIndexing::none, FragmentIndexing::oneIndexAhead, FragmentIndexing::indexBeforeEach })
        EXPECT_EQ (readerSamples (test::toneInFrameFragments (indexing)), fragmented);
}

// Every sample of every track a chapter list names, each time it names it;
// the most the limits allow is read, and a real file's chapters decode as
// before.
TEST (Mp4IndexBounds, CountsTheChapterTitlesTheDemuxerReads)
{
    EXPECT_EQ (countsOf (test::toneM4a()).chapterTitles, 0u);
    EXPECT_EQ (countsOf (test::toneWithChapters (10)).chapterTitles, 10u);
    EXPECT_EQ (countsOf (test::toneWithChapters (10, 3)).chapterTitles, 30u);

    const auto chapters = test::toneWithChapters (static_cast<std::uint32_t> (maxChapterTitles));
    juce::MemoryInputStream stream (chapters.data(), chapters.size(), false);
    EXPECT_EQ (test::failureText ([&] { requireMp4IndexWithinBounds (stream, {}); }), "");
    EXPECT_EQ (readerSamples (test::toneWithChapters (10)), readerSamples (test::toneM4a()));
}

} // namespace
} // namespace quorelle
