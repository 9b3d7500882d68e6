/*
 * Tests the about block's buttons, status line, format label and layout. The fixture hands each
 * block a Services pair: its link opener records every link and answers with `linksOpen`, and its
 * clipboard writer records every text. `click` presses a button found by its text and returns the
 * status line, so each test reads both what was asked of the system and what the user was told.
 * The format in the label comes from the editor the block sits under, so tests that need a known
 * format place the block in `InVst3Editor`.
 */
#include "ReleaseTestSupport.h"

#include "release/AboutActions.h"
#include "release/HostWrapperType.h"
#include "release/PercentEncoding.h"
#include "release/ReleaseInfo.h"

#include "support/ComponentSearch.h"

#include <gtest/gtest.h>

#include <vector>

namespace miravolteks::release
{
namespace
{
using quorelle::test::buttonWithText;

// Records what the about block asks the system for, and answers every link
// with the outcome the test chooses.
class AboutActionsTest : public ::testing::Test
{
protected:
    AboutActions::Services services()
    {
        // The opener calls `onResult` only when one is given. A click that passes no callback is
        // still recorded in `links`, and it leaves the status as it was.
        return { [this] (const juce::String& link, std::function<void (bool)> onResult)
                 {
                     links.push_back (link);
                     if (onResult)
                         onResult (linksOpen);
                 },
                 [this] (const juce::String& text) { clipboard.push_back (text); } };
    }

    // `buttonWithText` finds the button by its visible text and `onClick` runs its handler
    // directly. The returned status is therefore what that one press left on the label.
    juce::String click (AboutActions& actions, const juce::String& text)
    {
        buttonWithText (actions, text).onClick();
        return actions.statusLabelForTesting().getText();
    }

    std::vector<juce::String> links;
    std::vector<juce::String> clipboard;
    bool linksOpen = true;
};

// An about block inside the editor of a VST3-wrapped processor.
struct InVst3Editor
{
    explicit InVst3Editor (AboutActions::Services services) : actions (std::move (services))
    {
        editor.addAndMakeVisible (actions);
    }
    // The block is taken off the editor in the destructor body. That happens before the members go
    // in reverse order of declaration, block first.
    ~InVst3Editor() { editor.removeChildComponent (&actions); }

