// The workspace's frame: construction, tabs, the update from a snapshot, the
// painting, Escape and the fixed pixel layout.

#include "ui/workspace/Workspace.h"

#include "ui/theme/OverlayCard.h"
#include "ui/theme/Palette.h"
#include "ui/theme/UiFont.h"
#include "ui/workspace/WorkspaceDetails.h"
#include "ui/workspace/WorkspaceRows.h"

namespace quorelle::ui
{
namespace
{
// The status shown until the first update replaces the snapshot.
const char* const initialStatus = "Drop audio or MIDI to begin.";

// The overlay card is painted inset by the first pair of margins; the controls sit 28 pixels
// further in at the sides and 24 at top and bottom.
constexpr int cardInsetX = 80, cardInsetY = 64;
constexpr int contentInsetX = 108, contentInsetY = 88;

// The default launcher for launchChooser: it runs the chooser asynchronously and hands its results
// to chosen, which the callback owns by move.
void launchSystemChooser (juce::FileChooser& chooser, int flags, std::function<void (juce::Array<juce::File>)> chosen)
{
    chooser.launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& c) { chosen (c.getResults()); });
}
} // namespace

// The theme is the editor's look and feel, which the workspace inherits as the
// editor's child; it needs nothing of it directly.
Workspace::Workspace (QuorelleProcessor& p, Theme&) : launchChooser (launchSystemChooser), processor (p)
{
    snapshot.status = initialStatus;

    setTitle ("Sources, saved ideas, composition options and diagnostics");
    setWantsKeyboardFocus (true);

    const char* const tabTexts[] = { "SOURCES", "IDEAS", "OPTIONS", "DETAILS" };
    // Each tab's click selects its own index through selectTab.
    for (int i = 0; i < 4; ++i)
    {
        auto& tab = tabButtons[static_cast<std::size_t> (i)];
        tab.setButtonText (tabTexts[i]);
        tab.onClick = [this, i] { selectTab (i); };
        addAndMakeVisible (tab);
    }

    for (auto* button : { &closeButton, &addFilesButton, &relinkButton, &removeButton, &moveUpButton, &moveDownButton,
                          &applyOffsetButton, &recallIdeaButton, &exportMetadataButton })
        addAndMakeVisible (*button);
    addAndMakeVisible (sourceBox);
    addAndMakeVisible (ideaBox);

    // A read-only, word-wrapped, scrolling view of the text refreshDetails builds.
    detailsEditor.setMultiLine (true, true);
    detailsEditor.setReadOnly (true);
    detailsEditor.setScrollbarsShown (true);
    detailsEditor.setFont (uiFont (13.5f, juce::Font::plain));
    detailsEditor.setColour (juce::TextEditor::backgroundColourId, palette::panel);
    detailsEditor.setTitle ("Source and composition diagnostics");
    addAndMakeVisible (detailsEditor);

    buildOptionControls();

    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    // Escape typed in the details or the offset editor closes the workspace, as keyPressed does
    // for the workspace itself.
    for (auto* editor : { &detailsEditor, &offsetEditor })
        editor->onEscapeKey = [this]
        {
            if (onClose)
                onClose();
        };
    addFilesButton.onClick = [this] { choose (false); };
    relinkButton.onClick = [this] { choose (true); };
    removeButton.onClick = [this] { sourceAction (0); };
    moveUpButton.onClick = [this] { sourceAction (-1); };
    moveDownButton.onClick = [this] { sourceAction (1); };
    sourceBox.onChange = [this] { refreshDetails(); };
    ideaBox.onChange = [this] { refreshDetails(); };
    applyOffsetButton.onClick = [this] { applyOffset(); };
    recallIdeaButton.onClick = [this] { recallIdea(); };
    exportMetadataButton.onClick = [this] { exportMetadata(); };

    // Starts on SOURCES; selectTab also sets the controls' visibility and lays them out.
    selectTab (0);
}

Workspace::~Workspace() = default;

void Workspace::update (const SessionSnapshot& next)
{
    // The option controls are synced while the old snapshot is still held; the rows, the enabled
    // states and the details then read the new one.
    syncOptionControls();
    snapshot = next;
    showSourceRows();
    showIdeaRows();
    showEnabledStates();
    refreshDetails();
}

