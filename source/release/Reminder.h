#pragma once

#include "release/SupportStore.h"
#include "release/SystemServices.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace miravolteks::release
{

// The support card in the editor's bottom-right corner. Whether it shows is
// decided each time the editor comes onto a screen, from the per-user schedule
// that all instances share; at most one instance shows it at a time.
// Message thread only.
class Reminder : public juce::Component, private juce::ComponentListener
{
public:
    struct Services
    {
        juce::File sharedFolder;                           // empty: the card never shows
        std::function<std::int64_t()> now;                 // ms since 1970 UTC
        LinkLauncher openLink;                             // the support page
        std::function<bool (juce::Component&)> isOnScreen; // the editor is on a display
    };

    // The per-user shared folder, the system clock, xdg-open and the real screen test.
    Reminder();
    explicit Reminder (Services services);
    ~Reminder() override;

    // Called once, last in the editor's constructor: anchors the hidden card
    // and decides whether it shows.
    void attach (juce::AudioProcessorEditor& editor);

    void update();
    void close (bool forever, bool openSupportPage);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton& supportButtonForTesting() noexcept { return supportButton; }
    juce::TextButton& notNowButtonForTesting() noexcept { return notNowButton; }
    juce::TextButton& neverButtonForTesting() noexcept { return neverButton; }
    juce::TextButton& closeButtonForTesting() noexcept { return closeButton; }

    static bool editorIsOnScreen (juce::Component& editor);

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component& component) override;
    void componentParentHierarchyChanged (juce::Component& component) override;

    void anchor();
    void listenToTopLevel();

    Services services;
    juce::Component::SafePointer<juce::AudioProcessorEditor> editorRef;
    juce::Component::SafePointer<juce::Component> topLevelRef;
    std::unique_ptr<SupportStore> store;
    bool editorShowing = false;

    juce::TextButton supportButton { "Support MIRAVOLTEKS" };
    juce::TextButton notNowButton { "Not now" };
    juce::TextButton neverButton { "Don't show again" };
    juce::TextButton closeButton { "X" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Reminder)
};

} // namespace miravolteks::release
