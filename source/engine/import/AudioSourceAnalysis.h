#pragma once

#include "engine/import/AudioDecoding.h"
#include "engine/records/SourceRecords.h"
#include "engine/support/Checks.h"
#include "engine/support/ParallelFor.h"
#include "engine/support/SourceFile.h"

#include <juce_core/juce_core.h>

namespace quorelle
{

inline const char* const uncertainTempoMessage = "Tempo is uncertain. Set BPM in Advanced, then import again.";

inline constexpr int waveformCells = 256;
inline constexpr std::size_t maxPreviewSamples = 661500; // 30 s at 22050 Hz

// Fills an audio `source` (path, name and kind already set) from the file's
// bytes: decoding, level overview, preview, spectra and their
// harmonic-percussive split, feature frames, tempo and the source's length on
// the timeline. `file` names the format by its extension. The hash of the
// bytes, which `read` may still be finishing while they are decoded, goes to
// `source.hash` once they are decoded; then the bytes are released, so that
// the working matrices do not sit beside them.
// Throws std::runtime_error with the user's message; a cancel throws "Cancelled".
// The stages after decoding run their frames in chunks through `parallel`: the
// Source is the same to the last bit however many threads run them.
void analyseAudioSource (Source& source, const juce::File& file, SourceFileHashing& read, double hostBpm,
                         const CancelTest& isCancelled, const ParallelFor& parallel = {});

// The same, reading the file itself (the `source` hash already set).
void analyseAudioSource (Source& source, const juce::File& file, double hostBpm, const CancelTest& isCancelled,
                         const ParallelFor& parallel = {});

// The 256-cell level overview of a signal: each cell's largest magnitude,
// scaled so that the largest cell is 1 (left as it is when all are near 0).
std::array<float, waveformCells> levelOverview (const std::vector<float>& samples, const ParallelFor& parallel = {});

} // namespace quorelle
