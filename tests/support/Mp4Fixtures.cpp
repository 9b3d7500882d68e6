/*
 * Builds MP4 and fragmented MP4 test files out of the bytes of the committed tone.m4a. childBox
 * and boxPath find nested boxes by walking their size and type fields, mp4BoxAt copies one out,
 * and withMp4Box splices in a replacement and corrects the size field of each enclosing box. The
 * public builders start from toneM4a and swap or add boxes (sample size tables, edit lists,
 * metadata items, extra tracks, a compressed movie, chapters), or start from fragmentedMovie and
 * append moof, sidx and mdat boxes after it. Each step looks boxes up again in the bytes it is
 * given, so it sees the sizes that earlier steps wrote.
 */
#include "support/Mp4Fixtures.h"
#include "support/AudioFixtures.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace quorelle::test
{
namespace
{
// Byte offsets into the file of one box found by childBox: payload is where its children or fields
// begin, and end is one past its last byte.
struct BoxPlace
{
    std::size_t start; // of its header
    std::size_t payload;
    std::size_t end;
};

// The child of `type` in [from, to); a "meta" box's payload starts after its version.
BoxPlace childBox (const Bytes& file, std::size_t from, std::size_t to, const char* type)
{
    // Walks sibling boxes by their 32-bit size field; a size below 8 (including 0 and 1) or one
    // that runs past `to` stops the walk, so a box after such a header is never found and the call
    // throws. Only the first box of the type is returned.
    for (auto at = from; at + 8 <= to;)
    {
        const auto size = static_cast<std::size_t> (bigEndian (file, at, 4));
        if (size < 8 || at + size > to)
            break;
        if (std::memcmp (file.data() + at + 4, type, 4) == 0)
            return { at, at + 8 + (std::strcmp (type, "meta") == 0 ? 4 : 0), at + size };
        at += size;
    }
    throw std::logic_error (std::string ("no box ") + type);
}

// Each step searches only inside the payload of the box found before it, so {"moov", "trak"} finds
// the first trak in the first moov. Places come back outermost first, which withMp4Box relies on
// to patch every enclosing size.
std::vector<BoxPlace> boxPath (const Bytes& file, const std::vector<const char*>& path)
{
    std::vector<BoxPlace> places;
    std::size_t from = 0;
    std::size_t to = file.size();
    for (const auto* type : path)
    {
        places.push_back (childBox (file, from, to, type));
        from = places.back().payload;
        to = places.back().end;
    }
    return places;
}

Bytes text (const std::string& value)
{
    return Bytes (value.begin(), value.end());
}

const std::vector<const char*> sampleTablePath { "moov", "trak", "mdia", "minf", "stbl" };

std::vector<const char*> inSampleTable (const char* type)
{
    auto path = sampleTablePath;
    path.push_back (type);
    return path;
}

// All samples in the one chunk.
Bytes oneChunkOf (std::uint32_t samples)
{
    // One stsc entry: from chunk 1 on, `samples` samples per chunk and sample description 1, so
    // the tone's single chunk holds every sample.
    return mp4FullBox (
        "stsc", 0, 0,
        joined ({ bigEndianBytes (1, 4), bigEndianBytes (1, 4), bigEndianBytes (samples, 4), bigEndianBytes (1, 4) }));
}

Bytes withSampleSizes (const Bytes& sizes, std::uint32_t samples)
{
    // stsz is replaced before stsc, and each call looks its path up again, so the second call sees
    // the sizes the first one wrote.
    auto file = withMp4Box (toneM4a(), inSampleTable ("stsz"), sizes);
    return withMp4Box (file, inSampleTable ("stsc"), oneChunkOf (samples));
}

Bytes editList (const std::vector<Mp4Edit>& edits)
{
    // Version 0 elst, so each edit has 32-bit fields; a negative media time turns into its two's
    // complement through the cast, e.g. -1 is written as 0xffffffff.
    Bytes entries = bigEndianBytes (edits.size(), 4);
    for (const auto& edit : edits)
    {
        const auto entry = joined ({ bigEndianBytes (edit.movieDuration, 4),
                                     bigEndianBytes (static_cast<std::uint32_t> (edit.mediaTime), 4),
                                     bigEndianBytes (0x00010000, 4) });
        entries.insert (entries.end(), entry.begin(), entry.end());
    }
    return mp4FullBox ("elst", 0, 0, entries);
}

Bytes emptyTracks (std::uint32_t count, std::uint32_t firstId)
{
    Bytes tracks;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // A version 0 tkhd payload of zeros with the track ID at offset 8, after the creation and
        // modification times. These tracks hold only the header, with no media.
        Bytes header (80, 0);
        putBigEndian (header, 8, 4, firstId + i);
        const auto track = mp4Box ("trak", mp4FullBox ("tkhd", 0, 3, header));
        tracks.insert (tracks.end(), track.begin(), track.end());
    }
    return tracks;
}

// An item of the list, holding one "data" box of UTF-8 text.
Bytes textData (const std::string& value)
{
    // Type 1 and locale 0 before the text, so a data box of "v" is 8 + 4 + 4 + 1 = 17 bytes, the
    // length toneWithMetadataKeys counts on.
    return mp4Box ("data", joined ({ bigEndianBytes (1, 4), bigEndianBytes (0, 4), text (value) }));
}

constexpr std::uint32_t toneFrameSamples = 1024;

Bytes trackDefaults (std::uint32_t track)
{
    // trex for `track`: description 1, a default duration of one AAC frame's 1024 samples, default
    // size 0 and default flags 0.
    return mp4FullBox ("trex", 0, 0,
                       joined ({ bigEndianBytes (track, 4), bigEndianBytes (1, 4), bigEndianBytes (toneFrameSamples, 4),
                                 bigEndianBytes (0, 4), bigEndianBytes (0, 4) }));
}

// The file type and a movie of tone.m4a's track without samples, for
// fragments to follow; `extraTracks` tracks of no samples stand before it, and
// `extraDefaults` track defaults of other track numbers after its own.
Bytes fragmentedMovie (std::uint32_t extraTracks, std::uint32_t extraDefaults = 0)
{
    const auto tone = toneM4a();
    const auto noEntries = bigEndianBytes (0, 4);
    // A sample table with the tone's own stsd but no entries in stts, stsc, stsz (sample size 0,
    // count 0) or stco, so every sample has to come from fragments.
    const auto table =
        mp4Box ("stbl", joined ({ mp4BoxAt (tone, inSampleTable ("stsd")), mp4FullBox ("stts", 0, 0, noEntries),
                                  mp4FullBox ("stsc", 0, 0, noEntries),
                                  mp4FullBox ("stsz", 0, 0, joined ({ noEntries, noEntries })),
                                  mp4FullBox ("stco", 0, 0, noEntries) }));
    const auto media = mp4Box (
        "mdia",
        joined ({ mp4BoxAt (tone, { "moov", "trak", "mdia", "mdhd" }),
                  mp4BoxAt (tone, { "moov", "trak", "mdia", "hdlr" }),
                  mp4Box ("minf", joined ({ mp4BoxAt (tone, { "moov", "trak", "mdia", "minf", "smhd" }),
                                            mp4BoxAt (tone, { "moov", "trak", "mdia", "minf", "dinf" }), table })) }));
    const auto track = mp4Box ("trak", joined ({ mp4BoxAt (tone, { "moov", "trak", "tkhd" }), media }));
    auto defaults = trackDefaults (1);
    for (std::uint32_t i = 0; i < extraDefaults; ++i)
    {
        // Defaults for tracks 1000 and up, which the movie never declares; only track 1 has its
        // trak.
        const auto other = trackDefaults (1000 + i);
        defaults.insert (defaults.end(), other.begin(), other.end());
    }
    // The empty tracks take IDs 2 and up, so they never clash with the tone's track 1, and mvex
    // follows the last trak.
    const auto movie = mp4Box ("moov", joined ({ mp4BoxAt (tone, { "moov", "mvhd" }), emptyTracks (extraTracks, 2),
                                                 track, mp4Box ("mvex", defaults) }));
    return joined ({ mp4Box ("ftyp", joined ({ text ("iso6"), bigEndianBytes (0, 4), text ("iso6mp41") })), movie });
}

struct IndexItem
{
    std::uint32_t size;
    std::uint32_t duration;
};

// A segment index of the tone's track (version 1) whose first item starts
// `firstOffset` bytes after the box.
Bytes segmentIndex (std::int64_t firstOffset, const std::vector<IndexItem>& items)
{
    // Version 1 sidx: reference ID 1, timescale 44100, an earliest presentation time of 0 and the
    // first offset as 64-bit fields, then a reserved 0 and the item count. A negative offset goes
    // out as its 64-bit two's complement, e.g. -2^40 becomes 0xffffff0000000000.
    Bytes payload = joined ({ bigEndianBytes (1, 4), bigEndianBytes (44100, 4), bigEndianBytes (0, 8),
                              bigEndianBytes (static_cast<std::uint64_t> (firstOffset), 8), bigEndianBytes (0, 2),
                              bigEndianBytes (items.size(), 2) });
    for (const auto& item : items)
    {
        const auto entry = joined ({ bigEndianBytes (item.size, 4), bigEndianBytes (item.duration, 4),
                                     bigEndianBytes (0x90000000u, 4) }); // starts with a sync sample
        payload.insert (payload.end(), entry.begin(), entry.end());
    }
    return mp4FullBox ("sidx", 1, 0, payload);
}

// Items of one byte each, from far beyond the end of any file.
constexpr std::int64_t farOffset = std::int64_t { 1 } << 40;

Bytes farIndex (std::uint32_t items)
{
    // Every item claims 1 byte and a duration of 1, starting 2^40 bytes (1,099,511,627,776) after
    // the index.
    return segmentIndex (farOffset, std::vector<IndexItem> (items, IndexItem { 1, 1 }));
}

Bytes fragmentHeader (std::uint32_t flags, const Bytes& fields)
{
    // Track 1, followed by whatever optional fields `flags` announces; callers pass fields in the
    // order the flags bits call for.
    return mp4FullBox ("tfhd", 0, flags, joined ({ bigEndianBytes (1, 4), fields }));
}

Bytes fragment (std::uint32_t sequence, const Bytes& trackFragment)
{
    // A moof holding its sequence number and a single traf.
    return mp4Box (
        "moof", joined ({ mp4FullBox ("mfhd", 0, 0, bigEndianBytes (sequence, 4)), mp4Box ("traf", trackFragment) }));
}

Bytes repeated (const Bytes& bytes, std::uint32_t times)
{
    Bytes all;
    all.reserve (bytes.size() * times);
    for (std::uint32_t i = 0; i < times; ++i)
        all.insert (all.end(), bytes.begin(), bytes.end());
    return all;
}

// A track run of no samples, or of `samples` of the track's default size and
// duration.
Bytes run (std::uint32_t samples = 0)
{
    // Flags 0: only the sample count, with no data offset and no per-sample fields.
    return mp4FullBox ("trun", 0, 0, bigEndianBytes (samples, 4));
}
} // namespace

