#pragma once

#include "release/AboutActions.h"
#include "ui/theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quorelle::ui
{

// The help and information panel laid over the whole editor: a dimmed backdrop,
// a card with four tabs (GUIDE, CONTROLS, RECIPES, ABOUT), CLOSE and the help
// text of the selected tab; ABOUT adds the about and support actions above the
// text. It holds no session data. Message thread only.
class HelpOverlay : public juce::Component
{
public:
    // Called by CLOSE and by Escape; the editor sets it to hide the overlay.
    std::function<void()> onClose;

    explicit HelpOverlay (Theme& theme);
    ~HelpOverlay() override;

    // 0 GUIDE, 1 CONTROLS, 2 RECIPES, 3 ABOUT; other values are held to that range.
    void selectTab (int tab);
    int getSelectedTab() const noexcept { return selectedTab; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    static constexpr int tabCount = 4;

private:
    void close() const;

    Theme& theme;
    std::array<juce::TextButton, tabCount> tabButtons;
    miravolteks::release::AboutActions aboutActions;
    juce::TextButton closeButton { "CLOSE" };
    juce::TextEditor helpText;
    int selectedTab = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpOverlay)
};

} // namespace quorelle::ui
