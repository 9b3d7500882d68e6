/*
 * Turns sources into the comma-separated JSON object text that writeSourcesJsonLine returns,
 * building the string by hand instead of through juce::var. LineWriter appends keys, integers and
 * finite-checked numbers to one shared string. appendSourceJsonLine writes one source's fields in
 * a fixed key order and tests for cancellation at intervals in the long arrays.
 * writeSourcesJsonLine writes each source into its own string on worker threads, rethrows the
 * failure of the lowest-indexed source, and then joins the strings with commas.
 */
#include "session/SourceJsonLine.h"

#include "engine/support/Checks.h"
#include "engine/support/HelperThreads.h"
#include "session/JsonLineWriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>

namespace quorelle
{
namespace
{
constexpr std::size_t rowsBetweenCancelTests = 1024;            // about 2 ms of writing
constexpr std::size_t keptOnsetsBetweenCancelTests = 16 * 1024; // about as long
// Caps only the default thread count; an explicit `threads` value is used as given.
constexpr unsigned maxWriterThreads = 8;

// Large arrays of numbers are written without a tree of juce::var: a source of
// 8192 frames holds about 350,000 of them.
struct LineWriter
{
    // Refers to the caller's string, which must outlive the writer; all output goes straight into
    // it.
    std::string& text;
    // A comma goes before every key except the first, so each object needs a fresh writer.
    bool firstKey = true;

    void key (const char* name)
    {
        if (! firstKey)
            text.push_back (',');
        firstKey = false;
        text.push_back ('"');
        text.append (name);
        text.append ("\":");
    }

    void integer (std::int64_t value)
    {
        // 24 characters hold any int64: at most 19 digits plus a sign.
        std::array<char, 24> digits {};
        const auto end = std::to_chars (digits.data(), digits.data() + digits.size(), value).ptr;
        text.append (digits.data(), end);
    }

    void real (double value)
    {
        // Non-finite values are refused before anything is appended, since JSON has no token for
        // them.
        require (std::isfinite (value), nonFiniteSessionValueMessage);
        appendJsonReal (text, value);
    }

    void single (float value)
    {
        require (std::isfinite (value), nonFiniteSessionValueMessage);
        appendJsonFloat (text, value);
    }

    // Writes `values` as a JSON array, with `write` appending each element and commas only between
    // elements.
    template <typename Values, typename Write>
    void array (const Values& values, Write write)
    {
        text.push_back ('[');
        bool first = true;
        for (const auto& value : values)
        {
            if (! first)
                text.push_back (',');
            first = false;
            write (value);
        }
        text.push_back (']');
    }

