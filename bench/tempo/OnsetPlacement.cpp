// Renders pieces of known note times per family (drums, bass, piano, mixes and
// isolated hits), imports each at its true tempo and prints where the engine
// places their onsets: the median lag of the onset peaks to the notes as the
// reproducibility report's onset grid places them (and, for comparison, at the
// start of each peak's window and from aubioonset on the same renders), how
// many bars have their strongest onset cell on a note, where the source's
// onset histogram peaks against the notes, and how often the parts composed
// from the render's MIDI and from its audio start on a source onset. A
// measurement program, run by hand; it takes a few minutes:
//
//   quorelle_onset_placement [--threads N] [--no-aubio] [--no-compose] [--cases FILE.tsv]
//
// Every piece comes from a fixed seed, so two builds read the same audio.

#include "PieceRenders.h"

#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/compose/CandidateSearch.h"
#include "engine/features/FramePlacement.h"
#include "engine/features/SourceOnsets.h"
#include "engine/import/SourceImport.h"
#include "engine/timeline/Timebase.h"
#include "engine/timeline/Timeline.h"
#include "session/ReproducibilityReport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace quorelle::pieces;

constexpr int searchMs = 250;              // the lags tried, each way
constexpr int kernelMs = 10;               // a peak this close to a shifted note lines up with it
constexpr double matchSeconds = 0.05;      // a peak further than this from every shifted note is not counted
constexpr double sameOnsetSeconds = 0.02;  // notes this close sound as one onset
constexpr std::int64_t onSourceTicks = 60; // a part note this close to a source note starts on it
constexpr float peakThreshold = 0.08f;     // as the engine counts onset peaks
constexpr int cellsPerBar = quorelle::gridCellsPerBar;

// One hit every bar of four beats at 60 BPM, somewhere in its middle, cycling
// through the voices: onsets far apart from each other.
void isolatedHits (int bar, std::mt19937_64& random, std::vector<Hit>& hits)
{
    const Voice voices[] = { Voice::kick, Voice::snare, Voice::hat, Voice::openHat, Voice::piano, Voice::bass };
    const auto voice = voices[bar % 6];
    const int pitches[] = { 60, 64, 67, 72, 76 };
    const auto pitch = voice == Voice::bass ? 36 + bar % 12 : pitches[bar % 5];
    hits.push_back ({ 1.0 + 2.0 * uniform (random), voice, pitch, 1.0, 0.8 });
}

const Pattern isolatedPattern { "isolated", 8, false, isolatedHits };

struct Family
{
    const char* name;
    std::vector<const char*> patterns;
    HitFilter keep;
};

bool pitchedAs (const Hit& hit, Voice voice)
{
    return hit.voice == voice;
}

const std::vector<Family>& families()
{
    static const std::vector<Family> all {
        { "drums", { "rock", "four", "break", "halftime", "shuffle", "waltz" }, {} },
        { "bass",
          { "pianochords", "pianoarp", "ballad", "pianowaltz", "jigmix", "busymix" },
          [] (const Hit& hit) { return pitchedAs (hit, Voice::bass); } },
        { "piano",
          { "pianochords", "pianoarp", "pianoswing", "pianowaltz", "ballad" },
          [] (const Hit& hit) { return pitchedAs (hit, Voice::piano); } },
        { "mixes", { "rockmix", "swingmix", "jigmix", "busymix" }, {} },
        { "isolated", { "isolated" }, {} },
    };
    return all;
}

const Pattern* patternNamed (const std::string& name)
{
    if (name == isolatedPattern.name)
        return &isolatedPattern;
    for (const auto& pattern : patterns)
        if (name == pattern.name)
            return &pattern;
    return nullptr;
}

struct PieceCase
{
    Case piece;
    const Family* family;
};

