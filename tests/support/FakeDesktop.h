#pragma once

// Stands in for the desktop behind an editor's file dialogs, questions and host
// drag: it records what the editor asks and lets the test answer later, as a
// user would (or not at all, or after the window has closed).

#include "ui/editor/QuorelleEditor.h"

#include <juce_events/juce_events.h>

#include <stdexcept>
#include <vector>

namespace quorelle::test
{

struct FakeDesktop
{
    struct Dialog
    {
        ui::FileDialogRequest request;
        ui::FileDialogAnswer answer;
    };
    struct Question
    {
        ui::QuestionRequest request;
        ui::QuestionAnswer answer;
    };
    struct Drag
    {
        juce::StringArray files;
        juce::Component* source = nullptr;
    };

    // Hooks into the dialogs and the drag; `withQuestions` false leaves the
    // editor's real message boxes in place (window tests answer them by key).
    explicit FakeDesktop (QuorelleEditor& editor, bool withQuestions = true)
    {
        editor.desktopHooks.openFileDialog = [this] (const ui::FileDialogRequest& request, ui::FileDialogAnswer answer)
        {
            dialogs.push_back ({ request, std::move (answer) });
        };
        if (withQuestions)
            editor.desktopHooks.ask = [this] (const ui::QuestionRequest& request, ui::QuestionAnswer answer) {
                questions.push_back ({ request, std::move (answer) });
            };
        editor.desktopHooks.dragFilesOut = [this] (const juce::StringArray& files, juce::Component& source)
        {
            drags.push_back ({ files, &source });
            return dragStarts;
        };
    }

    std::vector<Dialog> dialogs;
    std::vector<Question> questions;
    std::vector<Drag> drags;
    bool dragStarts = true; // what the drag answers
};

// Runs the message loop until the controller has published a revision after
// `since` and is idle, and answers its snapshot (failures included); throws
// after a minute.
inline SessionSnapshot settledAfter (QuorelleProcessor& processor, std::uint64_t since)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    for (;;)
    {
        auto snapshot = processor.controller.snapshot();
        if (snapshot.revision > since && ! snapshot.busy)
            return snapshot;
        if (juce::Time::getMillisecondCounter() > deadline)
            throw std::runtime_error ("the controller did not finish in time");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}

} // namespace quorelle::test
