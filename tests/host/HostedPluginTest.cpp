/*
 * Loads the bundle through the host helpers and checks what a host sees. It covers the buses and
 * layouts, the parameter list and its texts, and sound at several layouts, rates and block sizes.
 * It also covers restores of malformed blocks, repeated loading, automation from a second thread
 * during processing, and a state round trip between two instances. render runs prepareToPlay,
 * processBlock and releaseResources over a fixed pattern of notes and gathers the output into a
 * Rendered. soundsAndStaysFinite turns that into an assertion result.
 */
#include "HostedPlugin.h"

#include "plugin/BusLayoutCases.h"
#include "plugin/HostStateBlocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

using namespace quorelle::test;

namespace
{
// Index into getParameters(), kept apart by the automation thread so the preview is never driven
// to silence.
constexpr int previewLevelIndex = 7; // "Preview level" among the host's parameters

// What a render gave: whether every sample stayed finite, and the loudest
// output sample.
struct Rendered
{
    // Starts true and is only ever cleared, so one non-finite sample in any channel or block marks
    // the whole render.
    bool finite = true;
    float peak = 0.0f;
};

// The notes sound through the preview: far above silence, within full scale.
::testing::AssertionResult soundsAndStaysFinite (const Rendered& rendered)
{
    // 20 * log10(0.001) = -60, so a peak must be more than a thousandth of full scale.
    constexpr float audiblePeak = 0.001f; // -60 dBFS
    if (! rendered.finite)
        return ::testing::AssertionFailure() << "a sample was not finite";
    // Both silence and clipping fail: peaks of 0.0005 or 1.2 are rejected, while exactly 1.0
    // passes.
    if (! (rendered.peak > audiblePeak && rendered.peak <= 1.0f))
        return ::testing::AssertionFailure() << "the notes peaked at " << rendered.peak;
    return ::testing::AssertionSuccess();
}

// Renders `blocks` blocks with a few notes (the first at the first sample).
Rendered render (juce::AudioPluginInstance& instance, double sampleRate, int blockSize, int blocks)
{
    instance.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (
        std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    const auto outputChannels = instance.getTotalNumOutputChannels();
    Rendered rendered;
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        // A note starts at sample 0 every eighth block and stops halfway through the block four
        // later. The stop pitch 60 + (b - 4) % 12 equals that of the note it ends: block 8 starts
        // 68 and block 12 stops 68. With two blocks only the note at block 0 plays.
        if (b % 8 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1 + b % 3, 60 + b % 12, static_cast<juce::uint8> (100)), 0);
        if (b % 8 == 4)
            midi.addEvent (juce::MidiMessage::noteOff (1 + b % 3, 60 + (b - 4) % 12), blockSize / 2);
        // Cleared every block, so the sidechain input is silent and no earlier output comes back
        // as input.
        buffer.clear();
        instance.processBlock (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = buffer.getSample (c, i);
                rendered.finite = rendered.finite && std::isfinite (sample);
                if (c < outputChannels)
                    rendered.peak = std::max (rendered.peak, std::abs (sample));
            }
    }
    // Each render ends here, so the next call can prepare the same instance again at another rate
    // or block size.
    instance.releaseResources();
    return rendered;
}
} // namespace

TEST (HostedPlugin, BusesAndLayouts)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Quorelle");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    ASSERT_EQ (instance->getBusCount (false), 1);
    ASSERT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Sidechain");
    EXPECT_TRUE (instance->getBus (false, 0)->isEnabled());
    EXPECT_FALSE (instance->getBus (true, 0)->isEnabled());
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);

    // Each case pairs an output set with a sidechain set, and whether the plug-in must accept that
    // pair.
    const auto cases = busLayoutCases();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output.getDescription() + " / " + c.sidechain.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        layout.inputBuses.add (c.sidechain);
        EXPECT_EQ (instance->setBusesLayout (layout), c.supported);
        if (c.supported)
        {
            // Four blocks of 256 samples are enough, because the first note starts at block 0.
            EXPECT_TRUE (soundsAndStaysFinite (render (*instance, 48000.0, 256, 4)));
        }
    }
    // Back to the default layout.
    juce::AudioProcessor::BusesLayout defaults;
    // The same layout the assertions at the top found on load: stereo output, sidechain off.
    defaults.outputBuses.add (juce::AudioChannelSet::stereo());
    defaults.inputBuses.add (juce::AudioChannelSet::disabled());
    EXPECT_TRUE (instance->setBusesLayout (defaults));
    EXPECT_FALSE (instance->getBus (true, 0)->isEnabled());
}

TEST (HostedPlugin, ParametersAsTheHostSeesThem)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();
    // Only the first nine are checked by name; the tenth must be the one JUCE reports as bypass,
    // and every other parameter needs a non-empty name.
    ASSERT_EQ (parameters.size(), 2090);
    const char* names[] = { "Create",  "Compose together", "Mood",          "Deviation",        "Keep source identity",
                            "Density", "Follow groove",    "Preview level", "Preview host sync" };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (parameters[i]->getName (100), names[i]) << i;
    EXPECT_EQ (instance->getBypassParameter(), parameters[9]);
    for (auto* parameter : parameters)
        EXPECT_TRUE (parameter->getName (100).isNotEmpty());

    auto* deviation = parameters[3];
    // Deviation reads in percent: normalised 0.25 shows as "25 %", and the text "42" parses back
    // to 0.42.
    EXPECT_NEAR (deviation->getDefaultValue(), 0.25f, 1e-6f);
    EXPECT_EQ (deviation->getText (0.25f, 100), "25 %");
    EXPECT_EQ (deviation->getText (1.0f, 100), "100 %");
    EXPECT_NEAR (deviation->getValueForText ("42"), 0.42f, 1e-6f);
    EXPECT_EQ (parameters[0]->getCurrentValueAsText(), "Auto Companion");
    EXPECT_EQ (parameters[1]->getText (1.0f, 100), "Three");
    EXPECT_EQ (parameters[8]->getCurrentValueAsText(), "On");
    EXPECT_NEAR (parameters[7]->getDefaultValue(), 0.75f, 1e-6f);
}