// Every family's patterns at one length per analysis hop (512, 1024, 2048
// samples), at tempos spread over 90..150 BPM (isolated hits at 60 BPM).
std::vector<PieceCase> evaluationSet()
{
    std::vector<PieceCase> cases;
    std::mt19937_64 random (20250611);
    int n = 0;
    for (const auto& family : families())
        for (const auto* name : family.patterns)
            for (const auto seconds : { 40.0, 120.0, 200.0 })
                for (int take = 0; take < (patternNamed (name) == &isolatedPattern ? 4 : 1); ++take)
                {
                    const auto* pattern = patternNamed (name);
                    const auto isolated = pattern == &isolatedPattern;
                    const auto bpm = isolated ? 60.0 : 90.0 + 60.0 * uniform (random);
                    const auto length = seconds + 5.0 * uniform (random);
                    const auto seed = random();
                    cases.push_back (
                        { { std::string (family.name) + "-" + std::to_string (n++), pattern, bpm, length, 0.0, seed },
                          &family });
                }
    return cases;
}

// A moment of onset evidence and its weight.
struct Event
{
    double seconds;
    double weight;
};

// The onsets of the notes that sound, ascending; notes that start together
// count as one onset carrying their summed level.
std::vector<Event> noteOnsets (const PieceCase& c)
{
    std::mt19937_64 random (c.piece.seed);
    std::vector<Event> hits;
    for (const auto& played : performance (c.piece, random))
        if (! c.family->keep || c.family->keep (played.hit))
            hits.push_back ({ played.seconds, played.hit.level });
    std::sort (hits.begin(), hits.end(), [] (const Event& a, const Event& b) { return a.seconds < b.seconds; });
    std::vector<Event> onsets;
    for (const auto& hit : hits)
        if (! onsets.empty() && hit.seconds - onsets.back().seconds <= sameOnsetSeconds)
            onsets.back().weight += hit.weight;
        else
            onsets.push_back (hit);
    return onsets;
}

// The shift (in ms) at which the peaks, weighted by their strength, line up
// best with the notes weighted by their level. Notes on a regular grid line up
// at every grid step; the weights tell the accented notes from the others.
int bestLagMs (const std::vector<Event>& peaks, const std::vector<Event>& notes)
{
    std::vector<double> score (2 * searchMs + 1, 0.0);
    const auto reach = (searchMs + kernelMs) / 1000.0;
    for (const auto& peak : peaks)
    {
        auto n = std::lower_bound (notes.begin(), notes.end(), peak.seconds - reach,
                                   [] (const Event& e, double t) { return e.seconds < t; });
        for (; n != notes.end() && n->seconds <= peak.seconds + reach; ++n)
        {
            const auto lag = static_cast<int> (std::lround (1000.0 * (peak.seconds - n->seconds)));
            for (auto d = std::max (lag - kernelMs, -searchMs); d <= std::min (lag + kernelMs, searchMs); ++d)
                score[static_cast<std::size_t> (d + searchMs)] += peak.weight * n->weight;
        }
    }
    return static_cast<int> (std::max_element (score.begin(), score.end()) - score.begin()) - searchMs;
}

// Each peak's lag to the note it belongs to: the nearest note once the piece's
// best shift is taken away, when it lies within reach.
void addLags (const std::vector<Event>& peaks, const std::vector<Event>& notes, std::vector<double>& lags)
{
    if (peaks.empty() || notes.empty())
        return;
    const auto shift = bestLagMs (peaks, notes) / 1000.0;
    for (const auto& peak : peaks)
    {
        const auto t = peak.seconds - shift;
        const auto after = std::lower_bound (notes.begin(), notes.end(), t,
                                             [] (const Event& e, double time) { return e.seconds < time; });
        double nearest = 1e9;
        if (after != notes.end())
            nearest = after->seconds;
        if (after != notes.begin() && std::abs (t - (after - 1)->seconds) < std::abs (t - nearest))
            nearest = (after - 1)->seconds;
        if (std::abs (t - nearest) <= matchSeconds)
            lags.push_back (peak.seconds - nearest);
    }
}

