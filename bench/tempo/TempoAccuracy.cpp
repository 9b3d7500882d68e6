// Reads a set of rendered drum, piano and mixed pieces of known tempo, meter and
// swing through the whole import and analysis, and prints how many tempo
// estimates lie within 0.5 %, 1 % and 4 % of the truth (and of the truth, half
// or twice it), the swing read from the audio at the estimated and at the true
// tempo and from the same notes as a MIDI file, and how many grooves sit at
// the cap. Then every piece of a second set, rendered once for six minutes
// at several tempi, cut at lengths on both sides of each change of hop: how
// many of its readings lie within 0.5 % of the truth below and above 180 s,
// whether one piece reads the same tempo at every length, and every reading
// the loop rule moved. A measurement program, run by hand; it takes a few
// minutes:
//
//   quorelle_tempo_accuracy [--threads N] [--cases FILE.tsv] [--cuts FILE.tsv] [--only cuts|set]
//
// Every piece comes from a fixed seed, so two builds read the same audio.

#include "PieceRenders.h"

#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/features/OnsetEnvelope.h"
#include "engine/features/Spectra.h"
#include "engine/features/TempoEstimate.h"
#include "engine/import/AudioDecoding.h"
#include "engine/import/SourceImport.h"
#include "engine/support/SourceFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace quorelle::pieces;

// The piece cut to its own length.
juce::File writeCaseWav (const juce::File& folder, const Case& c)
{
    return writeSamples (folder, c.name, renderCase (c), c.seconds);
}

struct Reading
{
    double estimate = 0.0;
    double confidence = 0.0;
    double hostConfidence = 0.0; // with the true tempo given as the host's
    double swingEstimated = 0.0;
    double swingTrue = 0.0;
    double grooveTrue = 0.0;
    double swingMidi = 0.0;
    double grooveMidi = 0.0;
    double onsetLeadMs = 0.0; // how far the onset frames sit ahead of the beat
    double refined = 0.0;     // the estimate before the loop rule
    bool failed = false;
};

constexpr int loopBars[] = { 1, 2, 4, 8, 16, 32 };

// Whether a loop of 1..32 bars of 4/4 filling `seconds` has a tempo the loop
// rule could take (60..200 BPM).
bool loopTempoInRange (double seconds)
{
    for (const auto bars : loopBars)
    {
        const auto bpm = bars * 4.0 * 60.0 / seconds;
        if (bpm >= 60.0 && bpm <= 200.0)
            return true;
    }
    return false;
}

// The estimate of the file before the loop rule, from the pulse the import reads.
double refinedEstimate (const juce::File& file, const quorelle::Source& source)
{
    if (! loopTempoInRange (source.durationSeconds))
        return source.estimatedTempo;
    const auto audio = quorelle::decodeAudio (file, quorelle::readSourceFile (file), {});
    const auto pulse = quorelle::shortHopTempoPulse (audio.mono, {});
    return quorelle::estimateTempo (pulse, quorelle::shortHopSamples, source.durationSeconds, {}).refinedBpm;
}

double onsetLeadMs (const quorelle::Source& source, double bpm)
{
    // Circular mean of the onset weight over the beat phase.
    double x = 0.0, y = 0.0;
    for (const auto& frame : source.features)
    {
        const auto phase = twoPi * frame.time * bpm / 60.0;
        x += frame.onset * std::cos (phase);
        y += frame.onset * std::sin (phase);
    }
    return -std::atan2 (y, x) / twoPi * 60000.0 / bpm;
}

Reading read (const juce::File& file, const Case& c)
{
    Reading r;
    try
    {
        const auto alone = quorelle::importSource (file, 0.0, {});
        r.estimate = alone.estimatedTempo;
        r.refined = refinedEstimate (file, alone);
        r.confidence = alone.tempoConfidence;
        r.swingEstimated = quorelle::analyseTrackDna ({ alone }, 0.0, -1).swing;
        r.onsetLeadMs = onsetLeadMs (alone, c.bpm);
    }
    catch (const std::exception&)
    {
        r.failed = true;
    }
    const auto hosted = quorelle::importSource (file, c.bpm, {});
    r.hostConfidence = hosted.tempoConfidence;
    const auto dna = quorelle::analyseTrackDna ({ hosted }, 0.0, -1);
    r.swingTrue = dna.swing;
    r.grooveTrue = dna.grooveConfidence;

    const auto midi = quorelle::analyseTrackDna ({ midiOf (c) }, 0.0, -1);
    r.swingMidi = midi.swing;
    r.grooveMidi = midi.grooveConfidence;
    return r;
}

