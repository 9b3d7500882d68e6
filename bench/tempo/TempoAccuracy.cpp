// Reads a set of rendered drum, piano and mixed pieces of known tempo, meter and
// swing through the whole import and analysis, and prints how many tempo
// estimates lie within 0.5 %, 1 % and 4 % of the truth (and of the truth, half
// or twice it), the swing read from the audio at the estimated and at the true
// tempo and from the same notes as a MIDI file, and how many grooves sit at
// the cap. A measurement program, run by hand; it takes a few minutes:
//
//   quorelle_tempo_accuracy [--threads N] [--cases FILE.tsv]
//
// Every piece comes from a fixed seed, so two builds read the same audio.

#include "PieceRenders.h"

#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/import/SourceImport.h"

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
    bool failed = false;
};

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
} // namespace

int main (int argc, char** argv)
{
    int threads = 3;
    std::string casesPath;
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::string (argv[i]) == "--threads")
            threads = std::max (1, std::atoi (argv[i + 1]));
        if (std::string (argv[i]) == "--cases")
            casesPath = argv[i + 1];
    }

    const auto cases = evaluationSet();
    auto folder = juce::File::createTempFile ("quorelle-tempo-set");
    folder.createDirectory();

    std::vector<Reading> readings (cases.size());
    std::atomic<std::size_t> next { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back (
            [&]
            {
                for (auto i = next++; i < cases.size(); i = next++)
                {
                    const auto file = writeWav (folder, cases[i]);
                    readings[i] = read (file, cases[i]);
                    file.deleteFile();
                }
            });
    for (auto& thread : pool)
        thread.join();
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
    return 0;
}
