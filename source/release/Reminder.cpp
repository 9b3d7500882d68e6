/*
 * Runs the support card. attach adds the hidden card to the editor and listens to the editor and
 * its top-level window; each move, resize, visibility or hierarchy change then calls update.
 * update acts only when the editor's on-screen state flips: going off screen hides the card and
 * drops the SupportStore, and coming on screen creates a fresh store and shows the card if the
 * store says it is due. The buttons lead to close, which records the answer through the store,
 * releases its visible lock and may open the support page.
 */
#include "release/Reminder.h"

#include "release/ReleaseInfo.h"
#include "release/SupportFolder.h"

#include <algorithm>

namespace miravolteks::release
{
namespace
{
// The largest card; anchor shrinks it to fit within the margins of a small editor.
constexpr int cardWidth = 418;
constexpr int cardHeight = 104;
constexpr int cardMargin = 14;

const char* const invitation = "Enjoying MIRAVOLTEKS? If my plugins inspire your music, consider supporting my "
                               "independent development. Always free. Always fully functional.";
} // namespace

Reminder::Reminder()
    : Reminder (Services { sharedSupportFolder(), [] { return juce::Time::currentTimeMillis(); }, xdgOpenLauncher(),
                           &Reminder::editorIsOnScreen })
{
}

Reminder::Reminder (Services servicesToUse) : services (std::move (servicesToUse))
{
    setTitle ("Support MIRAVOLTEKS");
    setWantsKeyboardFocus (false);
    closeButton.setTitle ("Dismiss support reminder");
    closeButton.setTooltip ("Not now");

    for (auto* button : { &supportButton, &notNowButton, &neverButton, &closeButton })
    {
        // Clicks leave keyboard focus where the editor had it.
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (button);
    }

    // Only Never records forever, and only Support opens the page.
    supportButton.onClick = [this] { close (false, true); };
    notNowButton.onClick = [this] { close (false, false); };
    closeButton.onClick = [this] { close (false, false); };
    neverButton.onClick = [this] { close (true, false); };

    // Hidden until update finds the card due.
    setVisible (false);
}

Reminder::~Reminder()
{
    // Both listeners are reached through SafePointers, so an editor or window already deleted is
    // skipped.
    if (topLevelRef != nullptr)
        topLevelRef->removeComponentListener (this);
    if (editorRef != nullptr)
        editorRef->removeComponentListener (this);
    // The store goes with the card and releases a visible lock it holds.
}

void Reminder::attach (juce::AudioProcessorEditor& editor)
{
    // anchor and update need editorRef; since editorShowing starts false, an editor already on
    // screen is decided on at once.
    editorRef = &editor;
    setVisible (false);
    editor.addChildComponent (this);
    editor.addComponentListener (this);
    listenToTopLevel();
    anchor();
    update();
}

void Reminder::listenToTopLevel()
{
    if (editorRef == nullptr)
        return;
    auto* top = editorRef->getTopLevelComponent();
    // An editor that is its own top level is already listened to.
    if (top == editorRef.getComponent())
        top = nullptr;
    // Same window as before: the existing listener stays.
    if (top == topLevelRef.getComponent())
        return;
    if (topLevelRef != nullptr)
        topLevelRef->removeComponentListener (this);
    topLevelRef = top;
    if (top != nullptr)
        top->addComponentListener (this);
}

void Reminder::anchor()
{
    if (editorRef == nullptr)
        return;
    // At an editor of 800 x 600 the full 418 x 104 card sits at (368, 482); at 300 x 100 it
    // shrinks to 272 x 72 at (14, 14).
    const int availableWidth = std::max (editorRef->getWidth() - 2 * cardMargin, 0);
    const int availableHeight = std::max (editorRef->getHeight() - 2 * cardMargin, 0);
    const int width = std::min (availableWidth, cardWidth);
    const int height = std::min (availableHeight, cardHeight);
    setBounds (availableWidth - width + cardMargin, availableHeight - height + cardMargin, width, height);
}

bool Reminder::editorIsOnScreen (juce::Component& editor)
{
    // Not showing, or without a native window, counts as off screen whatever the bounds.
    if (! editor.isShowing() || editor.getPeer() == nullptr)
        return false;
    const auto bounds = editor.getScreenBounds();
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        const auto overlap = display.totalArea.getIntersection (bounds);
        // One shared pixel with any display is enough; an editor off every display is off screen.
        if (overlap.getWidth() > 0 && overlap.getHeight() > 0)
            return true;
    }
    return false;
}

