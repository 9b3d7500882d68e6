// Reads the swing, groove confidence, loop length and density of whole songs
// whose every note is known, cut at lengths either side of where the frames'
// hop changes (90 s and 180 s) and beyond: songs of drums, bass and piano
// rendered through the pieces' synth, each keeping one groove throughout
// (straight sixteenths, straight eighths, a sixteenth shuffle at 1/3 and 5/6
// of the beat, a triplet eighth shuffle) while its parts change every eight
// bars, and the pieces' mixes of one bar (a dense band on straight sixteenths,
// a sixteenth shuffle, a swung band, a rock band, a breakbeat), some played
// loosely. Each is rendered once for 300 s and read cut at 60, 88, 92, 120,
// 178, 182, 240 and 300 s, with the true tempo given as the host's and at its
// estimated tempo. A song whose groove does not change should read the same
// swing at every cut. A measurement program, run by hand; it takes a few
// minutes:
//
//   quorelle_song_cuts [--threads N]
//
// Every song comes from a fixed seed, so two builds read the same audio.

#include "PieceRenders.h"

#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/import/SourceImport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace quorelle::pieces;

const double cuts[] = { 60.0, 88.0, 92.0, 120.0, 178.0, 182.0, 240.0, 300.0 };
constexpr std::size_t cutCount = std::size (cuts);
constexpr std::size_t firstCut = 0, before90 = 1, after90 = 2, before180 = 4, after180 = 5;
constexpr double renderedSeconds = 300.0;
constexpr int barsPerSection = 8;

const int progression[4][4] = { { 45, 57, 60, 64 }, { 41, 57, 60, 65 }, { 48, 55, 60, 64 }, { 43, 55, 59, 62 } };

void add (std::vector<Hit>& hits, double beat, Voice voice, double level, int pitch = 0, double beats = 0.0)
{
    hits.push_back ({ beat, voice, pitch, beats, level });
}

int sectionOf (int bar)
{
    return (bar / barsPerSection) % 4;
}

const int* chordOf (int bar)
{
    return progression[(bar / 2) % 4];
}

void chord (std::vector<Hit>& h, int bar, double beat, double beats, double level, int octave = 12)
{
    for (int k = 1; k < 4; ++k)
        add (h, beat, Voice::piano, level, chordOf (bar)[k] + octave, beats);
}

// Straight sixteenths throughout: sixteenth hats over kick and snare, the bass
// on the eighths, the piano in chords, a sixteenth arpeggio or off-beat stabs.
void straightSixteenthsSong (int bar, std::mt19937_64& random, std::vector<Hit>& h)
{
    const auto section = sectionOf (bar);
    for (const auto b : { 0.0, 2.0, 2.5 })
        add (h, b, Voice::kick, 1.0);
    if (section % 2 == 1)
        add (h, 1.75, Voice::kick, 0.7);
    add (h, 1.0, Voice::snare, 0.9);
    add (h, 3.0, Voice::snare, 0.9);
    for (int i = 0; i < 16; ++i)
        add (h, i * 0.25, section == 2 && i % 4 == 2 ? Voice::openHat : Voice::hat,
             i % 4 == 0 ? 0.55 : (i % 2 == 0 ? 0.45 : 0.3) * (0.85 + 0.3 * uniform (random)));
    for (int e = 0; e < 8; ++e)
        add (h, e * 0.5, Voice::bass, e % 2 == 0 ? 0.8 : 0.6, chordOf (bar)[0] - 12 + (e == 7 ? 7 : 0), 0.45);
    switch (section)
    {
    case 0:
        chord (h, bar, 0.0, 1.9, 0.5);
        chord (h, bar, 2.0, 1.9, 0.45);
        break;
    case 1:
        for (int i = 0; i < 16; ++i)
            add (h, i * 0.25, Voice::piano, i % 4 == 0 ? 0.45 : 0.3, chordOf (bar)[1 + i % 3] + 12 + 12 * (i / 8),
                 0.25);
        break;
    case 2:
        for (int e = 1; e < 8; e += 2)
            chord (h, bar, e * 0.5, 0.4, 0.4);
        break;
    default:
        chord (h, bar, 0.0, 1.4, 0.5);
        chord (h, bar, 1.5, 0.9, 0.4);
        chord (h, bar, 2.75, 1.2, 0.4);
        break;
    }
}

