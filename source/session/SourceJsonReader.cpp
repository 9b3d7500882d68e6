/*
 * Reads one stored source back from a parsed JSON object and refuses any value outside fixed
 * bounds through require. readSourceJson reads the identity fields, region, tempo, tuples and
 * summaries for every schema, but reads the audio fields, waveform, feature rows, bends and
 * short-hop onsets only when storesFullSession holds for the schema. combinedNotes is a running
 * total passed in by the caller, so the note limit bounds all sources together. RowValues walks a
 * row's elements in order, so the order of its takes must match the row layout the writer uses.
 */
#include "session/SourceJsonReader.h"

#include "engine/features/Spectra.h"
#include "engine/import/Resampling.h"
#include "engine/support/Checks.h"
#include "engine/timeline/TempoMeter.h"
#include "engine/timeline/Timebase.h"
#include "session/JsonTupleReaders.h"
#include "session/SessionMigration.h"
#include "session/StoredSourcePath.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{
namespace
{
constexpr int maxNameCharacters = 512;
constexpr int maxRoleHintCharacters = 80;
constexpr int sourceHashCharacters = 64;

constexpr double maxSampleRateHz = 192000.0;
constexpr std::int64_t maxAudioChannels = 8;
constexpr double maxEnergy = 1000000.0;
constexpr double maxPitchWeight = 1e15;
constexpr double maxOnsetCell = 1e9;
constexpr double maxWaveformCell = 2.0;

constexpr std::size_t maxFeatureRows = 8192;
// A full row is the time, six scalars and three 12-value profiles (1 + 6 + 36 = 43); an older row
// lacks lowOnset and registerBands (1 + 5 + 24 = 30).
constexpr std::size_t fullFeatureRowValues = 43;
constexpr std::size_t olderFeatureRowValues = 30;
constexpr double maxFeatureTimeSeconds = 360.0;
constexpr double maxFeatureStrength = 1000000.0; // rms, onset, lowOnset
constexpr double maxFeatureShape = 2.0;          // centroid, flatness
constexpr double maxFeatureProfileValue = 1e9;

const char* const invalidFeatureCellMessage = "Invalid audio feature cell.";

// Hashes must be exactly 64 characters of lower-case hex; upper case is refused.
bool isLowerHexHash (const juce::String& text)
{
    return text.length() == sourceHashCharacters && text.containsOnly ("0123456789abcdef");
}

// Reads the elements of one row in order, each value through the real check.
class RowValues
{
public:
    // The iterator is not checked against the row's end, so callers must have checked that the row
    // holds every value they take.
    explicit RowValues (const simdjson::dom::array& row) : next (row.begin()) {}

    double take (double low, double high)
    {
        const simdjson::dom::element element = *next;
        ++next;
        return readJsonNumber (element, low, high);
    }

    float takeFloat (double low, double high) { return static_cast<float> (take (low, high)); }

