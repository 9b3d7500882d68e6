// The workspace's cost per snapshot: the editor hands it every new snapshot,
// and each one rebuilds the rows and the whole details text. Measured on the
// DETAILS tab (the longest text: the event table of up to 768 notes) and on
// SOURCES, with the largest session: 16 sources, 16 saved ideas and a result
// of three roles far past the table's 256 notes each.
//     build/bench/editor/quorelle_editor_bench --benchmark_filter=Workspace

#include "ui/workspace/Workspace.h"

#include "support/SourceFixtures.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace quorelle;

SessionSnapshot largestWorkspaceSession()
{
    SessionState state;
    for (int i = 0; i < 16; ++i)
    {
        Source source;
        source.name = "Stem " + juce::String (i + 1) + ".wav";
        source.path = "/music/project/" + source.name;
        source.kind = audioSourceKind;
        source.length = 983040;
        source.sampleRate = 48000.0;
        source.hash = juce::String::repeatedString ("e3", 32);
        state.sources.push_back (source);
    }
    state.composition.voiceCount = 3;
    for (std::size_t role = 0; role < 3; ++role)
    {
        state.composition.roles[role].name = "Role " + juce::String (static_cast<int> (role) + 1);
        state.composition.roles[role].notes = test::evenNotes (2730, 360, 240, 48 + 12 * static_cast<int> (role));
    }
    state.composition.id = "0123456789abcdef01234567";
    state.hasResult = true;
    state.candidates.assign (16, state.composition);
    state.selectedCandidate = 15;

    SessionSnapshot snapshot;
    snapshot.state = std::make_shared<const SessionState> (std::move (state));
    return snapshot;
}

void workspaceUpdate (benchmark::State& run)
{
    QuorelleProcessor processor;
    ui::Theme theme;
    ui::Workspace workspace (processor, theme);
    workspace.setBounds (0, 0, 1180, 820);
    workspace.selectTab (static_cast<int> (run.range (0)));
    const auto snapshot = largestWorkspaceSession();
    for (auto _ : run)
    {
        workspace.update (snapshot);
        benchmark::DoNotOptimize (workspace.detailsEditor.getTotalNumChars());
    }
}
BENCHMARK (workspaceUpdate)->Name ("WorkspaceUpdate/tab")->Arg (0)->Arg (3)->Unit (benchmark::kMillisecond);

} // namespace
