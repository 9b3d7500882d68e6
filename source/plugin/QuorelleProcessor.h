#pragma once

#include "plugin/PlaybackExchange.h"
#include "plugin/PluginSettings.h"
#include "plugin/audio/CaptureHandOver.h"
#include "plugin/audio/CaptureRecorder.h"
#include "plugin/audio/PreviewSynth.h"
#include "session/SessionController.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <mutex>

// The audio processor the host sees: buses, the nine automatable parameters, the
// option settings, host state save and restore, and the real-time block.
class QuorelleProcessor : public juce::AudioProcessor, public juce::VST3ClientExtensions, private juce::Timer
{
public:
    // `startWorker` starts the controller's worker thread; a test can refuse it
    // as a thread limit would.
    explicit QuorelleProcessor (quorelle::StartWorker startWorker = quorelle::startWorkerThread);
    ~QuorelleProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // The sidechain is an auxiliary input, never the main one.
    bool getPluginHasMainInput() const override;

    // The generation settings from the parameters and the options (message thread).
    void readIntent (quorelle::Intent& intent) const;

    // Replaces the parameters and the options from a host state tree; runs on the
    // host's state thread, or as a restore's completion on the worker inside the
    // commit. It never calls the controller.
    void applyState (const juce::ValueTree& tree);

    // Host state of 1 byte to 12 MiB is considered; its "session" text may decode
    // to at most 8 MiB.
    static constexpr int maxHostStateBytes = 12 * 1024 * 1024;
    static constexpr std::uint64_t maxSessionBlockBytes = 8 * 1024 * 1024;

    // Audio thread writes; editor and import read. 0 when the host gives no tempo
    // or one outside 20..300 BPM.
    std::atomic<double> hostBpm { 0.0 };
    static_assert (std::atomic<double>::is_always_lock_free);

    // The controller's commit and the editor write; the audio thread reads.
    quorelle::PlaybackExchange exchange;
    // Command methods on the message thread, restore, dropEarlierRestores and
    // serializedState on the host's state thread; its worker is its own.
    quorelle::SessionController controller;
    // The host and the editor write (a restore's commit too, on the worker); the
    // audio thread reads the current values through the stored pointers.
    juce::AudioProcessorValueTreeState parameters;
    // The editor and a restore write; readIntent, saves and the audio thread read.
    PluginSettings settings;

    // Message thread (the editor's capture control): arms a take of the MIDI
    // input or of the sidechain audio when no capture is under way, stopping
    // the preview and the source audition first.
    void startCapture (bool midiRouting);
    // Message thread: drops an armed capture or asks a recording one to finish;
    // returns the state it found.
    quorelle::CaptureState stopCapture();

    // The capture of routed input, its buffers sized once here. The audio
    // thread records; the editor starts and stops it; the timer collects.
    quorelle::CaptureRecorder capture;
    // Editor, audio thread and timer: the capture's state and failure bits.
    std::atomic<quorelle::CaptureState>& captureState { capture.captureState };
    std::atomic<std::int32_t>& captureFlags { capture.captureFlags };

private:
    void timerCallback() override;

    // Block phases, in order; each is real-time safe.
    struct BlockContext;
    void readHostPosition (BlockContext& block);
    void publishHostTempo (const BlockContext& block);
    void captureStep (BlockContext& block);
    void clearOutput (BlockContext& block);
    void renderPreview (BlockContext& block);
    void clearMidiInput (BlockContext& block);
    void publishPlayPositions();

    // Where the 50 ms timer hands a finished take: the controller.
    struct ControllerCaptureReceiver : quorelle::CaptureReceiver
    {
        explicit ControllerCaptureReceiver (quorelle::SessionController& c) : controller (c) {}
        void recorded (quorelle::CaptureTake take) override;
        void failure (const juce::String& message) override;
        quorelle::SessionController& controller;
    };
    ControllerCaptureReceiver captureReceiver { controller };

    // The preview synthesiser: audio thread only, prepared by prepareToPlay.
    quorelle::PreviewSynth preview;

    // The block a host set while its restore has not committed yet: a host save
    // until then returns it byte for byte, so a project saved early (or after the
    // restore failed) never loses the session it was opened with. The hold is
    // known by its restore's token; it ends once the controller publishes a commit
    // of that restore or of any later command, and no earlier restore's commit
    // can end it. A newer host state without a restore of its own ends it too,
    // and no restore posted before that state may hold its block after it.
    // Host state threads write and read.
    struct AcceptedState
    {
        juce::MemoryBlock block;
        std::uint64_t restoreToken = 0;
        bool held = false;
        // The token of the newest state accepted without a restore: restores at
        // or below it were dropped.
        std::uint64_t droppedThrough = 0;
    };
    std::mutex acceptedStateMutex;
    AcceptedState accepted;

    void holdAcceptedBlock (juce::MemoryBlock block, std::uint64_t restoreToken);
    bool copyHeldBlock (juce::MemoryBlock& destination);
    void endHold();
    // A host state without a session of its own: it stands at once, over any
    // restore still to commit and the block held for it.
    void applyWithoutRestore (const juce::ValueTree& tree);

    // The "session" text of the last save and the envelope it encodes: a save
    // of an unchanged session reuses it instead of encoding megabytes again.
    // Host state threads only.
    struct SavedSessionText
    {
        juce::MemoryBlock envelope;
        juce::String text;
    };
    std::mutex savedTextMutex;
    SavedSessionText savedText;
    juce::String sessionTextOf (const juce::MemoryBlock& envelope);

    // Current values of two parameters: the parameter tree writes, the audio
    // thread reads.
    std::atomic<float>* previewLevel = nullptr;
    std::atomic<float>* previewSync = nullptr;

    static constexpr int timerIntervalMs = 50;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorelleProcessor)
};
