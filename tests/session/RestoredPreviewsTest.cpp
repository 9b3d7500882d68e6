#include "session/RestoredPreviews.h"

#include "engine/import/AudioSourceAnalysis.h"
#include "engine/import/SourceImport.h"
#include "engine/support/SourceFile.h"
#include "session/SourceAvailability.h"
#include "support/AudioFixtures.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace quorelle::test
{
namespace
{
struct PreviewCase
{
    const char* name; // the extension picks the format
    double rate;
    int channels;
    double seconds;
};

// Files at the rates sources come at, mono and stereo, each shorter than a
// preview and long enough that the decoding for the preview stops before the
// end. Clicks over a sine, the channels apart, so that a sample made from the
// wrong input frames shows.
const PreviewCase previewCases[] = {
    { "22050 mono short.wav", 22050.0, 1, 12.5 },  { "22050 stereo long.wav", 22050.0, 2, 36.0 },
    { "22050 mono long.wav", 22050.0, 1, 33.0 },   { "44100 mono long.wav", 44100.0, 1, 40.0 },
    { "44100 stereo short.wav", 44100.0, 2, 9.0 }, { "44100 stereo long.flac", 44100.0, 2, 33.0 },
    { "48000 mono short.wav", 48000.0, 1, 29.9 },  { "48000 stereo long.wav", 48000.0, 2, 45.0 },
    { "96000 mono long.wav", 96000.0, 1, 31.0 },   { "96000 stereo short.wav", 96000.0, 2, 7.0 },
};

Bytes fileBytes (const PreviewCase& c)
{
    auto pcm = clickTrack (123.0, c.seconds, c.rate, c.channels);
    for (int channel = 0; channel < c.channels; ++channel)
        addSine (pcm, 311.0 + 97.0 * channel, 0.2f, channel);
    return juce::String (c.name).endsWith (".flac") ? flacBytes (pcm) : wavBytes (pcm);
}

// The source as a restore reads it from a session: no preview, availability
// still to be checked.
Source asRestored (Source source)
{
    source.previewSamples.clear();
    source.previewSampleRate = 0.0;
    source.available = false;
    return source;
}

// A restore gives every available audio source the samples its import kept,
// bit for bit, in the current state and in a history state holding the same
// file; a file changed since has neither availability nor preview.
TEST (RestoredPreviews, AreThePreviewsTheImportKeptBitForBit)
{
    const ScratchFolder folder;
    std::vector<Source> imported;
    SessionState current;
    for (const auto& c : previewCases)
    {
        const auto file = folder.write (c.name, fileBytes (c));
        imported.push_back (importSource (file, 120.0, {}));
        current.sources.push_back (asRestored (imported.back()));
    }

    auto changedCase = previewCases[3];
    changedCase.name = "changed.wav";
    const auto changed = folder.write (changedCase.name, fileBytes (changedCase));
    const auto changedSource = importSource (changed, 120.0, {});
    ASSERT_FALSE (changedSource.previewSamples.empty());
    current.sources.push_back (asRestored (changedSource));
    changedCase.seconds += 1.0;
    folder.write (changedCase.name, fileBytes (changedCase));

    SessionState earlier;
    earlier.sources = { current.sources[1], current.sources[0] };

    const RestoredPreviews previews ({ &current, &earlier }, {});
    previews.fill (current);
    previews.fill (earlier);

    for (std::size_t i = 0; i < imported.size(); ++i)
    {
        const auto& source = current.sources[i];
        SCOPED_TRACE (source.name.toStdString());
        EXPECT_TRUE (source.available);
        EXPECT_EQ (source.previewSampleRate, imported[i].previewSampleRate);
        ASSERT_EQ (source.previewSamples.size(), imported[i].previewSamples.size());
        EXPECT_TRUE (source.previewSamples == imported[i].previewSamples)
            << "first difference at "
            << std::mismatch (source.previewSamples.begin(), source.previewSamples.end(),
                              imported[i].previewSamples.begin())
                       .first -
                   source.previewSamples.begin();
    }
    EXPECT_EQ (imported[0].previewSamples.size(), static_cast<std::size_t> (12.5 * 22050.0));
    EXPECT_EQ (imported[1].previewSamples.size(), maxPreviewSamples);

    EXPECT_FALSE (current.sources.back().available);
    EXPECT_TRUE (current.sources.back().previewSamples.empty());
    EXPECT_FALSE (current.sourcesAvailable);
    EXPECT_EQ (earlier.sources[0].previewSamples, imported[1].previewSamples);
    EXPECT_EQ (earlier.sources[1].previewSamples, imported[0].previewSamples);
    EXPECT_TRUE (earlier.sourcesAvailable);
}

// The check hands over the very bytes it hashed, once per distinct file, and
// only for an unchanged file of a source that asks for them.
TEST (CheckedFileBytes, AreTheBytesHashedOfEachUnchangedFileAskedFor)
{
    const ScratchFolder folder;
    const auto sourceFor = [&] (const char* name, const Bytes& bytes, const juce::String& kind)
    {
        Source source;
        source.path = folder.write (name, bytes).getFullPathName();
        source.hash = contentHash (bytes.data(), bytes.size());
        source.kind = kind;
        return source;
    };
    const auto audioBytes = wavBytes (sine (220.0, 0.5, 22050.0));
    const auto audio = sourceFor ("a.wav", audioBytes, audioSourceKind);
    const Bytes midiBytes { 'M', 'T', 'h', 'd', 0, 0, 0, 6 };
    const auto midi = sourceFor ("a.mid", midiBytes, midiSourceKind);
    auto edited = sourceFor ("edited.wav", audioBytes, audioSourceKind);
    edited.hash = contentHash ("other", 5);
    auto missing = audio;
    missing.path = folder.path().getChildFile ("gone.wav").getFullPathName();

    SessionState current, earlier;
    current.sources = { audio, midi, edited, missing };
    earlier.sources = { audio };

    std::mutex taken;
    std::map<juce::String, std::vector<Bytes>> bytesOf;
    CheckedFileBytes checked;
    checked.wanted = [] (const Source& source) { return source.kind == audioSourceKind; };
    checked.take = [&] (const juce::String& path, const juce::String& hash, const juce::MemoryBlock& bytes)
    {
        const std::lock_guard<std::mutex> lock (taken);
        EXPECT_EQ (hash, audio.hash);
        const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
        bytesOf[path].emplace_back (data, data + bytes.getSize());
    };
    markSourceAvailability ({ &current, &earlier }, {}, checked);

    ASSERT_EQ (bytesOf.size(), 1u);
    ASSERT_EQ (bytesOf[audio.path].size(), 1u);
    EXPECT_TRUE (bytesOf[audio.path][0] == audioBytes);
    EXPECT_TRUE (current.sources[0].available);
    EXPECT_TRUE (current.sources[1].available);
    EXPECT_FALSE (current.sources[2].available);
    EXPECT_FALSE (current.sources[3].available);
    EXPECT_TRUE (earlier.sources[0].available);
}

} // namespace
} // namespace quorelle::test
