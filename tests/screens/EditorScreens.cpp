// Pictures of the editor window in named states at the three widths the window
// spans, painted without a display:
//     build/tests/screens/quorelle_screens <folder>
// writes <folder>/editor-<state>-<width>.png and fails when a picture comes out
// blank (one colour, or hardly more).

#include "support/EditorSessions.h"
#include "support/WorkspaceSessions.h"

#include "ui/editor/QuorelleEditor.h"
#include "ui/workspace/Workspace.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>
#include <set>

namespace
{

using namespace quorelle::test;

struct State
{
    const char* name;
    std::function<void (QuorelleProcessor&, const ScratchFolder&)> prepare;
    bool advanced = false;
    int workspaceTab = -1; // opened through SOURCES / IDEAS, then this tab; -1 keeps it closed
};

// Opens the workspace as a user does: SOURCES / IDEAS, then the tab.
void openWorkspace (QuorelleEditor& editor, int tab)
{
    if (auto* button = dynamic_cast<juce::Button*> (editor.findControl ("workspaceButton")))
        button->onClick();
    for (auto* child : editor.getContent().getChildren())
        if (auto* workspace = dynamic_cast<quorelle::ui::Workspace*> (child))
            workspace->tabButtons[static_cast<std::size_t> (tab)].onClick();
}

// Distinct colours over a coarse grid of samples: a blank or flat picture has
// one or two.
int distinctColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return static_cast<int> (colours.size());
}

bool writePicture (QuorelleProcessor& processor, const juce::File& folder, const State& state, int width)
{
    processor.settings.editorUserWidth.store (width);
    processor.settings.advanced.store (state.advanced);
    QuorelleEditor editor (processor);
    editor.refresh();
    if (state.workspaceTab >= 0)
        openWorkspace (editor, state.workspaceTab);
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    const auto file = folder.getChildFile ("editor-" + juce::String (state.name) + "-" + juce::String (width) + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    const auto colours = distinctColours (image);
    std::cout << file.getFileName() << ": " << image.getWidth() << " x " << image.getHeight() << ", " << colours
              << " colours\n";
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
        { "workspace-sources", threeSourcesFourIdeas, false, 0 },
        { "workspace-ideas", threeSourcesFourIdeas, false, 1 },
        { "workspace-options", threeSourcesFourIdeas, false, 2 },
        { "workspace-details", threeSourcesFourIdeas, false, 3 },
    };

    bool allWritten = true;
    try
    {
        for (const auto& state : states)
        {
            ScratchFolder files;
            QuorelleProcessor processor;
            state.prepare (processor, files);
            for (const auto width : { 960, 1180, 1770 })
                allWritten = writePicture (processor, folder, state, width) && allWritten;
        }
    }
    catch (const std::exception& failure)
    {
        std::cerr << "failed: " << failure.what() << "\n";
        return 1;
    }
    return allWritten ? 0 : 1;
}