    template <std::size_t count>
    void integers (const std::array<std::int64_t, count>& values)
    {
        array (values, [this] (std::int64_t value) { integer (value); });
    }
};

// `lowOnset`, third in the record, is written after `clarity`.
void writeFeatureRow (LineWriter& out, const FeatureFrame& frame)
{
    // A row holds the time, six scalars and three 12-value profiles, 43 values in all, in the
    // order readFeatureRows takes them back.
    out.text.push_back ('[');
    out.real (frame.time);
    for (const auto value : { frame.rms, frame.onset, frame.centroid, frame.flatness, frame.clarity, frame.lowOnset })
    {
        out.text.push_back (',');
        out.single (value);
    }
    for (const auto* profile : { &frame.chroma, &frame.bassChroma, &frame.registerBands })
        for (const auto value : *profile)
        {
            out.text.push_back (',');
            out.single (value);
        }
    out.text.push_back (']');
}
} // namespace

void appendSourceJsonLine (std::string& text, const Source& source, const CancelTest& isCancelled)
{
    LineWriter out { text };
    text.push_back ('{');
    const auto string = [&] (const char* name, const juce::String& value)
    {
        out.key (name);
        appendJsonString (text, value);
    };
    const auto real = [&] (const char* name, double value)
    {
        out.key (name);
        out.real (value);
    };
    // Writes each float in its shortest round-tripping form, through the finite check.
    const auto singles = [&] (const auto& values) { out.array (values, [&] (float value) { out.single (value); }); };

    string ("path", source.path);
    string ("name", source.name);
    string ("hash", source.hash);
    string ("kind", source.kind);
    string ("roleHint", source.roleHint);
    out.key ("offset");
    out.integer (source.offset);
    out.key ("length");
    out.integer (source.length);
    real ("tempo", source.tempo);
    real ("tempoConfidence", source.tempoConfidence);
    real ("energy", source.energy);
    real ("sampleRate", source.sampleRate);
    out.key ("channels");
    out.integer (source.channels);
    real ("durationSeconds", source.durationSeconds);
    real ("hostTempo", source.hostTempo);
    real ("estimatedTempo", source.estimatedTempo);
    real ("harmonicRatio", source.harmonicRatio);
    out.key ("waveform");
    singles (source.waveform);
    out.key ("notes");
    out.array (source.notes,
               [&] (const Note& note) {
                   // Each note becomes a five-integer tuple: start, end, pitch, velocity, channel.
                   out.integers (
                       std::array<std::int64_t, 5> { note.start, note.end, note.pitch, note.velocity, note.channel });
               });
    out.key ("controls");
    out.array (source.controls,
               [&] (const ControlEvent& control) {
                   out.integers (std::array<std::int64_t, 4> { control.tick, control.channel, control.controller,
                                                               control.value });
               });
    out.key ("pitches");
    out.array (source.pitches, [&] (double value) { out.real (value); });
    out.key ("onsets");
    singles (source.onsets);
    out.key ("metadata");
    out.array (source.metadata,
               [&] (const MetaEvent& event)
               {
                   // Each meta event is written as [tick, "base64 of its raw bytes"], so arbitrary
                   // bytes survive as a JSON string.
                   const juce::MemoryBlock bytes (event.message.getRawData(),
                                                  static_cast<size_t> (event.message.getRawDataSize()));
                   text.push_back ('[');
                   out.integer (event.tick);
                   text.push_back (',');
                   appendJsonString (text, bytes.toBase64Encoding());
                   text.push_back (']');
               });
    out.key ("features");
    std::size_t rows = 0;
    out.array (source.features,
               [&] (const FeatureFrame& frame)
               {
                   // Testing only every 1024th row keeps the cost low; a cancel is seen after at
                   // most 1023 more rows.
                   if (++rows % rowsBetweenCancelTests == 0)
                       throwIfCancelled (isCancelled);
                   writeFeatureRow (out, frame);
               });
    out.key ("bends");
    out.array (source.bends,
               [&] (const PitchBend& bend) {
                   out.integers (std::array<std::int64_t, 3> { bend.tick, bend.channel, bend.value });
               });
    // Both short-hop arrays are left out when there are none; the one counter `kept` spans both
    // arrays, so tests stay evenly spaced.
    if (! source.shortHopOnsets.empty())
    {
        std::size_t kept = 0;
        const auto strengths = [&] (const char* name, const std::vector<float>& values)
        {
            out.key (name);
            out.array (values,
                       [&] (float value)
                       {
                           if (++kept % keptOnsetsBetweenCancelTests == 0)
                               throwIfCancelled (isCancelled);
                           out.single (value);
                       });
        };
        strengths ("shortHopOnsets", source.shortHopOnsets);
        strengths ("shortHopLowOnsets", source.shortHopLowOnsets);
    }
    text.push_back ('}');
}

std::string writeSourcesJsonLine (const std::vector<Source>& sources, const CancelTest& isCancelled, unsigned threads,
                                  const StartThread& startThread)
{
    // Each source on a thread of its own, then joined in order.
    std::vector<std::string> texts (sources.size());
    // One slot per source, so a failure keeps its index whichever thread raised it.
    std::vector<std::exception_ptr> failures (sources.size());
    std::atomic<std::size_t> next { 0 };
    const auto writeSome = [&]
    {
        // fetch_add hands each index to exactly one thread, and the loop ends once the indices run
        // past the end.
        for (auto index = next.fetch_add (1); index < sources.size(); index = next.fetch_add (1))
        {
            try
            {
                appendSourceJsonLine (texts[index], sources[index], isCancelled);
            }
            catch (...)
            {
                failures[index] = std::current_exception();
            }
        }
    };
    const auto wanted = threads == 0 ? std::min (hardwareThreads(), maxWriterThreads) : threads;
    // Fewer helpers than asked for leave more sources to this thread.
    runOnThreads (std::min<std::size_t> (sources.size(), wanted), writeSome, startThread);
    // The lowest source's failure, whichever thread wrote it.
    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception (failure);

    // One comma between each pair of sources plus their texts: three texts of 10, 20 and 30 bytes
    // need 2 + 60 = 62.
    std::size_t length = sources.empty() ? 0 : sources.size() - 1;
    for (const auto& text : texts)
        length += text.size();
    std::string joined;
    joined.reserve (length);
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        if (i > 0)
            joined.push_back (',');
        joined += texts[i];
        // Each part is freed right after it is copied, so the parts and the joined string are not
        // all held at their full size at once.
        std::string().swap (texts[i]);
    }
    return joined;
}

} // namespace quorelle