double median (std::vector<double> values)
{
    if (values.empty())
        return std::nan ("");
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

// Notes of composed parts, and how many of them start on a source note.
struct PartCount
{
    int notes = 0;
    int onSource = 0;

    void add (const PartCount& other)
    {
        notes += other.notes;
        onSource += other.onSource;
    }
};

struct Reading
{
    int hop = 0;
    std::vector<double> engineLags; // the onset peaks where the engine places them
    std::vector<double> startLags;  // the same peaks at the start of their window
    std::vector<double> aubioLags;
    int gridMismatches = 0; // report onset ticks not where the engine places the peaks
    int bars = 0, strongestOnNote = 0, strongestNearNote = 0;
    std::vector<double> strongestCellOffsets;
    int histogramLagCells = 0;
    bool histogramPeakOnNote = false;
    PartCount midiParts, audioParts, exactParts; // exact: audio with the notes' evidence
    std::string failure;
};

// The onset peaks of an audio source as the engine counts them, weighted by
// their strength, placed where the engine places them or at their window's
// start. A fresh import reads its peaks at the short hop at every length.
std::vector<Event> onsetPeaks (const quorelle::Source& source, bool placed)
{
    std::vector<Event> peaks;
    const auto delay = placed ? 0.0 : quorelle::evidenceDelaySeconds (quorelle::shortHopSamples);
    for (const auto& peak : quorelle::onsetPeaksOf (source, peakThreshold))
        peaks.push_back ({ peak.seconds - delay, peak.strength });
    return peaks;
}

// How many ticks of the report's onset grid differ from the placed peaks.
int reportGridMismatches (const quorelle::SessionState& session, const std::vector<Event>& peaks)
{
    const auto& analysis = session.analysis;
    std::vector<std::int64_t> placed;
    for (const auto& peak : peaks)
        placed.push_back (quorelle::ticksAfterSeconds (peak.seconds, 0, analysis.tempoMap, analysis.bpm));
    std::sort (placed.begin(), placed.end());
    placed.erase (std::unique (placed.begin(), placed.end()), placed.end());
    const auto report = quorelle::writeTrackDnaReport (session);
    std::vector<std::int64_t> reported;
    for (const auto& tick : *report["onset_grid"].getArray())
        reported.push_back (static_cast<juce::int64> (tick));
    int mismatches =
        static_cast<int> (std::max (placed.size(), reported.size()) - std::min (placed.size(), reported.size()));
    for (std::size_t i = 0; i < std::min (placed.size(), reported.size()); ++i)
        mismatches += placed[i] != reported[i];
    return mismatches;
}

std::vector<Event> aubioOnsets (const juce::File& file)
{
    std::vector<Event> onsets;
    const auto command = "aubioonset -i '" + file.getFullPathName().toStdString() + "' 2>/dev/null";
    auto* pipe = popen (command.c_str(), "r");
    if (pipe == nullptr)
        return onsets;
    double t = 0.0;
    while (std::fscanf (pipe, "%lf", &t) == 1)
        onsets.push_back ({ t, 1.0 });
    pclose (pipe);
    return onsets;
}

// Whether each bar's strongest onset cell holds a note, and how many cells it
// lies from the nearest note (in this bar or a neighbour).
void readBarGrid (const quorelle::TrackDna& dna, const std::vector<std::int64_t>& noteTicks, Reading& r)
{
    for (const auto& bar : dna.bars)
    {
        const auto strongest = std::max_element (bar.onsetGrid.begin(), bar.onsetGrid.end());
        if (*strongest <= 0.0f || noteTicks.empty())
            continue;
        const auto cellTicks = static_cast<double> (bar.beats * bar.ticksPerBeat) / cellsPerBar;
        const auto cell = static_cast<int> (strongest - bar.onsetGrid.begin());
        const auto cellOf = [&] (std::int64_t tick)
        { return static_cast<int> (std::floor (static_cast<double> (tick - bar.start) / cellTicks)); };
        const auto from = bar.start + static_cast<std::int64_t> (std::floor (cell * cellTicks));
        const auto after = std::lower_bound (noteTicks.begin(), noteTicks.end(), from);
        int nearest = 1 << 20;
        if (after != noteTicks.end())
            nearest = cell - cellOf (*after);
        if (after != noteTicks.begin() && std::abs (cell - cellOf (*(after - 1))) < std::abs (nearest))
            nearest = cell - cellOf (*(after - 1));
        ++r.bars;
        r.strongestOnNote += nearest == 0;
        r.strongestNearNote += std::abs (nearest) <= 1;
        r.strongestCellOffsets.push_back (nearest);
    }
}

// The shift (in cells, -24..24) that best lays the source's onset histogram
// over the notes' histogram, and whether its strongest cell holds a note.
void readHistogram (const quorelle::Source& source, const std::vector<std::int64_t>& noteTicks, Reading& r)
{
    std::array<double, cellsPerBar> notes {};
    for (const auto tick : noteTicks)
        notes[static_cast<std::size_t> (quorelle::gridCellOf (tick))] += 1.0;
    double best = -1.0;
    for (int lag = -24; lag <= 24; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i < cellsPerBar; ++i)
            sum += source.onsets[static_cast<std::size_t> (i)] *
                   notes[static_cast<std::size_t> (((i - lag) % cellsPerBar + cellsPerBar) % cellsPerBar)];
        if (sum > best)
        {
            best = sum;
            r.histogramLagCells = lag;
        }
    }
    const auto peak = std::max_element (source.onsets.begin(), source.onsets.end()) - source.onsets.begin();
    r.histogramPeakOnNote = notes[static_cast<std::size_t> (peak)] > 0.0;
}

