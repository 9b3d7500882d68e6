// A new QuorelleProcessor made the way the plug-in's wrapper makes one: built,
// given its rate and block size, prepared. The first instance of the process,
// then a second beside it.

#include "InstanceFootprint.h"
#include "plugin/QuorelleProcessor.h"

#include <memory>
#include <vector>

int main()
{
    using namespace quorelle::bench;
    const juce::ScopedJuceInitialiser_GUI juce;
    std::vector<std::unique_ptr<QuorelleProcessor>> instances;
    const auto createOne = [&instances]
    {
        auto processor = std::make_unique<QuorelleProcessor>();
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        instances.push_back (std::move (processor));
    };
    report ("first", measureInstance (createOne));
    report ("second", measureInstance (createOne));
    std::printf ("processResidentMB=%.2f\n", residentMegabytes());
    for (auto& processor : instances)
        processor->releaseResources();
    return 0;
}
