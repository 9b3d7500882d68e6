// Reads the swing of drum pulses whose every hit is known, at every length the
// frames' hop changes over: a kick and a hat on each beat alone ("beats"),
// with softer hats on the straight off-beat eighth ("eighths"), on the late
// eighth of a triplet ("triplets"), on the straight sixteenths 1/4, 1/2, 3/4
// ("sixteenths") or on the triplet-swung sixteenths 1/3, 1/2, 5/6
// ("swung16"), at 80..160 BPM, each rendered once for 300 s and read cut at
// 60, 91, 120, 181, 240 and 300 s, at its estimated tempo and with the true
// tempo given as the host's. Straight pulses should read 0.5, swung ones
// above it. With the true tempo it prints the density (onsets a beat) as
// well, which should not move with the length, and the tempo each cut is read
// at without it. The pulses can be played by struck drums instead (a thump
// under a burst of noise on every beat and off-beat, all alike and gone
// within 60 ms: --struck), or with the off-beat hats at another level
// (--off-beat-level L, 0.45 by default). A measurement program, run by hand;
// it takes a few minutes:
//
//   quorelle_swing_pulses [--threads N] [--host-only] [--struck] [--off-beat-level L]
//
// Every pulse comes from a fixed seed, so two builds read the same audio.

#include "PieceRenders.h"

#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/import/SourceImport.h"
#include "support/AudioFixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace quorelle::pieces;

const double cuts[] = { 60.0, 91.0, 120.0, 181.0, 240.0, 300.0 };
constexpr std::size_t cutCount = sizeof (cuts) / sizeof (cuts[0]);
constexpr double renderedSeconds = 300.0;

// Where a pulse puts its off-beat hats within each beat; none for "beats".
struct PulsePattern
{
    const char* name;
    std::vector<double> offBeats; // in beats
    bool swung;
};

const PulsePattern pulsePatterns[] = { { "beats", {}, false },
                                       { "eighths", { 0.5 }, false },
                                       { "triplets", { 2.0 / 3.0 }, true },
                                       { "sixteenths", { 0.25, 0.5, 0.75 }, false },
                                       { "swung16", { 1.0 / 3.0, 0.5, 5.0 / 6.0 }, true } };

const double tempos[] = { 80.0, 90.0, 100.0, 110.0, 120.0, 123.0, 128.0, 140.0, 150.0, 160.0 };

struct Pulse
{
    const PulsePattern* pattern;
    double bpm;
    std::array<double, cutCount> estimated {}; // -1: no tempo read
    std::array<double, cutCount> estimatedBpm {};
    std::array<double, cutCount> hosted {};
    std::array<double, cutCount> hostedDensity {};
};

struct Reading
{
    double swing = -1.0; // -1: no tempo read
    double density = -1.0;
    double bpm = -1.0;
};

struct Options
{
    int threads = 3;
    bool hostOnly = false;
    bool struck = false;
    double offBeatLevel = 0.45;
};

// The pulse's samples: the fixture's kick and hats, or struck drums alike on
// every beat and off-beat.
std::vector<float> pulseSamples (const Pulse& pulse, const Options& options, std::uint64_t seed)
{
    if (! options.struck)
        return quorelle::test::drumPulse (pulse.bpm, pulse.pattern->offBeats, renderedSeconds, seed,
                                          options.offBeatLevel)
            .channels.front();
    std::vector<quorelle::test::StruckNote> notes;
    const auto secondsPerBeat = 60.0 / pulse.bpm;
    for (int beat = 0; beat * secondsPerBeat < renderedSeconds; ++beat)
    {
        notes.push_back ({ beat * secondsPerBeat, quorelle::test::Strike::drum });
        for (const auto offBeat : pulse.pattern->offBeats)
            notes.push_back ({ (beat + offBeat) * secondsPerBeat, quorelle::test::Strike::drum });
    }
    return quorelle::test::struckNotes (notes, renderedSeconds, rateHz).channels.front();
}

Reading readingOf (const juce::File& file, double hostBpm)
{
    try
    {
        const auto source = quorelle::importSource (file, hostBpm, {});
        const auto dna = quorelle::analyseTrackDna ({ source }, 0.0, -1);
        return { dna.swing, dna.density, source.estimatedTempo };
    }
    catch (const std::exception&)
    {
        return {};
    }
}

void read (Pulse& pulse, const juce::File& folder, const Options& options, std::uint64_t seed)
{
    const auto name = std::string (pulse.pattern->name) + "-" + std::to_string (static_cast<int> (pulse.bpm));
    const auto samples = pulseSamples (pulse, options, seed);
    for (std::size_t k = 0; k < cutCount; ++k)
    {
        const auto file = writeSamples (folder, name + "-" + std::to_string (k), samples, cuts[k]);
        const auto estimated = options.hostOnly ? Reading {} : readingOf (file, 0.0);
        pulse.estimated[k] = estimated.swing;
        pulse.estimatedBpm[k] = estimated.bpm;
        const auto hosted = readingOf (file, pulse.bpm);
        pulse.hosted[k] = hosted.swing;
        pulse.hostedDensity[k] = hosted.density;
        file.deleteFile();
    }
}

