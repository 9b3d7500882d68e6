#include "plugin/QuorelleProcessor.h"

// The wrapper's entry: one processor per plug-in instance, owned by the caller.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorelleProcessor();
}
