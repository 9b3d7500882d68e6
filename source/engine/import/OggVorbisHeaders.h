#pragma once

#include "engine/support/Checks.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace quorelle
{

// The most streams an Ogg file may begin (its beginning-of-stream pages: one
// per link of a chain, more where a link carries several streams).
// libvorbisfile finds a chain's links recursively, a stack frame per link, and
// checks each of a link's streams against the others: some thousands of links
// overflow a thread's stack. Real chains have a handful of links, and no more
// than a few dozen fit the longest audio an import takes.
inline constexpr int maxOggStreamStarts = 256;

// The most comments one Vorbis stream's comment header may hold. libvorbis
// takes as many as the header says, up to a quarter of the packet's bytes, and
// allocates a few dozen bytes for each, however short: a packet of empty
// comments costs eleven times its size, and libvorbisfile keeps every link's.
// Real files carry tens of comments.
inline constexpr std::uint64_t maxVorbisCommentsPerStream = 1024;

// The headers of one Vorbis stream that size what libvorbis builds.
struct VorbisStreamHeaders
{
    std::vector<std::uint8_t> identification; // its first packet
    std::vector<std::uint8_t> setup;          // its third
    std::uint64_t comments = 0;               // its second's count of comments
    int link = 0;                             // of the chain, counted from 0
    // The stream libvorbisfile decodes its link from: the first of the link's
    // streams to begin with a Vorbis identification header on its first page.
    bool decodesLink = false;

    // The identification header's channel count.
    int channels() const { return identification.size() > 11 ? identification[11] : 0; }
};

// Walks an Ogg file's pages in order and hands `visit` the headers of each
// stream that begins with a Vorbis identification header once its setup
// header is complete, gathered from the stream's pages as libvorbisfile
// gathers them. A link begins with a run of pages that begin streams. Stops where `visit` returns false, and returns
// false, or where more than maxOggStreamStarts streams begin or a Vorbis stream's comment header holds more than
// maxVorbisCommentsPerStream comments, and returns false, without reading further. Polls the cancellation test as it
// goes and throws "Cancelled" when it holds.
bool walkOggVorbisHeaders (const juce::MemoryBlock& bytes, const CancelTest& isCancelled,
                           const std::function<bool (const VorbisStreamHeaders& headers)>& visit);

// Whether libvorbisfile and JUCE's reader may be given an Ogg Vorbis file's
// bytes: they begin no more than maxOggStreamStarts streams, the headers of
// all their Vorbis streams keep within VorbisHeaderBudget together, and no
// link after the first has fewer channels than the first (JUCE's reader
// copies as many channels from every link as the first has, and would read
// past a later link's). Reads the pages only as far as where the file fails
// one of these.
bool oggVorbisHeadersFit (const juce::MemoryBlock& bytes, const CancelTest& isCancelled);

} // namespace quorelle
