#include "plugin/QuorelleProcessor.h"

#include "ui/editor/QuorelleEditor.h"

// On its own, so that the processor links without the editor's libraries
// where no editor is ever opened.
juce::AudioProcessorEditor* QuorelleProcessor::createEditor()
{
    return new QuorelleEditor (*this);
}
