#include "engine/import/AudioFormats.h"

#include "engine/import/FfmpegAudioFormat.h"
#include "engine/import/OpusAudioFormat.h"

namespace quorelle
{

void registerAudioFormats (juce::AudioFormatManager& manager, const CancelTest& isCancelled)
{
    // Not registerBasicFormats(): Opus has to come before MP3 for the pattern
    // order, and the manager only appends.
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    manager.registerFormat (new OpusAudioFormat(), false);
    manager.registerFormat (new juce::MP3AudioFormat(), false);
    // Stand-ins for the platform decoders of Windows Media and MPEG-4 audio.
    manager.registerFormat (new FfmpegAudioFormat ("Windows Media", { ".wmv", ".asf", ".wm", ".wma" }, isCancelled),
                            false);
    manager.registerFormat (new FfmpegAudioFormat ("MPEG-4 audio", { ".m4a", ".aac", ".mp4" }, isCancelled), false);
}

} // namespace quorelle