quorelle::SessionState analysedSession (const quorelle::Source& source)
{
    quorelle::SessionState session;
    session.sources = { source };
    session.analysis = quorelle::analyseTrackDna (session.sources, 0.0, -1);
    // Drums alone have no pitch centre: the user would confirm one.
    if (session.analysis.tonic < 0)
        session.analysis = quorelle::analyseTrackDna (session.sources, 0.0, 0);
    return session;
}

// The audio's analysis with the notes' own onsets and percussive hits in its
// bar grids, as a MIDI source fills them: what the composer would see from
// audio if the evidence were exact.
quorelle::SessionState withNotesEvidence (quorelle::SessionState session, const quorelle::Source& midi)
{
    auto& bars = session.analysis.bars;
    for (auto& bar : bars)
    {
        bar.onsetGrid.fill (0.0f);
        bar.percussiveGrid.fill (0.0f);
    }
    for (const auto& note : midi.notes)
    {
        const auto after = std::upper_bound (bars.begin(), bars.end(), note.start,
                                             [] (std::int64_t t, const quorelle::Bar& bar) { return t < bar.start; });
        if (after == bars.begin())
            continue;
        auto& bar = *(after - 1);
        const auto span = static_cast<std::int64_t> (bar.beats) * bar.ticksPerBeat;
        const auto cell = static_cast<std::size_t> (
            std::clamp<std::int64_t> ((note.start - bar.start) * cellsPerBar / span, 0, cellsPerBar - 1));
        const auto level = static_cast<float> (note.velocity / 127.0);
        bar.onsetGrid[cell] += level;
        if (note.channel == 10 || note.pitch < 45)
            bar.percussiveGrid[cell] += level;
    }
    for (auto& bar : bars)
        for (auto* grid : { &bar.onsetGrid, &bar.percussiveGrid })
        {
            const auto largest = *std::max_element (grid->begin(), grid->end());
            if (largest > 0.0f)
                for (auto& cell : *grid)
                    cell /= largest;
        }
    return session;
}

// Composes three parts under each logic that places its steps away from the
// source's onsets, and counts the part notes that start on a source note.
PartCount partsOnSource (const quorelle::SessionState& session, const std::vector<std::int64_t>& noteTicks)
{
    PartCount count;
    for (const auto logic : { quorelle::EnsembleLogic::Interlock, quorelle::EnsembleLogic::Counterpoint,
                              quorelle::EnsembleLogic::CallAndResponse })
    {
        quorelle::Intent intent;
        intent.voices = 3;
        intent.ensembleLogic = logic;
        const auto composition = quorelle::composeEnsemble (session, intent, quorelle::Operation::Generate, {}, -1);
        for (int role = 0; role < composition.voiceCount; ++role)
            for (const auto& note : composition.roles[static_cast<std::size_t> (role)].notes)
            {
                ++count.notes;
                const auto after = std::lower_bound (noteTicks.begin(), noteTicks.end(), note.start - onSourceTicks);
                count.onSource += after != noteTicks.end() && *after <= note.start + onSourceTicks;
            }
    }
    return count;
}

struct Options
{
    int threads = 3;
    bool aubio = true;
    bool compose = true;
    std::string casesPath;
};

