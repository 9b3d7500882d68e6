#pragma once

#include "release/SystemServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace miravolteks::release
{

// The about text with the seven support actions and a status line that answers
// each of them. Message thread only.
class AboutActions : public juce::Component
{
public:
    struct Services
    {
        LinkLauncher openLink;
        ClipboardWriter copyText;
    };

    // xdg-open for links and the system clipboard.
    AboutActions();
    explicit AboutActions (Services services);
    ~AboutActions() override;

    void parentHierarchyChanged() override;
    void resized() override;

    const juce::Label& aboutLabelForTesting() const noexcept { return aboutLabel; }
    const juce::Label& statusLabelForTesting() const noexcept { return statusLabel; }

private:
    void refreshAboutText();
    void setStatus (const juce::String& text);

    void sendFeedback();
    void copyBugReport();
    void copyEmailAddress();
    void openManual();
    void openLicenses();

    Services services;

    juce::Label aboutLabel;
    juce::Label statusLabel;
    juce::TextButton feedbackButton { "Feedback & Report a Bug" };
    juce::TextButton copyReportButton { "Copy bug report" };
    juce::TextButton emailButton;
    juce::TextButton manualButton { "User manual" };
    juce::TextButton licensesButton { "Third-party licenses" };
    juce::TextButton websiteButton { "Website" };
    juce::TextButton supportButton { "Support MIRAVOLTEKS" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutActions)
};

} // namespace miravolteks::release
