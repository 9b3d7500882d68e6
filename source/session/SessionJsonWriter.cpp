/*
 * Builds the stored form of a session as a juce::var tree: the version tags, seed, overrides and
 * settings first, then one object per source, then the result and the saved ideas, which
 * writeCompositionJson writes. Notes, controls, bends and metadata are written as fixed-order
 * arrays, not keyed objects, and each feature frame as one flat row of reals, so the reader must
 * take them back by position. writeSessionJson and writeSessionJsonFrame both go through
 * writeSessionDocument. The first fills in the sources and writes single-precision values widened.
 * The second leaves the sources empty, writes those values in shortest form, and cuts the one-line
 * text around the empty array so that the envelope can write the sources in between.
 */
#include "session/SessionJsonWriter.h"

#include "session/CompositionJsonWriter.h"
#include "session/JsonLineWriter.h"
#include "session/JsonTreeBuilding.h"

#include <array>
#include <charconv>
#include <string_view>

namespace quorelle
{
namespace
{
// Each bend becomes the integer triple [tick, channel, value].
juce::var writeBendTuples (const std::vector<PitchBend>& bends)
{
    return jsonArrayOf (bends,
                        [] (const PitchBend& bend) {
                            return jsonIntegers (std::array<std::int64_t, 3> { bend.tick, bend.channel, bend.value });
                        });
}

// Each event becomes a pair: its tick as an integer, then the message's raw bytes as base64 text.
juce::var writeMetadataTuples (const std::vector<MetaEvent>& events)
{
    return jsonArrayOf (
        events,
        [] (const MetaEvent& event)
        {
            // The MemoryBlock copies exactly getRawDataSize() bytes from the message, so the
            // encoded text covers the whole stored message and nothing past it.
            const juce::MemoryBlock bytes (event.message.getRawData(),
                                           static_cast<size_t> (event.message.getRawDataSize()));
            juce::Array<juce::var> tuple { jsonInteger (event.tick), juce::var (bytes.toBase64Encoding()) };
            return juce::var (std::move (tuple));
        });
}

// `lowOnset`, third in the record, is written after `clarity`.
juce::var writeFeatureRow (const FeatureFrame& frame)
{
    // The row has no keys: the time, then the six scalars, then the three profiles, so it can only
    // be read back in this exact order.
    juce::Array<juce::var> row;
    // This only reserves capacity; the row's real length is set by the adds below.
    row.ensureStorageAllocated (43);
    row.add (jsonReal (frame.time));
    // lowOnset is read from the record third but written here last among the scalars, after
    // clarity.
    for (const auto value : { frame.rms, frame.onset, frame.centroid, frame.flatness, frame.clarity, frame.lowOnset })
        row.add (jsonReal (value));
    // The profiles are appended whole and back to back, so a change in any profile's size shifts
    // every later column.
    for (const auto* profile : { &frame.chroma, &frame.bassChroma, &frame.registerBands })
        for (const auto value : *profile)
            row.add (jsonReal (value));
    return juce::var (std::move (row));
}

juce::var writeSourceJson (const Source& source)
{
    // The returned var takes ownership of the object through JUCE's reference counting, so the
    // object is not deleted here.
    auto* object = new juce::DynamicObject();
    object->setProperty ("path", source.path);
    object->setProperty ("name", source.name);
    object->setProperty ("hash", source.hash);
    object->setProperty ("kind", source.kind);
    object->setProperty ("roleHint", source.roleHint);
    object->setProperty ("offset", jsonInteger (source.offset));
    object->setProperty ("length", jsonInteger (source.length));
    object->setProperty ("tempo", jsonReal (source.tempo));
    object->setProperty ("tempoConfidence", jsonReal (source.tempoConfidence));
    object->setProperty ("energy", jsonReal (source.energy));
    object->setProperty ("sampleRate", jsonReal (source.sampleRate));
    object->setProperty ("channels", jsonInteger (source.channels));
    object->setProperty ("durationSeconds", jsonReal (source.durationSeconds));
    object->setProperty ("hostTempo", jsonReal (source.hostTempo));
    object->setProperty ("estimatedTempo", jsonReal (source.estimatedTempo));
    object->setProperty ("harmonicRatio", jsonReal (source.harmonicRatio));
    object->setProperty ("waveform", jsonReals (source.waveform));
    object->setProperty ("notes", writeNoteTuples (source.notes));
    object->setProperty ("controls", writeControlTuples (source.controls));
    object->setProperty ("pitches", jsonReals (source.pitches));
    object->setProperty ("onsets", jsonReals (source.onsets));
    object->setProperty ("metadata", writeMetadataTuples (source.metadata));
    object->setProperty ("features", jsonArrayOf (source.features, writeFeatureRow));
    object->setProperty ("bends", writeBendTuples (source.bends));
    // Both short-hop arrays are written only when shortHopOnsets has entries. If it is empty,
    // shortHopLowOnsets is left out too, whatever it holds.
    if (! source.shortHopOnsets.empty())
    {
        object->setProperty ("shortHopOnsets", jsonReals (source.shortHopOnsets));
        object->setProperty ("shortHopLowOnsets", jsonReals (source.shortHopLowOnsets));
    }
    return juce::var (object);
}
} // namespace

juce::var writeSeedJson (std::uint64_t seed)
{
    // The largest uint64 has 20 decimal digits, so 24 chars are always enough and to_chars cannot
    // run out of room. For example, seed 42 gives "42". The seed is written as text because a JSON
    // number read as a double could not hold every 64-bit value.
    std::array<char, 24> digits {};
    const auto end = std::to_chars (digits.data(), digits.data() + digits.size(), seed).ptr;
    return juce::var (juce::String (digits.data(), static_cast<size_t> (end - digits.data())));
}

// Each note becomes the five integers [start, end, pitch, velocity, channel].
juce::var writeNoteTuples (const std::vector<Note>& notes)
{
    return jsonArrayOf (notes,
                        [] (const Note& note)
                        {
                            return jsonIntegers (std::array<std::int64_t, 5> { note.start, note.end, note.pitch,
                                                                               note.velocity, note.channel });
                        });
}

// Each control becomes [tick, channel, controller, value].
juce::var writeControlTuples (const std::vector<ControlEvent>& controls)
{
    return jsonArrayOf (controls,
                        [] (const ControlEvent& control)
                        {
                            return jsonIntegers (std::array<std::int64_t, 4> { control.tick, control.channel,
                                                                               control.controller, control.value });
                        });
}

// "scale" is written before "perfectLoop", the reverse of the record's order.
juce::var writeIntentJson (const Intent& intent, FloatText floats)
{
    // `floats` affects only the single-precision fields written through jsonFloat; the integers,
    // booleans, channels and identity are written the same either way.
    auto* object = new juce::DynamicObject();
    object->setProperty ("mode", jsonInteger (intent.mode));
    object->setProperty ("voices", jsonInteger (intent.voices));
    object->setProperty ("mood", jsonInteger (intent.mood));
    object->setProperty ("distance", jsonFloat (intent.distance, floats));
    object->setProperty ("density", jsonFloat (intent.density, floats));
    object->setProperty ("groove", jsonFloat (intent.groove, floats));
    object->setProperty ("identity", intent.identity);
    object->setProperty ("dimensions", jsonBools (intent.dimensions));
    object->setProperty ("expression", jsonBools (intent.expression));
    object->setProperty ("channels", jsonIntegers (intent.channels));
    object->setProperty ("scale", jsonInteger (intent.scale));
    object->setProperty ("perfectLoop", intent.perfectLoop);
    object->setProperty ("ensembleLogic", jsonInteger (intent.ensembleLogic));
    object->setProperty ("rhythmFeel", jsonInteger (intent.rhythmFeel));
    object->setProperty ("tension", jsonFloat (intent.tension, floats));
    object->setProperty ("motion", jsonFloat (intent.motion, floats));
    object->setProperty ("moodBlend", jsonFloat (intent.moodBlend, floats));
    return juce::var (object);
}

namespace
{
juce::var writeSessionDocument (const SessionState& state, juce::var sources, FloatText floats)
{
    auto* object = new juce::DynamicObject();
    // The schema number and its rules tag are written together; on reading, requireEngineVersionOf
    // rejects any tag that does not belong with the schema.
    object->setProperty ("schemaVersion", jsonInteger (writtenSchemaVersion));
    object->setProperty ("engineVersion", writtenEngineVersion);
    object->setProperty ("seed", writeSeedJson (state.seed));
    object->setProperty ("tonicOverride", jsonInteger (state.tonicOverride));
    object->setProperty ("tempoOverride", jsonReal (state.tempoOverride));
    object->setProperty ("settings", writeIntentJson (state.intent, floats));
    object->setProperty ("sources", std::move (sources));
    object->setProperty ("hasResult", state.hasResult);
    // "ensemble" is present only when hasResult is true, while "candidates" is always written,
    // even when it is empty.
    if (state.hasResult)
        object->setProperty ("ensemble", writeCompositionJson (state.composition, floats));
    // `floats` is captured by value, so every candidate is written with the same formatting as the
    // settings.
    object->setProperty ("candidates", jsonArrayOf (state.candidates, [floats] (const Composition& candidate)
                                                    { return writeCompositionJson (candidate, floats); }));
    object->setProperty ("selectedCandidate", jsonInteger (state.selectedCandidate));
    return juce::var (object);
}
} // namespace

juce::var writeSessionJson (const SessionState& state)
{
    return writeSessionDocument (state, jsonArrayOf (state.sources, writeSourceJson), FloatText::widened);
}

SessionJsonFrame writeSessionJsonFrame (const SessionState& state)
{
    // With an empty array the text contains "sources":[] exactly once, and this is the text that
    // gets cut.
    const auto text =
        writeJsonLine (writeSessionDocument (state, juce::var (juce::Array<juce::var>()), FloatText::shortest));
    // Only numbers, booleans and the fixed version tag come before "sources".
    constexpr std::string_view sourcesKey = "\"sources\":[";
    // The cut falls just after the '['. For example, …"sources":[],"hasResult":false… gives a head
    // that ends with "sources":[ and a tail that starts with ],"hasResult".
    const auto split = text.find (sourcesKey) + sourcesKey.size();
    return { text.substr (0, split), text.substr (split) };
}

juce::var sessionToJson (const SessionState& state)
{
    return writeSessionJson (state);
}

} // namespace quorelle
