#pragma once

#include "engine/support/Checks.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace quorelle
{

// FFmpeg's MP4 demuxer sizes what it builds while it opens a file from counts
// in the file's boxes, and nothing reaches it until it is done: one index
// entry for every sample a track's sample sizes ("stsz", "stz2") or a
// fragment's track run ("trun") names, whatever the bytes behind them, again
// for every entry of the track's edit list, and every track that is indexed
// whether it is decoded or not; a record for every stream at every movie
// fragment, kept in an array sorted by offset that the fragments' runs
// search; every sample of a chapter track; and a dictionary searched linearly
// for every metadata key. This reads those counts from the boxes first,
// walking them as the demuxer does (the same containers, the same size rules,
// a bounded depth), reading box headers, counts and segment index items only,
// in time linear in the file but for sorting the fragments' offsets.

// What the limits allow a track's index: the frames of the longest audio
// accepted at the highest rate accepted, at the shortest frame the track's
// codec has. The rate a decoder finds need not be the one its container
// states (HE-AAC doubles it), so the highest rate stands for every track.
inline constexpr std::uint64_t aacShortestFrameSamples = 480;              // AAC-LD; AAC-LC has 960 or 1024
inline constexpr std::uint64_t shortestCodecFrameSamples = 120;            // 2.5 ms of Opus; any other track
inline constexpr std::uint64_t maxAacTrackIndexEntries = 144000;           // 360 s at 192 kHz in frames of 480
inline constexpr std::uint64_t maxTrackIndexEntries = 576000;              // 360 s at 192 kHz in frames of 120
inline constexpr std::uint64_t maxFileIndexEntries = maxTrackIndexEntries; // all tracks and fragments
// What real files carry is tens of metadata items, some hundreds, and a few
// tracks.
inline constexpr std::uint64_t maxMetadataItems = 1000;
inline constexpr std::size_t maxMp4Tracks = 1024;
// What the limits allow the demuxer's work on its array of fragments (see
// Mp4FragmentIndexWork.h), in records and samples visited or moved: a real file
// may hold a fragment for every AAC frame of 1024 samples at the codec's
// highest rate (96 kHz) over the longest audio accepted, behind one index of
// them all, so that each fragment's run searches every fragment after its own
// and each fragment's header its track's defaults.
inline constexpr std::uint64_t maxIndexedFrameFragments = 360 * 96000 / 1024;
inline constexpr std::uint64_t maxFragmentIndexVisits = maxIndexedFrameFragments * (maxIndexedFrameFragments + 1) / 2;
// The demuxer reads every sample of a chapter track as a title of up to 64 KiB
// while it opens the file, wherever the samples lie (they may all lie in one
// place), again for each time a chapter list names the track, and looks each
// title up among those it has once a track comes round again. Real files carry
// tens of chapters, an audiobook of many hours some hundreds (one of six
// minutes may well carry some hundreds too); a thousand titles of the largest
// size cost the opening half a second and a hundred megabytes.
inline constexpr std::uint64_t maxChapterTitles = 1024;
// The demuxer reads the entries a sample table box claims (times, chunks,
// chunk offsets, composition offsets, sync samples) however many bytes follow
// it, every time it meets one. A real file reads each table once, less than
// its own size; a few dozen tables that each claim the rest of a file of some
// megabytes hold the opening for seconds.
inline constexpr std::uint64_t maxTableBytesPerFileByte = 4;

struct Mp4TrackIndex
{
    std::uint32_t codec = 0;      // the first sample entry's format, as four characters
    std::uint64_t entries = 0;    // its index as the demuxer builds it, fragments included
    std::uint64_t maxEntries = 0; // what the limits allow it
};

// The counts of one file, as far as the walk went: it stops as soon as one of
// them is past its bound.
struct Mp4IndexCounts
{
    std::vector<Mp4TrackIndex> tracks;
    std::uint64_t fileEntries = 0;         // every track's entries and the fragments' records
    std::uint64_t metadataItems = 0;       // items of every "ilst", children of every "udta", "keys" entries
    std::uint64_t fragmentIndexVisits = 0; // records and samples visited or moved in the array of fragments
    std::uint64_t chapterTitles = 0; // the samples of the tracks every chapter list names, each time it names them
    std::uint64_t tableBytes = 0;    // of the sample tables' entries as the demuxer reads them, up to the file's end
    std::uint64_t fileBytes = 0;
    bool tooManyTracks = false;
    bool tablesHidden = false; // a compressed movie box ("cmov"), which no bounded read can see into

    bool pastLimits() const;
    bool unreadable() const;
};

// Walks the boxes of `input` (any bytes: a file that is no MP4 has no boxes the
// demuxer would read, and passes). Polls `isCancelled` as it goes.
Mp4IndexCounts countMp4Index (juce::InputStream& input, const CancelTest& isCancelled);

// Throws the limits' message for a file whose index passes what the limits
// allow a track or the whole file, or whose array of fragments or chapter
// titles cost the demuxer more, the unreadable-file message for one past
// the metadata or track bound or with hidden tables, before FFmpeg is handed
// the file; "Cancelled" when the test holds.
void requireMp4IndexWithinBounds (juce::InputStream& input, const CancelTest& isCancelled);

} // namespace quorelle
