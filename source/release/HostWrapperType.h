#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace miravolteks::release
{

// The wrapper type of the processor whose editor encloses the component (the
// component itself not counted), or wrapperType_Undefined outside an editor.
juce::AudioProcessor::WrapperType hostWrapperType (const juce::Component& component);

} // namespace miravolteks::release
