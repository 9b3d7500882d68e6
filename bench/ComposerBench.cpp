#include "engine/compose/CollisionScore.h"
#include "engine/compose/CompositionMeasures.h"
#include "engine/compose/PitchChoice.h"
#include "support/PlainScans.h"
#include "support/TrackDnaFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace
{
using namespace quorelle;

constexpr int regionBars = 256;
constexpr int notesPerRole = 2726; // the per-role limit with three voices

// A 256-bar analysis with harmony, one source of `sourceNotes` notes spread
// evenly over the region (with `held`, one in 512 lasts 16 bars), three full
// roles, and probes at random places.
struct Scene
{
    SessionState session;
    Composition composition;
    std::vector<Note> probes;

    explicit Scene (int sourceNotes, bool held = false)
    {
        auto dna = test::TrackDnaBuilder().bars (regionBars).chordEverywhere ({ 0, 4, 7, 9 }).build();
        std::mt19937_64 random (5);
        std::vector<Note> notes;
        const auto spacing = dna.length / sourceNotes;
        for (int i = 0; i < sourceNotes; ++i)
        {
            const auto start = i * spacing;
            const auto length = held && i % 512 == 0 ? 16 * 3840 : 240 + static_cast<std::int64_t> (random() % 480);
            notes.push_back (test::note (start, std::min (start + length, dna.length),
                                         36 + static_cast<int> (random() % 48), 90,
                                         1 + static_cast<int> (random() % 4)));
        }
        session = test::sessionWith (dna, { test::rawSource (notes) });

        composition.voiceCount = 3;
        composition.plan.ensembleLogic = EnsembleLogic::Interlock;
        composition.plan.effectiveScale = Scale::Major;
        const auto step = dna.length / notesPerRole;
        for (std::size_t r = 0; r < 3; ++r)
            for (int i = 0; i < notesPerRole; ++i)
            {
                const auto start = i * step + static_cast<std::int64_t> (r) * 60;
                composition.roles[r].notes.push_back (test::note (
                    start, start + step * 3 / 4, 48 + 12 * static_cast<int> (r) + static_cast<int> (random() % 12), 80,
                    static_cast<int> (r) + 1));
            }

        for (int p = 0; p < 1024; ++p)
        {
            const auto start = static_cast<std::int64_t> (random() % static_cast<std::uint64_t> (dna.length - 960));
            probes.push_back (test::note (start, start + 240 + static_cast<std::int64_t> (random() % 720),
                                          40 + static_cast<int> (random() % 50), 80, 2));
        }
    }

    // Mean number of notes of the other roles and the source that overlap a probe:
    // the part of a probe's cost that no index can remove.
    double overlapsPerProbe() const
    {
        std::size_t overlaps = 0;
        for (const auto& probe : probes)
        {
            const auto count = [&probe] (const std::vector<Note>& notes)
            {
                return static_cast<std::size_t> (
                    std::count_if (notes.begin(), notes.end(),
                                   [&probe] (const Note& n) { return n.start < probe.end && n.end > probe.start; }));
            };
            overlaps += count (composition.roles[0].notes) + count (composition.roles[2].notes) +
                        count (session.sources[0].notes);
        }
        return static_cast<double> (overlaps) / static_cast<double> (probes.size());
    }
};

// One probe against three roles and the source, through the index: O(log n + overlaps).
void collisionScoreIndexed (benchmark::State& state)
{
    const Scene scene (static_cast<int> (state.range (0)), state.range (1) != 0);
    const CollisionIndex index (scene.composition, scene.session);
    std::size_t p = 0;
    for (auto _ : state)
    {
        const auto& probe = scene.probes[p++ % scene.probes.size()];
        benchmark::DoNotOptimize (collisionScore (probe, scene.composition, 1, scene.session, 0.45f, index));
    }
    state.SetItemsProcessed (state.iterations());
    state.counters["overlaps"] = scene.overlapsPerProbe();
}
BENCHMARK (collisionScoreIndexed)
    ->ArgsProduct ({ benchmark::CreateRange (512, 8192, 2), { 0, 1 } })
    ->ArgNames ({ "sourceNotes", "held" })
    ->Unit (benchmark::kMicrosecond);

// The same probes scanned from each list's first note, for comparison.
void collisionScorePlainScan (benchmark::State& state)
{
    const Scene scene (static_cast<int> (state.range (0)));
    std::size_t p = 0;
    for (auto _ : state)
    {
        const auto& probe = scene.probes[p++ % scene.probes.size()];
        benchmark::DoNotOptimize (test::plainCollisionScore (probe, scene.composition, 1, scene.session, 0.45f));
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (collisionScorePlainScan)
    ->RangeMultiplier (2)
    ->Range (512, 8192)
    ->ArgName ("sourceNotes")
    ->Unit (benchmark::kMicrosecond);

// One pitch choice (up to 25 probes) for V2 against V1, V3 and the source.
void choosePitchIndexed (benchmark::State& state)
{
    const Scene scene (static_cast<int> (state.range (0)));
    const CollisionIndex index (scene.composition, scene.session);
    std::size_t p = 0;
    for (auto _ : state)
    {
        const auto& probe = scene.probes[p++ % scene.probes.size()];
        benchmark::DoNotOptimize (choosePitch (probe.pitch, probe.start, probe.end, 1, scene.composition, scene.session,
                                               60, false, Scale::Auto, 0.45f, false, index));
    }
    state.SetItemsProcessed (state.iterations());
    state.counters["overlaps"] = scene.overlapsPerProbe();
}
BENCHMARK (choosePitchIndexed)
    ->RangeMultiplier (2)
    ->Range (512, 8192)
    ->ArgName ("sourceNotes")
    ->Unit (benchmark::kMicrosecond);

// The nine measures of a three-role result of 8178 notes over 256 bars against
// an 8192-note source (the target is at most 5 ms).
void measureFullComposition (benchmark::State& state)
{
    const Scene scene (8192, state.range (0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize (measureComposition (scene.composition, scene.session));
}
BENCHMARK (measureFullComposition)->Arg (0)->Arg (1)->ArgName ("held")->Unit (benchmark::kMillisecond);
} // namespace
