#pragma once

#include "plugin/PlaybackExchange.h"
#include "plugin/audio/HostPosition.h"
#include "plugin/audio/PreviewTables.h"
#include "plugin/audio/PreviewTimbre.h"
#include "plugin/audio/PreviewVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace quorelle
{

// One block as the preview sees it, after the capture step.
struct PreviewBlock
{
    int numSamples = 0;
    HostPosition position;
    const juce::MidiBuffer* midi = nullptr; // MIDI input; may be null
    bool midiCaptureRecording = false;      // a MIDI take records: the input is not sounded
    float* const* output = nullptr;         // outputChannels pointers, cleared by the caller
    int outputChannels = 0;
};

// The 24-voice preview synthesiser: plays the published composition (in step
// with the host or free), loops it, sounds the MIDI input live and auditions
// the source audio. Everything here runs on the audio thread except where a
// member says otherwise; nothing allocates, locks or waits after construction.
class PreviewSynth
{
public:
    PreviewSynth();

    // Message thread, before the first block: where "preview.level",
    // "preview.sync" and the three per-role levels are read from. Until then the
    // parameters' defaults are used.
    void setLevelSources (const std::atomic<float>* previewLevel, const std::atomic<float>* previewSync,
                          const std::array<const std::atomic<float>*, previewRoleCount>& roleLevels);

    // prepareToPlay: rebuilds the tables for the rate and silences everything.
    void prepare (double sampleRate);

    // Audio thread: the preview steps of one block, adding into the (cleared) output.
    void render (PlaybackExchange& exchange, const PreviewBlock& block);

    // Audio thread, after the block: the play positions for the editor.
    void publishPositions (PlaybackExchange& exchange) const;

    // Audio thread: every live voice starts releasing (a MIDI take began).
    void releaseLiveVoices();

    // Audio thread: takes a free voice, else the quietest, and starts it.
    void startVoice (int pitch, int velocity, int role, int tag, bool live);

    double sampleRate() const { return tables.sampleRate; }
    const PreviewTables& rateTables() const { return tables; }
    const PreviewVoice& voice (int index) const { return voices[static_cast<std::size_t> (index)]; }
    double position() const { return previewTick; }
    int activeVoiceCount() const;

private:
    struct BlockPlan;

    bool claimSlots (PlaybackExchange& exchange);
    void planBlock (PlaybackExchange& exchange, const PreviewBlock& block, bool newSlot, BlockPlan& plan);
    void placePosition (const PreviewBlock& block, bool changed, BlockPlan& plan);
    void startSoundingNotes (const BlockPlan& plan, int roles);
    void takeLiveEvent (const juce::MidiMessageMetadata& event);
    void advanceComposition (BlockPlan& plan);
    void mixVoices (int mask, const std::array<float, previewRoleCount>& roleLevels, float& left, float& right);
    float sourceSample (const BlockPlan& plan);
    PreviewVoice* quietestVoice();
    void releaseCompositionVoices();
    void silenceCompositionVoices();

    PreviewTables tables;
    std::array<PreviewVoice, previewVoiceCount> voices {};
    std::array<PreviewOscillators, previewVoiceCount> oscillatorsOf {}; // beside voices, by index
    PlaybackReader reader; // the slots this thread holds
    double previewTick = 0.0;
    std::int32_t nextEvent = 0;
    std::uint64_t lastRequest = 0;
    bool wasPlaying = false;
    bool wasSynced = false;
    float gain = 0.0f;
    double sourceReadPos = 0.0;
    std::uint64_t lastSourceRequest = 0;
    std::int32_t lastRoleMask = 7;
    std::array<float, previewRoleCount> smoothedRoleLevels { 1.0f, 1.0f, 1.0f };
    bool sourceWasOn = false; // the last block auditioned the source
    const juce::MidiBuffer noMidi; // stands in for a block without MIDI input

    // The parameters' and settings' atomics: the message thread and the host
    // write them, this thread reads them once per block.
    const std::atomic<float>* levelValue;
    const std::atomic<float>* syncValue;
    std::array<const std::atomic<float>*, previewRoleCount> roleLevelValues;
    // Stand-ins holding the defaults until the real sources are set.
    std::atomic<float> defaultLevel { 0.75f };
    std::atomic<float> defaultSync { 1.0f };
    std::atomic<float> defaultRoleLevel { 1.0f };
};

} // namespace quorelle