// Straight eighths throughout: a rock beat, the bass on the beats, the piano
// in eighth-note chords or held chords.
void straightEighthsSong (int bar, std::mt19937_64&, std::vector<Hit>& h)
{
    const auto section = sectionOf (bar);
    for (const auto b : { 0.0, 2.0, 2.5 })
        add (h, b, Voice::kick, 1.0);
    add (h, 1.0, Voice::snare, 0.9);
    add (h, 3.0, Voice::snare, 0.9);
    for (int i = 0; i < 8; ++i)
        add (h, i * 0.5, section == 3 ? Voice::openHat : Voice::hat, i % 2 == 0 ? 0.6 : 0.4);
    for (int b = 0; b < 4; ++b)
        add (h, b, Voice::bass, 0.8, chordOf (bar)[0] - 12, 0.9);
    if (section % 2 == 0)
        for (int i = 0; i < 8; ++i)
            chord (h, bar, i * 0.5, 0.4, i % 2 == 0 ? 0.45 : 0.35);
    else
        chord (h, bar, 0.0, 3.9, 0.5);
}

// A sixteenth shuffle throughout: every second sixteenth of a beat's halves
// late, at 1/3 and 5/6 of the beat (true swing 2/3), in the hats, the ghost
// notes, the bass and the piano's comping.
void sixteenthShuffleSong (int bar, std::mt19937_64& random, std::vector<Hit>& h)
{
    const auto section = sectionOf (bar);
    add (h, 0.0, Voice::kick, 1.0);
    add (h, 2.0, Voice::kick, 1.0);
    add (h, section % 2 == 0 ? 2.0 + 1.0 / 3.0 : 1.0 + 5.0 / 6.0, Voice::kick, 0.7);
    add (h, 1.0, Voice::snare, 0.9);
    add (h, 3.0, Voice::snare, 0.9);
    add (h, 3.0 + 5.0 / 6.0, Voice::snare, 0.3);
    for (int e = 0; e < 8; ++e)
    {
        add (h, e * 0.5, Voice::hat, e % 2 == 0 ? 0.55 : 0.45);
        add (h, e * 0.5 + 1.0 / 3.0, Voice::hat, 0.35 * (0.85 + 0.3 * uniform (random)));
    }
    add (h, 0.0, Voice::bass, 0.8, chordOf (bar)[0] - 12, 0.6);
    add (h, 1.0 + 5.0 / 6.0, Voice::bass, 0.6, chordOf (bar)[0] - 12, 0.3);
    add (h, 2.0, Voice::bass, 0.8, chordOf (bar)[0] - 5, 0.6);
    add (h, 3.0 + 1.0 / 3.0, Voice::bass, 0.6, chordOf (bar)[0] - 12, 0.3);
    switch (section)
    {
    case 0:
    case 2:
        chord (h, bar, 0.0, 0.3, 0.45);
        chord (h, bar, 0.5 + 1.0 / 3.0, 0.3, 0.35);
        chord (h, bar, 2.0 + 1.0 / 3.0, 0.3, 0.35);
        break;
    case 1:
        for (int e = 0; e < 8; ++e)
            add (h, e * 0.5 + 1.0 / 3.0, Voice::piano, 0.35, chordOf (bar)[1 + e % 3] + 12, 0.2);
        break;
    default:
        chord (h, bar, 0.0, 3.5, 0.4);
        break;
    }
}

