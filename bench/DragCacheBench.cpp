#include "engine/compose/CompositionId.h"
#include "session/DragCache.h"
#include "support/ScratchFolder.h"
#include "support/SessionFixtures.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace quorelle;
using namespace quorelle::test;

// A three-role result of 8192 notes (2731 + 2731 + 2730) with three
// expression lanes over the whole region in every role, its id computed from
// its content as the composer does.
SessionState largestResult()
{
    Random random (2025);
    SessionShape shape;
    shape.controlsPerList = 1539;
    auto state = randomSession (random, shape);
    state.composition.voiceCount = 3;
    fillAllRoles (random, state.composition, 2731, 1539);
    state.composition.roles[2].notes.pop_back();
    state.hasResult = true;
    assignCompositionId (state.composition, state);
    return state;
}

const SessionState& largest()
{
    static const auto state = largestResult();
    return state;
}

const std::function<bool()> neverStale = [] { return false; };

// A commit of the same result again: every file is already there and checked.
void refreshWhenTheFilesExist (benchmark::State& run)
{
    const ScratchFolder scratch;
    const auto folder = scratch.path().getChildFile ("cache");
    refreshDragCache (largest(), folder, neverStale, std::time (nullptr));
    for (auto _ : run)
        benchmark::DoNotOptimize (refreshDragCache (largest(), folder, neverStale, std::time (nullptr)));
}
BENCHMARK (refreshWhenTheFilesExist)->Unit (benchmark::kMillisecond);

// A commit of a new result: the four files are written and synced.
void refreshWritingTheFiles (benchmark::State& run)
{
    const ScratchFolder scratch;
    const auto folder = scratch.path().getChildFile ("cache");
    for (auto _ : run)
    {
        run.PauseTiming();
        folder.deleteRecursively();
        run.ResumeTiming();
        benchmark::DoNotOptimize (refreshDragCache (largest(), folder, neverStale, std::time (nullptr)));
    }
}
BENCHMARK (refreshWritingTheFiles)->Unit (benchmark::kMillisecond);

} // namespace