Bytes bigEndianBytes (std::uint64_t value, int count)
{
    // Writes the lowest `count` bytes of `value`, most significant first; bigEndianBytes (0x1234,
    // 4) gives 00 00 12 34.
    Bytes bytes (static_cast<std::size_t> (count));
    putBigEndian (bytes, 0, count, value);
    return bytes;
}

Bytes mp4Box (const char* type, const Bytes& payload)
{
    // The size field counts the 8-byte header, so an empty payload gives a box of size 8.
    return joined ({ bigEndianBytes (payload.size() + 8, 4), Bytes (type, type + 4), payload });
}

Bytes mp4FullBox (const char* type, int version, std::uint32_t flags, const Bytes& payload)
{
    // The version goes in the top byte and `flags` in the lower 24 bits, so flags must stay below
    // 0x1000000 or they run into the version.
    return mp4Box (type,
                   joined ({ bigEndianBytes ((static_cast<std::uint32_t> (version) << 24) | flags, 4), payload }));
}

Bytes mp4BoxAt (const Bytes& file, const std::vector<const char*>& path)
{
    // Copies the whole box, header included, so the result can be dropped into another file as it
    // stands.
    const auto place = boxPath (file, path).back();
    return Bytes (file.begin() + static_cast<std::ptrdiff_t> (place.start),
                  file.begin() + static_cast<std::ptrdiff_t> (place.end));
}

