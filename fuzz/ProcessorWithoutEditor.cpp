// The checking build leaves the editor and its libraries out, and the programs
// that run the processor there never open an editor: this factory takes the
// place of the one that opens it.

#include "plugin/QuorelleProcessor.h"

juce::AudioProcessorEditor* QuorelleProcessor::createEditor()
{
    return nullptr;
}
