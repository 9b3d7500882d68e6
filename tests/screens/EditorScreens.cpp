// Pictures of the editor window in named states at the three widths the window
// spans, painted without a display:
//     build/tests/screens/quorelle_screens <folder>
// writes <folder>/editor-<state>-<width>.png and fails when a picture comes out
// blank (one colour, or hardly more).

#include "support/EditorSessions.h"
#include "support/WorkspaceSessions.h"

#include "release/Reminder.h"
#include "release/SupportFolder.h"
#include "release/SupportState.h"
#include "ui/editor/QuorelleEditor.h"
#include "ui/help/HelpOverlay.h"
#include "ui/workspace/Workspace.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>
#include <memory>
#include <set>

namespace
{

using namespace quorelle::test;

// One named set of pictures. prepare runs once on a fresh processor. Then, for each width,
// writePicture stores advanced in the settings, builds an editor and calls open on it before
// taking the snapshot. The table in main fills the members by position, in declaration order.
struct State
{
    const char* name;
    std::function<void (QuorelleProcessor&, const ScratchFolder&)> prepare;
    bool advanced = false;
    // Acts on the editor before its picture is taken; what it returns lives until then.
    std::function<std::unique_ptr<juce::Component> (QuorelleEditor&, const ScratchFolder&)> open = {};
    // The processor made as the VST3 wrapper makes it.
    bool vst3 = false;
};

// The help overlay opened with the ? button, on one tab.
auto helpOn (int tab)
{
    // Clicks the help button if the editor has one, then selects the tab on every help overlay
    // among the content's direct children; nothing needs to be kept alive.
    return [tab] (QuorelleEditor& editor, const ScratchFolder&) -> std::unique_ptr<juce::Component>
    {
        if (auto* button = dynamic_cast<juce::Button*> (editor.findControl ("helpButton")))
            button->onClick();
        for (auto* child : editor.getContent().getChildren())
            if (auto* overlay = dynamic_cast<quorelle::ui::HelpOverlay*> (child))
                overlay->selectTab (tab);
        return nullptr;
    };
}

// A support card that is due: a scratch shared folder whose schedule came due a
// day ago, and an editor that counts as being on a screen.
std::unique_ptr<juce::Component> dueReminder (QuorelleEditor& editor, const ScratchFolder& files)
{
    using namespace miravolteks::release;
    // The card is due at first-seen plus seven days, and now is one day (86,400,000 ms) past that;
    // last seen is set to first-seen, so the clock is not behind it.
    constexpr std::int64_t firstSeenMs = 1'700'000'000'000;
    constexpr std::int64_t nowMs = firstSeenMs + sevenDaysMs + 86'400'000;
    // Runs once per width in the same scratch folder, so the schedule is written afresh before
    // each picture.
    const auto shared = files.path().getChildFile ("Shared");
    if (! shared.createDirectory() ||
        ! writeSupportState (prepareSharedFolder (shared).get(),
                             { firstSeenMs, firstSeenMs + sevenDaysMs, firstSeenMs, false }))
        throw std::runtime_error ("cannot plant the support schedule");

    // Services in order: the planted folder, a clock fixed at nowMs, a launcher that does nothing
    // and an on-screen check that answers true.
    auto reminder = std::make_unique<Reminder> (
        Reminder::Services { shared, [] { return nowMs; }, [] (const juce::String&, std::function<void (bool)>) {},
                             [] (juce::Component&) { return true; } });
    reminder->attach (editor);
    // A due card is expected to be visible right after attach; otherwise the exception stops the
    // whole run in main.
    if (! reminder->isVisible())
        throw std::runtime_error ("the support card did not come up");
    // Returned so that the card lives until writePicture has taken its snapshot.
    return reminder;
}

// The workspace opened as a user opens it: SOURCES / IDEAS, then the tab.
auto workspaceOn (int tab)
{
    return [tab] (QuorelleEditor& editor, const ScratchFolder&) -> std::unique_ptr<juce::Component>
    {
        if (auto* button = dynamic_cast<juce::Button*> (editor.findControl ("workspaceButton")))
            button->onClick();
        for (auto* child : editor.getContent().getChildren())
            if (auto* workspace = dynamic_cast<quorelle::ui::Workspace*> (child))
                workspace->tabButtons[static_cast<std::size_t> (tab)].onClick();
        return nullptr;
    };
}

// A step on the editor after its first refresh, with nothing to keep alive.
auto act (std::function<void (QuorelleEditor&)> step)
{
    return [step] (QuorelleEditor& editor, const ScratchFolder&) -> std::unique_ptr<juce::Component>
    {
        step (editor);
        return nullptr;
    };
}

// Distinct colours over a coarse grid of samples: a blank or flat picture has
// one or two.
int distinctColours (const juce::Image& image)
{
    // Samples every third pixel in each direction, so a 960-wide picture gives 320 samples per
    // sampled row.
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return static_cast<int> (colours.size());
}

// The width goes into the settings before the editor is built, and the snapshot at scale 1 has to
// come out exactly that wide.
bool writePicture (QuorelleProcessor& processor, const juce::File& folder, const State& state, int width,
                   const ScratchFolder& files)
{
    processor.settings.editorUserWidth.store (width);
    processor.settings.advanced.store (state.advanced);
    QuorelleEditor editor (processor);
    editor.refresh();
    // opened keeps whatever open returned alive until the snapshot and the file are done.
    const auto opened = state.open ? state.open (editor, files) : nullptr;
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    const auto file = folder.getChildFile ("editor-" + juce::String (state.name) + "-" + juce::String (width) + ".png");
    // Deleted first because juce::FileOutputStream writes onto the end of an existing file.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    // The PNG is written before the check, so a blank picture stays on disk to be looked at.
    const auto colours = distinctColours (image);
    std::cout << file.getFileName() << ": " << image.getWidth() << " x " << image.getHeight() << ", " << colours
              << " colours\n";
    // Fewer than 50 sampled colours counts as blank; only the width is checked, not the height.
    if (image.getWidth() != width || colours < 50)
    {
        std::cerr << file.getFileName() << " is blank or has the wrong size\n";
        return false;
    }
    return true;
}

void threeSourcesFourIdeas (QuorelleProcessor& processor, const ScratchFolder& files)
{
    importThreeSources (processor, files);
    composeIdeas (processor, 3, 4);
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Without an argument, the pictures go to a folder named screens under the current directory.
    const juce::File folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                       : juce::File::getCurrentWorkingDirectory().getChildFile ("screens");
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const State states[] = {
        { "empty", [] (QuorelleProcessor&, const ScratchFolder&) {} },
        { "sources", [] (QuorelleProcessor& p, const ScratchFolder& files) { importLoopAndPulse (p, files); } },
        { "result3",
          [] (QuorelleProcessor& p, const ScratchFolder& files)
          {
              importLoopAndPulse (p, files);
              composeRoles (p, 3);
          } },
        { "advanced", [] (QuorelleProcessor& p, const ScratchFolder& files) { importLoopAndPulse (p, files); }, true },
        // A second import under way: the controller's worker is stopped so
        // that it stays busy at 42 %.
        { "analysing",
          [] (QuorelleProcessor& p, const ScratchFolder& files)
          {
              importLoopAndPulse (p, files);
              // The worker is stopped before the second import, so the progress stored next, 0.42,
              // is still what shows when the picture is taken.
              p.controller.stop();
              p.controller.importFiles ({ files.path().getChildFile ("Stem.mid").getFullPathName() }, 0.0, true);
              p.controller.progress.store (0.42f);
          } },
        { "playing",
          [] (QuorelleProcessor& p, const ScratchFolder& files)
          {
              importLoopAndPulse (p, files);
              composeRoles (p, 3);
              p.exchange.previewPlaying.store (true);
              p.exchange.previewRole.store (-1);
              // Puts the play tick 40 % of the way through the published length.
              p.exchange.playTick.store (0.4 * static_cast<double> (p.exchange.publishedLength.load()));
              p.exchange.sourcePosition.store (-1.0f);
          },
          false, act ([] (QuorelleEditor& editor) { editor.movePlayheads(); }) },
        { "error",
          [] (QuorelleProcessor& p, const ScratchFolder& files)
          {
              importLoopAndPulse (p, files);
              composeRoles (p, 2);
              const auto before = p.controller.currentRevision();
              p.controller.importFiles ({ files.path().getChildFile ("Missing.wav").getFullPathName() }, 0.0, true);
              // Pumps the message loop until the import of the missing file has produced a new
              // revision and the controller is no longer busy.
              while (p.controller.currentRevision() == before || p.controller.snapshot().busy)
                  juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
          } },
        { "infobox",
          [] (QuorelleProcessor& p, const ScratchFolder& files)
          {
              importLoopAndPulse (p, files);
              composeRoles (p, 3);
          },
          false, act ([] (QuorelleEditor& editor)
                      { editor.showControlInfo (true, editor.findControl ("generateButton")->getBounds().getCentre()); }) },
        { "corrected",
          [] (QuorelleProcessor& p, const ScratchFolder& files)
          {
              importLoopAndPulse (p, files);
              const auto before = p.controller.currentRevision();
              p.controller.corrections (6, 96.0, 123, { 0, 1440 });
              waitForCommit (p, before);
          },
          true },
        { "help-guide", [] (QuorelleProcessor&, const ScratchFolder&) {}, false, helpOn (0), true },
        { "help-controls", [] (QuorelleProcessor&, const ScratchFolder&) {}, false, helpOn (1), true },
        { "help-recipes", [] (QuorelleProcessor&, const ScratchFolder&) {}, false, helpOn (2), true },
        { "help-about", [] (QuorelleProcessor&, const ScratchFolder&) {}, false, helpOn (3), true },
        { "reminder-over-result",
          [] (QuorelleProcessor& p, const ScratchFolder& files)
          {
              importLoopAndPulse (p, files);
              composeRoles (p, 3);
          },
          false, dueReminder, true },
        { "workspace-sources", threeSourcesFourIdeas, false, workspaceOn (0) },
        { "workspace-ideas", threeSourcesFourIdeas, false, workspaceOn (1) },
        { "workspace-options", threeSourcesFourIdeas, false, workspaceOn (2) },
        { "workspace-details", threeSourcesFourIdeas, false, workspaceOn (3) },
    };

    bool allWritten = true;
    try
    {
        for (const auto& state : states)
        {
            // Each state gets its own scratch folder and processor; its three widths share them.
            ScratchFolder files;
            // The wrapper type applies only to this processor and is reset right after, so the
            // next processor is made as a plain one unless its state asks for VST3.
            juce::AudioProcessor::setTypeOfNextNewPlugin (state.vst3 ? juce::AudioProcessor::wrapperType_VST3
                                                                     : juce::AudioProcessor::wrapperType_Undefined);
            QuorelleProcessor processor;
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            state.prepare (processor, files);
            for (const auto width : { 960, 1180, 1770 })
                allWritten = writePicture (processor, folder, state, width, files) && allWritten;
        }
    }
    catch (const std::exception& failure)
    {
        std::cerr << "failed: " << failure.what() << "\n";
        // An exception, such as a schedule that cannot be planted, ends the run at once with
        // status 1.
        return 1;
    }
    return allWritten ? 0 : 1;
}