Bytes withMp4Box (const Bytes& file, const std::vector<const char*>& path, const Bytes& replacement, bool appendChild)
{
    const auto places = boxPath (file, path);
    const auto& target = places.back();
    // With appendChild the removed range is empty and the replacement goes at the end of the
    // target's payload, after its last child; otherwise it takes the target's place, and an empty
    // replacement deletes the box.
    const auto from = appendChild ? target.end : target.start;
    const auto to = target.end;
    Bytes out (file.begin(), file.begin() + static_cast<std::ptrdiff_t> (from));
    out.insert (out.end(), replacement.begin(), replacement.end());
    out.insert (out.end(), file.begin() + static_cast<std::ptrdiff_t> (to), file.end());
    // Signed growth, e.g. swapping a 20-byte box for a 28-byte one gives 8, removing a 16-byte box
    // gives -16.
    const auto grown = static_cast<std::int64_t> (replacement.size()) - static_cast<std::int64_t> (to - from);
    // When appending, the target itself encloses the new bytes and its size grows too; when
    // replacing, only its ancestors do. Offsets stored inside boxes, such as chunk offsets in
    // stco, are left as they were.
    const auto enclosing = appendChild ? places.size() : places.size() - 1;
    for (std::size_t i = 0; i < enclosing; ++i)
        putBigEndian (
            out, places[i].start, 4,
            static_cast<std::uint64_t> (static_cast<std::int64_t> (bigEndian (out, places[i].start, 4)) + grown));
    return out;
}

Bytes toneM4a()
{
    // Read once and kept; each call returns its own copy, which callers may change freely.
    static const auto bytes = readBytes (committedAudioFixture ("tone.m4a"));
    return bytes;
}

