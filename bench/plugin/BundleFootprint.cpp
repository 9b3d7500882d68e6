// A new instance of the built bundle (or of the bundle named as the argument)
// through JUCE's own VST3 hosting, as a host makes one: the module is loaded
// and scanned first (not counted), then the component and its controller are
// created and prepared. The first instance of the process, then a second
// beside it.

#include "InstanceFootprint.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

int main (int argc, char** argv)
{
    const juce::String bundle = argc > 1 ? argv[1] : QUORELLE_VST3_BUNDLE;
    using namespace quorelle::bench;
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    const auto beforeModule = residentMegabytes();
    format.findAllTypesForFile (types, bundle);
    if (types.size() != 1)
    {
        std::fprintf (stderr, "found %d plug-ins in %s\n", types.size(), bundle.toRawUTF8());
        return 1;
    }
    std::printf ("moduleResidentMB=%.2f\n", residentMegabytes() - beforeModule);

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    bool failed = false;
    const auto createOne = [&]
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        if (instance == nullptr)
        {
            std::fprintf (stderr, "%s\n", error.toRawUTF8());
            failed = true;
            return;
        }
        instance->prepareToPlay (48000.0, 512);
        instances.push_back (std::move (instance));
    };
    report ("first", measureInstance (createOne));
    report ("second", measureInstance (createOne));
    std::printf ("processResidentMB=%.2f\n", residentMegabytes());
    for (auto& instance : instances)
        instance->releaseResources();
    return failed ? 1 : 0;
}
