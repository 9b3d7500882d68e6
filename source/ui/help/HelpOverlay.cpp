#include "ui/help/HelpOverlay.h"

#include "ui/help/HelpTexts.h"
#include "ui/theme/OverlayCard.h"
#include "ui/theme/Palette.h"
#include "ui/theme/UiFont.h"

namespace quorelle::ui
{
namespace
{
const char* const tabNames[HelpOverlay::tabCount] = { "GUIDE", "CONTROLS", "RECIPES", "ABOUT" };
constexpr int aboutTab = 3;

// The card leaves the dimmed window visible around it; the controls sit a
// little further in.
constexpr int cardInsetX = 110;
constexpr int cardInsetY = 68;
constexpr int contentInsetX = 136;
constexpr int contentInsetY = 92;
constexpr int rowHeight = 34;
constexpr int tabGap = 16;
constexpr int textGap = 12;
constexpr int closeWidth = 110;
constexpr int aboutActionsHeight = 132;

// The logotype is a faint watermark in the card's lower part, clear of the tabs.
constexpr int logoInset = 55;
constexpr int logoTopClearance = 240;
constexpr float logoOpacity = 0.035f;

constexpr float textHeight = 14.5f;
constexpr int textLeftIndent = 6;
constexpr int textTopIndent = 8;

bool hasModifier (const juce::ModifierKeys& modifiers)
{
    return modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown();
}
} // namespace

HelpOverlay::HelpOverlay (Theme& themeToUse) : theme (themeToUse)
{
    setWantsKeyboardFocus (true);
    setTitle ("Quorelle help and information");
    setDescription ("Guide, controls, recipes and about. Escape closes help.");

    for (int tab = 0; tab < tabCount; ++tab)
    {
        auto& button = tabButtons[static_cast<std::size_t> (tab)];
        button.setButtonText (tabNames[tab]);
        button.onClick = [this, tab] { selectTab (tab); };
        addAndMakeVisible (button);
    }

    helpText.setMultiLine (true, true);
    helpText.setReadOnly (true);
    helpText.setScrollbarsShown (true);
    helpText.setFont (uiFont (textHeight, juce::Font::plain));
    // The text takes its colour when it is inserted, which can happen before
    // the overlay sits under the editor's theme.
    helpText.setColour (juce::TextEditor::textColourId, palette::text);
    helpText.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    helpText.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    helpText.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    helpText.setIndents (textLeftIndent, textTopIndent);
    helpText.setTitle ("Help content");
    addAndMakeVisible (helpText);

    closeButton.onClick = [this] { close(); };
    helpText.onEscapeKey = [this] { close(); };
    addAndMakeVisible (closeButton);
    addChildComponent (aboutActions);

    selectTab (0);
}

HelpOverlay::~HelpOverlay() = default;

void HelpOverlay::close() const
{
    if (onClose)
        onClose();
}

void HelpOverlay::selectTab (int tab)
{
    selectedTab = juce::jlimit (0, tabCount - 1, tab);
    for (int i = 0; i < tabCount; ++i)
        tabButtons[static_cast<std::size_t> (i)].setToggleState (i == selectedTab, juce::dontSendNotification);

    helpText.setText (juce::String::fromUTF8 (helpTexts[static_cast<std::size_t> (selectedTab)]),
                      juce::dontSendNotification);
    // Every tab opens at its top. Moving the caret scrolls only as far as the
    // first line, which hides the top indent, and JUCE's text editor offers no
    // call for the very top: its viewport is set directly.
    helpText.setCaretPosition (0);
    for (auto* child : helpText.getChildren())
        if (auto* view = dynamic_cast<juce::Viewport*> (child))
            view->setViewPosition (0, 0);

    aboutActions.setVisible (selectedTab == aboutTab);
    resized();
}

bool HelpOverlay::keyPressed (const juce::KeyPress& key)
{
    if (hasModifier (key.getModifiers()))
        return false;

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }
    if (code == juce::KeyPress::leftKey)
    {
        selectTab ((selectedTab + tabCount - 1) % tabCount);
        return true;
    }
    if (code == juce::KeyPress::rightKey)
    {
        selectTab ((selectedTab + 1) % tabCount);
        return true;
    }
    return false;
}

void HelpOverlay::paint (juce::Graphics& g)
{
    const auto card = paintOverlayCard (g, getLocalBounds(), cardInsetX, cardInsetY);
    const auto logoArea = card.reduced (static_cast<float> (logoInset)).withTrimmedTop (logoTopClearance);
    theme.drawLogo (g, logoArea, logoOpacity);
}

void HelpOverlay::resized()
{
    auto area = getLocalBounds().reduced (contentInsetX, contentInsetY);
    const int tabWidth = area.getWidth() / tabCount;

    auto tabRow = area.removeFromTop (rowHeight);
    for (auto& button : tabButtons)
        button.setBounds (tabRow.removeFromLeft (tabWidth));

    area.removeFromTop (tabGap);
    auto closeRow = area.removeFromTop (rowHeight);
    closeButton.setBounds (closeRow.removeFromRight (closeWidth));

    area.removeFromTop (textGap);
    if (selectedTab == aboutTab)
        aboutActions.setBounds (area.removeFromTop (aboutActionsHeight));
    helpText.setBounds (area);
}

} // namespace quorelle::ui