std::vector<Case> evaluationSet()
{
    std::vector<Case> cases;
    std::mt19937_64 random (20250117);
    const double lengths[] = { 30.0, 60.0, 90.0, 120.0, 180.0, 240.0, 300.0 };
    int n = 0;
    // The named tempos on three materials and one length per hop.
    for (const auto bpm : { 120.0, 117.45, 123.0, 97.3 })
        for (const auto* name : { "rock", "pianoarp", "rockmix" })
            for (const auto seconds : { 61.0, 151.0, 271.0 })
            {
                const auto* pattern = &patterns[0];
                for (const auto& p : patterns)
                    if (std::string (p.name) == name)
                        pattern = &p;
                cases.push_back ({ "named-" + std::to_string (n++), pattern, bpm, seconds, 0.0, random() });
            }
    // Spread tempos over every material, every length, half of them played loosely.
    int k = 0;
    for (const auto& pattern : patterns)
        for (int i = 0; i < 8; ++i, ++k)
        {
            const auto bpm = 70.0 * std::pow (175.0 / 70.0, uniform (random));
            const auto seconds = lengths[k % 7] + 7.0 * uniform (random);
            cases.push_back (
                { "spread-" + std::to_string (n++), &pattern, bpm, seconds, i % 2 == 1 ? 0.006 : 0.0, random() });
        }
    return cases;
}

int hopOf (double seconds)
{
    return seconds > 180.0 ? 2048 : seconds > 90.0 ? 1024 : 512;
}

