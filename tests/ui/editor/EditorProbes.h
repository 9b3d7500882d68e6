#pragma once

// Reading and operating an editor's controls in a headless test: a click goes
// through JUCE's own button path (posted, then handled by the message loop), so
// a disabled button ignores it just as it ignores the mouse.

#include "ui/editor/QuorelleEditor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace quorelle::test
{

template <typename Control>
Control& control (QuorelleEditor& editor, const juce::String& name)
{
    auto* found = dynamic_cast<Control*> (editor.findControl (name));
    if (found == nullptr)
        throw std::logic_error (("no control " + name).toStdString());
    return *found;
}

inline juce::Button& button (QuorelleEditor& editor, const juce::String& name)
{
    return control<juce::Button> (editor, name);
}

// Clicks the button and runs the message loop until its handler has run;
// answers false when the handler never ran (the button was disabled).
inline bool click (juce::Button& target)
{
    auto handler = target.onClick;
    bool handled = false;
    target.onClick = [&handler, &handled]
    {
        if (handler)
            handler();
        handled = true;
    };
    target.triggerClick();
    const auto deadline = juce::Time::getMillisecondCounter() + 500;
    while (! handled && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    target.onClick = handler;
    return handled;
}

inline bool click (QuorelleEditor& editor, const juce::String& name)
{
    return click (button (editor, name));
}

inline juce::String statusText (QuorelleEditor& editor)
{
    return control<juce::Label> (editor, "statusLabel").getText();
}

inline juce::Colour statusColour (QuorelleEditor& editor)
{
    return control<juce::Label> (editor, "statusLabel").findColour (juce::Label::textColourId);
}

// Runs the message loop until the controller has published after `since` and
// is idle, failure or not; throws after a minute.
inline void waitForIdle (QuorelleProcessor& processor, std::uint64_t since)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    for (;;)
    {
        const auto snapshot = processor.controller.snapshot();
        if (snapshot.revision > since && ! snapshot.busy)
            return;
        if (juce::Time::getMillisecondCounter() > deadline)
            throw std::runtime_error ("the controller did not finish in time");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

// Every parameter and option setting that a test may move, put back as they
// were when this was made.
struct KeptSettings
{
    explicit KeptSettings (QuorelleProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
        const auto& s = processor.settings;
        tension = s.tensionBias;
        motion = s.motionBias;
        blend = s.moodBlend;
        scale = s.scaleChoice;
        feel = s.rhythmFeel;
        logic = s.ensembleLogic;
        for (std::size_t i = 0; i < 4; ++i)
            dimension[i] = s.dimension[i];
        for (std::size_t i = 0; i < 3; ++i)
        {
            expression[i] = s.expression[i];
            channel[i] = s.channel[i];
        }
    }

    void restore()
    {
        const auto parameters = processor.getParameters();
        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost (values[static_cast<std::size_t> (i)]);
        auto& s = processor.settings;
        s.tensionBias = tension;
        s.motionBias = motion;
        s.moodBlend = blend;
        s.scaleChoice = scale;
        s.rhythmFeel = feel;
        s.ensembleLogic = logic;
        for (std::size_t i = 0; i < 4; ++i)
            s.dimension[i] = dimension[i];
        for (std::size_t i = 0; i < 3; ++i)
        {
            s.expression[i] = expression[i];
            s.channel[i] = channel[i];
        }
    }

    QuorelleProcessor& processor;
    std::vector<float> values;
    float tension = 0, motion = 0, blend = 0;
    int scale = 0, feel = 0, logic = 0;
    std::array<bool, 4> dimension {};
    std::array<bool, 3> expression {};
    std::array<int, 3> channel {};
};

// The control-info box: the one label of the canvas with a border of 8.
inline juce::Label& infoBox (QuorelleEditor& editor)
{
    for (auto* child : editor.getContent().getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->getBorderSize() == juce::BorderSize<int> (8))
                return *label;
    throw std::logic_error ("no info box");
}

} // namespace quorelle::test
