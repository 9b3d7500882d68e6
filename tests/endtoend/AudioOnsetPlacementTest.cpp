// Audio onsets of known time, through import, analysis and report: the onset
// evidence of drums, bass, piano and a mix lands on the notes that made it.

#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/import/SourceImport.h"
#include "engine/timeline/Timebase.h"
#include "session/ReproducibilityReport.h"
#include "support/AudioFixtures.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quorelle
{
namespace
{
using test::Strike;

constexpr double bpm = 120.0;
constexpr double secondsPerBeat = 60.0 / bpm;
constexpr double ticksPerSecond = bpm / 60.0 * static_cast<double> (ticksPerQuarter);
constexpr double secondsPerCell = 4.0 * secondsPerBeat / gridCellsPerBar; // 20.8 ms
// A bar of silence, then the bars that play: an onset needs frames before it.
constexpr int firstPlayedBar = 1;
constexpr int playedBars = 4;
// How close onset evidence lands to its note: within 30 ms amid sound; a rise
// out of silence is divided by almost no level and so peaks up to 60 ms early.
constexpr double amidSoundSeconds = 0.03;
constexpr double outOfSilenceSeconds = 0.06;

struct Beat
{
    double beat; // in the bar, in quarters
    Strike kind;
    int pitch;
};

struct FamilyCase
{
    std::string family;
    std::vector<Beat> bar; // played in every bar
    double reachSeconds;   // after the first note
};

// Drum hits die away within 60 ms, so each one rises out of silence.
const std::vector<FamilyCase> familyCases {
    { "drums",
      { { 0.0, Strike::drum, 0 },
        { 1.0, Strike::drum, 0 },
        { 1.75, Strike::drum, 0 },
        { 2.5, Strike::drum, 0 },
        { 3.0, Strike::drum, 0 } },
      outOfSilenceSeconds },
    { "bass",
      { { 0.0, Strike::bass, 36 }, { 1.5, Strike::bass, 43 }, { 2.0, Strike::bass, 41 }, { 3.5, Strike::bass, 38 } },
      amidSoundSeconds },
    { "piano",
      { { 0.0, Strike::piano, 60 },
        { 0.0, Strike::piano, 64 },
        { 1.0, Strike::piano, 67 },
        { 2.25, Strike::piano, 72 },
        { 3.0, Strike::piano, 64 } },
      amidSoundSeconds },
    { "mix",
      { { 0.0, Strike::drum, 0 },
        { 0.0, Strike::bass, 36 },
        { 1.0, Strike::piano, 67 },
        { 1.5, Strike::bass, 43 },
        { 2.0, Strike::drum, 0 },
        { 2.5, Strike::piano, 72 },
        { 3.0, Strike::bass, 41 },
        { 3.5, Strike::piano, 64 } },
      amidSoundSeconds },
};

struct Played
{
    Source audio;
    std::vector<double> noteSeconds; // distinct, ascending
};

Played play (const FamilyCase& c)
{
    std::vector<test::StruckNote> notes;
    Played played;
    for (int bar = firstPlayedBar; bar < firstPlayedBar + playedBars; ++bar)
        for (const auto& beat : c.bar)
        {
            const auto seconds = (bar * 4 + beat.beat) * secondsPerBeat;
            notes.push_back ({ seconds, beat.kind, beat.pitch });
            played.noteSeconds.push_back (seconds);
        }
    auto& times = played.noteSeconds;
    std::sort (times.begin(), times.end());
    times.erase (std::unique (times.begin(), times.end()), times.end());
    // Half a bar after the last bar lets its notes ring out.
    const test::ScratchFolder folder;
    const auto pcm = test::struckNotes (notes, ((firstPlayedBar + playedBars) * 4 + 2) * secondsPerBeat, 22050.0);
    played.audio = importSource (folder.write (c.family + ".wav", test::wavBytes (pcm, 24)), bpm, {});
    return played;
}

// Whether a moment (or the span of a grid cell, `from` to `to` seconds)
// lies within reach of a note: the first note rises out of silence.
bool nearANote (double from, double to, const Played& played, const FamilyCase& c)
{
    for (std::size_t i = 0; i < played.noteSeconds.size(); ++i)
    {
        const auto note = played.noteSeconds[i];
        const auto distance = note < from ? from - note : (note > to ? note - to : 0.0);
        if (distance <= (i == 0 ? outOfSilenceSeconds : c.reachSeconds) + 1e-9)
            return true;
    }
    return false;
}

TEST (AudioOnsetPlacement, EveryBarsStrongestOnsetCellLiesAtANote)
{
    for (const auto& c : familyCases)
    {
        SCOPED_TRACE (c.family);
        const auto played = play (c);
        const auto dna = analyseTrackDna ({ played.audio }, 0.0, -1);
        ASSERT_GE (dna.bars.size(), static_cast<std::size_t> (firstPlayedBar + playedBars));
        for (int b = firstPlayedBar; b < firstPlayedBar + playedBars; ++b)
        {
            const auto& bar = dna.bars[static_cast<std::size_t> (b)];
            const auto cell = std::max_element (bar.onsetGrid.begin(), bar.onsetGrid.end()) - bar.onsetGrid.begin();
            const auto from = static_cast<double> (bar.start) / ticksPerSecond + cell * secondsPerCell;
            EXPECT_TRUE (nearANote (from, from + secondsPerCell, played, c)) << "bar " << b << ", cell " << cell;
        }
    }
}

TEST (AudioOnsetPlacement, TheSourcesOnsetHistogramPeaksAtANote)
{
    for (const auto& c : familyCases)
    {
        SCOPED_TRACE (c.family);
        const auto played = play (c);
        const auto& onsets = played.audio.onsets;
        const auto cell = std::max_element (onsets.begin(), onsets.end()) - onsets.begin();
        // The histogram folds every bar onto one: that cell in the second played bar.
        const auto from = (firstPlayedBar + 1) * 4 * secondsPerBeat + cell * secondsPerCell;
        EXPECT_TRUE (nearANote (from, from + secondsPerCell, played, c)) << "cell " << cell;
    }
}

TEST (AudioOnsetPlacement, TheReportsOnsetGridHasAnOnsetAtEveryNote)
{
    for (const auto& c : familyCases)
    {
        SCOPED_TRACE (c.family);
        const auto played = play (c);
        SessionState state;
        state.sources = { played.audio };
        state.analysis = analyseTrackDna (state.sources, 0.0, -1);
        const auto report = writeTrackDnaReport (state);
        std::vector<double> reported;
        for (const auto& tick : *report["onset_grid"].getArray())
            reported.push_back (static_cast<double> (static_cast<juce::int64> (tick)) / ticksPerSecond);
        ASSERT_FALSE (reported.empty());
        for (std::size_t i = 0; i < played.noteSeconds.size(); ++i)
        {
            const auto note = played.noteSeconds[i];
            const auto nearest =
                *std::min_element (reported.begin(), reported.end(),
                                   [note] (double a, double b) { return std::abs (a - note) < std::abs (b - note); });
            EXPECT_LE (std::abs (nearest - note), (i == 0 ? outOfSilenceSeconds : c.reachSeconds) + 1e-9)
                << "note at " << note << " s, nearest onset at " << nearest << " s";
        }
    }
}

} // namespace
} // namespace quorelle