    void takeProfile (std::array<float, 12>& profile)
    {
        for (auto& value : profile)
            value = takeFloat (0.0, maxFeatureProfileValue);
    }

private:
    simdjson::dom::array::iterator next;
};

template <std::size_t size, typename Value>
void readRealProfile (const JsonValue& value, std::array<Value, size>& profile, double high)
{
    // `value` must already be known to be an array of at least `size` elements; the callers check
    // the size first.
    RowValues values (value->get_array().value_unsafe());
    for (auto& cell : profile)
        cell = static_cast<Value> (values.take (0.0, high));
}

// An overview of any other shape is left at zero, as older writers stored none.
void readWaveform (const JsonValue& value, std::array<float, 256>& waveform)
{
    // A missing value, a non-array or a wrong length leaves the overview at its default instead of
    // failing the load.
    if (! value || value->type() != simdjson::dom::element_type::ARRAY ||
        value->get_array().value_unsafe().size() != waveform.size())
        return;
    readRealProfile (value, waveform, maxWaveformCell);
}

// A file's short-hop onsets are kept only past 90 s, where its frames lie at a
// longer hop, one each a short-hop frame: as many as its duration at the
// analysis rate over the hop, give or take the sample the resampling may add
// or drop.
void readShortHopOnsets (const JsonValue& value, Source& source)
{
    const auto onsets = jsonMember (value, "shortHopOnsets");
    const auto lowOnsets = jsonMember (value, "shortHopLowOnsets");
    if (! onsets && ! lowOnsets)
        return;
    // Short-hop onsets are accepted only where the analysis hop is longer than the short hop;
    // otherwise their presence is an error.
    require (analysisHopSamples (source.durationSeconds) > shortHopSamples, invalidFeatureCellMessage);
    // The expected count uses the duration clipped to 360 s, divided by the short hop at the
    // analysis rate and rounded up.
    const auto frames = static_cast<std::size_t> (
        std::ceil (std::min (source.durationSeconds, maxFeatureTimeSeconds) * analysisRateHz / shortHopSamples));
    const auto whole = readJsonArray (onsets, frames + 1);
    // Together with the cap above, this accepts counts from frames - 1 to frames + 1; for 100
    // frames, lengths 99 to 101 pass.
    require (whole.size() + 1 >= frames, invalidFeatureCellMessage);
    // The low-band array must match the whole-band array exactly in length.
    const auto low = readJsonArrayOfLength (lowOnsets, whole.size(), invalidFeatureCellMessage);
    const auto strengths = [] (const simdjson::dom::array& values)
    {
        std::vector<float> read;
        read.reserve (values.size());
        for (const auto element : values)
            read.push_back (static_cast<float> (readJsonNumber (element, 0.0, maxFeatureStrength)));
        return read;
    };
    source.shortHopOnsets = strengths (whole);
    source.shortHopLowOnsets = strengths (low);
}

bool hasTempoEvent (const std::vector<MetaEvent>& events)
{
    return std::any_of (events.begin(), events.end(),
                        [] (const MetaEvent& event) { return isTempoEvent (event.message); });
}
} // namespace

std::vector<FeatureFrame> readFeatureRows (const JsonValue& value)
{
    const auto rows = readJsonArray (value, maxFeatureRows);
    std::vector<FeatureFrame> frames;
    frames.reserve (rows.size());
    // Starting at -1 lets the first time be 0, and equal consecutive times are allowed.
    double previousTime = -1.0;
    for (const auto rowElement : rows)
    {
        const auto row = readJsonArray (rowElement, fullFeatureRowValues);
        const auto size = row.size();
        // Any length other than the full or the older row shape is refused, which also makes every
        // later take stay in bounds.
        require (size == fullFeatureRowValues || size == olderFeatureRowValues, invalidFeatureCellMessage);

        RowValues values (row);
        FeatureFrame frame;
        frame.time = values.take (0.0, maxFeatureTimeSeconds);
        require (frame.time >= previousTime, "Non-monotonic feature time.");
        previousTime = frame.time;
        frame.rms = values.takeFloat (0.0, maxFeatureStrength);
        frame.onset = values.takeFloat (0.0, maxFeatureStrength);
        frame.centroid = values.takeFloat (0.0, maxFeatureShape);
        frame.flatness = values.takeFloat (0.0, maxFeatureShape);
        frame.clarity = values.takeFloat (0.0, 1.0);
        // Older rows leave lowOnset and registerBands at their defaults.
        if (size == fullFeatureRowValues)
            frame.lowOnset = values.takeFloat (0.0, maxFeatureStrength);
        values.takeProfile (frame.chroma);
        values.takeProfile (frame.bassChroma);
        if (size == fullFeatureRowValues)
            values.takeProfile (frame.registerBands);
        frames.push_back (frame);
    }
    return frames;
}

