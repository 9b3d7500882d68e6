#pragma once

// MP4 files for tests, benchmarks and fuzz seeds: boxes written from scratch,
// and the committed tone.m4a (one mono AAC track of 45 frames at 44.1 kHz
// with an edit list that drops the encoder's priming, its movie box after its
// media data, so that no chunk offset moves when the movie box grows) with its
// tables rewritten to a crafted size.

#include "support/SmfBuilder.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quorelle::test
{

Bytes bigEndianBytes (std::uint64_t value, int count);
Bytes mp4Box (const char* type, const Bytes& payload);
Bytes mp4FullBox (const char* type, int version, std::uint32_t flags, const Bytes& payload);

// The box at `path` (its types from the top; a "meta" box's version is passed
// over), header included; throws std::logic_error when there is none.
Bytes mp4BoxAt (const Bytes& file, const std::vector<const char*>& path);
// The file with the box at `path` replaced by `replacement` (or, when
// `appendChild`, with `replacement` added as that box's last child), the
// sizes of the boxes around it mended.
Bytes withMp4Box (const Bytes& file, const std::vector<const char*>& path, const Bytes& replacement,
                  bool appendChild = false);

Bytes toneM4a();
// tone.m4a's AAC frames, in order.
std::vector<Bytes> toneAacFrames();

// tone.m4a whose sample sizes are one constant size for `samples` samples,
// all in its one chunk.
Bytes toneWithConstantSampleSize (std::uint32_t samples);
// tone.m4a with its sample sizes in a compact table of 4, 8 or 16 bits a
// sample: its own 45 sizes when `samples` is 45 (they fit 8 bits), else
// `samples` sizes of 1, all in its one chunk.
Bytes toneWithCompactSampleSizes (int fieldBits, std::uint32_t samples);
// tone.m4a with an edit list of `edits` edits that each play the whole media
// after the priming again.
Bytes toneWithRepeatedEdits (std::uint32_t edits);
// tone.m4a with an edit list of the given (media time, duration in movie
// time) edits.
struct Mp4Edit
{
    std::int32_t mediaTime;
    std::uint32_t movieDuration;
};
Bytes toneWithEdits (const std::vector<Mp4Edit>& edits);
// tone.m4a with `samples` samples of one constant size and one duration (1024
// at 44.1 kHz), all in its one chunk, and the given edits.
Bytes toneWithUniformSamples (std::uint32_t samples, const std::vector<Mp4Edit>& edits);
// tone.m4a whose iTunes metadata list holds `items` freeform ("----")
// items, each of a name of its own.
Bytes toneWithFreeformItems (std::uint32_t items);
// tone.m4a with a movie-level QuickTime metadata box of `keys` keys, each
// with its item.
Bytes toneWithMetadataKeys (std::uint32_t keys);
// tone.m4a with `extraTracks` tracks of no samples before its own.
Bytes toneWithEmptyTracks (std::uint32_t extraTracks);
// tone.m4a with its movie box compressed ("cmov"), as old QuickTime wrote it.
Bytes toneWithCompressedMovie();

// A fragmented file of tone.m4a's track: a movie box without samples, then
// `fragments` movie fragments, the first with a track run of `runEntries`
// samples and the AAC frames behind it (each with its own size when
// `perSampleSizes`, else all of the fragment's default size and duration),
// the others empty. `extraTracks` tracks of no samples stand before it.
Bytes fragmentedTone (std::uint32_t runEntries, bool perSampleSizes, std::uint32_t fragments = 1,
                      std::uint32_t extraTracks = 0);

// The segment indexes ("sidx") below are of tone.m4a's track; their items
// each name one byte at an offset of its own, unless said otherwise.

// tone.m4a followed by `boxes` indexes of `itemsPerBox` items each, each box's
// items below all those before it.
Bytes toneWithDescendingIndexes (std::uint32_t boxes, std::uint32_t itemsPerBox);
// The movie of fragmentedTone, an index of `items` items far beyond the file's
// end, then `fragments` empty movie fragments, each below all the items.
Bytes fragmentsBelowAnIndex (std::uint32_t items, std::uint32_t fragments);
// The same movie with `extraTracks` tracks before the tone's, the same index,
// then one fragment of the tone's track holding `runs` track runs of no
// samples.
Bytes runsBelowAnIndex (std::uint32_t items, std::uint32_t runs, std::uint32_t extraTracks = 0);
// The same movie, then one fragment of the tone's track holding a run of
// `firstRunSamples` samples, an index naming an offset below the fragment, and
// `runs` runs of one sample each.
Bytes runsAfterAnIndexBelowTheirFragment (std::uint32_t firstRunSamples, std::uint32_t runs);
// The same movie with `extraDefaults` track defaults ("trex") of other track
// numbers after the tone's, then one fragment of `headers` fragment headers of
// a track without defaults.
Bytes fragmentHeadersOverTrackDefaults (std::uint32_t extraDefaults, std::uint32_t headers);

// The same movie, then `fragments` fragments of one AAC frame each (the tone's
// frames in turn), each followed by its data, with no index, one index of them
// all ahead of the first, or an index of each before it: as ffmpeg writes a
// fragment for every frame (-movflags frag_every_frame, with global_sidx, or
// dash).
enum class FragmentIndexing
{
    none,
    oneIndexAhead,
    indexBeforeEach
};
Bytes toneInFrameFragments (FragmentIndexing indexing, std::uint32_t fragments = 45);

// tone.m4a with a chapter track of `samples` empty titles, which the tone's
// track's chapter list names `namings` times.
Bytes toneWithChapters (std::uint32_t samples, std::uint32_t namings = 1);

// tone.m4a whose only sample size table, of `samples` samples of one size
// in its one chunk, is a box of its sample entry, where the demuxer starts
// the entry's boxes: after the fields of an AAC entry below a text track's
// handler; after version 0's fields of an AAC entry of version 1 in a
// description of version 1 of an ISO file; after the palette of one colour
// of an 8-bit raw video entry. Where the entry's fields would otherwise end,
// its bytes read as a box of size 0 that runs to the entry's end.
enum class SampleEntryForm
{
    audioBelowATextHandler,
    version1AudioOfAnIsoFile,
    palettedVideo
};
Bytes toneWithSizesInItsSampleEntry (SampleEntryForm form, std::uint32_t samples);

// tone.m4a whose sample table ends with `tables` more time-to-sample tables,
// each claiming as many entries as the bytes from it to the file's end hold,
// its movie box followed by a media data box of `trailingBytes`.
Bytes toneWithTimeTablesToTheEnd (std::uint32_t tables, std::uint32_t trailingBytes);

// tone.m4a without its own edit list, whose sample entry's boxes begin with
// an empty box that hides, where the boxes of an entry of version 1 would
// start, a list of one edit, then a list of `edits` edits that each play the
// whole media after the priming again.
Bytes toneWithEditsBehindAnotherInItsSampleEntry (std::uint32_t edits);

} // namespace quorelle::test