void Workspace::showSourceRows()
{
    // The selected index is taken before clearing; keptSourceRow then decides from it and the new
    // row count which row to select, and a negative answer leaves none selected.
    const auto remembered = sourceBox.getSelectedItemIndex();
    sourceBox.clear (juce::dontSendNotification);
    const auto& sources = snapshot.state->sources;
    for (std::size_t i = 0; i < sources.size(); ++i)
        sourceBox.addItem (sourceRowText (static_cast<int> (i), sources[i]), static_cast<int> (i) + 1);
    const auto row = keptSourceRow (remembered, sourceBox.getNumItems());
    if (row >= 0)
        sourceBox.setSelectedItemIndex (row, juce::dontSendNotification);
}

void Workspace::showIdeaRows()
{
    // Unlike the source list, the idea selection follows the state's selectedCandidate rather than
    // the user's last pick; an index out of range leaves nothing selected.
    ideaBox.clear (juce::dontSendNotification);
    const auto& state = *snapshot.state;
    for (std::size_t i = 0; i < state.candidates.size(); ++i)
        ideaBox.addItem (ideaRowText (static_cast<int> (i), state.candidates[i]), static_cast<int> (i) + 1);
    if (state.selectedCandidate >= 0 && state.selectedCandidate < ideaBox.getNumItems())
        ideaBox.setSelectedItemIndex (state.selectedCandidate, juce::dontSendNotification);
}

void Workspace::showEnabledStates()
{
    // EXPORT METADATA is a command too: posting it while another runs would
    // supersede that command and throw its work away, so it waits like the rest.
    const auto idle = ! snapshot.busy;
    // The tabs, the close button and the details editor stay usable while busy.
    for (auto* control : std::initializer_list<juce::Component*> {
             &addFilesButton, &relinkButton, &removeButton, &moveUpButton, &moveDownButton, &applyOffsetButton,
             &recallIdeaButton, &exportMetadataButton, &sourceBox, &ideaBox })
        control->setEnabled (idle);
}

void Workspace::selectTab (int tab)
{
    // Out-of-range tabs clamp to 0..3. The order matters: visibility first, then details for the
    // new tab, then resized lays out that tab's rows.
    selectedTab = juce::jlimit (0, 3, tab);
    for (int i = 0; i < 4; ++i)
        tabButtons[static_cast<std::size_t> (i)].setToggleState (i == selectedTab, juce::dontSendNotification);
    showTabControls();
    refreshDetails();
    resized();
}

void Workspace::showTabControls()
{
    const auto show = [] (std::initializer_list<juce::Component*> controls, bool visible)
    {
        for (auto* control : controls)
            control->setVisible (visible);
    };
    show ({ &sourceBox, &addFilesButton, &relinkButton, &removeButton, &moveUpButton, &moveDownButton, &offsetLabel,
            &offsetEditor, &applyOffsetButton },
          selectedTab == 0);
    show ({ &ideaBox, &recallIdeaButton }, selectedTab == 1);
    show ({ &scaleBox, &scaleLabel, &channelsLabel, &expressionLabel, &balanceLabel }, selectedTab == 2);
    for (std::size_t r = 0; r < 3; ++r)
        show ({ &channelBoxes[r], &expressionToggles[r], &levelSliders[r] }, selectedTab == 2);
    // EXPORT METADATA is the only control of DETAILS; the details editor is shown on every tab.
    exportMetadataButton.setVisible (selectedTab == 3);
}

void Workspace::refreshDetails()
{
    const auto& state = *snapshot.state;
    juce::String text;
    if (selectedTab == 0)
    {
        // On SOURCES the offset field is rewritten from the selected source, which discards any
        // offset typed but not applied.
        const auto row = sourceBox.getSelectedItemIndex();
        if (row < 0 || row >= static_cast<int> (state.sources.size()))
            text = noSourceDetailsText();
        else
        {
            const auto& source = state.sources[static_cast<std::size_t> (row)];
            offsetEditor.setText (offsetBeatsText (source), false);
            text = sourceDetailsText (source);
        }
    }
    else if (selectedTab == 2)
        text = optionsDetailsText();
    else
    {
        // IDEAS and DETAILS show the current result's composition, or none without a result; on
        // IDEAS a picked candidate replaces it, and only DETAILS passes true to
        // analysisDetailsText.
        const Composition* shownIdea = state.hasResult ? &state.composition : nullptr;
        const auto ideaRow = ideaBox.getSelectedItemIndex();
        if (selectedTab == 1 && ideaRow >= 0 && ideaRow < static_cast<int> (state.candidates.size()))
            shownIdea = &state.candidates[static_cast<std::size_t> (ideaRow)];
        text = analysisDetailsText (state.analysis, shownIdea, selectedTab == 3);
    }
    detailsEditor.setText (text, false);
    // Each refresh scrolls the text back to the top.
    detailsEditor.moveCaretToTop (false);
}