Source readSourceJson (const JsonValue& value, int schemaVersion, std::size_t& combinedNotes)
{
    Source source;

    source.path = jsonTextForm (jsonMember (value, "path"));
    // The path is checked by requireStoredSourcePath; an invalid one refuses the whole source.
    requireStoredSourcePath (source.path);
    source.name = readJsonText (jsonMember (value, "name"), maxNameCharacters);
    source.hash = jsonTextForm (jsonMember (value, "hash"));
    require (isLowerHexHash (source.hash), "Invalid source hash.");
    source.kind = jsonTextForm (jsonMember (value, "kind"));
    require (source.kind == midiSourceKind || source.kind == audioSourceKind, "Invalid source kind.");
    source.roleHint = readJsonText (jsonMember (value, "roleHint"), maxRoleHintCharacters);

    // The offset lies in 0 to region - 1 and the length in 1 to region, and together they must
    // fit; an offset of region - 1 allows only length 1.
    source.offset = readJsonInteger (jsonMember (value, "offset"), 0, canonicalRegionTicks - 1);
    source.length = readJsonInteger (jsonMember (value, "length"), 1, canonicalRegionTicks);
    require (source.offset + source.length <= canonicalRegionTicks, "Invalid source region.");

    source.tempo = readJsonNumber (jsonMember (value, "tempo"), minStoredSourceTempoBpm, maxStoredSourceTempoBpm);
    source.tempoConfidence = readJsonNumber (jsonMember (value, "tempoConfidence"), 0.0, 1.0);

    source.notes = readNoteTuples (jsonMember (value, "notes"), source.length);
    source.controls = readControlTuples (jsonMember (value, "controls"), source.length);
    // Added before the check, so the limit applies to the total so far across every source read
    // with the same counter.
    combinedNotes += source.notes.size();
    require (combinedNotes <= maxCombinedSourceNotes, "Combined source note limit exceeded.");

    const auto pitches = jsonMember (value, "pitches");
    const auto onsets = jsonMember (value, "onsets");
    // The size is read with the profile length as its cap, and then must equal it exactly.
    const auto pitchCount = readJsonArraySize (pitches, source.pitches.size());
    const auto onsetCount = readJsonArraySize (onsets, source.onsets.size());
    require (pitchCount == source.pitches.size() && onsetCount == source.onsets.size(), "Invalid feature summary.");
    readRealProfile (pitches, source.pitches, maxPitchWeight);
    readRealProfile (onsets, source.onsets, maxOnsetCell);

    source.metadata = readMetadataTuples (jsonMember (value, "metadata"), source.length);

    // Older schemas leave the audio fields, features, bends and short-hop onsets at their
    // defaults.
    if (storesFullSession (schemaVersion))
    {
        source.sampleRate = readJsonNumber (jsonMember (value, "sampleRate"), 0.0, maxSampleRateHz);
        source.channels = static_cast<int> (readJsonInteger (jsonMember (value, "channels"), 0, maxAudioChannels));
        source.durationSeconds = readJsonNumber (jsonMember (value, "durationSeconds"), 0.0, maxStoredDurationSeconds);
        source.hostTempo = readJsonNumber (jsonMember (value, "hostTempo"), 0.0, maxStoredSourceTempoBpm);
        source.estimatedTempo = readJsonNumber (jsonMember (value, "estimatedTempo"), 0.0, maxStoredSourceTempoBpm);
        source.energy = readJsonNumber (jsonMember (value, "energy"), 0.0, maxEnergy);
        // harmonicRatio is optional; when it is absent, the default stays.
        if (const auto ratio = jsonMember (value, "harmonicRatio"))
            source.harmonicRatio = readJsonNumber (ratio, 0.0, 1.0);
        readWaveform (jsonMember (value, "waveform"), source.waveform);
        source.features = readFeatureRows (jsonMember (value, "features"));
        source.bends = readBendTuples (jsonMember (value, "bends"), source.length);
        readShortHopOnsets (value, source);
    }

    // Whether the MIDI file carried a tempo event is not stored, but the tempo
    // conflict test depends on it: the stored events tell.
    source.hasTempoMeta = source.kind == midiSourceKind && hasTempoEvent (source.metadata);
    return source;
}

} // namespace quorelle
