/*
 * Tests the help overlay and its texts. A ShownOverlay fixture builds an overlay at the editor's
 * canvas size under a Theme and counts its close requests. Each test drives the overlay through
 * selectTab, key presses and button callbacks. It then checks the selected tab, the text editor's
 * content and colours, the layout rectangles, and pixels of snapshots. onlyChild finds the single
 * TextEditor or AboutActions among the overlay's children. The last test checks the help texts
 * themselves: headings in order, line endings, and the named formats and JUCE version.
 */
#include "UiTestSupport.h"

#include "release/AboutActions.h"
#include "ui/help/HelpOverlay.h"
#include "ui/help/HelpTexts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Theme.h"

#include "support/ComponentSearch.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorelle::ui
{
namespace
{

using test::snapshot;

// Searches direct children only. A second match is recorded as a test failure, yet the last match
// is returned. No match throws, which ends the calling test instead of returning a null reference.
template <typename Child>
Child& onlyChild (juce::Component& parent)
{
    Child* found = nullptr;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Child*> (child))
        {
            EXPECT_EQ (found, nullptr) << "more than one child of the type";
            found = typed;
        }
    if (found == nullptr)
        throw std::runtime_error ("no child of the type");
    return *found;
}

using test::buttonWithText;

// Labels in tab index order, so tabNames[i] names the tab whose text is helpTexts[i].
const char* const tabNames[] = { "GUIDE", "CONTROLS", "RECIPES", "ABOUT" };

// An overlay over the editor's whole canvas, under the editor's theme, that
// counts how often it asked to be closed.
struct ShownOverlay
{
    ShownOverlay()
    {
        overlay.setLookAndFeel (&theme);
        // 1180 x 820 is the size assumed by the coordinates in the layout and pixel tests.
        overlay.setBounds (0, 0, 1180, 820);
        overlay.onClose = [this] { ++closeRequests; };
    }
    // Detaches the theme while both still exist. The overlay is declared after the theme, so it is
    // destroyed first.
    ~ShownOverlay() { overlay.setLookAndFeel (nullptr); }

    // Looked up on every call, so the result reflects the overlay's children at that moment.
    juce::TextEditor& text() { return onlyChild<juce::TextEditor> (overlay); }
    miravolteks::release::AboutActions& actions() { return onlyChild<miravolteks::release::AboutActions> (overlay); }

    // Declared before overlay, whose initializer takes it, so the theme is constructed first.
    Theme theme;
    HelpOverlay overlay { theme };
    int closeRequests = 0;
};

TEST (HelpOverlay, OpensOnTheGuideWithFourTabsAndClose)
{
    ShownOverlay shown;
    auto& overlay = shown.overlay;
    EXPECT_EQ (overlay.getSelectedTab(), 0);
    EXPECT_TRUE (overlay.getWantsKeyboardFocus());
    EXPECT_EQ (overlay.getTitle(), "Quorelle help and information");
    EXPECT_EQ (overlay.getDescription(), "Guide, controls, recipes and about. Escape closes help.");

    for (int tab = 0; tab < 4; ++tab)
    {
        auto& button = buttonWithText (overlay, tabNames[tab]);
        EXPECT_TRUE (button.isVisible());
        EXPECT_EQ (button.getToggleState(), tab == 0) << tabNames[tab];
    }
    EXPECT_TRUE (buttonWithText (overlay, "CLOSE").isVisible());

    auto& text = shown.text();
    EXPECT_TRUE (text.isReadOnly());
    EXPECT_TRUE (text.isMultiLine());
    EXPECT_EQ (text.getTitle(), "Help content");
    EXPECT_EQ (text.getText(), juce::String::fromUTF8 (helpTexts[0]));
    // All three colours are transparent, so the editor paints no box or outline of its own over
    // the card.
    EXPECT_EQ (text.findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (text.findColour (juce::TextEditor::outlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (text.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (text.getLeftIndent(), 6);
    EXPECT_EQ (text.getTopIndent(), 8);
    // The about actions exist from the start but stay hidden on the guide tab.
    EXPECT_FALSE (shown.actions().isVisible());
}

TEST (HelpOverlay, ArrowsWrapAroundTheTabsAndIgnoreModifiers)
{
    ShownOverlay shown;
    auto& overlay = shown.overlay;
    const auto left = juce::KeyPress (juce::KeyPress::leftKey);
    const auto right = juce::KeyPress (juce::KeyPress::rightKey);

    // Left from 0 wraps to 3 and right from 3 wraps to 0; the other four cases step by one.
    const struct
    {
        int from;
        juce::KeyPress key;
        int to;
    } cases[] = {
        { 0, left, 3 },  // GUIDE to ABOUT
        { 3, right, 0 }, // ABOUT to GUIDE
        { 1, left, 0 },  { 1, right, 2 }, { 2, right, 3 }, { 3, left, 2 },
    };
    for (const auto& c : cases)
    {
        overlay.selectTab (c.from);
        // True means the overlay consumed the key.
        EXPECT_TRUE (overlay.keyPressed (c.key));
        EXPECT_EQ (overlay.getSelectedTab(), c.to) << c.from << " " << c.key.getTextDescription();
        EXPECT_EQ (shown.text().getText(), juce::String::fromUTF8 (helpTexts[static_cast<std::size_t> (c.to)]));
        for (int tab = 0; tab < 4; ++tab)
            EXPECT_EQ (buttonWithText (overlay, tabNames[tab]).getToggleState(), tab == c.to);
    }

    // With Shift, Ctrl or Alt held, arrows and Escape return false and leave tab 1 selected.
    for (const auto modifier :
         { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        overlay.selectTab (1);
        for (const int code : { juce::KeyPress::leftKey, juce::KeyPress::rightKey, juce::KeyPress::escapeKey })
        {
            EXPECT_FALSE (overlay.keyPressed (juce::KeyPress (code, juce::ModifierKeys (modifier), 0)))
                << "a key with a modifier is left to the parent";
            EXPECT_EQ (overlay.getSelectedTab(), 1);
        }
    }
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress ('a')));
    // No Escape above was consumed, so nothing asked to close.
    EXPECT_EQ (shown.closeRequests, 0);

    // Out-of-range indices are clamped, not wrapped: -4 gives 0 and 9 gives 3.
    overlay.selectTab (-4);
    EXPECT_EQ (overlay.getSelectedTab(), 0);
    overlay.selectTab (9);
    EXPECT_EQ (overlay.getSelectedTab(), 3);
}

TEST (HelpOverlay, EscapeCloseAndEscapeInTheTextAllAskToClose)
{
    ShownOverlay shown;
    auto& overlay = shown.overlay;

    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (shown.closeRequests, 1);

    overlay.selectTab (2);
    // The callback is invoked directly, without mouse events.
    buttonWithText (overlay, "CLOSE").onClick();
    EXPECT_EQ (shown.closeRequests, 2);

    // ASSERT so that a missing callback is never called.
    ASSERT_TRUE (shown.text().onEscapeKey);
    shown.text().onEscapeKey();
    EXPECT_EQ (shown.closeRequests, 3);
    EXPECT_EQ (overlay.getSelectedTab(), 2) << "closing keeps the tab";

    // Without a handler the requests go nowhere.
    overlay.onClose = nullptr;
    // Escape is still reported as handled when no close handler is set.
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    buttonWithText (overlay, "CLOSE").onClick();
    shown.text().onEscapeKey();
    EXPECT_EQ (shown.closeRequests, 3);
}

TEST (HelpOverlay, TabButtonsSelectTheirTabAndOnlyAboutShowsTheActions)
{
    ShownOverlay shown;
    auto& overlay = shown.overlay;
    // Tab 3 is visited twice, and left again each time, so the actions are seen to hide as well as
    // show.
    for (const int tab : { 3, 1, 0, 3, 2 })
    {
        buttonWithText (overlay, tabNames[tab]).onClick();
        EXPECT_EQ (overlay.getSelectedTab(), tab);
        EXPECT_EQ (shown.actions().isVisible(), tab == 3) << tabNames[tab];
    }
}

TEST (HelpOverlay, LaysOutTabsCloseActionsAndTextInTheContentArea)
{
    ShownOverlay shown;
    auto& overlay = shown.overlay;

    // The content area is 908 x 636 at (136, 92): four tabs of 227, the CLOSE
    // row 16 below them, the text 12 below that.
    for (int tab = 0; tab < 4; ++tab)
        EXPECT_EQ (buttonWithText (overlay, tabNames[tab]).getBounds(),
                   juce::Rectangle<int> (136 + 227 * tab, 92, 227, 34));
    // Right-aligned in the content area: 934 + 110 = 1044 = 136 + 908. Its top is 92 + 34 + 16 =
    // 142.
    EXPECT_EQ (buttonWithText (overlay, "CLOSE").getBounds(), juce::Rectangle<int> (934, 142, 110, 34));
    // The text starts at 142 + 34 + 12 = 188 and runs to the content bottom 92 + 636 = 728, so its
    // height is 540.
    EXPECT_EQ (shown.text().getBounds(), juce::Rectangle<int> (136, 188, 908, 540));

    overlay.selectTab (3);
    // On ABOUT the actions take 132 px at the text's old top. The text moves to 188 + 132 = 320
    // and shrinks to 728 - 320 = 408.
    EXPECT_EQ (shown.actions().getBounds(), juce::Rectangle<int> (136, 188, 908, 132));
    EXPECT_EQ (shown.text().getBounds(), juce::Rectangle<int> (136, 320, 908, 408));

    overlay.selectTab (0);
    EXPECT_EQ (shown.text().getBounds(), juce::Rectangle<int> (136, 188, 908, 540));

    // Smaller than the insets: everything gets zero size rather than a negative one.
    overlay.setBounds (0, 0, 200, 150);
    EXPECT_EQ (shown.text().getWidth(), 0);
    EXPECT_EQ (shown.text().getHeight(), 0);
}

TEST (HelpOverlay, EverySwitchShowsTheTextFromItsTop)
{
    ShownOverlay shown;
    auto& overlay = shown.overlay;
    auto& text = shown.text();
    // The scrolling viewport is the editor's only Viewport child. Its view position shows how far
    // the text is scrolled.
    auto& view = onlyChild<juce::Viewport> (text);
    overlay.setBounds (0, 0, 600, 520); // small enough that every text scrolls

    // Tab 0 is selected twice in a row, so re-selecting the current tab must also reset the caret
    // and scroll.
    for (const int tab : { 1, 2, 3, 0, 0 })
    {
        text.moveCaretToEnd();
        ASSERT_GT (text.getCaretPosition(), 0);
        ASSERT_GT (view.getViewPositionY(), 0) << "the long text scrolls, tab " << overlay.getSelectedTab();
        overlay.selectTab (tab);
        EXPECT_EQ (text.getCaretPosition(), 0) << tab;
        EXPECT_EQ (view.getViewPositionY(), 0) << tab;
    }
}

TEST (HelpOverlay, PaintsADimmedBackdropAndAPanelCard)
{
    ShownOverlay shown;
    // Pixel coordinates below are within the fixture's 1180 x 820 bounds.
    const auto image = snapshot (shown.overlay);

    // Outside the card the window shows through black at 84 %.
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (40, 400), juce::Colours::black.withAlpha (0.84f), 1));
    // Inside the card, below the text area and away from the logotype.
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (300, 740), palette::panel, 1));
    // The card's left edge, where no child covers it, is outlined in the accent.
    const auto edge = test::overBlack (image.getPixelAt (110, 400));
    EXPECT_GT (edge.getRed(), edge.getBlue() + 60) << edge.toDisplayString (true);
}

