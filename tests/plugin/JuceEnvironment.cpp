#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The processor starts a timer and its parameters post to the message thread:
// one JUCE message system for the whole test program, no display needed.
class JuceEnvironment : public testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

[[maybe_unused]] auto* const environment = testing::AddGlobalTestEnvironment (new JuceEnvironment);
} // namespace
