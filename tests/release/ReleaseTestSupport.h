#pragma once

#include "release/FileLock.h"
#include "support/ScopedEnvironment.h"

#include "folders/FileDescriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <fcntl.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace miravolteks::release::test
{

// The smallest processor a plug-in wrapper could create, with the wrapper
// type the test chooses (the wrappers set it the same way before construction).
class StandInProcessor : public juce::AudioProcessor
{
public:
    explicit StandInProcessor (WrapperType type) : juce::AudioProcessor (typeForNextProcessor (type)) {}

    const juce::String getName() const override { return "Stand-in"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    static BusesProperties typeForNextProcessor (WrapperType type)
    {
        setTypeOfNextNewPlugin (type);
        return BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    }
};

class StandInEditor : public juce::AudioProcessorEditor
{
public:
    explicit StandInEditor (juce::AudioProcessor& owner) : juce::AudioProcessorEditor (owner) {}
};

// The shared environment guard of the tests.
using quorelle::test::ScopedEnvironment;

// The folder opened as it is, for tests that read, write or lock its files
// themselves (the store checks its folder first).
inline quorelle::FileDescriptor openFolder (const juce::File& folder)
{
    return quorelle::FileDescriptor (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The lock on `file` as another instance would take it.
inline std::optional<FileLock> lockFile (const juce::File& file)
{
    const auto folder = openFolder (file.getParentDirectory());
    return acquireLock (folder.get(), file.getFileName().toRawUTF8());
}

} // namespace miravolteks::release::test