std::vector<Bytes> toneAacFrames()
{
    const auto tone = toneM4a();
    const auto sizes = mp4BoxAt (tone, inSampleTable ("stsz"));
    const auto offsets = mp4BoxAt (tone, inSampleTable ("stco"));
    // stsz holds its header, version and flags and sample size (bytes 0 to 15), the sample count
    // at 16 and the 4-byte sizes from 20; stco's first chunk offset is likewise at 16.
    const auto count = static_cast<std::size_t> (bigEndian (sizes, 16, 4));
    auto at = static_cast<std::size_t> (bigEndian (offsets, 16, 4)); // one chunk
    std::vector<Bytes> frames;
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto size = static_cast<std::size_t> (bigEndian (sizes, 20 + 4 * i, 4));
        frames.emplace_back (tone.begin() + static_cast<std::ptrdiff_t> (at),
                             tone.begin() + static_cast<std::ptrdiff_t> (at + size));
        // Frames are cut one after another from the first chunk's offset, matching the tone's
        // one-chunk layout.
        at += size;
    }
    return frames;
}

Bytes toneWithConstantSampleSize (std::uint32_t samples)
{
    // A constant sample size of 100 for all `samples` samples, whatever the real frames measure.
    return withSampleSizes (
        mp4FullBox ("stsz", 0, 0, joined ({ bigEndianBytes (100, 4), bigEndianBytes (samples, 4) })), samples);
}

Bytes toneWithCompactSampleSizes (int fieldBits, std::uint32_t samples)
{
    const auto frames = toneAacFrames();
    // Real frame sizes are written only when the count matches the tone's frames; any other count
    // gets sizes of 1.
    const auto own = samples == frames.size();
    // Rounded up to whole bytes: 5 samples of 4 bits take (20 + 7) / 8 = 3 bytes.
    Bytes table ((static_cast<std::size_t> (samples) * static_cast<std::size_t> (fieldBits) + 7) / 8, 0);
    for (std::size_t i = 0; i < samples; ++i)
    {
        const auto size = own ? frames[i].size() : 1;
        const auto bit = i * static_cast<std::size_t> (fieldBits);
        // With 4-bit fields two samples share a byte: the even sample goes in the high nibble and
        // the odd one in the low nibble. With 8- or 16-bit fields each size is written whole.
        if (fieldBits == 4)
            table[bit / 8] = static_cast<std::uint8_t> (table[bit / 8] | (size << (bit % 8 == 0 ? 4 : 0)));
        else
            putBigEndian (table, bit / 8, fieldBits / 8, size);
    }
    const auto sizes = mp4FullBox (
        "stz2", 0, 0,
        joined ({ bigEndianBytes (static_cast<std::uint64_t> (fieldBits), 4), bigEndianBytes (samples, 4), table }));
    return withSampleSizes (sizes, samples);
}

Bytes toneWithRepeatedEdits (std::uint32_t edits)
{
    // Each edit plays 1024 units from media time 1000.
    return toneWithEdits (std::vector<Mp4Edit> (edits, Mp4Edit { 1024, 1000 }));
}

Bytes toneWithEdits (const std::vector<Mp4Edit>& edits)
{
    return withMp4Box (toneM4a(), { "moov", "trak", "edts", "elst" }, editList (edits));
}

Bytes toneWithUniformSamples (std::uint32_t samples, const std::vector<Mp4Edit>& edits)
{
    // Every sample claims 100 bytes and lasts 1024 units in a single stts entry, before the edit
    // list is replaced.
    auto file = withMp4Box (
        toneWithConstantSampleSize (samples), inSampleTable ("stts"),
        mp4FullBox ("stts", 0, 0,
                    joined ({ bigEndianBytes (1, 4), bigEndianBytes (samples, 4), bigEndianBytes (1024, 4) })));
    return withMp4Box (file, { "moov", "trak", "edts", "elst" }, editList (edits));
}

Bytes toneWithFreeformItems (std::uint32_t items)
{
    const auto path = std::vector<const char*> { "moov", "udta", "meta", "ilst" };
    const auto tone = toneM4a();
    const auto list = mp4BoxAt (tone, path);
    // Keeps the tone's own items, dropping the ilst's 8-byte header so it can be built again
    // around the longer list.
    Bytes children (list.begin() + 8, list.end());
    const auto mean = mp4FullBox ("mean", 0, 0, text ("com.apple.iTunes"));
    for (std::uint32_t i = 0; i < items; ++i)
    {
        const auto item = mp4Box (
            "----", joined ({ mean, mp4FullBox ("name", 0, 0, text ("key" + std::to_string (i))), textData ("v") }));
        children.insert (children.end(), item.begin(), item.end());
    }
    return withMp4Box (tone, path, mp4Box ("ilst", children));
}

