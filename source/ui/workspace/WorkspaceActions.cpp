// What the workspace's command buttons post: adding, relinking, removing and
// reordering sources, recalling an idea, a source's start offset and the
// reproducibility metadata export. Each posts one controller command and
// returns; the outcome arrives with a later snapshot.

#include "ui/workspace/Workspace.h"

#include "ui/workspace/OffsetEntry.h"
#include "ui/workspace/ReportFile.h"

#include "engine/import/SourceFilePatterns.h"

namespace quorelle::ui
{

// Return answers the first button, Escape CANCEL.
void Workspace::askFirst (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                          const juce::String& action, std::function<void()> onConfirmed)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (icon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (action)
                                      .withButton ("CANCEL")
                                      .withAssociatedComponent (this),
                                  [safe = juce::Component::SafePointer<Workspace> (this),
                                   onConfirmed = std::move (onConfirmed)] (int result)
                                  {
                                      if (safe != nullptr && result == 1)
                                          onConfirmed();
                                  });
}

std::unique_ptr<juce::FileChooser>& Workspace::newChooser (const juce::String& title, const juce::File& initial,
                                                          const juce::String& patterns)
{
    chooser = std::make_unique<juce::FileChooser> (title, initial, patterns, true);
    return chooser;
}

void Workspace::sourceAction (int action)
{
    const auto index = sourceBox.getSelectedItemIndex();
    if (index < 0)
        return;
    if (action != 0)
    {
        // The ends of the list are the controller's to refuse.
        processor.controller.moveSource (index, index + action);
        return;
    }
    askFirst (juce::MessageBoxIconType::QuestionIcon, "Remove this source?",
              "The current result will be invalidated. Undo restores the source and exact result.", "REMOVE",
              [this, index] { processor.controller.removeSource (index); });
}

void Workspace::choose (bool relink)
{
    // The row at opening time: a selection changed while the dialog is open
    // must not redirect the relink to another source.
    const auto index = sourceBox.getSelectedItemIndex();
    auto& fileChooser = newChooser (relink ? "Relink original source content" : "Add source audio or MIDI files", {},
                                    sourceFilePatterns());
    auto dialogFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    if (! relink)
        dialogFlags |= juce::FileBrowserComponent::canSelectMultipleItems;

    launchChooser (*fileChooser, dialogFlags,
                   [safe = juce::Component::SafePointer<Workspace> (this), relink, index] (juce::Array<juce::File> files)
                   {
                       if (safe == nullptr)
                           return;
                       auto& controller = safe->processor.controller;
                       if (relink)
                       {
                           // With no row selected the index is -1, which the
                           // controller refuses as an invalid relink.
                           if (! files.isEmpty() && files.getFirst() != juce::File())
                               controller.relinkSource (index, files.getFirst());
                           return;
                       }
                       juce::StringArray paths;
                       for (const auto& file : files)
                           if (file != juce::File())
                               paths.add (file.getFullPathName());
                       if (! paths.isEmpty())
                           controller.importFiles (paths, safe->processor.hostBpm.load(), true);
                   });
}

void Workspace::recallIdea()
{
    processor.controller.selectCandidate (ideaBox.getSelectedItemIndex());
}

void Workspace::applyOffset()
{
    const auto& state = *snapshot.state;
    const auto index = sourceBox.getSelectedItemIndex();
    if (index < 0 || index >= static_cast<int> (state.sources.size()))
        return;
    const auto ticks = offsetFieldTicks (offsetEditor.getText());
    if (! ticks.has_value())
        return; // the next rebuild puts the stored offset back

    std::vector<std::int64_t> offsets;
    offsets.reserve (state.sources.size());
    for (const auto& source : state.sources)
        offsets.push_back (source.offset);
    offsets[static_cast<std::size_t> (index)] = *ticks;
    processor.controller.corrections (state.tonicOverride, state.tempoOverride, state.seed, std::move (offsets));
}

void Workspace::exportMetadata()
{
    auto& fileChooser = newChooser (
        "Save reproducibility metadata (includes local source paths)",
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quorelle_session.json"),
        "*.json");
    const auto dialogFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;
    launchChooser (*fileChooser, dialogFlags,
                   [safe = juce::Component::SafePointer<Workspace> (this)] (juce::Array<juce::File> files)
                   {
                       if (safe != nullptr && ! files.isEmpty() && files.getFirst() != juce::File())
                           safe->saveReport (files.getFirst());
                   });
}

void Workspace::saveReport (const juce::File& chosen)
{
    const auto target = reportFileFor (chosen);
    // The dialog warned about the file the user named; a file that adding
    // ".json" lands on was never shown to them, so they are asked again.
    if (target == chosen || ! target.exists())
    {
        processor.controller.exportReport (target);
        return;
    }
    askFirst (juce::MessageBoxIconType::WarningIcon, "Replace existing file?",
              "\"" + target.getFileName() + "\" already exists. Replace it with the reproducibility metadata?",
              "REPLACE", [this, target] { processor.controller.exportReport (target); });
}

} // namespace quorelle::ui
