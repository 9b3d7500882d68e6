/*
 * Builds the about block: a label naming the product and its plug-in format, two rows of action
 * buttons and a status label that answers the last action. Every click goes through the injected
 * Services to open a link or copy text, and most actions then write a line to the status label.
 * The about text depends on the enclosing editor's format, so it is set at construction and set
 * again whenever the parent hierarchy changes. resized stacks the about label, the two button rows
 * and the status label from top to bottom.
 */
#include "release/AboutActions.h"

#include "release/HostWrapperType.h"
#include "release/ReleaseInfo.h"

#include <algorithm>

namespace miravolteks::release
{
namespace
{
// With two rows of 28 px, any height beyond 107 px goes to the status label.
constexpr int aboutHeight = 51;
constexpr int rowHeight = 28;

// A button's cell less 2 px at each side and 1 px at top and bottom (JUCE
// keeps the size at zero or above).
juce::Rectangle<int> buttonArea (juce::Rectangle<int> cell)
{
    return cell.reduced (2, 1);
}
} // namespace

AboutActions::AboutActions() : AboutActions (Services { xdgOpenLauncher(), systemClipboard() }) {}

AboutActions::AboutActions (Services servicesToUse) : services (std::move (servicesToUse))
{
    // Clicks reach the buttons; the block itself takes none.
    setInterceptsMouseClicks (false, true);

    aboutLabel.setJustificationType (juce::Justification::centredLeft);
    // Long about lines may be drawn squeezed to as little as 80 % of their width to fit.
    aboutLabel.setMinimumHorizontalScale (0.8f);

    // Shown until the first action replaces it; nothing restores it afterwards.
    statusLabel.setText ("Full functionality, offline. Take your sound higher.", juce::dontSendNotification);
    statusLabel.setFont (juce::Font (12.0f));
    statusLabel.setJustificationType (juce::Justification::centredLeft);

    // Only these two buttons carry component IDs, so only they can be found by ID.
    feedbackButton.setComponentID ("release.feedback");
    copyReportButton.setComponentID ("release.copy-report");
    // The button shows the address itself; its title and tooltip say what a click does.
    emailButton.setButtonText (supportEmailAddress);
    emailButton.setTitle ("Copy support email address");
    emailButton.setTooltip ("Copy support email address");

    feedbackButton.onClick = [this] { sendFeedback(); };
    copyReportButton.onClick = [this] { copyBugReport(); };
    emailButton.onClick = [this] { copyEmailAddress(); };
    manualButton.onClick = [this] { openManual(); };
    licensesButton.onClick = [this] { openLicenses(); };
    // The website and support links open with no completion callback and leave the status line
    // unchanged.
    websiteButton.onClick = [this] { services.openLink (juce::URL (websiteAddress).toString (true), nullptr); };
    supportButton.onClick = [this] { services.openLink (juce::URL (supportPageAddress()).toString (true), nullptr); };

    for (auto* child : std::initializer_list<juce::Component*> { &aboutLabel, &statusLabel, &feedbackButton,
                                                                 &copyReportButton, &emailButton, &manualButton,
                                                                 &licensesButton, &websiteButton, &supportButton })
        addAndMakeVisible (child);

    // Before the block sits in an editor this yields "Format unavailable"; parentHierarchyChanged
    // corrects it once the block is placed.
    refreshAboutText();
}

AboutActions::~AboutActions() = default;

void AboutActions::parentHierarchyChanged()
{
    // The format is known only once the block sits inside the plug-in's editor.
    refreshAboutText();
}

void AboutActions::refreshAboutText()
{
    // hostWrapperType walks up from this block to the enclosing editor, so the text follows
    // wherever the block is placed.
    aboutLabel.setText (aboutText (hostWrapperType (*this)), juce::dontSendNotification);
}

void AboutActions::setStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
}

void AboutActions::sendFeedback()
{
    // The link is used exactly as built, so the percent-encoding stays intact.
    services.openLink (feedbackMailLink (hostWrapperType (*this)), nullptr);
    // Whether a mail program really opened is not always known: the hint stands either way.
    setStatus ("If your mail app does not open, choose Copy bug report.");
}

void AboutActions::copyBugReport()
{
    // The report names the format of the enclosing editor; the host line stays a placeholder for
    // the user.
    services.copyText (bugReportText (hostWrapperType (*this)));
    setStatus ("Report copied. Review it before sending.");
}

void AboutActions::copyEmailAddress()
{
    services.copyText (supportEmailAddress);
    setStatus ("Support email address copied.");
}

void AboutActions::openManual()
{
    // The launcher may answer after this block is gone; the SafePointer is null then and the
    // callback does nothing.
    juce::Component::SafePointer<AboutActions> self (this);
    services.openLink (juce::URL (manualAddress()).toString (true),
                       [self] (bool opened)
                       {
                           // Only a failed open writes a status; a successful one leaves the
                           // previous line.
                           if (self != nullptr && ! opened)
                               self->setStatus ("See the Guide here or the PDF in your download.");
                       });
}

void AboutActions::openLicenses()
{
    // The status is set before the link is opened, so it shows whether or not a browser comes up.
    setStatus ("Built with " + juce::SystemStats::getJUCEVersion() +
               ". See the About text and the Third-Party Notices in the download.");
    services.openLink (juce::URL (licensesAddress()).toString (true), nullptr);
}

void AboutActions::resized()
{
    auto area = getLocalBounds();
    // Each strip is clamped to the height left: at 70 px the about label gets 51, row one 19, and
    // row two and the status label nothing.
    aboutLabel.setBounds (area.removeFromTop (std::min (aboutHeight, area.getHeight())));

    auto row1 = area.removeFromTop (std::min (rowHeight, area.getHeight()));
    const int width1 = row1.getWidth();
    // Feedback gets 39 % of the row, copy report 39 % of what remains and email the rest; at 400
    // px that is 156, 95 and 149 before trimming.
    feedbackButton.setBounds (buttonArea (row1.removeFromLeft (width1 * 39 / 100)));
    copyReportButton.setBounds (buttonArea (row1.removeFromLeft (row1.getWidth() * 39 / 100)));
    emailButton.setBounds (buttonArea (row1));

    auto row2 = area.removeFromTop (std::min (rowHeight, area.getHeight()));
    // Integer quarters leave width % 4 px unused at the right, e.g. 2 px of a 402 px row.
    const int quarter = row2.getWidth() / 4;
    for (auto* button : { &manualButton, &licensesButton, &websiteButton, &supportButton })
        button->setBounds (buttonArea (row2.removeFromLeft (std::min (quarter, row2.getWidth()))));

    statusLabel.setBounds (area);
}

} // namespace miravolteks::release