Bytes toneWithMetadataKeys (std::uint32_t keys)
{
    Bytes names = bigEndianBytes (keys, 4);
    Bytes items;
    for (std::uint32_t i = 0; i < keys; ++i)
    {
        const auto name = text ("com.example.key" + std::to_string (i));
        // Each key entry is its size (name plus 8), the "mdta" namespace and the name, e.g. 8 + 19
        // = 27 bytes for "com.example.key0".
        const auto key = joined ({ bigEndianBytes (name.size() + 8, 4), text ("mdta"), name });
        names.insert (names.end(), key.begin(), key.end());
        // An ilst item whose type field is the 1-based key index, sized 8 for its own header plus
        // the 17-byte data box of "v".
        const auto item = joined ({ bigEndianBytes (8 + 17, 4), bigEndianBytes (i + 1, 4), textData ("v") });
        items.insert (items.end(), item.begin(), item.end());
    }
    // Handler payload of 21 bytes: a zero field, the "mdta" type at offset 4, then zeros through
    // an empty name.
    Bytes handler (21, 0);
    std::memcpy (handler.data() + 4, "mdta", 4);
    const auto meta = mp4Box ("meta", joined ({ mp4FullBox ("hdlr", 0, 0, handler), mp4FullBox ("keys", 0, 0, names),
                                                mp4Box ("ilst", items) }));
    // Added as the last child of moov, so only moov's size grows.
    return withMp4Box (toneM4a(), { "moov" }, meta, true);
}

Bytes toneWithEmptyTracks (std::uint32_t extraTracks)
{
    const auto tone = toneM4a();
    // The tone's track is replaced by the empty tracks followed by a copy of itself, so they all
    // stand before it.
    return withMp4Box (tone, { "moov", "trak" },
                       joined ({ emptyTracks (extraTracks, 2), mp4BoxAt (tone, { "moov", "trak" }) }));
}

Bytes toneWithCompressedMovie()
{
    const auto tone = toneM4a();
    const auto movie = mp4BoxAt (tone, { "moov" });
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        zlib.write (movie.data(), movie.size());
    }
    const auto* data = static_cast<const std::uint8_t*> (compressed.getData());
    const auto packed =
        mp4Box ("cmov", joined ({ mp4Box ("dcom", text ("zlib")),
                                  mp4Box ("cmvd", joined ({ bigEndianBytes (movie.size(), 4),
                                                            Bytes (data, data + compressed.getDataSize()) })) }));
    // The original moov is replaced by one that holds only cmov.
    return withMp4Box (tone, { "moov" }, mp4Box ("moov", packed));
}

Bytes fragmentedTone (std::uint32_t runEntries, bool perSampleSizes, std::uint32_t fragments, std::uint32_t extraTracks)
{
    const auto frames = toneAacFrames();
    // With per-sample sizes the run carries one size per tone frame, so its entry count must equal
    // the frame count.
    if (perSampleSizes && runEntries != frames.size())
        throw std::logic_error ("a run with its own sizes holds the tone's frames");
    Bytes data;
    Bytes sizes;
    for (const auto& frame : frames)
    {
        data.insert (data.end(), frame.begin(), frame.end());
        const auto size = bigEndianBytes (frame.size(), 4);
        sizes.insert (sizes.end(), size.begin(), size.end());
    }
    const auto defaults = std::uint32_t { 0x020000 | 0x08 | 0x10 }; // base is the fragment; duration; size
    // Default duration 1024 and default size equal to the first frame's, used for every sample
    // when the run gives no sizes of its own.
    const auto trackHeader = fragmentHeader (
        defaults, joined ({ bigEndianBytes (toneFrameSamples, 4), bigEndianBytes (frames[0].size(), 4) }));
    const auto runFlags = std::uint32_t { 0x01 } | (perSampleSizes ? 0x200u : 0u); // data offset; sizes
    const auto runOf = [&] (std::uint32_t dataOffset)
    {
        return mp4FullBox ("trun", 0, runFlags,
                           joined ({ bigEndianBytes (runEntries, 4), bigEndianBytes (dataOffset, 4),
                                     perSampleSizes ? sizes : Bytes {} }));
    };
    const auto fragmentOf = [&] (std::uint32_t sequence, const Bytes& trackRun) {
        return fragment (sequence,
                         joined ({ trackHeader, mp4FullBox ("tfdt", 1, 0, bigEndianBytes (0, 8)), trackRun }));
    };
    // The fragment is built once with offset 0 only to learn its length; the offset field is
    // always 4 bytes, so the real fragment has the same length. With a 100-byte moof the data
    // offset is 108, just past the mdat header.
    const auto firstSize = fragmentOf (1, runOf (0)).size();
    auto file = joined ({ fragmentedMovie (extraTracks),
                          fragmentOf (1, runOf (static_cast<std::uint32_t> (firstSize + 8))), mp4Box ("mdat", data) });
    for (std::uint32_t i = 1; i < fragments; ++i)
    {
        // Later fragments hold only mfhd with sequence numbers 2, 3 and so on, and no traf.
        const auto empty = mp4Box ("moof", mp4FullBox ("mfhd", 0, 0, bigEndianBytes (i + 1, 4)));
        file.insert (file.end(), empty.begin(), empty.end());
    }
    return file;
}

Bytes toneWithDescendingIndexes (std::uint32_t boxes, std::uint32_t itemsPerBox)
{
    // Each box's items within a million bytes, each box a million bytes below the one before.
    constexpr std::int64_t boxStep = 1000000;
    auto file = toneM4a();
    for (std::uint32_t i = 0; i < boxes; ++i)
    {
        // With three boxes, the first offsets are 2^40, 2^40 - 1,000,000 and 2^40 - 2,000,000.
        const auto box =
            segmentIndex (farOffset - boxStep * i, std::vector<IndexItem> (itemsPerBox, IndexItem { 1, 1 }));
        file.insert (file.end(), box.begin(), box.end());
    }
    return file;
}

