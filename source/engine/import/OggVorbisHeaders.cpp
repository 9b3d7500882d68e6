/*
 * Follows each logical stream of an Ogg file through its first three packets, the Vorbis
 * identification, comment and setup headers, and hands each complete Vorbis stream's headers to a
 * visitor. Pages arrive through walkOggPages, and a StreamGathering for each serial number
 * collects their packets. A link is a run of consecutive beginning pages, numbered from 0.
 * oggVorbisHeadersFit charges each setup against one shared budget and compares the channel counts
 * across links. The walk stops and returns false when too many streams begin, a stream claims too
 * many comments, or the visitor refuses.
 */
#include "engine/import/OggVorbisHeaders.h"

#include "engine/import/OggPages.h"
#include "engine/import/VorbisSetupBudget.h"

#include <cstring>
#include <map>
#include <memory>

namespace quorelle
{
namespace
{
constexpr int vorbisHeaderPackets = 3; // identification, comments, setup

// Widened to 64 bits so that the length arithmetic below works on wide values.
std::uint64_t littleEndian32 (const unsigned char* bytes)
{
    return bytes[0] | (std::uint64_t { bytes[1] } << 8) | (std::uint64_t { bytes[2] } << 16) |
           (std::uint64_t { bytes[3] } << 24);
}

// The count of comments a Vorbis comment header gives after its vendor
// string; 0 for a packet that is no comment header or ends before its count,
// which libvorbis refuses before it allocates for any comment.
std::uint64_t vorbisCommentCount (const unsigned char* packet, long bytes)
{
    constexpr std::uint64_t countAt = 11; // type, "vorbis", the vendor's length
    const auto size = static_cast<std::uint64_t> (bytes);
    // Byte 0 is the packet type, 3 for a comment header, then "vorbis", then the vendor length at
    // byte 7.
    if (size < countAt || packet[0] != 3 || std::memcmp (packet + 1, "vorbis", 6) != 0)
        return 0;
    const auto vendorBytes = littleEndian32 (packet + 7);
    // The bytes after the length must hold the vendor string and the four-byte count, so with a
    // vendor of 20 bytes the packet needs at least 35.
    if (size - countAt < vendorBytes + 4)
        return 0;
    return littleEndian32 (packet + countAt + vendorBytes);
}

// The packets of one stream up to its setup header.
class StreamGathering
{
public:
    // The state takes the stream's serial, which is why only pages of that serial are paged into
    // it.
    StreamGathering (int serial, int link)
    {
        ogg_stream_init (&state, serial);
        headers.link = link;
    }
    ~StreamGathering() { ogg_stream_clear (&state); }
    StreamGathering (const StreamGathering&) = delete;
    StreamGathering& operator= (const StreamGathering&) = delete;

    void take (ogg_page& page)
    {
        ogg_stream_pagein (&state, &page);
        ogg_packet packet;
        // Only the first three packets are read; once they are in, packets on later pages are left
        // unread.
        while (packetsTaken < vorbisHeaderPackets)
        {
            const auto got = ogg_stream_packetout (&state, &packet);
            // 0 means the page ended inside a packet, and the next page's take finishes it.
            if (got == 0)
                return;
            if (got < 0)
                continue; // a page missing: libvorbisfile refuses the stream, which is counted anyway
            const auto* const first = packet.packet;
            if (packetsTaken == 0)
                headers.identification.assign (first, first + packet.bytes);
            else if (packetsTaken == 1)
                headers.comments = vorbisCommentCount (first, packet.bytes);
            else if (packetsTaken == 2)
                headers.setup.assign (first, first + packet.bytes);
            ++packetsTaken;
        }
    }

    // A stream that does not begin with a Vorbis identification header is
    // one libvorbisfile leaves alone.
    bool isVorbis() const
    {
        const auto& first = headers.identification;
        // A stream with no packet yet counts as Vorbis, so it stays gathered until its first
        // packet settles the question.
        return packetsTaken == 0 || (first.size() >= 7 && first[0] == 1 && std::memcmp (&first[1], "vorbis", 6) == 0);
    }

