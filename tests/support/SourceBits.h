/*
 * sourceFieldBits flattens a Source into an ordered list of (field name, raw bytes) pairs.
 * expectSameSourceBits builds that list for both sources and compares the pairs by position. Text
 * fields enter as UTF-8 strings and numeric fields as their in-memory bytes. Feature frames are
 * grouped per member across all frames. For notes, metadata, controls and bends, only their counts
 * are compared.
 */
#pragma once

// Compares two analysed sources bit for bit, field by field, so that a failure
// names the field that differs (a difference in the last bit of a double
// shows, and so does -0 against 0).

#include "engine/records/SourceRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorelle::test
{

// Fixed-size members such as pitches, onsets and waveform are copied over their whole sizeof.
// previewSamples has a variable length, so its byte count is its size times sizeof (float).
inline std::vector<std::pair<std::string, std::string>> sourceFieldBits (const Source& source)
{
    std::vector<std::pair<std::string, std::string>> fields;
    const auto add = [&fields] (const char* name, const void* data, std::size_t bytes)
    { fields.emplace_back (name, std::string (static_cast<const char*> (data), bytes)); };
    const auto addText = [&fields] (const char* name, const juce::String& text)
    { fields.emplace_back (name, text.toStdString()); };
    // Takes a pointer to a FeatureFrame member and appends that member's bytes from every frame
    // into one field. A mismatch therefore names the member, such as features.chroma, but not the
    // frame. Array members are copied whole.
    const auto addEach = [&fields, &source] (const char* name, auto member)
    {
        std::string bytes;
        for (const auto& frame : source.features)
        {
            const auto& value = frame.*member;
            bytes.append (reinterpret_cast<const char*> (&value), sizeof (value));
        }
        fields.emplace_back (std::string ("features.") + name, bytes);
    };

    addText ("path", source.path);
    addText ("name", source.name);
    addText ("hash", source.hash);
    addText ("kind", source.kind);
    addText ("roleHint", source.roleHint);
    add ("offset", &source.offset, sizeof (source.offset));
    add ("length", &source.length, sizeof (source.length));
    add ("pitches", source.pitches.data(), sizeof (source.pitches));
    add ("onsets", source.onsets.data(), sizeof (source.onsets));
    add ("tempo", &source.tempo, sizeof (source.tempo));
    add ("tempoConfidence", &source.tempoConfidence, sizeof (source.tempoConfidence));
    add ("energy", &source.energy, sizeof (source.energy));
    add ("hasTempoMeta", &source.hasTempoMeta, sizeof (source.hasTempoMeta));
    add ("sampleRate", &source.sampleRate, sizeof (source.sampleRate));
    add ("durationSeconds", &source.durationSeconds, sizeof (source.durationSeconds));
    add ("hostTempo", &source.hostTempo, sizeof (source.hostTempo));
    add ("estimatedTempo", &source.estimatedTempo, sizeof (source.estimatedTempo));
    add ("channels", &source.channels, sizeof (source.channels));
    add ("available", &source.available, sizeof (source.available));
    add ("harmonicRatio", &source.harmonicRatio, sizeof (source.harmonicRatio));
    add ("waveform", source.waveform.data(), sizeof (source.waveform));
    add ("previewSamples", source.previewSamples.data(), source.previewSamples.size() * sizeof (float));
    add ("previewSampleRate", &source.previewSampleRate, sizeof (source.previewSampleRate));
    const auto counts = std::vector<std::size_t> { source.notes.size(), source.metadata.size(), source.controls.size(),
                                                   source.bends.size(), source.features.size() };
    // Comparing the counts first reports a change in the number of events or frames as its own
    // field, ahead of the per-frame fields whose lengths would then also differ.
    add ("event and frame counts", counts.data(), counts.size() * sizeof (std::size_t));

    addEach ("time", &FeatureFrame::time);
    addEach ("rms", &FeatureFrame::rms);
    addEach ("onset", &FeatureFrame::onset);
    addEach ("lowOnset", &FeatureFrame::lowOnset);
    addEach ("centroid", &FeatureFrame::centroid);
    addEach ("flatness", &FeatureFrame::flatness);
    addEach ("clarity", &FeatureFrame::clarity);
    addEach ("chroma", &FeatureFrame::chroma);
    addEach ("bassChroma", &FeatureFrame::bassChroma);
    addEach ("registerBands", &FeatureFrame::registerBands);
    return fields;
}

// Every field of `actual` holds the same bits as in `expected`.
inline void expectSameSourceBits (const Source& expected, const Source& actual)
{
    const auto want = sourceFieldBits (expected);
    const auto got = sourceFieldBits (actual);
    // Using ASSERT here returns on a mismatch, so the loop below never indexes past the end of
    // got.
    ASSERT_EQ (want.size(), got.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE (want[i].second == got[i].second) << "differs: " << want[i].first;
}

} // namespace quorelle::test