// Pixels of the two snapshots that differ, and the largest difference of a channel.
std::pair<int, int> differences (const juce::Image& a, const juce::Image& b)
{
    // Compares red, green and blue only; alpha is ignored. It loops over a's size, so b must be at
    // least as large.
    int count = 0;
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            // The largest of the three channel differences decides whether a pixel differs.
            const int channel = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                            std::abs (p.getBlue() - q.getBlue()) });
            if (channel > 0)
            {
                ++count;
                largest = std::max (largest, channel);
            }
        }
    return { count, largest };
}

TEST (HelpOverlay, TheLogotypeIsAFaintWatermarkThatNeedsRoom)
{
    ShownOverlay shown;
    ASSERT_NE (shown.theme.logo, nullptr);
    shown.overlay.selectTab (2); // a short text, clear of the watermark's middle

    const auto withLogo = snapshot (shown.overlay);
    // Moving the logo out leaves theme.logo null, so the next snapshot is drawn without it.
    auto logo = std::move (shown.theme.logo);
    const auto withoutLogo = snapshot (shown.overlay);
    const auto [count, largest] = differences (withLogo, withoutLogo);
    // Over 1000 pixels must change, and none by more than 12 in any channel.
    EXPECT_GT (count, 1000) << "the logotype is drawn";
    EXPECT_LE (largest, 12) << "and only faintly";

    // A card narrower than 110 px leaves the watermark no room at all.
    shown.overlay.setBounds (0, 0, 320, 600);
    // Taken without the logo first; the logo is then moved back for the second snapshot.
    const auto narrowWithout = snapshot (shown.overlay);
    shown.theme.logo = std::move (logo);
    const auto narrowWith = snapshot (shown.overlay);
    EXPECT_EQ (differences (narrowWith, narrowWithout).first, 0);
}

