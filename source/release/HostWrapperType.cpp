/*
 * Finds the plug-in format by walking up the parent chain from the component to the nearest
 * AudioProcessorEditor and reading its processor's wrapper type.
 */
#include "release/HostWrapperType.h"

namespace miravolteks::release
{

juce::AudioProcessor::WrapperType hostWrapperType (const juce::Component& component)
{
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (parent))
            return editor->processor.wrapperType;
    return juce::AudioProcessor::wrapperType_Undefined;
}

} // namespace miravolteks::release
