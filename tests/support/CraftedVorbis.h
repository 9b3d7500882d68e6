#pragma once

// Builds Ogg Vorbis streams for tests, benchmarks and fuzz seeds whose setup
// headers are written field by field as the Vorbis I format lays them out: a
// few bytes that ask libvorbis for huge codebooks, lookup tables or residue
// maps, and chains of many links. Their audio is packets of one byte that
// decode as silence, each a short block of 128 new frames.

#include "support/SmfBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorelle::test
{

// One codebook, ordered: a complete code of the shortest lengths that give
// `entries` codewords (one or two lengths), so every entry is in use.
struct CraftedCodebook
{
    std::uint32_t entries = 2;
    std::uint32_t dimension = 1;
    // 0: none; 1: a lattice (the largest count of values whose power of the
    // dimension stays within the entries); 2: a value per entry and
    // dimension. The values one bit each.
    int lookupType = 0;
};

// A setup header: the codebooks, then one floor of type 1 without
// partitions, `residues` residues of type 1 with `classifications`
// classifications over codebook 0 as their class book and no cascade, one
// mapping (over floor 0 and residue 0) and one mode.
struct CraftedSetup
{
    std::vector<CraftedCodebook> codebooks { CraftedCodebook {} };
    int residues = 1;
    int classifications = 1;
};

// `count` copies of one codebook, the rest as CraftedSetup has it.
CraftedSetup craftedCodebooks (std::size_t count, CraftedCodebook book);

// The setups libvorbis would build far too much from, a few KiB each: one
// codebook of 2^20 entries (its sort overflows an 8 MiB stack); 256 of 2^19
// entries (1.2 GB of tables); 256 of 2048 entries by 4095 dimensions with
// lookup tables (8.6 GB of vectors); 64 residues of two classifications over
// a class book of 2^18 entries by 18 (1.5 GB of maps).
CraftedSetup oneHugeCodebook();
CraftedSetup manyLargeCodebooks();
CraftedSetup largeLookupTables();
CraftedSetup manyResidueMaps();
// A setup within the budget alone, whose vectors take 8 MiB: 200 links of it
// take 1.7 GB.
CraftedSetup largeLinkSetup();

Bytes vorbisIdentificationHeader (int channels, std::uint32_t rateHz);
// A comment header holding `comments`, then `emptyComments` empty ones.
Bytes vorbisCommentHeader (const std::vector<std::string>& comments = {}, std::size_t emptyComments = 0);
Bytes vorbisSetupHeader (const CraftedSetup& setup);

// One link: the three headers (the identification header alone on the first
// page), then `audioPackets` silent packets on one page whose granule position
// counts their frames. Serial numbers tell the links of a chain apart.
Bytes craftedOggVorbis (const CraftedSetup& setup, std::uint32_t serial, int audioPackets = 400, int channels = 1,
                        std::uint32_t rateHz = 44100, const Bytes& commentHeader = vorbisCommentHeader());

// `links` links of the same setup, serial numbers 1, 2, ... By default the
// smallest setup and a single silent packet a link (which gives no frames:
// a stream's first packet only primes the decoder).
Bytes craftedOggVorbisChain (int links, const CraftedSetup& setup = {}, int audioPackets = 1);

// An Ogg Vorbis stream in a WAV file whose format chunk names an Ogg Vorbis
// mode, for which JUCE's WAV reader gives the whole file to its Ogg Vorbis
// reader.
Bytes oggVorbisInWav (const Bytes& ogg);

// The frames a link of `audioPackets` packets holds.
constexpr std::int64_t craftedOggVorbisFrames (int audioPackets)
{
    return audioPackets > 1 ? 128 * static_cast<std::int64_t> (audioPackets - 1) : 0;
}

} // namespace quorelle::test
