#include "engine/import/Mp4FragmentIndexWork.h"

#include "engine/support/SaturatingCounts.h"

#include <algorithm>

namespace quorelle
{
namespace
{
// How many of the offsets, by their place in sorted order, are in the array.
class PresentOffsets
{
public:
    explicit PresentOffsets (std::size_t size) : tree (size + 1, 0), present (size, false) {}

    bool contains (std::size_t place) const { return present[place]; }

    void add (std::size_t place)
    {
        present[place] = true;
        for (auto i = place + 1; i < tree.size(); i += i & (~i + 1))
            ++tree[i];
    }

    // Those before `place`.
    std::uint64_t below (std::size_t place) const
    {
        std::uint64_t count = 0;
        for (auto i = place; i > 0; i -= i & (~i + 1))
            count += tree[i];
        return count;
    }

private:
    std::vector<std::uint32_t> tree; // a Fenwick tree over the places
    std::vector<bool> present;
};
} // namespace

void FragmentIndexWork::insert (std::int64_t offset, bool isFragment)
{
    if (insertions.size() == insertionsKept)
    {
        overflowed = true;
        return;
    }
    insertions.push_back ({ offset, isFragment, 0, 0 });
}

void FragmentIndexWork::search (std::uint64_t streamPosition, std::uint64_t trackSamples)
{
    if (insertions.empty() || overflowed)
        return; // an empty array has nothing to search
    // Measured: past the first, each stream a record is searched for costs
    // the demuxer twice as much (a searched record's streams lie apart from
    // the others', and with many streams out of the caches).
    auto& last = insertions.back();
    last.searchWeight = saturatedAdd (last.searchWeight, saturatedAdd (saturatedProduct (streamPosition, 2), 1));
    last.searchSamples = saturatedAdd (last.searchSamples, trackSamples);
}

void FragmentIndexWork::addVisits (std::uint64_t count)
{
    unorderedVisits = saturatedAdd (unorderedVisits, count);
}

std::uint64_t FragmentIndexWork::visits() const
{
    std::vector<std::int64_t> offsets;
    offsets.reserve (insertions.size());
    for (const auto& insertion : insertions)
        offsets.push_back (insertion.offset);
    std::sort (offsets.begin(), offsets.end());
    offsets.erase (std::unique (offsets.begin(), offsets.end()), offsets.end());

    PresentOffsets array (offsets.size());
    std::uint64_t total = unorderedVisits;
    std::uint64_t records = 0;
    // The demuxer keeps the fragment being read as a place in the array, which
    // a record put in below it leaves behind.
    std::int64_t currentPlace = -1;
    bool leftBehind = false;
    for (const auto& insertion : insertions)
    {
        const auto place = static_cast<std::size_t> (
            std::lower_bound (offsets.begin(), offsets.end(), insertion.offset) - offsets.begin());
        const auto below = array.below (place);
        if (! array.contains (place))
        {
            total = saturatedAdd (total, records - below);
            array.add (place);
            ++records;
            leftBehind = leftBehind || static_cast<std::int64_t> (below) <= currentPlace;
        }
        if (insertion.isFragment)
        {
            currentPlace = static_cast<std::int64_t> (below);
            leftBehind = false;
        }
        if (insertion.searchWeight == 0)
            continue;
        const auto after = static_cast<std::uint64_t> (static_cast<std::int64_t> (records) - 1 - currentPlace);
        const auto searched = saturatedProduct (insertion.searchWeight, after);
        total = saturatedAdd (total, searched);
        if (leftBehind)
            total = saturatedAdd (saturatedAdd (total, searched), insertion.searchSamples);
    }
    return total;
}

} // namespace quorelle