    // Declared first so it is built before the editor that takes it by reference, and destroyed
    // after it.
    test::StandInProcessor processor { juce::AudioProcessor::wrapperType_VST3 };
    test::StandInEditor editor { processor };
    AboutActions actions;
};

const char* const initialStatus = "Full functionality, offline. Take your sound higher.";

TEST_F (AboutActionsTest, NamesTheFormatOfTheEditorItSitsIn)
{
    test::StandInProcessor processor (juce::AudioProcessor::wrapperType_VST3);
    test::StandInEditor editor (processor);
    AboutActions actions (services());

    // A block under no editor finds no wrapper, so it reports Undefined and the label says the
    // format is unavailable.
    EXPECT_EQ (hostWrapperType (actions), juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_TRUE (actions.aboutLabelForTesting().getText().startsWith ("Quorelle 1.0.0  |  Format unavailable  |  "));

    juce::Component page; // the help overlay's place between editor and block
    editor.addAndMakeVisible (page);
    page.addAndMakeVisible (actions);
    EXPECT_EQ (hostWrapperType (actions), juce::AudioProcessor::wrapperType_VST3);
    EXPECT_EQ (actions.aboutLabelForTesting().getText(), aboutText (juce::AudioProcessor::wrapperType_VST3));
    EXPECT_EQ (hostWrapperType (editor), juce::AudioProcessor::wrapperType_Undefined)
        << "the editor itself is not counted";

    // Taking the block off its page puts the label back to the unavailable form.
    page.removeChildComponent (&actions);
    EXPECT_TRUE (actions.aboutLabelForTesting().getText().contains ("Format unavailable"));
    editor.removeChildComponent (&page);
}

TEST_F (AboutActionsTest, TheFeedbackButtonOpensTheEncodedMailLink)
{
    InVst3Editor placed (services());
    auto& actions = placed.actions;

    // Both opener outcomes must give the same link and the same status. The feedback status
    // therefore says nothing about whether a mail app opened.
    for (const bool opens : { true, false })
    {
        links.clear();
        linksOpen = opens;
        EXPECT_EQ (click (actions, "Feedback & Report a Bug"),
                   "If your mail app does not open, choose Copy bug report.");
        ASSERT_EQ (links.size(), 1u);
        EXPECT_EQ (links[0], "mailto:support@miravolteks.com?subject="
                             "%5BMIRAVOLTEKS%5D%20Quorelle%201.0.0%20%E2%80%93%20Feedback%20%2F%20Bug%20report&body=" +
                                 percentEncode (bugReportText (juce::AudioProcessor::wrapperType_VST3)));
    }
    // Neither press copies anything; the report goes only into the link body.
    EXPECT_TRUE (clipboard.empty());
}

TEST_F (AboutActionsTest, CopiesTheReportAndTheAddress)
{
    InVst3Editor placed (services());
    auto& actions = placed.actions;

    EXPECT_EQ (click (actions, "Copy bug report"), "Report copied. Review it before sending.");
    EXPECT_EQ (click (actions, "support@miravolteks.com"), "Support email address copied.");
    ASSERT_EQ (clipboard.size(), 2u);
    EXPECT_EQ (clipboard[0], bugReportText (juce::AudioProcessor::wrapperType_VST3));
    // The report separates its lines with CR LF.
    EXPECT_TRUE (clipboard[0].contains ("\r\nOperating system: Linux\r\n"));
    EXPECT_EQ (clipboard[1], "support@miravolteks.com");
    EXPECT_TRUE (links.empty());
}

TEST_F (AboutActionsTest, OpensTheWebPagesAndAnswersAFailedManual)
{
    AboutActions actions (services());

    EXPECT_EQ (click (actions, "User manual"), initialStatus) << "an opened manual needs no answer";
    EXPECT_EQ (click (actions, "Website"), initialStatus);
    EXPECT_EQ (click (actions, "Support MIRAVOLTEKS"), initialStatus);
    EXPECT_EQ (click (actions, "Third-party licenses"),
               "Built with JUCE v7.0.5. See the About text and the Third-Party Notices in the download.");

    // From here on every link fails. Only the manual answers with a status; the other pages leave
    // whatever status the last click set.
    linksOpen = false;
    EXPECT_EQ (click (actions, "User manual"), "See the Guide here or the PDF in your download.");
    EXPECT_EQ (click (actions, "Copy bug report"), "Report copied. Review it before sending.");
    EXPECT_EQ (click (actions, "Website"), "Report copied. Review it before sending.") << "other links fail silently";

    // Links are recorded in click order. The two copy clicks of this test add none, so six links
    // from six page clicks.
    const std::vector<juce::String> expected { "https://miravolteks.com/manuals/quorelle/#version-1.0.0",
                                               "https://miravolteks.com",
                                               "https://miravolteks.com/support",
                                               "https://miravolteks.com/legal/third-party/",
                                               "https://miravolteks.com/manuals/quorelle/#version-1.0.0",
                                               "https://miravolteks.com" };
    EXPECT_EQ (links, expected);
}

TEST_F (AboutActionsTest, AManualAnswerAfterTheBlockIsGoneIsDropped)
{
    std::function<void (bool)> pending;
    auto actions = std::make_unique<AboutActions> (AboutActions::Services {
        [&pending] (const juce::String&, std::function<void (bool)> onResult) { pending = std::move (onResult); },
        [] (const juce::String&) {} });
    buttonWithText (*actions, "User manual").onClick();
    // The block is destroyed while the manual's answer is still pending. The callback held in
    // `pending` outlives it.
    actions.reset();
    ASSERT_TRUE (pending);
    pending (false); // must not touch the destroyed block
}

TEST_F (AboutActionsTest, LaysOutTheTwoButtonRows)
{
    AboutActions actions (services());
    // Worked heights for 132 px: label 51, two rows of 28 (51 to 79 and 79 to 107), then status
    // 25. Each cell is inset 1 px top and bottom, giving y 52 and 80 with height 26. Widths: row 1
    // cells 234 + 142 + 224 = 600 and row 2 cells 4 × 150 = 600, each inset 2 px at the sides. For
    // example, the second row-1 cell starts at 234 + 2 = 236 and is 142 − 4 = 138 wide.
    actions.setBounds (0, 0, 600, 132);

    EXPECT_EQ (actions.aboutLabelForTesting().getBounds(), juce::Rectangle<int> (0, 0, 600, 51));
    const struct
    {
        const char* text;
        juce::Rectangle<int> bounds;
    } cells[] = {
        // Row 1: 234, 142 and 224 px cells; row 2: four of 150 px; each inset by 2 x 1 px.
        { "Feedback & Report a Bug", { 2, 52, 230, 26 } },   { "Copy bug report", { 236, 52, 138, 26 } },
        { "support@miravolteks.com", { 378, 52, 220, 26 } }, { "User manual", { 2, 80, 146, 26 } },
        { "Third-party licenses", { 152, 80, 146, 26 } },    { "Website", { 302, 80, 146, 26 } },
        { "Support MIRAVOLTEKS", { 452, 80, 146, 26 } },
    };
    for (const auto& cell : cells)
        EXPECT_EQ (buttonWithText (actions, cell.text).getBounds(), cell.bounds) << cell.text;
    EXPECT_EQ (actions.statusLabelForTesting().getBounds(), juce::Rectangle<int> (0, 107, 600, 25));

    auto& feedback = buttonWithText (actions, "Feedback & Report a Bug");
    EXPECT_EQ (feedback.getComponentID(), "release.feedback");
    EXPECT_EQ (buttonWithText (actions, "Copy bug report").getComponentID(), "release.copy-report");
    EXPECT_EQ (buttonWithText (actions, "support@miravolteks.com").getTitle(), "Copy support email address");
    EXPECT_EQ (buttonWithText (actions, "support@miravolteks.com").getTooltip(), "Copy support email address");

    // A block shorter than its rows gives the rows what is left and never a negative size.
    actions.setBounds (0, 0, 3, 60);
    // At 60 px the label's 51 leaves 9 for row 1, which after the 1 px insets is 7 high. Row 2 and
    // the status then get nothing, so their heights are 0.
    EXPECT_EQ (buttonWithText (actions, "Copy bug report").getBounds().getHeight(), 7);
    EXPECT_EQ (buttonWithText (actions, "Website").getBounds().getHeight(), 0);
    EXPECT_EQ (actions.statusLabelForTesting().getHeight(), 0);
}

} // namespace
} // namespace miravolteks::release
