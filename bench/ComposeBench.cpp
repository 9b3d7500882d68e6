// Whole composer requests: Generate and Variate on a 16-bar loop and on a
// 256-bar MIDI source of 8192 notes, and how long a request can run between
// two polls of its cancellation test.

#include "engine/compose/CandidateSearch.h"
#include "support/ComposerFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
using namespace quorelle;

const SessionState& loopSession()
{
    static const SessionState session = test::analysedMidiLoop();
    return session;
}

const SessionState& longSession()
{
    static const SessionState session = test::analysedSession ({ test::longMidiSource() });
    return session;
}

const SessionState& sessionFor (int64_t which)
{
    return which == 0 ? loopSession() : longSession();
}

Intent intentFor (int mode, int feel, int logic)
{
    Intent intent;
    intent.voices = 3;
    intent.mode = mode;
    intent.rhythmFeel = feel;
    intent.ensembleLogic = logic;
    return intent;
}

// A session holding a Generate result, ready to be varied.
SessionState withResult (const SessionState& base, const Intent& intent)
{
    auto session = base;
    session.composition = composeEnsemble (session, intent, Operation::Generate, {}, -1);
    session.hasResult = true;
    session.intent = intent;
    return session;
}

// Args: source (0 the 16-bar loop, 1 the 256-bar source), mode, feel, logic.
void generate (benchmark::State& state)
{
    const auto& session = sessionFor (state.range (0));
    const auto intent = intentFor (static_cast<int> (state.range (1)), static_cast<int> (state.range (2)),
                                   static_cast<int> (state.range (3)));
    std::size_t notes = 0;
    for (auto _ : state)
    {
        const auto result = composeEnsemble (session, intent, Operation::Generate, {}, -1);
        notes = result.roles[0].notes.size() + result.roles[1].notes.size() + result.roles[2].notes.size();
        benchmark::DoNotOptimize (result.id);
    }
    state.counters["notes"] = static_cast<double> (notes);
}
BENCHMARK (generate)
    ->ArgNames ({ "source", "mode", "feel", "logic" })
    ->Args ({ 0, CreateMode::Arp, RhythmFeel::FollowSource, EnsembleLogic::Interlock })
    ->Args ({ 0, CreateMode::Arp, RhythmFeel::Euclidean, EnsembleLogic::Interlock })
    ->Args ({ 0, CreateMode::Pad, RhythmFeel::Euclidean, EnsembleLogic::Interlock })
    ->Args ({ 1, CreateMode::Arp, RhythmFeel::FollowSource, EnsembleLogic::Interlock })
    ->Args ({ 1, CreateMode::Arp, RhythmFeel::Euclidean, EnsembleLogic::Interlock })
    ->Args ({ 1, CreateMode::Line, RhythmFeel::Euclidean, EnsembleLogic::Counterpoint })
    ->Args ({ 1, CreateMode::Pad, RhythmFeel::Euclidean, EnsembleLogic::Interlock })
    ->Args ({ 1, CreateMode::Pad, RhythmFeel::FollowSource, EnsembleLogic::Layer })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

// Args: source, role (-1 for every unlocked role). Varies an Arp result of the
// Euclidean feel, the one with the most notes.
void variate (benchmark::State& state)
{
    const auto intent = intentFor (CreateMode::Arp, RhythmFeel::Euclidean, EnsembleLogic::Interlock);
    auto session = withResult (sessionFor (state.range (0)), intent);
    auto varied = intent;
    varied.distance = 0.6f;
    varied.dimensions = { true, true, true, true };
    const int role = static_cast<int> (state.range (1));
    for (auto _ : state)
        benchmark::DoNotOptimize (composeEnsemble (session, varied, Operation::Variate, {}, role).id);
}
BENCHMARK (variate)
    ->ArgNames ({ "source", "role" })
    ->Args ({ 0, -1 })
    ->Args ({ 1, -1 })
    ->Args ({ 1, 1 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

// The longest stretch between two polls of the cancellation test (or from the
// start to the first poll): how late a cancel can be seen. Args: source,
// operation (0 Generate, 1 Variate), feel, mode.
void cancelPollGap (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto& base = sessionFor (state.range (0));
    const auto intent =
        intentFor (static_cast<int> (state.range (3)), static_cast<int> (state.range (2)), EnsembleLogic::Interlock);
    const bool vary = state.range (1) != 0;
    const auto session = vary ? withResult (base, intent) : base;
    auto request = intent;
    request.distance = 0.6f;
    request.dimensions = { true, true, true, true };

    double worstMs = 0.0;
    std::size_t polls = 0;
    for (auto _ : state)
    {
        auto last = Clock::now();
        const CancelTest test = [&]
        {
            const auto now = Clock::now();
            worstMs = std::max (worstMs, std::chrono::duration<double, std::milli> (now - last).count());
            last = now;
            ++polls;
            return false;
        };
        benchmark::DoNotOptimize (
            composeEnsemble (session, request, vary ? Operation::Variate : Operation::Generate, test, -1).id);
        worstMs = std::max (worstMs, std::chrono::duration<double, std::milli> (Clock::now() - last).count());
    }
    state.counters["worstGapMs"] = worstMs;
    state.counters["polls"] = benchmark::Counter (static_cast<double> (polls), benchmark::Counter::kAvgIterations);
}
BENCHMARK (cancelPollGap)
    ->ArgNames ({ "source", "variate", "feel", "mode" })
    ->Args ({ 1, 0, RhythmFeel::Euclidean, CreateMode::Arp })
    ->Args ({ 1, 0, RhythmFeel::Euclidean, CreateMode::Pad })
    ->Args ({ 1, 1, RhythmFeel::Euclidean, CreateMode::Arp })
    ->Args ({ 0, 1, RhythmFeel::FollowSource, CreateMode::Arp })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (1);
} // namespace