void Workspace::paint (juce::Graphics& g)
{
    paintOverlayCard (g, getLocalBounds(), cardInsetX, cardInsetY);
}

bool Workspace::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // Only a plain Escape closes; with Shift, Ctrl or Alt the key is passed on by returning false.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || modifiers.isShiftDown() || modifiers.isCtrlDown()
        || modifiers.isAltDown())
        return false;
    if (onClose)
        onClose();
    // Escape counts as handled even when no onClose is set.
    return true;
}

void Workspace::resized()
{
    // From the top: a 34-pixel tab row, an 18 gap, a 34 header, a 14 gap, the selected tab's rows,
    // and whatever is left goes to the details editor.
    auto area = getLocalBounds().reduced (contentInsetX, contentInsetY);
    // Integer division leaves up to 3 pixels unused at the right: 784 pixels of content give four
    // tabs of 196.
    const auto tabWidth = area.getWidth() / 4;

    auto tabRow = area.removeFromTop (34);
    for (auto& tab : tabButtons)
        tab.setBounds (tabRow.removeFromLeft (tabWidth));

    area.removeFromTop (18);
    auto header = area.removeFromTop (34);
    // Both header buttons get bounds on every tab; the export button is only visible on DETAILS.
    closeButton.setBounds (header.removeFromRight (110));
    exportMetadataButton.setBounds (header.removeFromLeft (200));
    area.removeFromTop (14);

    layOutTab (area);
    detailsEditor.setBounds (area);
}

// Takes the selected tab's rows off the top of area, shrinking it for the details editor; DETAILS
// has no rows, so the editor gets all of it.
void Workspace::layOutTab (juce::Rectangle<int>& area)
{
    // Each control takes its width from the left of its row, then the gap after it.
    const auto row = [] (juce::Rectangle<int> line, std::initializer_list<std::pair<juce::Component*, int>> cells)
    {
        for (const auto& [control, width] : cells)
        {
            // A null control leaves a gap of its width.
            if (control != nullptr)
                control->setBounds (line.removeFromLeft (width));
            else
                line.removeFromLeft (width);
        }
    };

    if (selectedTab == 0)
    {
        sourceBox.setBounds (area.removeFromTop (34));
        area.removeFromTop (12);
        // The five buttons and four 12-pixel gaps take 670 pixels from the left.
        row (area.removeFromTop (32), { { &addFilesButton, 126 },
                                        { nullptr, 12 },
                                        { &relinkButton, 160 },
                                        { nullptr, 12 },
                                        { &removeButton, 112 },
                                        { nullptr, 12 },
                                        { &moveUpButton, 112 },
                                        { nullptr, 12 },
                                        { &moveDownButton, 112 } });
        area.removeFromTop (16);
        row (area.removeFromTop (32),
             { { &offsetLabel, 160 }, { &offsetEditor, 130 }, { nullptr, 14 }, { &applyOffsetButton, 160 } });
        area.removeFromTop (16);
    }
    else if (selectedTab == 1)
    {
        auto line = area.removeFromTop (34);
        // The recall button takes 150 pixels at the right after a 15-pixel gap; the idea list
        // fills the rest.
        recallIdeaButton.setBounds (line.removeFromRight (150));
        line.removeFromRight (15);
        ideaBox.setBounds (line);
        area.removeFromTop (18);
    }
    else if (selectedTab == 2)
    {
        auto labels = area.removeFromTop (22);
        // 516 pixels is three 150-pixel channel boxes with their three 22-pixel gaps, so the scale
        // label lines up over the scale box.
        channelsLabel.setBounds (labels.removeFromLeft (516));
        scaleLabel.setBounds (labels);

        auto boxes = area.removeFromTop (34);
        for (auto& box : channelBoxes)
        {
            box.setBounds (boxes.removeFromLeft (150));
            boxes.removeFromLeft (22);
        }
        scaleBox.setBounds (boxes.removeFromLeft (300));

        area.removeFromTop (20);
        expressionLabel.setBounds (area.removeFromTop (22));
        auto toggles = area.removeFromTop (30);
        for (auto& toggle : expressionToggles)
            toggle.setBounds (toggles.removeFromLeft (240));

        area.removeFromTop (14);
        balanceLabel.setBounds (area.removeFromTop (22));
        auto sliders = area.removeFromTop (66);
        for (auto& slider : levelSliders)
        {
            // Each level slider takes 220 pixels, followed by a 20-pixel gap.
            slider.setBounds (sliders.removeFromLeft (220));
            sliders.removeFromLeft (20);
        }
        area.removeFromTop (12);
    }
}

} // namespace quorelle::ui
