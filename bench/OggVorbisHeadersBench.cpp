// Ogg Vorbis files whose headers would make libvorbis build too much, refused
// from their pages before libvorbisfile sees them: each crafted form of
// CraftedVorbis.h (the argument picks it), and the chains. And what reading
// the headers costs a real file: the walk of its pages alone, and the whole
// opening of its reader (the walk, JUCE's reader and the claimed length).

#include "engine/import/AudioDecoding.h"
#include "engine/import/AudioFormats.h"
#include "engine/import/OggVorbisHeaders.h"
#include "support/AudioFixtures.h"
#include "support/CraftedVorbis.h"
#include "support/FailureText.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
using quorelle::test::Bytes;

juce::MemoryBlock blockOf (const Bytes& bytes)
{
    return { bytes.data(), bytes.size() };
}

const juce::File oggFile ("/nowhere/a.ogg");

// A labelled crafted file whose bytes are built only when its benchmark runs, so the costly forms
// are not made at start-up.
struct CraftedForm
{
    const char* name;
    std::function<Bytes()> bytes;
};

// The position in this array is the benchmark argument. DenseRange (0, 5) covers all six entries,
// so adding an entry means widening that range.
const CraftedForm craftedForms[] = {
    { "one codebook of 2^20 entries",
      [] { return quorelle::test::craftedOggVorbis (quorelle::test::oneHugeCodebook(), 1); } },
    { "256 codebooks of 2^19 entries",
      [] { return quorelle::test::craftedOggVorbis (quorelle::test::manyLargeCodebooks(), 1); } },
    { "256 lookup tables of 2048 x 4095",
      [] { return quorelle::test::craftedOggVorbis (quorelle::test::largeLookupTables(), 1); } },
    { "64 residues over 2^18", [] { return quorelle::test::craftedOggVorbis (quorelle::test::manyResidueMaps(), 1); } },
    { "chain of 27000 links", [] { return quorelle::test::craftedOggVorbisChain (27000); } },
    { "chain of 200 links of 8 MiB tables",
      [] { return quorelle::test::craftedOggVorbisChain (200, quorelle::test::largeLinkSetup(), 3); } },
};

void refuseCraftedOggVorbis (benchmark::State& state)
{
    const auto& form = craftedForms[state.range (0)];
    // Built once, before the timed loop, so only the refusal is measured.
    const auto block = blockOf (form.bytes());
    for (auto _ : state)
    {
        const auto failure = quorelle::test::failureText ([&] { quorelle::decodeAudio (oggFile, block, {}); });
        // Each form must be refused as unsupported; any other text stops the run with that text as
        // its error.
        if (failure != quorelle::unsupportedAudioMessage)
            state.SkipWithError (failure.c_str());
    }
    // The label names the form, since the argument alone is only an index.
    state.SetLabel (form.name);
    state.counters["file_KiB"] = static_cast<double> (block.getSize()) / 1024.0;
}
BENCHMARK (refuseCraftedOggVorbis)->DenseRange (0, 5)->Unit (benchmark::kMillisecond)->UseRealTime();

const juce::MemoryBlock& realStereoFile()
{
    // Sixty seconds of stereo at 44.1 kHz, a 440 Hz sine with a 97 Hz one added, encoded once and
    // shared by both benchmarks below.
    static const auto block = []
    {
        auto pcm = quorelle::test::sine (440.0, 60.0, 44100.0, 0.25f, 2);
        quorelle::test::addSine (pcm, 97.0, 0.25f);
        return blockOf (quorelle::test::oggVorbisBytes (pcm));
    }();
    return block;
}

void walkRealOggVorbisHeaders (benchmark::State& state)
{
    const auto& block = realStereoFile();
    for (auto _ : state)
        if (! quorelle::oggVorbisHeadersFit (block, {}))
            state.SkipWithError ("refused");
    state.counters["file_KiB"] = static_cast<double> (block.getSize()) / 1024.0;
}
BENCHMARK (walkRealOggVorbisHeaders)->Unit (benchmark::kMillisecond)->UseRealTime();

void openRealOggVorbis (benchmark::State& state)
{
    const auto& block = realStereoFile();
    // The formats are registered once, outside the loop, so each iteration times only the making
    // of the reader.
    juce::AudioFormatManager formats;
    quorelle::registerAudioFormats (formats);
    for (auto _ : state)
    {
        const auto reader = quorelle::createAudioReader (formats, oggFile, block);
        // A null reader means the file did not open, and the run is marked failed rather than
        // timed as a success.
        if (reader == nullptr)
            state.SkipWithError ("no reader");
        benchmark::DoNotOptimize (reader.get());
    }
}
BENCHMARK (openRealOggVorbis)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