Bytes fragmentsBelowAnIndex (std::uint32_t items, std::uint32_t fragments)
{
    // The index comes right after the movie and before the fragments, each of which holds only its
    // mfhd.
    auto file = joined ({ fragmentedMovie (0), farIndex (items) });
    for (std::uint32_t i = 0; i < fragments; ++i)
    {
        const auto empty = mp4Box ("moof", mp4FullBox ("mfhd", 0, 0, bigEndianBytes (i + 1, 4)));
        file.insert (file.end(), empty.begin(), empty.end());
    }
    return file;
}

Bytes runsBelowAnIndex (std::uint32_t items, std::uint32_t runs, std::uint32_t extraTracks)
{
    // One fragment whose track header has flags 0 and no fields, then `runs` runs of no samples
    // each.
    return joined ({ fragmentedMovie (extraTracks), farIndex (items),
                     fragment (1, joined ({ fragmentHeader (0, {}), repeated (run(), runs) })) });
}

Bytes runsAfterAnIndexBelowTheirFragment (std::uint32_t firstRunSamples, std::uint32_t runs)
{
    // Without the base-is-the-fragment flag, unlike fragmentedTone and toneInFrameFragments.
    const auto defaults = std::uint32_t { 0x08 | 0x10 }; // duration; size
    const auto header =
        fragmentHeader (defaults, joined ({ bigEndianBytes (toneFrameSamples, 4), bigEndianBytes (1, 4) }));
    // The index sits inside the traf, after the first run; its negative offset points 2^40 bytes
    // before the box.
    const auto below = segmentIndex (-farOffset, { IndexItem { 1, 1 } });
    return joined ({ fragmentedMovie (0),
                     fragment (1, joined ({ header, run (firstRunSamples), below, repeated (run (1), runs) })) });
}

Bytes fragmentHeadersOverTrackDefaults (std::uint32_t extraDefaults, std::uint32_t headers)
{
    // Of a track that has no defaults, whose header the demuxer passes over.
    const auto unknown = mp4FullBox ("tfhd", 0, 0, bigEndianBytes (999999, 4));
    return joined ({ fragmentedMovie (0, extraDefaults), fragment (1, repeated (unknown, headers)) });
}

Bytes toneInFrameFragments (FragmentIndexing indexing, std::uint32_t fragments)
{
    const auto frames = toneAacFrames();
    const auto defaults = std::uint32_t { 0x020000 | 0x08 | 0x10 }; // base is the fragment; duration; size
    std::vector<Bytes> parts;
    for (std::uint32_t i = 0; i < fragments; ++i)
    {
        // Frames repeat once the fragment count passes the tone's frame count.
        const auto& frame = frames[i % frames.size()];
        const auto header = fragmentHeader (
            defaults, joined ({ bigEndianBytes (toneFrameSamples, 4), bigEndianBytes (frame.size(), 4) }));
        // Decode time 1024 × i, so the third fragment (i = 2) starts at 2048.
        const auto time = mp4FullBox ("tfdt", 1, 0, bigEndianBytes (std::uint64_t { toneFrameSamples } * i, 8));
        const auto runOf = [] (std::uint32_t dataOffset) {
            return mp4FullBox ("trun", 0, 0x01, joined ({ bigEndianBytes (1, 4), bigEndianBytes (dataOffset, 4) }));
        };
        // Built with offset 0 to measure it, as in fragmentedTone; the mdat's data starts 8 bytes
        // after the moof ends.
        const auto fragmentSize = fragment (i + 1, joined ({ header, time, runOf (0) })).size();
        parts.push_back (joined (
            { fragment (i + 1, joined ({ header, time, runOf (static_cast<std::uint32_t> (fragmentSize + 8)) })),
              mp4Box ("mdat", frame) }));
    }
    auto file = fragmentedMovie (0);
    // oneIndexAhead puts one index with an item per moof-and-mdat pair after the movie;
    // indexBeforeEach puts a one-item index in front of each pair; any other value adds no index.
    if (indexing == FragmentIndexing::oneIndexAhead)
    {
        std::vector<IndexItem> items;
        for (const auto& part : parts)
            items.push_back ({ static_cast<std::uint32_t> (part.size()), toneFrameSamples });
        // First offset 0: the first indexed pair starts right after the index.
        const auto index = segmentIndex (0, items);
        file.insert (file.end(), index.begin(), index.end());
    }
    for (const auto& part : parts)
    {
        if (indexing == FragmentIndexing::indexBeforeEach)
        {
            const auto index =
                segmentIndex (0, { IndexItem { static_cast<std::uint32_t> (part.size()), toneFrameSamples } });
            file.insert (file.end(), index.begin(), index.end());
        }
        file.insert (file.end(), part.begin(), part.end());
    }
    return file;
}

