#include "engine/compose/NoteReach.h"
#include "support/TrackDnaFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace quorelle
{
namespace
{
// Every query against a brute-force answer, on lists of every small size
// (including the empty list and sizes on and off powers of two), unsorted and
// with inverted notes.
TEST (NoteReach, AnswersLikeABruteForceSearch)
{
    std::mt19937_64 random (11);
    for (std::size_t size = 0; size <= 40; ++size)
        for (int trial = 0; trial < 20; ++trial)
        {
            std::vector<Note> notes;
            for (std::size_t i = 0; i < size; ++i)
            {
                const auto start = static_cast<std::int64_t> (random() % 1000);
                notes.push_back (test::note (start, start + static_cast<std::int64_t> (random() % 300) - 30, 60));
            }
            const NoteReach reach (notes);
            ASSERT_EQ (reach.size(), size);
            for (int query = 0; query < 20; ++query)
            {
                const auto t = static_cast<std::int64_t> (random() % 1400) - 100;

                const auto probeEnd = t + static_cast<std::int64_t> (random() % 200) - 20;
                std::size_t stop = 0;
                while (stop < size && notes[stop].start < probeEnd)
                    ++stop;
                const auto from = static_cast<std::size_t> (random() % (stop + 1)); // never past the stop
                auto next = from;
                while (next < size && notes[next].end <= t && notes[next].start < probeEnd)
                    ++next;
                EXPECT_EQ (reach.nextToScan (from, t, probeEnd), std::min (next, size));

                // the scan may begin past every leading note that ends by the probe's
                // start and starts before its end (the plain scan passes over those)
                const auto end = t + static_cast<std::int64_t> (random() % 200) - 20;
                const auto threshold = std::min (t, end - 1);
                std::size_t first = 0;
                while (first < size && notes[first].end <= threshold && notes[first].start < threshold)
                    ++first;
                EXPECT_EQ (reach.firstToScan (t, end), first);
            }
        }
}
} // namespace
} // namespace quorelle
