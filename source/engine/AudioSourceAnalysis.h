#pragma once

#include "engine/Checks.h"
#include "engine/SourceRecords.h"

#include <juce_core/juce_core.h>

namespace quorelle
{

inline const char* const unsupportedAudioMessage = "Unsupported or unreadable audio file. Supported formats: WAV, "
                                                   "AIFF, FLAC, OGG, OPUS, MP3, M4A, AAC, WMA, MP4 and MIDI.";

// Fills an audio `source` (path, name, hash and kind already set) from the file.
void analyseAudioSource (Source& source, const juce::File& file, double hostBpm, const CancelTest& isCancelled);

} // namespace quorelle
