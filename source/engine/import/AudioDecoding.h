#pragma once

#include "engine/support/Checks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace quorelle
{

inline const char* const unsupportedAudioMessage = "Unsupported or unreadable audio file. Supported formats: WAV, "
                                                   "AIFF, FLAC, OGG, OPUS, MP3, M4A, AAC, WMA, MP4 and MIDI.";
inline const char* const audioLimitsMessage = "Audio limits: 8-192 kHz, 1-8 channels, maximum 360 seconds.";
inline const char* const audioDecodingFailedMessage = "Audio decoding failed.";
inline const char* const nonFiniteSamplesMessage = "Audio contains non-finite or out-of-range samples.";
inline const char* const silentAudioMessage = "Audio is silent or below the analysis threshold.";

inline constexpr double minAudioRateHz = 8000.0;
inline constexpr double maxAudioRateHz = 192000.0;
inline constexpr int maxAudioChannels = 8;
inline constexpr double maxAudioSeconds = 360.0;
inline constexpr int decodeBlockFrames = 32768;
inline constexpr float maxSampleMagnitude = 64.0f;
inline constexpr double minAudioEnergy = 0.00001;
inline constexpr std::size_t noMonoSampleLimit = std::numeric_limits<std::size_t>::max();

// The audio of one file as the analysis needs it.
struct DecodedAudio
{
    double sampleRate = 0.0; // of the file
    int channels = 0;        // of the file
    double durationSeconds = 0.0;
    double energy = 0.0;     // RMS of the mono mix at the file's rate
    std::vector<float> mono; // the mono mix resampled to 22050 Hz
};

// The reader for the file's bytes: the first registered format that claims the
// file's extension and opens the bytes. A WAV or AIFF reader opens without
// seeing the metadata chunks, which the import does not use, and its length is
// cut to the frames the bytes really hold; a FLAC, Ogg Vorbis or MP3 reader
// lowers its length while it reads when the data ends sooner than its header
// claims, and takes the claim in full where JUCE's reader keeps only 32 bits of
// it. An MP3 reader's length is its Info header's frame count in the frames its
// MP3 frames hold, or without one only an estimate that the decoding reads
// past. Null when no format reads the file. `isCancelled` is polled while a
// reader decodes to open the file. A FLAC whose stream info gives no length is
// refused with the limits' message before its reader counts it, when its rate
// is outside them, when the samples its decoder gives (silence for damage and
// gaps included) run past 360 s, or when its frame headers announce more than
// 360 s and its decoder drops more than 64 frames on the way (for their
// checksums, or their samples overflowing). A FLAC with a length within the
// limits whose frame headers announce more than that length and whose decoder
// drops more than 64 frames before it reaches it is refused with "Audio
// decoding failed." before its reader decodes them. An Ogg Vorbis file that
// begins too many streams, or whose headers ask libvorbis for more than the
// budget of VorbisSetupBudget.h, has no reader: libvorbisfile never sees it.
std::unique_ptr<juce::AudioFormatReader> createAudioReader (const juce::AudioFormatManager& formats,
                                                            const juce::File& file, const juce::MemoryBlock& bytes,
                                                            const CancelTest& isCancelled = {});

// Decodes everything the reader holds: checks the limits and every sample,
// mixes to mono in double and resamples to 22050 Hz. A reader that lowers its
// length during a read ends the decoding there, and the duration is that of
// the frames decoded. A reader whose length is only an estimate is read until
// its data ends, and refused once it goes on past the limits. Throws with the
// user's message on every refusal, "Audio decoding failed." when a read fails.
//
// With `monoSampleLimit`, the decoding stops after the block that completes
// that many samples of the mono stream, and `mono` holds just those: the same
// samples as the whole decoding's first ones, since the resampler makes a
// block's samples from that block alone (and the last value of the one
// before). Only the frames decoded are checked; when the limit stops the
// decoding before the end, the duration and energy are those of the frames
// decoded, and the silence check, which is about the whole file, is not made.
DecodedAudio decodeAudio (juce::AudioFormatReader& reader, const CancelTest& isCancelled,
                          std::size_t monoSampleLimit = noMonoSampleLimit);

// Decodes the file's bytes (`file` names the format by its extension; it is not
// read again), checks the limits and every sample, mixes to mono in double and
// resamples to 22050 Hz, up to `monoSampleLimit` samples as above. Throws with
// the user's message on every refusal.
DecodedAudio decodeAudio (const juce::File& file, const juce::MemoryBlock& bytes, const CancelTest& isCancelled,
                          std::size_t monoSampleLimit = noMonoSampleLimit);

} // namespace quorelle
