/*
 * Builds reproducible random sessions from one mt19937_64 engine and compares two sessions field
 * by field. The builders nest. randomSession makes the MIDI and audio sources. randomSessionWith
 * runs the track analysis on them and builds the main composition and the candidates from that
 * analysis. Each builder draws its fields in a fixed order from the shared engine, so adding,
 * removing or reordering a draw in any helper changes every fixture built after it from a given
 * seed. StoredFieldComparison walks both sessions with a growing path string and keeps only the
 * first mismatch, which storedFieldDifference returns.
 */
#pragma once

// Random but valid sessions for the session format tests, the benchmark and the
// fuzz seeds, and a field-by-field comparison of everything a session stores.
// Randomness comes from raw mt19937_64 outputs only, so a seed always builds the
// same session.

#include "engine/features/SourceOnsets.h"
#include "engine/records/SessionState.h"
#include "engine/timeline/TempoMeter.h"
#include "engine/timeline/Timebase.h"
#include "engine/timeline/Timeline.h"
#include "engine/analysis/TrackDnaAnalysis.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace quorelle::test
{

using Random = std::mt19937_64;

// An integer in low..high, both included (the slight modulo bias is irrelevant here).
inline std::int64_t randomInteger (Random& random, std::int64_t low, std::int64_t high)
{
    // Requires low <= high. The width high - low + 1 is taken as unsigned, and the raw output is
    // reduced modulo that width. For low 1 and high 16, the remainders 0..15 give 1..16. When low
    // == high the width is 1 and the result is always low, though one output is still consumed.
    return low + static_cast<std::int64_t> (random() % static_cast<std::uint64_t> (high - low + 1));
}

// Draws 0..99 and compares, so percent 15 is true for the 15 values 0..14. Percent 0 is never true
// and percent 100 always is.
inline bool randomChance (Random& random, int percent)
{
    return randomInteger (random, 0, 99) < percent;
}

// A double in low..high with a full random mantissa; now and then exactly an end
// of the range, zero, a negative zero or a subnormal, which a text form is most
// likely to get wrong.
inline double randomReal (Random& random, double low, double high)
{
    // There are 41 outcomes, so cases 0 and 1 each come up about once in 41 calls. Cases 2 and 3
    // apply only when the range holds zero; otherwise they break out to the uniform draw below,
    // which consumes a further output.
    switch (randomInteger (random, 0, 40))
    {
    case 0:
        return low;
    case 1:
        return high;
    case 2:
        if (low <= 0.0 && high >= 0.0)
            return -0.0;
        break;
    case 3:
        // The smallest positive subnormal double, times 1..1000, stays subnormal. The test
        // requires high strictly above zero so that this positive result lies inside the range.
        if (low <= 0.0 && high > 0.0)
            return 4.9406564584124654e-324 * static_cast<double> (randomInteger (random, 1, 1000));
        break;
    default:
        break;
    }
    // The top 53 bits of one output, scaled by 2^-53, give a value in [0, 1) with a full mantissa.
    // The std::min keeps low + unit * (high - low) from landing above high through rounding.
    const auto unit = static_cast<double> (random() >> 11) * 0x1p-53;
    return std::min (high, low + unit * (high - low));
}

inline float randomFloat (Random& random, double low, double high)
{
    // Draws its own 0..40 first, so each call consumes one output more than randomReal alone.
    // Converting the double to float can round up past high, hence the min with the float form of
    // high.
    if (randomInteger (random, 0, 40) == 0 && low <= 0.0 && high > 0.0)
        return 1.0e-40f; // a float subnormal
    return std::min (static_cast<float> (high), static_cast<float> (randomReal (random, low, high)));
}

// Text with the characters a JSON writer has to escape: quotes, backslashes,
// control characters, accents and a character outside the basic plane.
inline juce::String randomText (Random& random, int maxCharacters)
{
    static const juce::juce_wchar awkward[] = { '"',  '\\', '/',  '\a', '\b',   '\t',
                                                '\n', 0x1f, 0x7f, 0xe9, 0x263a, 0x1f3b5 };
    juce::String text;
    const auto length = randomInteger (random, 0, maxCharacters);
    for (std::int64_t i = 0; i < length; ++i)
    {
        // About 15 characters in 100 come from the table and the rest from a..z. The length is
        // 0..maxCharacters, so empty text does occur.
        if (randomChance (random, 15))
            text += juce::String::charToString (awkward[randomInteger (random, 0, std::size (awkward) - 1)]);
        else
            text += juce::String::charToString (static_cast<juce::juce_wchar> (randomInteger (random, 'a', 'z')));
    }
    return text;
}

inline juce::String randomHex (Random& random, int digits)
{
    // Lowercase digits only. randomHex (random, 64) yields the 64-character strings used as source
    // hashes below.
    static const char hex[] = "0123456789abcdef";
    juce::String text;
    for (int i = 0; i < digits; ++i)
        text += juce::String::charToString (static_cast<juce::juce_wchar> (hex[randomInteger (random, 0, 15)]));
    return text;
}

// An absolute path as a session saved on Linux or on Windows holds it.
inline juce::String randomSourcePath (Random& random, const juce::String& extension)
{
    // Strips separators, dots, colons and quotes so that the folder cannot add path levels, and
    // appends x because randomText may return an empty string. Outcomes 2 and 3 both take the
    // default branch, so about half of the paths are in Linux style.
    const auto folder = randomText (random, 6).removeCharacters ("/\\.:\"") + "x";
    switch (randomInteger (random, 0, 3))
    {
    case 0:
        return "C:\\Users\\Music\\" + folder + "\\take" + extension;
    case 1:
        return "\\\\studio\\share\\" + folder + extension;
    default:
        return "/home/user/" + folder + "/.../take.v2" + extension;
    }
}

// Notes sorted in note order, inside 0..length.
inline std::vector<Note> randomNotes (Random& random, std::int64_t count, std::int64_t length)
{
    std::vector<Note> notes;
    for (std::int64_t i = 0; i < count; ++i)
    {
        Note n;
        // Requires length >= 1. Each start lies in 0..length-1 and each end in
        // start+1..min(length, start+3840). So every note has a positive length, lasts at most
        // 3840 ticks and ends no later than length.
        n.start = randomInteger (random, 0, length - 1);
        n.end = randomInteger (random, n.start + 1, std::min (length, n.start + 3840));
        n.pitch = static_cast<int> (randomInteger (random, 0, 127));
        n.velocity = static_cast<int> (randomInteger (random, 1, 127));
        n.channel = static_cast<int> (randomInteger (random, 1, 16));
        notes.push_back (n);
    }
    // stable_sort keeps notes that noteBefore ranks equal in their generation order, so the result
    // depends only on the engine's outputs.
    std::stable_sort (notes.begin(), notes.end(), noteBefore);
    return notes;
}

inline std::vector<ControlEvent> randomControls (Random& random, std::int64_t count, std::int64_t length)
{
    std::vector<ControlEvent> controls;
    // Ticks run 0..length inclusive, unlike note starts, which stop at length-1. No sort is
    // applied, so the list stays in draw order.
    for (std::int64_t i = 0; i < count; ++i)
        controls.push_back ({ randomInteger (random, 0, length), static_cast<int> (randomInteger (random, 1, 16)),
                              static_cast<int> (randomInteger (random, 0, 127)),
                              static_cast<int> (randomInteger (random, 0, 127)) });
    return controls;
}

// What a generated source may hold; the defaults keep a session small.
struct SessionShape
{
    // Counts of the sources randomSession builds and of the candidates randomSessionWith adds.
    int midiSources = 2;
    int audioSources = 1;
    int candidates = 3;
    bool hasResult = true;
    // Upper bounds for the list sizes. Each source draws 1..notesPerSource notes and each role
    // 1..notesPerRole. Each control and bend list draws 0..controlsPerList entries.
    std::int64_t notesPerSource = 40;
    std::int64_t notesPerRole = 40;
    std::int64_t controlsPerList = 12;
    std::int64_t featureFrames = 30;
    bool fullFeatureFrames = false; // exactly featureFrames per audio source, else 1 to that many
    std::int64_t metaEvents = 6;
    std::int64_t phraseEntries = 9;
    // Upper bound of an audio source's duration, whose lower bound is 1 s. It also limits how far
    // right the offset may go, so a large value needs a long canonical region.
    double audioSeconds = 30.0;
    // Short-hop onsets kept per audio source of more than 90 s: none (0), or a
    // strength in about one frame in `shortHopOnsetsOneIn` (every frame for 1).
    std::int64_t shortHopOnsetsOneIn = 0;
};

// Tempo events stay within 20..300 BPM and meters at a quarter or more per bar,
// so that the analysis of any mix of these sources succeeds.
inline std::vector<MetaEvent> randomMetadata (Random& random, std::int64_t count, std::int64_t length)
{
    std::vector<MetaEvent> events;
    for (std::int64_t i = 0; i < count; ++i)
    {
        // The first event is forced to tick 0 and to a tempo, so every list starts with a tempo.
        // Later ticks are random, and sortMetaEvents puts them in order afterwards.
        const auto tick = i == 0 ? 0 : randomInteger (random, 0, length);
        // Tempo values of 200000..3000000, read as microseconds per quarter note, give 60,000,000
        // / 200000 = 300 BPM down to 60,000,000 / 3000000 = 20 BPM. The meter's second byte stays
        // 0..2, while its last two bytes take any value.
        if (i == 0 || randomChance (random, 50))
            events.push_back (
                makeTempoEvent (tick, static_cast<std::uint32_t> (randomInteger (random, 200000, 3000000))));
        else
            events.push_back (makeMeterEvent (tick, static_cast<std::uint8_t> (randomInteger (random, 1, 32)),
                                              static_cast<std::uint8_t> (randomInteger (random, 0, 2)),
                                              static_cast<std::uint8_t> (randomInteger (random, 0, 255)),
                                              static_cast<std::uint8_t> (randomInteger (random, 0, 255))));
    }
    sortMetaEvents (events);
    return events;
}

// Shared by both source builders and called before their kind-specific draws, so a change to its
// draw order shifts every later field of every source.
inline void fillCommonSourceFields (Random& random, Source& source, const juce::String& extension)
{
    source.path = randomSourcePath (random, extension);
    source.name = randomText (random, 40) + extension;
    source.hash = randomHex (random, 64);
    // About one source in five gets a role hint; the rest keep an empty string.
    source.roleHint = randomChance (random, 20) ? randomText (random, 80) : juce::String();
    source.tempo = randomReal (random, 20.0, 300.0);
    source.tempoConfidence = randomReal (random, 0.0, 1.0);
    for (auto& cell : source.waveform)
        cell = randomFloat (random, 0.0, 1.0);
}

inline Source randomMidiSource (Random& random, const SessionShape& shape)
{
    Source source;
    source.kind = "MIDI";
    fillCommonSourceFields (random, source, ".mid");
    // length is at least 3840 ticks, the longest note randomNotes makes. offset is drawn
    // independently of it.
    source.length = randomInteger (random, 3840, 200000);
    source.offset = randomInteger (random, 0, 200000);
    source.notes = randomNotes (random, randomInteger (random, 1, shape.notesPerSource), source.length);
    source.controls = randomControls (random, randomInteger (random, 0, shape.controlsPerList), source.length);
    // The bend count is drawn separately from the control count, each in 0..controlsPerList.
    // Values 0..16383 span the 14-bit MIDI pitch-bend range.
    for (std::int64_t i = randomInteger (random, 0, shape.controlsPerList); i > 0; --i)
        source.bends.push_back ({ randomInteger (random, 0, source.length),
                                  static_cast<int> (randomInteger (random, 1, 16)),
                                  static_cast<int> (randomInteger (random, 0, 16383)) });
    // About 30 MIDI sources in 100 get no metadata. hasTempoMeta is then derived from the list
    // rather than drawn, so the two always agree.
    if (randomChance (random, 70))
        source.metadata = randomMetadata (random, randomInteger (random, 1, shape.metaEvents), source.length);
    source.hasTempoMeta = std::any_of (source.metadata.begin(), source.metadata.end(),
                                       [] (const MetaEvent& e) { return isTempoEvent (e.message); });
    for (auto& weight : source.pitches)
        weight = randomReal (random, 0.0, 1e9);
    for (auto& cell : source.onsets)
        cell = randomFloat (random, 0.0, 8192.0);
    source.durationSeconds = randomReal (random, 0.0, 3600.0);
    // About half the sources get a host tempo of exactly 0.0, and the rest get 20..300.
    source.hostTempo = randomChance (random, 50) ? 0.0 : randomReal (random, 20.0, 300.0);
    // A constant for MIDI sources, so it uses no draw.
    source.harmonicRatio = 0.85;
    return source;
}

inline FeatureFrame randomFrame (Random& random, double time)
{
    FeatureFrame frame;
    frame.time = time;
    frame.rms = randomFloat (random, 0.0, 64.0);
    frame.onset = randomFloat (random, 0.0, 5.0);
    frame.lowOnset = randomFloat (random, 0.0, 5.0);
    frame.centroid = randomFloat (random, 0.0, 1.2);
    frame.flatness = randomFloat (random, 0.0, 1.0);
    frame.clarity = randomFloat (random, 0.0, 1.0);
    // Loops over pointers to the three per-frame arrays, so each element of each array is filled
    // in turn.
    for (auto* profile : { &frame.chroma, &frame.bassChroma, &frame.registerBands })
        for (auto& value : *profile)
            value = randomFloat (random, 0.0, 1e7);
    return frame;
}

// The short-hop onsets of a file of the source's length, as the import keeps
// them (to two significant digits): about one frame in `oneIn` holds a
// whole-band strength, and about half of those a low-band one (every frame
// both for 1).
inline void keepRandomShortHopOnsets (Random& random, Source& source, std::int64_t oneIn)
{
    // The frame count is durationSeconds * 22050 / 512, rounded up. For example, 100 s gives
    // 4306.64, so 4307 frames, each starting at zero strength.
    const auto frames = static_cast<std::size_t> (std::ceil (source.durationSeconds * 22050.0 / 512.0));
    std::vector<float> onset (frames, 0.0f), lowOnset (frames, 0.0f);
    for (std::size_t j = 0; j < frames; ++j)
    {
        // For oneIn above 1, a frame is kept when a 1..oneIn draw hits 1. For oneIn 1 no draw is
        // made and every frame is kept. Strengths start at 1e-6, so a kept frame never reads as
        // zero.
        if (oneIn > 1 && randomInteger (random, 1, oneIn) != 1)
            continue;
        onset[j] = randomFloat (random, 1e-6, 5.0);
        if (oneIn == 1 || randomChance (random, 50))
            lowOnset[j] = randomFloat (random, 1e-6, 5.0);
    }
    keepShortHopOnsets (source, onset, lowOnset);
}

// An audio source whose extent fits the timeline at any tempo up to 300 BPM.
inline Source randomAudioSource (Random& random, const SessionShape& shape)
{
    Source source;
    source.kind = "Audio";
    fillCommonSourceFields (random, source, ".wav");
    source.durationSeconds = randomReal (random, 1.0, shape.audioSeconds);
    // The extent in ticks at 300 BPM: seconds times 300 / 60 beats per second times 960 ticks per
    // beat, plus 2. For example, 30 s gives 30 * 5 * 960 + 2 = 144002. The offset draw requires
    // canonicalRegionTicks >= widestExtent.
    const auto widestExtent = static_cast<std::int64_t> (source.durationSeconds * 300.0 / 60.0 * 960.0) + 2;
    source.offset = randomInteger (random, 0, canonicalRegionTicks - widestExtent);
    // randomSessionWith replaces this length for every audio source with a positive duration,
    // which here is every one, since the duration is at least 1 s.
    source.length = randomInteger (random, 1, canonicalRegionTicks - source.offset);
    source.sampleRate = randomReal (random, 8000.0, 192000.0);
    source.channels = static_cast<int> (randomInteger (random, 1, 8));
    source.hostTempo = randomChance (random, 50) ? 0.0 : randomReal (random, 20.0, 300.0);
    // About one audio source in five has no estimated tempo (0.0).
    source.estimatedTempo = randomChance (random, 20) ? 0.0 : randomReal (random, 55.0, 215.0);
    source.energy = randomReal (random, 0.00001, 64.0);
    source.harmonicRatio = randomReal (random, 0.0, 1.0);
    // With fullFeatureFrames there are exactly featureFrames frames; otherwise there are
    // 1..featureFrames. Either way there is always at least one frame.
    const auto frames = shape.fullFeatureFrames ? shape.featureFrames : randomInteger (random, 1, shape.featureFrames);
    double time = 0.0;
    for (std::int64_t i = 0; i < frames; ++i)
    {
        source.features.push_back (randomFrame (random, time));
        // Frame times start at 0 and grow by 0..0.1 s, never past durationSeconds. A zero step, or
        // the clamp at the end, can repeat a time.
        time = std::min (source.durationSeconds, time + randomReal (random, 0.0, 0.1));
    }
    for (auto& weight : source.pitches)
        weight = randomReal (random, 0.0, 1e11);
    for (auto& cell : source.onsets)
        cell = randomFloat (random, 0.0, 20000.0);
    // With the default 30 s audioSeconds, no source passes the 90 s test. Short-hop onsets need
    // both a larger audioSeconds and a shortHopOnsetsOneIn above 0.
    if (shape.shortHopOnsetsOneIn > 0 && source.durationSeconds > 90.0)
        keepRandomShortHopOnsets (random, source, shape.shortHopOnsetsOneIn);
    return source;
}

inline Intent randomIntent (Random& random)
{
    Intent intent;
    // Enumerated settings are drawn as plain ints in fixed ranges. Every float setting lies in
    // 0..1, and each array element gets its own draw.
    intent.mode = static_cast<int> (randomInteger (random, 0, 3));
    intent.voices = static_cast<int> (randomInteger (random, 1, 3));
    intent.mood = static_cast<int> (randomInteger (random, 0, 4));
    intent.distance = randomFloat (random, 0.0, 1.0);
    intent.density = randomFloat (random, 0.0, 1.0);
    intent.groove = randomFloat (random, 0.0, 1.0);
    intent.identity = randomChance (random, 50);
    for (auto& flag : intent.dimensions)
        flag = randomChance (random, 50);
    for (auto& flag : intent.expression)
        flag = randomChance (random, 50);
    for (auto& channel : intent.channels)
        channel = static_cast<int> (randomInteger (random, 1, 16));
    intent.perfectLoop = randomChance (random, 50);
    intent.scale = static_cast<int> (randomInteger (random, 0, 9));
    intent.ensembleLogic = static_cast<int> (randomInteger (random, 0, 3));
    intent.rhythmFeel = static_cast<int> (randomInteger (random, 0, 4));
    intent.tension = randomFloat (random, 0.0, 1.0);
    intent.motion = randomFloat (random, 0.0, 1.0);
    intent.moodBlend = randomFloat (random, 0.0, 1.0);
    return intent;
}

inline std::vector<std::int64_t> randomPhraseTicks (Random& random, std::int64_t count, std::int64_t length)
{
    std::vector<std::int64_t> ticks;
    for (std::int64_t i = 0; i < count; ++i)
        ticks.push_back (randomInteger (random, 0, length));
    // Sorted ascending. Duplicates and ticks equal to length are allowed, and a count of 0 gives
    // an empty list.
    std::sort (ticks.begin(), ticks.end());
    return ticks;
}

// A composition for the given analysis: its hash and length are the analysis'.
inline Composition randomComposition (Random& random, const TrackDna& analysis, const SessionShape& shape)
{
    Composition c;
    c.id = randomHex (random, 24);
    // Hash and length are copied from the analysis, so the composition matches the sources it was
    // built on. The seed stays below 10^18 and so fits the signed range randomInteger works in.
    c.sourceHash = analysis.hash;
    c.seed = static_cast<std::uint64_t> (randomInteger (random, 0, 999999999999999999));
    c.family = static_cast<int> (randomInteger (random, 0, 4));
    c.mode = static_cast<int> (randomInteger (random, 0, 3));
    c.length = analysis.length;
    // Only the first voiceCount role slots are filled below. Later slots keep their defaults, and
    // the comparison still walks them.
    c.voiceCount = static_cast<int> (randomInteger (random, 1, 3));
    auto& plan = c.plan;
    // rhythmPeriod and phraseTicks are drawn from 1 up, so neither is ever 0.
    plan.rhythmPeriod = randomInteger (random, 1, canonicalRegionTicks);
    plan.phraseTicks = randomInteger (random, 1, canonicalRegionTicks);
    plan.registerBase = static_cast<int> (randomInteger (random, 0, 127));
    plan.gatePermille = static_cast<int> (randomInteger (random, 1, 4000));
    for (auto& step : plan.motif)
        step = static_cast<int> (randomInteger (random, 0, 12));
    for (auto& tick : plan.rhythm)
        tick = randomInteger (random, 0, canonicalRegionTicks);
    // phrases and tensions are each 0..phraseEntries sorted ticks within the composition's length.
    plan.phrases = randomPhraseTicks (random, randomInteger (random, 0, shape.phraseEntries), c.length);
    plan.tensions = randomPhraseTicks (random, randomInteger (random, 0, shape.phraseEntries), c.length);
    for (auto& channel : plan.channels)
        channel = static_cast<int> (randomInteger (random, 1, 16));
    plan.effectiveMode = static_cast<int> (randomInteger (random, 1, 3));
    plan.scale = static_cast<int> (randomInteger (random, 0, 9));
    plan.effectiveScale = static_cast<int> (randomInteger (random, 0, 9));
    plan.ensembleLogic = static_cast<int> (randomInteger (random, 0, 3));
    plan.rhythmFeel = static_cast<int> (randomInteger (random, 0, 4));
    plan.tension = randomFloat (random, 0.0, 1.0);
    plan.motion = randomFloat (random, 0.0, 1.0);
    plan.rationale = randomText (random, 256);
    for (int slot = 0; slot < c.voiceCount; ++slot)
    {
        auto& role = c.roles[static_cast<std::size_t> (slot)];
        role.name = randomText (random, 80);
        role.description = randomText (random, 200);
        role.locked = randomChance (random, 50);
        role.muted = randomChance (random, 50);
        role.solo = randomChance (random, 50);
        // Each used role gets at least one note, and every note ends within the composition's
        // length.
        role.notes = randomNotes (random, randomInteger (random, 1, shape.notesPerRole), c.length);
        role.controls = randomControls (random, randomInteger (random, 0, shape.controlsPerList), c.length);
    }
    return c;
}

// All three roles in use, each with the given numbers of notes and controls.
inline void fillAllRoles (Random& random, Composition& composition, std::int64_t notesPerRole,
                          std::int64_t controlsPerRole)
{
    // Sets voiceCount to roleCount and refills every slot of roles. It replaces their notes and
    // controls but keeps names and flags; with notesPerRole 0, each role ends up with no notes.
    composition.voiceCount = roleCount;
    for (auto& role : composition.roles)
    {
        role.notes = randomNotes (random, notesPerRole, composition.length);
        role.controls = randomControls (random, controlsPerRole, composition.length);
    }
}

// A session that the reader accepts around the given sources: settings, the
// analysis derived from them, and compositions made for that analysis.
inline SessionState randomSessionWith (Random& random, std::vector<Source> sources, const SessionShape& shape = {})
{
    SessionState state;
    state.sources = std::move (sources);
    state.seed = static_cast<std::uint64_t> (randomInteger (random, 0, 999999999999999999));
    state.tonicOverride = static_cast<int> (randomInteger (random, -1, 11));
    state.tempoOverride = randomChance (random, 50) ? 0.0 : randomReal (random, 20.0, 300.0);
    state.intent = randomIntent (random);
    // With no sources, no analysis, composition or candidates are made. hasResult then becomes
    // false and selectedCandidate -1.
    if (! state.sources.empty())
    {
        // As every commit does: an audio source's length follows its duration on
        // the merged tempo map.
        state.analysis = analyseTrackDna (state.sources, state.tempoOverride, state.tonicOverride);
        // The first analysis supplies the tempo map and bpm. Audio lengths are then set from their
        // durations on that map, and the analysis runs a second time so that it is computed from
        // the updated lengths.
        for (auto& source : state.sources)
            if (source.kind == "Audio" && source.durationSeconds > 0.0)
                source.length = ticksAfterSeconds (source.durationSeconds, source.offset, state.analysis.tempoMap,
                                                   state.analysis.bpm) -
                                source.offset;
        state.analysis = analyseTrackDna (state.sources, state.tempoOverride, state.tonicOverride);
    }
    // A result needs both the shape's request and at least one source.
    state.hasResult = shape.hasResult && ! state.sources.empty();
    if (state.hasResult)
        state.composition = randomComposition (random, state.analysis, shape);
    if (! state.sources.empty())
        for (int i = 0; i < shape.candidates; ++i)
            state.candidates.push_back (randomComposition (random, state.analysis, shape));
    // Draws -1..size-1, where -1 means no candidate is selected. With no candidates the range is
    // -1..-1, so the result is always -1.
    state.selectedCandidate =
        static_cast<int> (randomInteger (random, -1, static_cast<int> (state.candidates.size()) - 1));
    return state;
}

// The shape's MIDI and audio sources in a random order.
inline SessionState randomSession (Random& random, const SessionShape& shape = {})
{
    std::vector<Source> sources;
    // All MIDI sources are built before all audio ones. std::shuffle, driven by the same engine,
    // then mixes their order.
    for (int i = 0; i < shape.midiSources + shape.audioSources; ++i)
        sources.push_back (i < shape.midiSources ? randomMidiSource (random, shape)
                                                 : randomAudioSource (random, shape));
    std::shuffle (sources.begin(), sources.end(), random);
    return randomSessionWith (random, std::move (sources), shape);
}

//==============================================================================
// Comparison of everything a session stores; floats and doubles bit for bit.

class StoredFieldComparison
{
public:
    // Empty when equal; otherwise the first differing field.
    std::string firstDifference() const { return difference; }

    // Compares the top-level settings first. Sources and candidates are compared pairwise up to
    // the shorter list, after any count mismatch is noted. The main composition is compared only
    // when both sides have one. A full report reads like /session/sources[1]/notes[3].pitch: 60 vs
    // 61.
    void compare (const SessionState& a, const SessionState& b)
    {
        scoped ("session",
                [&]
                {
                    same ("seed", a.seed, b.seed);
                    same ("tonicOverride", a.tonicOverride, b.tonicOverride);
                    same ("tempoOverride", a.tempoOverride, b.tempoOverride);
                    compare (a.intent, b.intent);
                    same ("sources", a.sources.size(), b.sources.size());
                    for (std::size_t i = 0; i < std::min (a.sources.size(), b.sources.size()); ++i)
                        scoped ("sources[" + std::to_string (i) + "]", [&] { compare (a.sources[i], b.sources[i]); });
                    same ("hasResult", a.hasResult, b.hasResult);
                    if (a.hasResult && b.hasResult)
                        scoped ("ensemble", [&] { compare (a.composition, b.composition); });
                    same ("candidates", a.candidates.size(), b.candidates.size());
                    for (std::size_t i = 0; i < std::min (a.candidates.size(), b.candidates.size()); ++i)
                        scoped ("candidates[" + std::to_string (i) + "]",
                                [&] { compare (a.candidates[i], b.candidates[i]); });
                    same ("selectedCandidate", a.selectedCandidate, b.selectedCandidate);
                });
    }

private:
    // Stays empty until the first mismatch and is never overwritten after that, so a reused object
    // keeps reporting its first difference.
    std::string difference;
    // The current slash-separated location, which scoped extends and then restores.
    std::string path;

    template <typename Body>
    void scoped (const std::string& name, Body body)
    {
        // path is copied, extended for the body and restored afterwards, so sibling scopes start
        // from the same prefix.
        const auto saved = path;
        path += "/" + name;
        body();
        path = saved;
    }

    // Later mismatches still reach this point but are dropped, so the report names the earliest
    // field in comparison order.
    void note (const std::string& field, const std::string& detail)
    {
        if (difference.empty())
            difference = path + "/" + field + ": " + detail;
    }

    template <typename Value>
    void same (const std::string& field, const Value& a, const Value& b)
    {
        // Floats and doubles are compared by their bytes, so 0.0 and -0.0 differ, and a NaN
        // matches only the same NaN bits. The detail prints 17 significant digits, enough to show
        // any two differing doubles apart.
        if constexpr (std::is_floating_point_v<Value>)
        {
            if (std::memcmp (&a, &b, sizeof (Value)) != 0)
            {
                std::ostringstream detail;
                detail.precision (17);
                detail << a << " vs " << b << " (bits differ)";
                note (field, detail.str());
            }
        }
        else if constexpr (std::is_same_v<Value, juce::String>)
        {
            if (a != b)
                note (field, "\"" + a.toStdString() + "\" vs \"" + b.toStdString() + "\"");
        }
        else
        {
            // Other types need operator== and a stream operator; sizes, ints and bools take this
            // branch.
            if (! (a == b))
            {
                std::ostringstream detail;
                detail << a << " vs " << b;
                note (field, detail.str());
            }
        }
    }

    template <typename Value, std::size_t size>
    void sameArray (const std::string& field, const std::array<Value, size>& a, const std::array<Value, size>& b)
    {
        for (std::size_t i = 0; i < size; ++i)
            same (field + "[" + std::to_string (i) + "]", a[i], b[i]);
    }

    template <typename Value>
    void sameList (const std::string& field, const std::vector<Value>& a, const std::vector<Value>& b)
    {
        // The size is checked first, then elements up to the shorter length, so a size mismatch is
        // reported ahead of element differences.
        same (field + ".size", a.size(), b.size());
        for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            same (field + "[" + std::to_string (i) + "]", a[i], b[i]);
    }

    void compare (const Intent& a, const Intent& b)
    {
        scoped ("settings",
                [&]
                {
                    same ("mode", a.mode, b.mode);
                    same ("voices", a.voices, b.voices);
                    same ("mood", a.mood, b.mood);
                    same ("distance", a.distance, b.distance);
                    same ("density", a.density, b.density);
                    same ("groove", a.groove, b.groove);
                    same ("identity", a.identity, b.identity);
                    sameArray ("dimensions", a.dimensions, b.dimensions);
                    sameArray ("expression", a.expression, b.expression);
                    sameArray ("channels", a.channels, b.channels);
                    same ("perfectLoop", a.perfectLoop, b.perfectLoop);
                    same ("scale", a.scale, b.scale);
                    same ("ensembleLogic", a.ensembleLogic, b.ensembleLogic);
                    same ("rhythmFeel", a.rhythmFeel, b.rhythmFeel);
                    same ("tension", a.tension, b.tension);
                    same ("motion", a.motion, b.motion);
                    same ("moodBlend", a.moodBlend, b.moodBlend);
                });
    }

    // Compares the five note fields one by one, so a mismatch names the exact field, such as
    // notes[3].pitch.
    void compareNotes (const std::string& field, const std::vector<Note>& a, const std::vector<Note>& b)
    {
        same (field + ".size", a.size(), b.size());
        for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        {
            const auto at = field + "[" + std::to_string (i) + "]";
            same (at + ".start", a[i].start, b[i].start);
            same (at + ".end", a[i].end, b[i].end);
            same (at + ".pitch", a[i].pitch, b[i].pitch);
            same (at + ".velocity", a[i].velocity, b[i].velocity);
            same (at + ".channel", a[i].channel, b[i].channel);
        }
    }

    void compareControls (const std::string& field, const std::vector<ControlEvent>& a,
                          const std::vector<ControlEvent>& b)
    {
        same (field + ".size", a.size(), b.size());
        for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        {
            const auto at = field + "[" + std::to_string (i) + "]";
            same (at + ".tick", a[i].tick, b[i].tick);
            same (at + ".channel", a[i].channel, b[i].channel);
            same (at + ".controller", a[i].controller, b[i].controller);
            same (at + ".value", a[i].value, b[i].value);
        }
    }

    // Runs inside a sources[i] scope, so the field names here stay plain, such as path or
    // notes[0].start.
    void compare (const Source& a, const Source& b)
    {
        same ("path", a.path, b.path);
        same ("name", a.name, b.name);
        same ("hash", a.hash, b.hash);
        same ("kind", a.kind, b.kind);
        same ("offset", a.offset, b.offset);
        same ("length", a.length, b.length);
        compareNotes ("notes", a.notes, b.notes);
        // Meta messages are compared through the hex text of their raw bytes. This catches any
        // byte difference and gives a readable detail.
        same ("metadata.size", a.metadata.size(), b.metadata.size());
        for (std::size_t i = 0; i < std::min (a.metadata.size(), b.metadata.size()); ++i)
        {
            const auto at = "metadata[" + std::to_string (i) + "]";
            same (at + ".tick", a.metadata[i].tick, b.metadata[i].tick);
            const auto& ma = a.metadata[i].message;
            const auto& mb = b.metadata[i].message;
            same (at + ".bytes", juce::String::toHexString (ma.getRawData(), ma.getRawDataSize()),
                  juce::String::toHexString (mb.getRawData(), mb.getRawDataSize()));
        }
        sameArray ("pitches", a.pitches, b.pitches);
        sameArray ("onsets", a.onsets, b.onsets);
        same ("tempo", a.tempo, b.tempo);
        same ("tempoConfidence", a.tempoConfidence, b.tempoConfidence);
        same ("energy", a.energy, b.energy);
        same ("hasTempoMeta", a.hasTempoMeta, b.hasTempoMeta);
        compareControls ("controls", a.controls, b.controls);
        same ("bends.size", a.bends.size(), b.bends.size());
        for (std::size_t i = 0; i < std::min (a.bends.size(), b.bends.size()); ++i)
        {
            const auto at = "bends[" + std::to_string (i) + "]";
            same (at + ".tick", a.bends[i].tick, b.bends[i].tick);
            same (at + ".channel", a.bends[i].channel, b.bends[i].channel);
            same (at + ".value", a.bends[i].value, b.bends[i].value);
        }
        same ("features.size", a.features.size(), b.features.size());
        for (std::size_t i = 0; i < std::min (a.features.size(), b.features.size()); ++i)
        {
            const auto at = "features[" + std::to_string (i) + "]";
            const auto& fa = a.features[i];
            const auto& fb = b.features[i];
            same (at + ".time", fa.time, fb.time);
            same (at + ".rms", fa.rms, fb.rms);
            same (at + ".onset", fa.onset, fb.onset);
            same (at + ".lowOnset", fa.lowOnset, fb.lowOnset);
            same (at + ".centroid", fa.centroid, fb.centroid);
            same (at + ".flatness", fa.flatness, fb.flatness);
            same (at + ".clarity", fa.clarity, fb.clarity);
            sameArray (at + ".chroma", fa.chroma, fb.chroma);
            sameArray (at + ".bassChroma", fa.bassChroma, fb.bassChroma);
            sameArray (at + ".registerBands", fa.registerBands, fb.registerBands);
        }
        // Short-hop lists are compared by size, then element by element, bit for bit.
        sameList ("shortHopOnsets", a.shortHopOnsets, b.shortHopOnsets);
        sameList ("shortHopLowOnsets", a.shortHopLowOnsets, b.shortHopLowOnsets);
        same ("sampleRate", a.sampleRate, b.sampleRate);
        same ("durationSeconds", a.durationSeconds, b.durationSeconds);
        same ("hostTempo", a.hostTempo, b.hostTempo);
        same ("estimatedTempo", a.estimatedTempo, b.estimatedTempo);
        same ("channels", a.channels, b.channels);
        same ("roleHint", a.roleHint, b.roleHint);
        same ("harmonicRatio", a.harmonicRatio, b.harmonicRatio);
        sameArray ("waveform", a.waveform, b.waveform);
    }

    void compare (const Composition& a, const Composition& b)
    {
        same ("id", a.id, b.id);
        same ("sourceHash", a.sourceHash, b.sourceHash);
        same ("seed", a.seed, b.seed);
        same ("family", a.family, b.family);
        same ("mode", a.mode, b.mode);
        same ("length", a.length, b.length);
        same ("voiceCount", a.voiceCount, b.voiceCount);
        const auto& pa = a.plan;
        const auto& pb = b.plan;
        scoped ("plan",
                [&]
                {
                    same ("rhythmPeriod", pa.rhythmPeriod, pb.rhythmPeriod);
                    same ("phraseTicks", pa.phraseTicks, pb.phraseTicks);
                    same ("registerBase", pa.registerBase, pb.registerBase);
                    same ("gatePermille", pa.gatePermille, pb.gatePermille);
                    sameArray ("motif", pa.motif, pb.motif);
                    sameArray ("rhythm", pa.rhythm, pb.rhythm);
                    sameList ("phrases", pa.phrases, pb.phrases);
                    sameList ("tensions", pa.tensions, pb.tensions);
                    sameArray ("channels", pa.channels, pb.channels);
                    same ("effectiveMode", pa.effectiveMode, pb.effectiveMode);
                    same ("scale", pa.scale, pb.scale);
                    same ("effectiveScale", pa.effectiveScale, pb.effectiveScale);
                    same ("ensembleLogic", pa.ensembleLogic, pb.ensembleLogic);
                    same ("rhythmFeel", pa.rhythmFeel, pb.rhythmFeel);
                    same ("tension", pa.tension, pb.tension);
                    same ("motion", pa.motion, pb.motion);
                    same ("rationale", pa.rationale, pb.rationale);
                });
        // Walks every slot of roles, not only the first voiceCount, so unused slots must match
        // too.
        for (std::size_t slot = 0; slot < a.roles.size(); ++slot)
        {
            const auto& ra = a.roles[slot];
            const auto& rb = b.roles[slot];
            scoped ("roles[" + std::to_string (slot) + "]",
                    [&]
                    {
                        same ("name", ra.name, rb.name);
                        same ("description", ra.description, rb.description);
                        same ("locked", ra.locked, rb.locked);
                        same ("muted", ra.muted, rb.muted);
                        same ("solo", ra.solo, rb.solo);
                        compareNotes ("notes", ra.notes, rb.notes);
                        compareControls ("controls", ra.controls, rb.controls);
                    });
        }
    }
};

// Empty when every stored field of the two sessions is equal.
inline std::string storedFieldDifference (const SessionState& expected, const SessionState& actual)
{
    // A fresh comparison per call, since a StoredFieldComparison keeps its first difference for
    // good.
    StoredFieldComparison comparison;
    comparison.compare (expected, actual);
    return comparison.firstDifference();
}

} // namespace quorelle::test
