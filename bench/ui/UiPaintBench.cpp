// How long the editor's components take to decode their artwork and to paint.
//
//     build/bench/ui/quorelle_ui_bench
//
// Paints go into an image at the editor's design size (scale 1) and at its
// largest (1770 wide, scale 1.5), as a window repaint would.

#include "ui/lanes/EnsembleOverview.h"
#include "ui/lanes/MidiLane.h"
#include "ui/sourcepanel/SourcePanel.h"
#include "ui/theme/Theme.h"
#include "ui/theme/PngDecoding.h"
#include "ui/theme/ThemeArtwork.h"

#include "QuorelleArtwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace
{

using namespace quorelle;
using namespace quorelle::ui;

constexpr std::int64_t barTicks = 3840;
constexpr int bars = 256;

std::vector<Bar> barGrid()
{
    // Bars are contiguous and non-overlapping: bar b spans [b * 3840, (b + 1) * 3840), so bar 2
    // covers ticks 7680 to 11520 and the last bar ends at 983040.
    std::vector<Bar> grid;
    for (int b = 0; b < bars; ++b)
    {
        Bar bar;
        bar.start = b * barTicks;
        bar.end = bar.start + barTicks;
        grid.push_back (bar);
    }
    return grid;
}

// 8192 notes over 256 bars, split over three roles, in note order.
std::array<std::vector<Note>, roleCount> threeRoles()
{
    std::array<std::vector<Note>, roleCount> roles;
    for (int i = 0; i < 8192; ++i)
    {
        // The multiplication is done in 64 bits before the division, which spaces the notes evenly
        // at 120 ticks apart; note 8191 starts at 982920. Each note lasts 300 ticks, so it
        // overlaps the next two notes.
        const auto start = static_cast<std::int64_t> (i) * bars * barTicks / 8192;
        // Notes go to the three roles in turn, by i % 3. The third and fourth values cycle through
        // 48..77 and 60..119.
        roles[static_cast<std::size_t> (i % 3)].push_back ({ start, start + 300, 48 + (i * 7) % 30, 60 + i % 60, 1 });
    }
    return roles;
}

// The role views of the editor at their design places: the overview and three lanes.
struct RoleViews : juce::Component
{
    RoleViews()
    {
        // The destructor detaches the theme again because members such as theme are destroyed only
        // after the destructor body has run.
        setLookAndFeel (&theme);
        setSize (1180, 300);
        const auto notes = threeRoles();
        // The overview and the lanes keep a pointer to grid. Grid is declared before them, so it
        // is destroyed after them and outlives both.
        overview.bars = &grid;
        overview.voiceCount = roleCount;
        overview.lengthTicks = bars * barTicks;
        overview.roleNotes = notes;
        overview.setBounds (308, 10, 840, 88);
        addAndMakeVisible (overview);
        for (int r = 0; r < roleCount; ++r)
        {
            auto& lane = lanes[static_cast<std::size_t> (r)];
            lane.roleIndex = r;
            lane.bars = &grid;
            lane.lengthTicks = bars * barTicks;
            lane.notes = notes[static_cast<std::size_t> (r)];
            // The three lanes sit at x = 32, 417 and 802. Each is 346 wide, so neighbouring lanes
            // are 39 apart.
            lane.setBounds (32 + 385 * r, 120, 346, 68);
            addAndMakeVisible (lane);
        }
    }
    ~RoleViews() override { setLookAndFeel (nullptr); }

    Theme theme;
    std::vector<Bar> grid = barGrid();
    EnsembleOverview overview;
    std::array<MidiLane, roleCount> lanes;
};

void paintAtScale (benchmark::State& state, juce::Component& component)
{
    // The benchmark argument is the target width, divided by the design width of 1180. Arg 1180
    // gives scale 1.0 and Arg 1770 gives scale 1.5.
    const auto scale = static_cast<float> (state.range (0)) / 1180.0f;
    for (auto _ : state)
    {
        auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
        // Reading one pixel uses the snapshot, so the snapshot cannot be optimised away.
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}

void decodeArtwork (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto artwork = decodeThemeArtwork();
        benchmark::DoNotOptimize (artwork.knobFilmstrip.getWidth());
    }
}
// One iteration each, and one benchmark per process (use --benchmark_filter):
// only the first decode in a process pays for fresh memory, which is what an
// opening editor pays; later iterations would reuse the freed pages.
BENCHMARK (decodeArtwork)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

// Each filmstrip alone through our decoder, and the knob through JUCE's loader.
void decodeKnobFilmstrip (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (
            decodePng (QuorelleArtwork::big_knob_png, static_cast<std::size_t> (QuorelleArtwork::big_knob_pngSize))
                .getWidth());
}
BENCHMARK (decodeKnobFilmstrip)->Unit (benchmark::kMillisecond)->Iterations (1);

void decodeFaderFilmstrip (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (decodePng (QuorelleArtwork::fader_horizontal_png,
                                             static_cast<std::size_t> (QuorelleArtwork::fader_horizontal_pngSize))
                                      .getWidth());
}
BENCHMARK (decodeFaderFilmstrip)->Unit (benchmark::kMillisecond)->Iterations (1);

void decodeKnobFilmstripWithJuce (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::ImageFileFormat::loadFrom (QuorelleArtwork::big_knob_png,
                                                                   static_cast<std::size_t> (QuorelleArtwork::big_knob_pngSize))
                                      .getWidth());
}
BENCHMARK (decodeKnobFilmstripWithJuce)->Unit (benchmark::kMillisecond)->Iterations (1);