Reading read (const PieceCase& c, const juce::File& folder, const Options& options)
{
    Reading r;
    r.hop = c.piece.seconds > 180.0 ? 2048 : c.piece.seconds > 90.0 ? 1024 : 512;
    const auto onsets = noteOnsets (c);
    const auto midi = midiOf (c.piece, c.family->keep);
    std::vector<std::int64_t> noteTicks;
    for (const auto& note : midi.notes)
        noteTicks.push_back (note.start);
    std::sort (noteTicks.begin(), noteTicks.end());

    const auto file = writeWav (folder, c.piece, c.family->keep);
    try
    {
        quorelle::SessionState session;
        session.sources = { quorelle::importSource (file, c.piece.bpm, {}) };
        session.analysis = quorelle::analyseTrackDna (session.sources, 0.0, -1);
        const auto& audio = session.sources.front();
        const auto peaks = onsetPeaks (audio, true);
        r.gridMismatches = reportGridMismatches (session, peaks);
        addLags (peaks, onsets, r.engineLags);
        addLags (onsetPeaks (audio, false), onsets, r.startLags);
        readBarGrid (session.analysis, noteTicks, r);
        readHistogram (audio, noteTicks, r);
        if (options.aubio)
            addLags (aubioOnsets (file), onsets, r.aubioLags);
        if (options.compose)
        {
            r.midiParts = partsOnSource (analysedSession (midi), noteTicks);
            const auto audioSession = analysedSession (audio);
            r.audioParts = partsOnSource (audioSession, noteTicks);
            r.exactParts = partsOnSource (withNotesEvidence (audioSession, midi), noteTicks);
        }
    }
    catch (const std::exception& e)
    {
        r.failure = e.what();
    }
    file.deleteFile();
    return r;
}

struct Tally
{
    int files = 0, failed = 0;
    std::vector<double> engine, start, aubio, cellOffsets;
    std::map<int, std::vector<double>> engineByHop, startByHop;
    int gridMismatches = 0;
    int bars = 0, onNote = 0, nearNote = 0;
    std::vector<double> histogramLags;
    int histogramOnNote = 0;
    PartCount midiParts, audioParts, exactParts;

    void add (const Reading& r)
    {
        ++files;
        if (! r.failure.empty())
        {
            ++failed;
            return;
        }
        engine.insert (engine.end(), r.engineLags.begin(), r.engineLags.end());
        auto& byHop = engineByHop[r.hop];
        byHop.insert (byHop.end(), r.engineLags.begin(), r.engineLags.end());
        start.insert (start.end(), r.startLags.begin(), r.startLags.end());
        auto& startHop = startByHop[r.hop];
        startHop.insert (startHop.end(), r.startLags.begin(), r.startLags.end());
        gridMismatches += r.gridMismatches;
        aubio.insert (aubio.end(), r.aubioLags.begin(), r.aubioLags.end());
        cellOffsets.insert (cellOffsets.end(), r.strongestCellOffsets.begin(), r.strongestCellOffsets.end());
        bars += r.bars;
        onNote += r.strongestOnNote;
        nearNote += r.strongestNearNote;
        histogramLags.push_back (r.histogramLagCells);
        histogramOnNote += r.histogramPeakOnNote;
        midiParts.add (r.midiParts);
        audioParts.add (r.audioParts);
        exactParts.add (r.exactParts);
    }
};

double percent (int part, int whole)
{
    return whole == 0 ? std::nan ("") : 100.0 * part / whole;
}

