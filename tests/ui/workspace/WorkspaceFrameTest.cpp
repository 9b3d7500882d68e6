// The frame: rows kept in line with each snapshot, the selection that survives
// an update, which controls respond while busy, the tabs, the pixel layout and
// Escape.

#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

TEST (WorkspaceRows, SourceSelectionSurvivesUpdatesWithinTheNewList)
{
    struct Case
    {
        const char* name;
        int sourcesBefore;
        int selectedBefore; // -1: nothing selected
        int sourcesAfter;
        int expected;
    };
    // Each case starts from a fresh fixture, fills sourcesBefore rows, sets the selection, then
    // updates to sourcesAfter rows. For example, five rows with index 4 chosen, followed by three
    // rows, expects index 2, the last row. No rows before and three after expects the first row.
    const Case cases[] = {
        { "no sources select nothing", 0, -1, 0, -1 },
        { "three sources after none select the first", 0, -1, 3, 0 },
        { "the fifth row limits to the last of three", 5, 4, 3, 2 },
        { "a row inside the new list stays", 3, 1, 4, 1 },
        { "all sources gone select nothing", 3, 2, 0, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WorkspaceFixture fixture;
        auto& workspace = fixture.workspace;
        workspace.update (snapshotOf (sessionOfSources (c.sourcesBefore)));
        workspace.sourceBox.setSelectedItemIndex (c.selectedBefore, juce::dontSendNotification);
        // Id 0 clears the box, so a negative selectedBefore enters the second update with no row
        // chosen.
        if (c.selectedBefore < 0)
            workspace.sourceBox.setSelectedId (0, juce::dontSendNotification);

        workspace.update (snapshotOf (sessionOfSources (c.sourcesAfter)));
        EXPECT_EQ (workspace.sourceBox.getNumItems(), c.sourcesAfter);
        EXPECT_EQ (workspace.sourceBox.getSelectedItemIndex(), c.expected);
        // Item ids are one-based: row i carries id i + 1.
        for (int i = 0; i < c.sourcesAfter; ++i)
            EXPECT_EQ (workspace.sourceBox.getItemId (i), i + 1);
    }
}

TEST (WorkspaceRows, AMissingSourceIsMarkedAndAnAvailableOneIsNot)
{
    WorkspaceFixture fixture;
    SessionState state;
    // Rows are numbered from 1, and only the source built with available false gets the [MISSING]
    // suffix.
    state.sources = { namedSource ("Loop.mid"), namedSource ("Gone.wav", false) };
    fixture.workspace.update (snapshotOf (state));
    EXPECT_EQ (rowsOf (fixture.workspace.sourceBox), juce::StringArray ({ "1  /  Loop.mid", "2  /  Gone.wav [MISSING]" }));
}

TEST (WorkspaceRows, IdeaRowsNameVoicesLogicSeedAndArchAndFollowTheSelectedIdea)
{
    WorkspaceFixture fixture;
    SessionState state;
    Composition first;
    first.voiceCount = 2;
    first.plan.ensembleLogic = EnsembleLogic::Interlock;
    first.seed = 42;
    // family is zero-based, but the row shows it one-based as arch, so 0 reads arch 1 and 3 reads
    // arch 4.
    first.family = 0;
    Composition second;
    second.voiceCount = 3;
    second.plan.ensembleLogic = EnsembleLogic::CallAndResponse;
    second.seed = 18446744073709551615ull; // printed unsigned, never as -1
    second.family = 3;
    state.candidates = { first, second };
    state.selectedCandidate = 1;

    auto& ideas = fixture.workspace.ideaBox;
    fixture.workspace.update (snapshotOf (state));
    ASSERT_EQ (ideas.getNumItems(), 2);
    EXPECT_EQ (ideas.getItemText (0), "1  /  2v  /  Interlock  /  seed 42  /  arch 1");
    // The second logic name comes from ensembleLogicName rather than a literal, so the expected
    // row tracks that function's text.
    EXPECT_EQ (ideas.getItemText (1), "2  /  3v  /  " + ensembleLogicName (EnsembleLogic::CallAndResponse)
                                          + "  /  seed 18446744073709551615  /  arch 4");
    EXPECT_EQ (ideas.getSelectedItemIndex(), 1);

    // The row follows the session, not what the user last picked.
    ideas.setSelectedItemIndex (0, juce::dontSendNotification);
    state.selectedCandidate = -1;
    fixture.workspace.update (snapshotOf (state));
    EXPECT_EQ (ideas.getSelectedItemIndex(), -1);
}

TEST (WorkspaceFrame, WhileBusyOnlyCloseTabsOffsetFieldAndOptionsRespond)
{
    for (const bool busy : { false, true })
    {
        SCOPED_TRACE (busy ? "busy" : "idle");
        WorkspaceFixture fixture;
        auto& w = fixture.workspace;
        w.update (snapshotOf (sessionOfSources (2), busy));

        // These must follow the busy flag exactly: enabled while idle and disabled while busy. The
        // message names the failing control by title and name.
        for (auto* command : std::initializer_list<juce::Component*> {
                 &w.addFilesButton, &w.relinkButton, &w.removeButton, &w.moveUpButton, &w.moveDownButton,
                 &w.applyOffsetButton, &w.recallIdeaButton, &w.exportMetadataButton, &w.sourceBox, &w.ideaBox })
            EXPECT_EQ (command->isEnabled(), ! busy) << command->getTitle() << " " << command->getName();

        std::vector<juce::Component*> always { &w.closeButton, &w.offsetEditor, &w.scaleBox, &w.detailsEditor };
        // The loop covers the three role indices of the option arrays. tabButtons has a fourth
        // entry, which is appended after the loop.
        for (std::size_t i = 0; i < 3; ++i)
            always.insert (always.end(), { &w.tabButtons[i], &w.expressionToggles[i], &w.channelBoxes[i],
                                           &w.levelSliders[i] });
        always.push_back (&w.tabButtons[3]);
        for (auto* control : always)
            EXPECT_TRUE (control->isEnabled());
    }
}

TEST (WorkspaceFrame, EachTabShowsItsOwnControlsAndTheTabIsLimited)
{
    WorkspaceFixture fixture;
    auto& w = fixture.workspace;
    // Each control is paired with the tab that owns it, and it must be visible only while that tab
    // is selected.
    const std::vector<std::pair<int, std::vector<juce::Component*>>> tabs {
        { 0,
          { &w.sourceBox, &w.addFilesButton, &w.relinkButton, &w.removeButton, &w.moveUpButton, &w.moveDownButton,
            &w.offsetLabel, &w.offsetEditor, &w.applyOffsetButton } },
        { 1, { &w.ideaBox, &w.recallIdeaButton } },
        { 2,
          { &w.scaleBox, &w.scaleLabel, &w.channelsLabel, &w.expressionLabel, &w.balanceLabel, &w.channelBoxes[0],
            &w.channelBoxes[2], &w.expressionToggles[1], &w.levelSliders[2] } },
        { 3, { &w.exportMetadataButton } },
    };
    // Requests are limited with jlimit, so -5 selects tab 0 and 9 selects tab 3. Exactly one tab
    // button ends up toggled on.
    for (const int requested : { 0, 1, 2, 3, -5, 9 })
    {
        w.selectTab (requested);
        const auto tab = juce::jlimit (0, 3, requested);
        EXPECT_EQ (w.getSelectedTab(), tab);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (w.tabButtons[static_cast<std::size_t> (i)].getToggleState(), i == tab);
        for (const auto& [owner, controls] : tabs)
            for (auto* control : controls)
                EXPECT_EQ (control->isVisible(), owner == tab) << "tab " << requested;
        EXPECT_TRUE (w.closeButton.isVisible());
        EXPECT_TRUE (w.detailsEditor.isVisible());
    }
}

TEST (WorkspaceFrame, LaysOutTheCanvasInFixedPixels)
{
    WorkspaceFixture fixture;
    auto& w = fixture.workspace;
    // At 1180 by 820 the content area has 108-pixel side margins and starts at y 88, leaving 964
    // pixels. Four tabs of 241 fill that width, so the last tab starts at 108 + 3 * 241 = 831.
    EXPECT_EQ (w.tabButtons[0].getBounds(), juce::Rectangle<int> (108, 88, 241, 34));
    EXPECT_EQ (w.tabButtons[3].getBounds(), juce::Rectangle<int> (831, 88, 241, 34));
    // Right-aligned: 1072, the content's right edge, minus 110 gives 962.
    EXPECT_EQ (w.closeButton.getBounds(), juce::Rectangle<int> (962, 140, 110, 34));
    EXPECT_EQ (w.sourceBox.getBounds(), juce::Rectangle<int> (108, 188, 964, 34));
    // The source row's buttons run left to right, so moveDownButton lands at 108 + 126 + 160 + 224
    // + 48 = 666.
    EXPECT_EQ (w.moveDownButton.getBounds(), juce::Rectangle<int> (108 + 126 + 160 + 112 * 2 + 48, 234, 112, 32));
    EXPECT_EQ (w.applyOffsetButton.getBounds(), juce::Rectangle<int> (412, 282, 160, 32));
    // The details editor always ends at 820 - 88 = 732, so its height absorbs each tab's controls:
    // 402 here, 492 on tab 1 and 544 on tab 3.
    EXPECT_EQ (w.detailsEditor.getBounds(), juce::Rectangle<int> (108, 330, 964, 402));

    w.selectTab (1);
    EXPECT_EQ (w.recallIdeaButton.getBounds(), juce::Rectangle<int> (922, 188, 150, 34));
    // The idea row splits the 964 pixels as 799 + 15 + 150, so the recall button starts at 907 +
    // 15 = 922.
    EXPECT_EQ (w.ideaBox.getBounds(), juce::Rectangle<int> (108, 188, 799, 34));
    EXPECT_EQ (w.detailsEditor.getBounds(), juce::Rectangle<int> (108, 240, 964, 492));

    w.selectTab (2);
    EXPECT_EQ (w.scaleBox.getBounds(), juce::Rectangle<int> (108 + 3 * 172, 210, 300, 34));
    EXPECT_EQ (w.levelSliders[2].getBounds(), juce::Rectangle<int> (588, 352, 220, 66));
    EXPECT_EQ (w.detailsEditor.getBounds().getY(), 430);

    w.selectTab (3);
    EXPECT_EQ (w.exportMetadataButton.getBounds(), juce::Rectangle<int> (108, 140, 200, 34));
    EXPECT_EQ (w.detailsEditor.getBounds(), juce::Rectangle<int> (108, 188, 964, 544));
}

TEST (WorkspaceFrame, AContentAreaUnderFourPixelsGivesZeroWidthTabsWithoutFailing)
{
    WorkspaceFixture fixture;
    auto& w = fixture.workspace;
    for (const int tab : { 0, 1, 2, 3 })
    {
        w.selectTab (tab);
        // 219 by 216 leaves a content area only 3 pixels wide. Shared by four tabs, that is
        // expected to give each tab a width of 0.
        w.setBounds (0, 0, 2 * 108 + 3, 2 * 88 + 40);
        for (auto& button : w.tabButtons)
            EXPECT_EQ (button.getWidth(), 0);
        for (auto* child : w.getChildren())
        {
            if (child->isVisible())
            {
                // Every visible child must either fit inside the workspace or have empty bounds,
                // so the squeezed layout places nothing outside it.
                EXPECT_TRUE (w.getLocalBounds().contains (child->getBounds()) || child->getBounds().isEmpty());
            }
        }
        // At 10 by 10 the margins alone exceed the size, yet the details editor is expected to
        // come out at width 0.
        w.setBounds (0, 0, 10, 10);
        EXPECT_EQ (w.detailsEditor.getWidth(), 0);
    }
}

TEST (WorkspaceFrame, EscapeWithoutModifiersClosesFromTheWorkspaceAndBothTextFields)
{
    WorkspaceFixture fixture;
    auto& w = fixture.workspace;
    int closed = 0;
    // A bare Escape is consumed whether or not onClose has been set.
    EXPECT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); // nobody listening yet
    w.onClose = [&closed] { ++closed; };

    EXPECT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closed, 1);
    // Escape with Shift or Alt, and any other key, are left unhandled and do not close.
    EXPECT_FALSE (w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (w.keyPressed (juce::KeyPress ('x')));
    EXPECT_EQ (closed, 1);

    // The read-only details area leaves the key to its parent, the workspace.
    EXPECT_FALSE (w.detailsEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The offset field answers Escape through its own callback, on the message loop.
    w.offsetEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The offset field's close arrives through the message loop. It is pumped in 5 ms slices, at
    // most 100 times, until the count reaches 2.
    for (int i = 0; i < 100 && closed < 2; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (closed, 2);

    // Clicking close reaches onClose immediately, with no loop needed.
    w.closeButton.onClick();
    EXPECT_EQ (closed, 3);
}

} // namespace
} // namespace quorelle::test
