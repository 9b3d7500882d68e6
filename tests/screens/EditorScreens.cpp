// Pictures of the editor window in named states at the three widths the window
// spans, painted without a display:
//     build/tests/screens/quorelle_screens <folder>
// writes <folder>/editor-<state>-<width>.png and fails when a picture comes out
// blank (one colour, or hardly more).

#include "support/EditorSessions.h"

#include "ui/editor/QuorelleEditor.h"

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
    // What the window does after its first refresh, before the picture.
    std::function<void (QuorelleEditor&)> show = {};
};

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
    if (state.show)
        state.show (editor);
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
        // A second import under way: the controller's worker is stopped so
        // that it stays busy at 42 %.
        { "analysing",
          [] (QuorelleProcessor& p, const ScratchFolder& files)
          {
              importLoopAndPulse (p, files);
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
              p.exchange.playTick.store (0.4 * static_cast<double> (p.exchange.publishedLength.load()));
              p.exchange.sourcePosition.store (-1.0f);
          },
          false, [] (QuorelleEditor& editor) { editor.movePlayheads(); } },
        { "error",
          [] (QuorelleProcessor& p, const ScratchFolder& files)
          {
              importLoopAndPulse (p, files);
              composeRoles (p, 2);
              const auto before = p.controller.currentRevision();
              p.controller.importFiles ({ files.path().getChildFile ("Missing.wav").getFullPathName() }, 0.0, true);
              while (p.controller.currentRevision() == before || p.controller.snapshot().busy)
                  juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
          } },
        { "infobox",
          [] (QuorelleProcessor& p, const ScratchFolder& files)
          {
              importLoopAndPulse (p, files);
              composeRoles (p, 3);
          },
          false,
          [] (QuorelleEditor& editor)
          { editor.showControlInfo (true, editor.findControl ("generateButton")->getBounds().getCentre()); } },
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