double ms (double seconds)
{
    return 1000.0 * seconds;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc)
            options.threads = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--cases" && i + 1 < argc)
            options.casesPath = argv[++i];
        else if (arg == "--no-aubio")
            options.aubio = false;
        else if (arg == "--no-compose")
            options.compose = false;
    }

    const auto cases = evaluationSet();
    auto folder = juce::File::createTempFile ("quorelle-onset-set");
    folder.createDirectory();
    std::vector<Reading> readings (cases.size());
    std::atomic<std::size_t> next { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < options.threads; ++t)
        pool.emplace_back (
            [&]
            {
                for (auto i = next++; i < cases.size(); i = next++)
                    readings[i] = read (cases[i], folder, options);
            });
    for (auto& thread : pool)
        thread.join();
    folder.deleteRecursively();

    std::map<std::string, Tally> tallies;
    std::vector<std::string> order;
    for (const auto& family : families())
        order.push_back (family.name);
    order.push_back ("notes (no isolated)");
    order.push_back ("all");
    FILE* tsv = options.casesPath.empty() ? nullptr : std::fopen (options.casesPath.c_str(), "w");
    if (tsv != nullptr)
        std::fprintf (tsv, "case\tpattern\tbpm\tseconds\thop\tpeaks\tengineMs\tstartMs\taubioMs\tbars\tonNote\t"
                           "nearNote\thistogramLag\tmidiOn%%\taudioOn%%\tfailure\n");
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        const auto& r = readings[i];
        tallies[c.family->name].add (r);
        if (std::string (c.family->name) != "isolated")
            tallies["notes (no isolated)"].add (r);
        tallies["all"].add (r);
        if (tsv != nullptr)
            std::fprintf (tsv, "%s\t%s\t%.3f\t%.1f\t%d\t%zu\t%.1f\t%.1f\t%.1f\t%d\t%d\t%d\t%d\t%.1f\t%.1f\t%s\n",
                          c.piece.name.c_str(), c.piece.pattern->name, c.piece.bpm, c.piece.seconds, r.hop,
                          r.engineLags.size(), ms (median (r.engineLags)), ms (median (r.startLags)),
                          ms (median (r.aubioLags)), r.bars, r.strongestOnNote, r.strongestNearNote,
                          r.histogramLagCells, percent (r.midiParts.onSource, r.midiParts.notes),
                          percent (r.audioParts.onSource, r.audioParts.notes), r.failure.c_str());
    }
    if (tsv != nullptr)
        std::fclose (tsv);

    std::printf ("Median lag of the onset peaks to their notes (ms; negative = before the note): as the engine\n"
                 "places them, per analysis hop, at the start of their window, and aubioonset's onsets\n");
    std::printf ("%-20s %5s %6s %7s %7s %7s %7s %9s %7s %7s %7s %7s\n", "family", "files", "peaks", "engine", "hop512",
                 "hop1024", "hop2048", "win.start", "hop512", "hop1024", "hop2048", "aubio");
    for (const auto& name : order)
    {
        auto& t = tallies[name];
        std::printf ("%-20s %5d %6zu %7.1f %7.1f %7.1f %7.1f %9.1f %7.1f %7.1f %7.1f %7.1f", name.c_str(), t.files,
                     t.engine.size(), ms (median (t.engine)), ms (median (t.engineByHop[512])),
                     ms (median (t.engineByHop[1024])), ms (median (t.engineByHop[2048])), ms (median (t.start)),
                     ms (median (t.startByHop[512])), ms (median (t.startByHop[1024])),
                     ms (median (t.startByHop[2048])), ms (median (t.aubio)));
        if (t.failed > 0)
            std::printf ("  (%d failed)", t.failed);
        if (t.gridMismatches > 0)
            std::printf ("  (%d report onset ticks elsewhere)", t.gridMismatches);
        std::printf ("\n");
    }

    std::printf ("\nBar grid and onset histogram against the notes' cells (96 a bar)\n");
    std::printf ("%-20s %6s %9s %9s %12s %12s %11s\n", "family", "bars", "on note", "+-1 cell", "cell offset",
                 "hist. lag", "hist. peak");
    for (const auto& name : order)
    {
        auto& t = tallies[name];
        std::printf ("%-20s %6d %8.1f%% %8.1f%% %12.0f %12.0f %10.1f%%\n", name.c_str(), t.bars,
                     percent (t.onNote, t.bars), percent (t.nearNote, t.bars), median (t.cellOffsets),
                     median (t.histogramLags), percent (t.histogramOnNote, t.files - t.failed));
    }

    if (options.compose)
    {
        std::printf (
            "\nComposed parts (Interlock, Counterpoint, Call & Response; 3 voices) starting on a source note\n");
        std::printf ("%-20s %10s %9s %10s %9s %14s\n", "family", "MIDI notes", "on source", "audio notes", "on source",
                     "exact evidence");
        for (const auto& name : order)
        {
            auto& t = tallies[name];
            std::printf ("%-20s %10d %8.1f%% %10d %8.1f%% %13.1f%%\n", name.c_str(), t.midiParts.notes,
                         percent (t.midiParts.onSource, t.midiParts.notes), t.audioParts.notes,
                         percent (t.audioParts.onSource, t.audioParts.notes),
                         percent (t.exactParts.onSource, t.exactParts.notes));
        }
    }
    return 0;
}
