#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorelle
{

// FFmpeg's MP4 demuxer keeps the movie fragments it learns of in one array
// sorted by offset, and builds it while it opens the file, where nothing
// reaches it: every segment index ("sidx") item and every fragment ("moof")
// not already there is put in its place, moving every record above it; every
// track run ("trun") searches the records after its fragment's, each record's
// streams as far as the run's own; and once a record has come in below the
// fragment whose runs are being read, a run also puts its samples before that
// fragment's, moving every sample after them, and walks the records after it
// again. Fed the boxes in the file's order, this counts those records and
// samples after the walk, in time n log n in the offsets recorded.
class FragmentIndexWork
{
public:
    // Past `maxInsertions` offsets nothing more is recorded and the count is
    // left unknown: the file has more fragments than the limits allow anyway.
    explicit FragmentIndexWork (std::size_t maxInsertions) : insertionsKept (maxInsertions) {}

    // An index item's offset, or a fragment's (which then becomes the
    // fragment whose runs are read).
    void insert (std::int64_t offset, bool isFragment);
    // A track run of the stream at `streamPosition` (from 0, in the order the
    // tracks came), whose track has `trackSamples` samples indexed so far.
    void search (std::uint64_t streamPosition, std::uint64_t trackSamples);
    // Work that does not depend on the order.
    void addVisits (std::uint64_t count);

    bool complete() const noexcept { return ! overflowed; }
    // Records and samples visited or moved, saturating.
    std::uint64_t visits() const;

private:
    struct Insertion
    {
        std::int64_t offset = 0;
        bool isFragment = false;
        std::uint64_t searchWeight = 0;  // the runs after it: the work of each record they search
        std::uint64_t searchSamples = 0; // and their tracks' samples, which a run may move
    };

    std::size_t insertionsKept;
    std::vector<Insertion> insertions;
    std::uint64_t unorderedVisits = 0;
    bool overflowed = false;
};

} // namespace quorelle
