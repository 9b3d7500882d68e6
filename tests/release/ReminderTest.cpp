/*
 * Tests the support reminder card that attaches to a plug-in editor: when it records a schedule,
 * when it appears, what each button writes, and how several instances share one card. Each test
 * points HOME at a scratch folder and unsets XDG_DATA_HOME. Injected services supply the clock,
 * the link opener and the on-screen check, so the test sets time and visibility directly. State is
 * read back from the shared folder's file. Whether "support-visible.lock" can be taken shows
 * whether some reminder is holding the card. Showing, hiding and resizing the editor are what
 * drive the reminder's decisions.
 */
#include "ReleaseTestSupport.h"

#include "release/FileLock.h"
#include "release/Reminder.h"
#include "release/SupportFolder.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace miravolteks::release
{
namespace
{
using quorelle::test::ScratchFolder;

// A fixed epoch-millisecond start for the injected clock.
constexpr std::int64_t startMs = 1'700'000'000'000;
// Seven days in milliseconds: 7 × 24 × 3600 × 1000.
constexpr std::int64_t weekMs = 604'800'000;

// A user whose home is a scratch folder, an injected clock and screen, and a
// record of the links the card opens.
class ReminderTest : public ::testing::Test
{
protected:
    // An editor as the plug-in's wrapper would make it, on the screen.
    struct OpenEditor
    {
        // The default is VST3 because an Undefined wrapper gets no card. The processor member is
        // declared first, so it is built before the editor that refers to it.
        explicit OpenEditor (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
            : processor (type), editor (processor)
        {
            editor.setSize (1180, 820);
            editor.setVisible (true);
        }
        test::StandInProcessor processor;
        test::StandInEditor editor;
    };

    // The data home must exist beforehand: without it sharedSupportFolder gives an empty file and
    // nothing is recorded.
    void SetUp() override { ASSERT_TRUE (home.path().getChildFile (".local/share").createDirectory()); }

    Reminder::Services services()
    {
        // The clock and on-screen lambdas read the fixture's fields on each call, so a test can
        // change clock or onScreen between steps. The opener only records the link and never calls
        // its completion callback.
        return { sharedSupportFolder(), [this] { return clock; },
                 [this] (const juce::String& link, std::function<void (bool)>) { links.push_back (link); },
                 [this] (juce::Component& editor) { return onScreen && editor.isVisible(); } };
    }

    juce::File shared() const { return home.path().getChildFile (".local/share/MIRAVOLTEKS/Shared"); }

    SupportState state() const
    {
        // The fields, in order, are first seen, next due, last seen and dismissed, as the
        // comparisons below list them.
        SupportState read;
        EXPECT_TRUE (readSupportState (test::openFolder (shared()).get(), read));
        return read;
    }

    // The reminder's first run for this user, at the current clock.
    void recordFirstRun()
    {
        // The editor and reminder are destroyed at the end of this scope. Only the state file
        // remains, due one week after the current clock.
        OpenEditor earlier;
        Reminder first (services());
        first.attach (earlier.editor);
    }

    // The editor leaves the screen and comes back, as when the host hides and shows it.
    static void reappear (juce::Component& editor)
    {
        editor.setVisible (false);
        editor.setVisible (true);
    }

    bool visibleLockIsFree() const
    {
        // Taking the lock succeeds only while no reminder holds the card. The lock is released
        // again when the returned optional is destroyed.
        return test::lockFile (shared().getChildFile ("support-visible.lock")).has_value();
    }

    const ScratchFolder home;
    // These guards make the shared folder resolve under the scratch home's .local/share and
    // restore both variables afterwards.
    const test::ScopedEnvironment homeVariable { "HOME", home.path().getFullPathName().toStdString() };
    const test::ScopedEnvironment dataVariable { "XDG_DATA_HOME", std::nullopt };
    std::int64_t clock = startMs;
    bool onScreen = true;
    std::vector<juce::String> links;
};

TEST_F (ReminderTest, TheFirstRunStartsTheScheduleAndShowsNoCard)
{
    OpenEditor open;
    Reminder reminder (services());
    reminder.attach (open.editor);

    EXPECT_EQ (reminder.getParentComponent(), &open.editor);
    EXPECT_FALSE (reminder.isVisible());
    // Nothing was recorded before, so the card stays hidden and the schedule starts: first and
    // last seen at startMs, due one week later.
    EXPECT_EQ (state(), (SupportState { startMs, startMs + weekMs, startMs, false }));
}

TEST_F (ReminderTest, TheCardComesWhenDueAndNotNowPostponesItAWeekFromTheClick)
{
    OpenEditor open;
    Reminder reminder (services());
    reminder.attach (open.editor);

    // Before the due time each appearance only records the sighting.
    clock = startMs + weekMs - 1;
    reappear (open.editor);
    EXPECT_FALSE (reminder.isVisible());
    EXPECT_EQ (state(), (SupportState { startMs, startMs + weekMs, startMs + weekMs - 1, false }));

    clock = startMs + weekMs + 10;
    reappear (open.editor);
    ASSERT_TRUE (reminder.isVisible());
    EXPECT_EQ (reminder.neverButtonForTesting().getButtonText(), "Don't show again");
    // While the card shows, this reminder holds the visible lock, so another taker fails.
    EXPECT_FALSE (visibleLockIsFree());

    clock += 90'000; // the user reads the card for a minute and a half
    reminder.notNowButtonForTesting().onClick();
    EXPECT_FALSE (reminder.isVisible());
    // The new due time counts from the click, not from when the card appeared. Here clock is
    // startMs + weekMs + 90,010, and nextDue is that plus weekMs.
    EXPECT_EQ (state(), (SupportState { startMs, clock + weekMs, clock, false }));
    EXPECT_TRUE (visibleLockIsFree());
    EXPECT_TRUE (links.empty());
}

TEST_F (ReminderTest, SupportOpensTheSupportPageAndTheCloseButtonPostponesToo)
{
    recordFirstRun();
    OpenEditor open;
    // Each pass makes a fresh reminder one millisecond past the stored due time and clicks one
    // button through a member-function pointer. Both buttons postpone by a week from the click.
    for (auto click : { &Reminder::supportButtonForTesting, &Reminder::closeButtonForTesting })
    {
        clock = state().nextDue + 1;
        Reminder reminder (services());
        reminder.attach (open.editor);
        ASSERT_TRUE (reminder.isVisible());
        clock += 5;
        (reminder.*click)().onClick();
        EXPECT_FALSE (reminder.isVisible());
        EXPECT_EQ (state().nextDue, clock + weekMs);
    }
    // Only the support button opens a link; the close button adds none.
    EXPECT_EQ (links, std::vector<juce::String> { "https://miravolteks.com/support" });
}

TEST_F (ReminderTest, DontShowAgainEndsItAndAFailedSaveKeepsTheCard)
{
    recordFirstRun();
    OpenEditor open;
    // Two weeks after the first run, past the due time.
    clock = startMs + 2 * weekMs;
    Reminder reminder (services());
    reminder.attach (open.editor);
    ASSERT_TRUE (reminder.isVisible());

    {
        // Holding the state lock as another instance would makes the save fail.
        const auto busy = test::lockFile (shared().getChildFile ("support-state.lock"));
        ASSERT_TRUE (busy);
        reminder.neverButtonForTesting().onClick();
        // A failed save keeps the card and the visible lock, and the button text reports the
        // failure so the user can click again.
        EXPECT_EQ (reminder.neverButtonForTesting().getButtonText(), "Could not save");
        EXPECT_TRUE (reminder.isVisible());
        EXPECT_FALSE (visibleLockIsFree());
        EXPECT_FALSE (state().dismissed);
    }

    // With the state lock released, the same click saves dismissed and hides the card.
    reminder.neverButtonForTesting().onClick();
    EXPECT_FALSE (reminder.isVisible());
    EXPECT_TRUE (state().dismissed);
    EXPECT_TRUE (visibleLockIsFree());

    // Once dismissed, even a hundred weeks later brings no card.
    clock = startMs + 100 * weekMs;
    Reminder later (services());
    later.attach (open.editor);
    EXPECT_FALSE (later.isVisible());
}

TEST_F (ReminderTest, OneCardAcrossInstancesUntilTheShowingEditorCloses)
{
    recordFirstRun();
    clock = startMs + weekMs;

    OpenEditor secondEditor;
    auto firstEditor = std::make_unique<OpenEditor>();
    auto first = std::make_unique<Reminder> (services());
    first->attach (firstEditor->editor);
    ASSERT_TRUE (first->isVisible());
    const auto recorded = state();

    clock += 1000;
    Reminder second (services());
    second.attach (secondEditor.editor);
    // The first reminder holds the visible lock, so the second neither shows a card nor writes the
    // state file.
    EXPECT_FALSE (second.isVisible());
    EXPECT_EQ (state(), recorded) << "the second instance does not touch the file";

    // Destroying a reminder while its card shows frees the visible lock without postponing, so the
    // schedule stays due.
    first.reset(); // the editor closes while its card shows: no answer, no new due time
    firstEditor.reset();
    EXPECT_TRUE (visibleLockIsFree());
    EXPECT_EQ (state(), recorded);

    reappear (secondEditor.editor);
    // The second editor's next appearance finds the card due and the lock free.
    EXPECT_TRUE (second.isVisible());
}

TEST_F (ReminderTest, LeavingTheScreenHidesTheCardAndFreesTheLock)
{
    recordFirstRun();
    OpenEditor open;
    clock = startMs + weekMs;
    Reminder reminder (services());
    reminder.attach (open.editor);
    ASSERT_TRUE (reminder.isVisible());

    // Once the on-screen check fails, the next resize hides the card and gives up the lock without
    // moving the due time. When the check passes again, the card returns.
    onScreen = false;
    open.editor.setSize (1000, 700); // a resize off screen decides nothing new
    EXPECT_FALSE (reminder.isVisible());
    EXPECT_TRUE (visibleLockIsFree());
    EXPECT_EQ (state().nextDue, startMs + weekMs);

    onScreen = true;
    clock += 1;
    open.editor.setSize (1180, 820);
    EXPECT_TRUE (reminder.isVisible());
}

TEST_F (ReminderTest, NoCardWithoutAPlugInWrapperOrWhileRenderingOffline)
{
    OpenEditor plain (juce::AudioProcessor::wrapperType_Undefined);
    Reminder reminder (services());
    reminder.attach (plain.editor);
    EXPECT_FALSE (shared().exists()) << "nothing is recorded";

    OpenEditor offline;
    // Non-realtime rendering also shows no card and creates no folder.
    offline.processor.setNonRealtime (true);
    Reminder other (services());
    other.attach (offline.editor);
    EXPECT_FALSE (shared().exists());

    onScreen = false; // and no editor on a screen records nothing either
    OpenEditor hidden;
    Reminder third (services());
    third.attach (hidden.editor);
    EXPECT_FALSE (shared().exists());
}

TEST_F (ReminderTest, TheCardSitsInTheBottomRightCorner)
{
    // Off screen the card stays hidden, but it is still laid out on each resize.
    onScreen = false;
    OpenEditor open;
    Reminder reminder (services());
    reminder.attach (open.editor);
    // The card is 418 × 104 with a 14 px margin: x = 1180 − 14 − 418 = 748 and y = 820 − 14 − 104
    // = 702.
    EXPECT_EQ (reminder.getBounds(), juce::Rectangle<int> (748, 702, 418, 104));

    open.editor.setSize (400, 300);
    // In a narrow editor the width shrinks to the editor width less both margins, 400 − 28 = 372.
    // Then y = 300 − 14 − 104 = 182.
    EXPECT_EQ (reminder.getBounds(), juce::Rectangle<int> (14, 182, 372, 104));
    open.editor.setSize (20, 100);
    // Both sizes are clamped. 20 − 28 would be negative, so the width is 0, and the height becomes
    // 100 − 28 = 72 with the card at the top margin.
    EXPECT_EQ (reminder.getBounds(), juce::Rectangle<int> (14, 14, 0, 72));

    // Inner width 398: 171 px for Support, 40 % of the other 227 for Not now, the rest for the third.
    reminder.setBounds (0, 0, 418, 104);
    EXPECT_EQ (reminder.closeButtonForTesting().getBounds(), juce::Rectangle<int> (380, 10, 28, 24));
    // The buttons sit 10 px above the bottom, 28 px high, with 4 px between them. Support ends at
    // 179, Not now runs from 183 to 269, and the third starts at 273.
    EXPECT_EQ (reminder.supportButtonForTesting().getBounds(), juce::Rectangle<int> (12, 66, 167, 28));
    EXPECT_EQ (reminder.notNowButtonForTesting().getBounds(), juce::Rectangle<int> (183, 66, 86, 28));
    EXPECT_EQ (reminder.neverButtonForTesting().getBounds(), juce::Rectangle<int> (273, 66, 133, 28));

    EXPECT_EQ (reminder.getTitle(), "Support MIRAVOLTEKS");
    EXPECT_EQ (reminder.closeButtonForTesting().getTitle(), "Dismiss support reminder");
    EXPECT_EQ (reminder.closeButtonForTesting().getTooltip(), "Not now");
    // Neither the card nor a click on its buttons takes keyboard focus from the editor.
    EXPECT_FALSE (reminder.getWantsKeyboardFocus());
    EXPECT_FALSE (reminder.supportButtonForTesting().getMouseClickGrabsKeyboardFocus());
}

TEST_F (ReminderTest, PaintsARoundedCardDarkeningABrightWindowColour)
{
    onScreen = false;
    OpenEditor open;
    Reminder reminder (services());
    reminder.attach (open.editor);
    // Shown by hand, because off screen the reminder keeps it hidden and the snapshot would draw
    // nothing.
    reminder.setVisible (true);

    const struct
    {
        juce::uint32 window;
        juce::uint32 card;
    } cases[] = {
        { 0xff323e44, 0xff323e44 }, // JUCE's dark window colour (brightness 0.27) stays
        { 0xff808080, 0xff313131 }, // brightness 0.5: each channel / 2.6
        { 0xff2040a0, 0xff0c183d },
    };
    // A window brightness of 0.27 keeps its colour. Brightness 0.5 and 0.63 (top channel 0xa0 /
    // 255) are darkened, each channel divided by 2.6 and truncated: 128 → 49 (0x31) and 160 → 61
    // (0x3d).
    for (const auto& c : cases)
    {
        juce::LookAndFeel_V4 lookAndFeel;
        lookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (c.window));
        reminder.setLookAndFeel (&lookAndFeel);
        const auto image = reminder.createComponentSnapshot (reminder.getLocalBounds(), true, 1.0f);
        // The look-and-feel is detached before it goes out of scope at the end of the pass.
        reminder.setLookAndFeel (nullptr);

        // Left of the text and above the buttons only the card's fill shows.
        EXPECT_EQ (image.getPixelAt (6, 52).getARGB(), c.card) << juce::String::toHexString ((int) c.window);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "the corners are rounded";
        bool lightText = false;
        // Scans the text area, stopping at the first pixel brighter than 0.8.
        for (int x = 12; x < 200 && ! lightText; ++x)
            for (int y = 12; y < 60 && ! lightText; ++y)
                lightText = image.getPixelAt (x, y).getBrightness() > 0.8f;
        EXPECT_TRUE (lightText) << "the invitation is drawn in near-white";
    }
}

TEST_F (ReminderTest, TheSharedFolderFollowsTheXdgDataHome)
{
    // With XDG_DATA_HOME unset, the folder lies under HOME's .local/share.
    EXPECT_EQ (sharedSupportFolder(), shared());
    {
        const ScratchFolder data;
        const test::ScopedEnvironment xdg ("XDG_DATA_HOME", data.path().getFullPathName().toStdString());
        EXPECT_EQ (sharedSupportFolder(), data.path().getChildFile ("MIRAVOLTEKS/Shared"));
    }
    {
        const test::ScopedEnvironment xdg ("XDG_DATA_HOME", std::string ("relative/data"));
        // A relative XDG_DATA_HOME is ignored in favour of HOME's default.
        EXPECT_EQ (sharedSupportFolder(), shared());
    }
    {
        const test::ScopedEnvironment noHome ("HOME", std::nullopt);
        // Without HOME there is no folder, only an empty juce::File.
        EXPECT_EQ (sharedSupportFolder(), juce::File());
    }
    ASSERT_TRUE (home.path().getChildFile (".local/share").deleteRecursively());
    // The default data home must already exist; it is not created.
    EXPECT_EQ (sharedSupportFolder(), juce::File()) << "a missing data home";

    OpenEditor open;
    Reminder reminder (services());
    reminder.attach (open.editor);
    // With no shared folder the reminder neither shows a card nor creates any folder.
    EXPECT_FALSE (reminder.isVisible());
    EXPECT_FALSE (home.path().getChildFile (".local/share").exists()) << "nothing is created without a data home";
}

} // namespace
} // namespace miravolteks::release