void printRows (const std::vector<Pulse>& pulses, const char* title, std::array<double, cutCount> Pulse::*values)
{
    std::printf ("\n%s\n%-11s %5s", title, "pulse", "bpm");
    for (const auto cut : cuts)
        std::printf (" %6.0fs", cut);
    std::printf ("\n");
    for (const auto& pulse : pulses)
    {
        std::printf ("%-11s %5.0f", pulse.pattern->name, pulse.bpm);
        for (const auto value : pulse.*values)
            if (value < 0.0)
                std::printf (" %7s", "-");
            else
                std::printf (" %7.3f", value);
        std::printf ("\n");
    }
}

void printTable (const std::vector<Pulse>& pulses, bool hosted)
{
    printRows (pulses, hosted ? "Swing read with the true tempo given" : "Swing read at the estimated tempo",
               hosted ? &Pulse::hosted : &Pulse::estimated);
}

void printDensities (const std::vector<Pulse>& pulses)
{
    std::printf ("\nDensity (onsets a beat) read with the true tempo given\n%-11s %5s", "pulse", "bpm");
    for (const auto cut : cuts)
        std::printf (" %6.0fs", cut);
    std::printf ("\n");
    double furthest = 0.0;
    for (const auto& pulse : pulses)
    {
        std::printf ("%-11s %5.0f", pulse.pattern->name, pulse.bpm);
        for (const auto density : pulse.hostedDensity)
        {
            std::printf (" %7.3f", density);
            if (density >= 0.0 && pulse.hostedDensity[0] > 0.0)
                furthest = std::max (furthest, std::abs (density / pulse.hostedDensity[0] - 1.0));
        }
        std::printf ("\n");
    }
    std::printf ("density at most %.1f%% from the same pulse's reading at %.0f s\n", 100.0 * furthest, cuts[0]);
}

// The highest straight and the lowest swung reading, and each pattern's range.
void printSummary (const std::vector<Pulse>& pulses, bool hosted)
{
    for (const auto& pattern : pulsePatterns)
    {
        double least = 1.0, most = 0.0;
        for (const auto& pulse : pulses)
            if (pulse.pattern == &pattern)
                for (const auto swing : hosted ? pulse.hosted : pulse.estimated)
                    if (swing >= 0.0)
                    {
                        least = std::min (least, swing);
                        most = std::max (most, swing);
                    }
        std::printf ("  %-11s %.3f..%.3f\n", pattern.name, least, most);
    }
    double straightMost = 0.0, swungLeast = 1.0;
    int straightOver = 0, swungUnder = 0, readings = 0;
    for (const auto& pulse : pulses)
        for (const auto swing : hosted ? pulse.hosted : pulse.estimated)
        {
            if (swing < 0.0)
                continue;
            ++readings;
            if (pulse.pattern->swung)
            {
                swungLeast = std::min (swungLeast, swing);
                swungUnder += swing < 0.57;
            }
            else
            {
                straightMost = std::max (straightMost, swing);
                straightOver += swing > 0.52;
            }
        }
    std::printf ("%s: %d readings; straight and beat-only at most %.3f (%d above 0.52); swung at least %.3f "
                 "(%d below 0.57)\n",
                 hosted ? "true tempo" : "estimated tempo", readings, straightMost, straightOver, swungLeast,
                 swungUnder);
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
        else if (arg == "--host-only")
            options.hostOnly = true;
        else if (arg == "--struck")
            options.struck = true;
        else if (arg == "--off-beat-level" && i + 1 < argc)
            options.offBeatLevel = std::atof (argv[++i]);
    }

    std::vector<Pulse> pulses;
    for (const auto& pattern : pulsePatterns)
        for (const auto bpm : tempos)
            pulses.push_back ({ &pattern, bpm });

    auto folder = juce::File::createTempFile ("quorelle-swing-pulses");
    folder.createDirectory();
    forEachOnThreads (pulses.size(), options.threads,
                      [&] (std::size_t i) { read (pulses[i], folder, options, 20261217 + i); });
    folder.deleteRecursively();

    if (options.struck)
        std::printf ("Pulses of struck drums\n");
    else
        std::printf ("Pulses with the off-beat hats at %.2f\n", options.offBeatLevel);
    if (! options.hostOnly)
    {
        printTable (pulses, false);
        printRows (pulses, "Estimated tempo", &Pulse::estimatedBpm);
    }
    printTable (pulses, true);
    printDensities (pulses);
    std::printf ("\n");
    if (! options.hostOnly)
        printSummary (pulses, false);
    printSummary (pulses, true);
    return 0;
}