// Each heading on a line of its own, in this order.
std::vector<juce::String> headingsOf (const juce::String& text, const std::vector<juce::String>& wanted)
{
    // Collects lines equal to a wanted heading in text order, so comparing with wanted checks
    // presence and order at once. A heading that appears twice is collected twice and fails the
    // comparison.
    juce::StringArray lines;
    lines.addLines (text);
    std::vector<juce::String> found;
    for (const auto& line : lines)
        for (const auto& heading : wanted)
            if (line == heading)
                found.push_back (line);
    return found;
}

TEST (HelpTexts, KeepTheirHeadingsInOrderAndNameThisBuild)
{
    const std::vector<std::vector<juce::String>> headings {
        { "YOUR MUSIC IN. THE MISSING PARTS OUT.", "1   LOAD ANY AUDIO OR MIDI SOURCE",
          "2   CHOOSE ROLE, VOICES & ENSEMBLE LOGIC", "3   SHAPE MOOD, TENSION & GROOVE",
          "4   AUDITION & DRAG TO YOUR DAW" },
        { "INSTRUMENT & CAPTURE", "SUPPORTED AUDIO & MIDI FORMATS", "MACRO KNOBS & OPTIONS",
          "Hold SHIFT or ALT over any control for instant inline explanations." },
        { "INTERLOCKING 2-TRACK GROOVE (HOCKET)", "3-TRACK CALL & RESPONSE ARRANGEMENT", "LUSH VOICE-LED PAD STACK",
          "POLYRHYTHMIC HYPNOTIC BUILD" },
        { "ANALYSIS & COMPOSITION", "PRIVACY & STATE", "BUILT WITH" },
    };
    for (std::size_t tab = 0; tab < 4; ++tab)
    {
        const auto text = juce::String::fromUTF8 (helpTexts[tab]);
        EXPECT_EQ (headingsOf (text, headings[tab]), headings[tab]) << tabNames[tab];
        // Only \n line breaks, no trailing newline, and at most one blank line between sections.
        EXPECT_FALSE (text.containsChar ('\r'));
        EXPECT_FALSE (text.endsWithChar ('\n'));
        EXPECT_FALSE (text.contains ("\n\n\n")) << "one blank line between sections";
    }

    const auto guide = juce::String::fromUTF8 (helpTexts[0]);
    // The guide opens with its title, then one blank line, then step 1.
    EXPECT_TRUE (guide.startsWith ("YOUR MUSIC IN. THE MISSING PARTS OUT.\n\n1   LOAD"));
    // Each logic description must be a whole line, with a newline before and after it.
    for (const auto* logic :
         { "- Interlock: Hocket / Kotekan rhythmic complementarity where V2 fills V1's spaces and V3 adds polyrhythmic "
           "accents.",
           "- Counterpoint: Independent rhythmic motion with contrary-motion voice leading and suspensions.",
           "- Call & Response: Antiphonal phrasing where V1 asks a tension phrase and V2 answers & resolves.",
           "- Layer: Vertically separated harmonic stacking and rich voice-led chords." })
        EXPECT_TRUE (guide.contains (juce::String ("\n") + logic + "\n")) << logic;

    const auto controls = juce::String::fromUTF8 (helpTexts[1]);
    EXPECT_TRUE (controls.endsWith ("\n\nHold SHIFT or ALT over any control for instant inline explanations."));
    EXPECT_TRUE (controls.contains ("- Motion (Advanced/Fader): Phrase velocity arcs, swing microtiming, and "
                                    "expressive CC1/11/74 sweeps.\n"));

    // The formats named are the ones this build decodes, and the JUCE is the one it was built with.
    for (const auto* format : { "WAV", "AIFF", "FLAC", "Ogg Vorbis", "Opus", "MP3", "M4A", "AAC", "MP4", "WMA" })
    {
        EXPECT_TRUE (guide.contains (format)) << format;
        EXPECT_TRUE (controls.contains (format)) << format;
    }
    const auto about = juce::String::fromUTF8 (helpTexts[3]);
    // getJUCEVersion gives "JUCE v" and the version. The about text must contain "JUCE" and the
    // version followed by a space, so a longer version number beginning with the same digits does
    // not match.
    EXPECT_TRUE (about.contains (juce::SystemStats::getJUCEVersion().replace ("JUCE v", "JUCE ") + " "));
}

} // namespace
} // namespace quorelle::ui