Bytes toneWithChapters (std::uint32_t samples, std::uint32_t namings)
{
    // Every title is the first two bytes of the "free" box after the file type:
    // a length of 0.
    const auto tone = toneM4a();
    // Offset 28 is where the existing comment places the free box after the file type; every chunk
    // points there.
    constexpr std::uint32_t emptyTitleAt = 28;
    constexpr std::uint32_t chapterTrack = 2;
    // With a timescale of 1000, 3 samples give a track of 3000 ms.
    constexpr std::uint32_t chapterMillis = 1000; // a chapter a second
    Bytes header (80, 0);
    putBigEndian (header, 8, 4, chapterTrack);
    Bytes handler (21, 0);
    std::memcpy (handler.data() + 4, "text", 4);
    // A text sample entry of six reserved zeros and data reference index 1; each sample is its own
    // chunk, every one of size 2 at offset 28.
    const auto table = mp4Box (
        "stbl", joined ({ mp4FullBox ("stsd", 0, 0,
                                      joined ({ bigEndianBytes (1, 4),
                                                mp4Box ("text", joined ({ Bytes (6, 0), bigEndianBytes (1, 2) })) })),
                          mp4FullBox ("stts", 0, 0,
                                      joined ({ bigEndianBytes (1, 4), bigEndianBytes (samples, 4),
                                                bigEndianBytes (chapterMillis, 4) })),
                          mp4FullBox ("stsc", 0, 0,
                                      joined ({ bigEndianBytes (1, 4), bigEndianBytes (1, 4), bigEndianBytes (1, 4),
                                                bigEndianBytes (1, 4) })),
                          mp4FullBox ("stsz", 0, 0, joined ({ bigEndianBytes (2, 4), bigEndianBytes (samples, 4) })),
                          mp4FullBox ("stco", 0, 0,
                                      joined ({ bigEndianBytes (samples, 4),
                                                repeated (bigEndianBytes (emptyTitleAt, 4), samples) })) }));
    const auto media = mp4Box (
        "mdia",
        joined ({ mp4FullBox ("mdhd", 0, 0,
                              joined ({ bigEndianBytes (0, 8), bigEndianBytes (1000, 4),
                                        bigEndianBytes (samples * chapterMillis, 4), bigEndianBytes (0x55c40000, 4) })),
                  mp4FullBox ("hdlr", 0, 0, handler),
                  mp4Box ("minf", joined ({ mp4BoxAt (tone, { "moov", "trak", "mdia", "minf", "dinf" }), table })) }));
    const auto chapters = mp4Box ("trak", joined ({ mp4FullBox ("tkhd", 0, 3, header), media }));
    // The chap reference names track 2 `namings` times over.
    const auto list = mp4Box ("tref", mp4Box ("chap", repeated (bigEndianBytes (chapterTrack, 4), namings)));
    // The tref is appended inside the tone's trak first; the second call then copies that enlarged
    // trak and follows it with the chapter track.
    auto file = withMp4Box (tone, { "moov", "trak" }, list, true);
    return withMp4Box (file, { "moov", "trak" }, joined ({ mp4BoxAt (file, { "moov", "trak" }), chapters }));
}