    bool isComplete() const { return packetsTaken == vorbisHeaderPackets; }
    bool hasIdentification() const { return packetsTaken > 0 && isVorbis(); }
    // libvorbisfile reads a stream's comment header before it looks for the
    // setup header, so a stream cut short after it costs as much.
    bool hasTooManyComments() const { return isVorbis() && headers.comments > maxVorbisCommentsPerStream; }
    void decodesLink() { headers.decodesLink = true; }
    const VorbisStreamHeaders& taken() const { return headers; }

private:
    ogg_stream_state state;
    int packetsTaken = 0;
    VorbisStreamHeaders headers;
};
} // namespace

bool walkOggVorbisHeaders (const juce::MemoryBlock& bytes, const CancelTest& isCancelled,
                           const std::function<bool (const VorbisStreamHeaders& headers)>& visit)
{
    // An entry is replaced when its serial begins again, and it is removed once it is complete or
    // shown not to be Vorbis.
    std::map<int, std::unique_ptr<StreamGathering>> gathering; // by serial number
    int streamStarts = 0;
    int link = -1;
    bool linkHasVorbis = false;
    // Beginning pages in a row share one link, and the first beginning page after any other page
    // opens the next link.
    bool lastPageBegan = false;
    // Every stopping return assigns false here, so the lambda's return also ends the page walk.
    bool walkedThrough = true;
    walkOggPages (bytes, isCancelled,
                  [&] (ogg_page& page)
                  {
                      const auto serial = ogg_page_serialno (&page);
                      const auto begins = ogg_page_bos (&page) != 0;
                      if (begins)
                      {
                          // Counted across the whole file, including serials that begin again and
                          // streams that are not Vorbis.
                          if (++streamStarts > maxOggStreamStarts)
                              return walkedThrough = false;
                          if (! lastPageBegan)
                          {
                              ++link;
                              linkHasVorbis = false;
                          }
                          gathering[serial] = std::make_unique<StreamGathering> (serial, link);
                      }
                      lastPageBegan = begins;
                      const auto stream = gathering.find (serial);
                      // Pages of a serial that never began, or whose headers are already finished,
                      // are skipped.
                      if (stream == gathering.end())
                          return true;
                      auto& headers = *stream->second;
                      headers.take (page);
                      // Only the first stream in a link that shows a Vorbis identification on its
                      // beginning page is marked as the one decoding that link.
                      if (begins && ! linkHasVorbis && headers.hasIdentification())
                      {
                          headers.decodesLink();
                          linkHasVorbis = true;
                      }
                      // Checked on every page, so a stream whose setup never arrives is still
                      // refused once its comment count is read.
                      if (headers.hasTooManyComments())
                          return walkedThrough = false;
                      if (headers.isComplete() && headers.isVorbis() && ! visit (headers.taken()))
                          return walkedThrough = false;
                      // Erasing here makes later pages of the same serial fall through the lookup
                      // above, and the iterator is not used after this.
                      if (headers.isComplete() || ! headers.isVorbis())
                          gathering.erase (stream);
                      return true;
                  });
    return walkedThrough;
}

bool oggVorbisHeadersFit (const juce::MemoryBlock& bytes, const CancelTest& isCancelled)
{
    // One budget is shared by every stream's setup in the file.
    VorbisHeaderBudget budget;
    int firstLinkChannels = 0;
    return walkOggVorbisHeaders (bytes, isCancelled,
                                 [&] (const VorbisStreamHeaders& headers)
                                 {
                                     const auto& id = headers.identification;
                                     const auto& setup = headers.setup;
                                     // Each setup is costed with the bytes left in the budget as
                                     // its cap, and a refused take stops the walk and fails the
                                     // fit.
                                     if (! budget.take (vorbisSetupCost (id.data(), id.size(), setup.data(),
                                                                         setup.size(), budget.setupBytesLeft())))
                                         return false;
                                     // The stream decoding link 0 sets the channel count, and a
                                     // later link's decoding stream with fewer channels fails the
                                     // fit, for example 2 channels and then 1. If link 0 has no
                                     // decoding stream, the count stays 0 and every later link
                                     // passes.
                                     if (headers.decodesLink && headers.link == 0)
                                         firstLinkChannels = headers.channels();
                                     return ! headers.decodesLink || headers.channels() >= firstLinkChannels;
                                 });
}

} // namespace quorelle
