#include "engine/import/Mp4IndexBounds.h"

#include "engine/import/AudioDecoding.h"
#include "engine/import/Mp4FragmentIndexWork.h"
#include "engine/support/SaturatingCounts.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace quorelle
{
namespace
{
constexpr std::uint32_t tag (const char (&name)[5])
{
    return (static_cast<std::uint32_t> (static_cast<unsigned char> (name[0])) << 24) |
           (static_cast<std::uint32_t> (static_cast<unsigned char> (name[1])) << 16) |
           (static_cast<std::uint32_t> (static_cast<unsigned char> (name[2])) << 8) |
           static_cast<std::uint32_t> (static_cast<unsigned char> (name[3]));
}

// The parent of the top-level boxes.
constexpr std::uint32_t rootBox = 0;

// The demuxer gives up on boxes nested deeper than 10; nothing below that is read.
constexpr int maxBoxDepth = 12;
constexpr int boxesPerCancelPoll = 4096;
constexpr int entriesPerCancelPoll = 1 << 16;
constexpr int readWindowBytes = 4096;
// Edit windows are worked out on the track's sample times; a time-to-sample
// table of more runs than this is taken as if every edit held every sample.
constexpr std::size_t maxTimedRuns = 4096;
// Uncompressed audio is indexed a piece of a chunk at a time, pieces of 1024
// sample frames or of the codec's own frame of at least 160.
constexpr std::uint64_t minChunkPieceSamples = 160;
// Sample times of 2^31 and more are corrections to the demuxer, not durations.
constexpr std::uint64_t maxSampleDuration = (std::uint64_t { 1 } << 31) - 1;
constexpr std::uint64_t maxTimescale = std::numeric_limits<std::int32_t>::max();

constexpr std::uint64_t ceilDivide (std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

// Big-endian numbers at positions of the stream, read through a small window.
class StreamNumbers
{
public:
    explicit StreamNumbers (juce::InputStream& stream) : input (stream)
    {
        const auto total = stream.getTotalLength();
        length = total >= 0 ? total : std::numeric_limits<std::int64_t>::max();
    }

    std::int64_t size() const noexcept { return length; }

    // Nothing where the bytes end.
    std::optional<std::uint64_t> at (std::int64_t position, int count)
    {
        if (position < 0 || position > length - count)
            return std::nullopt;
        if (position < windowStart || position + count > windowStart + windowBytes)
        {
            windowStart = position;
            windowBytes = input.setPosition (position) ? std::max (input.read (window.data(), readWindowBytes), 0) : 0;
            if (position + count > windowStart + windowBytes)
                return std::nullopt;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | window[static_cast<std::size_t> (position - windowStart + i)];
        return value;
    }

    std::uint64_t orZero (std::int64_t position, int count) { return at (position, count).value_or (0); }

private:
    juce::InputStream& input;
    std::int64_t length = 0;
    std::array<unsigned char, readWindowBytes> window {};
    std::int64_t windowStart = 0;
    std::int64_t windowBytes = 0;
};

// The payload of a box, without its header.
struct Span
{
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool present = false;
    int version = 0;

    bool operator== (const Span& other) const
    {
        return start == other.start && end == other.end && present == other.present && version == other.version;
    }
};

// What a track's index is built from that a later box of the same type
// replaces.
struct ReplacedTables
{
    std::uint32_t handler = 0;
    std::uint64_t mediaTimescale = 0;
    Span timeToSample, sampleToChunk, editList;

    bool operator== (const ReplacedTables& other) const
    {
        return handler == other.handler && mediaTimescale == other.mediaTimescale &&
               timeToSample == other.timeToSample && sampleToChunk == other.sampleToChunk && editList == other.editList;
    }
};

// What one walk of a sample entry's boxes left, and what the walk went on
// with after the entry.
struct EntryAlternative
{
    ReplacedTables walked;
    ReplacedTables kept;
};

// A real file's sample entries hold none of those boxes.
constexpr std::size_t maxEntryAlternatives = 16;

struct TrackBoxes
{
    std::uint32_t id = 0;
    std::uint32_t handler = 0;
    std::uint32_t codec = 0;
    bool hasCodec = false;
    std::uint64_t samples = 0;
    std::uint64_t chunks = 0;
    std::uint64_t mediaTimescale = 0; // 0 when missing or out of range
    std::uint64_t movieTimescale = 0; // as it was when the track ended; 0 before any "mvhd"
    bool syncTable = false;
    bool compositionOffsets = false;
    Span timeToSample, sampleToChunk, editList;
    bool open = true;
    std::uint64_t builtEntries = 0;
    std::uint64_t fragmentEntries = 0;
    std::uint64_t streamPosition = 0; // among the demuxer's streams: the tracks and cover pictures before it
    std::vector<EntryAlternative> entryAlternatives;
    bool tooManyEntryAlternatives = false;

    ReplacedTables replacedTables() const { return { handler, mediaTimescale, timeToSample, sampleToChunk, editList }; }

    void setReplacedTables (const ReplacedTables& tables)
    {
        handler = tables.handler;
        mediaTimescale = tables.mediaTimescale;
        timeToSample = tables.timeToSample;
        sampleToChunk = tables.sampleToChunk;
        editList = tables.editList;
    }

    std::uint64_t maxEntries() const { return codec == tag ("mp4a") ? maxAacTrackIndexEntries : maxTrackIndexEntries; }
};

// A run of the time-to-sample table as the demuxer gives times to samples.
struct TimedRun
{
    std::uint64_t firstSample = 0;
    std::int64_t startTime = 0;
    std::uint64_t samples = 0;
    std::uint64_t duration = 0;
};

class SampleTimes
{
public:
    explicit SampleTimes (std::vector<TimedRun> timedRuns) : runs (std::move (timedRuns)) {}

    // How many samples start before `time`.
    std::uint64_t before (__int128 time) const
    {
        if (time <= 0)
            return 0;
        auto run = std::upper_bound (runs.begin(), runs.end(), time,
                                     [] (__int128 t, const TimedRun& r) { return t <= r.startTime; });
        if (run == runs.begin())
            return 0;
        --run;
        if (run->duration == 0)
            return run->firstSample + run->samples;
        const auto into = static_cast<std::uint64_t> ((time - run->startTime + run->duration - 1) / run->duration);
        return run->firstSample + std::min (into, run->samples);
    }

    std::int64_t timeOf (std::uint64_t sample) const
    {
        auto run = std::upper_bound (runs.begin(), runs.end(), sample,
                                     [] (std::uint64_t s, const TimedRun& r) { return s < r.firstSample; });
        --run;
        return run->startTime + static_cast<std::int64_t> ((sample - run->firstSample) * run->duration);
    }

private:
    std::vector<TimedRun> runs;
};

class IndexWalk
{
public:
    IndexWalk (juce::InputStream& input, const CancelTest& isCancelled) : numbers (input), cancelTest (isCancelled) {}

    Mp4IndexCounts run()
    {
        walkChildren (0, numbers.size(), rootBox, 1);
        for (const auto& track : tracks)
        {
            const auto entries = saturatedAdd (track.builtEntries, track.fragmentEntries);
            counts.tracks.push_back ({ track.codec, entries, track.maxEntries() });
            counts.fileEntries = saturatedAdd (counts.fileEntries, entries);
        }
        const auto streams = std::max<std::uint64_t> (tracks.size() + pictures, 1);
        counts.fileEntries = saturatedAdd (counts.fileEntries, unownedFragmentEntries);
        counts.fileEntries = saturatedAdd (counts.fileEntries, saturatedProduct (fragments, streams));
        counts.fragmentIndexVisits =
            fragmentIndex.complete() ? fragmentIndex.visits() : std::numeric_limits<std::uint64_t>::max();
        counts.chapterTitles = chapterTitles();
        counts.fileBytes = static_cast<std::uint64_t> (numbers.size());
        return counts;
    }

private:
    // The children of a box, by the demuxer's rules: a size of 1 takes 64 bits
    // from after the type, 0 runs to the parent's end, a smaller one or one
    // that does not fit ends the parent, a size past the parent's end is cut
    // to it, and a track or media data box below the movie ends its parent.
    void walkChildren (std::int64_t start, std::int64_t end, std::uint32_t parent, int depth)
    {
        if (depth > maxBoxDepth)
            return;
        for (auto at = start; end - at >= 8 && ! stopped;)
        {
            pollCancellation();
            const auto size = numbers.at (at, 4);
            const auto typeNumber = numbers.at (at + 4, 4);
            if (! size || ! typeNumber)
                return;
            auto type = static_cast<std::uint32_t> (*typeNumber);
            if ((type == tag ("hoov") || type == tag ("free")) && *size >= 8)
            {
                const auto inner = numbers.orZero (at + 12, 4);
                if (inner == tag ("mvhd") || inner == tag ("cmov"))
                    type = tag ("moov");
            }
            if (parent != rootBox && parent != tag ("moov") && (type == tag ("trak") || type == tag ("mdat")))
                return;

            std::int64_t header = 8;
            std::int64_t payload = 0;
            if (*size == 1)
            {
                const auto large = end - at >= 16 ? numbers.at (at + 8, 8) : std::nullopt;
                if (! large || *large < 16 ||
                    *large > static_cast<std::uint64_t> (std::numeric_limits<std::int64_t>::max()))
                    return;
                header = 16;
                payload = static_cast<std::int64_t> (*large) - 16;
            }
            else if (*size == 0)
                payload = end - at - 8;
            else if (*size < 8)
                return;
            else
                payload = static_cast<std::int64_t> (*size) - 8;
            payload = std::min (payload, end - at - header);

            if (parent == tag ("udta") || parent == tag ("ilst"))
                addMetadataItems (1);
            visit (type, at + header, at + header + payload, parent, depth);
            at += header + payload;
        }
    }

    void visit (std::uint32_t type, std::int64_t start, std::int64_t end, std::uint32_t parent, int depth)
    {
        auto* track = openTrack();
        switch (type)
        {
        case tag ("moov"):
        case tag ("mdia"):
        case tag ("minf"):
        case tag ("stbl"):
        case tag ("dinf"):
        case tag ("edts"):
        case tag ("udta"):
        case tag ("mvex"):
        case tag ("traf"):
        case tag ("tref"):
        case tag ("ilst"):
        case tag ("sinf"):
        case tag ("schi"):
        case tag ("wave"):
            walkChildren (start, end, type, depth + 1);
            break;
        case tag ("trak"):
            walkTrack (start, end, depth);
            break;
        case tag ("moof"):
            ++fragments;
            fragmentIndex.insert (start - 8, true); // the demuxer's offset for it, whatever its header's size
            walkChildren (start, end, type, depth + 1);
            break;
        case tag ("meta"):
            walkMeta (start, end, depth);
            break;
        case tag ("stsd"):
            walkSampleEntries (start, end, depth);
            break;
        case tag ("cmov"):
            counts.tablesHidden = true;
            stopped = true;
            break;
        case tag ("mvhd"):
        {
            const auto timescale = numbers.orZero (start + versionedOffset (start, 12, 20), 4);
            movieTimescale = timescale == 0 || timescale > maxTimescale ? 1 : timescale;
            break;
        }
        case tag ("tkhd"):
            if (! tracks.empty())
                renumberLastTrack (
                    static_cast<std::uint32_t> (numbers.orZero (start + versionedOffset (start, 12, 20), 4)));
            break;
        case tag ("tfdt"):
        case tag ("saiz"):
        case tag ("saio"):
        case tag ("senc"):
            addStreamSearch (fragmentTrack);
            break;
        case tag ("trun"):
        {
            addStreamSearch (fragmentTrack);
            const auto runTrack = firstTrackOf (fragmentTrack);
            addFragmentEntries (runTrack, numbers.orZero (start + 4, 4));
            if (runTrack)
                fragmentIndex.search (tracks[*runTrack].streamPosition,
                                      saturatedAdd (tracks[*runTrack].builtEntries, tracks[*runTrack].fragmentEntries));
            break;
        }
        case tag ("tfhd"):
            fragmentTrack = static_cast<std::uint32_t> (numbers.orZero (start + 4, 4));
            fragmentIndex.addVisits (trackDefaults); // the demuxer looks for the track's among all it has
            break;
        case tag ("trex"):
            ++trackDefaults;
            break;
        case tag ("sidx"):
            addStreamSearch (static_cast<std::uint32_t> (numbers.orZero (start + 4, 4)));
            fragments += numbers.orZero (start + versionedOffset (start, 22, 30), 2);
            recordIndexItems (start, end);
            break;
        case tag ("chap"):
            recordChapterList (start, end);
            break;
        case tag ("keys"):
            if (parent == tag ("meta"))
                addMetadataItems (numbers.orZero (start + 4, 4));
            break;
        case tag ("----"):
            if (parent != tag ("ilst"))
                addMetadataItems (1);
            break;
        case tag ("covr"):
            if (parent == tag ("ilst"))
                countPictures (start, end);
            break;
        default:
            addTableBytes (type, start);
            if (track != nullptr)
                readTrackBox (*track, type, start, end);
            break;
        }
    }

    // A sample table's entries as the demuxer reads them, into the last
    // track's tables whether its box is open or not: as many as it claims, up
    // to the file's end.
    void addTableBytes (std::uint32_t type, std::int64_t start)
    {
        std::uint64_t entryBytes = 0;
        if (type == tag ("stco") || type == tag ("stss") || type == tag ("stps"))
            entryBytes = 4;
        else if (type == tag ("stts") || type == tag ("ctts") || type == tag ("co64"))
            entryBytes = 8;
        else if (type == tag ("stsc"))
            entryBytes = 12;
        else
            return;
        const auto claimed = saturatedProduct (numbers.orZero (start + 4, 4), entryBytes);
        const auto toTheEnd = static_cast<std::uint64_t> (std::max<std::int64_t> (numbers.size() - start - 8, 0));
        counts.tableBytes = saturatedAdd (counts.tableBytes, std::min (claimed, toTheEnd));
    }

    // The boxes that fill a track's sample tables while its box is open.
    void readTrackBox (TrackBoxes& track, std::uint32_t type, std::int64_t start, std::int64_t end)
    {
        switch (type)
        {
        case tag ("mdhd"):
        {
            const auto timescale = numbers.orZero (start + versionedOffset (start, 12, 20), 4);
            track.mediaTimescale = timescale > maxTimescale ? 0 : timescale;
            break;
        }
        case tag ("hdlr"):
        {
            const auto handler = numbers.orZero (start + 8, 4);
            if (handler == tag ("soun") || handler == tag ("vide"))
                track.handler = static_cast<std::uint32_t> (handler);
            break;
        }
        case tag ("stsz"):
        case tag ("stz2"):
            // Constant sizes name a count without a byte behind it; the
            // demuxer takes every one of them.
            track.samples = std::max (track.samples, numbers.orZero (start + 8, 4));
            break;
        case tag ("stco"):
        case tag ("co64"):
        {
            // Read to where the bytes end, whatever the box says.
            const auto entryBytes = type == tag ("co64") ? 8 : 4;
            const auto present = static_cast<std::uint64_t> (std::max<std::int64_t> (numbers.size() - start - 8, 0));
            track.chunks = std::min (numbers.orZero (start + 4, 4), present / static_cast<std::uint64_t> (entryBytes));
            break;
        }
        case tag ("stts"):
            track.timeToSample = { start, end, true, 0 };
            break;
        case tag ("stsc"):
            track.sampleToChunk = { start, end, true, 0 };
            break;
        case tag ("elst"):
        {
            // An empty list leaves the one before in place.
            const auto version = static_cast<int> (numbers.orZero (start, 1));
            if (end - start >= 8 + editBytes (version))
                track.editList = { start, end, true, version };
            break;
        }
        case tag ("stss"):
        case tag ("stps"):
            track.syncTable = true;
            break;
        case tag ("ctts"):
            track.compositionOffsets = true;
            break;
        default:
            break;
        }
    }

    void walkTrack (std::int64_t start, std::int64_t end, int depth)
    {
        if (tracks.size() >= maxMp4Tracks)
        {
            counts.tooManyTracks = true;
            stopped = true;
            return;
        }
        tracks.emplace_back();
        const auto index = tracks.size() - 1;
        tracksOfNumber[0].insert (index);
        tracks.back().streamPosition = index + pictures;
        walkChildren (start, end, tag ("trak"), depth + 1);
        // The demuxer builds the track's index as its box ends.
        auto& track = tracks[index];
        track.open = false;
        track.movieTimescale = movieTimescale;
        if (! stopped)
            track.builtEntries = builtEntriesOfAnyEntryWalk (track);
    }

    // The entries of the track as the walk went on, and as it would have
    // gone on from each other walk of its sample entries' boxes, for each
    // table no later box replaced.
    std::uint64_t builtEntriesOfAnyEntryWalk (const TrackBoxes& track)
    {
        if (track.tooManyEntryAlternatives)
            return std::numeric_limits<std::uint64_t>::max();
        auto entries = builtEntries (track);
        const auto last = track.replacedTables();
        for (const auto& alternative : track.entryAlternatives)
        {
            auto tables = last;
            if (last.handler == alternative.kept.handler)
                tables.handler = alternative.walked.handler;
            if (last.mediaTimescale == alternative.kept.mediaTimescale)
                tables.mediaTimescale = alternative.walked.mediaTimescale;
            if (last.timeToSample == alternative.kept.timeToSample)
                tables.timeToSample = alternative.walked.timeToSample;
            if (last.sampleToChunk == alternative.kept.sampleToChunk)
                tables.sampleToChunk = alternative.walked.sampleToChunk;
            if (last.editList == alternative.kept.editList)
                tables.editList = alternative.walked.editList;
            auto other = track;
            other.setReplacedTables (tables);
            entries = std::max (entries, builtEntries (other));
        }
        return entries;
    }

    // The track whose box is open and was opened last: the one the demuxer
    // gives what it reads (a track nested in a movie nested in a track ends
    // the outer one's tables).
    TrackBoxes* openTrack() { return ! tracks.empty() && tracks.back().open ? &tracks.back() : nullptr; }

    // From the first four bytes after the handler: a "meta" box may or may not
    // start with a version.
    void walkMeta (std::int64_t start, std::int64_t end, int depth)
    {
        for (auto at = start; end - at > 8; at += 4)
        {
            if ((at - start) % (4 * entriesPerCancelPoll) == 0)
                pollCancellation();
            const auto word = numbers.at (at, 4);
            if (! word)
                return;
            if (*word == tag ("hdlr"))
            {
                walkChildren (at - 4, end, tag ("meta"), depth + 1);
                return;
            }
        }
    }

    // The boxes after each sample description's own fields, read to the end
    // of the description's own size even past its parent's. Where its fields
    // end depends on the codec type the demuxer takes from the entry's format
    // as much as from the handler, and on the file's brands: the boxes are
    // walked from every place the demuxer may start them, each table's
    // largest count kept.
    void walkSampleEntries (std::int64_t start, std::int64_t end, int depth)
    {
        const auto count = numbers.orZero (start + 4, 4);
        if (count == 0 || count > static_cast<std::uint64_t> (end - start) / 8 || count > 1024)
            return; // the demuxer refuses the file
        auto at = start + 8;
        for (std::uint64_t i = 0; i < count && ! stopped; ++i)
        {
            const auto size = numbers.at (at, 4);
            const auto format = numbers.at (at + 4, 4);
            if (! size || ! format || *size < 8)
                return;
            if (! tracks.empty() && ! tracks.back().hasCodec)
            {
                tracks.back().codec = static_cast<std::uint32_t> (*format);
                tracks.back().hasCodec = true;
            }
            const auto entryEnd = std::min (at + static_cast<std::int64_t> (*size), numbers.size());
            // A track the entry's boxes may open inside them ends this one's tables.
            const auto owned = openTrack() != nullptr;
            const auto owner = tracks.size() - 1;
            const auto chunksBefore = owned ? tracks[owner].chunks : 0;
            const auto tablesBefore = owned ? tracks[owner].replacedTables() : ReplacedTables {};
            auto chunks = chunksBefore;
            std::vector<ReplacedTables> walkedTables;
            std::int64_t walked = 0;
            for (const auto fields : entryFieldEnds (at))
            {
                if (fields == walked || entryEnd - (at + fields) <= 8 || stopped)
                    continue;
                walked = fields;
                if (owned)
                {
                    tracks[owner].chunks = chunksBefore;
                    tracks[owner].setReplacedTables (tablesBefore);
                }
                walkChildren (at + fields, entryEnd, tag ("stsd"), depth + 1);
                if (owned)
                {
                    chunks = std::max (chunks, tracks[owner].chunks);
                    walkedTables.push_back (tracks[owner].replacedTables());
                }
            }
            if (owned)
                keepEntryAlternatives (tracks[owner], walkedTables, chunks);
            at += static_cast<std::int64_t> (*size);
        }
    }

    void keepEntryAlternatives (TrackBoxes& track, const std::vector<ReplacedTables>& walkedTables,
                                std::uint64_t chunks)
    {
        track.chunks = chunks;
        const auto kept = track.replacedTables();
        for (const auto& tables : walkedTables)
        {
            if (tables == kept)
                continue;
            if (track.entryAlternatives.size() == maxEntryAlternatives)
                track.tooManyEntryAlternatives = true;
            else
                track.entryAlternatives.push_back ({ tables, kept });
        }
    }

    // After the common fields (data, subtitles); after those of audio of
    // version 0, 1 or 2; after those of video, and after the palette video of
    // 1, 2, 4 or 8 bits reads when it names no colour table.
    std::array<std::int64_t, 6> entryFieldEnds (std::int64_t entry)
    {
        const auto bits = numbers.orZero (entry + 82, 2) & 0x1f;
        std::int64_t paletteEnd = 86;
        if ((bits == 1 || bits == 2 || bits == 4 || bits == 8) && numbers.orZero (entry + 84, 2) == 0)
        {
            const auto first = numbers.orZero (entry + 86, 4);
            const auto last = numbers.orZero (entry + 92, 2);
            paletteEnd = 94 + (first <= last && last <= 255 ? 8 * static_cast<std::int64_t> (last - first + 1) : 0);
        }
        return { 16, 36, 36 + 16, 36 + 36, 86, paletteEnd };
    }

    // Each picture of a cover item is a stream of its own.
    void countPictures (std::int64_t start, std::int64_t end)
    {
        std::uint64_t found = 0;
        for (auto at = start; end - at >= 8 && ! stopped;)
        {
            pollCancellation();
            const auto size = numbers.orZero (at, 4);
            if (numbers.orZero (at + 4, 4) == tag ("data"))
                ++found;
            if (size < 8)
                break;
            at += static_cast<std::int64_t> (std::min<std::uint64_t> (size, static_cast<std::uint64_t> (end - at)));
        }
        pictures += found;
        if (found > 1)
            addMetadataItems (found - 1);
    }

    void addMetadataItems (std::uint64_t items)
    {
        counts.metadataItems = saturatedAdd (counts.metadataItems, items);
        if (counts.metadataItems > maxMetadataItems)
            stopped = true;
    }

    void renumberLastTrack (std::uint32_t id)
    {
        const auto index = tracks.size() - 1;
        tracksOfNumber[tracks.back().id].erase (index);
        tracksOfNumber[id].insert (index);
        tracks.back().id = id;
    }

    // A fragment's boxes are of the first stream of their track's number.
    std::optional<std::size_t> firstTrackOf (std::uint32_t id) const
    {
        const auto found = tracksOfNumber.find (id);
        if (found == tracksOfNumber.end() || found->second.empty())
            return std::nullopt;
        return *found->second.begin();
    }

    // The demuxer looks for a fragment box's track among its streams in
    // order, past those before the first of its number, or past them all.
    void addStreamSearch (std::uint32_t id)
    {
        const auto track = firstTrackOf (id);
        fragmentIndex.addVisits (track ? tracks[*track].streamPosition : tracks.size() + pictures);
    }

    // The demuxer sizes the run by its count, whatever bytes follow.
    void addFragmentEntries (std::optional<std::size_t> track, std::uint64_t entries)
    {
        if (track)
            tracks[*track].fragmentEntries = saturatedAdd (tracks[*track].fragmentEntries, entries);
        else
            unownedFragmentEntries = saturatedAdd (unownedFragmentEntries, entries);
        allFragmentEntries = saturatedAdd (allFragmentEntries, entries);
        if (allFragmentEntries > maxFileIndexEntries)
            stopped = true;
    }

    // The entries the demuxer builds for a track as its box ends: one a
    // sample, or for uncompressed audio one a piece of a chunk; then again
    // for each edit, from a second before the edit's media time to the sample
    // that reaches its end.
    std::uint64_t builtEntries (const TrackBoxes& track)
    {
        const auto runs = timeToSampleEntries (track);
        const auto chunkPieces =
            track.handler != tag ("vide") && runs == 1 && numbers.orZero (track.timeToSample.start + 12, 4) == 1;
        auto base = track.samples;
        if (chunkPieces)
        {
            const auto pieces = chunkPieceEntries (track);
            base = track.handler == tag ("soun") ? pieces : std::max (base, pieces);
        }
        if (base == 0 || base > track.maxEntries())
            return base;
        return std::max (base, editedEntries (track, base, chunkPieces));
    }

    std::uint64_t timeToSampleEntries (const TrackBoxes& track)
    {
        if (! track.timeToSample.present)
            return 0;
        // Read to where the bytes end, whatever the box says.
        const auto present = std::max<std::int64_t> (numbers.size() - track.timeToSample.start - 8, 0) / 8;
        return std::min (numbers.orZero (track.timeToSample.start + 4, 4), static_cast<std::uint64_t> (present));
    }

    std::uint64_t chunkPieceEntries (const TrackBoxes& track)
    {
        if (! track.sampleToChunk.present || track.chunks == 0)
            return 0;
        const auto start = track.sampleToChunk.start;
        const auto present = static_cast<std::uint64_t> (std::max<std::int64_t> (numbers.size() - start - 8, 0) / 12);
        const auto entries = std::min (numbers.orZero (start + 4, 4), present);

        // A table in order: the chunks of each entry, in pieces. Out of order,
        // the demuxer mends it from its neighbours: at most every chunk in
        // pieces of the largest count.
        bool inOrder = true;
        std::uint64_t largestCount = 1;
        std::uint64_t pieces = 0;
        std::uint64_t previousFirst = 0;
        std::uint64_t previousCount = 0;
        for (std::uint64_t i = 0; i < entries; ++i)
        {
            if (i % entriesPerCancelPoll == 0)
                pollCancellation();
            const auto at = start + 8 + static_cast<std::int64_t> (i * 12);
            const auto first = numbers.orZero (at, 4);
            const auto count = numbers.orZero (at + 4, 4);
            inOrder = inOrder && first > previousFirst && count >= 1 && numbers.orZero (at + 8, 4) >= 1;
            largestCount = std::max (largestCount, count);
            if (i > 0)
                pieces = saturatedAdd (
                    pieces, saturatedProduct (first - previousFirst, ceilDivide (previousCount, minChunkPieceSamples)));
            previousFirst = first;
            previousCount = count;
        }
        if (entries == 0)
            return 0;
        inOrder = inOrder && previousFirst <= track.chunks;
        if (! inOrder)
            return saturatedProduct (track.chunks, ceilDivide (largestCount, minChunkPieceSamples));
        return saturatedAdd (pieces, saturatedProduct (track.chunks - previousFirst + 1,
                                                       ceilDivide (previousCount, minChunkPieceSamples)));
    }

    static int editBytes (int version) { return version == 1 ? 20 : 12; }

    std::int64_t editTime (const Span& list, std::uint64_t edit)
    {
        const auto at = list.start + 8 + static_cast<std::int64_t> (edit) * editBytes (list.version);
        if (list.version == 1)
            return static_cast<std::int64_t> (numbers.orZero (at + 8, 8));
        return static_cast<std::int32_t> (static_cast<std::uint32_t> (numbers.orZero (at + 4, 4)));
    }

    std::int64_t editDuration (const Span& list, std::uint64_t edit)
    {
        const auto at = list.start + 8 + static_cast<std::int64_t> (edit) * editBytes (list.version);
        return list.version == 1 ? static_cast<std::int64_t> (numbers.orZero (at, 8))
                                 : static_cast<std::int64_t> (numbers.orZero (at, 4));
    }

    std::uint64_t editedEntries (const TrackBoxes& track, std::uint64_t base, bool chunkPieces)
    {
        const auto& list = track.editList;
        if (! list.present || track.movieTimescale == 0)
            return 0;
        // The list's size, not its count, says how many edits it holds.
        const auto edits = static_cast<std::uint64_t> ((list.end - list.start - 8) / editBytes (list.version));
        std::uint64_t edit = 0;
        for (; edit < edits && editTime (list, edit) == -1; ++edit)
            if (edit % entriesPerCancelPoll == 0)
                pollCancellation();

        // Every edit after the leading empty ones adds one entry at least and
        // every entry of the index at most.
        const auto edited = edits - edit;
        const auto bound = track.maxEntries();
        if (edited == 0 || edited > bound)
            return edited;
        const auto atMost = saturatedProduct (base, edited);
        if (atMost <= bound || chunkPieces || track.handler == tag ("vide") || track.syncTable ||
            track.compositionOffsets || track.mediaTimescale == 0)
            return atMost;
        const auto times = sampleTimes (track);
        if (! times)
            return atMost;

        std::uint64_t entries = 0;
        for (; edit < edits && entries <= bound; ++edit)
        {
            if (edit % entriesPerCancelPoll == 0)
                pollCancellation();
            entries =
                saturatedAdd (entries, editEntries (track, *times, editTime (list, edit), editDuration (list, edit)));
        }
        return entries;
    }

    // The entries one edit adds: from the sample at or before a second ahead
    // of the edit's media time (its first sample of that time) to the first
    // sample that reaches the edit's end, one sample at least.
    std::uint64_t editEntries (const TrackBoxes& track, const SampleTimes& times, std::int64_t mediaTime,
                               std::int64_t movieDuration)
    {
        const auto samples = track.samples;
        if (movieDuration < 0)
            return samples;
        const auto scale = static_cast<__int128> (track.mediaTimescale);
        const auto duration =
            (static_cast<__int128> (movieDuration) * scale + track.movieTimescale - 1) / track.movieTimescale;
        const auto editEnd = static_cast<__int128> (mediaTime) + duration;
        const auto search = std::max<__int128> (static_cast<__int128> (mediaTime) - scale, 0);

        const auto upToSearch = times.before (search + 1);
        const auto first = upToSearch == 0 ? 0 : times.before (times.timeOf (upToSearch - 1));
        const auto beforeEnd = times.before (editEnd);
        const auto last = std::min (samples - 1, std::max (first, beforeEnd == 0 ? 0 : beforeEnd - 1));
        return last - first + 1;
    }

    // The sample times as the demuxer gives them: each run's count of samples
    // its duration, except that a run of no samples and the last run go on to
    // the last sample.
    std::optional<SampleTimes> sampleTimes (const TrackBoxes& track)
    {
        const auto runs = timeToSampleEntries (track);
        std::vector<TimedRun> timed;
        std::uint64_t sample = 0;
        std::int64_t time = 0;
        for (std::uint64_t i = 0; i < runs && sample < track.samples; ++i)
        {
            const auto at = track.timeToSample.start + 8 + static_cast<std::int64_t> (i * 8);
            const auto count = numbers.orZero (at, 4);
            const auto duration = numbers.orZero (at + 4, 4);
            if (duration > maxSampleDuration || timed.size() == maxTimedRuns)
                return std::nullopt;
            const auto left = track.samples - sample;
            const auto taken = count == 0 || i + 1 == runs ? left : std::min (count, left);
            timed.push_back ({ sample, time, taken, duration });
            sample += taken;
            time += static_cast<std::int64_t> (taken * duration);
        }
        if (timed.empty())
            return std::nullopt;
        return SampleTimes (std::move (timed));
    }

    // Each item of a segment index of a known track puts its offset in the
    // demuxer's fragment array: from the end of the box and its first offset
    // on, item by item, read past the box's end if its count says so. The
    // demuxer stops at an item that refers to another index, and at an offset
    // that overflows.
    void recordIndexItems (std::int64_t start, std::int64_t end)
    {
        const auto version = numbers.orZero (start, 1);
        const auto reference = static_cast<std::uint32_t> (numbers.orZero (start + 4, 4));
        const auto timescale = numbers.orZero (start + 8, 4);
        if (version > 1 || timescale == 0 || timescale > maxTimescale || ! firstTrackOf (reference))
            return;
        const auto firstOffset = version == 1 ? static_cast<std::int64_t> (numbers.orZero (start + 20, 8))
                                              : static_cast<std::int64_t> (numbers.orZero (start + 16, 4));
        std::int64_t offset = 0;
        if (__builtin_add_overflow (end, firstOffset, &offset))
            return;
        const auto items = numbers.orZero (start + versionedOffset (start, 22, 30), 2);
        const auto firstItem = start + versionedOffset (start, 24, 32);
        for (std::uint64_t i = 0; i < items && fragmentIndex.complete(); ++i)
        {
            pollCancellation();
            const auto size = numbers.orZero (firstItem + static_cast<std::int64_t> (i) * 12, 4);
            if ((size & 0x80000000u) != 0)
                return;
            fragmentIndex.insert (offset, false);
            if (__builtin_add_overflow (offset, static_cast<std::int64_t> (size), &offset))
                return;
        }
    }

    // The demuxer keeps the last list it reads; every list is counted.
    void recordChapterList (std::int64_t start, std::int64_t end)
    {
        for (auto at = start; end - at >= 4 && ! chapterListsPastBound; at += 4)
        {
            chapterListsPastBound = chapterTracks.size() == maxMp4Tracks;
            if (! chapterListsPastBound)
                chapterTracks.push_back (static_cast<std::uint32_t> (numbers.orZero (at, 4)));
        }
    }

    // Each track named, the first of its number, gives a title for every
    // entry of its index.
    std::uint64_t chapterTitles() const
    {
        if (chapterListsPastBound)
            return std::numeric_limits<std::uint64_t>::max();
        std::uint64_t titles = 0;
        for (const auto id : chapterTracks)
            if (const auto track = firstTrackOf (id))
                titles =
                    saturatedAdd (titles, saturatedAdd (tracks[*track].builtEntries, tracks[*track].fragmentEntries));
        return titles;
    }

    std::int64_t versionedOffset (std::int64_t start, std::int64_t version0, std::int64_t version1)
    {
        return numbers.orZero (start, 1) == 1 ? version1 : version0;
    }

    void pollCancellation()
    {
        if (++polls % boxesPerCancelPoll == 0)
            throwIfCancelled (cancelTest);
    }

    StreamNumbers numbers;
    const CancelTest& cancelTest;
    Mp4IndexCounts counts;
    std::vector<TrackBoxes> tracks;
    std::map<std::uint32_t, std::set<std::size_t>> tracksOfNumber; // positions in `tracks`
    std::uint64_t movieTimescale = 0;
    std::uint32_t fragmentTrack = 0;
    std::uint64_t fragments = 0;
    std::uint64_t pictures = 0;
    std::uint64_t unownedFragmentEntries = 0;
    std::uint64_t allFragmentEntries = 0;
    // More offsets than this are more fragments than the limits allow.
    FragmentIndexWork fragmentIndex { maxFileIndexEntries + 1 };
    std::uint64_t trackDefaults = 0; // "trex" boxes so far
    std::vector<std::uint32_t> chapterTracks;
    bool chapterListsPastBound = false;
    std::uint64_t polls = 0;
    bool stopped = false;
};
} // namespace

bool Mp4IndexCounts::pastLimits() const
{
    return fileEntries > maxFileIndexEntries || fragmentIndexVisits > maxFragmentIndexVisits ||
           chapterTitles > maxChapterTitles || tableBytes > saturatedProduct (fileBytes, maxTableBytesPerFileByte) ||
           std::any_of (tracks.begin(), tracks.end(), [] (const Mp4TrackIndex& t) { return t.entries > t.maxEntries; });
}

bool Mp4IndexCounts::unreadable() const
{
    return tooManyTracks || tablesHidden || metadataItems > maxMetadataItems;
}

Mp4IndexCounts countMp4Index (juce::InputStream& input, const CancelTest& isCancelled)
{
    return IndexWalk (input, isCancelled).run();
}

void requireMp4IndexWithinBounds (juce::InputStream& input, const CancelTest& isCancelled)
{
    const auto counts = countMp4Index (input, isCancelled);
    require (! counts.unreadable(), unsupportedAudioMessage);
    require (! counts.pastLimits(), audioLimitsMessage);
}

} // namespace quorelle
