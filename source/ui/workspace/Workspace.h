#pragma once

// The panel laid over the whole editor for managing a session of many sources
// and saved ideas: four tabs (SOURCES, IDEAS, OPTIONS, DETAILS) above one large
// read-only text area. It never changes the session itself: every action posts
// a command to the controller, and the outcome arrives with a later snapshot
// through update(). Message thread only.

#include "plugin/QuorelleProcessor.h"
#include "session/SessionSnapshot.h"
#include "ui/theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace quorelle::ui
{

class Workspace : public juce::Component
{
public:
    Workspace (QuorelleProcessor& processor, Theme& theme);
    ~Workspace() override;

    // Set by the editor to hide the workspace; called by CLOSE and by Escape.
    std::function<void()> onClose;

    // Takes a new snapshot: rows, enabled states, option controls and text.
    void update (const SessionSnapshot& snapshot);
    // 0 SOURCES, 1 IDEAS, 2 OPTIONS, 3 DETAILS; other values are limited to 0..3.
    void selectTab (int tab);
    int getSelectedTab() const noexcept { return selectedTab; }

    // 0 removes the selected source after a confirmation; -1 and +1 move it.
    void sourceAction (int action);
    // The file chooser of ADD FILES (false) and RELINK ORIGINAL (true).
    void choose (bool relink);
    void recallIdea();
    void applyOffset();
    void exportMetadata();
    void refreshDetails();

    // Shows a file chooser and hands what the user picked (empty when
    // cancelled) to `chosen`. The system dialog by default; window tests put
    // their own in its place to answer without driving the dialog.
    using ChooserLauncher =
        std::function<void (juce::FileChooser& chooser, int flags, std::function<void (juce::Array<juce::File>)> chosen)>;
    ChooserLauncher launchChooser;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // The children, reachable by the editor's pictures and the tests.
    std::array<juce::TextButton, 4> tabButtons;
    juce::TextButton closeButton { "CLOSE" }, addFilesButton { "ADD FILES" }, relinkButton { "RELINK ORIGINAL" },
        removeButton { "REMOVE" }, moveUpButton { "MOVE UP" }, moveDownButton { "MOVE DOWN" },
        applyOffsetButton { "APPLY OFFSET" }, recallIdeaButton { "RECALL IDEA" },
        exportMetadataButton { "EXPORT METADATA" };
    juce::ComboBox sourceBox, ideaBox, scaleBox;
    juce::TextEditor detailsEditor, offsetEditor;
    juce::Label offsetLabel, channelsLabel, scaleLabel, expressionLabel, balanceLabel;
    std::array<juce::ToggleButton, 3> expressionToggles;
    std::array<juce::ComboBox, 3> channelBoxes;
    std::array<juce::Slider, 3> levelSliders;

private:
    void buildOptionControls();
    void syncOptionControls();
    void showSourceRows();
    void showIdeaRows();
    void showEnabledStates();
    void showTabControls();
    void layOutTab (juce::Rectangle<int>& area);
    void saveReport (const juce::File& file);
    // Asks with `action` as the first button and CANCEL; runs onConfirmed for
    // the first only, and only while the workspace still exists.
    void askFirst (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                   const juce::String& action, std::function<void()> onConfirmed);
    std::unique_ptr<juce::FileChooser>& newChooser (const juce::String& title, const juce::File& initial,
                                                    const juce::String& patterns);

    QuorelleProcessor& processor;
    SessionSnapshot snapshot;
    int selectedTab = 0;
    std::unique_ptr<juce::FileChooser> chooser; // the newest chooser; a new one replaces it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Workspace)
};

} // namespace quorelle::ui
