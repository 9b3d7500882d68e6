#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The nine automatable parameters. VST3 hosts know parameters by a hash of these
// ids, so they must never change.
namespace parameterIds
{
inline const char* const generateMode = "generate.mode";
inline const char* const voiceCount = "generate.voice_count";
inline const char* const moodProfile = "mood.profile";
inline const char* const variationDistance = "variation.distance";
inline const char* const identityKeep = "identity.keep";
inline const char* const densityBias = "density.bias";
inline const char* const grooveAdherence = "groove.adherence";
inline const char* const previewLevel = "preview.level";
inline const char* const previewSync = "preview.sync";
} // namespace parameterIds

// The host state's tree type; hosts store it in their projects.
inline const char* const parameterStateType = "QuorelleParameters";

// "25 %" for 0.25: the value in percent, halves rounded away from zero.
juce::String percentText (float value);

// The leading decimal number of the text, as a fraction: "85" and "85 %" give 0.85.
float percentValue (const juce::String& text);

juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout();
