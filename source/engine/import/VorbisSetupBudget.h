#pragma once

#include <cstddef>
#include <cstdint>

namespace quorelle
{

// What libvorbis builds from one Vorbis stream's headers, unchecked and sized
// by nothing but their fields: while it reads the setup header, each
// codebook's code lengths and lookup values; when the decoder starts, each
// codebook's decoding tables (its vectors for a lookup table: entries times
// dimension floats) and each residue's map of classifications (classifications
// to the power of its group book's dimension), and each codebook's codewords
// sorted in arrays on the stack; and the decoder's buffers, for the channels
// and block sizes of the identification header. A few bytes of setup header
// can ask for gigabytes, or for more stack than a thread has.
struct VorbisSetupCost
{
    std::uint64_t setupBytes = 0;     // the setup's allocations together, at their peak or above
    std::uint64_t decoderBytes = 0;   // the decoder's buffers
    std::uint64_t sortStackBytes = 0; // the largest codebook's sort
    bool setupRead = false;           // the setup header read to its end as the format lays it out
};

// Reads a Vorbis identification header and the stream's setup header as the
// Vorbis I format lays them out, bit by bit, and counts what libvorbis will
// build from them. Stops as soon as the setup's count passes
// `setupBytesAllowed`, and where the setup header ends or breaks the format,
// with what it had counted so far: libvorbis builds no more than that before
// it refuses the header. Nothing counted and `setupRead` false when
// `identification` is not a Vorbis identification header.
VorbisSetupCost vorbisSetupCost (const std::uint8_t* identification, std::size_t identificationBytes,
                                 const std::uint8_t* setup, std::size_t setupBytes, std::uint64_t setupBytesAllowed);

// The budget of all the Vorbis streams of one file, taken stream by stream. A
// chain's links count together: libvorbisfile reads every link's headers while
// it opens the file and keeps each link's tables until it closes it, but has
// one decoder at a time. Real encoders' setups take a fifth of a MiB or less
// each (a 192 kHz one among them), and their largest codebook's sort about
// 8 KiB.
class VorbisHeaderBudget
{
public:
    // The heap for every stream's setup and the largest decoder together.
    static constexpr std::uint64_t maxHeapBytes = std::uint64_t { 64 } << 20;
    // The most stack one codebook's sort may take: a small part of the
    // smallest stack an import runs on, so that the rest of the call chain
    // keeps its room. The worker's and the analysis pool's threads take the
    // platform's default: on Linux the host's stack limit (8 MiB here, 2 MiB
    // when it has none), on Windows 1 MiB.
    static constexpr std::uint64_t maxSortStackBytes = std::uint64_t { 128 } << 10;

    // What is left for the next stream's setup.
    std::uint64_t setupBytesLeft() const noexcept;

    // Adds a stream; false once the file is past the budget.
    bool take (const VorbisSetupCost& cost) noexcept;

private:
    std::uint64_t setupBytes = 0;
    std::uint64_t decoderBytes = 0; // the largest stream's
    bool exceeded = false;
};

} // namespace quorelle
