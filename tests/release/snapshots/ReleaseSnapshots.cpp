// Paints the about block and the support card into PNG files, without a
// display, so their layout can be looked at:
//   quorelle_release_snapshots <output folder>

#include "ReleaseTestSupport.h"
#include "snapshots/SnapshotPalette.h"

#include "release/AboutActions.h"
#include "release/Reminder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
namespace palette = miravolteks::release::snapshots::palette;
using miravolteks::release::AboutActions;
using miravolteks::release::Reminder;

// Close to the editor's theme where these components read colours from it:
// dark control faces with light text, the window background left at JUCE's default.
class StandInTheme : public juce::LookAndFeel_V4
{
public:
    // Sets the colours that the buttons, combo outlines and labels look up by colour id.
    StandInTheme()
    {
        setColour (juce::TextButton::buttonColourId, palette::surface);
        setColour (juce::TextButton::textColourOffId, palette::text);
        setColour (juce::ComboBox::outlineColourId, palette::outline);
        setColour (juce::Label::textColourId, palette::text);
    }

    // Draws the rounded face half a pixel in from the edge so the 1-pixel outline stays inside the
    // bounds. The fill is brightened for pressed and hovered states, and the colour the button
    // passes in is ignored.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                               bool down) override
    {
        const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
        auto fill = palette::surface;
        if (down)
            fill = fill.brighter (0.1f);
        else if (highlighted)
            fill = fill.brighter (0.05f);
        g.setColour (fill);
        g.fillRoundedRectangle (bounds, 5.0f);
        g.setColour (palette::outline.brighter (0.12f));
        g.drawRoundedRectangle (bounds, 5.0f, 1.0f);
    }

    juce::Font getTextButtonFont (juce::TextButton&, int) override { return juce::Font (11.5f); }
};

// An editor-sized backdrop the pictures place the components on.
class Backdrop : public juce::Component
{
public:
    explicit Backdrop (juce::Colour colourToUse) : colour (colourToUse) {}
    void paint (juce::Graphics& g) override { g.fillAll (colour); }

private:
    juce::Colour colour;
};

// Renders at scale 2, so each PNG is twice the size of the component. The old file is deleted
// first because juce::FileOutputStream writes onto the end of an existing file. Prints the outcome
// either way and returns whether the image was written.
bool save (juce::Component& component, const juce::File& file)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 2.0f);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    const bool written = stream.openedOk() && png.writeImageToStream (image, stream);
    std::cout << (written ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
    return written;
}

// Searches only direct children and returns the first TextButton with exactly this label, or null
// when there is none.
juce::TextButton* buttonWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// Both callbacks do nothing, so clicking the about buttons starts no system program.
miravolteks::release::AboutActions::Services noSystem()
{
    return { [] (const juce::String&, std::function<void (bool)>) {}, [] (const juce::String&) {} };
}
} // namespace

int main (int argc, char* argv[])
{
    // A wrong argument count exits with status 2, which keeps it apart from the status 1 given for
    // a failed picture.
    if (argc != 2)
    {
        std::cerr << "usage: quorelle_release_snapshots <output folder>\n";
        return 2;
    }
    // A relative argument is resolved from the current directory; if createDirectory fails, this
    // shows up later as failed saves.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    juce::ScopedJuceInitialiser_GUI gui;
    StandInTheme theme;
    juce::LookAndFeel::setDefaultLookAndFeel (&theme);
    bool ok = true;

    miravolteks::release::test::StandInProcessor processor (juce::AudioProcessor::wrapperType_VST3);

    // The about block as the help overlay's ABOUT tab holds it, at two widths.
    for (const int width : { 600, 1000 })
    {
        miravolteks::release::test::StandInEditor editor (processor);
        // Leaves a 12-pixel margin on every side of the block placed at (12, 12).
        editor.setSize (width + 24, 132 + 24);
        Backdrop page (palette::panel);
        page.setBounds (editor.getLocalBounds());
        editor.addAndMakeVisible (page);
        AboutActions actions (noSystem());
        page.addAndMakeVisible (actions);
        actions.setBounds (12, 12, width, 132);
        // save runs before "&& ok", so later pictures are still written after one fails.
        ok = save (page, folder.getChildFile ("about-actions-" + juce::String (width) + ".png")) && ok;
        // The longest status line, after "Third-party licenses".
        if (auto* licenses = buttonWithText (actions, "Third-party licenses"))
            licenses->onClick();
        ok = save (page, folder.getChildFile ("about-actions-" + juce::String (width) + "-licenses.png")) && ok;
        page.removeChildComponent (&actions);
        editor.removeChildComponent (&page);
    }

    // The support card alone and in the corner of a full-size editor.
    {
        miravolteks::release::test::StandInEditor editor (processor);
        editor.setSize (1180, 820);
        // Built with no folder, a clock reading 0, a launcher that does nothing and a check that
        // answers false; the card is then made visible by hand.
        Reminder reminder (Reminder::Services { {},
                                                [] { return std::int64_t { 0 }; },
                                                [] (const juce::String&, std::function<void (bool)>) {},
                                                [] (juce::Component&) { return false; } });
        reminder.attach (editor);
        reminder.setVisible (true);
        ok = save (reminder, folder.getChildFile ("reminder-card.png")) && ok;
        // The label is swapped in only for this picture and then put back.
        reminder.neverButtonForTesting().setButtonText ("Could not save");
        ok = save (reminder, folder.getChildFile ("reminder-card-could-not-save.png")) && ok;
        reminder.neverButtonForTesting().setButtonText ("Don't show again");

        // A narrow editor gets a card of its width less 28.
        editor.setSize (420, 300);
        ok = save (reminder, folder.getChildFile ("reminder-card-narrow.png")) && ok;
        editor.setSize (1180, 820);

        // The backdrop is added after the reminder, so the card is brought to the front again
        // before the editor is saved.
        Backdrop editorBackground (palette::background);
        editorBackground.setBounds (editor.getLocalBounds());
        editor.addAndMakeVisible (editorBackground);
        reminder.toFront (false);
        ok = save (editor, folder.getChildFile ("reminder-in-editor.png")) && ok;
        editor.removeChildComponent (&editorBackground);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return ok ? 0 : 1;
}
