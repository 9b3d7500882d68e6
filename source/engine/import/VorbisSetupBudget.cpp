#include "engine/import/VorbisSetupBudget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quorelle
{
namespace
{
// A header's bits as the format packs them: each byte from its least
// significant bit on, a value's first bit its least significant.
class HeaderBits
{
public:
    HeaderBits (const std::uint8_t* data, std::size_t size) : bytes (data), totalBits (std::uint64_t { size } * 8) {}

    // The next `count` bits (0 to 32); 0 once the header has ended.
    std::uint32_t read (int count)
    {
        if (! has (static_cast<std::uint64_t> (count)))
            return 0;
        std::uint32_t value = 0;
        for (int got = 0; got < count;)
        {
            const auto offset = static_cast<int> (position & 7);
            const auto take = std::min (8 - offset, count - got);
            const auto byte = static_cast<std::uint32_t> (bytes[position >> 3]) >> offset;
            value |= (byte & ((1u << take) - 1)) << got;
            got += take;
            position += static_cast<std::uint64_t> (take);
        }
        return value;
    }

    void skip (std::uint64_t count)
    {
        if (has (count))
            position += count;
    }

    bool hasEnded() const { return ended; }

    // Where the header breaks the format: nothing after it counts.
    void breakOff()
    {
        ended = true;
        position = totalBits;
    }

private:
    bool has (std::uint64_t count)
    {
        if (! ended && totalBits - position >= count)
            return true;
        ended = true;
        position = totalBits;
        return false;
    }

    const std::uint8_t* bytes;
    const std::uint64_t totalBits;
    std::uint64_t position = 0;
    bool ended = false;
};

// The bits a value below 2^32 takes: the format's ilog.
int bitsOf (std::uint64_t value)
{
    int bits = 0;
    for (; value != 0; value >>= 1)
        ++bits;
    return bits;
}

std::uint64_t setBitsOf (std::uint32_t value)
{
    std::uint64_t set = 0;
    for (; value != 0; value &= value - 1)
        ++set;
    return set;
}

// The largest r with r to the power of `dimension` at most `entries`: the
// values a lookup table of type 1 holds per dimension.
std::uint64_t latticeValues (std::uint64_t entries, std::uint32_t dimension)
{
    if (dimension == 0 || entries == 0)
        return 0;
    const auto fits = [entries, dimension] (std::uint64_t values)
    {
        std::uint64_t power = 1;
        for (std::uint32_t i = 0; i < dimension; ++i)
            if ((power *= values) > entries)
                return false;
        return true;
    };
    // From the root in floating point, made exact.
    auto values = std::max<std::uint64_t> (
        1, static_cast<std::uint64_t> (std::pow (static_cast<double> (entries), 1.0 / dimension)));
    while (values > 1 && ! fits (values))
        --values;
    while (fits (values + 1))
        ++values;
    return values;
}

// What libvorbis takes on the heap, counted a little above what glibc's
// allocator takes for each block (its size, its header, 16-byte granules).
constexpr std::uint64_t heapBlockBytes (std::uint64_t bytes)
{
    return std::max<std::uint64_t> (32, (bytes + 8 + 15) / 16 * 16);
}

// The records libvorbis keeps for each part of the setup whatever its content,
// with room to spare: a codebook's two (its fields as read and as decoded),
// a floor's, a residue's or a mapping's (the largest, a mapping's, is under
// 4 KiB) and a mode's.
constexpr std::uint64_t codebookRecordBytes = 512;
constexpr std::uint64_t recordBytes = 4096;
constexpr std::uint64_t modeRecordBytes = 64;
// The decoding tables of a codebook kept per codeword in use: its codeword,
// its entry number and its length.
constexpr std::uint64_t decodingBytesPerCodeword = 4 + 4 + 1;
// What the decoder's start takes per codeword in use while it builds one
// codebook's tables: the codewords before they are sorted, and the sort's
// scratch of a pointer each.
constexpr std::uint64_t buildingBytesPerCodeword = 4 + 8;
// The stack the sort takes per codeword in use: a pointer to it and its place.
constexpr std::uint64_t sortStackBytesPerCodeword = 8 + 4;
constexpr std::uint64_t lengthBytes = 1;      // a byte per entry for its code length
constexpr std::uint64_t lookupValueBytes = 8; // a long per lookup value read
constexpr std::uint64_t vectorValueBytes = 4; // a float per dimension of each codeword's vector
constexpr std::uint64_t firstLookupTableBytes = 256 * 4;
constexpr std::uint32_t codebookSync = 0x564342;
constexpr int longestCodewordBits = 32;
constexpr int codewordLengthBits = 5;

struct Codebook
{
    std::uint64_t entries = 0;
    std::uint32_t dimension = 0;
};

// One setup header read through, counting as it goes. Every step returns
// false where the header ends, breaks the format, or the count passes what is
// allowed: libvorbis, which reads it in the same order, allocates no more
// before it stops there too.
class SetupReading
{
public:
    SetupReading (const std::uint8_t* setup, std::size_t size, int channelCount, std::uint64_t longBlockSamples,
                  std::uint64_t setupBytesAllowed)
        : bits (setup, size), channels (channelCount), longBlock (longBlockSamples), allowed (setupBytesAllowed)
    {
    }

    VorbisSetupCost read()
    {
        cost.setupRead =
            readHeaderType() && readList (8, [this] { return readCodebook(); }) && readTimes() &&
            readList (6, [this] { return readFloor(); }) && readList (6, [this] { return readResidue(); }) &&
            readList (6, [this] { return readMapping(); }) && readModes() && bits.read (1) == 1 && ! bits.hasEnded();
        cost.setupBytes = total();
        return cost;
    }

private:
    // Counts an allocation that lasts until the stream is closed. The code
    // lengths and lookup values of every codebook are held together once the
    // header is read; each codebook's are freed once its decoding tables are
    // built, but counted on.
    bool hold (std::uint64_t bytes)
    {
        heldBytes += bytes;
        return total() <= allowed;
    }

    // Counts an allocation freed before the next one of its kind is made.
    bool pass (std::uint64_t bytes)
    {
        passingBytes = std::max (passingBytes, bytes);
        return total() <= allowed;
    }

    std::uint64_t total() const { return heldBytes + passingBytes; }

    bool going() const { return ! bits.hasEnded() && total() <= allowed; }

    bool readHeaderType()
    {
        constexpr std::uint8_t setupType[] = { 5, 'v', 'o', 'r', 'b', 'i', 's' };
        for (const auto expected : setupType)
            if (bits.read (8) != expected)
                return false;
        return true;
    }

    // The count of a list: six bits (eight for codebooks) holding one less.
    std::uint32_t readCount (int countBits) { return bits.read (countBits) + 1; }

    template <typename ReadItem>
    bool readList (int countBits, ReadItem readItem)
    {
        const auto count = readCount (countBits);
        for (std::uint32_t i = 0; i < count; ++i)
            if (! readItem())
                return false;
        return true;
    }

    bool readCodebook()
    {
        if (bits.read (24) != codebookSync)
            return false;
        Codebook book;
        book.dimension = bits.read (16);
        book.entries = bits.read (24);
        // The code lengths, before they are read.
        if (! hold (codebookRecordBytes + heapBlockBytes (book.entries * lengthBytes)))
            return false;
        const auto used = bits.read (1) == 1 ? readOrderedLengths (book.entries) : readUnorderedLengths (book.entries);
        if (! going())
            return false;

        const auto lookupType = bits.read (4);
        if (lookupType > 2)
            return false;
        if (lookupType != 0)
        {
            bits.skip (32 + 32); // minimum and delta
            const auto valueBits = bits.read (4) + 1;
            bits.skip (1); // sequence flag
            const auto values =
                lookupType == 1 ? latticeValues (book.entries, book.dimension) : book.entries * book.dimension;
            if (! hold (heapBlockBytes (values * lookupValueBytes)))
                return false;
            bits.skip (values * valueBits);
        }

        // When the decoder starts: the tables of the codewords in use, and
        // with a lookup table each one's vector.
        const auto vectors = lookupType != 0 ? used * book.dimension * vectorValueBytes : 0;
        if (! hold (used * decodingBytesPerCodeword + heapBlockBytes (vectors) + firstLookupTableBytes) ||
            ! pass (used * buildingBytesPerCodeword))
            return false;
        cost.sortStackBytes = std::max (cost.sortStackBytes, used * sortStackBytesPerCodeword);
        books.push_back (book);
        return going();
    }

    // Runs of entries of one length, each longer by a bit: every entry is used.
    std::uint64_t readOrderedLengths (std::uint64_t entries)
    {
        auto length = static_cast<int> (bits.read (codewordLengthBits)) + 1;
        std::uint64_t entry = 0;
        while (entry < entries && going())
        {
            if (length > longestCodewordBits)
                break; // no codeword is that long
            entry += bits.read (bitsOf (entries - entry));
            ++length;
        }
        if (entry != entries)
            bits.breakOff();
        return entries;
    }

    // A length per entry, or with the sparse flag a bit per entry saying
    // whether a length follows.
    std::uint64_t readUnorderedLengths (std::uint64_t entries)
    {
        const auto sparse = bits.read (1) == 1;
        std::uint64_t used = 0;
        for (std::uint64_t entry = 0; entry < entries && ! bits.hasEnded(); ++entry)
            if (! sparse || bits.read (1) == 1)
            {
                bits.skip (codewordLengthBits);
                ++used;
            }
        return used;
    }

    bool readTimes()
    {
        const auto count = readCount (6);
        bits.skip (16 * std::uint64_t { count }); // placeholders, all 0
        return going();
    }

    bool readFloor()
    {
        const auto type = bits.read (16);
        if (type > 1 || ! hold (recordBytes))
            return false;
        return type == 0 ? readFloor0() : readFloor1();
    }

    bool readFloor0()
    {
        bits.skip (8 + 16 + 16 + 6 + 8); // order, rate, bark map size, amplitude bits and offset
        const auto floorBooks = bits.read (4) + 1;
        bits.skip (8 * std::uint64_t { floorBooks });
        // A map from each block's frequency lines to the bark scale, for both
        // block sizes, made when the first block is decoded.
        return hold (2 * heapBlockBytes ((longBlock / 2 + 1) * 4)) && going();
    }

    bool readFloor1()
    {
        const auto partitions = bits.read (5);
        std::vector<std::uint32_t> partitionClasses (partitions);
        std::uint32_t classes = 0;
        for (auto& partitionClass : partitionClasses)
        {
            partitionClass = bits.read (4);
            classes = std::max (classes, partitionClass + 1);
        }
        std::vector<std::uint32_t> classDimensions (classes);
        for (auto& dimensions : classDimensions)
        {
            dimensions = bits.read (3) + 1;
            const auto subclassBits = bits.read (2);
            if (subclassBits != 0)
                bits.skip (8);                                     // master book
            bits.skip (8 * (std::uint64_t { 1 } << subclassBits)); // subclass books
        }
        bits.skip (2); // multiplier
        const auto rangeBits = bits.read (4);
        for (const auto partitionClass : partitionClasses)
            bits.skip (std::uint64_t { rangeBits } * classDimensions[partitionClass]);
        return going();
    }

    bool readResidue()
    {
        if (bits.read (16) > 2 || ! hold (recordBytes))
            return false;
        bits.skip (24 + 24 + 24); // begin, end, partition size
        const auto classifications = readCount (6);
        const auto classBook = bits.read (8);
        std::uint64_t cascadeBooks = 0;
        for (std::uint32_t i = 0; i < classifications; ++i)
        {
            auto cascade = bits.read (3);
            if (bits.read (1) == 1)
                cascade |= bits.read (5) << 3;
            cascadeBooks += setBitsOf (cascade);
        }
        bits.skip (8 * cascadeBooks);
        if (classBook >= books.size() || ! going())
            return false;

        // When the decoder starts: for every combination of classifications
        // one code word of the class book can stand for (classifications to the
        // power of its dimension, which libvorbis allows up to its entries),
        // the classification of each of its dimensions; and a list of the
        // cascade's books per classification.
        const auto& book = books[classBook];
        std::uint64_t combinations = book.dimension == 0 ? 0 : 1;
        for (std::uint32_t i = 0; i < book.dimension && combinations <= book.entries; ++i)
            combinations *= classifications;
        combinations = std::min (combinations, book.entries);
        const auto perCombination = 8 + heapBlockBytes (std::uint64_t { book.dimension } * 4);
        return hold (heapBlockBytes (combinations * 8) + combinations * perCombination +
                     classifications * heapBlockBytes (8 * 8));
    }

    bool readMapping()
    {
        if (bits.read (16) != 0 || ! hold (recordBytes))
            return false;
        const auto channelBits = bitsOf (static_cast<std::uint64_t> (std::max (channels - 1, 0)));
        const auto submaps = bits.read (1) == 1 ? bits.read (4) + 1 : 1;
        if (bits.read (1) == 1)
        {
            const auto couplingSteps = bits.read (8) + 1;
            bits.skip (std::uint64_t { couplingSteps } * 2 * static_cast<std::uint64_t> (channelBits));
        }
        bits.skip (2); // reserved
        if (submaps > 1)
            bits.skip (4 * static_cast<std::uint64_t> (channels));
        bits.skip (std::uint64_t { submaps } * (8 + 8 + 8)); // time (unused), floor and residue
        return going();
    }

    bool readModes()
    {
        const auto count = readCount (6);
        bits.skip (std::uint64_t { count } * (1 + 16 + 16 + 8)); // block flag, window, transform, mapping
        return hold (std::uint64_t { count } * modeRecordBytes) && going();
    }

    HeaderBits bits;
    const int channels;
    const std::uint64_t longBlock;
    const std::uint64_t allowed;
    std::uint64_t heldBytes = 0;
    std::uint64_t passingBytes = 0; // the largest
    VorbisSetupCost cost;
    std::vector<Codebook> books;
};

constexpr std::size_t identificationHeaderBytes = 30;

// The decoder's buffers: the transforms of both block sizes (tables of 6 bytes
// a frame), and for each channel a long block of floats twice over (the
// decoder's and the block's) and its pointers.
std::uint64_t decoderBufferBytes (std::uint64_t channels, std::uint64_t shortBlock, std::uint64_t longBlock)
{
    return 6 * (shortBlock + longBlock) + channels * (2 * heapBlockBytes (longBlock * 4) + 4 * 8);
}
} // namespace

VorbisSetupCost vorbisSetupCost (const std::uint8_t* identification, std::size_t identificationBytes,
                                 const std::uint8_t* setup, std::size_t setupBytes, std::uint64_t setupBytesAllowed)
{
    if (identificationBytes < identificationHeaderBytes || identification[0] != 1 ||
        std::memcmp (identification + 1, "vorbis", 6) != 0)
        return {};
    const auto channels = static_cast<int> (identification[11]);
    const auto shortBlock = std::uint64_t { 1 } << (identification[28] & 15);
    const auto longBlock = std::uint64_t { 1 } << (identification[28] >> 4);
    auto cost = SetupReading (setup, setupBytes, channels, longBlock, setupBytesAllowed).read();
    cost.decoderBytes = decoderBufferBytes (static_cast<std::uint64_t> (channels), shortBlock, longBlock);
    return cost;
}

std::uint64_t VorbisHeaderBudget::setupBytesLeft() const noexcept
{
    const auto used = setupBytes + decoderBytes;
    return used < maxHeapBytes ? maxHeapBytes - used : 0;
}

bool VorbisHeaderBudget::take (const VorbisSetupCost& cost) noexcept
{
    setupBytes += cost.setupBytes;
    decoderBytes = std::max (decoderBytes, cost.decoderBytes);
    exceeded = exceeded || cost.sortStackBytes > maxSortStackBytes || setupBytes + decoderBytes > maxHeapBytes;
    return ! exceeded;
}

} // namespace quorelle
