/*
 * Defines the plug-in's host-facing side: a stereo output bus, an optional sidechain input, the
 * parameter tree, and fixed answers to the host's questions about name, tail, MIDI and programs.
 * The constructor caches the raw atomics of preview level and sync, gives them to the preview
 * together with the three role levels from the settings, and starts the timer last. The destructor
 * stops the timer and the controller before any member is destroyed. readIntent builds a fresh
 * Intent from the current parameter values and the option settings.
 */
#include "plugin/QuorelleProcessor.h"

#include "plugin/ParameterLayout.h"

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    // Only exact mono or stereo passes; a disabled set has no channels and fails here.
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

// Members come up in declaration order after the buses: the exchange, the
// controller (its worker starts now), then the parameters. The timer starts last.
QuorelleProcessor::QuorelleProcessor (quorelle::StartWorker startWorker)
    : juce::AudioProcessor (BusesProperties()
                               .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                               .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
      controller (exchange, quorelle::SessionEngine::standard(), std::move (startWorker)),
      parameters (*this, nullptr, parameterStateType, layout())
{
    // Looked up once, so that the preview can read the values without finding them by id.
    previewLevel = parameters.getRawParameterValue (parameterIds::previewLevel);
    previewSync = parameters.getRawParameterValue (parameterIds::previewSync);
    preview.setLevelSources (previewLevel, previewSync,
                             { &settings.roleLevel[0], &settings.roleLevel[1], &settings.roleLevel[2] });
    startTimer (timerIntervalMs);
}

// The worker must be gone before the parameters it may still apply in a
// restore's completion; members then go in reverse order.
QuorelleProcessor::~QuorelleProcessor()
{
    // The timer goes first, so that no take is handed to the controller while it stops.
    stopTimer();
    controller.stop();
}

juce::AudioProcessorValueTreeState::ParameterLayout QuorelleProcessor::layout()
{
    return makeParameterLayout();
}

const juce::String QuorelleProcessor::getName() const
{
    return "Quorelle";
}

double QuorelleProcessor::getTailLengthSeconds() const
{
    // A 0.35 s tail tells the host to keep calling the processor briefly after playback stops.
    return 0.35;
}

bool QuorelleProcessor::acceptsMidi() const
{
    return true;
}

bool QuorelleProcessor::producesMidi() const
{
    // No MIDI goes out, which matches the block clearing its MIDI buffer.
    return false;
}

bool QuorelleProcessor::hasEditor() const
{
    return true;
}

int QuorelleProcessor::getNumPrograms()
{
    return 1;
}

int QuorelleProcessor::getCurrentProgram()
{
    return 0;
}

void QuorelleProcessor::setCurrentProgram (int) {}

const juce::String QuorelleProcessor::getProgramName (int)
{
    return "Default";
}

void QuorelleProcessor::changeProgramName (int, const juce::String&) {}

bool QuorelleProcessor::getPluginHasMainInput() const
{
    // The sidechain is the only input; there is no main input.
    return false;
}

bool QuorelleProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // A missing output bus counts as disabled, which isMonoOrStereo rejects, so an output is
    // required.
    const auto output = layout.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layout.outputBuses.getReference (0);
    if (! isMonoOrStereo (output))
        return false;
    const auto sidechain = layout.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layout.inputBuses.getReference (0);
    // The sidechain may be off (size 0) or mono or stereo; for example, a 5.1 sidechain is
    // refused.
    return sidechain.size() == 0 || isMonoOrStereo (sidechain);
}

void QuorelleProcessor::readIntent (quorelle::Intent& intent) const
{
    // Raw values are in each parameter's own range: a choice gives its index as a float, and a
    // toggle gives 0 or 1.
    const auto value = [this] (const char* id) { return parameters.getRawParameterValue (id)->load(); };
    // Reset first, so that every field not set below keeps Intent's default.
    intent = quorelle::Intent {};
    intent.mode = static_cast<int> (value (parameterIds::generateMode));
    // The "Compose together" index 0..2 becomes 1..3 voices; "Two" at index 1 gives 2.
    intent.voices = static_cast<int> (value (parameterIds::voiceCount)) + 1;
    intent.mood = static_cast<int> (value (parameterIds::moodProfile));
    intent.distance = value (parameterIds::variationDistance);
    intent.density = value (parameterIds::densityBias);
    intent.groove = value (parameterIds::grooveAdherence);
    // The toggle's raw value is 0 or 1, so 0.5 splits the two.
    intent.identity = value (parameterIds::identityKeep) > 0.5f;
    // Each setting is loaded on its own, so an Intent can mix values from before and after a
    // concurrent change in the editor.
    for (size_t i = 0; i < intent.dimensions.size(); ++i)
        intent.dimensions[i] = settings.dimension[i].load();
    for (size_t i = 0; i < intent.expression.size(); ++i)
    {
        intent.expression[i] = settings.expression[i].load();
        intent.channels[i] = settings.channel[i].load();
    }
    intent.scale = settings.scaleChoice.load();
    intent.ensembleLogic = settings.ensembleLogic.load();
    intent.rhythmFeel = settings.rhythmFeel.load();
    intent.tension = settings.tensionBias.load();
    intent.motion = settings.motionBias.load();
    intent.moodBlend = settings.moodBlend.load();
}