Bytes toneWithSizesInItsSampleEntry (SampleEntryForm form, std::uint32_t samples)
{
    // Version, revision, vendor, channels, bits, compression id, packet size, rate.
    const auto audioFields = [] (std::uint32_t version, const Bytes& vendor)
    {
        // 20 bytes: version, revision, 4-byte vendor, 2 channels, 16 bits, compression id and
        // packet size as one zero field, and 44100 shifted into the upper 16 bits of the rate.
        return joined ({ bigEndianBytes (version, 2), bigEndianBytes (0, 2), vendor, bigEndianBytes (2, 2),
                         bigEndianBytes (16, 2), bigEndianBytes (0, 4), bigEndianBytes (44100u << 16, 4) });
    };
    // Up to the depth: version, revision, vendor, qualities, width, height,
    // resolutions, data size, frames a sample, compressor name.
    const auto videoFields =
        joined ({ Bytes (16, 0), bigEndianBytes (16, 2), bigEndianBytes (16, 2), bigEndianBytes (0x480000, 4),
                  bigEndianBytes (0x480000, 4), bigEndianBytes (0, 4), bigEndianBytes (1, 2), Bytes (32, 0) });
    // A colour table of seed 0, flags 0 and size 0, then one 8-byte entry of 0xff.
    const auto oneColourPalette =
        joined ({ bigEndianBytes (0, 4), bigEndianBytes (0, 2), bigEndianBytes (0, 2), Bytes (8, 0xff) });
    const char* handler = "soun";
    const char* format = "mp4a";
    int descriptionVersion = 0;
    Bytes fields;
    switch (form)
    {
    case SampleEntryForm::audioBelowATextHandler:
        handler = "text";
        fields = audioFields (0, text ("free"));
        break;
    case SampleEntryForm::version1AudioOfAnIsoFile:
        descriptionVersion = 1;
        fields = audioFields (1, Bytes (4, 0));
        break;
    case SampleEntryForm::palettedVideo:
        handler = "vide";
        format = "raw ";
        fields = joined ({ videoFields, bigEndianBytes (8, 2), bigEndianBytes (0, 2), oneColourPalette });
        break;
    }
    // The stsz box is placed inside the sample entry, after its fields.
    const auto sizes = mp4FullBox ("stsz", 0, 0, joined ({ bigEndianBytes (100, 4), bigEndianBytes (samples, 4) }));
    const auto body = joined ({ Bytes (6, 0), bigEndianBytes (1, 2), fields, sizes });
    // A sample entry of header, `format`, six reserved zeros, data reference index 1, the fields
    // and the nested stsz.
    const auto entry = joined ({ bigEndianBytes (8 + body.size(), 4), text (format), body });

    const auto handlerBox =
        mp4FullBox ("hdlr", 0, 0, joined ({ bigEndianBytes (0, 4), text (handler), Bytes (13, 0) }));
    auto file = withMp4Box (toneM4a(), { "moov", "trak", "mdia", "hdlr" }, handlerBox);
    file = withMp4Box (file, inSampleTable ("stsd"),
                       mp4FullBox ("stsd", descriptionVersion, 0, joined ({ bigEndianBytes (1, 4), entry })));
    // The track's own stsz is removed, so the one inside the sample entry is the only one left.
    file = withMp4Box (file, inSampleTable ("stsz"), {});
    return withMp4Box (file, inSampleTable ("stsc"), oneChunkOf (samples));
}

Bytes toneWithTimeTablesToTheEnd (std::uint32_t tables, std::uint32_t trailingBytes)
{
    // An empty stts is 16 bytes: header, version and flags, and the entry count.
    const auto tableBytes = mp4FullBox ("stts", 0, 0, bigEndianBytes (0, 4)).size();
    auto file = toneM4a();
    for (std::uint32_t i = 0; i < tables; ++i)
        file = withMp4Box (file, sampleTablePath, mp4FullBox ("stts", 0, 0, bigEndianBytes (0, 4)), true);
    // Looked up after all the tables are in place; the mdat added next goes at the file's end and
    // moves nothing before it.
    const auto stbl = boxPath (file, sampleTablePath).back();
    file = joined ({ file, mp4Box ("mdat", Bytes (trailingBytes, 1)) });
    for (std::uint32_t i = 0; i < tables; ++i)
    {
        // Table i starts at stbl.end - (tables - i) × 16 and its entries would start 16 bytes
        // later; its count field is the 4 bytes before that.
        const auto entries = stbl.end - (tables - i) * tableBytes + tableBytes;
        // Claims as many 8-byte entries as fit up to the file's end: 1000 bytes after a table
        // gives a count of 125.
        putBigEndian (file, entries - 4, 4, (file.size() - entries) / 8);
    }
    return file;
}

Bytes toneWithEditsBehindAnotherInItsSampleEntry (std::uint32_t edits)
{
    const auto tone = toneM4a();
    const auto description = mp4BoxAt (tone, inSampleTable ("stsd"));
    // The description's version, flags and count, then its one entry.
    const Bytes entry (description.begin() + 16, description.end());
    // The entry's 8-byte header, six reserved bytes, data reference index and 20 bytes of audio
    // fields end at 36.
    constexpr std::size_t audioFieldsEnd = 36;
    // From the entry's 52nd byte on: the one edit, then a box to the entry's end.
    const auto hidden = joined ({ editList ({ { 1024, 1000 } }), bigEndianBytes (0, 4), text ("free") });
    const auto hiding = mp4Box ("free", joined ({ Bytes (8, 0), hidden }));
    // The entry keeps its fields and its own child boxes, with the hiding box and then an edit
    // list of `edits` edits placed between them.
    const auto body = joined ({ Bytes (entry.begin() + 8, entry.begin() + audioFieldsEnd), hiding,
                                editList (std::vector<Mp4Edit> (edits, Mp4Edit { 1024, 1000 })),
                                Bytes (entry.begin() + audioFieldsEnd, entry.end()) });
    // The new entry keeps the original format taken from bytes 4 to 7.
    const auto newEntry =
        joined ({ bigEndianBytes (8 + body.size(), 4), Bytes (entry.begin() + 4, entry.begin() + 8), body });
    // The track's edts is removed, so the only edit lists left are those inside the sample entry.
    auto file = withMp4Box (tone, { "moov", "trak", "edts" }, {});
    return withMp4Box (file, inSampleTable ("stsd"),
                       mp4FullBox ("stsd", 0, 0, joined ({ bigEndianBytes (1, 4), newEntry })));
}

} // namespace quorelle::test