TEST (HostedPlugin, MalformedBlocksReturnFastAndChangeNothing)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    auto tree = treeOf (componentBlock (*instance));
    ASSERT_TRUE (tree.hasType ("QuorelleParameters"));
    // A first restore with scaleChoice 5 gives a known state `before` that no case below can
    // produce by accident.
    tree.setProperty ("scaleChoice", 5, nullptr);
    setComponentBlock (*instance, blockOf (tree));
    const auto before = componentBlock (*instance);
    ASSERT_EQ (static_cast<int> (treeOf (before)["scaleChoice"]), 5);

    auto changed = tree.createCopy();
    changed.setProperty ("scaleChoice", 1, nullptr);
    auto otherType = juce::ValueTree ("Other");
    otherType.setProperty ("scaleChoice", 1, nullptr);
    auto leadingZero = changed.createCopy();
    leadingZero.setProperty ("session", "04.ABCDEF", nullptr);

    // The first, third and fourth cases carry scaleChoice 1, so any of them taken on restore would
    // change the block. "12 MiB" is 12 × 1048576 = 12582912 bytes, and the first case is one more.
    const std::pair<const char*, StateBytes> cases[] = {
        { "one byte over 12 MiB", treeOfExactSize (changed, 12582913) },
        { "not a value tree", { 'n', 'o', 't', 0, 1, 2, 3 } },
        { "another type", bytesOf (otherType) },
        { "session count with a leading zero", bytesOf (leadingZero) },
        { "an array of 2^31 - 1 items", endlessArrayTree() },
        { "2^31 - 1 children", hugeChildCountTree() },
    };
    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE (what);
        const auto started = std::chrono::steady_clock::now();
        setComponentBlock (*instance, bytes.data(), bytes.size());
        // A guard against the hangs of JUCE's own reader (88 s for 24 bytes),
        // loose enough for the sanitizer build to copy 12 MiB through the host.
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (30));
        // Comparing the whole block with `before` checks that nothing changed, not only
        // scaleChoice.
        EXPECT_EQ (componentBlock (*instance), before);
    }
}

TEST (HostedPlugin, OpenAndCloseManyTimes)
{
    // Twelve rounds switch between 44.1 and 48 kHz. Rounds 0, 3, 6 and 9 also render, so instances
    // are destroyed both after processing and untouched.
    for (int round = 0; round < 12; ++round)
    {
        auto instance = loadBundle (round % 2 == 0 ? 44100.0 : 48000.0, 256);
        ASSERT_NE (instance, nullptr);
        if (round % 3 == 0)
        {
            EXPECT_TRUE (soundsAndStaysFinite (render (*instance, 44100.0, 128, 2)));
        }
    }
}

TEST (HostedPlugin, SoundsFinitelyAtEveryRateAndBlockSize)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    // Fifteen rate and block pairs on one instance, 16 blocks each, so the plug-in is prepared
    // again many times without being reloaded.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int block : { 64, 128, 256, 512, 1024 })
            EXPECT_TRUE (soundsAndStaysFinite (render (*instance, rate, block, 16))) << rate << " " << block;
}

TEST (HostedPlugin, ParametersSetFromAnotherThreadWhileProcessing)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    std::atomic<bool> done { false };
    std::thread automation (
        [&]
        {
            // A fixed seed makes every run send the same values.
            std::mt19937_64 random (7);
            const auto& parameters = instance->getParameters();
            while (! done)
            {
                // Only the nine named parameters are moved; the bypass at index 9 is never
                // touched.
                const auto index = static_cast<int> (random() % 9);
                // Values run from 0 to 1 in steps of 0.001. For the preview level they are mapped
                // to 0.25 to 1 (0 becomes 0.25), so the audibility check can still pass.
                auto value = static_cast<float> (random() % 1001) / 1000.0f;
                // The preview level moves too, but never to silence.
                if (index == previewLevelIndex)
                    value = 0.25f + 0.75f * value;
                parameters[index]->setValue (value);
            }
        });
    // 400 blocks keep the audio side busy while the other thread writes values.
    const auto rendered = render (*instance, 48000.0, 256, 400);
    // The flag is set only after rendering ends, and the thread is joined before the instance can
    // be destroyed.
    done = true;
    automation.join();
    EXPECT_TRUE (soundsAndStaysFinite (rendered));
}

TEST (HostedPlugin, StateAfterRandomParameterChangesRoundTrips)
{
    auto first = loadBundle();
    ASSERT_NE (first, nullptr);
    std::mt19937_64 random (11);
    const auto& parameters = first->getParameters();
    for (int round = 0; round < 50; ++round)
        parameters[static_cast<int> (random() % 9)]->setValueNotifyingHost (static_cast<float> (random() % 1001) /
                                                                            1000.0f);
    juce::MemoryBlock state;
    first->getStateInformation (state);

    auto second = loadBundle();
    ASSERT_NE (second, nullptr);
    // The whole host state, wrapper trailer included, as a host reopening a project would pass it.
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (second->getParameters()[i]->getCurrentValueAsText(), parameters[i]->getCurrentValueAsText()) << i;
    // The component blocks must match byte for byte, so no state outside the nine parameters may
    // differ either.
    EXPECT_EQ (componentBlock (*second), componentBlock (*first));
}