void constructTheme (benchmark::State& state)
{
    // This call is made once, before the timed loop, so whatever its first call does is not
    // counted in the Theme construction times.
    sharedThemeArtwork();
    for (auto _ : state)
    {
        Theme theme;
        benchmark::DoNotOptimize (theme.logo.get());
    }
}
BENCHMARK (constructTheme)->Unit (benchmark::kMicrosecond);

void paintRoleViews8192Notes (benchmark::State& state)
{
    // The views are built outside paintAtScale's loop, so only the repeated snapshots are timed.
    RoleViews views;
    paintAtScale (state, views);
}
// There is one run for each width: design size and largest size.
BENCHMARK (paintRoleViews8192Notes)->Arg (1180)->Arg (1770)->Unit (benchmark::kMillisecond);

void paintSourcePanel (benchmark::State& state)
{
    SourcePanel panel;
    panel.setSize (1140, 120);
    panel.hasSource = panel.hasAudio = true;
    // The waveform is a sawtooth, i % 17 / 17, which rises from 0 to 16/17 and restarts every 17
    // points.
    for (std::size_t i = 0; i < panel.waveform.size(); ++i)
        panel.waveform[i] = static_cast<float> (i % 17) / 17.0f;
    panel.headline = "3 ALIGNED SOURCES";
    panel.infoLine = "drums.wav  /  bass.mid  /  keys.wav   [HPSS Audio DNA]";
    panel.keyText = "Key: A Minor (82%)";
    panel.playPosition = 0.4f;
    paintAtScale (state, panel);
}
BENCHMARK (paintSourcePanel)->Arg (1180)->Arg (1770)->Unit (benchmark::kMillisecond);

// Four knobs and the filmstrip fader: the macro box of the editor.
void paintMacroControls (benchmark::State& state)
{
    Theme theme;
    juce::Component box;
    // This look and feel is cleared again after painting, before theme goes out of scope. Sliders
    // are declared after box, so they are destroyed first.
    box.setLookAndFeel (&theme);
    box.setSize (1140, 126);
    std::vector<std::unique_ptr<juce::Slider>> sliders;
    for (int k = 0; k < 4; ++k)
    {
        sliders.push_back (std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag,
                                                           juce::Slider::TextBoxBelow));
        // The four knobs are at x = 112, 326, 540 and 754, each 98 by 110.
        sliders.back()->setBounds (112 + 214 * k, 8, 98, 110);
    }
    sliders.push_back (std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow));
    // The fifth slider is the only one that carries this property.
    sliders.back()->getProperties().set ("useFilmstrip", true);
    sliders.back()->setBounds (884, 26, 240, 44);
    for (auto& slider : sliders)
    {
        slider->setRange (0.0, 1.0);
        // dontSendNotification sets the value without calling any slider listeners.
        slider->setValue (0.6, juce::dontSendNotification);
        box.addAndMakeVisible (*slider);
    }
    paintAtScale (state, box);
    box.setLookAndFeel (nullptr);
}
BENCHMARK (paintMacroControls)->Arg (1180)->Arg (1770)->Unit (benchmark::kMillisecond);

} // namespace
