// The editor's 24 Hz poll while a large result is shown: a tick that finds no
// new revision (the common case, 24 times a second), and the rebuild of every
// text, lane and enabled state when a new snapshot arrives.
//     build/bench/editor/quorelle_editor_bench --benchmark_filter='Tick|rebuild'
// Painting is not part of either: the window paints later, and only what the
// tick invalidated (see the paint benchmarks).

#include "ui/editor/QuorelleEditor.h"

#include "LargeResult.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

using namespace quorelle;

// One timer tick as the timer runs it, with the ensemble preview playing: the
// refresh, the playheads moving one step, and the info-box check.
void timerTickWithoutNewRevision (benchmark::State& state)
{
    QuorelleProcessor processor;
    QuorelleEditor editor (processor);
    const auto snapshot = bench::largeResult (processor.controller.currentRevision());
    editor.showSnapshot (snapshot, 0);
    auto& exchange = processor.exchange;
    const auto length = snapshot.state->composition.length;
    exchange.publishedLength.store (length);
    exchange.previewPlaying.store (true);
    exchange.previewRole.store (-1);
    double tick = 0.0;
    for (auto _ : state)
    {
        tick = tick + 960.0 >= static_cast<double> (length) ? 0.0 : tick + 960.0;
        exchange.playTick.store (tick);
        editor.refresh();
        editor.movePlayheads();
        const auto modifiers = juce::ModifierKeys::getCurrentModifiers();
        editor.showControlInfo (modifiers.isShiftDown() || modifiers.isAltDown(),
                                editor.getContent().getMouseXYRelative());
    }
}
BENCHMARK (timerTickWithoutNewRevision)->Unit (benchmark::kMicrosecond);

// The rebuild on a new revision: the snapshot (whose state is shared, not
// copied) replaces the shown one and every control is filled from it.
void rebuildOnANewRevisionOfALargeResult (benchmark::State& state)
{
    QuorelleProcessor processor;
    QuorelleEditor editor (processor);
    const auto snapshot = bench::largeResult (processor.controller.currentRevision());
    for (auto _ : state)
        editor.showSnapshot (snapshot, 0);
    state.counters["notes"] = bench::resultNotes;
}
BENCHMARK (rebuildOnANewRevisionOfALargeResult)->Unit (benchmark::kMillisecond);

} // namespace
