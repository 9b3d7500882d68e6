// The editor's two costs a user feels: a full repaint of the window showing a
// large result, and opening the window.
//     build/bench/editor/quorelle_editor_bench

#include "ui/editor/QuorelleEditor.h"

#include "LargeResult.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

using namespace quorelle;

using bench::largeResult;
using bench::resultNotes;

const juce::StringArray noteViews { "overview", "roleCards[0].lane", "roleCards[1].lane", "roleCards[2].lane" };

void paintWindow (QuorelleEditor& editor, juce::Image& image)
{
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    benchmark::DoNotOptimize (image.getPixelAt (600, 400));
}

juce::Image windowImage (const QuorelleEditor& editor)
{
    return { juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true };
}

// Construction of the window up to its first complete picture.
void openAndPaint (benchmark::State& state)
{
    QuorelleProcessor processor;
    for (auto _ : state)
    {
        QuorelleEditor editor (processor);
        auto image = windowImage (editor);
        paintWindow (editor, image);
    }
}

// Repeated full paints of one window, showing a large result or none; with
// `notesChanged` the note views are redrawn each time, as after a new snapshot
// or while a playhead moves over them.
void repaintWindow (benchmark::State& state, bool withResult, bool notesChanged)
{
    QuorelleProcessor processor;
    QuorelleEditor editor (processor);
    if (withResult)
        editor.showSnapshot (largeResult (processor.controller.currentRevision()), 0);
    auto image = windowImage (editor);
    for (auto _ : state)
    {
        if (notesChanged)
            for (const auto& name : noteViews)
                editor.findControl (name)->repaint();
        paintWindow (editor, image);
    }
}

// The first window of a process also decodes the shared artwork; it must run
// before anything else here builds a theme.
void openingTheFirstEditor (benchmark::State& state)
{
    openAndPaint (state);
}
BENCHMARK (openingTheFirstEditor)->Iterations (1)->Unit (benchmark::kMillisecond);

void fullPaintOfALargeResult (benchmark::State& state)
{
    repaintWindow (state, true, false);
    state.counters["notes"] = resultNotes;
}
BENCHMARK (fullPaintOfALargeResult)->Unit (benchmark::kMillisecond);

void fullPaintAfterTheNotesChanged (benchmark::State& state)
{
    repaintWindow (state, true, true);
}
BENCHMARK (fullPaintAfterTheNotesChanged)->Unit (benchmark::kMillisecond);

// Where the time of a large result goes: the overview and the three lanes alone.
void paintOfTheNoteViews (benchmark::State& state)
{
    QuorelleProcessor processor;
    QuorelleEditor editor (processor);
    editor.showSnapshot (largeResult (processor.controller.currentRevision()), 0);
    juce::Image image (juce::Image::ARGB, 840, 88, true);
    for (auto _ : state)
        for (const auto& name : noteViews)
        {
            juce::Graphics g (image);
            editor.findControl (name)->paintEntireComponent (g, true);
        }
}
BENCHMARK (paintOfTheNoteViews)->Unit (benchmark::kMillisecond);

// The window without a result: what the knobs, faders and frames cost alone.
void fullPaintWithoutResult (benchmark::State& state)
{
    repaintWindow (state, false, false);
}
BENCHMARK (fullPaintWithoutResult)->Unit (benchmark::kMillisecond);

void openingTheEditor (benchmark::State& state)
{
    openAndPaint (state);
}
BENCHMARK (openingTheEditor)->Unit (benchmark::kMillisecond);

} // namespace