// A triplet eighth shuffle throughout: the off-beat eighths at 2/3 of the beat
// in the hats, the piano's comping and the walking bass's pickups.
void eighthShuffleSong (int bar, std::mt19937_64& random, std::vector<Hit>& h)
{
    const auto section = sectionOf (bar);
    add (h, 0.0, Voice::kick, 1.0);
    add (h, 2.0, Voice::kick, 1.0);
    if (section == 1)
        add (h, 2.0 + 2.0 / 3.0, Voice::kick, 0.6);
    add (h, 1.0, Voice::snare, 0.9);
    add (h, 3.0, Voice::snare, 0.9);
    for (int b = 0; b < 4; ++b)
    {
        add (h, b, Voice::hat, 0.6);
        add (h, b + 2.0 / 3.0, Voice::hat, 0.45);
        add (h, b, Voice::bass, 0.75, chordOf (bar)[static_cast<std::size_t> (b % 2 == 0 ? 0 : 2)] - 12, 0.6);
    }
    add (h, 3.0 + 2.0 / 3.0, Voice::bass, 0.5, chordOf (bar)[0] - 11, 0.3);
    if (section != 3)
        for (int b = 0; b < 4; ++b)
            if (b % 2 == 1 || random() % 2 == 0)
                chord (h, bar, b + 2.0 / 3.0, 0.3, 0.4);
    if (section >= 2)
        chord (h, bar, 0.0, 1.8, 0.45, 0);
}

const Pattern songPatterns[] = {
    { "straight16", 8, false, straightSixteenthsSong },
    { "straight8", 8, false, straightEighthsSong },
    { "shuffle16", 8, true, sixteenthShuffleSong },
    { "shuffle8", 8, true, eighthShuffleSong },
};

struct Song
{
    Case c;
    std::array<double, cutCount> swing {}, groove {}, loop {}, density {}; // true tempo given; -1: no tempo read
    std::array<double, cutCount> estimatedSwing {}, estimatedBpm {};       // at the estimated tempo
};

struct Reading
{
    double swing = -1.0, groove = -1.0, loop = -1.0, density = -1.0, bpm = -1.0;
};

Reading readingOf (const juce::File& file, double hostBpm)
{
    try
    {
        const auto source = quorelle::importSource (file, hostBpm, {});
        const auto dna = quorelle::analyseTrackDna ({ source }, 0.0, -1);
        return { dna.swing, dna.grooveConfidence, static_cast<double> (dna.loopTicks), dna.density, dna.bpm };
    }
    catch (const std::exception&)
    {
        return {};
    }
}

void read (Song& song, const juce::File& folder)
{
    const auto samples = renderCase (song.c);
    for (std::size_t k = 0; k < cutCount; ++k)
    {
        const auto file = writeSamples (folder, song.c.name + "-" + std::to_string (k), samples, cuts[k]);
        const auto hosted = readingOf (file, song.c.bpm);
        song.swing[k] = hosted.swing;
        song.groove[k] = hosted.groove;
        song.loop[k] = hosted.loop;
        song.density[k] = hosted.density;
        const auto estimated = readingOf (file, 0.0);
        song.estimatedSwing[k] = estimated.swing;
        song.estimatedBpm[k] = estimated.bpm;
        file.deleteFile();
    }
}

void printRows (const char* title, const std::vector<Song>& songs, std::array<double, cutCount> Song::*values,
                int decimals = 3)
{
    std::printf ("\n%s\n%-22s", title, "song");
    for (const auto cut : cuts)
        std::printf (" %6.0fs", cut);
    std::printf ("\n");
    for (const auto& song : songs)
    {
        std::printf ("%-22s", song.c.name.c_str());
        for (const auto value : song.*values)
            if (value < 0.0)
                std::printf (" %7s", "-");
            else
                std::printf (" %7.*f", decimals, value);
        std::printf ("\n");
    }
}

// The largest of one difference over the songs, and the song it is found in.
struct Furthest
{
    double value = 0.0;
    std::string song = "-";

