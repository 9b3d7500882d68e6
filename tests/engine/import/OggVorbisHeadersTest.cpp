#include "engine/import/OggVorbisHeaders.h"
#include "engine/import/AudioDecoding.h"
#include "engine/import/AudioFormats.h"
#include "engine/import/DataEndReader.h"
#include "engine/import/VorbisSetupBudget.h"
#include "support/AudioFixtures.h"
#include "support/CraftedVorbis.h"
#include "support/FailureText.h"
#include "support/InChildProcess.h"
#include "support/VorbisFileOpenings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace quorelle
{
namespace
{
using test::Bytes;

const juce::File oggFile ("/nowhere/a.ogg");

juce::MemoryBlock blockOf (const Bytes& bytes)
{
    return { bytes.data(), bytes.size() };
}

// Sanitizers reserve terabytes of address space up front: under them a child
// runs without a limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool canLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool canLimitAddressSpace = false;
#else
constexpr bool canLimitAddressSpace = true;
#endif
#else
constexpr bool canLimitAddressSpace = true;
#endif

// A child's address space is held to 1 GiB above the test program's, so that
// a file that asks libvorbis for gigabytes fails there (libvorbis does not
// check its allocations, so mostly with SIGSEGV) instead of taking the
// machine's memory. Decoding these files takes a few MiB.
void limitAddressSpace()
{
    if (! canLimitAddressSpace)
        return;
    std::ifstream statm ("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    const auto limit = pages * static_cast<rlim_t> (::sysconf (_SC_PAGESIZE)) + (rlim_t { 1 } << 30);
    const rlimit held { limit, limit };
    ::setrlimit (RLIMIT_AS, &held);
}

// What decoding the bytes ends in, and whether libvorbisfile was asked to
// open them on the way.
std::string decodingOutcome (const juce::MemoryBlock& block, const juce::File& file = oggFile)
{
    const auto openingsBefore = test::vorbisFileOpenings();
    const auto failure = test::failureText ([&] { decodeAudio (file, block, {}); });
    const auto opened = test::vorbisFileOpenings() > openingsBefore;
    return (failure.empty() ? std::string ("decoded") : failure) + (opened ? ", opened" : ", never opened");
}

std::string refusedUnopened()
{
    return std::string (unsupportedAudioMessage) + ", never opened";
}

// The outcome of a stream with the smallest setup: libvorbis decodes its
// silence, which holds no sound to keep.
std::string smallSetupOutcome()
{
    return decodingOutcome (blockOf (test::craftedOggVorbis ({}, 1)));
}

// Real links one after another, a short tone of each channel count.
Bytes chainOfTones (std::initializer_list<int> channelsOfLinks)
{
    Bytes chain;
    for (const auto channels : channelsOfLinks)
    {
        const auto link = test::oggVorbisBytes (test::sine (220.0 * channels, 0.5, 44100.0, 0.25f, channels));
        chain.insert (chain.end(), link.begin(), link.end());
    }
    return chain;
}

// A stream of the smallest setup whose comment header holds `comments`, then
// `emptyComments` empty ones.
Bytes commentedStream (std::uint32_t serial, const std::vector<std::string>& comments, std::size_t emptyComments)
{
    return test::craftedOggVorbis ({}, serial, 400, 1, 44100, test::vorbisCommentHeader (comments, emptyComments));
}

// A chain of three links of the smallest setup, the last one's comment header
// holding `emptyComments` empty comments.
Bytes chainEndingInComments (std::size_t emptyComments)
{
    auto chain = test::craftedOggVorbisChain (2);
    const auto last = commentedStream (3, {}, emptyComments);
    chain.insert (chain.end(), last.begin(), last.end());
    return chain;
}

struct CraftedCase
{
    const char* what;
    std::function<Bytes()> bytes;

    friend void PrintTo (const CraftedCase& c, std::ostream* out) { *out << c.what; }
};

class CraftedOggVorbis : public ::testing::TestWithParam<CraftedCase>
{
};

TEST_P (CraftedOggVorbis, IsRefusedBeforeLibvorbisfileIsGivenIt)
{
    // Each a few KiB (the long chain 549 KB). Given to libvorbis, the huge
    // codebook's sort overflows the stack (and so does the long chain's
    // search for its links, past some thousands of links), the others but
    // the last ask for 1.2 to 8.6 GB, which the child's limit refuses, and
    // the last makes JUCE's reader read through pointers that are not there.
    // In a child, so that a crash fails the case instead of ending the test
    // program.
    const auto block = blockOf (GetParam().bytes());
    const auto outcome = test::runInChildProcess (
        [&block]
        {
            limitAddressSpace();
            return decodingOutcome (block);
        });
    EXPECT_TRUE (outcome.exitedNormally) << outcome.describe();
    EXPECT_EQ (outcome.text, refusedUnopened());
}

INSTANTIATE_TEST_SUITE_P (
    Table, CraftedOggVorbis,
    ::testing::Values (CraftedCase { "OneCodebookOf2To20Entries",
                                     [] { return test::craftedOggVorbis (test::oneHugeCodebook(), 1); } },
                       CraftedCase { "Codebooks256Of2To19Entries",
                                     [] { return test::craftedOggVorbis (test::manyLargeCodebooks(), 1); } },
                       CraftedCase { "LookupTables256Of2048EntriesBy4095",
                                     [] { return test::craftedOggVorbis (test::largeLookupTables(), 1); } },
                       CraftedCase { "Residues64Over2To18Classifications",
                                     [] { return test::craftedOggVorbis (test::manyResidueMaps(), 1); } },
                       CraftedCase { "ChainOf3000Links", [] { return test::craftedOggVorbisChain (3000); } },
                       // Each link's setup is within the budget alone: libvorbisfile keeps
                       // every link's tables as it decodes through them.
                       CraftedCase { "ChainOf200LinksOf8MiBTables",
                                     [] { return test::craftedOggVorbisChain (200, test::largeLinkSetup(), 3); } },
                       // libvorbis allocates some dozens of bytes for each
                       // comment, and libvorbisfile keeps every link's.
                       CraftedCase { "CommentHeaderOfTooManyEmptyComments",
                                     [] { return commentedStream (1, {}, maxVorbisCommentsPerStream + 1); } },
                       CraftedCase { "ChainWhoseLastLinkHasTooManyComments",
                                     [] { return chainEndingInComments (maxVorbisCommentsPerStream + 1); } },
                       // JUCE's reader copies two channels from the mono link,
                       // which has one.
                       CraftedCase { "StereoLinkThenMonoLink",
                                     [] {
                                         return chainOfTones ({ 2, 1 });
                                     } }),
    [] (const ::testing::TestParamInfo<CraftedCase>& param) { return param.param.what; });

TEST (OggVorbisHeaders, AStreamInsideAWavFileIsCheckedAsAFileOfItsOwnIs)
{
    const juce::File wavFile ("/nowhere/a.wav");
    for (const auto& ogg : { test::craftedOggVorbis (test::oneHugeCodebook(), 1), chainOfTones ({ 2, 1 }) })
    {
        const auto block = blockOf (test::oggVorbisInWav (ogg));
        const auto outcome = test::runInChildProcess (
            [&block, &wavFile]
            {
                limitAddressSpace();
                return decodingOutcome (block, wavFile);
            });
        EXPECT_TRUE (outcome.exitedNormally) << outcome.describe();
        EXPECT_EQ (outcome.text, refusedUnopened());
    }

    // A real stream so is given to libvorbisfile and decoded, as before.
    const auto real =
        blockOf (test::oggVorbisInWav (test::oggVorbisBytes (test::sine (330.0, 1.0, 44100.0, 0.25f, 2))));
    EXPECT_EQ (decodingOutcome (real, wavFile), "decoded, opened");
}

TEST (OggVorbisHeaders, SetupsWithinTheBudgetAreGivenToLibvorbisAsBefore)
{
    // Every kind of lookup table, and a few codebooks of the sizes real
    // encoders use: read to the end of the setup, and decoded by libvorbis
    // as the smallest setup is.
    const auto expected = smallSetupOutcome();
    EXPECT_EQ (expected, std::string (audioLimitsMessage) + ", opened");
    for (const auto& setup : { test::craftedCodebooks (1, { 625, 4, 0 }), test::craftedCodebooks (1, { 625, 4, 1 }),
                               test::craftedCodebooks (1, { 625, 4, 2 }), test::craftedCodebooks (40, { 256, 8, 1 }) })
    {
        const auto bytes = test::craftedOggVorbis (setup, 1);
        const auto block = blockOf (bytes);
        EXPECT_TRUE (oggVorbisHeadersFit (block, {}));
        EXPECT_EQ (decodingOutcome (block), expected);
        const auto setupHeader = test::vorbisSetupHeader (setup);
        const auto identification = test::vorbisIdentificationHeader (1, 44100);
        EXPECT_TRUE (vorbisSetupCost (identification.data(), identification.size(), setupHeader.data(),
                                      setupHeader.size(), VorbisHeaderBudget::maxHeapBytes)
                         .setupRead);
    }
}

TEST (OggVorbisHeaders, CommentHeadersUpToTheLimitAreGivenToLibvorbisAsBefore)
{
    // Ordinary tags and a large cover picture among them, and chains whose
    // links hold as many comments as a stream may: decoded by libvorbis as
    // the same streams without comments are.
    const std::vector<std::string> tags { "TITLE=A song",     "ARTIST=Somebody",
                                          "ALBUM=Some album", "TRACKNUMBER=3",
                                          "DATE=2024",        "METADATA_BLOCK_PICTURE=" + std::string (400000, 'A') };
    const auto limit = static_cast<std::size_t> (maxVorbisCommentsPerStream);
    const auto chainOfThree = [&tags] (std::size_t emptyComments)
    {
        auto chain = commentedStream (1, {}, emptyComments);
        for (std::uint32_t serial = 2; serial <= 3; ++serial)
        {
            const auto link = commentedStream (serial, emptyComments > 0 ? tags : std::vector<std::string> {},
                                               emptyComments > 0 ? emptyComments - tags.size() : 0);
            chain.insert (chain.end(), link.begin(), link.end());
        }
        return chain;
    };
    const auto plainStream = commentedStream (1, {}, 0);
    const auto plainChain = chainOfThree (0);
    const std::vector<std::pair<Bytes, Bytes>> commentedAndPlain {
        { commentedStream (1, tags, 0), plainStream },
        { commentedStream (1, tags, limit - tags.size()), plainStream },
        { chainEndingInComments (limit), chainEndingInComments (0) },
        { chainOfThree (limit), plainChain },
    };
    for (const auto& [commented, plain] : commentedAndPlain)
    {
        const auto block = blockOf (commented);
        EXPECT_TRUE (oggVorbisHeadersFit (block, {}));
        EXPECT_EQ (decodingOutcome (block), decodingOutcome (blockOf (plain)));
    }
    EXPECT_EQ (decodingOutcome (blockOf (plainStream)), smallSetupOutcome());

    std::vector<std::uint64_t> counted;
    walkOggVorbisHeaders (blockOf (chainOfThree (limit)), {},
                          [&counted] (const VorbisStreamHeaders& headers)
                          {
                              counted.push_back (headers.comments);
                              return true;
                          });
    EXPECT_EQ (counted, std::vector<std::uint64_t> (3, maxVorbisCommentsPerStream));
}

// A juce::Thread with a stack of its own size, as the worker is.
class DecodingThread final : public juce::Thread
{
public:
    DecodingThread (const juce::MemoryBlock& bytes, std::size_t stackBytes)
        : juce::Thread ("decoding", stackBytes), block (bytes)
    {
    }

    void run() override { outcome = decodingOutcome (block); }

    const juce::MemoryBlock& block;
    std::string outcome; // the thread writes; read once it has ended
};

TEST (OggVorbisHeaders, TheLargestCodebookAllowedDecodesOnAOneMiBStack)
{
    // Found by halving: the most entries one codebook may have. Far more than
    // real encoders use (625 at most), yet its sort keeps to a small part of
    // the 1 MiB that threads get on Windows by default.
    const auto fits = [] (std::uint32_t entries)
    { return oggVorbisHeadersFit (blockOf (test::craftedOggVorbis (test::craftedCodebooks (1, { entries }), 1)), {}); };
    std::uint32_t allowed = 2;
    std::uint32_t refused = 1u << 24;
    while (refused - allowed > 1)
    {
        const auto middle = allowed + (refused - allowed) / 2;
        (fits (middle) ? allowed : refused) = middle;
    }
    EXPECT_GE (allowed, 8192u);
    EXPECT_LT (allowed, 65536u);

    const auto expected = smallSetupOutcome();
    const auto block = blockOf (test::craftedOggVorbis (test::craftedCodebooks (1, { allowed }), 1));
    const auto outcome = test::runInChildProcess (
        [&block]
        {
            DecodingThread thread (block, std::size_t { 1 } << 20);
            if (! thread.startThread())
                return std::string ("no thread");
            while (! thread.waitForThreadToExit (-1))
            {
            }
            return thread.outcome;
        });
    EXPECT_TRUE (outcome.exitedNormally) << outcome.describe();
    EXPECT_EQ (outcome.text, expected);
}

TEST (OggVorbisHeaders, AChainUpToTheLinkLimitIsGivenToLibvorbisfile)
{
    // Links of one packet give no frames at all.
    const auto atLimit = blockOf (test::craftedOggVorbisChain (maxOggStreamStarts));
    EXPECT_EQ (decodingOutcome (atLimit), std::string (audioLimitsMessage) + ", opened");
    const auto beyond = blockOf (test::craftedOggVorbisChain (maxOggStreamStarts + 1));
    EXPECT_EQ (decodingOutcome (beyond), refusedUnopened());

    // Refused from the pages of the first links alone.
    int polls = 0;
    const auto long3000 = blockOf (test::craftedOggVorbisChain (3000));
    EXPECT_FALSE (oggVorbisHeadersFit (long3000, [&polls] { return ++polls > 1000; }));
    EXPECT_LT (static_cast<std::size_t> (polls) * WatchedInputStream::pollBytes, long3000.getSize() / 4);
}

// Real encoders' streams: libvorbis's, as JUCE's writer uses it, mono to
// eight channels at 8 to 192 kHz.
std::vector<Bytes> realStreams()
{
    std::vector<Bytes> streams { test::readBytes (test::committedAudioFixture ("tone.ogg")) };
    for (const auto rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0 })
        for (const auto channels : { 1, 2, 8 })
            streams.push_back (test::oggVorbisBytes (test::sine (440.0, 0.5, rate, 0.25f, channels)));
    return streams;
}

TEST (OggVorbisHeaders, RealSetupsReadToTheirEndFarWithinTheBudget)
{
    for (const auto& stream : realStreams())
    {
        int setups = 0;
        EXPECT_TRUE (walkOggVorbisHeaders (blockOf (stream), {},
                                           [&setups] (const VorbisStreamHeaders& headers)
                                           {
                                               ++setups;
                                               const auto& id = headers.identification;
                                               const auto& setup = headers.setup;
                                               const auto cost = vorbisSetupCost (id.data(), id.size(), setup.data(),
                                                                                  setup.size(), ~std::uint64_t { 0 });
                                               EXPECT_TRUE (cost.setupRead);
                                               EXPECT_LT (cost.setupBytes + cost.decoderBytes, 1u << 20);
                                               EXPECT_LT (cost.sortStackBytes, 16u << 10);
                                               return true;
                                           }));
        EXPECT_EQ (setups, 1);
    }
}

TEST (OggVorbisHeaders, RealStreamsAndChainsDecodeAsTheirOwnReaderDecodesThem)
{
    // A chain of three links of other lengths and signals, one after another.
    auto streams = realStreams();
    Bytes chain;
    std::int64_t chainFrames = 0;
    for (const auto seconds : { 0.7, 1.3, 0.4 })
    {
        auto pcm = test::sine (330.0, seconds, 44100.0, 0.25f, 2);
        test::addSine (pcm, 97.0 * seconds, 0.25f);
        chainFrames += pcm.frames();
        const auto link = test::oggVorbisBytes (pcm);
        chain.insert (chain.end(), link.begin(), link.end());
    }
    streams.push_back (chain);
    // Links of more channels than the first: JUCE's reader takes the first's.
    streams.push_back (chainOfTones ({ 1, 2 }));
    streams.push_back (chainOfTones ({ 2, 8, 2 }));

    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    for (const auto& stream : streams)
    {
        const auto block = blockOf (stream);
        const auto openingsBefore = test::vorbisFileOpenings();
        const auto audio = decodeAudio (oggFile, block, {});
        EXPECT_GT (test::vorbisFileOpenings(), openingsBefore);
        const auto expected = decodeAudio (*test::ownReader (formats, oggFile, block), {});
        EXPECT_EQ (audio.durationSeconds, expected.durationSeconds);
        EXPECT_EQ (audio.energy, expected.energy);
        EXPECT_EQ (audio.mono, expected.mono);
    }
    EXPECT_EQ (decodeAudio (oggFile, blockOf (chain), {}).durationSeconds, static_cast<double> (chainFrames) / 44100.0);
}

} // namespace
} // namespace quorelle
