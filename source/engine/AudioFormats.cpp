/*
 * Hands the manager to JUCE's registerBasicFormats, so the formats offered are exactly that basic
 * set.
 */
#include "engine/AudioFormats.h"

namespace quorelle
{

void registerAudioFormats (juce::AudioFormatManager& manager)
{
    manager.registerBasicFormats();
}

} // namespace quorelle