    void take (double candidate, const Song& of)
    {
        if (candidate > value)
        {
            value = candidate;
            song = of.c.name;
        }
    }
};

// How far the readings move across the two hop changes and from the 60 s cut.
void printSpread (const std::vector<Song>& songs, std::array<double, cutCount> Song::*values, const char* what)
{
    Furthest across90, across180, fromFirst;
    for (const auto& song : songs)
    {
        const auto& v = song.*values;
        across90.take (std::abs (v[after90] - v[before90]), song);
        across180.take (std::abs (v[after180] - v[before180]), song);
        for (const auto value : v)
            fromFirst.take (std::abs (value - v[firstCut]), song);
    }
    std::printf ("%s: 88 s to 92 s at most %.3f apart (%s), 178 s to 182 s at most %.3f (%s), every cut at most %.3f "
                 "from its 60 s cut (%s)\n",
                 what, across90.value, across90.song.c_str(), across180.value, across180.song.c_str(), fromFirst.value,
                 fromFirst.song.c_str());
}
} // namespace

int main (int argc, char** argv)
{
    int threads = 3;
    for (int i = 1; i < argc; ++i)
        if (std::string (argv[i]) == "--threads" && i + 1 < argc)
            threads = std::max (1, std::atoi (argv[++i]));

    struct Take
    {
        const Pattern* pattern;
        double bpm;
        double jitterSeconds;
    };
    const auto piece = [] (const char* name)
    {
        return &*std::find_if (patterns.begin(), patterns.end(),
                               [&] (const Pattern& pattern) { return std::string (pattern.name) == name; });
    };
    const Take takes[] = {
        { &songPatterns[0], 104.0, 0.0 },    { &songPatterns[0], 128.0, 0.004 },  { &songPatterns[1], 132.0, 0.0 },
        { &songPatterns[1], 92.0, 0.005 },   { &songPatterns[2], 96.0, 0.0 },     { &songPatterns[2], 84.0, 0.004 },
        { &songPatterns[3], 120.0, 0.0 },    { &songPatterns[3], 150.0, 0.005 },  { piece ("busymix"), 104.0, 0.0 },
        { piece ("busymix"), 118.0, 0.004 }, { piece ("swing16"), 100.0, 0.0 },   { piece ("swing16"), 88.0, 0.004 },
        { piece ("swingmix"), 126.0, 0.0 },  { piece ("rockmix"), 140.0, 0.004 }, { piece ("break"), 110.0, 0.0 },
    };
    std::vector<Song> songs;
    std::uint64_t seed = 20261218;
    for (const auto& take : takes)
    {
        Song song;
        song.c = { std::string (take.pattern->name) + "-" + std::to_string (static_cast<int> (take.bpm)) +
                       (take.jitterSeconds > 0.0 ? "-loose" : ""),
                   take.pattern,
                   take.bpm,
                   renderedSeconds,
                   take.jitterSeconds,
                   seed++ };
        songs.push_back (song);
    }

    auto folder = juce::File::createTempFile ("quorelle-song-cuts");
    folder.createDirectory();
    forEachOnThreads (songs.size(), threads, [&] (std::size_t i) { read (songs[i], folder); });
    folder.deleteRecursively();

    printRows ("Swing read with the true tempo given", songs, &Song::swing);
    printRows ("Groove confidence read with the true tempo given", songs, &Song::groove);
    printRows ("Loop length (ticks) read with the true tempo given", songs, &Song::loop, 0);
    printRows ("Density (onsets a beat) read with the true tempo given", songs, &Song::density);
    printRows ("Swing read at the estimated tempo", songs, &Song::estimatedSwing);
    printRows ("Estimated tempo", songs, &Song::estimatedBpm);
    std::printf ("\n");
    printSpread (songs, &Song::swing, "swing, true tempo");
    printSpread (songs, &Song::groove, "groove confidence, true tempo");
    printSpread (songs, &Song::estimatedSwing, "swing, estimated tempo");
    return 0;
}