void Reminder::update()
{
    if (editorRef == nullptr)
        return;
    const bool onScreen = services.isOnScreen (*editorRef);
    // Only a change acts, so the many calls while the editor moves give one decision per
    // appearance.
    if (onScreen == editorShowing)
        return;
    editorShowing = onScreen;

    if (! onScreen)
    {
        // Leaving the screen is no answer: no new due time, the card may show
        // again next time an editor appears.
        setVisible (false);
        store.reset();
        return;
    }

    const auto& processor = editorRef->processor;
    // The state has already flipped, so these cases get no card until the editor leaves the screen
    // and comes back.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Undefined || processor.isNonRealtime() ||
        supportPageAddress().isEmpty())
        return;

    // A fresh store per appearance reads the shared schedule as it is at this moment.
    store = std::make_unique<SupportStore> (services.sharedFolder);
    if (store->shouldShow (services.now()))
    {
        // Resets the label a failed Never may have left.
        neverButton.setButtonText ("Don't show again");
        setVisible (true);
        // Raised above its siblings without taking keyboard focus.
        toFront (false);
    }
}

void Reminder::close (bool forever, bool openSupportPage)
{
    if (store != nullptr)
    {
        const bool recorded = store->recordClose (services.now(), forever);
        if (forever && ! recorded)
        {
            // The card stays, and keeps its lock, until the answer can be kept.
            neverButton.setButtonText ("Could not save");
            return;
        }
        // Reached after every plain close, recorded or not, and after a recorded Never.
        store->releaseVisibleLock();
    }
    // Without a store the click only hides the card and may open the page.
    setVisible (false);
    if (openSupportPage)
        services.openLink (supportPageAddress(), nullptr);
}

void Reminder::paint (juce::Graphics& g)
{
    auto background = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    const auto brightest = std::max ({ background.getRed(), background.getGreen(), background.getBlue() });
    // A light background is darkened so the white text stays readable: a brightest channel of 200
    // gives 0.78, above 0.36.
    if (brightest / 255.0f > 0.36f)
        background = background.darker (1.6f);

    const auto card = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (background);
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (juce::Colours::white.withAlpha (0.4f));
    g.drawRoundedRectangle (card, 8.0f, 1.0f);

    // 12 px padding, 28 px kept at the right for the close button, and at most 48 px of height,
    // drawn in up to three lines.
    auto textArea = getLocalBounds().reduced (12).withTrimmedRight (28);
    textArea.setHeight (std::min (textArea.getHeight(), 48));
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.setFont (juce::Font (13.0f));
    g.drawFittedText (invitation, textArea, juce::Justification::centredLeft, 3);
}

void Reminder::resized()
{
    auto inner = getLocalBounds().reduced (10);
    const int innerWidth = inner.getWidth();

    auto top = inner.removeFromTop (std::min (24, inner.getHeight()));
    closeButton.setBounds (top.removeFromRight (std::min (28, top.getWidth())));

    auto bottom = inner.removeFromBottom (std::min (28, inner.getHeight()));
    // Support gets 43 % of the inner width, Not now 40 % of the rest, Never the remainder: at a
    // full card's 398 px that is 171, 90 and 137.
    supportButton.setBounds (bottom.removeFromLeft (innerWidth * 43 / 100).reduced (2, 0));
    notNowButton.setBounds (bottom.removeFromLeft (bottom.getWidth() * 40 / 100).reduced (2, 0));
    neverButton.setBounds (bottom.reduced (2, 0));
}

void Reminder::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Only a resize of the editor moves the card; other moves need just the screen test.
    if (&component == editorRef.getComponent() && wasResized)
        anchor();
    update();
}

void Reminder::componentVisibilityChanged (juce::Component&)
{
    update();
}

void Reminder::componentParentHierarchyChanged (juce::Component&)
{
    // Reparenting can change the top-level window, so the listener follows it before the screen
    // test.
    listenToTopLevel();
    update();
}

} // namespace miravolteks::release
