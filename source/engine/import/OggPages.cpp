/*
 * Feeds a memory block to libogg's sync layer one piece at a time and hands out each page it
 * frames, with SyncState tying the sync state's init and clear to the walk's scope.
 */
#include "engine/import/OggPages.h"

#include "engine/import/DataEndReader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quorelle
{
namespace
{
struct SyncState
{
    SyncState() { ogg_sync_init (&state); }
    ~SyncState() { ogg_sync_clear (&state); }
    SyncState (const SyncState&) = delete;
    SyncState& operator= (const SyncState&) = delete;

    ogg_sync_state state;
};
} // namespace

void walkOggPages (const juce::MemoryBlock& bytes, const CancelTest& isCancelled,
                   const std::function<bool (ogg_page& page)>& visit)
{
    constexpr auto pieceBytes = static_cast<std::size_t> (WatchedInputStream::pollBytes);
    SyncState sync;
    const auto* const data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    std::size_t fed = 0;
    for (;;)
    {
        ogg_page page;
        // Pages already buffered are drained first, and more bytes are fed only once libogg
        // answers 0, meaning it needs more data.
        const auto found = ogg_sync_pageout (&sync.state, &page);
        if (found > 0)
        {
            if (! visit (page))
                return;
            continue;
        }
        if (found < 0)
            continue; // bytes passed over on the way to the next page
        // With every byte fed and no page left, the walk ends, so a page cut short at the end of
        // the bytes is never visited.
        if (fed == size)
            return;
        throwIfCancelled (isCancelled);
        // Pieces are at most pollBytes, so cancellation is checked once per piece; bytes of two
        // and a half pieces take three feeds, the last one half a piece.
        const auto piece = std::min (pieceBytes, size - fed);
        auto* buffer = ogg_sync_buffer (&sync.state, static_cast<long> (piece));
        if (buffer == nullptr)
            throw std::bad_alloc();
        std::memcpy (buffer, data + fed, piece);
        ogg_sync_wrote (&sync.state, static_cast<long> (piece));
        fed += piece;
    }
}

} // namespace quorelle