// job(i) for every i in 0..count - 1, spread over `threads` threads.
template <typename Job>
void onThreads (int threads, std::size_t count, const Job& job)
{
    std::atomic<std::size_t> next { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back (
            [&]
            {
                for (auto i = next++; i < count; i = next++)
                    job (i);
            });
    for (auto& thread : pool)
        thread.join();
}

// Lengths on both sides of 90 and 180 s, where the hop changes, up to the longest file.
const double cutLengths[] = { 30.0, 60.0, 170.0, 180.0, 185.0, 200.0, 240.0, 300.0, 360.0 };
constexpr double longestCutSeconds = 360.0;
constexpr double longFromSeconds = 180.0; // a cut longer than this counts as long

// Every material at the named tempos, every other material played loosely;
// each piece is rendered once for the longest cut and read at every cut.
std::vector<Case> cutPieces()
{
    std::vector<Case> pieces;
    std::mt19937_64 random (20251203);
    int p = 0;
    for (const auto& pattern : patterns)
    {
        for (const auto bpm : { 120.0, 123.0, 125.0, 126.0, 160.0 })
            pieces.push_back ({ std::string ("cut-") + pattern.name + "-" + std::to_string (static_cast<int> (bpm)),
                                &pattern, bpm, longestCutSeconds, p % 2 == 1 ? 0.006 : 0.0, random() });
        ++p;
    }
    return pieces;
}

struct CutReading
{
    double estimate = 0.0;
    double refined = 0.0;
    double confidence = 0.0;
    bool failed = false;
};

constexpr auto cutCount = sizeof (cutLengths) / sizeof (cutLengths[0]);

std::array<CutReading, cutCount> readCuts (const juce::File& folder, const Case& piece)
{
    const auto samples = renderCase (piece);
    std::array<CutReading, cutCount> readings {};
    for (std::size_t k = 0; k < cutCount; ++k)
    {
        const auto file = writeSamples (folder, piece.name, samples, cutLengths[k]);
        auto& r = readings[k];
        try
        {
            const auto source = quorelle::importSource (file, 0.0, {});
            r.estimate = source.estimatedTempo;
            r.refined = refinedEstimate (file, source);
            r.confidence = source.tempoConfidence;
        }
        catch (const std::exception&)
        {
            r.failed = true;
        }
        file.deleteFile();
    }
    return readings;
}

double relativeError (double reading, double truth)
{
    return std::abs (reading - truth) / truth;
}

bool withinHalfAPercent (double reading, double truth)
{
    return reading > 0.0 && relativeError (reading, truth) <= 0.005;
}

// A reading the loop rule moved: where from, where to, and whether it was
// right before and wrong after.
void printLoopMove (const std::string& name, double seconds, double truth, double refined, double estimate)
{
    const auto spoiled = withinHalfAPercent (refined, truth) && relativeError (estimate, truth) > 0.005;
    std::printf ("  %-22s %6.1f s  truth %7.2f  refined %8.3f (%+.2f %%)  loop %7.2f (%+.2f %%)%s\n", name.c_str(),
                 seconds, truth, refined, 100.0 * (refined - truth) / truth, estimate,
                 100.0 * (estimate - truth) / truth, spoiled ? "  SPOILED" : "");
}

// The spread of the refined estimates that lie near the truth (within 2 %):
// what the refinement can tell apart.
void printRefinedSpread (std::vector<double> errors)
{
    std::sort (errors.begin(), errors.end());
    if (errors.empty())
        return;
    const auto at = [&] (double share)
    { return 100.0 * errors[std::min (errors.size() - 1, static_cast<std::size_t> (share * errors.size()))]; };
    std::printf ("Refined estimates within 2 %% of the truth: %zu; |error| median %.3f %%, 90th %.3f %%, 95th %.3f "
                 "%%, 99th %.3f %%, largest %.3f %%\n",
                 errors.size(), at (0.5), at (0.9), at (0.95), at (0.99), 100.0 * errors.back());
}

void runCuts (int threads, const std::string& tsvPath)
{
    const auto pieces = cutPieces();
    auto folder = juce::File::createTempFile ("quorelle-tempo-cuts");
    folder.createDirectory();
    std::vector<std::array<CutReading, cutCount>> readings (pieces.size());
    onThreads (threads, pieces.size(), [&] (std::size_t i) { readings[i] = readCuts (folder, pieces[i]); });
    folder.deleteRecursively();

    FILE* tsv = tsvPath.empty() ? nullptr : std::fopen (tsvPath.c_str(), "w");
    if (tsv != nullptr)
        std::fprintf (tsv, "piece\tpattern\tbpm\tjitter\tseconds\thop\testimate\trefined\terror%%\tconfidence\n");

    std::printf ("\nCuts: %zu pieces, each read at", pieces.size());
    for (const auto seconds : cutLengths)
        std::printf (" %.0f", seconds);
    std::printf (" s\n%-8s %6s %6s %8s\n", "cut", "hop", "files", "<=0.5%");
    int shortCount = 0, shortRight = 0, longCount = 0, longRight = 0;
    std::vector<double> spread;
    for (std::size_t k = 0; k < cutCount; ++k)
    {
        int right = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            const auto& r = readings[i][k];
            const auto ok = ! r.failed && withinHalfAPercent (r.estimate, pieces[i].bpm);
            right += ok;
            (cutLengths[k] > longFromSeconds ? longRight : shortRight) += ok;
            (cutLengths[k] > longFromSeconds ? longCount : shortCount) += 1;
            if (! r.failed && r.refined > 0.0 && relativeError (r.refined, pieces[i].bpm) <= 0.02)
                spread.push_back (relativeError (r.refined, pieces[i].bpm));
            if (tsv != nullptr)
                std::fprintf (tsv, "%s\t%s\t%.3f\t%.3f\t%.1f\t%d\t%.4f\t%.4f\t%.3f\t%.3f\n", pieces[i].name.c_str(),
                              pieces[i].pattern->name, pieces[i].bpm, pieces[i].jitterSeconds, cutLengths[k],
                              hopOf (cutLengths[k]), r.estimate, r.refined,
                              r.failed ? -1.0 : 100.0 * relativeError (r.estimate, pieces[i].bpm), r.confidence);
        }
        std::printf ("%-8.0f %6d %6zu %8d\n", cutLengths[k], hopOf (cutLengths[k]), pieces.size(), right);
    }
    if (tsv != nullptr)
        std::fclose (tsv);
    std::printf ("Within 0.5 %%: %d of %d (%.1f %%) up to 180 s, %d of %d (%.1f %%) past 180 s\n", shortRight,
                 shortCount, 100.0 * shortRight / shortCount, longRight, longCount, 100.0 * longRight / longCount);

    // The same music at 30 s, 3, 5 and 6 minutes.
    const std::size_t sameAt[] = { 0, 3, 7, 8 };
    int agreeing = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        double lowest = 1e9, highest = 0.0;
        for (const auto k : sameAt)
        {
            const auto& r = readings[i][k];
            lowest = std::min (lowest, r.failed ? 0.0 : r.estimate);
            highest = std::max (highest, r.failed ? 0.0 : r.estimate);
        }
        agreeing += lowest > 0.0 && highest / lowest - 1.0 <= 0.005;
    }
    std::printf ("Pieces whose readings at 30, 180, 300 and 360 s agree within 0.5 %%: %d of %zu\n", agreeing,
                 pieces.size());
    printRefinedSpread (spread);

    int moved = 0, spoiled = 0;
    std::printf ("Readings the loop rule moved:\n");
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (std::size_t k = 0; k < cutCount; ++k)
        {
            const auto& r = readings[i][k];
            if (r.failed || r.estimate == r.refined)
                continue;
            ++moved;
            spoiled +=
                withinHalfAPercent (r.refined, pieces[i].bpm) && ! withinHalfAPercent (r.estimate, pieces[i].bpm);
            printLoopMove (pieces[i].name, cutLengths[k], pieces[i].bpm, r.refined, r.estimate);
        }
    std::printf ("Loop rule: %d readings moved, %d of them from within 0.5 %% of the truth to beyond it\n", moved,
                 spoiled);
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    int threads = 3;
    std::string casesPath, cutsPath, only;
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::string (argv[i]) == "--threads")
            threads = std::max (1, std::atoi (argv[i + 1]));
        if (std::string (argv[i]) == "--cases")
            casesPath = argv[i + 1];
        if (std::string (argv[i]) == "--cuts")
            cutsPath = argv[i + 1];
        if (std::string (argv[i]) == "--only")
            only = argv[i + 1];
    }
    if (only != "set")
        runCuts (threads, cutsPath);
    if (only == "cuts")
        return 0;

    const auto cases = evaluationSet();
    auto folder = juce::File::createTempFile ("quorelle-tempo-set");
    folder.createDirectory();

    std::vector<Reading> readings (cases.size());
    onThreads (threads, cases.size(),
               [&] (std::size_t i)
               {
                   const auto file = writeCaseWav (folder, cases[i]);
                   readings[i] = read (file, cases[i]);
                   file.deleteFile();
               });
    folder.deleteRecursively();

    FILE* tsv = casesPath.empty() ? nullptr : std::fopen (casesPath.c_str(), "w");
    if (tsv != nullptr)
        std::fprintf (tsv, "case\tpattern\tbpm\tseconds\thop\tjitter\testimate\terror%%\tconfidence\thostConfidence\t"
                           "swingEst\tswingTrue\tswingMidi\tgroove\tgrooveMidi\tleadMs\n");

    struct Tally
    {
        int count = 0;
        int truth[3] = {};
        int octave[3] = {};
        int pinned = 0;
    };
    const double tolerances[] = { 0.005, 0.01, 0.04 };
    std::map<std::string, Tally> tallies;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        const auto& r = readings[i];
        const auto error = r.failed ? 1e9 : std::abs (r.estimate - c.bpm) / c.bpm;
        auto octaveError = error;
        for (const auto factor : { 0.5, 2.0 })
            if (! r.failed)
                octaveError = std::min (octaveError, std::abs (r.estimate - factor * c.bpm) / (factor * c.bpm));
        for (const auto& key : { std::string ("all"), std::string ("hop ") + std::to_string (hopOf (c.seconds)),
                                 std::string (c.name.substr (0, 5) == "named" ? "named" : "spread") })
        {
            auto& t = tallies[key];
            ++t.count;
            for (int k = 0; k < 3; ++k)
            {
                t.truth[k] += error <= tolerances[k];
                t.octave[k] += octaveError <= tolerances[k];
            }
            t.pinned += r.grooveTrue >= 0.72 - 1e-9;
        }
        if (tsv != nullptr)
            std::fprintf (tsv,
                          "%s\t%s\t%.3f\t%.1f\t%d\t%.3f\t%.4f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.1f\n",
                          c.name.c_str(), c.pattern->name, c.bpm, c.seconds, hopOf (c.seconds), c.jitterSeconds,
                          r.estimate, r.failed ? -1.0 : 100.0 * error, r.confidence, r.hostConfidence, r.swingEstimated,
                          r.swingTrue, r.swingMidi, r.grooveTrue, r.grooveMidi, r.onsetLeadMs);
    }
    if (tsv != nullptr)
        std::fclose (tsv);

    std::printf ("Tempo estimates within 0.5 %% / 1 %% / 4 %% of the truth, and of the truth, half or twice it\n");
    std::printf ("%-10s %6s %8s %8s %8s   %8s %8s %8s   %s\n", "set", "files", "<=0.5%", "<=1%", "<=4%", "<=0.5%",
                 "<=1%", "<=4%", "audio groove at 0.72");
    for (const auto& [key, t] : tallies)
        std::printf ("%-10s %6d %8d %8d %8d   %8d %8d %8d   %d\n", key.c_str(), t.count, t.truth[0], t.truth[1],
                     t.truth[2], t.octave[0], t.octave[1], t.octave[2], t.pinned);

    struct Material
    {
        int count = 0;
        double swingEstimated = 0.0, swingTrue = 0.0, swingMidi = 0.0, grooveTrue = 0.0, grooveMidi = 0.0;
        double swingMidiLowest = 1.0, swingMidiHighest = 0.0;
        int pinnedAudio = 0, pinnedMidi = 0;
    };
    std::map<std::string, Material> materials;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        auto& m = materials[cases[i].pattern->name];
        const auto& r = readings[i];
        ++m.count;
        m.swingEstimated += r.swingEstimated;
        m.swingTrue += r.swingTrue;
        m.swingMidi += r.swingMidi;
        m.swingMidiLowest = std::min (m.swingMidiLowest, r.swingMidi);
        m.swingMidiHighest = std::max (m.swingMidiHighest, r.swingMidi);
        m.grooveTrue += r.grooveTrue;
        m.grooveMidi += r.grooveMidi;
        m.pinnedAudio += r.grooveTrue >= 0.72 - 1e-9;
        m.pinnedMidi += r.grooveMidi >= 0.72 - 1e-9;
    }
    std::printf ("\nMean swing and groove per material (audio at the estimated and at the true tempo; MIDI)\n");
    std::printf ("%-12s %5s %5s %10s %10s %9s %13s %9s %9s %6s %6s\n", "material", "swung", "files", "swing(est)",
                 "swing(true)", "swing(mid)", "mid low..high", "groove(a)", "groove(m)", "cap(a)", "cap(m)");
    for (const auto& [name, m] : materials)
    {
        bool swung = false;
        for (const auto& p : patterns)
            if (name == p.name)
                swung = p.swung;
        const auto n = static_cast<double> (m.count);
        std::printf ("%-12s %5s %5d %10.3f %10.3f %9.3f   %5.3f..%5.3f %9.3f %9.3f %6d %6d\n", name.c_str(),
                     swung ? "yes" : "no", m.count, m.swingEstimated / n, m.swingTrue / n, m.swingMidi / n,
                     m.swingMidiLowest, m.swingMidiHighest, m.grooveTrue / n, m.grooveMidi / n, m.pinnedAudio,
                     m.pinnedMidi);
    }

    std::printf ("\nReadings of the set the loop rule moved:\n");
    int moved = 0, spoiled = 0;
    std::vector<double> spread;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        const auto& r = readings[i];
        if (r.failed)
            continue;
        if (r.refined > 0.0 && relativeError (r.refined, c.bpm) <= 0.02)
            spread.push_back (relativeError (r.refined, c.bpm));
        if (r.estimate == r.refined)
            continue;
        ++moved;
        spoiled += withinHalfAPercent (r.refined, c.bpm) && ! withinHalfAPercent (r.estimate, c.bpm);
        printLoopMove (c.name, c.seconds, c.bpm, r.refined, r.estimate);
    }
    std::printf ("Loop rule: %d readings moved, %d of them from within 0.5 %% of the truth to beyond it\n", moved,
                 spoiled);
    printRefinedSpread (spread);
    return 0;
}
